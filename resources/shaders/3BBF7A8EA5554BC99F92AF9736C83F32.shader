#version 330 core
// Black & White: the plain mean of the three channels (not a luma), alpha kept.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;

void main()
{
    vec4 c = texture(t0, uv);
    fragColor = vec4(vec3((c.r + c.g + c.b) / 3.0), c.a);
}
