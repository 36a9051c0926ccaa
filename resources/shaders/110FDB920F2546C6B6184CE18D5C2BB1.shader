#version 330 core
// Placed texture masked by a second input: placement and opacity as in the plain placed-texture
// shader; the colour (all four channels) is multiplied by the alpha of the second input sampled at
// the same source point. There are no margins here.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
uniform sampler2D t1;
layout(std140) uniform renderParams {
    float m11, m12, m13, m21, m22, m23, m31, m32, m33;
    float saspect, daspect, dummy3;
    float contrast, brightness, saturation, hue;
    float cropx, cropy, dummy4, dummy5;
};

void main()
{
    vec3 p = vec3(uv.x - 0.5, (uv.y - 0.5) / daspect, 1.0);
    vec2 src = vec2(dot(p, vec3(m11, m21, m31)) + 0.5, dot(p, vec3(m12, m22, m32)) * saspect + 0.5);
    fragColor = texture(t0, src) * dummy3 * texture(t1, src).a;
}
