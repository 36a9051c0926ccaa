#version 330 core
// The vertex stage of a placed texture (the "render" effect without colour adjustment or mask),
// drawn with PlacedTexture.frag. The placement is an affine map from the destination point to the
// source point, so it is computed here, at the quad's corners, and the interpolated "uv" is the
// source point itself: the pixel stage is left one texture read, where the placed texture shader
// works out the matrix and tests the margins in every pixel. The margins (cropx, cropy, fractions
// of the destination) are left out by moving the corners in to them. The rest is Vertex.shader's:
// the world matrix and the viewport.

layout(std140, row_major) uniform MatrixBuffer
{
    mat4 worldMatrix;
    mat4 viewMatrix;
    mat4 projMatrix;
    float aspect;
    float dummy;
    float dummy1;
    float dummy2;
} matrices;

layout(std140) uniform renderParams {
    float m11, m12, m13, m21, m22, m23, m31, m32, m33;
    float saspect, daspect, dummy3;
    float contrast, brightness, saturation, hue;
    float cropx, cropy, dummy4, dummy5;
};

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texcoord;

out vec2 uv;

void main()
{
    // The quad's corners are (-1, 1) at texcoord (0, 0) to (1, -1) at (1, 1): a texcoord step of d
    // is a position step of (2 d.x, -2 d.y).
    vec2 inside = clamp(texcoord, vec2(cropx, cropy), vec2(1.0 - cropx, 1.0 - cropy));
    vec2 corner = position.xy + vec2(2.0, -2.0) * (inside - texcoord);
    vec3 p = vec3(inside.x - 0.5, (inside.y - 0.5) / daspect, 1.0);
    uv = vec2(dot(p, vec3(m11, m21, m31)) + 0.5, dot(p, vec3(m12, m22, m32)) * saspect + 0.5);

    vec4 placed = vec4(corner.x, corner.y / matrices.aspect, position.z, 1.0) * matrices.worldMatrix;
    placed.y *= matrices.aspect;
    gl_Position = kvTargetPosition(placed);
}
