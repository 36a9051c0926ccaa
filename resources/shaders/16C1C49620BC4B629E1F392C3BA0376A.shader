#version 330 core
// The five "Slide from" transitions: the outgoing picture moves out by progress along the
// direction bits (1 right, 2 top, 4 left, 8 bottom), the incoming one follows it in: where the
// shifted coordinate leaves the frame, the incoming picture shows at its fractional part.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0_s1;
uniform sampler2D t1_s1;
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
    float dx = (direction & 1u) != 0u ? 1.0 : ((direction & 4u) != 0u ? -1.0 : 0.0);
    float dy = (direction & 2u) != 0u ? -1.0 : ((direction & 8u) != 0u ? 1.0 : 0.0);
    vec2 q = uv + vec2(dx, dy) * progress;
    bool inside = q.x >= 0.0 && q.x <= 1.0 && q.y >= 0.0 && q.y <= 1.0;
    fragColor = inside ? texture(t0_s1, q) : texture(t1_s1, fract(q));
}
