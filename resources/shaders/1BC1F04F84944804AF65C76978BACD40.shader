#version 330 core
// Tilt-shift band blend: t0 is the blurred picture, t1 the sharp one. The band from <= v < to stays
// sharp; above it the blurred picture fades in with the distance from the band's top edge relative
// to the height above the band, below it likewise towards the bottom. The result gets twice its
// saturation about the Rec. 709 luma (0.2125, 0.7154, 0.0721), the miniature look, and keeps the
// sharp picture's alpha. Fully transparent sharp pixels stay transparent.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
uniform sampler2D t1;
layout(std140) uniform parameters {
    float from, to;
};

void main()
{
    vec4 sharp = texture(t1, uv);
    if (sharp.a == 0.0) {
        fragColor = vec4(sharp.rgb, 0.0);
        return;
    }
    vec3 rgb = sharp.rgb;
    if (uv.y < from || uv.y >= to) {
        float w = uv.y < from ? abs(uv.y - from) / from : abs(to - uv.y) / (1.0 - to);
        rgb = texture(t0, uv).rgb * w + sharp.rgb * (1.0 - w);
    }
    float luma = dot(rgb, vec3(0.2125, 0.7154, 0.0721));
    fragColor = vec4(luma + 2.0 * (rgb - luma), sharp.a);
}
