#version 330 core
// "Cross Zoom": a radial blur towards the centre whose strength s = 0.2 (1 - cos 2 pi p) peaks at
// half time, over a dissolve d that is exponential in and out. 26 taps at f = (r + t) / 25 of the
// way to the centre, r a per-pixel random offset against banding, weighted 4 (f - f^2); opaque.
//
// The dissolve is the same at every tap, so class crossZoom mixes the two pictures once (t0 here is
// the mix, or one picture at either end) and gives the strength, computed once per frame.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform crossZoomBlock {
    vec4 strength; // x: s; the rest padding
};

void main()
{
    vec2 towardsCentre = (vec2(0.5) - uv) * strength.x;
    float r = fract(sin(dot(uv, vec2(12.9898, 78.233))) * 43758.5469);
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int t = 0; t <= 25; ++t) {
        float f = (r + float(t)) * 0.04;
        float w = 4.0 * (f - f * f);
        sum += w * texture(t0, uv + towardsCentre * f).rgb;
        total += w;
    }
    fragColor = vec4(sum / total, 1.0);
}
