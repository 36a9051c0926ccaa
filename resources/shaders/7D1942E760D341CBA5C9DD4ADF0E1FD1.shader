#version 330 core
// "Elastic Fall": the picture scaled about (refx, refy) by the 3x2 matrix and shifted down by
// 2 * progress; the mirror sampler (s1) brings the picture back in from above, so that at
// progress 1 the incoming picture is in place. Switches to the incoming picture at half time.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0_s1;
uniform sampler2D t1_s1;
layout(std140) uniform renderParams {
    float m11, m12, m21, m22, m31, m32;
    float refx, refy;
    float progress;
    float dummy, dummy1, dummy2;
};

void main()
{
    vec3 d = vec3(uv.x - refx, uv.y - refy, 1.0);
    vec2 source = vec2(dot(d, vec3(m11, m21, m31)) + refx, dot(d, vec3(m12, m22, m32)) + refy - 2.0 * progress);
    fragColor = progress >= 0.5 ? texture(t1_s1, source) : texture(t0_s1, source);
}
