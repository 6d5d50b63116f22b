/*
 * Appends config strings to the client's game state, keeping each one's offset under its index.
 */
#include "support/gamestate_strings.h"

#include <cstring>

#include "client/client.h"

bool TestGameState_SetConfigString(int index, const std::string &text)
{
    clientGameStateStrings_t &gameState = cls.gameState;
    if (gameState.dataCount == 0)
        gameState.dataCount = 1;
    if (static_cast<size_t>(gameState.dataCount) + text.size() + 1 > sizeof(gameState.stringData))
        return false;
    // Setting an index again moves its offset to the new text; the old bytes stay and still take
    // up room.
    gameState.stringOffsets[index] = gameState.dataCount;
    std::memcpy(&gameState.stringData[gameState.dataCount], text.c_str(), text.size() + 1);
    gameState.dataCount += static_cast<int32_t>(text.size() + 1);
    return true;
}
