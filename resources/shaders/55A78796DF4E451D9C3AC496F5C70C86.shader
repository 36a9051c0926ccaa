#version 330 core
// Hue Shift: rotates the colour about the grey axis by dummy1 degrees, with the same quaternion
// rotation as the colour-adjusted render shader (positive angles turn red towards green). The
// rotation is linear, so premultiplied colour is rotated as it stands; alpha kept.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform clipProperties1 {
    vec2 txsize;
    vec2 aux;
    float posProp5, posProp6;
    uint direction;
    float progress;
    vec4 ucolor, ucolor2, area;
    uint blendmode, dummy1, dummy2, dummy3;
    vec4 gradient_param, transform, color_settings;
};

mat3 hueRotation(float degrees)
{
    float half_ = degrees * 3.14159265 / 360.0;
    float w = cos(half_);
    float s = sin(half_) / sqrt(3.0);
    float d = 1.0 - 4.0 * s * s;
    float a = 2.0 * (s * s - s * w);
    float b = 2.0 * (s * s + s * w);
    return mat3(d, b, a, a, d, b, b, a, d);
}

void main()
{
    vec4 c = texture(t0, uv);
    fragColor = vec4(hueRotation(float(dummy1)) * c.rgb, c.a);
}
