#pragma once
// What the identity start-up asks of the crash-dump handler.

bool Sys_AreDumpsEnabled();
// The folder for dump files (created when missing).
void Sys_SetDumpFolder(const char *folder);
