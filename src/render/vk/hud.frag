#version 450
// The 2-D layer's fragment stage: the texture times the vertex colour (plain
// items sample the white texture). Built twice: plain, and with
// PREMULTIPLIED for the entry the pipelines use, whose colour leaves
// premultiplied by its alpha. 145/128 is the display gain.
layout(set = 0, binding = 0) uniform texture2D tex;
layout(set = 0, binding = 1) uniform sampler samp;
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 c;
layout(location = 0) out vec4 colour;

const float GAIN = 1.1328125;

void main() {
    vec4 t = texture(sampler2D(tex, samp), uv);
#ifdef PREMULTIPLIED
    float a = min(t.a * c.a, 1.0);
    colour = vec4(min(t.rgb * c.rgb, vec3(1.0)) * a * GAIN, a);
#else
    colour = vec4(min(t.rgb * c.rgb * GAIN, vec3(1.0)), min(t.a * c.a, 1.0));
#endif
}
