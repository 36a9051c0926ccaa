#version 330 core
// The vertex stage of every draw. The quad's corner (x, y, z) becomes the row vector
// (x, y / aspect, z, 1) times worldMatrix, and the result's y is multiplied by aspect again, so
// that a rotation in worldMatrix turns the picture as a picture of that aspect would turn instead
// of shearing it. With the identity and aspect 1 the quad covers the viewport exactly.
// kvTargetPosition is the GPU layer's prelude (viewport and memory-row order, see platform/gpu).

layout(std140, row_major) uniform MatrixBuffer
{
    mat4 worldMatrix;
    mat4 viewMatrix;
    mat4 projMatrix;
    float aspect;
    float dummy;
    float dummy1;
    float dummy2;
} matrices; // named, so that its members never clash with a pixel block's (dummy1, ...)

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texcoord;

out vec2 uv;

void main()
{
    vec4 p = vec4(position.x, position.y / matrices.aspect, position.z, 1.0) * matrices.worldMatrix;
    p.y *= matrices.aspect;
    uv = texcoord;
    gl_Position = kvTargetPosition(p);
}
