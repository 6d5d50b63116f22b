/*
 * Hands out scratch blocks from one static buffer by moving two positions towards each other. A
 * LargeLocal picks its end by the calling thread, saves the position it found and puts it back in
 * its destructor, so blocks must end in the reverse order of their creation and on the thread that
 * made them. Sizes are rounded up to 4 bytes, so a block is sure of 4-byte alignment only.
 */
#include "universal/com_largelocal.h"

#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "win32/win_threads.h"

alignas(16) uint8_t g_largeLocalBuf[LARGE_LOCAL_BUFFER_SIZE];
int32_t g_largeLocalPos;
int32_t g_largeLocalRightPos = LARGE_LOCAL_BUFFER_SIZE;

static int32_t RoundUp4(int32_t size)
{
    return (size + 3) & ~3;
}

int LargeLocalBegin(int size)
{
    ASSERT(Sys_IsMainThread());
    ASSERT(size >= 0);
    const int startPos = g_largeLocalPos;
    g_largeLocalPos += RoundUp4(size);
    ASSERT(g_largeLocalPos <= static_cast< int >( sizeof( g_largeLocalBuf ) ));
    ASSERT(g_largeLocalPos <= g_largeLocalRightPos);
    return startPos;
}

int LargeLocalBeginRight(int size)
{
    ASSERT(Sys_IsServerThread());
    ASSERT(size >= 0);
    size = RoundUp4(size);
    ASSERT(g_largeLocalRightPos - size > g_largeLocalPos);
    const int startPos = g_largeLocalRightPos;
    g_largeLocalRightPos -= size;
    return startPos;
}

void LargeLocalEnd(int startPos)
{
    ASSERT(Sys_IsMainThread());
    g_largeLocalPos = startPos;
    ASSERT(g_largeLocalPos <= g_largeLocalRightPos);
}

void LargeLocalEndRight(int startPos)
{
    ASSERT(Sys_IsServerThread());
    g_largeLocalRightPos = startPos;
    ASSERT(g_largeLocalRightPos > g_largeLocalPos);
}

void *LargeLocalGetBuf(int startPos, int size)
{
    ASSERT(Sys_IsMainThread() || Sys_IsServerThread());
    if (Sys_IsServerThread()) {
        // On the right, startPos is the position before the block was taken, so the block lies
        // below it: size 10 at 524288 rounds to 12 and starts at index 524276. The size must be
        // the one given to LargeLocalBeginRight.
        const int startIndex = startPos - RoundUp4(size);
        ASSERT(startIndex >= 0);
        return &g_largeLocalBuf[startIndex];
    }
    return &g_largeLocalBuf[startPos];
}

// Empties both ends whichever thread calls, so neither may still hold a block.
void LargeLocalReset()
{
    ASSERT(Sys_IsMainThread() || Sys_IsServerThread());
    g_largeLocalPos = 0;
    g_largeLocalRightPos = LARGE_LOCAL_BUFFER_SIZE;
}

LargeLocal::LargeLocal(int sizeParam)
{
    ASSERT(Sys_IsMainThread() || Sys_IsServerThread());
    size = sizeParam;
    startPos = Sys_IsServerThread() ? LargeLocalBeginRight(sizeParam) : LargeLocalBegin(sizeParam);
}

LargeLocal::~LargeLocal()
{
    if (Sys_IsServerThread())
        LargeLocalEndRight(startPos);
    else
        LargeLocalEnd(startPos);
}

void *LargeLocal::GetBuf() const
{
    return LargeLocalGetBuf(startPos, size);
}

void LargeLocal_RegisterStaticBuffers()
{
    track_static_alloc(g_largeLocalBuf, sizeof(g_largeLocalBuf), "g_largeLocalBuf", TRACK_MISC);
}
