#version 330 core
// Old Movie: film jitter, a flickering vignette, vertical scratches, round blotches and grain. All
// random numbers of a frame come from N(k) = hash(progress + k), so the frame changes as the
// progress runs and stays the same for the same progress; the grain is hashed per pixel.
//   jitter     the picture is read 0.002 * N off its place;
//   vignette   F = V^0.4 * (1 + 0.4 N(8) + V (0.7 + 0.3 N(0.5))), V = 16 u (1-u) v (1-v);
//   scratches  up to 7 near-vertical lines, dark or light, sharpened by |L|^(1/8);
//   blotches   up to 5 wobbly discs darkening F (aspect 16:9 assumed, as the films are);
//   grain      1 + 0.15 (n - 0.2).
// The output alpha is the input's alpha at the point. Everything that is the same for the whole
// frame (every N, the counts, each scratch's line and each blotch's disc) comes worked out in the
// block, once per frame (render/oldmovie.cpp); only the per-pixel terms are evaluated here.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform oldMovie {
    vec2 jitter;
    float flicker;      // 1 + 0.4 N(8)
    float vignetteGain; // 0.7 + 0.3 N(0.5)
    float progress;
    uint scratchCount, blotchCount;
    vec4 scratches[7]; // slope N(b+1), tilt 0.01 N(b), offset N(b+2) - 0.5, +1 dark / -1 light
    vec4 blotches[5];  // centre, size squared, darkness m
};

void main()
{
    float alpha = texture(t0, uv).a;
    vec3 picture = texture(t0, uv + jitter).rgb;

    float V = 16.0 * uv.x * (1.0 - uv.x) * uv.y * (1.0 - uv.y);
    float F = pow(V, 0.4) * (flicker + V * vignetteGain);

    for (uint k = 0u; k < scratchCount; ++k) {
        vec4 s = scratches[k];
        float L = s.x * uv.x + s.y * uv.y + s.z;
        float e = pow(abs(L), 1.0 / 8.0);
        // Dark: 0.5 + 0.5 e; light: 0.5 + 0.5 (2 - e).
        F *= 0.5 + 0.5 * (1.0 - s.w + s.w * e);
    }

    for (uint k = 0u; k < blotchCount; ++k) {
        vec4 b = blotches[k];
        vec2 d = b.xy - uv;
        float dx = 16.0 / 9.0 * d.x;
        float D2 = dx * dx + d.y * d.y;
        float a = atan(d.y / dx);
        float T = b.z * (1.0 + 0.1 * sin(6.2831001 * b.x * a));
        float g = D2 < T ? 0.2 : pow(D2 - T, 1.0 / 16.0);
        F *= b.w + (1.0 - b.w) * g;
    }

    float n = fract(sin(12.9898 * (uv.x + 0.01 * progress) + 78.233 * (uv.y + 0.01 * progress)) * 43758.5469);
    fragColor = vec4(picture * F * (1.0 + 0.15 * (n - 0.2)), alpha);
}
