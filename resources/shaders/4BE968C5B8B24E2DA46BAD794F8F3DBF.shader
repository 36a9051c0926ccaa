#version 330 core
// Placed texture: the "render" effect without colour adjustment.
// The destination point (u, v) is moved to the frame centre, its y divided by the destination aspect
// so that x and y are in the same unit, multiplied by the placement matrix (row vector times the
// upper-left 3x3, the third row being the translation), and the source y multiplied back by the
// source aspect. Opacity (dummy3) scales all four premultiplied channels; the margins (cropx, cropy,
// fractions of the destination) stay transparent.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform renderParams {
    float m11, m12, m13, m21, m22, m23, m31, m32, m33;
    float saspect, daspect, dummy3;
    float contrast, brightness, saturation, hue;
    float cropx, cropy, dummy4, dummy5;
};

void main()
{
    if (uv.x < cropx || uv.x > 1.0 - cropx || uv.y < cropy || uv.y > 1.0 - cropy) {
        fragColor = vec4(0.0);
        return;
    }
    vec3 p = vec3(uv.x - 0.5, (uv.y - 0.5) / daspect, 1.0);
    vec2 src = vec2(dot(p, vec3(m11, m21, m31)) + 0.5, dot(p, vec3(m12, m22, m32)) * saspect + 0.5);
    fragColor = texture(t0, src) * dummy3;
}
