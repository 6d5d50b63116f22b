#pragma once
// Where the build put the programs and the game folder the tests run. The values are compiled
// into one source (build_paths.cpp) only, so that the rest of the test sources are the same in
// every checkout and the compiler cache serves them across folders.
const char* VrnBuildTestDataDir();
const char* VrnBuildServerExe();
const char* VrnBuildServerPcExe();
const char* VrnBuildGameDir();

#define VRN_TEST_DATA_DIR VrnBuildTestDataDir()
#define VRN_SERVER_EXE VrnBuildServerExe()
#define VRN_SERVER_PC_EXE VrnBuildServerPcExe()
#define VRN_GAME_DIR VrnBuildGameDir()
