#version 330 core
// One pass of the separable 9-tap Gaussian blur (sigma about 2 taps; the weights sum to 1).
// The pass direction and tap distance come in (hstep, vstep), in texture units. Only the rows
// fromY <= v < toY are blurred (bit 0 of flags inverts the test, which tilt-shift uses to blur
// everything but its sharp band); elsewhere the input passes unchanged. Blurred pixels are opaque.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform parameters {
    float hstep, vstep, fromY, toY;
    uint flags;
};

void main()
{
    // The centre tap is also the unblurred pixel: one fetch serves both sides of the band test,
    // which the rasteriser may run for every pixel whichever side it takes.
    vec4 centre = texture(t0, uv);
    bool inside = fromY <= uv.y && uv.y < toY;
    if ((flags & 1u) != 0u)
        inside = !inside;
    if (!inside) {
        fragColor = centre;
        return;
    }
    const float w[5] = float[5](0.227027, 0.1945946, 0.1216216, 0.0540541, 0.0162162);
    vec2 step_ = vec2(hstep, vstep);
    vec3 sum = centre.rgb * w[0];
    for (int k = 1; k <= 4; ++k) {
        sum += texture(t0, uv + float(k) * step_).rgb * w[k];
        sum += texture(t0, uv - float(k) * step_).rgb * w[k];
    }
    fragColor = vec4(sum, 1.0);
}
