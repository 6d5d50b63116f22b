#pragma once
// The demo file: data blocks of raw-deflated message bytes behind two 32-bit sizes, one footer
// block and the trailer (the footer block's length and the version). The sizes are big-endian
// when the server's client platform is a console platform, else little-endian; readers take them
// in their own platform's order.
#include <cstdint>

#include "demo/demo.h"

struct msg_t;

enum : int32_t {
    DEMO_MSG_TYPE_BITS = 2,
    DEMO_MSG_END_OF_BLOCK = 0,
    DEMO_MSG_END_OF_DEMO = 1,
    DEMO_MSG_CLIP_COMMAND = 2,
    DEMO_MSG_SERVER_MESSAGE = 3,
    DEMO_BLOCK_HEAD_SIZE = 8,
    DEMO_TRAILER_SIZE = 8,
    DEMO_MAX_BLOCK_SIZE = DEMO_MSG_BUFFER_SIZE,
};

extern const char *const DEMO_INVALID_FILE_ERROR; // "EXE_ERR_INVALID_DEMO_FILE"

// A 32-bit word of a block head or the trailer, turned to or from the file's byte order.
uint32_t Demo_FileWord(uint32_t value);

void Demo_WriteHeader(msg_t *msg, bool isClip);
// Raw-deflates the bytes into demo.memBlock; false when they do not fit in a block.
bool Demo_CompressBlock(const uint8_t *data, int size);
// The same into a block record of the caller's (playback keeps demo.memBlock as the block read).
bool Demo_CompressBlockInto(DemoMemBlock *block, const uint8_t *data, int size);
// Writes demo.memBlock to the demo file; the bytes written (8 + N), 0 when the write failed.
int Demo_WriteBlock();
// The footer as a block, then the trailer.
void Demo_WriteFooter(int file, const DemoFooter *footer);
// The clip form into a buffer: empty lists, start 0, end the duration, created now; the bytes used.
int Demo_WriteFooterToBuffer(const DemoFooter *footer, uint8_t *buffer, int size, int duration);
// A block record into a buffer; 8 + N. Raises a drop error when it does not fit.
int Demo_CopyBlockToBuffer(const DemoMemBlock *block, uint8_t *buffer, int size);

// What a clip's footer writes instead of the recorded times; its three lists are empty.
struct DemoClipFooterTimes {
    int32_t duration;
    uint32_t creationTime;
};

// The footer message in the table's order (clip null for a match) and read back; the reader
// refuses counts above the lists' sizes and client numbers outside the match.
void Demo_WriteFooterFields(msg_t *msg, const DemoFooter *footer, const DemoClipFooterTimes *clip);
bool Demo_ReadFooterFields(msg_t *msg, DemoFooter *footer);
