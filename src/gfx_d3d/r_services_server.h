#pragma once
// What the server's shutdown asks of the renderer: the dedicated server's renderer holds no
// server buffers.

void R_ReleaseServerBuffers();
