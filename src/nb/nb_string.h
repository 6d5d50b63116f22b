#pragma once
// Text helpers the online library takes from the game.
#include <cstdint>

// Copies at most size - 1 characters and a NUL (nothing with size 0 or a null destination);
// returns the source's length, so a result >= size means the copy was cut.
uint32_t bdStrlcpy(char *destination, const char *source, uint32_t size);

// The name of a lobby error code, else "Unknown bdLobbyErrorCode"; the table names the codes of
// the lobby service's replies this program meets.
const char *nbErrorCodeToString(int code);
