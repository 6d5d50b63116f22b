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
// What follows the header: in the executable that saves gamepad axis bindings, those of local
// client 0, the console channels and the archived dvars; in the other, the archived dvars and the
// console channels.
void Com_WriteConfigBody(fileHandle_t file);
