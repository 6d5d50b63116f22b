/*
 * A set of mostly independent helpers used across the engine: raw deflate packing, name and number
 * formatting, client limits, animation tree memory, and in-place updates of a loaded asset. Most
 * keep no state of their own. The exceptions are the weapon-definition owner token, which decides
 * whether a release request is honoured, and the migration buffer, which is registered in a shared
 * global.
 */
#include "qcommon/com_utils.h"

#include <cstdio>
#include <cstring>
#include <zlib.h>

#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapons.h"
#include "client/cl_field.h"
#include "clientscript/scr_memorytree.h"
#include "database/db_registry.h"
#include "game/g_client_state.h"
#include "game/g_zbarrier.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "universal/assertive.h"
#include "universal/com_configstrings.h"
#include "universal/com_memory.h"
#include "universal/q_shared.h"
#include "win32/win_identity.h"
#include "xanim/xanim.h"

static int s_weaponDefOwner;

// Writes a raw deflate stream: the negative window size leaves out the zlib header and checksum,
// and 13 bits give a window of 8192 bytes. Com_ZlibDecompress uses the same -13, and the two must
// be changed together. Returns the packed size, or 0 on failure.
int Com_ZlibCompress(const uint8_t *source, int sourceSize, uint8_t *dest, int destSize)
{
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    // Has to follow the memset, which would wipe anything it stores in the stream, and precede the
    // init call, which already allocates.
    Z_UseZoneForZlib(&stream);
    if (deflateInit2(&stream, 9, Z_DEFLATED, -13, 1, Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef *>(source);
    stream.avail_in = static_cast<uInt>(sourceSize);
    stream.next_out = dest;
    stream.avail_out = static_cast<uInt>(destSize);
    const int err = deflate(&stream, Z_FINISH);
    const int size = static_cast<int>(stream.total_out);
    deflateEnd(&stream);
    // With Z_FINISH, only Z_STREAM_END means that all input was packed. If dest is too small the
    // call ends with another code and the result is 0.
    return err == Z_STREAM_END ? size : 0;
}

// Returns the unpacked size, or 0 when the stream is damaged, cut short or larger than dest. A
// valid stream of no bytes gives 0 as well.
int Com_ZlibDecompress(const uint8_t *source, int sourceSize, uint8_t *dest, int destSize)
{
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    Z_UseZoneForZlib(&stream);
    if (inflateInit2(&stream, -13) != Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef *>(source);
    stream.avail_in = static_cast<uInt>(sourceSize);
    stream.next_out = dest;
    stream.avail_out = static_cast<uInt>(destSize);
    const int err = inflate(&stream, Z_FINISH);
    const int size = static_cast<int>(stream.total_out);
    inflateEnd(&stream);
    return err == Z_STREAM_END ? size : 0;
}

// Bit 1 of mode asks for the name and bit 2 for the clan tag. Name "Ann" with tag "XY" gives
// "[XY]Ann" in mode 3. Without a tag bit 2 is dropped, so mode 3 gives "Ann" and mode 2 the empty
// text.
const char *Com_FormatPlayerNameWithClan(const char *name, const char *clanTag, int mode)
{
    if (!clanTag || !*clanTag)
        mode &= ~2;
    switch (mode) {
    case 1:
        return va("%s", name);
    case 2:
        return va("%c%s%c", '[', clanTag, ']');
    case 3:
        return va("%c%s%c%s", '[', clanTag, ']', name);
    default:
        return va("%s", "");
    }
}

const char *Com_FormatPlayerName(const client_state_t *cs, int mode)
{
    return Com_FormatPlayerNameWithClan(cs->name, cs->clanAbbrev, mode);
}

// Writes from pos up to but not including end and returns the new position. No terminator is
// written, so the caller must add it. The three characters a b with a blank between them, quoted
// from position 0, take five bytes and return 5. An empty text becomes a pair of quotes so that it
// still counts as a token.
int Com_AppendToken(const char *text, char *dest, int pos, int end, bool quoteIfNeeded)
{
    bool quote = false;
    if (quoteIfNeeded) {
        quote = !*text;
        for (int i = 0; !quote && text[i] && i < end - pos; ++i) {
            // The cast keeps characters above 127 from turning negative and being taken for
            // blanks.
            if (static_cast<unsigned char>(text[i]) <= ' ')
                quote = true;
        }
    }
    if (quote && pos < end)
        dest[pos++] = '"';
    for (const char *c = text; *c && pos < end; ++c)
        dest[pos++] = *c;
    if (quote && pos < end)
        dest[pos++] = '"';
    return pos;
}

void Com_FloatToText(float value, char *buffer, int size, int precision)
{
    if (size <= 0)
        return;
    char text[512];
    const int length = snprintf(text, sizeof(text), "%.*f", precision, static_cast<double>(value));
    // snprintf reports the length the full text would have had, so the count is limited both to
    // the caller's buffer and to what text really holds.
    int copy = length < 0 ? 0 : length;
    if (copy > size - 1)
        copy = size - 1;
    if (copy > static_cast<int>(sizeof(text)) - 1)
        copy = static_cast<int>(sizeof(text)) - 1;
    memcpy(buffer, text, static_cast<size_t>(copy));
    buffer[copy] = 0;
}

// Floats lose their trailing zeros: 2.5 goes from "2.500000" to "2.5", and 3 from "3.000000"
// through "3." to "3". Other types are printed without decimals.
void Com_FormatNumber(float value, char *buffer, int size, dvarType_t type)
{
    Com_FloatToText(value, buffer, size, type == DVAR_TYPE_FLOAT ? 6 : 0);
    // Without a point the zeros belong to the whole number. A 4-byte buffer cuts 100 down to
    // "100", which must not be trimmed to "1".
    if (type != DVAR_TYPE_FLOAT || size <= 0 || !std::strchr(buffer, '.'))
        return;
    char *end = buffer + std::strlen(buffer);
    while (end > buffer && end[-1] == '0')
        *--end = 0;
    if (end > buffer && end[-1] == '.')
        *--end = 0;
    // A tiny negative value such as -0.0000001 prints as "-0.000000" and would otherwise end as
    // "-0".
    if (!std::strcmp(buffer, "-0"))
        std::strcpy(buffer, "0");
}

char Com_GetDecimalSeparator()
{
    return '.';
}

int Com_GetMaxClientsLimit()
{
    return 18;
}

// The result lies between 0 and 18: a dvar value of 32 gives 18, -1 gives 0, and a missing dvar
// gives the limit.
int Com_GetMaxClients()
{
    thread_local DvarLookup s_maxClients{"com_maxclients"};
    const dvar_t *maxClients = Dvar_FindCached(&s_maxClients);
    const int limit = Com_GetMaxClientsLimit();
    const int count = maxClients ? Dvar_GetInt(maxClients) : limit;
    return count < 0 ? 0 : (count > limit ? limit : count);
}

int Com_GetPrivateClients()
{
    const int privateClients = 0;
    const dvar_t *com_maxclients = Dvar_FindByName("com_maxclients");
    if (com_maxclients)
        ASSERT((unsigned)(privateClients) < (unsigned)(Dvar_GetInt( com_maxclients )));
    return privateClients;
}

bool Com_HasPrivateClientSlots()
{
    return false;
}

void NET_SetAdrType(netadr_t *adr, netadrtype_t type)
{
    adr->type = type;
    if (type == NA_LOOPBACK) {
        adr->ip[0] = 127;
        adr->ip[1] = 0;
        adr->ip[2] = 0;
        adr->ip[3] = 1;
    }
}

bool Com_IsXenonClientPlatform()
{
    return Com_GetClientPlatform() == CLIENT_PLATFORM_XENON;
}

// Trees made through Com_XAnimCreateTree take their memory here, so they must be released through
// Com_XAnimFreeTree, which pairs it with MT_Free.
static void *Com_XAnimAlloc(int size)
{
    return MT_Alloc(size, 5);
}

static void Com_XAnimFree(void *p, int size)
{
    MT_Free(p, size);
}

XAnimTree_s *Com_XAnimCreateTree(XAnim_s *anims)
{
    return XAnimCreateTree(anims, Com_XAnimAlloc);
}

void Com_XAnimFreeTree(XAnimTree_s *tree)
{
    XAnimFreeTree(tree, Com_XAnimFree);
}

void Com_SetWeaponDefOwner(int token)
{
    s_weaponDefOwner = token;
}

int Com_GetWeaponDefOwner()
{
    return s_weaponDefOwner;
}

// Only the current owner can release the definitions. If token 1 has since replaced token 2, a
// late release with 2 does nothing.
void Com_ReleaseWeaponDefOwner(int token)
{
    if (token != s_weaponDefOwner)
        return;
    s_weaponDefOwner = 0;
    BG_ReleaseWeaponDefs();
}

void Field_Clear(field_t *edit)
{
    memset(edit->buffer, 0, sizeof(edit->buffer));
    edit->cursor = 0;
    edit->scroll = 0;
    edit->drawWidth = 256;
}

static const char s_liveUpdateEmptyString[] = "";

// Each non-empty string gets its own copy; empty strings share one text.
static void Com_LiveUpdateCopyString(const char **field, const char *value)
{
    *field = *value ? CopyString(value) : s_liveUpdateEmptyString;
}

bool Com_LiveUpdateZBarrier(const char *name, const char *configText)
{
    if (!DB_IsXAssetNameValid(ASSET_TYPE_ZBARRIER, name))
        return false;
    const XAssetHeader header = DB_FindXAssetHeader(ASSET_TYPE_ZBARRIER, name, false, 0);
    if (!header.data)
        return false;
    int fieldCount = 0;
    const cspField_t *fields = ZBarrier_GetFieldTable(&fieldCount);
    // The fields are parsed straight into the loaded asset, so code holding a pointer to it sees
    // the new values.
    return ParseConfigStringToStruct(static_cast<uint8_t *>(header.data), fields, fieldCount, configText,
                                     ZBARRIER_FIELD_TYPE_COUNT, nullptr, Com_LiveUpdateCopyString);
}

// Keeps the pointer without copying, so the buffer must outlive its use, and none may be
// registered already. Bytes not yet written can be recognised by the 0xAA fill.
void Migration_SetBuffer(void *buffer, int len)
{
    ASSERT((buffer));
    ASSERT((len > 0));
    ASSERT((!migrationGlob.buffer));
    migrationGlob.buffer = static_cast<uint8_t *>(buffer);
    migrationGlob.len = len;
    memset(buffer, 0xAA, static_cast<size_t>(len));
}
