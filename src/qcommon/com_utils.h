#pragma once
// Small services of the common layer: raw-deflate wrappers, player names with clan tags, token
// quoting, number text, client limits, address typing, animation trees over the script memory,
// the weapon-definition owner, the console edit field and the migration scratch buffer.
#include <cstdint>

#include "qcommon/dvar.h"
#include "qcommon/netadr.h"

struct XAnim_s;
struct XAnimTree_s;
struct field_t;
struct client_state_t;

// Raw deflate (level 9, window bits -13, memory level 1) in one call; the compressed size, or
// 0 when it does not fit or fails.
int Com_ZlibCompress(const uint8_t *source, int sourceSize, uint8_t *dest, int destSize);
// Raw inflate in one call; the output size, or 0 when it fails or does not fit.
int Com_ZlibDecompress(const uint8_t *source, int sourceSize, uint8_t *dest, int destSize);

// mode 1 the name, 2 "[tag]", 3 "[tag]name" (an empty tag turns 3 into 1 and 2 into nothing).
const char *Com_FormatPlayerNameWithClan(const char *name, const char *clanTag, int mode);
// The same with a client's name and clan tag.
const char *Com_FormatPlayerName(const client_state_t *cs, int mode);
// Copies text into dest[pos..end), quoted when asked and it is empty or holds a blank or a
// control character; no terminator. The new position.
int Com_AppendToken(const char *text, char *dest, int pos, int end, bool quoteIfNeeded);
// "%.*f" into size - 1 characters, always terminated.
void Com_FloatToText(float value, char *buffer, int size, int precision);
// A dvar's number as a decimal field shows it: a float in plain decimals without an exponent or
// trailing zeros, any other type as a whole number; always terminated.
void Com_FormatNumber(float value, char *buffer, int size, dvarType_t type);
char Com_GetDecimalSeparator();
int Com_GetMaxClientsLimit();
// "com_maxclients" within [0, Com_GetMaxClientsLimit()]; the limit while it is not registered.
int Com_GetMaxClients();
int Com_GetPrivateClients();
bool Com_HasPrivateClientSlots();

// Stores the type; a loopback address is also 127.0.0.1.
void NET_SetAdrType(netadr_t *adr, netadrtype_t type);
// The client platform is Xbox 360 (2).
bool Com_IsXenonClientPlatform();

// Animation trees from the script memory tree (type 5).
XAnimTree_s *Com_XAnimCreateTree(XAnim_s *anims);
void Com_XAnimFreeTree(XAnimTree_s *tree);

// The side that loaded the weapon definitions; releasing with the owner's token frees them.
void Com_SetWeaponDefOwner(int token);
int Com_GetWeaponDefOwner();
void Com_ReleaseWeaponDefOwner(int token);

// Empties a console edit field (width 256 characters).
void Field_Clear(field_t *edit);

// The asset-editor live update of a "zbarrier" asset: parses configText into the loaded barrier.
bool Com_LiveUpdateZBarrier(const char *name, const char *configText);

// Hands the host-migration scratch buffer over and fills it with 0xAA.
void Migration_SetBuffer(void *buffer, int len);
