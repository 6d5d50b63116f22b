#pragma once

// The engine's process entry point (also driven directly by end-to-end tests).
int WinMain(void *instance, void *previousInstance, const char *commandLine, int showCommand);
