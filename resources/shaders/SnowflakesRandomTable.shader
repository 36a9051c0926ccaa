#version 330 core
// Snowflakes, random table: texel k holds rnd(k), the hash the flakes are laid out with, as the
// 32 bits of the float spread over the four bytes of the texel (byte 0, the lowest, in blue). The
// hash amplifies the last bits of a sine 43758 times, so the CPU could not reproduce the GPU's
// values; the table is drawn once and read back, and the flakes are placed from it.
out vec4 fragColor;

float rnd(float x)
{
    return fract(sin(dot(vec2(x + 47.49, 38.2467 / (x + 2.3)), vec2(12.9898, 78.233))) * 43758.5469);
}

void main()
{
    uint bits = floatBitsToUint(rnd(floor(gl_FragCoord.x)));
    fragColor = vec4(float((bits >> 16u) & 255u), float((bits >> 8u) & 255u), float(bits & 255u),
                     float(bits >> 24u)) / 255.0;
}
