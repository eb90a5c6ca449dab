#version 450
// The developer window's quads: positions already in clip space.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv_in;
layout(location = 2) in vec4 colour_in;
layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 c;

void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    uv = uv_in;
    c = colour_in;
}
