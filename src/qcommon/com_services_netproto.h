#pragma once
// Engine services the network protocol relies on: its rows of the engine dvar table, the
// zlib helpers, address typing, the migration buffer hand-over and the xenon platform test.
#include <cstdint>

#include "qcommon/dvar.h"
#include "qcommon/netadr.h"

extern const dvar_t *packetDebug;
extern const dvar_t *showpackets;
extern const dvar_t *showdrop;
extern const dvar_t *msg_zlibCompress;
extern const dvar_t *msg_zlibCompressOutput;
extern const dvar_t *net_profile;
extern const dvar_t *net_showprofile;
extern const dvar_t *sv_running;

// Registers the dvars above (a second call finds them registered).
void Com_RegisterNetProtoDvars();

// Raw deflate, level 9, window bits -13, memory level 1; 0 when it does not fit or fails.
int Com_ZlibCompress(const uint8_t *source, int sourceSize, uint8_t *dest, int destSize);
// Raw inflate, window bits -13; 0 on failure or when the output does not fit.
int Com_ZlibDecompress(const uint8_t *source, int sourceSize, uint8_t *dest, int destSize);

void NET_SetAdrType(netadr_t *adr, netadrtype_t type);
void Migration_SetBuffer(void *buffer, int len);

// The client platform is xenon (2).
bool Com_IsXenonClientPlatform();
