#version 330 core
// "Dissolve": the outgoing picture mixed linearly into the incoming one (all four channels).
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
    vec4 outgoing = texture(t0, uv);
    fragColor = outgoing + progress * (texture(t1, uv) - outgoing);
}
