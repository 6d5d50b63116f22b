/*
 * Hands out build paths through functions whose macros the build must define for this source, or
 * compiling it fails.
 */
#include "support/build_paths.h"

const char* VrnBuildTestDataDir() { return VRN_BUILD_TEST_DATA_DIR; }
const char* VrnBuildServerExe() { return VRN_BUILD_SERVER_EXE; }
const char* VrnBuildServerPcExe() { return VRN_BUILD_SERVER_PC_EXE; }
const char* VrnBuildGameDir() { return VRN_BUILD_GAME_DIR; }
const char* VrnBuildRconRelayExe() { return VRN_BUILD_RCON_RELAY_EXE; }
