#version 330 core
// Blur Edge: one pass of the 9-tap Gaussian blur (the weights of the blur shader) inside the area,
// the input unchanged outside it. aux carries the pass direction (pass 0 across, pass 1 down); the
// taps are progress * 2.5 pixels apart along that direction, i.e. progress * 2.5 divided by the
// target's height for a vertical pass and by its width otherwise, in texture units. Opaque inside.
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

void main()
{
    if (uv.x < area.x || uv.y < area.y || uv.x > area.z || uv.y > area.w) {
        fragColor = texture(t0, uv);
        return;
    }
    bool vertical = aux.y > 0.0;
    float k = progress * 2.5 / (vertical ? txsize.y : txsize.x);
    vec2 step_ = vertical ? vec2(0.0, k) : vec2(k, 0.0);
    const float w[5] = float[5](0.227027, 0.1945946, 0.1216216, 0.0540541, 0.0162162);
    vec3 sum = texture(t0, uv).rgb * w[0];
    for (int i = 1; i <= 4; ++i) {
        sum += texture(t0, uv + float(i) * step_).rgb * w[i];
        sum += texture(t0, uv - float(i) * step_).rgb * w[i];
    }
    fragColor = vec4(sum, 1.0);
}
