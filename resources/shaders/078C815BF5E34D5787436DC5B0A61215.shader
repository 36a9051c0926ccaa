#version 330 core
// PopArt: the picture four times in a 2 x 2 grid, each copy posterised to three levels of its luma
// (0.3, 0.59, 0.11; below 0.3, below 0.6, else) and painted with its quadrant's three colours.
// Opaque output.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;

void main()
{
    int quadrant = (uv.x >= 0.5 ? 1 : 0) + (uv.y >= 0.5 ? 2 : 0);
    float luma = dot(texture(t0, fract(uv * 2.0)).rgb, vec3(0.3, 0.59, 0.11));
    int level = luma < 0.3 ? 0 : (luma < 0.6 ? 1 : 2);
    const vec3 colours[12] = vec3[12](
        vec3(0.549, 0.698, 0.114), vec3(0.125, 0.122, 0.486), vec3(1.0, 0.98, 0.0275),
        vec3(0.996, 0.984, 0.00784), vec3(0.925, 0.00392, 0.482), vec3(0.0118, 0.475, 0.918),
        vec3(0.49, 0.733, 0.957), vec3(0.49, 0.259, 0.573), vec3(0.933, 0.525, 0.0314),
        vec3(1.0, 0.0, 0.0), vec3(0.0, 0.0, 0.0), vec3(1.0, 1.0, 1.0));
    fragColor = vec4(colours[quadrant * 3 + level], 1.0);
}
