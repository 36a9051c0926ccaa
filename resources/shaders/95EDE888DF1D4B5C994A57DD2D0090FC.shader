#version 330 core
// Text layer card turn: the "Checkerboard" card flip on an 8 x 8 grid, from the second picture
// (shown at progress 0) to the first (shown at progress 1), driven by (0.9 - progress) * 1.25.
// Each card has its own delay rnd; its half-width h = |s - 0.5| narrows to 0 and widens again as
// the card turns; inside it shows the second picture while s > 0.5 and the first afterwards,
// squeezed about the card's centre; between the cards the first picture shows unchanged.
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
    vec2 cell = floor(uv * 8.0);
    float centreX = cell.x / 8.0 + 0.0625;
    float rnd = fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5469);
    float a = clamp((0.9 - progress) * 1.25 / (1.1 - rnd), 0.0, 1.0);
    float s = a * a * (3.0 - 2.0 * a);
    float h = abs(s - 0.5);
    if (h <= 0.0 || abs(8.0 * (uv.x - cell.x / 8.0) - 0.5) > h) {
        fragColor = texture(t0, uv);
        return;
    }
    vec2 source = vec2(centreX + (uv.x - centreX) / h * 0.5, uv.y);
    fragColor = s > 0.5 ? texture(t1, source) : texture(t0, source);
}
