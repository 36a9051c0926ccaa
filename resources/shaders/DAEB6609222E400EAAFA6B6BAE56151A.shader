#version 330 core
// Snowflakes: five layers of falling flakes over the picture, driven by the time dummy3
// (milliseconds). Layer i (1..5) has floor(150 / i) flakes, larger and dimmer the deeper the layer;
// each flake sways sideways with a cosine, falls at a rate growing with its size, and wraps from
// the bottom to the top. A flake is a soft disc whose brightness falls off with the smoothstep of
// the distance over its radius; flakes add to every colour channel. Distances are measured in
// units of the picture's width (y divided by the aspect) so the flakes are round. Opaque output.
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

float rnd(float x)
{
    return fract(sin(dot(vec2(x + 47.49, 38.2467 / (x + 2.3)), vec2(12.9898, 78.233))) * 43758.5469);
}

void main()
{
    vec2 size = vec2(textureSize(t0, 0));
    float aspect = size.x / size.y;
    float t = float(dummy3);
    vec3 c = texture(t0, uv).rgb;
    float flakes = 0.0;
    for (int i = 1; i <= 5; ++i) {
        float fi = float(i);
        float speed = rnd(fi) * 2.0 / 3.0;
        float brightness = 1.0 - 0.2 * fi;
        int count = 150 / i;
        for (int j = 1; j <= count; ++j) {
            float fj = float(j);
            float r = 0.002 * fi * (1.0 + 0.5 * rnd(fj));
            float f = 0.75 * r + speed;
            float x = 0.06 * cos(sin(fi * fj) + t / 1000.0) + 1.4 * rnd(fi * fj) - 0.3;
            float y = 1.0 - fract(sin(fj) - f * t / 1000.0);
            float d = length(vec2(uv.x - x, (uv.y - y) / aspect));
            float q = min(d / r, 1.0);
            flakes += brightness * (1.0 - sqrt(q * q * (3.0 - 2.0 * q)));
        }
    }
    fragColor = vec4(c + flakes, 1.0);
}
