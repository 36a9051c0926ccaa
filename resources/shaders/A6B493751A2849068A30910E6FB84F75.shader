#version 330 core
// Text layer light points: four warm lights near the middle of the frame, whose glow rays
// (a sine of the horizontal angle) brighten with progress while the first light tightens faster.
// Added to the colour; alpha is kept.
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

float light(vec2 centre, float tightness)
{
    float r = distance(uv, centre);
    float h = uv.x - centre.x;
    return (1.0 + progress + 0.1 * r + 0.1 * sin(22.0 * (atan(h) + 0.1))) / (1.0 + r * tightness);
}

void main()
{
    vec4 c = texture(t0, uv);
    float i = light(vec2(0.3, 0.48), 100.0 + 200.0 * progress) + light(vec2(0.4, 0.5), 100.0 + 100.0 * progress)
              + light(vec2(0.5, 0.48), 100.0 + 100.0 * progress) + light(vec2(0.6, 0.48), 100.0 + 100.0 * progress);
    fragColor = vec4(c.rgb + vec3(1.4, 1.0, 0.1) * i, c.a);
}
