#pragma once
// The demo system over the engine test environment, for the demo tests and the demo-file fuzz
// target: the dvars registered, the game-type settings definition installed (so that headers
// carry settings that read back), and a reset that leaves no demo state, memory file or changed
// dvar behind.
#include <cstdint>
#include <string>
#include <vector>

// Once per process: the hunk, the game-type settings, the demo dvars and commands.
void DemoTestEnv_Init();
// The demo record reset, no memory file, the demo dvars and demo_usefilesystem at their defaults,
// the pc client platform and an offline public session.
void DemoTestEnv_Reset();
// Sets a demo dvar the way a configuration file does (config-only dvars included).
void DemoTestEnv_SetBool(const struct dvar_t *dvar, bool value);
void DemoTestEnv_SetInt(const struct dvar_t *dvar, int value);
void DemoTestEnv_SetFloat(const struct dvar_t *dvar, float value);
// The bytes as the memory file (demo_usefilesystem off), opened as demo.file.
void DemoTestEnv_LoadMemoryFile(const std::vector<uint8_t> &bytes);
// Runs the console line through its command in this process (a drop error it raises is caught)
// and returns what it printed.
std::string DemoTestEnv_RunCommand(const std::string &line);
