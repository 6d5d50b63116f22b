#pragma once
// What the start-up asks of engine-core modules that are not built yet: the developer host
// link and the NTP query.

// Clears the developer host link; no tool connects until its listener exists.
void Com_DevHost_Init();
// Queries a time server (dotted IPv4 text) and stores the clock offset; false when it fails.
bool NTP_Sync(const char *server);
