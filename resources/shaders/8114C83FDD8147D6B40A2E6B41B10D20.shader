#version 330 core
// Inner Shadow Box: a soft coloured frame inside the area. The frame is b = dummy1 / 255 wide across
// and b * width / height high, so it is equally thick in pixels. e is the distance from the point
// to the inner rectangle (to its nearest corner in the corner squares, to its nearest side in the
// side strips, 0 inside), capped at 1; the frame colour ucolor comes in with the exponential ease
// 1 - 2^(-10 e), scaled by the progress. Outside the area (bounds inclusive) the input passes.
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
    float b = float(dummy1) / 255.0;
    float aspect = txsize.x / txsize.y;
    vec4 inner = vec4(area.x + b, area.y + b * aspect, area.z - b, area.w - b * aspect);
    float dx = max(max(inner.x - uv.x, uv.x - inner.z), 0.0);
    float dy = max(max(inner.y - uv.y, uv.y - inner.w), 0.0);
    float e = min(length(vec2(dx, dy)), 1.0);
    if (e > 0.0) {
        float f = e == 1.0 ? 1.0 : 1.0 - exp2(-10.0 * e);
        c = c + f * progress * (ucolor - c);
    }
    fragColor = c;
}
