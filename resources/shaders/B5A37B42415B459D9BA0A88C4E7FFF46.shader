#version 330 core
// VHS Random: a worn tape. In each 4-second period of the time dummy3 (milliseconds) the first two
// seconds are clean; then, in even periods, rows jitter sideways by two hashed sine waves and the
// picture rolls down slowly, with the colour channels split 0.01 apart and faint scan lines; in odd
// periods the picture waves and rolls faster, with a narrower channel split, stronger scan lines
// (sin(y * target height)) and a vignette. Opaque output when distorted.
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

float rnd2(float a, float b)
{
    return fract(sin(12.9898 * a + 78.233 * b) * 43758.5469);
}

void main()
{
    float t = float(dummy3);
    float n = floor(t / 4000.0);
    if (t - 4000.0 * n < 2000.0) {
        fragColor = texture(t0, uv);
        return;
    }
    vec3 rgb;
    if (mod(n, 2.0) == 0.0) {
        float y = fract(uv.y + 0.0015 * t);
        float shift = 0.015 * rnd2(0.02 * t, 80.0 * y) * sin(0.001 * t * 80.0 * y / 35.0)
                      + 0.02 * rnd2(0.001 * t, 25.0 * y) * sin(0.001 * t * 25.0 * y / 35.0);
        float x = uv.x + shift;
        rgb = vec3(texture(t0, vec2(x - 0.01, y)).r, texture(t0, vec2(x, y)).g, texture(t0, vec2(x + 0.01, y)).b);
        rgb -= 0.03 * sin(y * txsize.y);
    } else {
        float S = sin(0.001 * t) + sin(0.002 * t) + sin(0.0003 * t) + sin(0.0014 * t) + cos(0.0007 * t)
                  + cos(0.0013 * t);
        float x = uv.x + 0.02 * sin(4.0 * abs(S) * (uv.y + sin(0.001 * t)));
        float y = fract(uv.y + 0.004 * t);
        rgb = vec3(texture(t0, vec2(x + 0.005, y)).r, texture(t0, vec2(x, y)).g, texture(t0, vec2(x - 0.005, y)).b);
        rgb -= 0.08 * sin(y * txsize.y);
        rgb *= 1.0 - 0.5 * length(uv - vec2(0.5));
    }
    fragColor = vec4(rgb, 1.0);
}
