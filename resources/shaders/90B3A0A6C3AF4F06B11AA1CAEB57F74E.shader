#version 330 core
// Pan and zoom: the destination point relative to the reference point (refx, refy) times the
// motion matrix (row vector times the 3x2 matrix whose third row is the translation), moved back
// by the reference point, is where the input is read.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform renderParams {
    float m11, m12, m21, m22, m31, m32, refx, refy;
};

void main()
{
    vec3 p = vec3(uv.x - refx, uv.y - refy, 1.0);
    vec2 src = vec2(dot(p, vec3(m11, m21, m31)) + refx, dot(p, vec3(m12, m22, m32)) + refy);
    fragColor = texture(t0, src);
}
