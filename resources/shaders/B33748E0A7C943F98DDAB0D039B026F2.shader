#version 330 core
// Split screen: the whole picture tiled dummy2 times across and dummy1 times down (at least once
// each way).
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
    vec2 tiles = vec2(float(max(dummy2, 1u)), float(max(dummy1, 1u)));
    fragColor = texture(t0, fract(uv * tiles));
}
