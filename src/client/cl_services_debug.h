#pragma once
// What the game code asks of the client's debug-data queues: lines, boxes, texts, stars and
// spheres queued for a watching client. A dedicated server keeps one queue of lines (4,096) and
// one of texts (256), and no client ever takes them, so each frame's entries simply wait to be
// replaced.

enum : int {
    CL_DEBUG_SERVER_LINE_COUNT = 4096,
    CL_DEBUG_STRING_COUNT = 256,
    CL_DEBUG_STRING_TEXT = 96,
};

struct clDebugLine_t {
    float start[3];
    float end[3];
    float color[4];
    int depthTest;
    int duration;
};

struct clDebugString_t {
    float origin[3];
    float color[4];
    float scale;
    char text[CL_DEBUG_STRING_TEXT];
    int duration;
};

void CL_AddDebugLine(const float *start, const float *end, const float *color, int depthTest, int duration);
// The twelve edges of the box mins..maxs turned by yaw degrees about origin, as lines.
void CL_AddDebugBox(const float *origin, const float *mins, const float *maxs, float yaw, const float *color,
                    int depthTest, int duration);
// A text at a world position; the text is cut to the queue's record.
void CL_AddDebugString(const float *origin, const float *color, float scale, const char *text, int duration);
void CL_AddDebugStarWithText(const float *point, const float *color, const float *textColor, const char *text,
                             float scale, int duration);
void CL_AddDebugSphere(const float *center, float radius, const float *color, int depthTest, int duration);

// The view origin of the last scene the client game added (cl_cgame); zero before any.
void CL_GetSceneViewOrigin(float *out);

// The server thread's queued lines, oldest first.
int CL_GetServerDebugLineCount();
const clDebugLine_t *CL_GetServerDebugLines();
void CL_ClearServerDebugLines();
int CL_GetDebugStringCount();
const clDebugString_t *CL_GetDebugStrings();
void CL_ClearDebugStrings();
