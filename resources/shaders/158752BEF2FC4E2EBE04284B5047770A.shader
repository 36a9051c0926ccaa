#version 330 core
// One pass of the separable 9-tap Gaussian blur over the whole frame in five bilinear fetches,
// centred on texels. Each pair of neighbouring taps (1 and 2, 3 and 4 on either side) is one linear
// fetch placed between them by their weights: at 1 + w2 / (w1 + w2) = 1.3846154 and
// 3 + w4 / (w3 + w4) = 3.2307692 steps, weighted w1 + w2 = 0.3162162 and w3 + w4 = 0.0702703. That
// reads the same sum as the nine taps only where both taps of a pair lie between the same two
// texels (a step of one texel, or half a texel); gaussianBlur uses it only then. The pass
// direction and tap distance come in (hstep, vstep), in texture units. Blurred pixels are opaque.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform parameters {
    float hstep, vstep, fromY, toY;
    uint flags;
};

void main()
{
    vec2 step_ = vec2(hstep, vstep);
    vec2 near = 1.3846154 * step_;
    vec2 far = 3.2307692 * step_;
    vec3 sum = texture(t0, uv).rgb * 0.227027;
    sum += (texture(t0, uv + near).rgb + texture(t0, uv - near).rgb) * 0.3162162;
    sum += (texture(t0, uv + far).rgb + texture(t0, uv - far).rgb) * 0.0702703;
    fragColor = vec4(sum, 1.0);
}
