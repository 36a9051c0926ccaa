#version 330 core
// Text layer vignette: w is 1 inside radius R of the centre and falls smoothly to 0 over the
// softness S beyond it (R = dummy1 / 255, 0.65 when 0; S = dummy2 / 255, 0.2 when 0); the colour
// is darkened towards colour * w by progress. Alpha is kept.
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
    float r = length(uv - vec2(0.5));
    float radius = dummy1 == 0u ? 0.65 : float(dummy1) / 255.0;
    float softness = dummy2 == 0u ? 0.2 : float(dummy2) / 255.0;
    float x = clamp((radius - r) / softness, 0.0, 1.0);
    float w = x * x * (3.0 - 2.0 * x);
    fragColor = vec4(c.rgb + progress * (c.rgb * w - c.rgb), c.a);
}
