#version 450
// The world's vertex stage: skinning with facial morphs, tint, environment
// map, two point lights, and the console's colour scale (128 is 1.0).
#extension GL_GOOGLE_include_directive : require
#include "world_common.glsl"

layout(std430, set = 0, binding = 1) readonly buffer Palette { mat4 pal[]; };
layout(std430, set = 0, binding = 2) readonly buffer Colours { vec4 cols[]; };
layout(std430, set = 0, binding = 3) readonly buffer MorphWeights { vec4 wts[]; };
layout(std430, set = 0, binding = 4) readonly buffer MorphTargets { float mtg[]; };

layout(location = 0) in vec3 p0;
layout(location = 1) in vec2 uv0;
layout(location = 2) in vec4 c0;
layout(location = 6) in vec4 n0;
layout(location = 3) in uvec2 sa;
layout(location = 4) in float sw;
layout(location = 5) in uint sc;
layout(location = 7) in int mtb;
layout(location = 8) in uvec2 mm;
layout(location = 9) in uint tend;

layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 c;
layout(location = 2) out float d;
#ifdef BINDLESS
layout(location = 3) flat out uint ti;
#endif
layout(location = 4) out float nw;

const uint UNSKINNED = 0xFFFFFFFFu;

// Colours are kept in byte units (0 to 255) until they leave the stage, so
// a byte's steps of 1/128 reach the alpha test exactly.
vec3 add_light(vec3 rgb, vec4 lp, vec4 lc, vec3 p, vec3 normal) {
    if (lc.w <= 0.0 || lc.r + lc.g + lc.b <= 0.0)
        return rgb;
    vec3 l = lp.xyz - p;
    float atten = max(0.0, 1.0 / dot(l, l) - lc.w);
    float term = max(0.0, atten * dot(normal, l));
    return min(rgb + lc.rgb * term, vec3(255.0));
}

void main() {
    // The instance index counts the draw's first instance: it is the slot.
    uint b = 12u + 5u * uint(gl_InstanceIndex);
    vec4 lp0 = us[b], lp1 = us[b + 1u], lc0 = us[b + 2u], lc1 = us[b + 3u], sel = us[b + 4u];
    mat4 m = sel.x > 0.5 ? mat4(us[4], us[5], us[6], us[7]) : mat4(us[0], us[1], us[2], us[3]);

    bool skinned = sa.x != UNSKINNED;
    vec3 p = p0;
    vec4 col = round(c0 * 255.0);
    vec3 normal = n0.xyz;
    uint ia = 0u;
    if (skinned) {
        vec3 q = p0;
        if (mtb >= 0 && mm.y > 0u) {
            for (uint ch = 0u; ch < mm.y; ++ch) {
                float w = wts[mm.x + ch / 4u][ch % 4u];
                if (w != 0.0) {
                    uint e = uint(mtb) + 3u * ch;
                    // A channel whose triplet reaches past the block adds nothing.
                    if (e + 2u < tend)
                        q += w * vec3(mtg[e], mtg[e + 1u], mtg[e + 2u]);
                }
            }
        }
        // Indices past the palette read its last entry rather than outside it.
        uint last = uint(pal.length()) - 1u;
        ia = min(sa.x, last);
        uint ib = min(sa.y, last);
        p = sw * (pal[ia] * vec4(q, 1.0)).xyz + (1.0 - sw) * (pal[ib] * vec4(q, 1.0)).xyz;
        normal = sw * (pal[ia] * vec4(n0.xyz, 0.0)).xyz + (1.0 - sw) * (pal[ib] * vec4(n0.xyz, 0.0)).xyz;
        vec4 cc = cols[min(sc, uint(cols.length()) - 1u)];
        col = vec4(col.rgb * cc.rgb, col.a * cc.a);
    }
    col.g *= 1.0 + sel.z;
    col.b *= 1.0 + sel.w;

    vec2 tuv = uv0;
    bool env = n0.w > 0.25 && FAR < 0.5;
    if (env) {
        vec3 en = (skinned && n0.w > 0.75) ? normal : n0.xyz;
        if (dot(en, en) > 1e-6) {
            vec3 k = normalize(en) * (127.0 / 256.0);
            tuv = vec2(0.5 + dot(us[10].xyz, k), 0.5 + dot(us[11].xyz, k));
        }
    }
    if (FAR < 0.5 && !env) {
        vec3 ln = skinned ? normal : n0.xyz;
        if (dot(ln, ln) > 1e-6) {
            vec3 nn = normalize(ln);
            col.rgb = add_light(col.rgb, lp0, lc0, p, nn);
            col.rgb = add_light(col.rgb, lp1, lc1, p, nn);
        }
    }

    vec4 clip = m * vec4(p, 1.0);
    d = clip.w;
    // A palette entry whose last element is 1 + d marks its vertices nearer
    // than d; the fragment stage drops every triangle touching one.
    nw = 0.0;
    if (skinned) {
        float wd = pal[ia][3][3] - 1.0;
        if (wd > 0.0 && clip.w < wd)
            nw = 1.0;
    }
    if (FAR > 0.5)
        clip.z = clip.w;
    if (VMZ > 0.5)
        clip.z *= 0.001;
    gl_Position = clip;
    uv = tuv;
#ifdef BINDLESS
    ti = uint(sel.y);
#endif
    c = col / 128.0;
}
