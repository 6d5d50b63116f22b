#pragma once
// The gamer profile's named settings as the script builtins read and write them for a
// controller. A dedicated server has no profile loaded: no name is a setting.

bool GamerProfile_IsValidSettingName(const char *name);
// The setting's value; 0 or "" after a warning when the lookup fails.
unsigned int GamerProfile_GetUIntByName(const char *name, int controllerIndex);
float GamerProfile_GetFloatByName(const char *name, int controllerIndex);
const char *GamerProfile_GetStringByName(const char *name, int controllerIndex);
int GamerProfile_GetArrayIntByName(const char *name, int controllerIndex, int index);
// Stores the text converted to the setting's type; false when it cannot be stored.
bool GamerProfile_SetByName(const char *name, int controllerIndex, const char *value);
bool GamerProfile_SetArrayByName(const char *name, int controllerIndex, int index, const char *value);
