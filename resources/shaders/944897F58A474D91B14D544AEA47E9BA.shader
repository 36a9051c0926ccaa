#version 330 core
// Text layer transform: rotates by transform.w degrees, scales by transform.z and shifts by
// transform.xy about the centre of the area. The x distance is stretched by the aspect A of the
// target before rotating and shrunk back after, so the rotation is round in pixels.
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
    float aspect = txsize.x / txsize.y;
    float a = radians(transform.w);
    float k = transform.z;
    vec2 centre = vec2(area.x + area.z, area.y + area.w) * 0.5;
    vec2 d = uv - transform.xy - centre;
    vec2 source = centre + vec2((aspect * d.x * cos(a) + d.y * sin(a)) / (k * aspect),
                                (-aspect * d.x * sin(a) + d.y * cos(a)) / k);
    fragColor = texture(t0, source);
}
