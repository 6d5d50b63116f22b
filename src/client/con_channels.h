#pragma once
// The print channel table and the per-window visibility filters (declared with the print path
// in qcommon/com_print.h); the channel operations of the client console and scripts.
#include "qcommon/com_print.h"

enum : int {
    CON_CHANNEL_NAME_SIZE = 32,
    CON_FILTER_WINDOW_COUNT = 7,
};

struct PrintChannel {
    char name[CON_CHANNEL_NAME_SIZE];
    uint8_t allowScript;
};
static_assert(sizeof(PrintChannel) == 33);

// Opens a channel by name: finds it, or takes the first free record. False when the table is full.
bool Con_OpenChannel(const char *name, bool allowScript);
bool Con_FindChannel(const char *name, conChannel_t *channel);
bool Con_ScriptHasPermission(conChannel_t channel);
bool Con_IsChannelOpen(conChannel_t channel);
const char *Con_GetChannelName(conChannel_t channel);
// Writes the window-0 filter as one command line into a configuration file.
void Con_WriteFilterConfig(int file);
