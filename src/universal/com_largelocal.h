#pragma once
// Scoped scratch memory of the main thread (from the left of one static buffer) and of the
// server thread (from the right), strictly last-in first-out per thread.
#include <cstdint>

enum : int32_t {
    LARGE_LOCAL_BUFFER_SIZE = 0x80000,
};

extern uint8_t g_largeLocalBuf[LARGE_LOCAL_BUFFER_SIZE];
extern int32_t g_largeLocalPos;
extern int32_t g_largeLocalRightPos;

class LargeLocal {
public:
    explicit LargeLocal(int sizeParam);
    ~LargeLocal();
    LargeLocal(const LargeLocal &) = delete;
    LargeLocal &operator=(const LargeLocal &) = delete;

    void *GetBuf() const;

private:
    int32_t startPos;
    int32_t size;
};

int LargeLocalBegin(int size);
int LargeLocalBeginRight(int size);
void LargeLocalEnd(int startPos);
void LargeLocalEndRight(int startPos);
void *LargeLocalGetBuf(int startPos, int size);
void LargeLocalReset();
// Registers the buffer with memory tracking.
void LargeLocal_RegisterStaticBuffers();
