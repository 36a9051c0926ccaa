#version 330 core
// "Pixelate": both pictures sampled on an n x n grid whose cells grow towards half time
// (n = (1 - 2p)^2 * 1000 + 5, then back), rounded to the nearest grid line with halves going to
// the even one (roundEven, where round() may go either way and so differ between drivers); mixed
// from the outgoing to the incoming picture between progress 0.4 and 0.6.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
uniform sampler2D t1;
layout(std140) uniform clipProperties1 {
    vec2 txsize;
    vec2 aux;
    float posProp5, posProp6;
    uint direction;
    float progress;
    vec4 ucolor, ucolor2, area;
    uint blendmode, dummy1, dummy2, dummy3;
    vec4 gradient_param, transform, color_settings;
};

void main()
{
    float e = progress < 0.5 ? 1.0 - 2.0 * progress : 2.0 * progress - 1.0;
    float n = e * e * 1000.0 + 5.0;
    vec2 source = roundEven(n * uv) / n;
    fragColor = mix(texture(t0, source), texture(t1, source), clamp((progress - 0.4) * 5.0, 0.0, 1.0));
}
