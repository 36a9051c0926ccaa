#version 330 core
// Frame crop, scale and aspect correction. Inside the band cropx < u < 1 - cropx,
// cropy < v < 1 - cropy (strict) the source is read at
//   ((u - 0.5) * scale + offsetx, ((v - 0.5) / daspect) * scale * saspect + offsety),
// which centres the crop's centre (offsetx, offsety) and undoes the target's aspect; outside the
// band the target stays transparent. croprender computes the constants.

layout(std140) uniform renderParams
{
    float saspect;
    float daspect;
    float scale;
    float cropx;
    float cropy;
    float offsetx;
    float offsety;
    float dummy;
};

in vec2 uv;
out vec4 fragColor;

uniform sampler2D t0;

void main()
{
    bool inside = cropx < uv.x && uv.x < 1.0 - cropx && cropy < uv.y && uv.y < 1.0 - cropy;
    vec2 source = vec2((uv.x - 0.5) * scale + offsetx, ((uv.y - 0.5) / daspect) * scale * saspect + offsety);
    fragColor = inside ? texture(t0, source) : vec4(0.0);
}
