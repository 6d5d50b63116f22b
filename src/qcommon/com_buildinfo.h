#pragma once
// The build's identity: constant version texts and numbers fixed when the program is built.

const char *Com_GetVersionString();
// Start-up registration of the version text buffer with memory tracking.
void Com_BuildInfo_RegisterStaticBuffers();
int Com_GetBuildNumber();
int Com_GetChangelist();
const char *Com_GetBuildMachine();
const char *Com_GetBuildTime();
const char *Com_GetProductName();
const char *Com_GetProductWindowTitle();
const char *Com_GetBuildName();
const char *Com_GetGameName();
const char *Com_GetConfigurationName();
const char *Com_GetModeName();
const char *Com_GetBuildInfoName();
int Com_GetBuildInfoVersion();
