#version 330 core
// "Edge Bounce": the outgoing picture, then the incoming one after half time. The turn about an edge,
// with perspective, is the world matrix the transition puts into the vertex stage.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0_s1;
uniform sampler2D t1_s1;
layout(std140) uniform parameters {
    float progress;
    float dummy, dummy1, dummy2;
};

void main()
{
    fragColor = progress > 0.5 ? texture(t1_s1, uv) : texture(t0_s1, uv);
}
