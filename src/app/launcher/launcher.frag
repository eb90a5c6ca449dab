#version 450
// The frame's texel at the pixel's own position, unchanged: no sampler, no
// filtering. A surface momentarily larger than the frame repeats its last
// column and row instead of reading outside it.
#extension GL_EXT_samplerless_texture_functions : require

layout(set = 0, binding = 0) uniform texture2D frame;
layout(location = 0) out vec4 colour;

void main() {
    ivec2 last = textureSize(frame, 0) - ivec2(1);
    colour = texelFetch(frame, clamp(ivec2(gl_FragCoord.xy), ivec2(0), last), 0);
}
