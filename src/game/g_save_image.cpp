/*
 * Checks the image of a migrated match and restores the first part of the level from it.
 * G_LoadGame drives the work: it opens the body in the migration buffer, has G_PreLoadGame check
 * the header, then reads dvars, config strings and client fields in stored order. The body is read
 * as a stream, so each reader must consume exactly what was written, and sentinel blocks between
 * sections catch a slip. The model table is built last, from the restored config strings, and
 * serves later index lookups.
 */
#include "game/g_save_image.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_state.h"
#include "game/g_main.h"
#include "game/g_csindex.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/crc.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_blocks.h"
#include "qcommon/net_oob.h"
#include "clientscript/scr_stringlist.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_migration.h"
#include "universal/assertive.h"

namespace {

// The one save there is. G_LoadGame expects its header to be filled in and sets up the memory file
// from it.
SaveGame s_saveGame;
// Indexed by the old host's model index; an empty config string gives 0.
int s_modelRemap[SAVE_MODEL_REMAP_SIZE];

enum : int {
    SAVE_ERROR_TEXT_MAX = 511,
    SAVE_ZOMBIES_SKIPPED_CONFIGSTRING = 1060,
    SAVE_CLIENT_FIELD_HEADER_INTS = 3,
    SAVE_NETFIELD_OFFSET_MAX = CLIENT_FIELD_SET_MAX_WORDS * CLIENT_FIELD_SET_COUNT,
};

// Header errors end with the image's own text; the whole message is cut at 511 characters.
[[gnu::format(printf, 1, 2)]] void G_SaveHeaderError(const char *format, ...)
{
    char message[SAVE_ERROR_TEXT_MAX + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    // The finished message goes through "%s" so that a percent sign in the image's text is not
    // read as a format.
    Com_Error(ERR_DROP, "%s", message);
}

// The header's text, terminated whatever the image holds.
const char *G_SaveHeaderText(const save_header_t *header)
{
    // Static, so the next call overwrites the result. The extra byte takes the zero when the text
    // fills all 400 bytes.
    static char text[SAVE_HEADER_TEXT_SIZE + 1];
    std::memcpy(text, header->text, SAVE_HEADER_TEXT_SIZE);
    text[SAVE_HEADER_TEXT_SIZE] = 0;
    return text;
}

} // namespace

void G_LoadConfigstrings(MemoryFile *memFile, int first, int count)
{
    ASSERT(first + count <= MAX_CONFIGSTRINGS);
    ASSERT(!SV_Loaded());
    // The flag is off while the strings are set and is put back afterwards, also ahead of the
    // refusal of a bad length, which does not come back here.
    const int restarting = sv.restarting;
    sv.restarting = 0;
    static char text[SAVE_CONFIGSTRING_MAX_LEN];
    for (int index = first; index < first + count; ++index) {
        // Nothing is read for this slot: in a zombies game the stream goes from string 1059
        // straight to 1061, and reading a length here would shift all that follows.
        if (Com_SessionMode_IsZombiesGame() && index == SAVE_ZOMBIES_SKIPPED_CONFIGSTRING)
            continue;
        uint16_t length = 0;
        MemFile_ReadData(memFile, sizeof(length), &length);
        // A length of 2047 still leaves room for the zero at text[2047]; 2048 is refused.
        if (length >= SAVE_CONFIGSTRING_MAX_LEN) {
            sv.restarting = restarting;
            G_SaveBad();
        }
        MemFile_ReadData(memFile, length, text);
        text[length] = 0;
        SV_SetConfigstring(index, text);
    }
    sv.restarting = restarting;
}

namespace {

void G_LoadClientField(MemoryFile *memFile, int set)
{
    char name[SAVE_CLIENT_FIELD_NAME_MAX];
    G_SaveReadShortText(memFile, SAVE_CLIENT_FIELD_NAME_MAX, name);
    const int32_t version = MemFile_ReadInt(memFile);
    const int32_t bits = MemFile_ReadInt(memFile);
    const int32_t type = MemFile_ReadInt(memFile);
    const int32_t scriptCallback = MemFile_ReadInt(memFile);
    // The range is read for integer fields too, although just the float registration uses it, to
    // keep the stream in step.
    float range[2];
    MemFile_ReadData(memFile, sizeof(range), range);
    const bool hostOnly = G_SaveReadByte(memFile) != 0;
    const bool callbackOnZero = MemFile_ReadInt(memFile) != 0;
    if (bits < 1 || bits > CLIENT_FIELD_WORD_BITS || (type != CLIENT_FIELD_TYPE_INT && type != CLIENT_FIELD_TYPE_FLOAT))
        G_SaveBad();
    if (type == CLIENT_FIELD_TYPE_FLOAT)
        BG_RegisterClientFieldFloat(set, name, version, bits, type, scriptCallback, hostOnly, callbackOnZero, range[0],
                                    range[1]);
    else
        BG_RegisterClientField(set, name, version, bits, type, scriptCallback, hostOnly, callbackOnZero);
}

void G_LoadClientFieldSets(MemoryFile *memFile)
{
    BG_InitClientFields();
    for (int i = 0; i < SAVE_CLIENT_FIELD_HEADER_INTS; ++i)
        MemFile_ReadInt(memFile);
    for (int set = 0; set < CLIENT_FIELD_SET_COUNT; ++set) {
        // The limit is exclusive, so the 1 added lets a full set through.
        const int count = G_SaveReadBounded(memFile, CLIENT_FIELD_SET_MAX_FIELDS + 1);
        for (int i = 0; i < count; ++i)
            G_LoadClientField(memFile, set);
    }
    // The word layout is recomputed here; the old host's offsets are only checked for size.
    const int offsets = G_SaveReadBounded(memFile, SAVE_NETFIELD_OFFSET_MAX + 1);
    // Two ints are stored per offset: a count of 5 skips 10 ints.
    for (int i = 0; i < offsets * 2; ++i)
        MemFile_ReadInt(memFile);
    BG_FinalizeClientFields();
}

// The registry is the game's, read before the game's start points the shared state at it.
void G_LoadClientFields(MemoryFile *memFile)
{
    // The pointer is put back on both ways out; an error would otherwise leave the shared state
    // pointing at level_bgs.
    bgs_t *previous = bgs;
    bgs = &level_bgs;
    try {
        G_LoadClientFieldSets(memFile);
    } catch (...) {
        bgs = previous;
        throw;
    }
    bgs = previous;
}

// Must run before G_BuildModelRemap, which reads the config strings set here. The first two ints
// are skipped and the third is the level time. Reads past the end are caught by the overflow check
// at the end.
void G_LoadLevelHeader(MemoryFile *memFile, int *levelTime)
{
    MemFile_StartSegment(memFile, SAVE_SEGMENT_LEVEL);
    MemFile_ReadInt(memFile);
    MemFile_ReadInt(memFile);
    *levelTime = MemFile_ReadInt(memFile);
    G_LoadConfigstrings(memFile, 0, MAX_CONFIGSTRINGS);
    G_SaveReadSentinel(memFile, SAVE_SENTINEL_CONFIGSTRINGS);
    G_LoadClientFields(memFile);
    G_SaveReadSentinel(memFile, SAVE_SENTINEL_CLIENT_FIELDS);
    MemFile_StartSegment(memFile, -1);
    G_SaveCheckOverflow(memFile);
}

} // namespace

// If the old host had a model at 7 and this server numbers it 9, entry 7 becomes 9.
void G_BuildModelRemap()
{
    char name[1024];
    for (int i = 0; i < SAVE_MODEL_REMAP_SIZE; ++i) {
        SV_GetConfigstring(CS_MODELS + i, name, sizeof(name));
        s_modelRemap[i] = name[0] ? G_ModelIndex(name) : 0;
    }
}

SaveGame *SaveMemory_GetSave(int index)
{
    return index == 0 ? &s_saveGame : nullptr;
}

void G_StartHistorySegment(SaveGame *save, int segment)
{
    MemFile_StartSegment(SaveMemory_GetMemoryFile(save), segment);
}

MemoryFile *SaveMemory_GetMemoryFile(SaveGame *save)
{
    ASSERT(save);
    return &save->memFile;
}

uint32_t SaveMemory_CalculateChecksum(const SaveGame *save)
{
    ASSERT(save);
    ASSERT(save->memFile.buffer);
    // Covers the first bodySize bytes of the body and not the header, so the memory file has to be
    // opened first.
    return CRC32_Update(save->memFile.buffer, save->header.bodySize, 0);
}

void G_PreLoadGame(const save_header_t *header, SaveGame *save)
{
    const char *text = G_SaveHeaderText(header);
    if (header->version != SAVE_VERSION)
        G_SaveHeaderError("\x15G_PreLoadGame: savegame is wrong version (%i, should be %i)\n%s", header->version,
                          SAVE_VERSION, text);
    // A stored 2078 splits into major 2078 and minor 0 and passes; 67614 (65536 + 2078) gives
    // minor 1 and is refused.
    const int major = static_cast<int>(header->networkProtocol & 0xFFFF);
    const int minor = static_cast<int>(header->networkProtocol >> 16);
    if (major != SAVE_PROTOCOL_MAJOR || minor != SAVE_PROTOCOL_MINOR)
        G_SaveHeaderError(
            "\x15G_PreLoadGame: savegame has wrong network protocol version (%i.%i, should be %i.%i)\n%s", major,
            minor, SAVE_PROTOCOL_MAJOR, SAVE_PROTOCOL_MINOR, text);
    const uint32_t checksum = SaveMemory_CalculateChecksum(save);
    if (checksum != header->checksum)
        G_SaveHeaderError("\x15G_PreLoadGame: savegame has wrong checksum (%i, should be %i)\n%s",
                          static_cast<int>(checksum), static_cast<int>(header->checksum), text);
}

// The header is checked before anything of this server changes.
int G_LoadGame(SaveGame **saveOut)
{
    G_UnloadForSavedGame(false);
    SaveGame *save = SaveMemory_GetSave(0);
    *saveOut = save;
    save_header_t *header = &save->header;
    // The checksum and all later reads rely on bodySize, so it must be positive and fit the
    // migration buffer before the memory file is opened.
    if (header->bodySize <= 0 || header->bodySize > Migration_GetBufferSize() || !Migration_GetBuffer())
        G_SaveBad();
    MemFile_InitForReading(&save->memFile, header->bodySize, static_cast<uint8_t *>(Migration_GetBuffer()), true);
    G_PreLoadGame(header, save);
    SV_SetMigrationCount(header->migrateCount);
    MemoryFile *memFile = &save->memFile;
    MemFile_StartSegment(memFile, 0);
    Dvar_LoadDvarsAsSaved(memFile);
    G_SaveReadSentinel(memFile, SAVE_SENTINEL_DVARS);
    // Loading the saved dvars can mark this one as modified; the mark is cleared so the restored
    // value does not count as a new change.
    Dvar_ClearModified(com_maxclients);
    int levelTime = 0;
    G_LoadLevelHeader(memFile, &levelTime);
    G_BuildModelRemap();
    return levelTime;
}

uint8_t G_SaveReadByte(MemoryFile *memFile)
{
    uint8_t value = 0;
    MemFile_ReadData(memFile, sizeof(value), &value);
    return value;
}

void G_SaveReadSentinel(MemoryFile *memFile, int id)
{
    int matched = 0;
    // The overflow flag is tested after each read, so an int fetched past the end is not counted
    // even if it equals the id. If a section's reader stopped one int early, the first int here is
    // normally not the id and the error reports 0 matches.
    while (matched < SAVE_SENTINEL_INTS && MemFile_ReadInt(memFile) == id && !memFile->memoryOverflow)
        ++matched;
    if (matched != SAVE_SENTINEL_INTS) {
        Com_Error(ERR_DROP, "Save data misalignment.  Read %i ints from sentinel block %i.\n", matched, id);
        return;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Save data is aligned at : %i\n", id);
}

int32_t G_SaveReadBounded(MemoryFile *memFile, int32_t limit)
{
    const int32_t value = MemFile_ReadInt(memFile);
    if (value < 0 || value >= limit)
        G_SaveBad();
    return value;
}

void G_SaveReadShortText(MemoryFile *memFile, int limit, char *buffer)
{
    const int length = G_SaveReadByte(memFile);
    // The check comes before the text is read and keeps a byte for the zero: with a limit of 128
    // the longest name is 127. The buffer must hold limit bytes.
    if (length >= limit)
        G_SaveBad();
    MemFile_ReadData(memFile, length, buffer);
    buffer[length] = 0;
}

void G_SaveBad()
{
    // Callers rely on this not returning: they use the refused value as an index or length right
    // after the call.
    Com_Error(ERR_DROP, "GAME_ERR_SAVEGAME_BAD");
}

void G_SaveCheckOverflow(MemoryFile *memFile)
{
    if (memFile->memoryOverflow)
        Com_Error(ERR_DROP, "\x15The save file has become corrupted.\n");
}

int G_SaveRemapModel(int oldIndex)
{
    if (oldIndex < 0 || oldIndex >= SAVE_MODEL_REMAP_SIZE)
        G_SaveBad();
    return s_modelRemap[oldIndex];
}
