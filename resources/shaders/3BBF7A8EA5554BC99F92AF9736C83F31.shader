#version 330 core
// Sepia: the classic sepia-tone matrix on the colour; alpha kept. The matrix is linear, so it
// applies to premultiplied colour as it stands.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;

void main()
{
    vec4 c = texture(t0, uv);
    fragColor = vec4(dot(c.rgb, vec3(0.393, 0.769, 0.189)), dot(c.rgb, vec3(0.349, 0.686, 0.168)),
                     dot(c.rgb, vec3(0.272, 0.534, 0.131)), c.a);
}
