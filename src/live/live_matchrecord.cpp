/*
 * Builds the record of one match in a single static buffer whose members are found by name through
 * DDL states. MatchRecord_Init opens it and MatchRecord_End hands it to the event log and clears
 * it; in between, game events look up a root member, a client's entry or a zombies round and write
 * there. Integer and float writes pick their encoding by the member's type, and a failed lookup
 * writes nothing. Client slots are mapped to positions in "players", so a slot can change hands
 * without touching the entry of the player who left.
 */
#include "live/live_matchrecord.h"

#include <cstring>
#include <ctime>

#include "ddl/ddl_runtime.h"
#include "ddl/livestats_storage.h"
#include "live/live_eventlog.h"
#include "live/live_fileshare.h"
#include "qcommon/com_print.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "server/server.h"
#include "server/sv_stats.h"

namespace {
enum : int {
    MATCHRECORD_MAX_SIZE = 65536,
    MATCHRECORD_NO_ENTRY = -1,
    MEDAL_MAX = 255,
};
const char *const MATCHRECORD_DDL_MP = "ddl_mp/matchrecord.ddl";
const char *const MATCHRECORD_DDL_ZM = "ddl_zm/matchrecord.ddl";

struct MatchRecordState {
    // Null means that no record is open. The buffer, size and entry count mean something only
    // while this is set.
    const ddlDef_t *def;
    int size;
    // The entry of each client slot, MATCHRECORD_NO_ENTRY while it has none.
    int entries[MAX_CLIENTS];
    // The next free position in "players". It only grows while a record is open, so a player who
    // leaves and comes back gets a second entry and the first one stays.
    int entryCount;
    uint8_t buffer[MATCHRECORD_MAX_SIZE];
};
} // namespace

static MatchRecordState s_record;

// The buffer keeps its old bytes: with def null they are not read, and MatchRecord_Init lays the
// buffer out again. Before the first call the static entries are 0, not MATCHRECORD_NO_ENTRY, but
// the null def already blocks every use of them.
static void MatchRecord_Clear()
{
    s_record.def = nullptr;
    s_record.size = 0;
    s_record.entryCount = 0;
    for (int &entry : s_record.entries)
        entry = MATCHRECORD_NO_ENTRY;
}

void MatchRecord_Init()
{
    // Comes before the session test, so a finished online record is still handed over when the
    // next match is offline. It also sets all slots to MATCHRECORD_NO_ENTRY for the new match.
    MatchRecord_End();
    if (!Com_SessionMode_IsOnlineGame())
        return;
    const ddlDef_t *def = DDL_FindDef(Com_SessionMode_IsZombiesGame() ? MATCHRECORD_DDL_ZM : MATCHRECORD_DDL_MP);
    if (!def)
        return;
    const int size = DDL_GetBufferSize(def);
    // A layout of exactly 65536 bytes fits. A larger one returns before def is set, so there is no
    // record at all rather than a write past the buffer.
    if (size > MATCHRECORD_MAX_SIZE) {
        Com_PrintError(CON_CHANNEL_MATCHRECORD, "The match record needs %d bytes; it holds %d\n", size,
                       static_cast<int>(MATCHRECORD_MAX_SIZE));
        return;
    }
    DDL_InitBuffer(s_record.buffer, size, def);
    s_record.def = def;
    s_record.size = size;
}

bool MatchRecord_Exists()
{
    return s_record.def != nullptr;
}

void MatchRecord_End()
{
    // The event has to be logged before the clear, which forgets def and size. A null result only
    // prints a message; the record is dropped either way.
    if (s_record.def && Live_RecordBinaryEvent(0, MATCHRECORD_EVENT_CATEGORY, s_record.buffer, s_record.size).isNull())
        Com_Printf(CON_CHANNEL_MATCHRECORD, "MatchRecord: not signed in, the record of the match is not kept\n");
    MatchRecord_Clear();
}

// An integer into the member at the state, by the member's type.
static bool MatchRecord_WriteInt(const ddlState_t &state, int64_t value)
{
    switch (DDL_GetType(&state)) {
    case DDL_BYTE_TYPE:
    case DDL_SHORT_TYPE:
    case DDL_UINT_TYPE:
    case DDL_INT_TYPE:
    case DDL_ENUM_TYPE:
        return DDL_SetUInt(&state, static_cast<uint32_t>(value), s_record.buffer);
    case DDL_INT64_TYPE:
        return DDL_SetInt64(&state, value, s_record.buffer);
    case DDL_FLOAT_TYPE:
        return DDL_SetFloat(&state, static_cast<float>(value), s_record.buffer);
    case DDL_FIXEDPOINT_TYPE:
        return DDL_SetFixedPoint(&state, static_cast<float>(value), s_record.buffer);
    // A member of another type is left as it is and the caller gets false.
    default:
        return false;
    }
}

// Only DDL_INT_TYPE gets its sign back. MatchRecord_WriteInt passes -1 to such a member as
// 0xFFFFFFFF, and the cast here turns that into -1 again, while the same bits in a DDL_UINT_TYPE
// member read as 4294967295.
static int64_t MatchRecord_ReadInt(const ddlState_t &state)
{
    const int type = DDL_GetType(&state);
    if (type == DDL_INT64_TYPE)
        return DDL_GetInt64(&state, s_record.buffer);
    if (type == DDL_INT_TYPE)
        return static_cast<int32_t>(DDL_GetUInt(&state, s_record.buffer));
    return DDL_GetUInt(&state, s_record.buffer);
}

// Integer members are refused, not rounded: the float path writes only to float and fixed-point
// members.
static bool MatchRecord_WriteFloat(const ddlState_t &state, float value)
{
    switch (DDL_GetType(&state)) {
    case DDL_FLOAT_TYPE:
        return DDL_SetFloat(&state, value, s_record.buffer);
    case DDL_FIXEDPOINT_TYPE:
        return DDL_SetFixedPoint(&state, value, s_record.buffer);
    default:
        return false;
    }
}

// The test of def makes this the gate for root access: MatchRecord_SetRootInt,
// MatchRecord_GetMapID and the like can be called with no record open and fail here, before the
// buffer is touched.
static bool MatchRecord_RootMember(const char *member, ddlState_t *state)
{
    if (!s_record.def || !member)
        return false;
    ddlState_t root;
    DDL_GetRootState(&root, s_record.def);
    return DDL_MoveToName(&root, member, state);
}

// The state of the client's entry in "players"; false without an entry.
static bool MatchRecord_PlayerEntry(int clientNum, ddlState_t *entry)
{
    // The range tests must stand before the table lookup, which would otherwise read outside
    // entries.
    if (!s_record.def || clientNum < 0 || clientNum >= MAX_CLIENTS ||
        s_record.entries[clientNum] == MATCHRECORD_NO_ENTRY)
        return false;
    ddlState_t players;
    // DDL_MoveToName takes an array position as text too, so position 3 is reached with the name
    // "3".
    char index[16];
    std::snprintf(index, sizeof(index), "%d", s_record.entries[clientNum]);
    return MatchRecord_RootMember("players", &players) && DDL_MoveToName(&players, index, entry);
}

static bool MatchRecord_PlayerMember(int clientNum, const char *member, ddlState_t *state)
{
    ddlState_t entry;
    return member && MatchRecord_PlayerEntry(clientNum, &entry) && DDL_MoveToName(&entry, member, state);
}

bool MatchRecord_HasPlayerEntry(int clientNum)
{
    ddlState_t entry;
    return MatchRecord_PlayerEntry(clientNum, &entry);
}

void MatchRecord_PlayerEnteredMatch(int clientNum)
{
    // The test against svs.clientCount protects the read of svs.clients below. A client that
    // already has an entry is left alone, so a repeated call keeps its first start time.
    if (!s_record.def || clientNum < 0 || clientNum >= MAX_CLIENTS || clientNum >= svs.clientCount ||
        s_record.entries[clientNum] != MATCHRECORD_NO_ENTRY)
        return;
    // A record whose "players" array is full keeps the players it has.
    ddlState_t players;
    ddlState_t next;
    char index[16];
    std::snprintf(index, sizeof(index), "%d", s_record.entryCount);
    if (!MatchRecord_RootMember("players", &players) || !DDL_MoveToName(&players, index, &next))
        return;
    // Counted only after the position was found, so a full array uses up no number and
    // MatchRecord_GetDemoTags, which walks up to entryCount, visits no position that was never
    // handed out.
    s_record.entries[clientNum] = s_record.entryCount++;
    ddlState_t member;
    if (DDL_MoveToName(&next, "xuid", &member))
        MatchRecord_WriteInt(member, static_cast<int64_t>(svs.clients[clientNum].xuid));
    if (DDL_MoveToName(&next, "UTCStartTime", &member))
        MatchRecord_WriteInt(member, LiveStorage_GetUTCTime());
}

// The leave time is written first because the lookup goes through the slot's entry, which is
// released next. After that, stat calls for the slot find nothing until another player enters
// there.
void MatchRecord_PlayerLeft(int clientNum, const char *)
{
    ddlState_t member;
    if (MatchRecord_PlayerMember(clientNum, "UTCLeaveTime", &member))
        MatchRecord_WriteInt(member, LiveStorage_GetUTCTime());
    // Tested again because the failed lookup above does not end the function for a client number
    // out of range.
    if (clientNum >= 0 && clientNum < MAX_CLIENTS)
        s_record.entries[clientNum] = MATCHRECORD_NO_ENTRY;
}

// Reads the open record without changing it, so it must run before MatchRecord_End clears the size
// and def.
int MatchRecord_GetSummaryData(int controller, uint8_t *out, int outSize)
{
    if (!s_record.def || !out || outSize <= 0)
        return 0;
    if (LiveStorage_IsFileShareReadRunning(controller)) {
        Com_PrintError(CON_CHANNEL_MATCHRECORD, "Content Server already in use - cannot upload match data\n");
        return 0;
    }
    const int size = Com_ZlibCompress(s_record.buffer, s_record.size, out, outSize);
    if (size <= 0)
        Com_PrintError(CON_CHANNEL_MATCHRECORD, "Match data of %d bytes does not fit the %d bytes of the summary\n",
                       s_record.size, outSize);
    return size > 0 ? size : 0;
}

// Goes by position in "players" and not by client slot, so players who have left are tagged as
// well. With no record open it succeeds and adds nothing.
bool MatchRecord_GetDemoTags(LiveFileShareSearchTag *tags, int *count, int maxTags)
{
    enum : int { MATCHRECORD_TAG_PLAYER = 8 };
    ddlState_t players;
    if (!MatchRecord_RootMember("players", &players))
        return true;
    char index[16];
    for (int i = 0; i < s_record.entryCount; ++i) {
        ddlState_t entry;
        ddlState_t xuid;
        std::snprintf(index, sizeof(index), "%d", i);
        if (!DDL_MoveToName(&players, index, &entry) || !DDL_MoveToName(&entry, "xuid", &xuid))
            continue;
        // Tested before each add. With maxTags 10 and 8 tags already held, two players fit; a
        // third makes the result false, and the two added stay in the list.
        if (*count >= maxTags)
            return false;
        LiveFileShare_AddSearchTag(MATCHRECORD_TAG_PLAYER, MatchRecord_ReadInt(xuid), count, tags, maxTags);
    }
    return true;
}

int MatchRecord_GetMapID()
{
    ddlState_t state;
    return MatchRecord_RootMember("mapID", &state) ? static_cast<int>(MatchRecord_ReadInt(state)) : 0;
}

bool MatchRecord_HasHeatMapData()
{
    ddlState_t state;
    return MatchRecord_RootMember("heatMapDataGenerated", &state) && MatchRecord_ReadInt(state) == 1;
}

bool MatchRecord_SetRootInt(const char *member, int64_t value)
{
    ddlState_t state;
    return MatchRecord_RootMember(member, &state) && MatchRecord_WriteInt(state, value);
}

bool MatchRecord_IncrementHeaderStat(const char *member, int amount)
{
    ddlState_t state;
    // The sum is made in 64 bits and narrowed only by the write: 4294967295 plus 1 in a
    // DDL_UINT_TYPE member is passed on as 0. A negative amount subtracts.
    return MatchRecord_RootMember(member, &state) && MatchRecord_WriteInt(state, MatchRecord_ReadInt(state) + amount);
}

bool MatchRecord_SetPlayerStat(int clientNum, const char *statName, int value)
{
    ddlState_t state;
    return MatchRecord_PlayerMember(clientNum, statName, &state) && MatchRecord_WriteInt(state, value);
}

void MatchRecord_IncrementPlayerStat(int clientNum, const char *statName, int amount)
{
    ddlState_t state;
    if (MatchRecord_PlayerMember(clientNum, statName, &state))
        MatchRecord_WriteInt(state, MatchRecord_ReadInt(state) + amount);
}

void MatchRecord_RecordMedal(int clientNum, const char *medal)
{
    ddlState_t medals;
    ddlState_t counter;
    // The medal's name is itself the member's name under "medals", so a medal the layout does not
    // list is ignored.
    if (!medal || !MatchRecord_PlayerMember(clientNum, "medals", &medals) || !DDL_MoveToName(&medals, medal, &counter))
        return;
    const int64_t count = MatchRecord_ReadInt(counter);
    // Tested before adding, so 254 becomes 255 and further medals write nothing.
    if (count < MEDAL_MAX)
        MatchRecord_WriteInt(counter, count + 1);
}

void MatchRecord_RecordKillstreakEvent(int, int)
{
}

void MatchRecord_RecordKillstreakEndEvent(int, int)
{
}

void MatchRecord_RecordGameEvent(int, const char *)
{
}

void MatchRecord_RecordKillModifier(int, const char *)
{
}

void MatchRecord_RecordLoadout(int, const MatchRecordLoadout &)
{
}

void MatchRecord_RecordMultikill(int, int)
{
}

void MatchRecord_RecordWeaponStat(int, int, uint32_t, const char *, int)
{
}

void MatchRecord_RecordPlayerDeathZombies(int)
{
}

void MatchRecord_RecordPlayerDownZombies(int, uint32_t)
{
}

void MatchRecord_RecordPlayerSpawn(int, int)
{
}

void MatchRecorder_AddHitLocation(int, int)
{
}

void MatchRecorder_AddKill(int, int, const char *, int)
{
}

namespace {

// Seconds east of UTC of the server's time zone.
int64_t TimeZoneOffset()
{
    // tm_gmtoff includes daylight saving in force now: two hours ahead of UTC gives 7200, five
    // hours behind gives -18000. If the conversion fails, the offset counts as 0.
    const time_t now = time(nullptr);
    tm local = {};
    return localtime_r(&now, &local) ? static_cast<int64_t>(local.tm_gmtoff) : 0;
}

bool WriteMember(const ddlState_t &from, const char *member, int64_t value)
{
    ddlState_t state;
    return DDL_MoveToName(&from, member, &state) && MatchRecord_WriteInt(state, value);
}

// On failure the value is left untouched, so callers set a default before the call, as
// MatchRecord_EndPlayer does with a start of 0.
bool ReadMember(const ddlState_t &from, const char *member, int64_t *value)
{
    ddlState_t state;
    if (!DDL_MoveToName(&from, member, &state))
        return false;
    *value = MatchRecord_ReadInt(state);
    return true;
}

bool MoveToIndex(const ddlState_t &from, const char *array, int64_t index, ddlState_t *entry)
{
    ddlState_t list;
    // The longest 64-bit decimal has 20 characters with its sign, so 24 bytes hold it and the
    // terminator.
    char name[24];
    std::snprintf(name, sizeof(name), "%lld", static_cast<long long>(index));
    return DDL_MoveToName(&from, array, &list) && DDL_MoveToName(&list, name, entry);
}

// The entry of the current zombies round; false (printed) when the record has none there.
bool CurrentZombieRound(ddlState_t *round)
{
    // Callers test s_record.def first, because the root state is taken from it here without a
    // check.
    ddlState_t root;
    DDL_GetRootState(&root, s_record.def);
    int64_t current = 0;
    // The counter is used directly as the position: 0 selects the first entry of "rounds" and 5
    // the sixth.
    if (ReadMember(root, "numZombieRounds", &current) && MoveToIndex(root, "rounds", current, round))
        return true;
    Com_PrintError(CON_CHANNEL_MATCHRECORD, "Unable to navigate to correct leaf in matchrecorder\n");
    return false;
}

bool RoundHasPlayer(const ddlState_t &round, int64_t count, int64_t xuid)
{
    for (int64_t i = 0; i < count; ++i) {
        ddlState_t player;
        int64_t held = 0;
        if (MoveToIndex(round, "player", i, &player) && ReadMember(player, "xuid", &held) && held == xuid)
            return true;
    }
    return false;
}

// The integer stat "statValue" of the client's player stats; 0 where the layout lacks it.
int PlayerStatValue(int clientNum, const char *stat)
{
    ddlState_t state;
    return LiveStats_MoveToPlayerStat(&state, stat, "statValue") ? SV_GetClientStatInt(clientNum, &state) : 0;
}

void CopyStatFloat(int clientNum, const ddlState_t &entry, const char *name)
{
    ddlState_t root;
    ddlState_t stat;
    ddlState_t member;
    // Two layouts are in play: stat points into the player's stats and member into the record
    // entry, so the states cannot be exchanged. A name lacking in either one skips the copy.
    if (LiveStats_GetStatsDDLState(&root) && DDL_MoveToName(&root, name, &stat) &&
        DDL_MoveToName(&entry, name, &member))
        MatchRecord_WriteFloat(member, SV_GetClientStatFloat(clientNum, &stat));
}

} // namespace

void MatchRecord_StartMatch()
{
    if (!s_record.def || !Com_SessionMode_IsOnlineGame())
        return;
    if (!Com_SessionMode_IsZombiesGame()) {
        ddlState_t start;
        // A start count of 0 means not taken yet, so a later call keeps the first snapshot. If
        // "playerCount" was 0 as well, 0 is stored and the next call tries again.
        if (MatchRecord_RootMember("playerCountStart", &start) && MatchRecord_ReadInt(start) == 0) {
            ddlState_t count;
            const int64_t players = MatchRecord_RootMember("playerCount", &count) ? MatchRecord_ReadInt(count) : 0;
            MatchRecord_WriteInt(start, players);
            MatchRecord_SetRootInt("playerCountJoined", 0);
            Com_Printf(CON_CHANNEL_DONT_FILTER, "MatchRecord: %i players at start of match\n",
                       static_cast<int>(players));
        }
        MatchRecord_SetRootInt("isWager", Com_GameMode_IsMode(GAMEMODE_WAGER_MATCH));
        MatchRecord_SetRootInt("teamCount", Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT));
    }
    // Unlike the player count, this is written on each call, so a repeated start moves the time
    // forward.
    MatchRecord_SetRootInt("UTCStartTime", LiveStorage_GetUTCTime());
    MatchRecord_SetRootInt("utcOffset", TimeZoneOffset());
}

// Needs the client's entry, so it has to run before MatchRecord_PlayerLeft releases the slot.
void MatchRecord_EndPlayer(int clientNum)
{
    ddlState_t entry;
    if (!Com_SessionMode_IsOnlineGame() || !MatchRecord_PlayerEntry(clientNum, &entry))
        return;
    // One clock reading serves both members, so the leave time minus the start time equals the
    // play time: a start of 1000 and a reading of 1600 store 600.
    const int64_t now = LiveStorage_GetUTCTime();
    int64_t start = 0;
    ReadMember(entry, "UTCStartTime", &start);
    WriteMember(entry, "UTCLeaveTime", now);
    WriteMember(entry, "UTCMatchPlayTime", now - start);
    if (!Com_SessionMode_IsZombiesGame()) {
        WriteMember(entry, "xp_end", PlayerStatValue(clientNum, "RANKXP"));
        WriteMember(entry, "rankAtEnd", PlayerStatValue(clientNum, "RANK"));
    }
    CopyStatFloat(clientNum, entry, "skill_rating");
    CopyStatFloat(clientNum, entry, "skill_variance");
}

// This also moves the current round: the round functions below write to the entry this number
// selects.
void MatchRecord_SetNumZombieRounds(int rounds)
{
    MatchRecord_SetRootInt("numZombieRounds", rounds);
}

void MatchRecord_ZombieRoundStart(int levelSeconds)
{
    ddlState_t round;
    if (!s_record.def || !CurrentZombieRound(&round))
        return;
    WriteMember(round, "roundStart", levelSeconds);
    int64_t count = 0;
    // Starts from the players already listed, so a second start of the same round only appends
    // those who are new.
    ReadMember(round, "numPlayers", &count);
    for (int i = 0; i < svs.clientCount && i < MAX_CLIENTS; ++i) {
        // Cast to signed because RoundHasPlayer compares it with the signed value read back from
        // the record.
        const int64_t xuid = static_cast<int64_t>(svs.clients[i].xuid);
        if (svs.clients[i].header.state < CS_ACTIVE || RoundHasPlayer(round, count, xuid))
            continue;
        ddlState_t player;
        if (!MoveToIndex(round, "player", count, &player) || !WriteMember(player, "xuid", xuid)) {
            Com_PrintError(CON_CHANNEL_MATCHRECORD, "Unable to navigate to correct leaf in matchrecorder\n");
            // Leaves only the loop: the count below is still written, so the players stored before
            // the failure remain part of the list.
            break;
        }
        // Raising the count at once gives the next player a fresh position and lets RoundHasPlayer
        // see this one. With 2 listed, a new player goes to position 2 and the count becomes 3.
        ++count;
    }
    WriteMember(round, "numPlayers", count);
}

void MatchRecord_ZombieRoundEnd(int levelSeconds)
{
    ddlState_t round;
    if (!s_record.def || !CurrentZombieRound(&round))
        return;
    WriteMember(round, "roundEnd", levelSeconds);
    // Must follow the write of the end time, since raising the counter changes which round is
    // current. At 4, entry 4 gets its end time and the counter then selects entry 5.
    MatchRecord_IncrementHeaderStat("numZombieRounds", 1);
}

void MatchRecord_ZombieEndGameSummary(const char *gameTypeGroup, const char *gametype, const char *mapLocation,
                                      int roundEnd, int levelSeconds)
{
    if (!s_record.def)
        return;
    const struct {
        const char *member;
        const char *value;
    } texts[] = {{"mapLocation", mapLocation}, {"gametype", gametype}, {"gameTypeGroup", gameTypeGroup}};
    // Text goes straight to DDL_SetString, as MatchRecord_WriteInt handles only numbers. A member
    // the layout lacks is skipped and the others are still written.
    for (const auto &text : texts) {
        ddlState_t state;
        if (MatchRecord_RootMember(text.member, &state))
            DDL_SetString(&state, text.value, s_record.buffer);
    }
    ddlState_t round;
    // When the current round cannot be found, only its own end time is lost; the root value below
    // is written regardless.
    if (CurrentZombieRound(&round))
        WriteMember(round, "roundEnd", levelSeconds);
    MatchRecord_SetRootInt("roundEnd", roundEnd);
}
