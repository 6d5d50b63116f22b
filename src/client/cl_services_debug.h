#pragma once
// What the server game asks of the client's debug-data queues: lines, stars and spheres the
// server thread queues for a watching client. A dedicated server keeps the server thread's
// queue (4,096 lines) and no client ever takes it, so each frame's lines simply wait to be
// replaced.

enum : int {
    CL_DEBUG_SERVER_LINE_COUNT = 4096,
};

struct clDebugLine_t {
    float start[3];
    float end[3];
    float color[4];
    int depthTest;
    int duration;
};

void CL_AddDebugLine(const float *start, const float *end, const float *color, int depthTest, int duration);
void CL_AddDebugStarWithText(const float *point, const float *color, const float *textColor, const char *text,
                             float scale, int duration);
void CL_AddDebugSphere(const float *center, float radius, const float *color, int depthTest, int duration);

// The view origin of the last scene submission; a dedicated server submits none, so zero.
void CL_GetSceneViewOrigin(float *out);

// The server thread's queued lines, oldest first.
int CL_GetServerDebugLineCount();
const clDebugLine_t *CL_GetServerDebugLines();
void CL_ClearServerDebugLines();
