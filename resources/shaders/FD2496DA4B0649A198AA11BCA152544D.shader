#version 330 core
// One pass of the separable 9-tap Gaussian blur over the whole frame: the banded pass
// (4DA720E8C8904057B40966C0399255CE) without its band test, for a blur of every pixel. The
// weights sum to 1 (sigma about 2 taps); the pass direction and tap distance come in (hstep,
// vstep), in texture units. Blurred pixels are opaque.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform parameters {
    float hstep, vstep, fromY, toY;
    uint flags;
};

void main()
{
    const float w[5] = float[5](0.227027, 0.1945946, 0.1216216, 0.0540541, 0.0162162);
    vec2 step_ = vec2(hstep, vstep);
    vec3 sum = texture(t0, uv).rgb * w[0];
    for (int k = 1; k <= 4; ++k) {
        sum += texture(t0, uv + float(k) * step_).rgb * w[k];
        sum += texture(t0, uv - float(k) * step_).rgb * w[k];
    }
    fragColor = vec4(sum, 1.0);
}
