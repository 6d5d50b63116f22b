/*
 * Answers script queries about the session, and sends a few commands to the clients. The array
 * builtins share two collectors, one walking living actors by team mask and one walking the entity
 * array, each taking a small test that picks what to keep. Team arguments become a bit mask with
 * one bit per team number. Menu notify events are first built as text and then sent to one client
 * or to all, with strings passed as config-string indices that must already exist.
 */
#include "game/g_scr_session.h"

#include <cstring>

#include "bgame/bg_unlockable_items_mp.h"
#include "client_mp/party_members.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_spawn.h"
#include "game/g_vehicle_array.h"
#include "game/sentient.h"
#include "gfx_d3d/r_cinematic.h"
#include "client_mp/party_data.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int {
    TEAM_MASK_ALL = 0x1FE, // teams 1 to 8
    MAX_TEAM_ARGUMENTS = 10,
    LUI_NOTIFY_COMMAND_SIZE = 256,
};

constexpr char kLUINotifyCommand = 'D';
constexpr char kExploderCommand = ':';
constexpr char kLUINotifyLabel[] = "LUI NOTIFY EVENT ERROR:";

// Pushes an integer 0 or 1, not a script boolean.
void AddBool(bool value)
{
    Scr_AddInt(kInst, value ? 1 : 0);
}

// The teams of the arguments from first to the last one passed (or to last), ORed; "all" stands
// for teams 1 to 8.
int TeamMaskFromArgs(unsigned int first, unsigned int last = MAX_TEAM_ARGUMENTS - 1)
{
    int mask = 0;
    const unsigned int argc = Scr_GetNumParam(kInst);
    // Teams 2 and 3 give 0x4 | 0x8 = 0xC. With no argument in the range the mask stays 0, so
    // callers that want every team by default must check the argument count themselves.
    for (unsigned int i = first; i < argc && i <= last; ++i) {
        if (!I_stricmp(Scr_GetString(kInst, i), "all"))
            mask |= TEAM_MASK_ALL;
        else
            mask |= 1 << Scr_GetTeam(kInst, i);
    }
    return mask;
}

// Species index, or -1 for "all".
int SpeciesFromArg(unsigned int index)
{
    const char *name = Scr_GetString(kInst, index);
    if (!I_stricmp(name, "all"))
        return -1;
    for (int species = 0; species < MAX_AI_SPECIES; ++species) {
        if (!I_stricmp(name, Actor_SpeciesName(species)))
            return species;
    }
    Scr_Errorf(kInst, "unknown species '%s' (should be human, dog, bigdog or all)", name);
    return -1;
}

bool IsLivingActor(const actor_t *actor)
{
    // An actor whose death is delayed counts as dead, although its health may still be above 0.
    return actor->ent && actor->ent->health > 0 && !actor->damage.delayeddeath;
}

// The living actors of the masked teams that pass the species test, in actor-slot order.
template <class Keep> void AddActorArray(int teamMask, Keep keep)
{
    // The array is made before the search starts, so a search with no match returns an empty
    // array. Each match is then pushed and moved into it by the Scr_AddArray that follows.
    Scr_MakeArray(kInst);
    for (actor_t *actor = Actor_FirstActor(teamMask); actor; actor = Actor_NextActor(actor, teamMask)) {
        if (IsLivingActor(actor) && keep(actor)) {
            GScr_AddEntity(actor->ent);
            Scr_AddArray(kInst);
        }
    }
}

// Every in-use entity that passes the test, in entity-number order.
template <class Keep> void AddEntityArray(Keep keep)
{
    Scr_MakeArray(kInst);
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        // Freed slots can still hold old field values, so the in-use test comes before the
        // caller's test.
        if (ent->r.inuse && keep(ent)) {
            GScr_AddEntity(ent);
            Scr_AddArray(kInst);
        }
    }
}

void AddEntityTypeArray(int eType)
{
    AddEntityArray([eType](const game_entity_t *ent) { return ent->s.eType == eType; });
}

// The generic string field the key argument names; the argument errors for anything else.
const ent_field_t *SpawnerKeyField()
{
    const char *key = Scr_GetString(kInst, 1);
    const int offset = Scr_FindClassField(kInst, CLASS_NUM_ENTITY, key);
    // The checks run in this order because the offset indexes the generic field table only when it
    // lies from 0 up to ENTITY_FIELD_COUNT. The type test comes last, as it reads that table
    // entry.
    if (offset < 0)
        Scr_ParamErrorf(kInst, 1, "key '%s' does not internally belong to entities", key);
    if (offset >= ENTITY_FIELD_COUNT)
        Scr_ParamErrorf(kInst, 1, "key '%s' does not internally belong to generic entities", key);
    const ent_field_t *field = &G_GetEntityFieldTable()[offset];
    if (field->type != F_STRING)
        Scr_ParamError(kInst, 1, "key is not internally a string");
    return field;
}

uint16_t StringFieldOf(const game_entity_t *ent, const ent_field_t *field)
{
    uint16_t value;
    // Reads a 16-bit string id at the field's byte offset. This holds only for F_STRING fields,
    // which SpawnerKeyField has already checked.
    std::memcpy(&value, reinterpret_cast<const uint8_t *>(ent) + field->ofs, sizeof(value));
    return value;
}

// A localized string argument as its config-string index; never adds one.
int LocalizedStringIndex(unsigned int index)
{
    const int found = G_FindConfigstringIndex(Scr_GetIString(kInst, index), CS_LOCALIZED_STRINGS,
                                              MAX_LOCALIZED_STRINGS, false, kLUINotifyLabel);
    // Index 0 means not found. Nothing is added here, so a script must precache its event names
    // and string parameters first.
    if (!found)
        Scr_Error(kInst, "Error sending LUI notify event: LUI event name (string) is not precached.", false);
    return found;
}

// The menu notify command of the arguments: 'D', the event, the parameter count, then each
// parameter as a number.
void BuildLUINotifyCommand(char *text, int size)
{
    const unsigned int argc = Scr_GetNumParam(kInst);
    // An undefined event name is allowed and goes out as index 0.
    const int eventIndex = Scr_GetType(kInst, 0) == VAR_UNDEFINED ? 0 : LocalizedStringIndex(0);
    int paramCount = 0;
    if (argc >= 2) {
        paramCount = Scr_GetInt(kInst, 1);
        // The script states its parameter count, which must equal the arguments after the first
        // two: a count of 2 needs 4 arguments in all.
        if (static_cast<int>(argc) != paramCount + 2)
            Scr_Errorf(kInst, "Argument and parameter count mismatch. args: %d paramters: %d", argc, paramCount + 2);
    }
    // Event index 7 with the parameters 5 and 12 ends up as "D 7 2 5 12". The loop below appends
    // the values to this head.
    std::snprintf(text, size, "%c %d %d", kLUINotifyCommand, eventIndex, paramCount);
    for (unsigned int i = 2; i < argc; ++i) {
        int value = 0;
        // Localized strings travel as their config-string index, so in the text they look the same
        // as plain integers; the receiver has to know which parameter is which.
        if (Scr_GetType(kInst, i) == VAR_LOCALIZED_STRING)
            value = LocalizedStringIndex(i);
        else if (Scr_GetType(kInst, i) == VAR_INTEGER)
            value = Scr_GetInt(kInst, i);
        else
            Scr_Error(kInst, "GScr_LUINotifyEvent: Expected Istrings or integers only.", false);
        I_strncat(text, size, va(" %d", value));
    }
}

void SendExploder(int id)
{
    // Client number -1 addresses all clients.
    SV_SendGameCommandToClient(-1, SV_CMD_RELIABLE, va("%c %i", kExploderCommand, id));
}

// The server clients among the first com_maxclients whose connection state passes the test.
template <class Keep> int CountClients(Keep keep)
{
    // Without a client array there is nobody to count.
    if (!svs.clients)
        return 0;
    // The dvar may not be registered yet, in which case all slots are searched. The loop is also
    // capped at MAX_CLIENTS, whatever the dvar says.
    const int slots = com_maxclients ? Dvar_GetInt(com_maxclients) : MAX_CLIENTS;
    int count = 0;
    for (int i = 0; i < slots && i < MAX_CLIENTS; ++i)
        count += keep(svs.clients[i].header.state) ? 1 : 0;
    return count;
}

} // namespace

void GScr_SessionModeIsOnlineGame()
{
    AddBool(Com_SessionMode_IsMode(SESSIONMODE_ONLINE));
}

void GScr_SessionModeIsPrivateOnlineGame()
{
    AddBool(Com_SessionMode_IsMode(SESSIONMODE_ONLINE) && Com_SessionMode_IsMode(SESSIONMODE_PRIVATE));
}

void GScr_SessionModeIsPrivate()
{
    AddBool(Com_SessionMode_IsMode(SESSIONMODE_PRIVATE));
}

void GScr_SessionModeIsSystemLink()
{
    AddBool(Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK));
}

void GScr_SessionModeIsZombiesGame()
{
    AddBool(Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES));
}

void GScr_GameModeIsMode()
{
    const int mode = Scr_GetInt(kInst, 0);
    // The mode comes straight from script, so it is range-checked before it is used as a game
    // mode.
    if (mode < 0 || mode >= GAMEMODE_COUNT)
        Scr_Errorf(kInst, "GameModeIsMode: Invalid argument %i. Not a valid gamemode\n", mode);
    AddBool(Com_GameMode_IsMode(mode));
}

void GScr_GameModeIsUsingXP()
{
    AddBool(Com_GameMode_IsMode(GAMEMODE_PUBLIC_MATCH));
}

void GScr_GameModeIsUsingStats()
{
    AddBool(Com_GameMode_IsMode(GAMEMODE_PUBLIC_MATCH) || Com_GameMode_IsMode(GAMEMODE_LEAGUE_MATCH));
}

void GScr_GetClassIndexFromName()
{
    Scr_AddInt(kInst, BG_UnlockablesGetClassFromName(Scr_GetString(kInst, 0)));
}

void GScr_GetAIArray()
{
    const int mask = Scr_GetNumParam(kInst) ? TeamMaskFromArgs(0) : TEAM_MASK_ALL;
    // Dogs are left out here; GScr_GetAISpeciesArray returns them, also when called without
    // arguments.
    AddActorArray(mask, [](const actor_t *actor) { return !Actor_IsDogSpecies(actor->species); });
}

void GScr_GetAISpeciesArray()
{
    const unsigned int argc = Scr_GetNumParam(kInst);
    // Only argument 0 is read as a team. Argument 1 is a species name, which must not reach the
    // team parser.
    const int mask = argc ? TeamMaskFromArgs(0, 0) : TEAM_MASK_ALL;
    const int species = argc > 1 ? SpeciesFromArg(1) : -1;
    // A species of -1, from "all" or from a missing argument, accepts every actor.
    AddActorArray(mask, [species](const actor_t *actor) { return species < 0 || actor->species == species; });
}

void GScr_GetFreeActorCount()
{
    Scr_AddInt(kInst, MAX_ACTORS - Actor_CountActors());
}

void GScr_GetSpawnerArray()
{
    // The filter needs both a value and a key, in that order; with fewer than two arguments all
    // actor spawners are returned.
    if (Scr_GetNumParam(kInst) < 2) {
        AddEntityTypeArray(ET_ACTOR_SPAWNER);
        return;
    }
    // The value is taken as an interned string id, so the match below is a comparison of ids
    // rather than of text.
    const unsigned int value = Scr_GetConstString(kInst, 0);
    const ent_field_t *field = SpawnerKeyField();
    AddEntityArray([&](const game_entity_t *ent) {
        const uint16_t held = StringFieldOf(ent, field);
        // An id of 0 marks an empty field, which never matches.
        return ent->s.eType == ET_ACTOR_SPAWNER && held && held == value;
    });
}

void GScr_GetScriptMoverArray()
{
    AddEntityTypeArray(ET_SCRIPTMOVER);
}

void GScr_GetZBarrierArray()
{
    AddEntityTypeArray(ET_ZBARRIER);
}

void GScr_GetItemArray()
{
    AddEntityTypeArray(ET_ITEM);
}

void GScr_GetCorpseArray()
{
    const bool zombies = Com_SessionMode_IsZombiesGame();
    AddEntityArray([zombies](const game_entity_t *ent) {
        // Player corpses are collected except in zombies mode; actor and vehicle corpses are
        // collected in every mode.
        return ent->s.eType == ET_ACTOR_CORPSE || ent->s.eType == ET_VEHICLE_CORPSE ||
               (!zombies && ent->s.eType == ET_PLAYER_CORPSE);
    });
}

void GScr_GetSpawnerTeamArray()
{
    const int mask = TeamMaskFromArgs(0);
    // A call without arguments gives mask 0 and raises the error, instead of defaulting to all
    // teams as GScr_GetAIArray does.
    if (!mask)
        Scr_Error(kInst, "no team was specified - use getspawnerarray instead", false);
    AddEntityArray([mask](const game_entity_t *ent) {
        // The range test comes before the shift, because shifting by a negative amount or by 32
        // and more is undefined.
        return ent->s.eType == ET_ACTOR_SPAWNER && ent->spawnerTeam >= 0 && ent->spawnerTeam < 32 &&
               (mask & (1 << ent->spawnerTeam));
    });
}

void GScr_GetVehicleSpawnerArray()
{
    // The last argument selects spawners when true; GScr_GetVehicleArray passes false to get the
    // vehicles themselves.
    VEH_GetVehicleArray(TEAM_MASK_ALL, true);
}

void GScr_GetVehicleArray()
{
    VEH_GetVehicleArray(Scr_GetNumParam(kInst) ? TeamMaskFromArgs(0) : TEAM_MASK_ALL, false);
}

void GScr_LUINotifyEvent()
{
    char text[LUI_NOTIFY_COMMAND_SIZE];
    BuildLUINotifyCommand(text, sizeof(text));
    SV_SendGameCommandToClient(-1, SV_CMD_RELIABLE, text);
}

void ScrCmd_LUINotifyEvent(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The entity number serves as the client number in the send below, which only holds for a
    // player.
    if (!ent->client)
        Scr_Error(kInst, "LUINotifyEvent: entity must be a player entity", false);
    char text[LUI_NOTIFY_COMMAND_SIZE];
    BuildLUINotifyCommand(text, sizeof(text));
    SV_SendGameCommandToClient(ent->s.number, SV_CMD_RELIABLE, text);
}

void GScr_ActivateClientExploder()
{
    SendExploder(Scr_GetInt(kInst, 0));
}

void GScr_DeactivateClientExploder()
{
    // Start and stop share one command and differ in the sign: exploder 12 is started with ": 12"
    // and stopped with ": -12".
    SendExploder(-Scr_GetInt(kInst, 0));
}

void GScr_DisableGrenadeSuicide()
{
    level.grenadeSuicideDisabled = 1;
}

void GScr_EnableGrenadeSuicide()
{
    level.grenadeSuicideDisabled = 0;
}

void GScr_PrecacheLeaderboards()
{
    G_SetLeaderboardsPrecached();
    if (!level.precacheAllowed)
        Scr_Error(kInst,
                  "precacheLeaderboards must be called before any wait statements in the gametype or level script\n",
                  false);
    // Each call adds to the names already stored, so the limit applies to the whole list and not
    // to a single call.
    if (!G_AppendPrecachedLeaderboards(Scr_GetString(kInst, 0)))
        Scr_Errorf(kInst, "precacheLeaderboards: the leaderboard list would exceed %i characters\n",
                   PRECACHED_LEADERBOARDS_SIZE - 1);
}

void GScr_GetNumExpectedPlayers()
{
    // Within a UI zone, clients past the zombie state are counted. Otherwise the number comes from
    // the game party, inactive members included, and is at least 1, so a solo game expects one
    // player.
    if (Com_IsUIZone(nullptr)) {
        Scr_AddInt(kInst, CountClients([](int state) { return state > CS_ZOMBIE; }));
        return;
    }
    const int members = Party_CountMembersEvenIfInactive(PARTY_GAME);
    Scr_AddInt(kInst, members > 1 ? members : 1);
}

void GScr_GetNumConnectedPlayers()
{
    // Reports 0 for as long as any cinematic plays, however many clients are active. Otherwise a
    // client counts only in CS_ACTIVE, so one that is still loading is expected but not yet
    // connected.
    Scr_AddInt(kInst, R_Cinematic_IsAnyPlaying() ? 0 : CountClients([](int state) { return state == CS_ACTIVE; }));
}
