#version 330 core
// Lens distortion ("Fish-Eye" with amount 0.8, "Anti Fish-Eye" with -0.1), the same mapping as the
// "Elastic Zoom" transition. A point at radius r from the centre reads the input at the radius
// tan(r * k) * m / tan(k * m) (bulge) or atan(-10 * k * r) * m / atan(-10 * k * m) (pinch), with
// k = amount * sqrt(2); both keep the half-diagonal m fixed, so the corners stay in place. Tiny
// amounts leave the picture as it is. The exact centre has no direction and reads itself.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform parameters {
    float amount;
};

void main()
{
    vec2 d = uv - 0.5;
    float r = length(d);
    float k = amount * 1.4142135;
    float m = amount > 0.0 ? 0.7071068 : 0.5;
    vec2 src = uv;
    if (r > 0.0) {
        if (amount > 0.0000707)
            src = 0.5 + (d / r) * tan(r * k) * m / tan(k * m);
        else if (amount < -0.0000707)
            src = 0.5 + (d / r) * atan(-10.0 * k * r) * m / atan(-10.0 * k * m);
    }
    fragColor = texture(t0, src);
}
