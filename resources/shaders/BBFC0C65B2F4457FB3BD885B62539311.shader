#version 330 core
// "Wipes": six vertical stripes, each filled with the incoming picture from its left edge.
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
    fragColor = fract(6.0 * uv.x) < progress ? texture(t1, uv) : texture(t0, uv);
}
