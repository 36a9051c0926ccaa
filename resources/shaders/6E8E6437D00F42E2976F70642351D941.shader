#version 330 core
// Text layer inversion: inside the area each premultiplied colour channel moves towards
// alpha - channel (its inverse) by progress; alpha is kept; outside the area nothing changes.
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
    bool inside = uv.x >= area.x && uv.x <= area.z && uv.y >= area.y && uv.y <= area.w;
    fragColor = inside ? vec4(c.rgb + progress * (c.a - 2.0 * c.rgb), c.a) : c;
}
