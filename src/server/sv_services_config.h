#pragma once
// What quitting, the common restart and the info-string builder ask of the server before it
// exists. No map runs, so there is nothing to shut down, reset or describe.

void SV_Shutdown(const char *reason);
void SV_ResetMapState();
// Stores key and value in the config strings [firstIndex, firstIndex + count).
void SV_SetConfigValueForKey(int firstIndex, int count, const char *key, const char *value);
