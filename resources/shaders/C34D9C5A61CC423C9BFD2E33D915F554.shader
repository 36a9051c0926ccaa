#version 330 core
// Text layer texture fill: the second picture (a texture) cut to the shape of the first (the text)
// by the text's alpha, then tinted by adding ucolor in proportion to the cut-out's alpha.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
uniform sampler2D t1;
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
    vec4 k = texture(t1, uv) * texture(t0, uv).a;
    fragColor = vec4(k.rgb + ucolor.rgb * k.a, k.a);
}
