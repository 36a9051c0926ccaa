#version 330 core
// Directional (motion) blur: the mean of 16 samples on a line through the point, centred on it,
// the tap step being amount pixels in the direction angle (degrees) of the input texture, and the
// whole line shifted by (offsetx, offsety) in texture units.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform parameters {
    float angle, amount, offsetx, offsety;
};

void main()
{
    vec2 size = vec2(textureSize(t0, 0));
    float a = radians(angle);
    vec2 step_ = vec2(cos(a) * amount / size.x, sin(a) * amount / size.y);
    vec2 start = uv + 8.0 * step_ + vec2(offsetx, offsety);
    vec4 sum = vec4(0.0);
    for (int i = 1; i <= 16; ++i)
        sum += texture(t0, start - float(i) * step_);
    fragColor = sum / 16.0;
}
