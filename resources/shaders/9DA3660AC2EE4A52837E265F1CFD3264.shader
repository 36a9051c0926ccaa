#version 330 core
// Text layer colour adjustment inside the area (outside nothing changes), the arithmetic of the
// colour-adjusted render shader with contrast = color_settings.x, brightness = .y, hue = .z degrees
// and saturation = .w: a hue rotation about the grey axis (the unit quaternion of half-angle
// hue * pi / 360 about (1, 1, 1) / sqrt(3), on the column vector rgb), then contrast and brightness
// about mid-grey, then saturation about the Rec. 709 luma (0.2125, 0.7154, 0.0721). Alpha is kept.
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
    // Column-major constructor: the matrix with rows (d, a, b), (b, d, a), (a, b, d).
    return mat3(d, b, a, a, d, b, b, a, d);
}

void main()
{
    vec4 c = texture(t0, uv);
    bool inside = uv.x >= area.x && uv.x <= area.z && uv.y >= area.y && uv.y <= area.w;
    if (!inside) {
        fragColor = c;
        return;
    }
    vec3 rgb = hueRotation(color_settings.z) * c.rgb;
    rgb = (rgb - 0.5) * (color_settings.x + 1.0) + color_settings.y + 0.5;
    float luma = dot(rgb, vec3(0.2125, 0.7154, 0.0721));
    fragColor = vec4(luma + color_settings.w * (rgb - luma), c.a);
}
