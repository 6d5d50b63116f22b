#pragma once
#include "qcommon/files.h"
// The commands that write the configuration into files "exec" can run later.

// The first line of every written configuration file.
extern const char *const COM_CONFIG_HEADER;

void Com_WriteConfig_f();
void Com_WriteKeyConfig_f();
void Com_WriteDefaults_f();
// Writes the archived dvars and the console filter below "players" of the home path.
void Com_WriteConfigToFile(const char *filename);
// Writes the file and clears the archive bit of the modified-flags word when an archived setting
// (or an axis binding) changed since the last write; false when nothing changed.
bool Com_WriteConfigIfArchiveModified(const char *filename);
// The automatic save of the main frame and of quitting, in the executable that makes it.
void Com_WriteConfiguration();
// The gamepad axis bindings of local client 0, in the executable that saves them.
void Com_WriteConfigAxisBindings(fileHandle_t file);
