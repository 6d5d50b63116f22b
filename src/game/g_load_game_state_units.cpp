// The history sections after the sentients: vehicle definitions and vehicles, turrets, actor
// corpses and destructibles, target links, objectives, bots, game clients and the model states
// of segment 5. Raw records are the old host's memory: every number in them that this server
// indexes with is bounded before the record is used.
#include "game/g_load_game_state_units.h"

#include <cstddef>
#include <cstring>

#include "bgame/bg_animscript.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_vm.h"
#include "game/g_bot.h"
#include "game/g_client.h"
#include "game/g_corpse.h"
#include "game/g_destructible.h"
#include "game/g_avoid.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_objective.h"
#include "game/g_player_model.h"
#include "game/g_save_fields.h"
#include "game/g_save_image.h"
#include "game/g_scr_callbacks.h"
#include "game/g_target.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_path_links.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "turret/turret.h"
#include "universal/com_vector.h"
#include "universal/memfile.h"
#include "vehicle/vehicle_record.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

bool s_loadingHistory;

enum : int {
    SAVE_VEHICLE_DEF_SLOTS = 32,
    SAVE_VEHICLE_DEF_NAME_SIZE = 64,
    SAVE_VEHICLE_NAME_MAX = 256,
    SAVE_ACTOR_CORPSE_SLOTS = 4,
    SAVE_CORPSE_CLIENTINFO_SIZE = 2056,
    SAVE_CLIENT_AVOID_HANDLE = MAX_AVOID_AGENTS + 1, // what the entity section leaves on a player
    SAVE_HIDE_PART_WORDS = 5,
    SAVE_TEAM_COUNT = 10,
};
static_assert(static_cast<int>(SAVE_ACTOR_CORPSE_SLOTS) <= static_cast<int>(ACTOR_CORPSE_COUNT));

#define SAVE_FIELD(record, member, kind) {static_cast<int32_t>(offsetof(record, member)), kind}

// The script strings of the two switch nodes and the look-at texts.
const saveField_t vehicleFields[] = {
    SAVE_FIELD(scr_vehicle_t, pathPos.switchNode.targetname, SF_STRING),
    SAVE_FIELD(scr_vehicle_t, pathPos.switchNode.target, SF_STRING),
    SAVE_FIELD(scr_vehicle_t, pathPos.switchNode.target2, SF_STRING),
    SAVE_FIELD(scr_vehicle_t, pathPos.switchNode.script_linkname, SF_STRING),
    SAVE_FIELD(scr_vehicle_t, pathPos.switchNode.script_noteworthy, SF_STRING),
    SAVE_FIELD(scr_vehicle_t, pathPos.switchNodeSaved.targetname, SF_STRING),
    SAVE_FIELD(scr_vehicle_t, pathPos.switchNodeSaved.target, SF_STRING),
    SAVE_FIELD(scr_vehicle_t, pathPos.switchNodeSaved.target2, SF_STRING),
    SAVE_FIELD(scr_vehicle_t, pathPos.switchNodeSaved.script_linkname, SF_STRING),
    SAVE_FIELD(scr_vehicle_t, pathPos.switchNodeSaved.script_noteworthy, SF_STRING),
    SAVE_FIELD(scr_vehicle_t, lookAtText[0], SF_STRING),
    SAVE_FIELD(scr_vehicle_t, lookAtText[1], SF_STRING),
    {0, SF_NONE},
};

const saveField_t turretFields[] = {
    SAVE_FIELD(TurretInfo, scriptTarget, SF_ENTHANDLE),
    SAVE_FIELD(TurretInfo, currentTarget, SF_ENTHANDLE),
    {0, SF_NONE},
};

const saveField_t gameClientFields[] = {
    SAVE_FIELD(game_client_t, lookAtEntity, SF_ENTHANDLE),
    SAVE_FIELD(game_client_t, useHoldEntity, SF_ENTHANDLE),
    SAVE_FIELD(game_client_t, sess.viewmodelIndex, SF_MODEL),
    SAVE_FIELD(game_client_t, sess.cs.modelindex, SF_MODEL),
    SAVE_FIELD(game_client_t, sess.cs.attachModelIndex[0], SF_MODEL),
    SAVE_FIELD(game_client_t, sess.cs.attachModelIndex[1], SF_MODEL),
    SAVE_FIELD(game_client_t, sess.cs.attachModelIndex[2], SF_MODEL),
    SAVE_FIELD(game_client_t, sess.cs.attachModelIndex[3], SF_MODEL),
    SAVE_FIELD(game_client_t, sess.cs.attachModelIndex[4], SF_MODEL),
    SAVE_FIELD(game_client_t, sess.cs.attachModelIndex[5], SF_MODEL),
    SAVE_FIELD(game_client_t, ps.viewmodelIndex, SF_MODEL),
    {0, SF_NONE},
};

#undef SAVE_FIELD

MemoryFile *MemFileOf(SaveGame *save)
{
    return SaveMemory_GetMemoryFile(save);
}

// An entity number held raw in a record: one of the level's slots, the none slot included.
bool IsEntityNumber(int32_t number)
{
    return number >= 0 && number < MAX_GENTITY_COUNT;
}

bool IsEntityInUse(int32_t number)
{
    return number >= 0 && number < ENTITYNUM_NONE && g_entities[number].r.inuse;
}

// -1 for none, else a slot of a pool of that size.
bool IsSlotOrNone(int32_t value, int32_t count)
{
    return value >= -1 && value < count;
}

// Records led by their number, ended by a negative one; false when the file ends first.
template <class Each> bool ReadNumberedRecords(MemoryFile *memFile, Each each)
{
    for (;;) {
        const int32_t number = MemFile_ReadInt(memFile);
        if (memFile->memoryOverflow)
            return false;
        if (number < 0)
            return true;
        if (!each(number))
            return false;
    }
}

// Vehicles

// The numbers the vehicle code indexes entities, nodes and route pools with.
bool VehicleRecordIsSound(const scr_vehicle_t &veh)
{
    const vehicle_pathpos_t &path = veh.pathPos;
    if (!IsEntityInUse(veh.entNum) || !IsEntityNumber(veh.lookAtEnt) || !IsEntityNumber(veh.turretTargetEnt))
        return false;
    for (const vehicle_seat_t &seat : veh.seats)
        if (!IsEntityNumber(seat._occupantEntNum))
            return false;
    for (const vehicle_gunner_target_t &target : veh.gunnerTargets)
        if (!IsEntityNumber(target.targetEnt))
            return false;
    return IsSlotOrNone(path.nodeIdx, VEHICLE_NODE_COUNT) && IsSlotOrNone(path.prevNodeIdx, VEHICLE_NODE_COUNT) &&
           IsSlotOrNone(path.splineStartNode, VEHICLE_NODE_COUNT) && veh.team >= 0 && veh.team < SAVE_TEAM_COUNT;
}

// The definition by name, then the two route slots the vehicle holds; false for a name or slot
// this server has none of.
bool LoadVehicleLinks(MemoryFile *memFile, scr_vehicle_t *veh)
{
    char name[SAVE_VEHICLE_NAME_MAX];
    G_SaveReadShortText(memFile, SAVE_VEHICLE_NAME_MAX, name);
    const int32_t customPath = MemFile_ReadInt(memFile);
    const int32_t aiPath = MemFile_ReadInt(memFile);
    const int defIndex = G_GetVehicleInfoIndex(name);
    if (defIndex < 0 || !IsSlotOrNone(customPath, MAX_CUSTOM_PATHS) || !IsSlotOrNone(aiPath, MAX_AI_VEHICLE_PATHS))
        return false;
    veh->defIndex = static_cast<int16_t>(defIndex);
    veh->pathPos.customPath = customPath;
    veh->pathPos.aiPath = aiPath;
    return true;
}

void LoadVehicle(MemoryFile *memFile, scr_vehicle_t *veh)
{
    ReadStruct(vehicleFields, veh, sizeof(*veh), memFile);
    // The physics vehicle is made again by the vehicle's think; the sentient is its entity's.
    // The goal curve and the nodes last seen near others were the old host's objects.
    veh->nitrousVehicle = nullptr;
    veh->sentient = nullptr;
    veh->phys.curveIndex = -1;
    for (sentient_info_t &info : veh->threat.sightInfo)
        info.pLastKnownNode = 0;
    if (!VehicleRecordIsSound(*veh) || !LoadVehicleLinks(memFile, veh)) {
        // A refused record is left free, holding nothing.
        G_ReleaseSaveFields(vehicleFields, veh);
        veh->entNum = ENTITYNUM_NONE;
        G_SaveBad();
    }
    game_entity_t *ent = &g_entities[veh->entNum];
    veh->sentient = ent->sentient;
    if (G_GetVehicleDef(ent))
        ent->s.un2.vehicleState.vehicleDefIndex = veh->defIndex;
}

// Objectives

bool ObjectiveIsSound(const objective_t &objective)
{
    return objective.state >= OBJST_EMPTY && objective.state <= OBJST_INVISIBLE &&
           IsEntityNumber(objective.entNum) && IsEntityNumber(objective.ownerNum);
}

// Game clients

bool IsEntityNumberOrUnset(int32_t number)
{
    return number == -1 || IsEntityNumber(number);
}

// An animation number with its toggle bit.
bool IsAnimNumber(int32_t anim, int32_t toggleBit, int32_t count)
{
    return anim >= 0 && (anim & ~toggleBit) < count;
}

// The entity numbers of the player and client state that the frames index the entities with.
bool PlayerEntitiesAreSound(const game_client_t &gcl)
{
    const player_state_t &ps = gcl.ps;
    for (int32_t number : {ps.groundEntityNum, ps.moverEntityNum, static_cast<int32_t>(ps.viewlocked_entNum),
             ps.meleeChargeEnt, ps.weapLockedEntnum, ps.cursorHintEntIndex, ps.vehicleState.entity,
             gcl.sess.cs.attachedVehEntNum})
        if (!IsEntityNumber(number))
            return false;
    for (int32_t number : {ps.killCamEntity, ps.killCamTargetEntity, gcl.sess.killCamEntity, gcl.sess.killCamTargetEntity})
        if (!IsEntityNumberOrUnset(number))
            return false;
    return IsSlotOrNone(ps.corpseIndex, MAX_CLIENT_CORPSES);
}

// The clients it follows as a spectator; negative for none.
bool SpectatedClientsAreSound(const game_client_t &gcl)
{
    return gcl.sess.spectatorClient < level.maxclients && gcl.sess.forceSpectatorClient < level.maxclients &&
           gcl.currentSpectatingClient < level.maxclients;
}

// The weapon, animation and vehicle-definition numbers the frames index their tables with.
bool PlayerTablesAreSound(const player_state_t &ps)
{
    for (Weapon weapon : {ps.weapon, ps.offHandWeapon, ps.meleeWeapon, ps.lastWeaponAltModeSwitch, ps.stowedWeapon,
             ps.lastStandPrevWeapon})
        if (!BG_ValidateWeaponNumber(weapon))
            return false;
    for (const PlayerHeldWeapon &held : ps.heldWeapons)
        if (!BG_ValidateWeaponNumber(held.weapon))
            return false;
    if (!BG_IsValidWeaponIndex(ps.inventoryWeapon) || !BG_IsValidWeaponIndex(ps.cursorHintWeapon))
        return false;
    if ((ps.eFlags & EF_VEHICLE) && ps.vehicleDefIndex >= bg_numVehicleDefs)
        return false;
    return IsAnimNumber(ps.legsAnim, ANIM_TOGGLEBIT, MAX_MODEL_ANIMATIONS) &&
           IsAnimNumber(ps.torsoAnim, ANIM_TOGGLEBIT, MAX_MODEL_ANIMATIONS) &&
           IsAnimNumber(ps.weapAnim, WEAP_ANIM_TOGGLEBIT, NUM_WEAP_ANIMS) &&
           IsAnimNumber(ps.weapAnimLeft, WEAP_ANIM_TOGGLEBIT, NUM_WEAP_ANIMS);
}

bool GameClientIsSound(const game_client_t &gcl, int clientNum, const game_entity_t &ent)
{
    return gcl.sess.cs.clientIndex == clientNum && gcl.ps.clientNum == clientNum && clientNum < svs.clientCount &&
           clientNum < BG_MAX_CLIENTS && ent.r.inuse && ent.avoidHandle == SAVE_CLIENT_AVOID_HANDLE &&
           gcl.sess.cs.team >= 0 && gcl.sess.cs.team < SAVE_TEAM_COUNT && PlayerEntitiesAreSound(gcl) &&
           SpectatedClientsAreSound(gcl) && PlayerTablesAreSound(gcl.ps);
}

// The slot a reconnecting player takes back held a connection and keeps its persistent script
// object, which its new connection runs with.
bool CanWaitForReconnect(const server_client_t &cl)
{
    return cl.header.state > CS_RECONNECTING && cl.scriptId;
}

// A lerp frame's animation is stored as its number in the player animations.
void LoadLerpFrame(MemoryFile *memFile, lerp_frame_t *frame)
{
    MemFile_ReadData(memFile, sizeof(*frame), frame);
    int32_t number;
    std::memcpy(&number, &frame->animation, sizeof(number));
    frame->animation = nullptr;
    if (!number)
        return;
    const anim_script_data_t *script = level_bgs.animData ? &level_bgs.animData->animScriptData : nullptr;
    if (!script || number < 1 || number >= script->numAnimations)
        G_SaveBad();
    frame->animation = &script->animations[number];
}

// The client's animation record: cleared, its two lerp frames and turn state read, then valid.
void LoadAnimClient(MemoryFile *memFile, int clientNum)
{
    clientinfo_t *ci = &level_bgs.clientinfo[clientNum];
    XAnimTree_s *tree = ci->pXAnimTree;
    *ci = {};
    ci->pXAnimTree = tree;
    LoadLerpFrame(memFile, &ci->legs);
    LoadLerpFrame(memFile, &ci->torso);
    ci->turnAnimEndTime = MemFile_ReadInt(memFile);
    ci->turnAnimType = MemFile_ReadInt(memFile);
    ci->legsYawing = G_SaveReadByte(memFile) != 0;
    MemFile_ReadData(memFile, sizeof(ci->conditions), ci->conditions);
    ci->infoValid = 1;
    ci->clientNum = clientNum;
}

// Without kept connections the client waits, reconnecting, for its player to connect again.
void ReconnectClient(int clientNum, server_client_t *cl, game_client_t *gcl, const game_entity_t *ent)
{
    cl->restoredState = cl->header.state;
    cl->header.state = CS_RECONNECTING;
    cl->lastPacketTime = svs.time;
    cl->nextSnapshotTime = svs.time;
    Vec3Copy(ent->r.currentOrigin, gcl->ps.origin);
    SV_SetAssignedTeam(clientNum, gcl->sess.cs.team);
}

void LoadGameClient(SaveGame *save, MemoryFile *memFile, int clientNum)
{
    game_client_t *gcl = &level.clients[clientNum];
    game_entity_t *ent = &g_entities[clientNum];
    try {
        ReadStruct(gameClientFields, gcl, sizeof(*gcl), memFile);
        if (!GameClientIsSound(*gcl, clientNum, *ent) ||
            (!save->header.keepConnections && !CanWaitForReconnect(svs.clients[clientNum])))
            G_SaveBad();
    } catch (...) {
        // Nothing of the refused record stays: the old host's values are no client of this one.
        G_ReleaseSaveFields(gameClientFields, gcl);
        *gcl = {};
        throw;
    }
    server_client_t *cl = &svs.clients[clientNum];
    cl->gentity = ent;
    ent->client = gcl;
    gcl->sess.scriptPersId = static_cast<uint16_t>(cl->scriptId);
    LoadAnimClient(memFile, clientNum);
    if (save->header.keepConnections)
        G_ClientUpdateUserinfo(clientNum);
    else
        ReconnectClient(clientNum, cl, gcl, ent);
}

// Model states

void LoadModelState(MemoryFile *memFile, int32_t entnum)
{
    game_entity_t *ent = &g_entities[entnum];
    if (!ent->r.inuse)
        G_SaveBad();
    if (ent->client) {
        // The client info is that of the entity's own client slot.
        if (entnum >= level.maxclients || entnum >= BG_MAX_CLIENTS || ent->client != &level.clients[entnum])
            G_SaveBad();
    }
    // Players and their corpses from their client info and its tree, which the saved tree fills.
    G_RestoreEntityDObj(ent);
    DObj *obj = Com_GetServerDObj(entnum);
    if (!obj)
        Com_Error(ERR_DROP, "\x15SV_LoadHistoryState: DObj expected for entnum %i\n", entnum);
    XAnimLoadAnimTree(obj, memFile);
    uint32_t hidePartBits[SAVE_HIDE_PART_WORDS];
    MemFile_ReadData(memFile, sizeof(hidePartBits), hidePartBits);
    DObjSetHidePartBits(obj, hidePartBits);
}

} // namespace

// The script interpreter loads with the game: a developer's script error while the image is read
// ends the migrated start, and the long-call warning keeps quiet.
HistoryLoadMarker::HistoryLoadMarker()
{
    s_loadingHistory = true;
    Scr_SetLoading(SCRIPTINSTANCE_SERVER, 1);
}

HistoryLoadMarker::~HistoryLoadMarker()
{
    s_loadingHistory = false;
    Scr_SetLoading(SCRIPTINSTANCE_SERVER, 0);
}

bool G_IsLoadingHistory()
{
    return s_loadingHistory;
}

// The names are taken first: a definition loaded here publishes itself in the slot of its new
// index, which may be a later slot of the image.
bool G_LoadHistoryVehicleDefs(SaveGame *)
{
    char names[SAVE_VEHICLE_DEF_SLOTS][SAVE_VEHICLE_DEF_NAME_SIZE];
    for (int i = 0; i < SAVE_VEHICLE_DEF_SLOTS; ++i)
        SV_GetConfigstring(CS_VEHICLE_DEFS + i, names[i], sizeof(names[i]));
    for (const char *name : names) {
        if (name[0])
            G_RegisterVehicleInfo(name);
    }
    return true;
}

bool G_LoadHistoryVehicles(SaveGame *save)
{
    MemoryFile *memFile = MemFileOf(save);
    for (scr_vehicle_t &veh : g_vehicles) {
        if (MemFile_ReadInt(memFile))
            LoadVehicle(memFile, &veh);
    }
    if (!VP_LoadPathsState(memFile))
        return false;
    VP_LoadHeightPatchState(memFile);
    return !memFile->memoryOverflow;
}

bool G_LoadHistoryTurrets(SaveGame *save)
{
    MemoryFile *memFile = MemFileOf(save);
    for (int i = 0; i < MAX_TURRETS; ++i) {
        if (!MemFile_ReadInt(memFile))
            continue;
        TurretInfo *info = Turret_FromSaveIndex(i + 1);
        ReadStruct(turretFields, info, sizeof(*info), memFile);
        if (!info->inuse) {
            G_ReleaseSaveFields(turretFields, info);
            return false;
        }
    }
    return true;
}

// The player-corpse layout; of a slot only its body's entity is kept here.
bool G_LoadHistoryActorCorpses(SaveGame *save)
{
    MemoryFile *memFile = MemFileOf(save);
    for (int i = 0; i < SAVE_ACTOR_CORPSE_SLOTS; ++i) {
        const int32_t entnum = MemFile_ReadInt(memFile);
        if (entnum != -1) {
            if (!IsEntityInUse(entnum))
                return false;
            // The time, the body's client info and its falling flag: an actor corpse keeps none.
            static uint8_t unused[4 + SAVE_CORPSE_CLIENTINFO_SIZE + 1];
            MemFile_ReadData(memFile, sizeof(unused), unused);
        }
        g_scr_data.actorCorpseInfo[i].entnum = entnum;
    }
    return true;
}

bool G_LoadHistoryDestructibles(SaveGame *save)
{
    return Destructible_LoadHistoryState(MemFileOf(save));
}

bool G_LoadHistoryTargetLinks(SaveGame *)
{
    G_RestoreTargets();
    return true;
}

bool G_LoadHistoryObjectives(SaveGame *save)
{
    MemoryFile *memFile = MemFileOf(save);
    return ReadNumberedRecords(memFile, [memFile](int32_t number) {
        if (number >= MAX_OBJECTIVES)
            Com_Error(ERR_DROP, "\x15SV_LoadHistoryState: objectivenum out of range (%i, MAX = %i)", number,
                      MAX_OBJECTIVES);
        objective_t objective;
        MemFile_ReadData(memFile, sizeof(objective), &objective);
        if (!ObjectiveIsSound(objective))
            return false;
        level.objectives[number] = objective;
        return true;
    });
}

bool G_LoadHistoryBots(SaveGame *save)
{
    return Bot_LoadState(MemFileOf(save));
}

bool G_LoadHistoryGameClients(SaveGame *save)
{
    MemoryFile *memFile = MemFileOf(save);
    return ReadNumberedRecords(memFile, [save, memFile](int32_t number) {
        if (number >= level.maxclients)
            Com_Error(ERR_DROP, "\x15SV_LoadHistoryState: clientnum out of range");
        LoadGameClient(save, memFile, number);
        return true;
    });
}

bool G_LoadHistoryModelStates(SaveGame *save)
{
    G_StartHistorySegment(save, SAVE_SEGMENT_MODEL_STATES);
    MemoryFile *memFile = MemFileOf(save);
    return ReadNumberedRecords(memFile, [memFile](int32_t entnum) {
        if (entnum >= MAX_GENTITY_COUNT)
            Com_Error(ERR_DROP, "\x15SV_LoadHistoryState: entnum out of range: %i\n", entnum);
        LoadModelState(memFile, entnum);
        return true;
    });
}
