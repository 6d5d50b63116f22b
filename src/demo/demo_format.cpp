// The demo file, front to back:
//   data blocks   word compressed size N, word uncompressed size, N bytes of raw deflate. A block
//                 inflates to at most DEMO_MSG_BUFFER_SIZE bytes of records, each opening with
//                 2 type bits: SERVER_MESSAGE (long message sequence, then what the client was
//                 sent), CLIP_COMMAND (clips only), END_OF_BLOCK (read on in the next block) or
//                 END_OF_DEMO. The first block opens with the header (Demo_WriteHeader).
//   footer block  the same head, over the footer's fields (Demo_WriteFooterFields)
//   trailer       word length of the footer block (8 + N), word version
// The trailer sits at a fixed place from the end, so a film's footer (its names, players and
// bookmarks) is read without inflating the film. Words are in the recording platform's order.
#include "demo/demo_format.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "demo/demo_file.h"
#include "live/live_fileshare.h"
#include "qcommon/com_error.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/msg.h"
#include "win32/win_identity.h"
#include "universal/assertive.h"

const char *const DEMO_INVALID_FILE_ERROR = "EXE_ERR_INVALID_DEMO_FILE";

namespace {
const char *const BUFFER_LIMIT_ERROR = "\x15" "Demo_WriteToBuffer: Buffer limit reached while writing into the buffer";

void Demo_WriteFileWord(uint32_t value, int file)
{
    const uint32_t word = Demo_FileWord(value);
    Demo_FileWrite(&word, 4, file);
}

// Adds up both writes and compares the sum, so a short write of either part gives 0. With N = 100
// the full result is 108.
int Demo_WriteBlockToFile(const DemoMemBlock *block, int file)
{
    const uint32_t head[2] = {Demo_FileWord(static_cast<uint32_t>(block->compressedSize)),
                              Demo_FileWord(static_cast<uint32_t>(block->uncompressedSize))};
    int written = Demo_FileWrite(head, static_cast<int>(sizeof(head)), file);
    written += Demo_FileWrite(block->compressedMsgBuf, block->compressedSize, file);
    return written == DEMO_BLOCK_HEAD_SIZE + block->compressedSize ? written : 0;
}

// The writer of a buffer checks the room before each of the two words and before the data.
void Demo_CheckBufferRoom(int room, int needed)
{
    // Room equal to the need also counts as too little: a block of 108 bytes needs at least 109
    // bytes of buffer. ERR_DROP does not return, so callers go on without a test.
    if (room <= needed)
        Com_Error(ERR_DROP, "%s", BUFFER_LIMIT_ERROR);
}

void Demo_PutBufferWord(uint8_t *out, uint32_t value)
{
    const uint32_t word = Demo_FileWord(value);
    // Copied as bytes because the trailer follows compressed data of arbitrary length, so its
    // address need not be a multiple of 4.
    std::memcpy(out, &word, 4);
}

// room is what remains behind the footer block, not the size of the whole buffer, and buffer
// points to the first byte after that block.
int Demo_CopyTrailerToBuffer(int blockLength, int version, uint8_t *buffer, int room)
{
    Demo_CheckBufferRoom(room, 4);
    Demo_PutBufferWord(buffer, static_cast<uint32_t>(blockLength));
    Demo_CheckBufferRoom(room, 8);
    Demo_PutBufferWord(buffer + 4, static_cast<uint32_t>(version));
    return DEMO_TRAILER_SIZE;
}

// The footer message, compressed into demo.memBlock; false when it does not fit in a block.
bool Demo_BuildFooterBlock(const DemoFooter *footer, const DemoClipFooterTimes *clip)
{
    msg_t msg;
    // Uses demo.scratchBuffer, so nothing a caller still needs may be in it. The message limit
    // equals DEMO_MAX_BLOCK_SIZE, which keeps the result within what Demo_CompressBlock accepts.
    MSG_Init(&msg, demo.scratchBuffer, DEMO_MSG_BUFFER_SIZE);
    Demo_WriteFooterFields(&msg, footer, clip);
    ASSERT(!msg.overflowed);
    // Replaces the contents of demo.memBlock: a data block waiting there has to be written before
    // the footer is built.
    return Demo_CompressBlock(msg.data, msg.cursize);
}

// The order and widths here are the file format, and Demo_ReadConnectedPlayer has to mirror them;
// a field added on one side alone shifts everything read after it.
void Demo_WriteConnectedPlayer(msg_t *msg, const DemoConnectedPlayer &player)
{
    MSG_WriteByte(msg, player.playerIndex);
    MSG_WriteByte(msg, player.clientNum);
    MSG_WriteInt64(msg, static_cast<int64_t>(player.xuid));
    MSG_WriteLong(msg, player.connectTime);
    MSG_WriteLong(msg, player.disconnectTime);
    MSG_WriteByte(msg, player.team);
    MSG_WriteByte(msg, player.secondTeam);
}

bool Demo_ReadConnectedPlayer(msg_t *msg, DemoConnectedPlayer *player)
{
    *player = {};
    player->playerIndex = static_cast<uint8_t>(MSG_ReadByte(msg));
    player->clientNum = MSG_ReadByte(msg);
    player->xuid = static_cast<uint64_t>(MSG_ReadInt64(msg));
    player->connectTime = MSG_ReadLong(msg);
    player->disconnectTime = MSG_ReadLong(msg);
    player->team = MSG_ReadByte(msg);
    player->secondTeam = MSG_ReadByte(msg);
    // Refuses the player when the client number is outside 0 to DEMO_MAX_CLIENTS - 1, which makes
    // the whole footer read fail.
    return player->clientNum >= 0 && player->clientNum < DEMO_MAX_CLIENTS;
}

void Demo_WriteBookmark(msg_t *msg, const DemoBookmark &bookmark)
{
    // Bookmarks are kept packed in memory but written field by field, so the file does not depend
    // on the packed layout. Demo_ReadBookmark takes the fields in this same order and packs them
    // again.
    const DemoBookmarkFields f = Demo_UnpackBookmark(bookmark);
    MSG_WriteByte(msg, f.type);
    MSG_WriteLong(msg, f.time);
    MSG_WriteByte(msg, f.clientNum1);
    MSG_WriteByte(msg, f.clientNum2);
    MSG_WriteLong(msg, f.entityNum);
    MSG_WriteShort(msg, f.entityType);
    MSG_WriteByte(msg, f.roundNumber);
    MSG_WriteLong(msg, f.birthTime);
    MSG_WriteBits(msg, f.flag, 1);
    MSG_WriteByte(msg, f.value);
}

DemoBookmark Demo_ReadBookmark(msg_t *msg)
{
    DemoBookmarkFields f{};
    f.type = MSG_ReadByte(msg);
    f.time = MSG_ReadLong(msg);
    f.clientNum1 = MSG_ReadByte(msg);
    f.clientNum2 = MSG_ReadByte(msg);
    f.entityNum = MSG_ReadLong(msg);
    f.entityType = MSG_ReadShort(msg);
    f.roundNumber = MSG_ReadByte(msg);
    f.birthTime = MSG_ReadLong(msg);
    f.flag = MSG_ReadBits(msg, 1);
    f.value = MSG_ReadByte(msg);
    return Demo_PackBookmark(f);
}

void Demo_WriteHeliPatch(msg_t *msg, const heli_height_lock_patch_t &patch)
{
    MSG_WriteLong(msg, patch.model);
    // The float's bit pattern is written as an integer, so the value comes back exactly: 1.0f
    // travels as 0x3F800000.
    for (float v : patch.origin)
        MSG_WriteLong(msg, std::bit_cast<int32_t>(v));
    MSG_WriteShort(msg, patch.targetname);
    MSG_WriteBits(msg, patch.enabled ? 1 : 0, 1);
}

bool Demo_ReadHeliPatch(msg_t *msg, heli_height_lock_patch_t *patch)
{
    *patch = {};
    patch->model = MSG_ReadLong(msg);
    bool finite = true;
    for (float &v : patch->origin) {
        v = std::bit_cast<float>(MSG_ReadLong(msg));
        // Any bit pattern can stand in the file, including infinities and NaNs. The loop still
        // reads the three coordinates to the end, and the patch is refused by the return value.
        finite = finite && std::isfinite(v);
    }
    patch->targetname = static_cast<uint16_t>(MSG_ReadShort(msg));
    patch->enabled = MSG_ReadBits(msg, 1);
    return finite;
}

// A count from the file, refused when negative or above the list's size.
bool Demo_ReadCount(msg_t *msg, int limit, int32_t *count)
{
    *count = MSG_ReadLong(msg);
    if (*count < 0 || *count > limit) {
        *count = 0;
        return false;
    }
    return true;
}
} // namespace

// Serves both directions because swapping twice gives the value back. For a console client
// platform 0x00000108 becomes 0x08010000; otherwise it passes unchanged.
uint32_t Demo_FileWord(uint32_t value)
{
    return Com_IsConsoleClientPlatform() ? __builtin_bswap32(value) : value;
}

void Demo_WriteHeader(msg_t *msg, bool isClip)
{
    // The fields come from demo.header, except for the clip flag, which is the caller's argument.
    // A clip can thus be headed as one while the header in memory is that of the film being
    // played.
    const DemoHeader &h = demo.header;
    MSG_WriteByte(msg, h.version);
    MSG_WriteByte(msg, h.maxClients);
    MSG_WriteLong(msg, h.defaultClient);
    // The position in this array is the bit's place in the file. Inserting or reordering a flag
    // changes the meaning of the bits behind it for existing demos.
    const uint8_t flags[] = {static_cast<uint8_t>(isClip ? 1 : 0), h.hasExtraProfileData, h.isZombies, h.isOnline,
                             h.isPrivateMatch, h.isWagerMatch, h.isSystemLink, h.isConsolePlatform,
                             h.isDedicatedServer};
    // Reduced to 0 or 1 first, so a header byte holding another nonzero value still sets its
    // single bit.
    for (uint8_t flag : flags)
        MSG_WriteBits(msg, flag ? 1 : 0, 1);
    Com_GametypeSettings_WriteToMsg(msg);
    Demo_DebugPrintf(DEMO_DEBUG_WRITE | DEMO_DEBUG_BLOCKS, "DEMO Header: Version: %d\n", h.version);
}

bool Demo_CompressBlock(const uint8_t *data, int size)
{
    return Demo_CompressBlockInto(&demo.memBlock, data, size);
}

bool Demo_CompressBlockInto(DemoMemBlock *out, const uint8_t *data, int size)
{
    ASSERT(size >= 0 && size <= DEMO_MAX_BLOCK_SIZE);
    DemoMemBlock &block = *out;
    // The output is limited to DEMO_MAX_BLOCK_SIZE too, and a result of 0 or below is taken as
    // failure. The sizes are stored before that is known, so after false the record must not be
    // written out.
    block.compressedSize = Com_ZlibCompress(data, size, block.compressedMsgBuf, DEMO_MAX_BLOCK_SIZE);
    block.uncompressedSize = size;
    return block.compressedSize > 0;
}

// Writes whatever the last successful compression left in demo.memBlock, so Demo_CompressBlock
// comes first and nothing else may use the block in between.
int Demo_WriteBlock()
{
    return Demo_WriteBlockToFile(&demo.memBlock, demo.file);
}

void Demo_WriteFooter(int file, const DemoFooter *footer)
{
    // On failure neither block nor trailer is written, so no trailer points to a footer that is
    // not there.
    if (!Demo_BuildFooterBlock(footer, nullptr)) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "ERROR: the demo footer does not fit in a block.\n");
        return;
    }
    const int blockLength = Demo_WriteBlockToFile(&demo.memBlock, file);
    // The trailer lets a reader step back from the end: for a footer compressed to 500 bytes this
    // word is 508, and the block starts 508 + 8 = 516 bytes before the end of the file.
    Demo_WriteFileWord(static_cast<uint32_t>(blockLength), file);
    Demo_WriteFileWord(static_cast<uint32_t>(footer->version), file);
    Demo_DebugPrintf(DEMO_DEBUG_BLOCKS | DEMO_DEBUG_FOOTER, "DEMO Info: Written %d bytes to demo file.\n",
                     blockLength + DEMO_TRAILER_SIZE);
}

int Demo_WriteFooterToBuffer(const DemoFooter *footer, uint8_t *buffer, int size, int duration)
{
    const DemoClipFooterTimes clip = {duration, LiveStorage_GetUTCTime()};
    if (!Demo_BuildFooterBlock(footer, &clip))
        Com_Error(ERR_DROP, "%s", BUFFER_LIMIT_ERROR);
    const int blockLength = Demo_CopyBlockToBuffer(&demo.memBlock, buffer, size);
    // The trailer gets the buffer and the room that are left behind the block: in a buffer of 1000
    // bytes with a block of 208, it is written at offset 208 with 792 bytes of room.
    return blockLength + Demo_CopyTrailerToBuffer(blockLength, footer->version, buffer + blockLength, size - blockLength);
}

int Demo_CopyBlockToBuffer(const DemoMemBlock *block, uint8_t *buffer, int size)
{
    Demo_CheckBufferRoom(size, 4);
    Demo_PutBufferWord(buffer, static_cast<uint32_t>(block->compressedSize));
    Demo_CheckBufferRoom(size, 8);
    Demo_PutBufferWord(buffer + 4, static_cast<uint32_t>(block->uncompressedSize));
    // The last check covers head and data together. When it fails the two size words are already
    // in the buffer, so after the drop error its contents are not a usable block.
    Demo_CheckBufferRoom(size, DEMO_BLOCK_HEAD_SIZE + block->compressedSize);
    std::memcpy(buffer + DEMO_BLOCK_HEAD_SIZE, block->compressedMsgBuf, static_cast<size_t>(block->compressedSize));
    return DEMO_BLOCK_HEAD_SIZE + block->compressedSize;
}

// This sequence is the footer format, and Demo_ReadFooterFields has to follow it field for field.
// Passing clip replaces values but leaves the layout alone, so one reader handles both forms.
void Demo_WriteFooterFields(msg_t *msg, const DemoFooter *footer, const DemoClipFooterTimes *clip)
{
    MSG_WriteLong(msg, footer->version);
    // A clip has its own timeline: it starts at 0, so its end time equals its duration.
    MSG_WriteLong(msg, clip ? 0 : footer->startTime);
    MSG_WriteLong(msg, clip ? clip->duration : footer->endTime);
    // Tagged players are written for a clip as well; the lists emptied for clips are the connected
    // players, the bookmarks and the heli patches.
    MSG_WriteLong(msg, footer->info.taggedPlayerCount);
    for (int i = 0; i < footer->info.taggedPlayerCount; ++i)
        MSG_WriteLong(msg, footer->info.taggedPlayers[i]);
    MSG_WriteString(msg, footer->info.gametype);
    MSG_WriteString(msg, footer->info.mapname);
    MSG_WriteString(msg, footer->info.zmGameModeGroup);
    MSG_WriteString(msg, footer->info.zmStartLocation);
    MSG_WriteString(msg, footer->info.author);
    MSG_WriteString(msg, footer->info.name);
    MSG_WriteBits(msg, footer->info.nameChanged ? 1 : 0, 1);
    MSG_WriteString(msg, footer->info.description);
    MSG_WriteBits(msg, footer->info.descriptionChanged ? 1 : 0, 1);
    // The cast keeps the 32 bits, and the reader casts them back to unsigned: 3000000000 is
    // written as -1294967296 and read as 3000000000 again.
    MSG_WriteLong(msg, static_cast<int>(clip ? clip->creationTime : footer->info.creationTime));
    // An empty list still writes its count of 0, because the reader expects a count at this place
    // in both forms.
    const int players = clip ? 0 : footer->connectedPlayerCount;
    MSG_WriteLong(msg, players);
    for (int i = 0; i < players; ++i)
        Demo_WriteConnectedPlayer(msg, footer->connectedPlayers[i]);
    const int bookmarks = clip ? 0 : footer->bookmarkCount;
    MSG_WriteLong(msg, bookmarks);
    for (int i = 0; i < bookmarks; ++i)
        Demo_WriteBookmark(msg, footer->defaultBookmarks[i]);
    const int patches = clip ? 0 : footer->heliPatchCount;
    MSG_WriteLong(msg, patches);
    for (int i = 0; i < patches; ++i)
        Demo_WriteHeliPatch(msg, footer->heliPatches[i]);
}

bool Demo_ReadFooterFields(msg_t *msg, DemoFooter *footer)
{
    // Clearing first means that after an early refusal the fields not yet reached are zero instead
    // of holding an earlier footer.
    std::memset(footer, 0, sizeof(*footer));
    footer->version = MSG_ReadLong(msg);
    footer->startTime = MSG_ReadLong(msg);
    footer->endTime = MSG_ReadLong(msg);
    // Each count is checked against its array before its loop runs, so a damaged file cannot make
    // the loops write past the lists.
    if (!Demo_ReadCount(msg, DEMO_MAX_TAGGED_PLAYERS, &footer->info.taggedPlayerCount))
        return false;
    for (int i = 0; i < footer->info.taggedPlayerCount; ++i)
        footer->info.taggedPlayers[i] = MSG_ReadLong(msg);
    MSG_ReadString(msg, footer->info.gametype, sizeof(footer->info.gametype));
    MSG_ReadString(msg, footer->info.mapname, sizeof(footer->info.mapname));
    MSG_ReadString(msg, footer->info.zmGameModeGroup, sizeof(footer->info.zmGameModeGroup));
    MSG_ReadString(msg, footer->info.zmStartLocation, sizeof(footer->info.zmStartLocation));
    MSG_ReadString(msg, footer->info.author, sizeof(footer->info.author));
    MSG_ReadString(msg, footer->info.name, sizeof(footer->info.name));
    footer->info.nameChanged = static_cast<uint8_t>(MSG_ReadBits(msg, 1));
    MSG_ReadString(msg, footer->info.description, sizeof(footer->info.description));
    footer->info.descriptionChanged = static_cast<uint8_t>(MSG_ReadBits(msg, 1));
    footer->info.creationTime = static_cast<uint32_t>(MSG_ReadLong(msg));
    if (!Demo_ReadCount(msg, DEMO_MAX_CONNECTED_PLAYERS, &footer->connectedPlayerCount))
        return false;
    for (int i = 0; i < footer->connectedPlayerCount; ++i) {
        if (!Demo_ReadConnectedPlayer(msg, &footer->connectedPlayers[i]))
            return false;
    }
    if (!Demo_ReadCount(msg, DEMO_MAX_BOOKMARKS, &footer->bookmarkCount))
        return false;
    for (int i = 0; i < footer->bookmarkCount; ++i)
        footer->defaultBookmarks[i] = Demo_ReadBookmark(msg);
    if (!Demo_ReadCount(msg, DEMO_MAX_HELI_PATCHES, &footer->heliPatchCount))
        return false;
    for (int i = 0; i < footer->heliPatchCount; ++i) {
        if (!Demo_ReadHeliPatch(msg, &footer->heliPatches[i]))
            return false;
    }
    // Running out of data is tested once, at the end. That is enough because the checked counts
    // bound the loops; until this returns true the footer may be filled in part and should not be
    // used.
    return !msg->overflowed;
}
