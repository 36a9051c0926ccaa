#version 330 core
// Plain copy: the input at (u, v) through sampler s0. Used to read textures back.

in vec2 uv;
out vec4 fragColor;

uniform sampler2D t0;

void main()
{
    fragColor = texture(t0, uv);
}
