#version 330 core
// Vintage: a warm, faded curve per channel, (rgb - 0.5) * (1.19, 1.1433334, 0.2846667) + 0.61,
// and a flicker: columns whose hash of (u + progress) exceeds 0.99 are 1.5 times brighter, so a few
// bright vertical lines wander as the progress runs. The hash is the usual
// fract(sin(dot(x, (12.9898, 78.233))) * 43758.5469). Opaque output.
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
    float r = fract(sin(dot(vec2(uv.x + progress, 1.0), vec2(12.9898, 78.233))) * 43758.5469);
    vec3 c = (texture(t0, uv).rgb - 0.5) * vec3(1.19, 1.1433334, 0.2846667) + 0.61;
    if (r > 0.99)
        c *= 1.5;
    fragColor = vec4(c, 1.0);
}
