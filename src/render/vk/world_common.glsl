// What both stages of the world shader share: the eight variant constants
// (given to both stages of every pipeline, ids in this order) and the frame's
// uniform words.
layout(constant_id = 0) const float AREF = 0.0;
layout(constant_id = 1) const float AGREATER = 0.0;
layout(constant_id = 2) const float VMZ = 0.0;
layout(constant_id = 3) const float FOG = 0.0;
layout(constant_id = 4) const float FAR = 0.0;
layout(constant_id = 5) const float NOTEX = 0.0;
layout(constant_id = 6) const float NOFOG = 0.0;
layout(constant_id = 7) const float PREMUL = 0.0;

// Words 0-3 view-projection, 4-7 sky view-projection, 8 fog, 9 fog constants
// (w the display gain), 10 and 11 the camera's right and up axes, then five
// words per instance.
layout(std430, set = 0, binding = 0) readonly buffer FrameWords { vec4 us[]; };
