#version 330 core
// Pixelate: a fixed 100 x 100 grid of cells, each showing the input at its centre, whatever the
// picture's size.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;

void main()
{
    vec2 cell = floor(uv * 100.0) * 0.01 + 0.005;
    fragColor = texture(t0, cell);
}
