#version 330 core
// Color Bokeh: twenty soft coloured discs drifting slowly across the picture with the time dummy3
// (milliseconds), each pulsing in brightness (1 - cos phi) and size, coloured between yellow and
// violet, added onto the picture; alpha kept. The picture is addressed in q = ((2u - 1) * A, 2v - 1)
// with A the target's aspect, so the discs stay round; the whole field turns slowly by omega.
//
// Disc i at time t, with fi = i:
//   h1 = 0.5 + 0.5 tan(6 fi + 1), h2 = (0.5 + 0.5 cos(2.4 fi + 5))^2, x = A cos(3.55 fi + 4.1),
//   radius = 0.3 + 0.12 sin(fi), z = h1 + 0.00004 t (0.2 + 0.8 h2^2), f = z - trunc(z),
//   centre = (cos(h1 + h2^2 + 0.0000667 t) + x, (2 radius + 2) f - radius - 1) turned by
//   omega = 0.1 - 0.00002 t, phi = 0.002 t x, m = 0.5 + 0.5 sin(fi sin(0.03 phi) + 1.9),
//   k = (0.996, 0.984, 0.008) + m (-0.506, -0.725, 0.565), e = 0.65 + 0.2 sin(phi),
//   s = clamp((|q - centre| - radius e) / (radius (1 - e)), 0, 1),
//   light += 0.2 (1 - smoothstep(s)) (1 - cos phi) k.
// All but s depend on the time alone: class colorBokeh computes them once per frame and passes
// each lit disc's centre, core radius, 1 / edge width and light; the pixel only measures s.
// A disc adds nothing beyond its radius: the class also gives, for each cell of a 16 x 16 grid over
// the picture, the set of discs reaching into it, and a pixel measures only its cell's discs.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform colorBokehDiscs {
    vec4 header;     // x: aspect, y: the number of discs (bits of an unsigned integer; the cells name them)
    vec4 discs[40];  // per disc: (centre, core radius, 1 / edge width), (light, 0)
    uvec4 cells[64]; // 16 x 16 cells, row by row from v = 0: bit i for disc i
};

void main()
{
    vec4 c = texture(t0, uv);
    float aspect = header.x;
    vec2 q = vec2((2.0 * uv.x - 1.0) * aspect, 2.0 * uv.y - 1.0);
    ivec2 cell = clamp(ivec2(uv * 16.0), ivec2(0), ivec2(15));
    int index = cell.y * 16 + cell.x;
    uint set = cells[index >> 2][index & 3];
    vec3 sum = vec3(0.0);
    while (set != 0u) {
        // The lowest bit's index, read from the exponent of its exact float (no findLSB in 3.30).
        uint lowest = set & (~set + 1u);
        uint i = (floatBitsToUint(float(lowest)) >> 23u) - 127u;
        set ^= lowest;
        vec4 disc = discs[2u * i];
        float s = clamp((length(q - disc.xy) - disc.z) * disc.w, 0.0, 1.0);
        sum += (1.0 - s * s * (3.0 - 2.0 * s)) * discs[2u * i + 1u].rgb;
    }
    fragColor = vec4(c.rgb + sum, c.a);
}
