#version 330 core
// Text layer displacement: the green channel of the second picture, read at a position that slides
// with progress, nudges where the first picture is read (by at most 0.002 of the frame).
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
    vec4 d = texture(t1, uv + vec2(0.2 * progress));
    fragColor = texture(t0, uv + vec2(0.002 * d.g));
}
