#version 330 core
// "Spin 180": the picture rotated and scaled about (refx, refy) by the 2x2 matrix, in a space where
// both axes have the same length in pixels (v divided by the aspect k of the outgoing picture, then
// multiplied back), so that the turn does not shear a wide frame. The mirror sampler (s1) fills
// what the turn uncovers. The incoming picture shows once progress passes dummy (0.3).
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0_s1;
uniform sampler2D t1_s1;
layout(std140) uniform parameters {
    float m11, m12, m21, m22, m31, m32;
    float refx, refy;
    float progress;
    float dummy, dummy1, dummy2;
};

void main()
{
    vec2 size = vec2(textureSize(t0_s1, 0));
    float k = size.x / size.y;
    vec2 d = vec2(uv.x - refx, (uv.y - refy) / k);
    vec2 source = vec2(dot(d, vec2(m11, m21)) + refx, dot(d, vec2(m12, m22)) * k + refy);
    fragColor = dummy < progress ? texture(t1_s1, source) : texture(t0_s1, source);
}
