#version 330 core
// Telescopic Blur: a radial zoom blur that leaves the centre sharp and grows with the fourth power
// of the distance from it: the mean of 17 samples on the line from the point towards the centre,
// reaching 2.5 * |d|^4 * 16 / 30 of the way.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;

void main()
{
    vec2 d = uv - 0.5;
    float len = length(d);
    float k = 2.5 * len * len * len * len;
    vec4 sum = vec4(0.0);
    for (int i = 0; i <= 16; ++i)
        sum += texture(t0, 0.5 + d * (1.0 - float(i) * k / 30.0));
    fragColor = sum / 17.0;
}
