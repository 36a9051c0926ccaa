#version 330 core
// "Fade to Black", "Fade to White": the outgoing picture fades into ucolor in the first half, the
// incoming one out of it in the second (all four channels, ucolor premultiplied).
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
    float f = progress < 0.5 ? 1.0 - 2.0 * progress : 2.0 * (progress - 0.5);
    vec4 c = progress < 0.5 ? texture(t0, uv) : texture(t1, uv);
    fragColor = ucolor + f * (c - ucolor);
}
