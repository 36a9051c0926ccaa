#version 330 core
// "Elastic Zoom": a radial bulge (dummy > 0) or pinch (dummy < 0) about the centre whose strength
// dummy the code eases with an overshooting curve. d = uv - 0.5, r = |d|, k = dummy * sqrt(2);
// the radius is remapped through tan (bulge) or atan (pinch), normalised so that the corner radius
// m stays in place. Near zero strength the picture is left undistorted (no division by ~0).
// Mirror sampler (s1); the incoming picture shows once progress passes 0.3.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0_s1;
uniform sampler2D t1_s1;
layout(std140) uniform parameters {
    float progress;
    float dummy;
    float dummy1, dummy2;
};

void main()
{
    vec2 d = uv - vec2(0.5);
    float r = length(d);
    float k = dummy * 1.4142135;
    float m = dummy > 0.0 ? 0.7071068 : 0.5;
    vec2 source = uv;
    if (dummy > 0.0000707)
        source = vec2(0.5) + (d / r) * tan(r * k) * m / tan(k * m);
    else if (dummy < -0.0000707)
        source = vec2(0.5) + (d / r) * atan(-10.0 * k * r) * m / atan(-10.0 * k * m);
    fragColor = progress > 0.3 ? texture(t1_s1, source) : texture(t0_s1, source);
}
