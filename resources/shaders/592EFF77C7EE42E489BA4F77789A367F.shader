#version 330 core
// Color Effect: inside the area (left, top, right, bottom in texture units) the picture is mixed
// towards the fill colour ucolor by k = dummy1 * ucolor.a / 255, faded in by the progress; outside
// the area the input passes unchanged. All four channels.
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
    if (uv.x < area.x || uv.y < area.y || uv.x > area.z || uv.y > area.w) {
        fragColor = c;
        return;
    }
    float k = float(dummy1) * ucolor.a / 255.0;
    vec4 mixed = c * (1.0 - k) + ucolor * k;
    fragColor = c + progress * (mixed - c);
}
