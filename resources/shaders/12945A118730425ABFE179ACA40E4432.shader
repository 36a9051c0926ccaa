#version 330 core
// Blender: blends a fill colour (or a two-colour linear gradient when dummy1 is 1) onto the picture
// inside the area, by one of fourteen Photoshop-style modes (blendmode), then fades the result in by
// progress times the fill's alpha. dummy2 / 255 (1 when 0) weakens the mode's result towards the
// picture. Outside the area the input passes unchanged.
// The gradient runs across the line at gradient_param.x degrees through the area's centre: g is 1 at
// the top and 0 at the bottom for angle 0; ucolor up to g = gradient_param.y, ucolor2 from
// gradient_param.z, linear in between.
// Mode 7 (colour) uses the standard HSL model: lightness (max + min) / 2, saturation by the
// lightness test, hue in sixths from the channel holding the maximum, and the usual back-conversion
// with the thresholds 1/6, 1/2 and 2/3; a fill with max - min at most 1/256 gives grey.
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

vec3 rgbToHsl(vec3 c)
{
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float l = (mx + mn) * 0.5;
    float d = mx - mn;
    if (d <= 0.0)
        return vec3(0.0, 0.0, l);
    float s = (mx + mn) < 1.0 ? d / (mx + mn) : d / (2.0 - mx - mn);
    float h;
    if (mx == c.r)
        h = (c.g - c.b) / d;
    else if (mx == c.g)
        h = 2.0 + (c.b - c.r) / d;
    else
        h = 4.0 + (c.r - c.g) / d;
    h = fract(h / 6.0);
    return vec3(h, s, l);
}

float hueToChannel(float p, float q, float t)
{
    t = fract(t);
    if (t < 1.0 / 6.0)
        return p + (q - p) * 6.0 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

vec3 hslToRgb(vec3 hsl)
{
    if (hsl.y <= 0.0)
        return vec3(hsl.z);
    float q = hsl.z < 0.5 ? hsl.z * (1.0 + hsl.y) : hsl.z + hsl.y - hsl.z * hsl.y;
    float p = 2.0 * hsl.z - q;
    return vec3(hueToChannel(p, q, hsl.x + 1.0 / 3.0), hueToChannel(p, q, hsl.x),
                hueToChannel(p, q, hsl.x - 1.0 / 3.0));
}

vec4 fillColour(vec2 uv)
{
    if (dummy1 != 1u)
        return ucolor;
    float a = radians(gradient_param.x);
    vec2 centre = vec2(area.x + area.z, area.y + area.w) * 0.5;
    vec2 d = uv - centre;
    float g = 1.0 - (centre.y - d.x * sin(a) + d.y * cos(a));
    if (g <= gradient_param.y)
        return ucolor;
    if (g >= gradient_param.z)
        return ucolor2;
    return ucolor + (g - gradient_param.y) / (gradient_param.z - gradient_param.y) * (ucolor2 - ucolor);
}

float colourBurn(float s, float f)
{
    return f > 0.0 ? max(1.0 - (1.0 - s) / f, 0.0) : 0.0;
}

vec4 blend(vec4 s, vec4 f, float k)
{
    switch (blendmode) {
    case 0u: return s;
    case 1u: return vec4(abs(s.rgb - f.rgb), 1.0);
    case 2u: return vec4(s.rgb + f.rgb - 2.0 * s.rgb * f.rgb, 1.0);
    case 3u: return vec4(s.rgb * f.rgb, 1.0);
    case 4u: return vec4(colourBurn(s.r, f.r), colourBurn(s.g, f.g), colourBurn(s.b, f.b), 1.0);
    case 5u: return vec4(min(s.rgb, f.rgb), 1.0);
    case 6u: return vec4(max(s.rgb, f.rgb), 1.0);
    case 7u: {
        float spread = max(f.r, max(f.g, f.b)) - min(f.r, min(f.g, f.b));
        float lightness = rgbToHsl(s.rgb).z;
        if (spread <= 1.0 / 256.0)
            return vec4(vec3(lightness), 1.0);
        vec3 fh = rgbToHsl(f.rgb);
        return vec4(hslToRgb(vec3(fh.x, fh.y, lightness)), 1.0);
    }
    case 8u: {
        vec3 ss = s.rgb / max(s.a, 1.0 / 256.0);
        vec3 fs = f.rgb / max(f.a, 1.0 / 256.0);
        float alpha = max(s.a, f.a);
        return vec4(alpha * (ss + f.a * (fs - ss)), alpha);
    }
    case 9u: return vec4(1.0 - (1.0 - s.rgb) * (1.0 - f.rgb), 1.0);
    case 10u: return vec4(s.rgb * (1.0 - f.a * k) + f.rgb * f.a * k, 1.0);
    case 11u: return vec4(s.rgb + f.rgb - 1.0, 1.0);
    case 12u: return vec4(min(s.rgb + f.rgb, 1.0), 1.0);
    case 13u: {
        vec3 low = 2.0 * s.rgb * f.rgb;
        vec3 high = 1.0 - 2.0 * (1.0 - s.rgb) * (1.0 - f.rgb);
        return vec4(mix(high, low, lessThan(s.rgb, vec3(0.5))), 1.0);
    }
    default: return vec4(0.0, 0.0, 0.0, 1.0);
    }
}

void main()
{
    vec4 s = texture(t0, uv);
    if (uv.x < area.x || uv.y < area.y || uv.x > area.z || uv.y > area.w) {
        fragColor = s;
        return;
    }
    vec4 f = fillColour(uv);
    float k = dummy2 == 0u ? 1.0 : float(dummy2) / 255.0;
    vec4 r = blend(s, f, k);
    if (blendmode != 0u && k < 1.0)
        r.rgb = s.rgb * (1.0 - k) + r.rgb * k;
    float w = blendmode == 10u ? progress : progress * f.a;
    fragColor = s + w * (r - s);
}
