#pragma once
// Golden files: recorded text of a deterministic run under tests/data, compared line by line;
// VRN_UPDATE_GOLDEN=1 rewrites them after a deliberate change.
#include <cstddef>
#include <sstream>
#include <string>

struct player_state_t;

// The recorded text of tests/data/<relativePath>, or false after VRN_UPDATE_GOLDEN=1 rewrote it
// with runs.
bool Golden_ReadOrUpdate(const std::string &relativePath, const std::string &runs, std::string *golden);
// The first line where two runs part, or "" when they agree.
std::string Golden_FirstDifference(const std::string &a, const std::string &b);
// The bytes as hex, 64 a line.
void Golden_AppendHex(std::ostringstream &out, const void *data, size_t size);
// One line of a player-state run: the label, the state's CRC-32 and its predictable event ring.
std::string Golden_PlayerStateLine(const char *label, int time, const player_state_t &ps);
