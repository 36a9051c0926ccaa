#version 330 core
// "Cross Zoom": a radial blur towards the centre whose strength s = 0.2 (1 - cos 2 pi p) peaks at
// half time, over a dissolve d that is exponential in and out. 26 taps at f = (r + t) / 25 of the
// way to the centre, r a per-pixel random offset against banding, weighted 4 (f - f^2); opaque.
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
    float d;
    if (progress <= 0.0)
        d = 0.0;
    else if (progress >= 1.0)
        d = 1.0;
    else if (progress < 0.5)
        d = 0.5 * exp2(10.0 * (2.0 * progress - 1.0));
    else
        d = (2.0 - exp2(-10.0 * (2.0 * progress - 1.0))) * 0.5;
    float s = 0.2 * (1.0 - cos(6.2831853 * progress));
    vec2 c = vec2(0.5) - uv;
    float r = fract(sin(dot(uv, vec2(12.9898, 78.233))) * 43758.5469);
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int t = 0; t <= 25; ++t) {
        float f = (r + float(t)) * 0.04;
        float w = 4.0 * (f - f * f);
        vec2 source = uv + c * f * s;
        sum += w * mix(texture(t0, source).rgb, texture(t1, source).rgb, d);
        total += w;
    }
    fragColor = vec4(sum / total, 1.0);
}
