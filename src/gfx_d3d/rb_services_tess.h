#pragma once
// What the surface tessellators ask of draw code that comes later: the debug batch of the
// physics display, room for 2 vertices and 2 indices and no device.
enum : int {
    RB_TESS_MAX_VERTICES = 2,
    RB_TESS_MAX_INDICES = 2,
};

// Makes room for the counts, drawing out what the buffer holds first when they do not fit
// beside it; false (nothing reserved) for a request larger than the whole buffer.
bool RB_ReserveTess(int vertexCount, int indexCount);
