/*
 * Collects debug strings, lines and spheres from two threads and hands them to the renderer. An
 * adder makes its kind's arrays on the first request, picks the client or the server list by a
 * thread-local mark, and fills one entry; axes, stars and boxes break down into lines. Server
 * entries reach the renderer by way of a buffer: CL_CopyServerDebugDataToBuffer fills it and
 * CL_SubmitDebugData reads it, both under one mutex. Adding and ageing take no lock, so each live
 * list must be used that way from a single thread.
 */
#include "client/cl_debug.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "client/client.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_debug.h"
#include "universal/assertive.h"
#include "win32/win_threads.h"

namespace {

// False on a thread until that thread calls CL_DebugInitSVThreadVariables; Reserve reads it to
// choose the list.
thread_local bool s_isServerDebugThread;

// The server thread's copy into the buffer lists and the client's submission of them: a
// submission never sees a half-copied list.
std::mutex s_serverBufferLock;

// Goes through a local void pointer because a T ** does not convert to the void ** that
// R_DebugAlloc takes. The size is the whole array in bytes: 1024 strings of 128 bytes ask for
// 131072.
template <typename T> void Alloc(T **entries, int count, const char *name)
{
    void *block = nullptr;
    R_DebugAlloc(&block, static_cast<int>(sizeof(T)) * count, name);
    *entries = static_cast<T *>(block);
}

// Nulls the caller's pointer as well, since EnsureLists takes a non-null entries pointer as the
// sign that the arrays exist.
template <typename T> void Free(T **entries)
{
    void *block = *entries;
    R_DebugFree(&block);
    *entries = nullptr;
}

// The three lists of one kind are made together on its first request; the request goes ahead
// only when all five arrays exist.
template <typename Entry, typename List, typename Buffer>
bool EnsureLists(List &cl, List &sv, Buffer &buffer, Entry *List::*entries, Entry *Buffer::*bufferEntries,
                 int capacity, const char *clName, const char *svName, const char *bufferName)
{
    if (!(cl.*entries)) {
        // The main and the server thread may both ask first.
        std::lock_guard<std::mutex> lock(s_serverBufferLock);
        // Tested again under the lock: a thread that waited while the other one made the arrays
        // must not make a second set and lose the first.
        if (cl.*entries)
            return cl.durations && sv.*entries && sv.durations && buffer.*bufferEntries;
        ASSERT(!(sv.*entries));
        ASSERT(!(buffer.*bufferEntries));
        // One capacity for all three, so a full server list fits the buffer and CopyToBuffer needs
        // no bound check.
        cl.max = sv.max = buffer.max = capacity;
        cl.num = sv.num = buffer.num = 0;
        Alloc(&(cl.*entries), capacity, clName);
        Alloc(&cl.durations, capacity, clName);
        Alloc(&(sv.*entries), capacity, svName);
        Alloc(&sv.durations, capacity, svName);
        Alloc(&(buffer.*bufferEntries), capacity, bufferName);
    }
    // If an allocation failed, the adder drops the request here instead of writing through a null
    // pointer.
    return cl.*entries && cl.durations && sv.*entries && sv.durations && buffer.*bufferEntries;
}

// The next free entry of the calling thread's list, its duration set; null when full.
template <typename Entry, typename List> Entry *Reserve(List &cl, List &sv, Entry *List::*entries, int duration)
{
    List &list = s_isServerDebugThread ? sv : cl;
    // With 128 spheres stored, 129 > 128 and the request is refused.
    if (list.num + 1 > list.max)
        return nullptr;
    // Durations and entries run in parallel by index, so Age has to move both together.
    list.durations[list.num] = duration;
    // The entry counts from here on with whatever its memory held before, so the adder must fill
    // in each field.
    return &(list.*entries)[list.num++];
}

// One frame gone: an entry whose time ran out takes the last entry's place, which is aged there
// in the same pass.
template <typename Entry, typename List> void Age(List &list, Entry *List::*entries)
{
    // Durations 3, 1, 2: the first drops to 2, the second to 0, so the last entry moves into its
    // slot and, as i has not advanced, drops from 2 to 1 there. Two entries remain, with 2 and 1.
    // The order of entries is not kept.
    int i = 0;
    while (i < list.num) {
        if (--list.durations[i] > 0) {
            ++i;
            continue;
        }
        // num falls first so that it indexes the last entry. If i is that entry, it is copied onto
        // itself and the loop ends.
        --list.num;
        (list.*entries)[i] = (list.*entries)[list.num];
        list.durations[i] = list.durations[list.num];
    }
}

template <typename Entry, typename List, typename Buffer>
void CopyToBuffer(const List &sv, Buffer &buffer, Entry *List::*entries, Entry *Buffer::*bufferEntries)
{
    if (!(buffer.*bufferEntries))
        return;
    // Replaces the old contents whole, so an empty server list empties the buffer. Durations are
    // not copied: the buffer does not age and is submitted unchanged until the next copy.
    buffer.num = sv.num;
    std::memcpy(buffer.*bufferEntries, sv.*entries, sizeof(Entry) * sv.num);
}

template <typename List, typename Entry> void FreeList(List &list, Entry *List::*entries)
{
    Free(&(list.*entries));
    Free(&list.durations);
}

void Copy3(float *to, const float *from)
{
    std::memcpy(to, from, sizeof(float) * 3);
}

void Copy4(float *to, const float *from)
{
    std::memcpy(to, from, sizeof(float) * 4);
}

} // namespace

// The mark is set for the calling thread alone, so the server thread has to make this call itself,
// before its first request.
void CL_DebugInitSVThreadVariables()
{
    ASSERT_MSG(Sys_IsServerThread(), "CL_DebugInitSVThreadVariables() must be called from server thread");
    s_isServerDebugThread = true;
}

bool CL_AddDebugString(const float *origin, const float *color, float scale, const char *text, int duration)
{
    clientDebug_t &d = cls.debug;
    if (!cls.rendererStarted ||
        !EnsureLists(d.clStrings, d.svStrings, d.svStringsBuffer, &clientDebugStringInfo_t::strings,
                     &serverDebugStringInfo_t::strings, CL_DEBUG_STRING_COUNT, "Client Debug Strings",
                     "Client Debug Strings", "Client Debug Strings"))
        return false;
    trDebugString_t *entry = Reserve(d.clStrings, d.svStrings, &clientDebugStringInfo_t::strings, duration);
    if (!entry)
        return false;
    Copy3(entry->xyz, origin);
    Copy4(entry->color, color);
    entry->scale = scale;
    // At most 95 characters are kept, which leaves a byte for the terminator; longer text is cut.
    // Null text is stored as an empty string.
    const size_t length = text ? strnlen(text, CL_DEBUG_STRING_TEXT - 1) : 0;
    if (length)
        std::memcpy(entry->text, text, length);
    entry->text[length] = '\0';
    return true;
}

bool CL_AddDebugLine(const float *start, const float *end, const float *color, int depthTest, int duration)
{
    clientDebug_t &d = cls.debug;
    if (!cls.rendererStarted ||
        !EnsureLists(d.clLines, d.svLines, d.svLinesBuffer, &clientDebugLineInfo_t::lines,
                     &serverDebugLineInfo_t::lines, CL_DEBUG_LINE_COUNT, "Client Debug Lines", "Client Debug Lines",
                     "Client Debug Lines"))
        return false;
    trDebugLine_t *entry = Reserve(d.clLines, d.svLines, &clientDebugLineInfo_t::lines, duration);
    if (!entry)
        return false;
    Copy3(entry->start, start);
    Copy3(entry->end, end);
    Copy4(entry->color, color);
    entry->depthTest = depthTest;
    return true;
}

bool CL_AddDebugSphere(const float *center, float radius, const float *color, int sides, int depthTest,
                       int duration)
{
    clientDebug_t &d = cls.debug;
    if (!cls.rendererStarted ||
        !EnsureLists(d.clSpheres, d.svSpheres, d.svSpheresBuffer, &clientDebugSphereInfo_t::spheres,
                     &serverDebugSphereInfo_t::spheres, CL_DEBUG_SPHERE_COUNT, "Client Debug Spheres",
                     "Server Debug Spheres", "Server buffer Debug Spheres"))
        return false;
    trDebugSphere_t *entry = Reserve(d.clSpheres, d.svSpheres, &clientDebugSphereInfo_t::spheres, duration);
    if (!entry)
        return false;
    Copy3(entry->center, center);
    entry->radius = radius;
    entry->sides = sides;
    Copy4(entry->color, color);
    entry->depthTest = depthTest;
    return true;
}

// The vectors are used as they stand, so the lines have the given length only if the vectors are
// of unit length. If the list fills up partway, the remaining lines are missing.
void CL_AddDebugAxis(const float *origin, const float (*axis)[3], float length, int depthTest, int duration)
{
    static const float colors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int k = 0; k < 3; ++k) {
        const float end[3] = {origin[0] + axis[k][0] * length, origin[1] + axis[k][1] * length,
                              origin[2] + axis[k][2] * length};
        CL_AddDebugLine(origin, end, colors[k], depthTest, duration);
    }
}

void CL_AddDebugStarLines(const float *point, const float *color, float scale, int depthTest, int duration)
{
    // Reach to each side of the point: scale 2 gives 10 units either way.
    const float half = 5.0f * scale;
    for (int axis = 0; axis < 3; ++axis) {
        float from[3], to[3];
        Copy3(from, point);
        Copy3(to, point);
        from[axis] += half;
        to[axis] -= half;
        CL_AddDebugLine(from, to, color, depthTest, duration);
    }
}

void CL_AddDebugStarWithText(const float *point, const float *lineColor, const float *textColor, const char *text,
                             float scale, int duration)
{
    CL_AddDebugStarLines(point, lineColor, scale, 0, duration);
    if (text && text[0])
        CL_AddDebugString(point, textColor, scale, text, duration);
}

void CL_AddDebugStar(const float *point, const float *color, int duration)
{
    // Only fills the parameter: with a null text the text colour is not read.
    static const float noText[4] = {};
    CL_AddDebugStarWithText(point, color, noText, nullptr, 1.0f, duration);
}

void CL_AddDebugBox(const float *origin, const float *mins, const float *maxs, float yaw, const float *color,
                    int depthTest, int duration)
{
    const float rad = yaw * 0.017453292f;
    const float c = std::cos(rad);
    const float s = std::sin(rad);
    float corners[8][3];
    // The bits of k choose the corner: 1 takes x from maxs, 2 takes y, 4 takes z, so k = 5 is max
    // x, min y, max z. Only x and y are turned: a yaw of 90 takes the offset (10, 0) to (0, 10).
    for (int k = 0; k < 8; ++k) {
        const float x = (k & 1) ? maxs[0] : mins[0];
        const float y = (k & 2) ? maxs[1] : mins[1];
        const float z = (k & 4) ? maxs[2] : mins[2];
        corners[k][0] = origin[0] + x * c - y * s;
        corners[k][1] = origin[1] + x * s + y * c;
        corners[k][2] = origin[2] + z;
    }
    // The two corners of an edge differ in exactly one bit: 1 and 5 differ in bit 4, so they share
    // x and y and the edge runs along z.
    static const int edges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                                     {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
    for (const auto &edge : edges)
        CL_AddDebugLine(corners[edge[0]], corners[edge[1]], color, depthTest, duration);
}

void CL_SubmitDebugData()
{
    clientDebug_t &d = cls.debug;
    // Held over all three kinds, so they come from the same server copy and no arrays are made or
    // freed in between.
    std::lock_guard<std::mutex> lock(s_serverBufferLock);
    // The last argument is the room both lists could fill, 1024 + 1024 = 2048 strings. Before a
    // kind's first request its pointers are null and its counts 0.
    R_CopyDebugStrings(d.clStrings.strings, d.clStrings.num, d.svStringsBuffer.strings, d.svStringsBuffer.num,
                       d.clStrings.max + d.svStringsBuffer.max);
    R_CopyDebugLines(d.clLines.lines, d.clLines.num, d.svLinesBuffer.lines, d.svLinesBuffer.num,
                     d.clLines.max + d.svLinesBuffer.max);
    R_CopyDebugSpheres(d.clSpheres.spheres, d.clSpheres.num, d.svSpheresBuffer.spheres, d.svSpheresBuffer.num,
                       d.clSpheres.max + d.svSpheresBuffer.max);
}

void CL_AgeClientDebugData()
{
    clientDebug_t &d = cls.debug;
    Age(d.clStrings, &clientDebugStringInfo_t::strings);
    Age(d.clLines, &clientDebugLineInfo_t::lines);
    Age(d.clSpheres, &clientDebugSphereInfo_t::spheres);
}

// Touches the server lists but not the buffers, so it runs without the lock on the thread that
// adds to those lists.
void CL_AgeServerDebugData()
{
    clientDebug_t &d = cls.debug;
    Age(d.svStrings, &clientDebugStringInfo_t::strings);
    Age(d.svLines, &clientDebugLineInfo_t::lines);
    Age(d.svSpheres, &clientDebugSphereInfo_t::spheres);
}

void CL_CopyServerDebugDataToBuffer()
{
    clientDebug_t &d = cls.debug;
    std::lock_guard<std::mutex> lock(s_serverBufferLock);
    CopyToBuffer(d.svStrings, d.svStringsBuffer, &clientDebugStringInfo_t::strings,
                 &serverDebugStringInfo_t::strings);
    CopyToBuffer(d.svLines, d.svLinesBuffer, &clientDebugLineInfo_t::lines, &serverDebugLineInfo_t::lines);
    CopyToBuffer(d.svSpheres, d.svSpheresBuffer, &clientDebugSphereInfo_t::spheres,
                 &serverDebugSphereInfo_t::spheres);
}

// The adders and the ageing calls use the arrays without this lock, so none of them may be running
// on either thread during the call.
void CL_ShutdownDebugData()
{
    clientDebug_t &d = cls.debug;
    std::lock_guard<std::mutex> lock(s_serverBufferLock);
    FreeList(d.clStrings, &clientDebugStringInfo_t::strings);
    FreeList(d.svStrings, &clientDebugStringInfo_t::strings);
    Free(&d.svStringsBuffer.strings);
    FreeList(d.clLines, &clientDebugLineInfo_t::lines);
    FreeList(d.svLines, &clientDebugLineInfo_t::lines);
    Free(&d.svLinesBuffer.lines);
    FreeList(d.clSpheres, &clientDebugSphereInfo_t::spheres);
    FreeList(d.svSpheres, &clientDebugSphereInfo_t::spheres);
    Free(&d.svSpheresBuffer.spheres);
    // Comes after the frees, which need the pointers. It also clears num and max, so a submission
    // before the next request passes zero counts and not stale ones.
    std::memset(&d, 0, sizeof(d));
    R_FreeDebugCopies();
}
