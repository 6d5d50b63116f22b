#pragma once
// The client's store of the config strings its server sent in the game state (one 65536-byte
// string store; offset 0 is the empty string) and the config vector read from string 13.
#include "qcommon/msg.h"

// Stores the text as a config string; raises "MAX_GAMESTATE_CHARS exceeded" when the store is
// full and ignores an index outside the table.
void CL_StoreConfigString(int index, const char *text);
// Forgets every config string.
void CL_ClearConfigStrings();
// Reads config string 13 again as "%f %f %f" into the config vector (0 for what is missing or
// not finite).
void CL_ReadConfigVector();
// The config vector.
void CL_GetConfigVector(float out[3]);
// Reads the game state's config strings (index 0 to the last) into the store: per step one
// constant row by its distance from the last one used, a run of empty strings, a run of the
// rows after the last one used, or one literal text.
void CL_ReadConfigStrings(msg_t *msg);
// The client's copy of a config string; "" while no client is connected (cl_gamestate).
void CL_GetConfigString(int index, char *buffer, int size);
