#version 330 core
// Fashion: two copies of the picture, shifted left and right by o and zoomed by z (fixed at 0.04 and
// 0.9 when dummy2 is 1, else growing with the progress), shown in three bands slanted by 10 degrees
// (w = u - tan(10 deg) * (1 - v)) that slide back and forth with a 10-second triangle wave of the
// time dummy3 (milliseconds). Transparent pixels stay transparent.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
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
    vec4 c = texture(t0, uv);
    if (c.a == 0.0) {
        fragColor = vec4(c.rgb, 0.0);
        return;
    }
    float o = dummy2 == 1u ? 0.04 : 0.04 * progress;
    float z = dummy2 == 1u ? 0.9 : 1.0 - 0.1 * progress;
    float t = float(dummy3);
    float n = floor(t / 5000.0);
    float r = t - 5000.0 * n;
    float x = mod(n, 2.0) == 0.0 ? r / 5000.0 : 1.0 - r / 5000.0;
    float w = uv.x - 0.176327 * (1.0 - uv.y);
    float sy = (uv.y - 0.5) * z + 0.5;
    if (x <= w && w <= x + 0.2)
        c = texture(t0, vec2((uv.x + o - 0.5) * z + 0.5, sy));
    else if (0.9 - x <= w && w <= 1.0 - x)
        c = texture(t0, vec2((uv.x - o - 0.5) * z + 0.5, sy));
    else if (x + 0.3 <= w && w <= x + 0.55)
        c = texture(t0, vec2((uv.x + o - 0.5) * z + 0.5, sy));
    fragColor = c;
}
