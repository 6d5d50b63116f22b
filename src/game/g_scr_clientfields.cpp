/*
 * Script natives that keep small networked state for clients: client fields, per-entity flag bits,
 * client systems and snapshot acknowledgement. A client field call first resolves a FieldTarget,
 * the field set plus the record holding its words, and then SetField or AddField moves the value
 * between that record and the script. Client systems live in configstrings: a name must be
 * registered to a slot before a state can be sent for it. The snapshot pair works in two steps,
 * one native building an array of message numbers and the other testing such an array against what
 * clients have acknowledged.
 */
#include "game/g_scr_clientfields.h"

#include <cstdio>
#include <cstring>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_spawn.h"
#include "qcommon/com_print.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_reliable.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// Flag indexes run from 0 to CLIENT_FLAG_LAST, so 16 bits of the flag word can be reached from
// script.
enum : int {
    CLIENT_FLAG_LAST = 15,
    CLIENT_FIELD_MIN_BITS = 1,
    CLIENT_FIELD_MAX_BITS = 32,
    CLIENT_SYS_STATE_SIZE = 1024,
    CLIENT_SYS_COMMAND = '0',
    SNAPSHOT_TIME_SLOT = MAX_GENTITY_CLIENTS,
    SNAPSHOT_TIME_AHEAD_MSEC = 1000,
};

// A client field set and the record its words live in.
struct FieldTarget {
    int set;
    // Borrowed, not owned: it points into the entity, its client or the level, so a target is
    // built for one call and not kept.
    void *state;
};

// The set an entity's type uses; set -1 (printed) for a type without one.
FieldTarget EntityFieldTarget(game_entity_t *ent)
{
    switch (ent->s.eType) {
    case ET_PLAYER:
    case ET_INVISIBLE:
        // A player type without a client has no player state to point at, so it leaves the switch
        // and is reported like an unknown type.
        if (ent->client)
            return {CLIENT_FIELD_SET_ALLPLAYERS_SERVER, &ent->client->ps};
        break;
    case ET_MISSILE:
        // From here on the words sit in the entity's own lerp state, so no client is needed.
        return {CLIENT_FIELD_SET_MISSILE, &ent->s.lerp};
    case ET_SCRIPTMOVER:
        return {CLIENT_FIELD_SET_SCRIPTMOVER, &ent->s.lerp};
    case ET_TURRET:
        return {CLIENT_FIELD_SET_TURRET, &ent->s.lerp};
    case ET_HELICOPTER:
        return {CLIENT_FIELD_SET_HELICOPTER, &ent->s.lerp};
    case ET_PLANE:
        return {CLIENT_FIELD_SET_PLANE, &ent->s.lerp};
    case ET_VEHICLE:
        return {CLIENT_FIELD_SET_VEHICLE, &ent->s.lerp};
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        return {CLIENT_FIELD_SET_ACTOR, &ent->s.lerp};
    case ET_ZBARRIER:
        return {CLIENT_FIELD_SET_ZBARRIER, &ent->s.lerp};
    default:
        break;
    }
    Com_Printf(CON_CHANNEL_SCRIPT, "Unknown ent type %i in GScr_GetFieldSetForEntityType.\n", ent->s.eType);
    return {-1, nullptr};
}

// Both tests matter: the client supplies the player state, and the type must be one that
// EntityFieldTarget also maps to it.
bool IsPlayerStateHolder(const game_entity_t *ent)
{
    return ent->client && (ent->s.eType == ET_PLAYER || ent->s.eType == ET_INVISIBLE);
}

// valueIndex is the script parameter holding the value. It differs by caller: 2 when an entity
// comes first, 1 for the world. A name not found in the set writes nothing.
void SetField(const FieldTarget &target, const char *name, unsigned int valueIndex)
{
    const ClientField *field = BG_FindClientField(target.set, name, true);
    if (!field)
        return;
    // The registered type, not the type of the script value, decides how the parameter is read and
    // stored.
    if (field->type == CLIENT_FIELD_TYPE_FLOAT)
        BG_SetClientFieldFloat(field, target.state, Scr_GetFloat(kInst, valueIndex));
    else
        BG_SetClientFieldInt(field, target.state, Scr_GetInt(kInst, valueIndex));
}

// Pushes the field's value as the native's result. When the name is not found, nothing is pushed.
void AddField(const FieldTarget &target, const char *name)
{
    const ClientField *field = BG_FindClientField(target.set, name, true);
    if (!field)
        return;
    if (field->type == CLIENT_FIELD_TYPE_FLOAT)
        Scr_AddFloat(kInst, BG_GetClientFieldFloat(target.set, name, target.state));
    else
        Scr_AddInt(kInst, BG_GetClientFieldInt(target.set, name, target.state));
}

// Raises the caller's error text and returns null for an entity that holds no player state, so
// callers test the pointer before using its client.
game_entity_t *PlayerStateHolder(unsigned int index, const char *error)
{
    game_entity_t *ent = GScr_GetEntity(index);
    if (!IsPlayerStateHolder(ent)) {
        Scr_Error(kInst, error, false);
        return nullptr;
    }
    return ent;
}

// World fields belong to no entity, which is why the world natives take the field name as
// parameter 0.
FieldTarget WorldTarget()
{
    return {CLIENT_FIELD_SET_WORLD, &level.matchState};
}

// The flag word: a player's state carries its own.
int32_t &ClientFlagWord(game_entity_t *ent)
{
    return ent->client ? ent->client->ps.eFlags2 : ent->s.lerp.eFlags2;
}

// Reads the flag index from script parameter 0; method only names the calling native in the error
// text.
int ClientFlagIndex(const char *method)
{
    const int index = Scr_GetInt(kInst, 0);
    if (index < 0 || index > CLIENT_FLAG_LAST)
        Scr_ParamErrorf(kInst, 0, "%s: Index %i out of range (0 - %i)\n", method, index, CLIENT_FLAG_LAST);
    return index;
}

const char *ClientSystemName(int slot)
{
    // One buffer shared by all calls: the next call overwrites the returned text, so a caller that
    // edits or keeps it must copy it first.
    static char text[CLIENT_SYS_STATE_SIZE];
    SV_GetConfigstring(CS_CLIENT_SYSTEMS + slot, text, sizeof(text));
    return text;
}

// The slot of a registered client system and its state as sent, into info (BIG_INFO_STRING
// bytes): at most 1023 characters, spaces become '!', under "s".
int ClientSysState(char *info)
{
    const int slot = Scr_GetInt(kInst, 0);
    if (slot < 0 || slot >= MAX_CLIENT_SYSTEMS) {
        Scr_Errorf(kInst, "ClientSysSetState - state index (%i) out of bounds (0 - %i)", slot, MAX_CLIENT_SYSTEMS - 1);
        return -1;
    }
    // An empty configstring marks a slot that was not registered.
    if (!ClientSystemName(slot)[0]) {
        Scr_Errorf(kInst, "ClientSysSetState - state index (%i) unregistered.  Use ClientSysRegister first.", slot);
        return -1;
    }
    char state[CLIENT_SYS_STATE_SIZE];
    std::snprintf(state, sizeof(state), "%s", Scr_GetString(kInst, 1));
    // The callers send the state inside a space-separated command, and this keeps it one word. For
    // slot 3, "open door" goes out as: 0 3 \s\open!door
    for (char *c = state; *c; ++c) {
        if (*c == ' ')
            *c = '!';
    }
    // The info setter edits an existing string, so the uninitialised buffer must be made an empty
    // one first.
    info[0] = '\0';
    Info_SetValueForKey_Big(info, "s", state);
    return slot;
}

bool ClientActive(int clientNum)
{
    // The count test must come first, as it keeps the index inside the client array. Callers pass
    // indexes from 0 up.
    return clientNum < svs.clientCount && svs.clients[clientNum].header.state == CS_ACTIVE;
}

} // namespace

void GScr_RegisterClientField()
{
    const char *setName = Scr_GetString(kInst, 0);
    const int set = BG_GetClientFieldSetFromName(setName);
    if (set < 0) {
        Scr_ParamErrorf(kInst, 0, "%s not a valid name for a clientfield set.", setName);
        return;
    }
    const char *name = Scr_GetString(kInst, 1);
    const int version = Scr_GetInt(kInst, 2);
    const int bits = Scr_GetInt(kInst, 3);
    if (bits < CLIENT_FIELD_MIN_BITS || bits > CLIENT_FIELD_MAX_BITS) {
        Scr_ParamErrorf(kInst, 1, "RegisterClientField can only accept bit ranges between 1 and 32.  %i requested.",
                        bits);
        return;
    }
    const int type = BG_GetClientFieldTypeFromTypeName(Scr_GetConstString(kInst, 4));
    // An integer field has no range, so parameters 5 and 6 are not read for it.
    if (type == CLIENT_FIELD_TYPE_INT) {
        BG_RegisterClientField(set, name, version, bits, type, 0, false, false);
        return;
    }
    // The range ends are optional one by one: a minimum alone keeps the maximum at 1.
    const float floatMin = Scr_GetOptionalFloat(kInst, 5, 0.0f);
    const float floatMax = Scr_GetOptionalFloat(kInst, 6, 1.0f);
    BG_RegisterClientFieldFloat(set, name, version, bits, type, 0, false, false, floatMin, floatMax);
}

void GScr_CodeSetClientField()
{
    game_entity_t *ent = GScr_GetEntity(0);
    // A general entity is ignored silently, while other types without a set raise a script error
    // below.
    if (ent->s.eType == ET_GENERAL)
        return;
    const FieldTarget target = EntityFieldTarget(ent);
    if (target.set < 0) {
        Scr_Error(kInst, "Unknown client field set.", false);
        return;
    }
    SetField(target, Scr_GetString(kInst, 1), 2);
}

void GScr_CodeSetPlayerStateClientField()
{
    game_entity_t *ent = PlayerStateHolder(0, "GScr_CodeSetPlayerStateClientField: must be called on a player.");
    // The same player state as GScr_CodeSetClientField uses for a player, but looked up in the
    // to-player set instead of the all-players one.
    if (ent)
        SetField({CLIENT_FIELD_SET_TOPLAYER, &ent->client->ps}, Scr_GetString(kInst, 1), 2);
}

void GScr_CodeSetWorldClientField()
{
    SetField(WorldTarget(), Scr_GetString(kInst, 0), 1);
}

void GScr_CodeGetClientField()
{
    game_entity_t *ent = GScr_GetEntity(0);
    if (ent->s.eType == ET_GENERAL) {
        // The getter must still give a result where the setter does nothing, so a general entity
        // reads as 0.
        Scr_AddInt(kInst, 0);
        return;
    }
    const FieldTarget target = EntityFieldTarget(ent);
    if (target.set < 0) {
        Scr_Error(kInst, "Unknown client field set.", false);
        return;
    }
    AddField(target, Scr_GetString(kInst, 1));
}

void GScr_CodeGetPlayerStateClientField()
{
    game_entity_t *ent = PlayerStateHolder(0, "GScr_CodeGetPlayerStateClientField: must be called on a player.");
    if (ent)
        AddField({CLIENT_FIELD_SET_TOPLAYER, &ent->client->ps}, Scr_GetString(kInst, 1));
}

void GScr_CodeGetWorldClientField()
{
    AddField(WorldTarget(), Scr_GetString(kInst, 0));
}

void GScr_GetClientFieldVersion()
{
    Scr_AddInt(kInst, BG_GetClientFieldVersion(Scr_GetString(kInst, 0), Scr_GetString(kInst, 1)));
}

void ScrCmd_SetClientFlag(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Index 3 sets mask 8 and leaves the other bits alone.
    ClientFlagWord(ent) |= 1 << ClientFlagIndex("SetClientFlag");
}

void ScrCmd_GetClientFlag(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Shifting first makes the result 0 or 1 whatever the index: word 8 with index 3 gives 1.
    Scr_AddInt(kInst, (ClientFlagWord(ent) >> ClientFlagIndex("GetClientFlag")) & 1);
}

void ScrCmd_ClearClientFlag(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    ClientFlagWord(ent) &= ~(1 << ClientFlagIndex("ClearClientFlag"));
}

void GScr_ClientSysRegister()
{
    const char *name = Scr_GetString(kInst, 0);
    for (int slot = 0; slot < MAX_CLIENT_SYSTEMS; ++slot) {
        const char *info = ClientSystemName(slot);
        // Stops at the first slot that is empty or already has this name in any case, so
        // registering a name again returns its old slot. This relies on slots filling from 0
        // without gaps.
        if (info[0] && I_stricmp(Info_ValueForKey(info, "n"), name))
            continue;
        // Copied out of the shared buffer before editing; other keys already in the slot are kept.
        char updated[CLIENT_SYS_STATE_SIZE];
        std::snprintf(updated, sizeof(updated), "%s", info);
        Info_SetValueForKey(updated, "n", name);
        SV_SetConfigstring(CS_CLIENT_SYSTEMS + slot, updated);
        Scr_AddInt(kInst, slot);
        return;
    }
    // Each slot is taken by another name.
    Scr_AddInt(kInst, -1);
}

void GScr_ClientSysSetState()
{
    char info[BIG_INFO_STRING];
    const int slot = ClientSysState(info);
    // The null client addresses all clients, where PlayerCmd_ClientSysSetState sends to one
    // player.
    if (slot >= 0)
        SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c %i %s", CLIENT_SYS_COMMAND, slot, info);
}

void PlayerCmd_ClientSysSetState(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    char info[BIG_INFO_STRING];
    const int slot = ClientSysState(info);
    if (slot < 0)
        return;
    // The extra 16 bytes hold the command character, the slot number and the two spaces.
    char command[BIG_INFO_STRING + 16];
    std::snprintf(command, sizeof(command), "%c %i %s", CLIENT_SYS_COMMAND, slot, info);
    SV_SendGameCommandToClient(player->s.number, SV_CMD_RELIABLE, command);
}

void GScr_GetSnapshotIndexArray()
{
    Scr_MakeArray(kInst);
    const int maxClients = SV_MaxClients();
    for (int i = 0; i < maxClients; ++i) {
        // An inactive client still takes a place, as undefined, so that the array index stays
        // equal to the client number.
        if (ClientActive(i))
            Scr_AddInt(kInst, svs.clients[i].netchan.outgoingSequence + 1);
        else
            Scr_AddUndefined(kInst);
        Scr_AddArray(kInst);
    }
    Scr_AddInt(kInst, level.time + SNAPSHOT_TIME_AHEAD_MSEC);
    Scr_AddArray(kInst);
}

void GScr_SnapshotAcknowledged()
{
    if (Scr_GetType(kInst, 0) != VAR_POINTER || Scr_GetPointerType(kInst, 0) != VAR_ARRAY) {
        Scr_ParamErrorf(kInst, 0, "Parameter (%s) must be an array", Scr_GetTypeName(kInst, 0));
        return;
    }
    const unsigned int array = Scr_GetObject(kInst, 0);
    const int size = static_cast<int>(GetArraySize(kInst, array));
    // Starts true, so an empty array, or one with no integer entries, counts as acknowledged.
    bool acknowledged = true;
    for (int i = 0; i < size; ++i) {
        const unsigned int id = FindArrayVariable(kInst, array, i);
        if (!id)
            continue;
        VariableValue value = Scr_EvalVariable(kInst, id);
        if (value.type == VAR_INTEGER) {
            if (i < SNAPSHOT_TIME_SLOT) {
                // Not yet acknowledged: the client's last acknowledged message is older.
                if (ClientActive(i) && svs.clients[i].messageAcknowledge < value.u.intValue)
                    acknowledged = false;
            } else if (level.time >= value.u.intValue) {
                // A level time that has been reached overrides pending clients found earlier in
                // the loop.
                acknowledged = true;
            }
        }
        // Evaluating took a reference, which is released for non-integer values too.
        Scr_RemoveRefToValue(kInst, &value);
    }
    // While clients are pending no value is pushed, rather than a 0.
    if (acknowledged)
        Scr_AddInt(kInst, 1);
}
