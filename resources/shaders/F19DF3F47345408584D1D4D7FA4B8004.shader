#version 330 core
// "Layout": the frame is cut along both diagonals into four triangles that slide out through
// their own edge, w = 2 * progress of the frame. The mirror sampler (s1) makes what slides in
// from beyond the edge the mirrored picture; at progress 1 (w = 2) that is the picture itself.
// The outgoing picture moves in the first half, the incoming one in the second.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0_s1;
uniform sampler2D t1_s1;
layout(std140) uniform params {
    float progress;
    float dummy, dummy1, dummy2;
};

void main()
{
    float w = 2.0 * progress;
    vec2 source;
    if (uv.y < uv.x && uv.y < 1.0 - uv.x)
        source = vec2(uv.x, uv.y + w); // top
    else if (uv.y >= uv.x && uv.y >= 1.0 - uv.x)
        source = vec2(uv.x, uv.y - w); // bottom
    else if (uv.y < uv.x)
        source = vec2(uv.x + w, uv.y); // right
    else
        source = vec2(uv.x - w, uv.y); // left
    fragColor = progress < 0.5 ? texture(t0_s1, source) : texture(t1_s1, source);
}
