#version 330 core
// Colour isolation ("Red", "Green", "Blue Isolation"): pixels whose hue lies within a tolerance of
// a centre hue keep their colour, the others become grey at their luma (0.3, 0.59, 0.11). The
// preset colour carries the centre in its red channel (times 360 degrees) and the tolerance in its
// green channel (times 60 degrees); the distance is taken the short way round the colour wheel.
// The hue is the usual HSV/HSL hue in degrees (0 for greys); it does not change under
// premultiplication, so the premultiplied colour is used directly.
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

float hueDegrees(vec3 c)
{
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float delta = mx - mn;
    if (delta <= 0.0)
        return 0.0;
    float h;
    if (mx == c.r)
        h = mod((c.g - c.b) / delta, 6.0);
    else if (mx == c.g)
        h = (c.b - c.r) / delta + 2.0;
    else
        h = (c.r - c.g) / delta + 4.0;
    return h * 60.0;
}

void main()
{
    vec4 c = texture(t0, uv);
    float distance_ = abs(hueDegrees(c.rgb) - ucolor.r * 360.0);
    distance_ = min(distance_, 360.0 - distance_);
    if (distance_ <= ucolor.g * 60.0) {
        fragColor = c;
        return;
    }
    fragColor = vec4(vec3(dot(c.rgb, vec3(0.3, 0.59, 0.11))), c.a);
}
