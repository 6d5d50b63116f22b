#pragma once
// The IP filter (banned IPv4 patterns kept in the archived dvar g_banIPs) and the console
// commands the server hands to the game: "entitylist", "addip", "removeip", "listip" and "say".
#include <cstdint>

enum : int {
    MAX_IPFILTERS = 1024,
    IP_FILTER_TEXT_SIZE = 1024,
};

struct ipFilter_t {
    uint8_t mask[4];
    uint8_t compare[4]; // all ones: a free slot
};

// Rebuilds the list from g_banIPs (game start).
void G_ProcessIPBans();
// Parses a pattern: each octet a number (taken modulo 256), 0 or missing octets match anything.
// The console command's argument reaches the filter through this entry point.
bool G_StringToFilter(const char *text, ipFilter_t *filter);
void G_AddIP(const char *text);
void G_UpdateIPBans();
// True when a used entry matches the address.
bool G_FilterAddress(const uint8_t ip[4]);
// Runs the current console command when it is one of the game's; false otherwise.
bool G_ConsoleCommand();
