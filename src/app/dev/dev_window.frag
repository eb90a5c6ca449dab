#version 450
// The developer window's fragments: a texture coordinate with x below 0 is a
// plain-coloured quad, any other samples the bound texture (the HUD's page)
// and tints it. 145/128 is the HUD's colour gain, held to 1.
layout(set = 0, binding = 0) uniform texture2D tex;
layout(set = 0, binding = 1) uniform sampler samp;
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 c;
layout(location = 0) out vec4 colour;

const float GAIN = 1.1328125;

void main() {
    // Sampled in uniform control flow, used only by textured quads.
    vec4 t = texture(sampler2D(tex, samp), uv);
    if (uv.x < 0.0)
        colour = vec4(min(c.rgb * GAIN, vec3(1.0)), c.a);
    else
        colour = vec4(min(t.rgb * c.rgb * GAIN, vec3(1.0)), min(t.a * c.a, 1.0));
}
