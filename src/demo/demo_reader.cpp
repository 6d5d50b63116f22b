#include "demo/demo_reader.h"

#include <climits>
#include <cstring>

#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_file.h"
#include "demo/demo_format.h"
#include "qcommon/com_error.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "qcommon/msg.h"
#include "universal/q_shared.h"

namespace {
[[noreturn]] void Demo_RefuseFile()
{
    Com_Error(ERR_DROP, "%s", DEMO_INVALID_FILE_ERROR);
    __builtin_unreachable();
}

// The next 32-bit word of the file in its byte order; false at the end of the file.
bool Demo_ReadFileWord(int file, uint32_t *value)
{
    uint32_t raw;
    if (Demo_FileRead(&raw, 4, file) != 4)
        return false;
    Demo_AddFileSize(4);
    *value = Demo_FileWord(raw);
    return true;
}

// Reads the block at the file's position into block and inflates it into out (64 KiB); the
// inflated size, or -1 when the block is not one a recording writes: zero words first are
// padding, both sizes are at most 64 KiB, the compressed bytes are in the file and inflate to
// exactly the stated size.
int Demo_ReadBlockFromFile(int file, DemoMemBlock *block, uint8_t *out)
{
    uint32_t compressedSize = 0;
    do {
        if (!Demo_ReadFileWord(file, &compressedSize))
            return -1;
    } while (compressedSize == 0);
    uint32_t uncompressedSize;
    if (!Demo_ReadFileWord(file, &uncompressedSize))
        return -1;
    const int left = Demo_FileBytesLeft(file);
    if (compressedSize > DEMO_MAX_BLOCK_SIZE || uncompressedSize > DEMO_MAX_BLOCK_SIZE || left < 0 ||
        compressedSize > static_cast<uint32_t>(left))
        return -1;
    block->compressedSize = static_cast<int32_t>(compressedSize);
    block->uncompressedSize = static_cast<int32_t>(uncompressedSize);
    if (Demo_FileRead(block->compressedMsgBuf, block->compressedSize, file) != block->compressedSize)
        return -1;
    Demo_AddFileSize(block->compressedSize);
    if (uncompressedSize == 0)
        return 0;
    const int inflated = Com_ZlibDecompress(block->compressedMsgBuf, block->compressedSize, out, DEMO_MAX_BLOCK_SIZE);
    return inflated == block->uncompressedSize ? inflated : -1;
}

void Demo_SetDvarText(const char *name, const char *value)
{
    Dvar_SetStringOrCreate(Dvar_FindVar(name), name, value);
}

// What follows the trailer check: the footer block behind it, whose length the trailer gives.
bool Demo_ReadFooterBlock(int file, uint32_t blockLength, DemoFooter *footer)
{
    if (blockLength <= DEMO_BLOCK_HEAD_SIZE || blockLength > static_cast<uint32_t>(INT_MAX - DEMO_TRAILER_SIZE))
        return false;
    const int fromEnd = static_cast<int>(blockLength) + DEMO_TRAILER_SIZE;
    if (Demo_FileSeek(file, -fromEnd, FS_SEEK_END) != 0)
        return false;
    // Read aside of demo.memBlock: that describes the block playback stands in, where keyframes,
    // restore points and markers take their file position from.
    static DemoMemBlock s_footerBlock;
    const int inflated = Demo_ReadBlockFromFile(file, &s_footerBlock, demo.scratchBuffer);
    if (inflated < 0 || DEMO_BLOCK_HEAD_SIZE + s_footerBlock.compressedSize != static_cast<int>(blockLength))
        return false;
    msg_t msg;
    MSG_InitReadOnly(&msg, demo.scratchBuffer, inflated);
    return Demo_ReadFooterFields(&msg, footer);
}
} // namespace

void Demo_ReadHeader(msg_t *msg)
{
    DemoHeader &h = demo.header;
    h = {};
    h.version = MSG_ReadByte(msg);
    h.maxClients = MSG_ReadByte(msg);
    h.defaultClient = MSG_ReadLong(msg);
    uint8_t *const flags[] = {&h.isClip,         &h.hasExtraProfileData, &h.isZombies,
                              &h.isOnline,       &h.isPrivateMatch,      &h.isWagerMatch,
                              &h.isSystemLink,   &h.isConsolePlatform,   &h.isDedicatedServer};
    for (uint8_t *flag : flags)
        *flag = static_cast<uint8_t>(MSG_ReadBits(msg, 1));
    // The per-client loops of playback run to maxClients and wrap within it.
    const bool validClients = h.maxClients >= 1 && h.maxClients <= DEMO_MAX_CLIENTS &&
                              (h.defaultClient == -1 || (h.defaultClient >= 0 && h.defaultClient < h.maxClients));
    const bool validVersion = h.version >= DEMO_OLDEST_VERSION && h.version <= DEMO_VERSION;
    if (msg->overflowed || !validClients || !validVersion)
        Demo_RefuseFile();
    if (!Com_GametypeSettings_ReadFromMsg(msg))
        Com_Error(ERR_DROP, "EXE_GAMESETTINGS");
    Demo_DebugPrintf(DEMO_DEBUG_WRITE | DEMO_DEBUG_BLOCKS, "DEMO Header: Version: %d\n", h.version);
}

void Demo_ReadNextBlock()
{
    std::memset(demo.memBlock.compressedMsgBuf, 0, sizeof(demo.memBlock.compressedMsgBuf));
    uint8_t *const readBuffer = demo.msgBuffers[0];
    MSG_InitReadOnly(&demo.msg, readBuffer, 0);
    const int inflated = Demo_ReadBlockFromFile(demo.file, &demo.memBlock, readBuffer);
    if (inflated < 0)
        Demo_RefuseFile();
    MSG_InitReadOnly(&demo.msg, readBuffer, inflated);
    Demo_DebugPrintf(DEMO_DEBUG_BLOCKS, "DEMO: CurSize: %d CompressedSize: %d. Read %d bytes to demo file %s\n",
                     inflated, demo.memBlock.compressedSize, DEMO_BLOCK_HEAD_SIZE + demo.memBlock.compressedSize,
                     demo.name);
}

bool Demo_ReadFooter(const char *name, int openFile)
{
    const bool ownFile = openFile == 0;
    const int file = ownFile ? Demo_OpenForRead(va("%s.demo", name), true) : openFile;
    if (!file)
        return false;
    // The size counter follows the playback position; the footer is read aside of it.
    const int position = Demo_GetFileSize();
    uint32_t blockLength = 0;
    uint32_t version = 0;
    bool readable = Demo_FileSeek(file, -DEMO_TRAILER_SIZE, FS_SEEK_END) == 0 &&
                    Demo_ReadFileWord(file, &blockLength) && Demo_ReadFileWord(file, &version);
    bool valid = readable && version == static_cast<uint32_t>(demo.header.version);
    if (valid && !Demo_ReadFooterBlock(file, blockLength, &demo.footer)) {
        Demo_SetFileSize(position);
        if (ownFile)
            Demo_FileClose(file);
        Demo_RefuseFile();
    }
    valid = valid && demo.footer.version == demo.header.version;
    Demo_SetFileSize(position);
    if (ownFile)
        Demo_FileClose(file);
    if (!valid) {
        if (readable && !ownFile)
            Demo_RefuseFile();
        return false;
    }
    Demo_DebugPrintf(DEMO_DEBUG_BLOCKS | DEMO_DEBUG_FOOTER, "DEMO Info: Read %d bytes to demo file %s.info\n",
                     static_cast<int>(blockLength) + DEMO_TRAILER_SIZE, name);
    // The film's players are known now: the local client's active bit follows its controller.
    CL_RefreshLocalClientsActive();
    return true;
}

bool Demo_ReadHeaderAndFooter()
{
    if (Demo_FileSeek(demo.file, 0, FS_SEEK_SET) != 0)
        Demo_RefuseFile();
    Demo_SetFileSize(0);
    Demo_ReadNextBlock();
    Demo_ReadHeader(&demo.msg);
    msg_state_t readState;
    MSG_SaveState(&demo.msg, &readState);
    const int position = Demo_GetFileSize();
    if (!Demo_ReadFooter(demo.name, 0)) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "ERROR: Error Reading footer\n");
        return false;
    }
    if (demo.header.isZombies) {
        Demo_SetDvarText("ui_zm_gamemodegroup", demo.footer.info.zmGameModeGroup);
        Demo_SetDvarText("ui_zm_mapstartlocation", demo.footer.info.zmStartLocation);
    }
    MSG_RestoreState(&demo.msg, &readState);
    if (Demo_FileSeek(demo.file, position, FS_SEEK_SET) != 0)
        Demo_RefuseFile();
    return true;
}
