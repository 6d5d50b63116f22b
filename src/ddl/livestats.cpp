// Reads of the player-stats blob, its decompression and the clan-tag allow list.
#include "ddl/livestats.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddl/ddl_runtime.h"
#include "qcommon/dvar.h"
#include "qcommon/netadr.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "universal/com_stringtable.h"
#include "win32/win_identity.h"
#include "ddl/livestats_storage.h"
#include "universal/q_shared.h"

const char *const LIVESTATS_DDL_NAME = "ddl_mp/stats.ddl";

// Looked up on each call, so the result can be null at one time and valid later.
const ddlDef_t *LiveStats_GetStatsDDL()
{
    return DDL_FindDef(LIVESTATS_DDL_NAME);
}

// Unpacks in place: buffer holds count compressed chunks on entry and must have room for
// LIVESTATS_BUFFER_SIZE bytes of output.
bool LiveStats_DecompressStats(uint8_t *buffer, int count)
{
    int size = count * LIVESTATS_CHUNK_SIZE;
    if (size <= 0)
        return false;
    // Keeps the copy below inside s_compressed when count asks for more chunks than fit.
    if (size > LIVESTATS_BUFFER_SIZE)
        size = LIVESTATS_BUFFER_SIZE;
    // The input is moved aside because the output overwrites it. This scratch space is shared by
    // all calls, so two must not run at once.
    static uint8_t s_compressed[LIVESTATS_BUFFER_SIZE];
    std::memcpy(s_compressed, buffer, size);
    return Com_ZlibDecompress(s_compressed, size, buffer, LIVESTATS_BUFFER_SIZE) > 0;
}

// One root member of the blob as an unsigned value.
static uint64_t LiveStats_ReadMember(const uint8_t *stats, const char *member)
{
    const ddlDef_t *ddl = LiveStats_GetStatsDDL();
    // The header check takes stats to be LIVESTATS_BUFFER_SIZE bytes long. A missing definition, a
    // mismatched header and an unknown member all give 0, the same as a stored zero.
    if (!ddl || !DDL_CheckBuffer(stats, LIVESTATS_BUFFER_SIZE, ddl))
        return 0;
    ddlState_t root;
    ddlState_t state;
    DDL_GetRootState(&root, ddl);
    if (!DDL_MoveToPath(&root, &state, 1, member))
        return 0;
    // DDL_GetUInt would cut a 64-bit member to its low 32 bits.
    if (DDL_GetType(&state) == DDL_INT64_TYPE)
        return static_cast<uint64_t>(DDL_GetInt64(&state, stats));
    return DDL_GetUInt(&state, stats);
}

uint64_t LiveStats_GetXuid(const uint8_t *stats)
{
    return LiveStats_ReadMember(stats, "PlayerXUID");
}

int LiveStats_GetRankXP(const uint8_t *stats)
{
    return static_cast<int>(LiveStats_ReadMember(stats, "rankxp"));
}

int LiveStats_GetPrestige(const uint8_t *stats)
{
    return static_cast<int>(LiveStats_ReadMember(stats, "plevel"));
}

// Decides by xuid alone; name is not consulted.
bool Live_IsAllowedClanTagUser(const char *name, uint64_t xuid)
{
    if (Com_GetClientPlatform() != CLIENT_PLATFORM_PC)
        return false;
    const StringTable *table = nullptr;
    StringTable_GetAsset("mp/gamertags.csv", &table);
    if (!table)
        return false;
    // The largest 64-bit number has 20 digits, so it fits with its terminator.
    char id[32];
    std::snprintf(id, sizeof(id), "%" PRIu64, xuid);
    // Column 1 is matched against the xuid written as decimal text.
    const int row = StringTable_FindRowForValue(table, 1, id);
    if (row < 0)
        return false;
    // Text that is not a number converts to 0 and is therefore refused.
    const int allowed = std::atoi(StringTable_GetColumnValueForRow(table, row, 2));
    return allowed == 1 || allowed == 2;
}

bool LiveStorage_DoWeHavePlaylists()
{
    return false;
}

int LiveStorage_GetFFOTDVersion()
{
    return 0;
}

bool LiveStats_AreStatsTracked()
{
    // Zombies counts any online game outside theater mode; the other modes need a public online
    // game.
    if (Com_SessionMode_IsZombiesGame())
        return Com_SessionMode_IsOnlineGame() && !Com_GameMode_IsMode(GAMEMODE_THEATER);
    return Com_SessionMode_IsPublicOnlineGame();
}

namespace {

constexpr int MAX_GAMETYPES = 64;

const ddlStructDef_t *GameTypesStruct()
{
    ddlState_t root;
    if (!LiveStats_GetStatsDDLState(&root))
        return nullptr;
    const ddlDef_t *def = root.ddlDef;
    const ddlStructDef_t &top = def->structList[0];
    for (int i = 0; i < top.memberCount; ++i) {
        const ddlMemberDef_t &member = top.members[i];
        // The bounds test guards the structList access that follows.
        if (member.type == DDL_STRUCT_TYPE && !I_stricmp(member.name, "gametypeStats") && member.externalIndex >= 0 &&
            member.externalIndex < def->structCount)
            return &def->structList[member.externalIndex];
    }
    return nullptr;
}

} // namespace

int LiveStats_GetGametypeIndex(const char *name)
{
    const ddlStructDef_t *types = GameTypesStruct();
    // The null tests sit in the loop condition, so a missing name or definition falls through to
    // -1.
    for (int i = 0; name && types && i < types->memberCount && i < MAX_GAMETYPES; ++i) {
        if (!I_stricmp(types->members[i].name, name))
            return i;
    }
    return -1;
}

const char *LiveStats_GetGametypeName(int index)
{
    const ddlStructDef_t *types = GameTypesStruct();
    // Accepts the same range the name search can return, so each index found there has a name
    // here.
    if (!types || index < 0 || index >= types->memberCount || index >= MAX_GAMETYPES)
        return nullptr;
    return types->members[index].name;
}

void LiveStats_GameHistoryStartMatch(int, int)
{
}

void LiveStats_GameHistoryFinishMatch(int, const int *, float)
{
}
