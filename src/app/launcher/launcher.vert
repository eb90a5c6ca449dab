#version 450
// One triangle that covers the whole viewport, made from the vertex index
// alone: (-1, 1), (3, 1), (-1, -3). No vertex buffers.
void main() {
    float x = float((gl_VertexIndex << 1) & 2);
    float y = float(gl_VertexIndex & 2);
    gl_Position = vec4(x * 2.0 - 1.0, 1.0 - y * 2.0, 0.0, 1.0);
}
