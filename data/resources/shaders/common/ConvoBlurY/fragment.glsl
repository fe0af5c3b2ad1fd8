#version 120
// One pass of the separable Gaussian blur: convolves the source texture vertically with a Gaussian
// of standard deviation "sigma" pixels (support three sigmas, at most 64 pixels each side) and
// scales the result by "glowMultiplier".
uniform sampler2D sourceTexture;
uniform float height;
uniform float sigma;
uniform float glowMultiplier;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 texel = vec2(0.0, 1.0 / max(height, 1.0));
    float s = max(sigma, 0.0001);
    float radius = min(ceil(3.0 * s), 64.0);
    vec4 sum = texture2D(sourceTexture, uv);
    float total = 1.0;
    for (int i = 1; i <= 64; ++i)
    {
        float d = float(i);
        if (d > radius)
            break;
        float w = exp(-0.5 * d * d / (s * s));
        sum += w * (texture2D(sourceTexture, uv + d * texel) + texture2D(sourceTexture, uv - d * texel));
        total += 2.0 * w;
    }
    gl_FragColor = gl_Color * (sum / total) * glowMultiplier;
}
