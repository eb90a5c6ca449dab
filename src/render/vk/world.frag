#version 450
// The world's fragment stage: texture, alpha test, the console's fog and the
// display gain.
#extension GL_GOOGLE_include_directive : require
#include "world_common.glsl"
#ifdef BINDLESS
#extension GL_EXT_nonuniform_qualifier : require
layout(set = 1, binding = 0) uniform texture2D texs[];
#else
layout(set = 1, binding = 0) uniform texture2D tex;
#endif
layout(set = 1, binding = 1) uniform sampler samp;

layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 c;
layout(location = 2) in float d;
#ifdef BINDLESS
layout(location = 3) flat in uint ti;
#endif
layout(location = 4) in float nw;

layout(location = 0) out vec4 colour;

void main() {
    // Sampled before any discard, so the sample's derivatives stay defined.
#ifdef BINDLESS
    vec4 s = texture(sampler2D(texs[nonuniformEXT(ti)], samp), uv);
#else
    vec4 s = texture(sampler2D(tex, samp), uv);
#endif
    if (nw > 0.0)
        discard;
    vec4 t = NOTEX > 0.5 ? vec4(1.0) : s;
    vec4 o = t * c;
    if (AGREATER > 0.5) {
        if (o.a <= AREF)
            discard;
    } else if (o.a < AREF) {
        discard;
    }
    vec3 rgb = min(o.rgb, vec3(1.0));
    float a = clamp(o.a, 0.0, 1.0);
    vec4 fog = us[8];
    vec4 fogk = us[9];
    if (FOG > 0.5 && fog.w > 0.5 && NOFOG < 0.5) {
        float zb = fogk.x + fogk.y * (fogk.z / max(d, 0.001) - 1.0);
        if (FOG < 1.5) {
            // The clamp keeps a small zb from turning the whole frame into the fog colour.
            float f = clamp(floor(zb / 256.0) / 128.0, 0.0, 1.0);
            if (zb < 32767.0)
                rgb = fog.rgb + (rgb - fog.rgb) * f;
        } else {
            a = a * min(floor(zb / 128.0), 255.0) / 255.0;
        }
    }
    if (PREMUL > 0.5)
        colour = vec4(min(rgb * fogk.w, vec3(1.0)) * max(o.a, 0.0), 1.0);
    else
        colour = vec4(min(rgb * fogk.w, vec3(1.0)), a);
}
