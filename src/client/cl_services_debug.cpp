/*
 * Queues debug lines and texts in two fixed arrays, each with an atomic count that hands out the
 * slots. An adder reserves an index first and then fills that record; a box is split into lines
 * and so draws on the line queue. Readers take a count and its array, and clearing sets the count
 * back to zero. Stars and spheres are dropped.
 */
#include "client/cl_services_debug.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

clDebugLine_t s_serverLines[CL_DEBUG_SERVER_LINE_COUNT];
std::atomic<int> s_serverLineCount;
clDebugString_t s_strings[CL_DEBUG_STRING_COUNT];
std::atomic<int> s_stringCount;

// A slot of a queue both the main and the server thread add to; -1 once the queue is full.
int ReserveSlot(std::atomic<int> &count, int capacity)
{
    // When another thread takes the slot first, the failed exchange reloads index, so the capacity
    // test runs again on the new value. The count therefore never passes the capacity and can
    // serve as the array's bound.
    int index = count.load();
    do {
        if (index >= capacity)
            return -1;
    } while (!count.compare_exchange_weak(index, index + 1));
    return index;
}

} // namespace

void CL_AddDebugLine(const float *start, const float *end, const float *color, int depthTest, int duration)
{
    // A full queue drops what comes after, as the client's own queue does.
    const int index = ReserveSlot(s_serverLineCount, CL_DEBUG_SERVER_LINE_COUNT);
    if (index < 0)
        return;
    clDebugLine_t &line = s_serverLines[index];
    std::memcpy(line.start, start, sizeof(line.start));
    std::memcpy(line.end, end, sizeof(line.end));
    std::memcpy(line.color, color, sizeof(line.color));
    line.depthTest = depthTest;
    line.duration = duration;
}

void CL_AddDebugBox(const float *origin, const float *mins, const float *maxs, float yaw, const float *color,
                    int depthTest, int duration)
{
    const float rad = yaw * (3.14159265f / 180.0f);
    const float c = std::cos(rad), s = std::sin(rad);
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: 1 for x, 2 for y, 4 for z. Corner 5 has the largest x and
        // z and the smallest y. Only x and y turn: at yaw 90 an offset of (16, 0) becomes (0, 16).
        const float x = (i & 1) ? maxs[0] : mins[0];
        const float y = (i & 2) ? maxs[1] : mins[1];
        const float z = (i & 4) ? maxs[2] : mins[2];
        corners[i][0] = origin[0] + x * c - y * s;
        corners[i][1] = origin[1] + x * s + y * c;
        corners[i][2] = origin[2] + z;
    }
    // Corners differ in one bit along each edge.
    for (int i = 0; i < 8; ++i) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            // Starting only from the corner whose bit is clear adds each edge once: 8 corners
            // times 3 bits make 24 pairs, half of them skipped, leaving 12 lines. A queue that
            // fills midway keeps just the first edges.
            if (!(i & bit))
                CL_AddDebugLine(corners[i], corners[i | bit], color, depthTest, duration);
        }
    }
}

void CL_AddDebugString(const float *origin, const float *color, float scale, const char *text, int duration)
{
    const int index = ReserveSlot(s_stringCount, CL_DEBUG_STRING_COUNT);
    if (index < 0)
        return;
    clDebugString_t &string = s_strings[index];
    std::memcpy(string.origin, origin, sizeof(string.origin));
    std::memcpy(string.color, color, sizeof(string.color));
    string.scale = scale;
    // Text longer than 95 characters is cut to leave room for the terminator, and null is stored
    // as an empty string.
    std::snprintf(string.text, sizeof(string.text), "%s", text ? text : "");
    string.duration = duration;
}

void CL_AddDebugStarWithText(const float *, const float *, const float *, const char *, float, int)
{
}

void CL_AddDebugSphere(const float *, float, const float *, int, int)
{
}

int CL_GetServerDebugLineCount()
{
    return s_serverLineCount;
}

const clDebugLine_t *CL_GetServerDebugLines()
{
    return s_serverLines;
}

void CL_ClearServerDebugLines()
{
    // Only the count is reset; old records stay in the array until new lines overwrite them.
    s_serverLineCount = 0;
}

int CL_GetDebugStringCount()
{
    return s_stringCount;
}

const clDebugString_t *CL_GetDebugStrings()
{
    return s_strings;
}

void CL_ClearDebugStrings()
{
    s_stringCount = 0;
}

