#version 330 core
// "Zoom In": the outgoing picture magnified about the centre by 1 / (1 - progress), dissolving
// into the incoming picture over the last fifth.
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
    vec4 zoomed = texture(t0, vec2(0.5) + (uv - vec2(0.5)) * (1.0 - progress));
    fragColor = mix(zoomed, texture(t1, uv), clamp((progress - 0.8) * 5.0, 0.0, 1.0));
}
