#include "client/cl_services_config.h"

#include <cstring>

void CL_FreeConsoleBuffers()
{
}

void CL_ShutdownRef()
{
}

void CL_RemoveInputCommands()
{
}

void CL_RemoveProfileCommands()
{
}

void CL_ShutdownRenderer()
{
}

void CL_FreePerLocalClientMemory()
{
}

void CL_FlushGumps()
{
}

void Key_Shutdown()
{
}

void CL_GetConfigString(int index, char *buffer, int size)
{
    if (size <= 0)
        return;
    buffer[0] = 0;
    // The game state's offsets come from the server: an index or offset outside the data reads
    // as an unset string.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(CLIENT_GAMESTATE_STRINGS))
        return;
    const clientGameStateStrings_t &gameState = cls.gameState;
    const int offset = gameState.stringOffsets[index];
    if (offset <= 0 || offset >= CLIENT_GAMESTATE_DATA_SIZE)
        return;
    const char *text = &gameState.stringData[offset];
    const size_t length = strnlen(text, static_cast<size_t>(CLIENT_GAMESTATE_DATA_SIZE - offset));
    const size_t copied = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
    memcpy(buffer, text, copied);
    buffer[copied] = 0;
}
