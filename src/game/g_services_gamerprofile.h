#pragma once
// What the shared game and the script builtins ask of the gamer profile: its class root and its
// named settings for a controller. A dedicated server signs no profile in: the root has no
// buffer and reads of it give -1, and no name is a setting.
struct cacRoot;

void GamerProfile_GetCACRoot(cacRoot *root, int controller);

bool GamerProfile_IsValidSettingName(const char *name);
// The setting's value; 0 or "" after a warning when the lookup fails.
unsigned int GamerProfile_GetUIntByName(const char *name, int controllerIndex);
float GamerProfile_GetFloatByName(const char *name, int controllerIndex);
const char *GamerProfile_GetStringByName(const char *name, int controllerIndex);
int GamerProfile_GetArrayIntByName(const char *name, int controllerIndex, int index);
// Stores the text converted to the setting's type; false when it cannot be stored.
bool GamerProfile_SetByName(const char *name, int controllerIndex, const char *value);
bool GamerProfile_SetArrayByName(const char *name, int controllerIndex, int index, const char *value);
