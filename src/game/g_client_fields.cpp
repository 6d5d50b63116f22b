/*
 * Gives scripts named fields on a player and carries each read or write to the client's session,
 * player state or entity. GScr_AddClientFields registers the rows of one table, and the row number
 * later comes back to Scr_SetClientField or Scr_GetClientField. Those two call the row's own
 * handler, or a generic one driven by the row's type, offset and mask when the handler is null.
 * Setters take the new value from script parameter 0; getters push their result, and some push
 * nothing when there is no value to give. Setters that affect ranking also re-sort the clients,
 * and the statistic setters keep the scoreboard columns in step with the stored numbers.
 */
#include "game/g_client_fields.h"

#include <cstddef>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_state.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_client.h"
#include "game/g_misc.h"
#include "game/g_scr_precache.h"
#include "game/g_spawn.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "universal/assertive.h"
#include "universal/com_surfacetypes.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// These column numbers are positions in s_scoreboardColumnNames and also the template arguments of
// StatSetter, so the names, the constants and the table rows have to change together.
enum : int {
    SCOREBOARD_COLUMN_TYPE_COUNT = 26,
    // Statistics start at column 3, so sess.scoreStats is indexed by column minus 3: headshots,
    // column 18, sit in slot 15.
    FIRST_STAT_COLUMN = 3,
    COLUMN_KILLS = 3,
    COLUMN_DEATHS = 4,
    COLUMN_ASSISTS = 5,
    COLUMN_X2SCORE = 17,
    COLUMN_HEADSHOTS = 18,
    COLUMN_DOWNS = 19,
    COLUMN_REVIVES = 20,
    SCORE_LIMIT = 30000,
    SCORE_LIMIT_ZOMBIES = 1000000,
    PLAYER_NAME_MODE_CLAN = 3,
    ICON_NAME_SIZE = 64,
};

// A name's position is its column type, for example "kills" at 3 and "x2score" at 17. Inserting a
// name in the middle shifts every later type away from its constant and its StatSetter row.
const char *const s_scoreboardColumnNames[SCOREBOARD_COLUMN_TYPE_COUNT] = {
    "_invalid",   "none",    "score",     "kills",      "deaths",     "assists",   "defends",
    "plants",     "defuses", "returns",   "captures",   "destructions", "kdratio", "survived",
    "stabs",      "tomahawks", "humiliated", "x2score", "headshots",  "downs",     "revives",
    "agrkills",   "hacks",   "pointstowin", "killsconfirmed", "killsdenied",
};

// The index is cast straight to sessionState_t by the setter and used to look the name up by the
// getter, so the order has to match that enum.
const char *const s_sessionStateNames[] = {"playing", "dead", "spectator", "intermission"};

// Client n and entity n share the same index, so the client's distance from level.clients picks
// its entity. The pointer has to lie inside that array, or the subtraction means nothing.
game_entity_t *EntityOf(game_client_t *client)
{
    return &level.gentities[client - level.clients];
}

// Reads the field at the row's byte offset without checking its type. T has to match the width of
// the real member, or neighbouring bytes are read or overwritten.
template <class T> T *Member(game_client_t *client, const client_field_t *field)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(client) + field->ofs);
}

// The format needs exactly one %s, which takes the text.
void FieldError(const char *format, const char *text)
{
    Scr_Errorf(kInst, format, text);
}

// Setters

void ReadOnlySetter(game_client_t *, const client_field_t *field)
{
    // Read-only rows have to name this setter explicitly, because a null setter does not block
    // writing: Scr_SetClientField would fall through to GenericSetter.
    FieldError("player field %s is read-only", field->name);
}

// Plain ints and bits are the entity fields' own kinds (F_INT, F_FLAG).
static_assert(static_cast<int>(CF_INT) == F_INT && static_cast<int>(CF_BIT) == F_FLAG);

// Serves rows with a null setter, which may only be plain ints or flag bits. For a bit row the
// mask selects the flag within the word at the offset; int rows leave it 0.
void GenericSetter(game_client_t *client, const client_field_t *field)
{
    ASSERT(field->type == CF_INT || field->type == CF_BIT);
    Scr_SetGenericField(kInst, reinterpret_cast<uint8_t *>(client), field->type, field->ofs, field->mask);
}

void TeamSetter(game_client_t *client, const client_field_t *)
{
    const int team = Scr_GetTeam(kInst, 0);
    // The range check comes before any write, since the client number computed below is only
    // meaningful for a pointer into level.clients.
    if (client < level.clients || client >= level.clients + MAX_GENTITY_CLIENTS) {
        Scr_Error(kInst, "client is not pointing to the level.clients array", false);
        return;
    }
    // The session team is stored first, so that the userinfo update and the sort that follow run
    // with the new team already in place.
    client->sess.cs.team = team;
    const int clientNum = static_cast<int>(client - level.clients);
    SV_SetAssignedTeam(clientNum, team);
    G_ClientUpdateUserinfo(clientNum);
    G_CalculateSortedClients();
}

// Accepts exact, case-sensitive names only, and an unknown name leaves the old value alone. "none"
// and "spectator" both store 0, so a field set to "spectator" reads back as "none".
void FfaTeamSetter(game_client_t *client, const client_field_t *)
{
    const char *name = Scr_GetString(kInst, 0);
    int team;
    if (!std::strcmp(name, "axis"))
        team = 1;
    else if (!std::strcmp(name, "allies"))
        team = 2;
    else if (!std::strcmp(name, "team3"))
        team = 3;
    else if (!std::strcmp(name, "none") || !std::strcmp(name, "spectator"))
        team = 0;
    else {
        FieldError("'%s' is an illegal ffateam string. Must be allies or axis.", name);
        return;
    }
    client->sess.cs.ffaTeam = team;
}

// The maximum never drops below 1, and current health is cut down to it but never raised. With
// health 100, setting 50 makes both 50; setting 0 stores a maximum of 1 and cuts health to 1.
void MaxHealthSetter(game_client_t *client, const client_field_t *)
{
    int value = Scr_GetInt(kInst, 0);
    if (value < 1)
        value = 1;
    client->sess.maxHealth = value;
    // Health is held both in the player state and on the entity, so both copies are lowered
    // together.
    if (client->ps.stats[PS_STAT_HEALTH] > value) {
        client->ps.stats[PS_STAT_HEALTH] = value;
        EntityOf(client)->health = value;
    }
    client->ps.stats[PS_STAT_MAX_HEALTH] = value;
}

void HeadIconTeamSetter(game_client_t *client, const client_field_t *)
{
    const int team = Scr_GetTeam(kInst, 0);
    // The team shares this 16-bit value with the owner index: only the low byte is replaced and
    // the high byte stays. For example 0x0502 with team 1 becomes 0x0501.
    uint16_t *faction = &EntityOf(client)->s.lerp.faction.teamAndOwnerIndex;
    *faction = static_cast<uint16_t>((*faction & 0xFF00) | (team & 0xFF));
}

// The member of sess.cs.score that a column's statistic is also kept in, or null.
int32_t *ScoreMemberForColumn(clientScore_t *score, int column)
{
    // The switch covers the columns that have a second copy in the score structure. Rows such as
    // "kills" and "downs" are read from that copy, so StatSetter has to write it as well as
    // scoreStats.
    switch (column) {
    case COLUMN_KILLS:
        return &score->kills;
    case COLUMN_DEATHS:
        return &score->deaths;
    case COLUMN_ASSISTS:
        return &score->assists;
    case COLUMN_HEADSHOTS:
        return &score->headshots;
    case COLUMN_DOWNS:
        return &score->downs;
    case COLUMN_REVIVES:
        return &score->revives;
    default:
        return nullptr;
    }
}

// One instance exists per column, which gives each table row a plain function pointer. The value
// goes to scoreStats, then to the score member if the column has one, and last to the scoreboard
// column now showing this type, if there is one.
template <int Column> void StatSetter(game_client_t *client, const client_field_t *)
{
    const int value = Scr_GetInt(kInst, 0);
    client->sess.scoreStats[Column - FIRST_STAT_COLUMN] = value;
    if (int32_t *member = ScoreMemberForColumn(&client->sess.cs.score, Column))
        *member = value;
    const int *types = level.matchState.unarchivedState.scoreboardColumnTypes;
    for (int col = 0; col < MAX_SCOREBOARD_COLUMNS; ++col) {
        if (types[col] != Column)
            continue;
        // Only the displayed x2score is divided by 10, with the fraction dropped: 255 shows as 25
        // while scoreStats keeps 255.
        client->sess.cs.score.scoreboardColumns[col] = Column == COLUMN_X2SCORE ? value / 10 : value;
        // Among the statistics, only a change shown in the first scoreboard column triggers a new
        // sort.
        if (col == 0)
            G_CalculateSortedClients();
        return;
    }
}

// Shared by both killcam rows, with the row's offset deciding which member is written. -1 is
// accepted alongside entity numbers; whether the entity is in use is not checked here.
void EntityNumberSetter(game_client_t *client, const client_field_t *field)
{
    const int value = Scr_GetInt(kInst, 0);
    if (value < -1 || value >= MAX_GENTITY_COUNT) {
        Scr_Error(kInst, "killcamentity can only be set to -1, or a valid entity number", false);
        return;
    }
    *Member<int32_t>(client, field) = value;
}

void ScoreSetter(game_client_t *client, const client_field_t *)
{
    // The limit applies in both directions and depends on the mode: 45000 is stored as 30000 in an
    // ordinary game but unchanged in a zombies game, and -45000 becomes -30000.
    const int limit = Com_SessionMode_IsZombiesGame() ? SCORE_LIMIT_ZOMBIES : SCORE_LIMIT;
    int value = Scr_GetInt(kInst, 0);
    value = value < -limit ? -limit : (value > limit ? limit : value);
    client->sess.cs.score.score = value;
    G_CalculateSortedClients();
}

void SessionStateSetter(game_client_t *client, const client_field_t *)
{
    ASSERT(client->sess.connected != CON_DISCONNECTED);
    const char *name = Scr_GetString(kInst, 0);
    for (int state = 0; state < 4; ++state) {
        if (std::strcmp(name, s_sessionStateNames[state]))
            continue;
        client->sess.sessionState = static_cast<sessionState_t>(state);
        // The bit is flipped rather than set, so its change carries the meaning and not its value.
        // Each assignment of "intermission" flips it again, even if the player is already in that
        // state.
        if (state == SESS_STATE_INTERMISSION)
            client->ps.eFlags ^= EF_TELEPORT_BIT;
        return;
    }
    FieldError("'%s' is an illegal sessionstate string. Must be playing, dead, spectator, or intermission.", name);
}

// A name that was never precached is a script error.
void StatusIconSetter(game_client_t *client, const client_field_t *)
{
    client->sess.cs.score.status_icon = G_StatusIconIndex(Scr_GetString(kInst, 0));
}

void HeadIconSetter(game_client_t *client, const client_field_t *)
{
    // The head icon lives on the entity and not in the client, which is why its table row has
    // offset 0 and needs both handlers. The index is narrowed to one byte.
    EntityOf(client)->s.iHeadIcon = static_cast<uint8_t>(G_HeadIconIndex(Scr_GetString(kInst, 0)));
}

void SpectatorClientSetter(game_client_t *client, const client_field_t *)
{
    // -1 is allowed beside client numbers 0 to MAX_GENTITY_CLIENTS - 1. Anything else raises an
    // error and keeps the previous value.
    const int value = Scr_GetInt(kInst, 0);
    if (value < -1 || value >= MAX_GENTITY_CLIENTS) {
        Scr_Error(kInst, "spectatorclient can only be set to -1, or a valid client number", false);
        return;
    }
    client->sess.spectatorClient = value;
}

void ArchiveTimeSetter(game_client_t *client, const client_field_t *)
{
    // Held in milliseconds; ArchiveTimeGetter turns it back into seconds.
    client->sess.archiveTime = Scr_GetMsec(kInst, 0);
}

void IntSetter(game_client_t *client, const client_field_t *field)
{
    *Member<int32_t>(client, field) = Scr_GetInt(kInst, 0);
}

// Getters

void GenericGetter(game_client_t *client, const client_field_t *field)
{
    // An object field is a 16-bit script id. Id 0 means there is no object, and then nothing is
    // pushed.
    if (field->type == CF_OBJECT) {
        if (const uint16_t id = *Member<uint16_t>(client, field))
            Scr_AddObject(kInst, id);
        return;
    }
    ASSERT(field->type == CF_INT || field->type == CF_BIT);
    Scr_GetGenericField(kInst, reinterpret_cast<uint8_t *>(client), field->type, field->ofs, field->mask);
}

void TeamNameGetter(game_client_t *client, const client_field_t *)
{
    Scr_AddTeam(kInst, client->sess.cs.team);
}

void FfaTeamGetter(game_client_t *client, const client_field_t *)
{
    static const char *const names[] = {"none", "axis", "allies", "team3"};
    const int team = client->sess.cs.ffaTeam;
    // Stored values outside 1 to 3, including 0, read as "none", which also keeps the index inside
    // the names array.
    Scr_AddString(kInst, team >= 1 && team <= 3 ? names[team] : "none");
}

void NameGetter(game_client_t *client, const client_field_t *)
{
    // Scripts receive the formatted name, not the raw member that the table row points at.
    Scr_AddString(kInst, Com_FormatPlayerName(&client->sess.cs, PLAYER_NAME_MODE_CLAN));
}

void HeadIconTeamGetter(game_client_t *client, const client_field_t *)
{
    // Masks off the owner index in the high byte, the counterpart of HeadIconTeamSetter. A value
    // outside the team range is given as the string "none" instead of a team.
    const int team = EntityOf(client)->s.lerp.faction.teamAndOwnerIndex & 0xFF;
    if (team >= TEAM_ALLIES && team <= TEAM_EIGHT)
        Scr_AddTeam(kInst, team);
    else
        Scr_AddString(kInst, "none");
}

void SessionStateGetter(game_client_t *client, const client_field_t *)
{
    const int state = client->sess.sessionState;
    // A state outside the four names pushes nothing and never indexes past the array.
    if (state >= 0 && state < 4)
        Scr_AddString(kInst, s_sessionStateNames[state]);
}

// Icon n (1 on) is named by config string first + n - 1.
void IconGetter(int first, int icon)
{
    // 0 stands for no icon and gives an empty string. Without this case the lookup would read
    // config string first - 1, which lies before the icon block.
    if (!icon) {
        Scr_AddString(kInst, "");
        return;
    }
    char text[ICON_NAME_SIZE];
    SV_GetConfigstring(first + icon - 1, text, sizeof(text));
    Scr_AddString(kInst, text);
}

void StatusIconGetter(game_client_t *client, const client_field_t *)
{
    IconGetter(CS_STATUS_ICONS, client->sess.cs.score.status_icon);
}

void HeadIconGetter(game_client_t *client, const client_field_t *)
{
    const int icon = EntityOf(client)->s.iHeadIcon;
    // The bound is inclusive because icons count from 1, so the last valid one is MAX_HEAD_ICONS
    // itself. A larger number pushes nothing, as it would name a config string past the block.
    if (icon <= MAX_HEAD_ICONS)
        IconGetter(CS_HEAD_ICONS, icon);
}

void ArchiveTimeGetter(game_client_t *client, const client_field_t *)
{
    // Converts milliseconds to seconds, so 2500 is returned as 2.5.
    Scr_AddFloat(kInst, static_cast<float>(client->sess.archiveTime) / 1000.0f);
}

void ValueGetter(game_client_t *client, const client_field_t *field)
{
    Scr_AddInt(kInst, *Member<int32_t>(client, field));
}

// Entity numbers 1022 (the world) and up, and entities no longer in use, give nothing.
void EntityGetter(game_client_t *client, const client_field_t *field)
{
    int number;
    // The width comes from sizeof in the table, so one getter serves members of different sizes.
    // One-byte members are read as unsigned, while two- and four-byte ones keep their sign and can
    // hold a negative number.
    switch (field->size) {
    case 1:
        number = *Member<uint8_t>(client, field);
        break;
    case 2:
        number = *Member<int16_t>(client, field);
        break;
    case 4:
        number = *Member<int32_t>(client, field);
        break;
    default:
        Scr_Error(kInst, "unknown field size", false);
        return;
    }
    // The range is checked before the entity array is indexed; negative numbers give nothing
    // either.
    if (number < 0 || number >= ENTITYNUM_WORLD)
        return;
    game_entity_t *ent = &level.gentities[number];
    if (ent->r.inuse)
        GScr_AddEntity(ent);
}

void SurfaceTypeGetter(game_client_t *client, const client_field_t *)
{
    // Surface type 0 pushes nothing.
    if (const int type = client->ps.groundSurfaceType)
        Scr_AddString(kInst, Com_SurfaceTypeToName(type));
}

} // namespace

// Expands to two initialisers, the offset and the size of the member, so it fills two columns of a
// row. The null pointer is never followed, because sizeof does not evaluate its operand.
#define CLIENT_MEMBER(member) static_cast<int32_t>(offsetof(game_client_t, member)), \
                              static_cast<int32_t>(sizeof(static_cast<game_client_t *>(nullptr)->member))
// Takes a column type, not an array slot: CLIENT_STAT(6) points at scoreStats[3].
#define CLIENT_STAT(column) CLIENT_MEMBER(sess.scoreStats[(column) - FIRST_STAT_COLUMN])

// A row's position is the index that the script system hands back, and the setter stands before
// the getter. A row with a null handler must have a type the generic functions accept: int or bit
// for writing, and object as well for reading. Rows at offset 0 live on the entity and need both
// handlers. CLIENT_FIELD_COUNT has to match the number of rows before the null-named end row,
// since a larger count would register null names.
const client_field_t clientFields[CLIENT_FIELD_COUNT + 1] = {
    {"sessionteam", CLIENT_MEMBER(sess.cs.team), CF_SPECIAL, 0, TeamSetter, TeamNameGetter},
    {"ffateam", CLIENT_MEMBER(sess.cs.ffaTeam), CF_SPECIAL, 0, FfaTeamSetter, FfaTeamGetter},
    {"name", CLIENT_MEMBER(sess.cs.name), CF_STRING, 0, ReadOnlySetter, NameGetter},
    {"maxhealth", CLIENT_MEMBER(sess.maxHealth), CF_INT, 0, MaxHealthSetter, nullptr},
    {"headiconteam", 0, 1, CF_SPECIAL, 0, HeadIconTeamSetter, HeadIconTeamGetter},
    {"hasspyplane", CLIENT_MEMBER(hasSpyplane), CF_INT, 0, nullptr, nullptr},
    {"hassatellite", CLIENT_MEMBER(hasSatellite), CF_INT, 0, nullptr, nullptr},
    {"disallowvehicleusage", CLIENT_MEMBER(disallowVehicleUsage), CF_INT, 0, nullptr, nullptr},
    {"downs", CLIENT_MEMBER(sess.cs.score.downs), CF_INT, 0, StatSetter<19>, nullptr},
    {"revives", CLIENT_MEMBER(sess.cs.score.revives), CF_INT, 0, StatSetter<20>, nullptr},
    {"kills", CLIENT_MEMBER(sess.cs.score.kills), CF_INT, 0, StatSetter<3>, nullptr},
    {"deaths", CLIENT_MEMBER(sess.cs.score.deaths), CF_INT, 0, StatSetter<4>, nullptr},
    {"assists", CLIENT_MEMBER(sess.cs.score.assists), CF_INT, 0, StatSetter<5>, nullptr},
    {"wagerwinnings", CLIENT_MEMBER(sess.cs.score.wagerWinnings), CF_INT, 0, nullptr, nullptr},
    {"defends", CLIENT_STAT(6), CF_INT, 0, StatSetter<6>, nullptr},
    {"plants", CLIENT_STAT(7), CF_INT, 0, StatSetter<7>, nullptr},
    {"defuses", CLIENT_STAT(8), CF_INT, 0, StatSetter<8>, nullptr},
    {"returns", CLIENT_STAT(9), CF_INT, 0, StatSetter<9>, nullptr},
    {"captures", CLIENT_STAT(10), CF_INT, 0, StatSetter<10>, nullptr},
    {"destructions", CLIENT_STAT(11), CF_INT, 0, StatSetter<11>, nullptr},
    {"survived", CLIENT_STAT(13), CF_INT, 0, StatSetter<13>, nullptr},
    {"stabs", CLIENT_STAT(14), CF_INT, 0, StatSetter<14>, nullptr},
    {"tomahawks", CLIENT_STAT(15), CF_INT, 0, StatSetter<15>, nullptr},
    {"humiliated", CLIENT_STAT(16), CF_INT, 0, StatSetter<16>, nullptr},
    {"x2score", CLIENT_STAT(17), CF_INT, 0, StatSetter<17>, nullptr},
    {"headshots", CLIENT_STAT(18), CF_INT, 0, StatSetter<18>, nullptr},
    {"agrkills", CLIENT_STAT(21), CF_INT, 0, StatSetter<21>, nullptr},
    {"hacks", CLIENT_STAT(22), CF_INT, 0, StatSetter<22>, nullptr},
    {"pointstowin", CLIENT_STAT(23), CF_INT, 0, StatSetter<23>, nullptr},
    {"killsconfirmed", CLIENT_STAT(24), CF_INT, 0, StatSetter<24>, nullptr},
    {"killsdenied", CLIENT_STAT(25), CF_INT, 0, StatSetter<25>, nullptr},
    {"killcamentity", CLIENT_MEMBER(sess.killCamEntity), CF_INT, 0, EntityNumberSetter, nullptr},
    {"killcamtargetentity", CLIENT_MEMBER(sess.killCamTargetEntity), CF_INT, 0, EntityNumberSetter, nullptr},
    {"score", CLIENT_MEMBER(sess.cs.score.score), CF_INT, 0, ScoreSetter, nullptr},
    {"sessionstate", CLIENT_MEMBER(sess.sessionState), CF_SPECIAL, 0, SessionStateSetter, SessionStateGetter},
    {"statusicon", CLIENT_MEMBER(sess.cs.score.status_icon), CF_SPECIAL, 0, StatusIconSetter, StatusIconGetter},
    {"spectatorclient", CLIENT_MEMBER(sess.spectatorClient), CF_INT, 0, SpectatorClientSetter, nullptr},
    {"currentspectatingclient", CLIENT_MEMBER(currentSpectatingClient), CF_INT, 0, ReadOnlySetter, ValueGetter},
    {"archivetime", CLIENT_MEMBER(sess.archiveTime), CF_TIME, 0, ArchiveTimeSetter, ArchiveTimeGetter},
    {"psoffsettime", CLIENT_MEMBER(sess.psOffsetTime), CF_INT, 0, IntSetter, ValueGetter},
    {"pers", CLIENT_MEMBER(sess.scriptPersId), CF_OBJECT, 0, ReadOnlySetter, nullptr},
    {"usingturret", CLIENT_MEMBER(ps.eFlags), CF_BIT, EF_TURRET, ReadOnlySetter, nullptr},
    {"usingvehicle", CLIENT_MEMBER(ps.eFlags), CF_BIT, EF_VEHICLE, ReadOnlySetter, nullptr},
    {"vehicleposition", CLIENT_MEMBER(ps.vehiclePos), CF_INT, 0, ReadOnlySetter, nullptr},
    {"headicon", 0, 1, CF_SPECIAL, 0, HeadIconSetter, HeadIconGetter},
    {"momentum", CLIENT_MEMBER(ps.momentum), CF_INT, 0, nullptr, nullptr},
    {"divetoprone", CLIENT_MEMBER(ps.pm_flags), CF_BIT, 0x200000, nullptr, nullptr},
    {"sprinting", CLIENT_MEMBER(ps.pm_flags), CF_BIT, 0x8000, nullptr, nullptr},
    {"groundentity", CLIENT_MEMBER(ps.groundEntityNum), CF_ENTITY, 0, ReadOnlySetter, EntityGetter},
    {"viewlockedentity", CLIENT_MEMBER(ps.viewlocked_entNum), CF_ENTITY, 0, ReadOnlySetter, EntityGetter},
    {"groundsurfacetype", CLIENT_MEMBER(ps.groundSurfaceType), CF_SPECIAL, 0, ReadOnlySetter, SurfaceTypeGetter},
    {"chargeshotlevel", CLIENT_MEMBER(ps.chargeShotLevel), CF_INT, 0, ReadOnlySetter, nullptr},
    {nullptr, 0, 0, CF_INT, 0, nullptr, nullptr},
};

#undef CLIENT_STAT
#undef CLIENT_MEMBER

void GScr_AddClientFields()
{
    for (unsigned int row = 0; row < CLIENT_FIELD_COUNT; ++row) {
        // The tag bits are merged into the row number with OR, so the table size has to fit in 16
        // bits and stay clear of them.
        static_assert(CLIENT_FIELD_COUNT <= 0xFFFF && !(CLIENT_FIELD_COUNT & CLIENT_FIELD_ID_BITS));
        // Fields are registered on the entity class, because a script reaches a player through its
        // entity; the tag bits set client rows apart.
        Scr_AddClassField(kInst, CLASS_NUM_ENTITY, clientFields[row].name, row | CLIENT_FIELD_ID_BITS);
    }
}

// The index is the bare table row, without the tag bits that were added at registration.
void Scr_SetClientField(game_client_t *client, int index)
{
    ASSERT(client);
    ASSERT(index >= 0 && index < static_cast<int>(CLIENT_FIELD_COUNT));
    const client_field_t *field = &clientFields[index];
    if (field->setter) {
        field->setter(client, field);
        return;
    }
    // A row at offset 0 has no client member behind it, so a generic write there would overwrite
    // the start of the client structure.
    ASSERT(field->ofs);
    GenericSetter(client, field);
}

void Scr_GetClientField(game_client_t *client, int index)
{
    ASSERT(client);
    ASSERT(index >= 0 && index < static_cast<int>(CLIENT_FIELD_COUNT));
    const client_field_t *field = &clientFields[index];
    // A null getter is normal even where the setter is special: "maxhealth" is clamped on writing
    // but read as a plain int.
    if (field->getter)
        field->getter(client, field);
    else
        GenericGetter(client, field);
}

int G_GetScoreboardColumnTypeIndex(const char *name)
{
    for (int type = 0; type < SCOREBOARD_COLUMN_TYPE_COUNT; ++type) {
        if (!std::strcmp(name, s_scoreboardColumnNames[type]))
            return type;
    }
    // An unknown name yields 0, the same as "_invalid", so callers cannot tell the two apart.
    // Matching is case-sensitive.
    return 0;
}

const char *G_GetScoreboardColumnTypeName(int type)
{
    if (type >= 0 && type <= COLUMN_DEATHS)
        return s_scoreboardColumnNames[type];
    Com_PrintWarning(CON_CHANNEL_SERVER, "There is no name for scoreboard column type %i.", type);
    return s_scoreboardColumnNames[0];
}
