#include "qcommon/com_services_netproto.h"

#include <cstring>
#include <zlib.h>

#include "qcommon/net_oob.h"
#include "server/sv_services_netproto.h"
#include "win32/win_identity.h"
#include "universal/assertive.h"

const dvar_t *packetDebug;
const dvar_t *showpackets;
const dvar_t *showdrop;
const dvar_t *msg_zlibCompress;
const dvar_t *msg_zlibCompressOutput;
const dvar_t *net_profile;
const dvar_t *net_showprofile;
const dvar_t *sv_running;

enum : uint32_t {
    ENGINE_TABLE_FLAGS = 0x84000,
};

void Com_RegisterNetProtoDvars()
{
    packetDebug = Dvar_RegisterBool("packetDebug", false, ENGINE_TABLE_FLAGS, "");
    showpackets = Dvar_RegisterInt("showpackets", 0, 0, 2, ENGINE_TABLE_FLAGS, "Show packets");
    showdrop = Dvar_RegisterBool("showdrop", false, ENGINE_TABLE_FLAGS, "");
    msg_zlibCompress = Dvar_RegisterBool("msg_zlibCompress", false, ENGINE_TABLE_FLAGS, "");
    msg_zlibCompressOutput = Dvar_RegisterBool("msg_zlibCompressOutput", false, ENGINE_TABLE_FLAGS, "");
    net_profile = Dvar_RegisterInt("net_profile", 0, 0, 2, ENGINE_TABLE_FLAGS, "Profile network performance");
    net_showprofile = Dvar_RegisterInt("net_showprofile", 0, 0, 3, ENGINE_TABLE_FLAGS, "Show network profiling display");
    sv_running = Dvar_RegisterBool("sv_running", false, DVAR_READONLY, "Server is running");
}

int Com_ZlibCompress(const uint8_t *source, int sourceSize, uint8_t *dest, int destSize)
{
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    if (deflateInit2(&stream, 9, Z_DEFLATED, -13, 1, Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef *>(source);
    stream.avail_in = static_cast<uInt>(sourceSize);
    stream.next_out = dest;
    stream.avail_out = static_cast<uInt>(destSize);
    int err = deflate(&stream, Z_FINISH);
    int size = static_cast<int>(stream.total_out);
    deflateEnd(&stream);
    return err == Z_STREAM_END ? size : 0;
}

int Com_ZlibDecompress(const uint8_t *source, int sourceSize, uint8_t *dest, int destSize)
{
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    if (inflateInit2(&stream, -13) != Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef *>(source);
    stream.avail_in = static_cast<uInt>(sourceSize);
    stream.next_out = dest;
    stream.avail_out = static_cast<uInt>(destSize);
    int err = inflate(&stream, Z_FINISH);
    int size = static_cast<int>(stream.total_out);
    inflateEnd(&stream);
    return err == Z_STREAM_END ? size : 0;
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

void Migration_SetBuffer(void *buffer, int len)
{
    ASSERT(buffer);
    ASSERT(len > 0);
    ASSERT(!migrationGlob.buffer);
    migrationGlob.buffer = static_cast<uint8_t *>(buffer);
    migrationGlob.len = len;
    memset(buffer, 0xAA, len);
}

bool Com_IsXenonClientPlatform()
{
    return Com_GetClientPlatform() == CLIENT_PLATFORM_XENON;
}
