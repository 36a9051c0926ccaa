#version 330 core
// Diagonal highlight: a slanted band |u - 2 * (0.5 - |1 - 2p|) - 0.3 * (1 - v)| < 0.1 sweeps across
// the picture as the progress runs; inside it channels below 0.5 are doubled and the others become
// 1.0. Elsewhere the input is kept; alpha kept.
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
    vec4 c = texture(t0, uv);
    if (abs(uv.x - 2.0 * (0.5 - abs(1.0 - 2.0 * progress)) - 0.3 * (1.0 - uv.y)) < 0.1)
        c.rgb = mix(vec3(1.0), c.rgb * 2.0, lessThan(c.rgb, vec3(0.5)));
    fragColor = c;
}
