#version 330 core
// Color Bokeh: twenty soft coloured discs drifting slowly across the picture with the time dummy3
// (milliseconds), each pulsing in brightness (1 - cos phi) and size, coloured between yellow and
// violet, added onto the picture; alpha kept. The picture is addressed in q = ((2u - 1) * A, 2v - 1)
// with A the target's aspect, so the discs stay round; the whole field turns slowly by omega.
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
    float t = float(dummy3);
    float aspect = txsize.x / txsize.y;
    vec2 q = vec2((2.0 * uv.x - 1.0) * aspect, 2.0 * uv.y - 1.0);
    float omega = 0.1 - 0.00002 * t;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 20; ++i) {
        float fi = float(i);
        float h1 = 0.5 + 0.5 * tan(6.0 * fi + 1.0);
        float h2 = 0.5 + 0.5 * cos(2.4 * fi + 5.0);
        h2 *= h2;
        float x = aspect * cos(3.55 * fi + 4.1);
        float radius = 0.3 + 0.12 * sin(fi);
        float z = h1 + 0.00004 * t * (0.2 + 0.8 * h2 * h2);
        float f = z - trunc(z);
        vec2 centre = vec2(cos(h1 + h2 * h2 + 0.0000667 * t) + x, (2.0 * radius + 2.0) * f - radius - 1.0);
        vec2 p = vec2(cos(omega) * centre.x + sin(omega) * centre.y, cos(omega) * centre.y - sin(omega) * centre.x);
        float phi = 0.002 * t * x;
        float m = 0.5 + 0.5 * sin(fi * sin(0.03 * phi) + 1.9);
        vec3 k = vec3(0.9960784, 0.9843137, 0.0078431) + m * vec3(-0.5058824, -0.7254902, 0.5647059);
        float e = 0.65 + 0.2 * sin(phi);
        float s = clamp((length(q - p) - radius * e) / (radius * (1.0 - e)), 0.0, 1.0);
        sum += 0.2 * (1.0 - s * s * (3.0 - 2.0 * s)) * (1.0 - cos(phi)) * k;
    }
    fragColor = vec4(c.rgb + sum, c.a);
}
