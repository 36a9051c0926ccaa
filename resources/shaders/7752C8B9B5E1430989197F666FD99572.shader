#version 330 core
// Old Movie: film jitter, a flickering vignette, vertical scratches, round blotches and grain. All
// random numbers of a frame come from N(k) = hash(progress + k), so the frame changes as the
// progress runs and stays the same for the same progress; the grain is hashed per pixel.
//   jitter     the picture is read 0.002 * N off its place;
//   vignette   F = V^0.4 * (1 + 0.4 N(8) + V (0.7 + 0.3 N(0.5))), V = 16 u (1-u) v (1-v);
//   scratches  up to 7 near-vertical lines, dark or light, sharpened by |L|^(1/8);
//   blotches   up to 5 wobbly discs darkening F (aspect 16:9 assumed, as the films are);
//   grain      1 + 0.15 (n - 0.2).
// The output alpha is the input's alpha at the point.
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

float N(float k)
{
    return fract(sin(12.9898 * (progress + k) + 78.233) * 43758.5469);
}

void main()
{
    float alpha = texture(t0, uv).a;
    vec3 picture = texture(t0, vec2(uv.x + 0.002 * N(0.0), uv.y + 0.002 * N(23.0))).rgb;

    float V = 16.0 * uv.x * (1.0 - uv.x) * uv.y * (1.0 - uv.y);
    float F = pow(V, 0.4) * (1.0 + 0.4 * N(8.0) + V * (0.7 + 0.3 * N(0.5)));

    int scratches = int(floor(8.0 * N(7.0)));
    for (int k = 0; k < scratches; ++k) {
        float b = 6.0 + 17.0 * float(k);
        float L = N(b + 1.0) * uv.x + 0.01 * N(b) * uv.y + N(b + 2.0) - 0.5;
        float e = pow(abs(L), 1.0 / 8.0);
        F *= N(b + 3.0) > 0.4 ? 0.5 + 0.5 * e : 0.5 + 0.5 * (2.0 - e);
    }

    int blotches = int(floor(max(8.0 * N(18.0) - 2.0, 0.0)));
    for (int k = 0; k < blotches; ++k) {
        float b = 6.0 + 19.0 * float(k);
        vec2 centre = vec2(N(b), N(b + 1.0));
        float s = 0.01 * N(b + 2.0);
        vec2 d = centre - uv;
        float dx = 16.0 / 9.0 * d.x;
        float D2 = dx * dx + d.y * d.y;
        float a = atan(d.y / dx);
        float T = s * s * (1.0 + 0.1 * sin(6.2831001 * centre.x * a));
        float g = D2 < T ? 0.2 : pow(D2 - T, 1.0 / 16.0);
        float m = 0.5 - 0.1 * N(b + 2.0);
        F *= m + (1.0 - m) * g;
    }

    float n = fract(sin(12.9898 * (uv.x + 0.01 * progress) + 78.233 * (uv.y + 0.01 * progress)) * 43758.5469);
    fragColor = vec4(picture * F * (1.0 + 0.15 * (n - 0.2)), alpha);
}
