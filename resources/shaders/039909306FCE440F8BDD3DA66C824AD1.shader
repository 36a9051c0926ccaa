#version 330 core
// "Warp Simple": a horizontal warp that grows from the left in the first half and shrinks towards
// the right in the second. With c = (progress <= 0.5), X = u or 1 - u, Q = the distance from the
// nearer end, O = the horizontal shift: source = (u (1 + Q X / 2) + O, v - (2v - 1)(1 - X) Q).
// Mirror sampler (s1). The incoming picture shows once progress passes 0.3.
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
    bool c = progress <= 0.5;
    float x = c ? uv.x : 1.0 - uv.x;
    float q = c ? progress : 1.0 - progress;
    float o = c ? progress : -(1.0 - progress);
    vec2 source = vec2(uv.x * (1.0 + q * x / 2.0) + o, uv.y - (2.0 * uv.y - 1.0) * (1.0 - x) * q);
    fragColor = progress > 0.3 ? texture(t1_s1, source) : texture(t0_s1, source);
}
