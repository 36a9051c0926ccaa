#version 330 core
// Water Color: a Kuwahara filter of radius 2. Of the four 3 x 3 windows that have the point at a
// corner (top-left, top-right, bottom-left, bottom-right, in that order) the one with the smallest
// colour variance (summed over r, g and b) gives its mean; a later window wins only when strictly
// smaller. The grid is fixed at (1/640, 1/360) texture units whatever the picture's size, so the
// strokes scale with the frame. Opaque output.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D t0;

void main()
{
    const vec2 texel = vec2(1.0 / 640.0, 1.0 / 360.0);
    const ivec2 origins[4] = ivec2[4](ivec2(-2, -2), ivec2(0, -2), ivec2(-2, 0), ivec2(0, 0));
    float best = 1e30;
    vec3 result = vec3(0.0);
    for (int w = 0; w < 4; ++w) {
        vec3 sum = vec3(0.0);
        vec3 sumSq = vec3(0.0);
        for (int y = 0; y <= 2; ++y) {
            for (int x = 0; x <= 2; ++x) {
                vec3 c = texture(t0, uv + vec2(origins[w] + ivec2(x, y)) * texel).rgb;
                sum += c;
                sumSq += c * c;
            }
        }
        vec3 mean = sum / 9.0;
        vec3 variance = sumSq / 9.0 - mean * mean;
        float v = variance.r + variance.g + variance.b;
        if (v < best) {
            best = v;
            result = mean;
        }
    }
    fragColor = vec4(result, 1.0);
}
