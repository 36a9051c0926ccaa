#version 330 core
// Text layer gradient map: the luma (0.3, 0.59, 0.11) of the picture picks a colour between ucolor
// (dark) and ucolor2 (light); the colour is premultiplied by the picture's alpha, which is kept.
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
    float luma = dot(c.rgb, vec3(0.3, 0.59, 0.11));
    fragColor = vec4((ucolor.rgb + luma * (ucolor2.rgb - ucolor.rgb)) * c.a, c.a);
}
