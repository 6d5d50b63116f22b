#pragma once
// What the menus ask of the client's key layer: the edit overstrike mode and key bindings. The
// 2-D draws they use are the client's drawing helpers (cl_draw.h).
#include <cstdint>

#include "client/cl_draw.h"

// The key layer's edit-field overstrike mode (cl_field).
bool Key_GetOverstrike(int localClientNum);
void Key_SetOverstrike(int localClientNum, bool on);
// The command bound to a key in binding set 0 (its binding or its command text); null when none.
const char *Key_GetBinding(int localClientNum, int key);

// Binds a key to a command in binding set 0 or 1, or unbinds every key of the command there.
void Key_BindCommand(int localClientNum, int bindingSet, int key, const char *command);
void Key_UnbindCommand(int localClientNum, int bindingSet, const char *command);
// The number of keys (0..2) bound to the command in the binding set.
int Key_GetKeysForCommand(int localClientNum, int bindingSet, const char *command, int *keys);

// Runs a key's bound command: a binding number through the input code, other text as a command.
void CL_ButtonCommand(int localClientNum, const char *command, int key, float value);
