#version 330 core
// Text layer reveal: inside the area the picture is uncovered from the left edge as progress runs
// to 1 (from the right edge when direction has bit 4 and not bit 1); everything else is transparent.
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
    bool inside = uv.x >= area.x && uv.x <= area.z && uv.y >= area.y && uv.y <= area.w;
    float shown = progress * (area.z - area.x);
    bool fromRight = (direction & 4u) != 0u && (direction & 1u) == 0u;
    bool uncovered = fromRight ? uv.x >= area.z - shown : uv.x <= area.x + shown;
    fragColor = inside && uncovered ? texture(t0, uv) : vec4(0.0);
}
