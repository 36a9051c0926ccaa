#version 330 core
// Placed texture with colour adjustment: the "render" effect's own shader.
// Placement, opacity and margins as in the plain placed-texture shader. The colour is then adjusted
// in three steps: a hue rotation about the grey axis (the rotation matrix of the unit quaternion of
// half-angle hue * pi / 360 about (1, 1, 1) / sqrt(3), applied to the column vector rgb, so a
// positive angle turns red towards green), contrast and brightness about mid-grey, and saturation
// about the Rec. 709 luma (0.2125, 0.7154, 0.0721).
// The adjustment runs on the straight (unpremultiplied) colour and the result is premultiplied
// again: contrast and brightness are not linear, so applying them to premultiplied values would
// tint transparent borders and letterbox bars. Opaque pixels get exactly the three steps above.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform renderParams {
    float m11, m12, m13, m21, m22, m23, m31, m32, m33;
    float saspect, daspect, dummy3;
    float contrast, brightness, saturation, hue;
    float cropx, cropy, dummy4, dummy5;
};

mat3 hueRotation(float degrees)
{
    float half_ = degrees * 3.14159265 / 360.0;
    float w = cos(half_);
    float s = sin(half_) / sqrt(3.0);
    float d = 1.0 - 4.0 * s * s;
    float a = 2.0 * (s * s - s * w);
    float b = 2.0 * (s * s + s * w);
    // Column-major constructor: this is the matrix with rows (d, a, b), (b, d, a), (a, b, d).
    return mat3(d, b, a, a, d, b, b, a, d);
}

vec3 adjust(vec3 rgb)
{
    rgb = hueRotation(hue) * rgb;
    rgb = (rgb - 0.5) * (contrast + 1.0) + brightness + 0.5;
    float luma = dot(rgb, vec3(0.2125, 0.7154, 0.0721));
    return luma + saturation * (rgb - luma);
}

void main()
{
    if (uv.x < cropx || uv.x > 1.0 - cropx || uv.y < cropy || uv.y > 1.0 - cropy) {
        fragColor = vec4(0.0);
        return;
    }
    vec3 p = vec3(uv.x - 0.5, (uv.y - 0.5) / daspect, 1.0);
    vec2 src = vec2(dot(p, vec3(m11, m21, m31)) + 0.5, dot(p, vec3(m12, m22, m32)) * saspect + 0.5);
    vec4 c = texture(t0, src) * dummy3;
    if (c.a <= 0.0) {
        fragColor = vec4(0.0);
        return;
    }
    vec3 straight = clamp(adjust(c.rgb / c.a), 0.0, 1.0);
    fragColor = vec4(straight * c.a, c.a);
}
