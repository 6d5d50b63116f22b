#pragma once
// The renderer back end's tessellation buffer, as this build has it: room for 2 vertices and 2
// indices, and no device to draw out to.

enum : int {
    RB_TESS_MAX_VERTICES = 2,
    RB_TESS_MAX_INDICES = 2,
};

// Makes room for the counts, drawing out what the buffer holds first when they do not fit
// beside it; false (nothing reserved) for a request larger than the whole buffer.
bool RB_ReserveTess(int vertexCount, int indexCount);
