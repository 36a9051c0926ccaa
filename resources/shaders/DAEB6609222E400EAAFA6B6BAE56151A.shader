#version 330 core
// Snowflakes: five layers of falling flakes over the picture. Layer i (1..5) has floor(150 / i)
// flakes, larger and dimmer the deeper the layer; each flake sways sideways with a cosine, falls at
// a rate growing with its size, and wraps from the bottom to the top. A flake is a soft disc whose
// brightness falls off with the smoothstep of the distance over its radius; flakes add to every
// colour channel. Distances are measured in units of the picture's width (y divided by the aspect)
// so the flakes are round. Opaque output.
//
// The flakes' centres, radii and brightness are computed once per frame on the CPU (class
// snowflakes), which also sorts them into a grid of cells: a pixel adds up only the flakes listed
// for its cell, in their original order, so the sum is the one of all flakes (a flake farther than
// its radius adds exactly 0).
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;
layout(std140) uniform snowflakeCells {
    uvec4 grid;           // columns, rows, cell width and height in pixels
    vec4 flakes[342];     // centre x, centre y (fractions of the picture), radius, brightness
    uvec4 cellStart[129]; // first entry of each cell, row by row; one more closes the last cell
    uvec4 entries[352];   // flake indexes by cell
};

uint cellStartAt(uint index)
{
    return cellStart[index >> 2u][index & 3u];
}

void main()
{
    vec2 size = vec2(textureSize(t0, 0));
    float aspect = size.x / size.y;
    vec3 c = texture(t0, uv).rgb;
    uvec2 pixel = uvec2(uv * size);
    uvec2 cell = min(pixel / grid.zw, grid.xy - 1u);
    uint index = cell.y * grid.x + cell.x;
    uint first = cellStartAt(index);
    uint last = cellStartAt(index + 1u);
    float light = 0.0;
    for (uint e = first; e < last; ++e) {
        vec4 flake = flakes[entries[e >> 2u][e & 3u]];
        float d = length(vec2(uv.x - flake.x, (uv.y - flake.y) / aspect));
        float q = min(d / flake.z, 1.0);
        light += flake.w * (1.0 - sqrt(q * q * (3.0 - 2.0 * q)));
    }
    fragColor = vec4(c + light, 1.0);
}
