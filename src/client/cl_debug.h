#pragma once
// Debug geometry asked for by any code of the main or the server thread: text labels, lines and
// spheres, and shapes made of lines, each drawn for a number of frames. The server thread keeps
// lists of its own and copies them into buffer lists once per server frame; the client side hands
// its lists and those buffers to the renderer when a renderer frame closes.
#include <cstdint>

enum : int {
    CL_DEBUG_STRING_COUNT = 1024,
    CL_DEBUG_LINE_COUNT = 4096,
    CL_DEBUG_SPHERE_COUNT = 128,
    CL_DEBUG_STRING_TEXT = 96,
};

struct trDebugString_t {
    float xyz[3];
    float color[4];
    float scale;
    char text[CL_DEBUG_STRING_TEXT];
};

struct trDebugLine_t {
    float start[3];
    float end[3];
    float color[4];
    int32_t depthTest;
};

struct trDebugSphere_t {
    float center[3];
    float radius;
    int32_t sides;
    float color[4];
    int32_t depthTest;
};

struct clientDebugStringInfo_t {
    int32_t max;
    int32_t num;
    trDebugString_t *strings;
    int32_t *durations;
};

struct clientDebugLineInfo_t {
    int32_t max;
    int32_t num;
    trDebugLine_t *lines;
    int32_t *durations;
};

struct clientDebugSphereInfo_t {
    int32_t max;
    int32_t num;
    trDebugSphere_t *spheres;
    int32_t *durations;
};

struct serverDebugStringInfo_t {
    int32_t max;
    int32_t num;
    trDebugString_t *strings;
};

struct serverDebugLineInfo_t {
    int32_t max;
    int32_t num;
    trDebugLine_t *lines;
};

struct serverDebugSphereInfo_t {
    int32_t max;
    int32_t num;
    trDebugSphere_t *spheres;
};

struct clientDebug_t {
    clientDebugStringInfo_t clStrings;
    clientDebugStringInfo_t svStrings;
    serverDebugStringInfo_t svStringsBuffer;
    clientDebugLineInfo_t clLines;
    clientDebugLineInfo_t svLines;
    serverDebugLineInfo_t svLinesBuffer;
    clientDebugSphereInfo_t clSpheres;
    clientDebugSphereInfo_t svSpheres;
    serverDebugSphereInfo_t svSpheresBuffer;
};

// The server thread marks itself once when it starts; its requests then go to the server lists.
void CL_DebugInitSVThreadVariables();

// Each adder stores the request for duration frames (0 or 1: one frame) and reports whether it
// was stored: nothing is kept before the renderer starts or once the list is full.
bool CL_AddDebugString(const float *origin, const float *color, float scale, const char *text, int duration);
bool CL_AddDebugLine(const float *start, const float *end, const float *color, int depthTest, int duration);
bool CL_AddDebugSphere(const float *center, float radius, const float *color, int sides, int depthTest,
                       int duration);
// Red, green and blue lines along the three axis vectors.
void CL_AddDebugAxis(const float *origin, const float (*axis)[3], float length, int depthTest, int duration);
// Three lines of length 10 x scale crossing at the point along the axes.
void CL_AddDebugStarLines(const float *point, const float *color, float scale, int depthTest, int duration);
// The star's lines without depth test, and the text above it when given.
void CL_AddDebugStarWithText(const float *point, const float *lineColor, const float *textColor, const char *text,
                             float scale, int duration);
void CL_AddDebugStar(const float *point, const float *color, int duration);
// The twelve edges of the box mins..maxs turned by yaw degrees about the vertical through origin.
void CL_AddDebugBox(const float *origin, const float *mins, const float *maxs, float yaw, const float *color,
                    int depthTest, int duration);

// Renderer frame end: the client lists and the last server copy go to the renderer, then the
// client lists age by one frame.
void CL_SubmitDebugData();
void CL_AgeClientDebugData();
// Server frame: the server lists age at its start and are copied for the client at its end.
void CL_AgeServerDebugData();
void CL_CopyServerDebugDataToBuffer();
// Frees every list; the next request makes them anew.
void CL_ShutdownDebugData();
