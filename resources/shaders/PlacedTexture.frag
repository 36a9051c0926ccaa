#version 330 core
// The pixel stage of a placed texture whose vertex stage is PlacedVertex.vert: "uv" is already the
// source point, so a pixel is one read of the single-level texture, scaled by the opacity (dummy3)
// as the placed texture shader scales it. The explicit level spares the rasteriser the
// derivatives of an implicit one, and it keeps every placement on llvmpipe's general sampler:
// its 8-bit fast path rounds the bilinear weights differently, by one level in places, and a
// picture must come out the same whichever way its frame is composed.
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
    fragColor = textureLod(t0, uv, 0.0) * dummy3;
}
