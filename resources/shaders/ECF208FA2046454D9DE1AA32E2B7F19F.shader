#version 330 core
// "Zoom Out": the incoming picture magnified about the centre by 1 / progress^2, dissolved in
// from the outgoing picture between progress 0.2 and 0.4.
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
    vec4 zoomed = texture(t1, vec2(0.5) + (uv - vec2(0.5)) * progress * progress);
    fragColor = mix(texture(t0, uv), zoomed, clamp((progress - 0.2) * 5.0, 0.0, 1.0));
}
