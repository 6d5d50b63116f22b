/*
 * Keeps the server's config strings packed one after another in a single character store, with an
 * offset per index. CL_ReadConfigStrings decodes them from a message and hands each one to
 * CL_StoreConfigString, which appends it, and CL_GetConfigString copies one out again. The config
 * vector is a parsed copy, so it changes only when CL_ReadConfigVector runs.
 */
#include "client/cl_gamestate.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "client/client.h"
#include "qcommon/com_error.h"
#include "qcommon/common.h"
#include "universal/com_constantconfigstrings.h"
#include "universal/q_shared.h"

enum : int {
    CL_CONFIG_VECTOR_STRING = 13,
};

static float s_configVector[3];

void CL_ClearConfigStrings()
{
    clientGameStateStrings_t &gameState = cls.gameState;
    std::memset(gameState.stringOffsets, 0, sizeof(gameState.stringOffsets));
    gameState.stringData[0] = 0;
    // Byte 0 holds the empty string that offset 0 stands for, so real text starts at 1.
    gameState.dataCount = 1;
}

void CL_StoreConfigString(int index, const char *text)
{
    clientGameStateStrings_t &gameState = cls.gameState;
    if (index < 0 || index >= CLIENT_GAMESTATE_STRINGS)
        return;
    const int length = static_cast<int>(std::strlen(text));
    if (gameState.dataCount < 1)
        gameState.dataCount = 1;
    // The 1 is for the terminator: with dataCount 1, "abc" needs 5 or more bytes of store, fills
    // bytes 1 to 4 and leaves dataCount at 5.
    if (gameState.dataCount + length + 1 > CLIENT_GAMESTATE_DATA_SIZE) {
        Com_Error(ERR_DROP, "\x15MAX_GAMESTATE_CHARS exceeded");
        return;
    }
    gameState.stringOffsets[index] = gameState.dataCount;
    std::memcpy(gameState.stringData + gameState.dataCount, text, length + 1);
    gameState.dataCount += length + 1;
    gameState.stringChanged[index] = com_frameCount;
}

// An empty string keeps offset 0 and takes no room.
static void CL_StoreReadConfigString(int index, const char *text)
{
    if (text[0])
        CL_StoreConfigString(index, text);
    else if (index >= 0 && index < CLIENT_GAMESTATE_STRINGS)
        cls.gameState.stringOffsets[index] = 0;
}

void CL_ReadConfigStrings(msg_t *msg)
{
    // The last constant row used. It outlives each step because the next distance or run counts
    // from it.
    int row = 0;
    int index = 0;
    while (index < CLIENT_GAMESTATE_STRINGS && !msg->overflowed) {
        if (MSG_ReadBit(msg)) {
            // The distance is signed: from row 0, a distance of 5 gives row 5, and a later -2
            // gives row 3.
            row += MSG_ReadSignedGamma(msg);
            CL_StoreReadConfigString(index++, CCS_GetConstConfigString(row));
        } else if (MSG_ReadBit(msg)) {
            for (uint32_t n = MSG_ReadGamma(msg) + 1; n && index < CLIENT_GAMESTATE_STRINGS; --n)
                CL_StoreReadConfigString(index++, "");
        } else if (!MSG_ReadBit(msg)) {
            // Run lengths are sent less one. After row 5, a value of 2 stores rows 6, 7 and 8, and
            // row stays at 8. The index test cuts a run that is too long for the table.
            for (uint32_t n = MSG_ReadGamma(msg) + 1; n && index < CLIENT_GAMESTATE_STRINGS; --n)
                CL_StoreReadConfigString(index++, CCS_GetConstConfigString(++row));
        } else {
            CL_StoreReadConfigString(index++, MSG_ReadBigString(msg));
        }
    }
}

void CL_GetConfigString(int index, char *buffer, int size)
{
    if (size <= 0)
        return;
    buffer[0] = 0;
    // The offsets come from the server: an index or offset outside the data reads as an unset
    // string, and the copy stops at the end of the data even without a terminator.
    const clientGameStateStrings_t &gameState = cls.gameState;
    const int offset = index >= 0 && index < CLIENT_GAMESTATE_STRINGS ? gameState.stringOffsets[index] : 0;
    if (offset <= 0 || offset >= CLIENT_GAMESTATE_DATA_SIZE)
        return;
    const char *text = gameState.stringData + offset;
    const size_t length = strnlen(text, static_cast<size_t>(CLIENT_GAMESTATE_DATA_SIZE - offset));
    // One byte of the buffer is kept for the terminator, so longer text is cut to size - 1
    // characters.
    const size_t copied = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
    memcpy(buffer, text, copied);
    buffer[copied] = 0;
}

void CL_ReadConfigVector()
{
    char text[CLIENT_SERVER_COMMAND_SIZE];
    CL_GetConfigString(CL_CONFIG_VECTOR_STRING, text, sizeof(text));
    // sscanf leaves a value alone when the text ends early, so the zeros here stand for missing
    // numbers.
    float values[3] = {0.0f, 0.0f, 0.0f};
    std::sscanf(text, "%f %f %f", &values[0], &values[1], &values[2]);
    for (int i = 0; i < 3; ++i)
        s_configVector[i] = std::isfinite(values[i]) ? values[i] : 0.0f;
}

void CL_GetConfigVector(float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = s_configVector[i];
}
