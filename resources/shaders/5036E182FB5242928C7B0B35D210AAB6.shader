#version 330 core
// "Checkerboard": a 4 x 4 grid of cards that turn about their vertical centre lines, each after
// its own random delay rnd. A card s = smoothstep of its progress a; its half-width |s - 0.5|
// narrows to 0 (edge-on) and widens again, showing the outgoing picture before the middle of its
// turn and the incoming one after, squeezed about the card centre; between cards: opaque black.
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
    if (progress < 0.1) {
        fragColor = texture(t0, uv);
        return;
    }
    if (progress >= 0.9) {
        fragColor = texture(t1, uv);
        return;
    }
    vec2 cell = floor(uv * 4.0);
    float m = cell.x / 4.0 + 0.125;
    float rnd = fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5469);
    float a = clamp((progress - 0.1) * 1.25 / (1.1 - rnd), 0.0, 1.0);
    float s = a * a * (3.0 - 2.0 * a);
    float h = abs(s - 0.5);
    if (h <= 0.0 || abs(4.0 * (uv.x - cell.x / 4.0) - 0.5) > h) {
        fragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec2 source = vec2(m + (uv.x - m) / h * 0.5, uv.y);
    fragColor = s <= 0.5 ? texture(t0, source) : texture(t1, source);
}
