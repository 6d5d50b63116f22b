// The history's player corpses, entities, actors and sentients. Records are stored raw and their
// save fields converted; what only this server can hold (links into the world, physics bodies,
// the free list) is made again. A refused record never leaves a value of the old host behind.
#include "game/g_load_game_state_entities.h"

#include <bitset>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "game/actor.h"
#include "game/actor_spawner.h"
#include "game/actor_state.h"
#include "game/g_avoid.h"
#include "game/g_corpse.h"
#include "game/g_local.h"
#include "game/g_save_fields.h"
#include "game/g_save_image.h"
#include "game/g_tagging.h"
#include "game/actor_navigation.h"
#include "game/actor_physics.h"
#include "game/path_dynamic.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "turret/turret.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_record.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_utils.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "server/server.h"
#include "universal/memfile.h"

#define ENTITY_FIELD(member, kind) {static_cast<int32_t>(offsetof(game_entity_t, member)), kind}

// The members of an entity that hold this server's objects.
const saveField_t entityFields[] = {
    ENTITY_FIELD(client, SF_CLIENT),
    ENTITY_FIELD(actor, SF_ACTOR),
    ENTITY_FIELD(sentient, SF_SENTIENT),
    ENTITY_FIELD(pTurretInfo, SF_TURRET),
    ENTITY_FIELD(destructible, SF_DESTRUCTIBLE),
    ENTITY_FIELD(vehicle, SF_VEHICLE),
    ENTITY_FIELD(model, SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[0], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[1], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[2], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[3], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[4], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[5], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[6], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[7], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[8], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[9], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[10], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[11], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[12], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[13], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[14], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[15], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[16], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[17], SF_MODEL_SHORT),
    ENTITY_FIELD(attachModelNames[18], SF_MODEL_SHORT),
    ENTITY_FIELD(classname, SF_STRING),
    ENTITY_FIELD(target, SF_STRING),
    ENTITY_FIELD(targetname, SF_STRING),
    ENTITY_FIELD(script_noteworthy, SF_STRING),
    ENTITY_FIELD(soundNotifyString, SF_STRING),
    ENTITY_FIELD(attachTagNames[0], SF_STRING),
    ENTITY_FIELD(attachTagNames[1], SF_STRING),
    ENTITY_FIELD(attachTagNames[2], SF_STRING),
    ENTITY_FIELD(attachTagNames[3], SF_STRING),
    ENTITY_FIELD(attachTagNames[4], SF_STRING),
    ENTITY_FIELD(attachTagNames[5], SF_STRING),
    ENTITY_FIELD(attachTagNames[6], SF_STRING),
    ENTITY_FIELD(attachTagNames[7], SF_STRING),
    ENTITY_FIELD(attachTagNames[8], SF_STRING),
    ENTITY_FIELD(attachTagNames[9], SF_STRING),
    ENTITY_FIELD(attachTagNames[10], SF_STRING),
    ENTITY_FIELD(attachTagNames[11], SF_STRING),
    ENTITY_FIELD(attachTagNames[12], SF_STRING),
    ENTITY_FIELD(attachTagNames[13], SF_STRING),
    ENTITY_FIELD(attachTagNames[14], SF_STRING),
    ENTITY_FIELD(attachTagNames[15], SF_STRING),
    ENTITY_FIELD(attachTagNames[16], SF_STRING),
    ENTITY_FIELD(attachTagNames[17], SF_STRING),
    ENTITY_FIELD(attachTagNames[18], SF_STRING),
    ENTITY_FIELD(r.ownerNum, SF_ENTHANDLE),
    ENTITY_FIELD(parent, SF_ENTHANDLE),
    ENTITY_FIELD(missileTargetEnt, SF_ENTHANDLE),
    ENTITY_FIELD(tagInfo, SF_TAGINFO),
    ENTITY_FIELD(tagChildren, SF_ENTITY),
    ENTITY_FIELD(pAnimTree, SF_ANIMTREE),
    {0, SF_NONE},
};
static_assert(sizeof(entityFields) / sizeof(entityFields[0]) == SAVE_ENTITY_FIELD_COUNT + 1);
static_assert(ATTACHMENT_SLOT_COUNT == 19);

#undef ENTITY_FIELD

#define SENTIENT_FIELD(member, kind) {static_cast<int32_t>(offsetof(sentient_t, member)), kind}

// The sentient's entity, its five entity handles and three path nodes; its script target tag is a
// script string of this server too.
const saveField_t sentientFields[] = {
    SENTIENT_FIELD(ent, SF_ENTITY),
    SENTIENT_FIELD(scriptOwner, SF_ENTHANDLE),
    SENTIENT_FIELD(lastAttacker, SF_ENTHANDLE),
    SENTIENT_FIELD(syncedMeleeTarget, SF_ENTHANDLE),
    SENTIENT_FIELD(targetEnt, SF_ENTHANDLE),
    SENTIENT_FIELD(scriptTargetEnt, SF_ENTHANDLE),
    SENTIENT_FIELD(pClaimedNode, SF_PATHNODE),
    SENTIENT_FIELD(pPrevClaimedNode, SF_PATHNODE),
    SENTIENT_FIELD(pNearestNode, SF_PATHNODE),
    SENTIENT_FIELD(scriptTargetTag, SF_STRING),
    {0, SF_NONE},
};

#undef SENTIENT_FIELD

void G_ReleaseSentientSaveFields(sentient_t *sentient)
{
    G_ReleaseSaveFields(sentientFields, sentient);
}

#define ACTOR_FIELD(member, kind) {static_cast<int32_t>(offsetof(actor_t, member)), kind}

// The actor's entities, sentient, pile-up actor, path nodes, the script strings it holds, its
// entity handles and its animation script.
const saveField_t actorFields[] = {
    ACTOR_FIELD(ent, SF_ENTITY),
    ACTOR_FIELD(goal.codeGoal.volume, SF_ENTITY),
    ACTOR_FIELD(goal.scriptGoal.volume, SF_ENTITY),
    ACTOR_FIELD(navigation.pPileUpEnt, SF_ENTITY),
    ACTOR_FIELD(sentient, SF_SENTIENT),
    ACTOR_FIELD(navigation.pPileUpActor, SF_ACTOR),
    ACTOR_FIELD(goal.codeGoal.node, SF_PATHNODE),
    ACTOR_FIELD(goal.scriptGoal.node, SF_PATHNODE),
    ACTOR_FIELD(exposed.reacquireNodes[0], SF_PATHNODE),
    ACTOR_FIELD(exposed.reacquireNodes[1], SF_PATHNODE),
    ACTOR_FIELD(exposed.reacquireNodes[2], SF_PATHNODE),
    ACTOR_FIELD(exposed.reacquireNodes[3], SF_PATHNODE),
    ACTOR_FIELD(exposed.reacquireNodes[4], SF_PATHNODE),
    ACTOR_FIELD(exposed.reacquireNodes[5], SF_PATHNODE),
    ACTOR_FIELD(exposed.reacquireNodes[6], SF_PATHNODE),
    ACTOR_FIELD(exposed.reacquireNodes[7], SF_PATHNODE),
    ACTOR_FIELD(exposed.reacquireNodes[8], SF_PATHNODE),
    ACTOR_FIELD(exposed.reacquireNodes[9], SF_PATHNODE),
    ACTOR_FIELD(sight.faceLikelyEnemyPathNode, SF_PATHNODE),
    ACTOR_FIELD(aiweapon, SF_STRING),
    ACTOR_FIELD(damage.damagelocation, SF_STRING),
    ACTOR_FIELD(damage.damageweapon, SF_STRING),
    ACTOR_FIELD(damage.damagemod, SF_STRING),
    ACTOR_FIELD(navigation.pCloseEnt, SF_ENTHANDLE),
    ACTOR_FIELD(navigation.waitEnt, SF_ENTHANDLE),
    ACTOR_FIELD(combat.favoriteenemy, SF_ENTHANDLE),
    ACTOR_FIELD(combat.grenade, SF_ENTHANDLE),
    ACTOR_FIELD(goal.scriptGoalEnt, SF_ENTHANDLE),
    ACTOR_FIELD(goal.fixedNodeSafeVolume, SF_ENTHANDLE),
    ACTOR_FIELD(threat.secondaryTarget[0].ent, SF_ENTHANDLE),
    ACTOR_FIELD(threat.secondaryTarget[1].ent, SF_ENTHANDLE),
    ACTOR_FIELD(anim.pAnimScriptFunc, SF_ANIMSCRIPT),
    {0, SF_NONE},
};
static_assert(ACTOR_REACQUIRE_NODES == 10 && ACTOR_SECONDARY_TARGETS == 2);

#undef ACTOR_FIELD

void G_ReleaseActorSaveFields(actor_t *actor)
{
    G_ReleaseSaveFields(actorFields, actor);
}

namespace {

enum : int {
    SAVE_CORPSE_CLIENTINFO_SIZE = 2056,
    SAVE_MOVER_STATE_SIZE = 1 + 2,
    // The physics body ids an entity keeps across a load: none yet, or none possible.
    ENTITY_PHYS_OBJ_NULL = 0,
    ENTITY_PHYS_OBJ_DEAD = -1,
};
static_assert(sizeof(clientinfo_t) <= SAVE_CORPSE_CLIENTINFO_SIZE);

// Entities that were linked into the world on the old host; linked again once all are read.
std::bitset<MAX_GENTITY_COUNT> s_wasLinked;

game_entity_t *EntityOfNumber(int32_t number)
{
    if (number < 0 || number >= ENTITYNUM_NONE)
        G_SaveBad();
    return &g_entities[number];
}

template <size_t N> bool EndsInside(const char (&text)[N])
{
    return std::memchr(text, 0, N) != nullptr;
}

bool FramesAreFinite(const lerp_frame_t &frame)
{
    return std::isfinite(frame.yawAngle) && std::isfinite(frame.pitchAngle) && Vec3IsFinite(frame.oldFramePos) &&
           std::isfinite(frame.oldFrameYaw) && std::isfinite(frame.animSpeedScale);
}

// The corpse's model is built from these names and its body turned by these angles every frame:
// each name ends inside its field, the client number is a player's and the angles are finite.
bool CorpseClientInfoIsSound(const clientinfo_t &ci)
{
    if (!EndsInside(ci.name) || !EndsInside(ci.model) || !EndsInside(ci.clanAbbrev))
        return false;
    for (int i = 0; i < BG_CLIENT_ATTACHMENTS; ++i) {
        if (!EndsInside(ci.attachModelNames[i]) || !EndsInside(ci.attachTagNames[i]))
            return false;
    }
    if (ci.clientNum < 0 || ci.clientNum >= BG_MAX_CLIENTS)
        return false;
    if (!std::isfinite(ci.viewPitch) || !std::isfinite(ci.lerpMoveDir) || !std::isfinite(ci.lerpLean) ||
        !Vec3IsFinite(ci.playerAngles) || !FramesAreFinite(ci.legs) || !FramesAreFinite(ci.torso) ||
        !Vec3IsFinite(ci.aimBlend.legs) || !Vec3IsFinite(ci.aimBlend.leanOffset) ||
        !Vec3IsFinite(ci.control.angles) || !Vec3IsFinite(ci.control.offset))
        return false;
    for (const vec3_t &bone : ci.aimBlend.bones) {
        if (!Vec3IsFinite(bone))
            return false;
    }
    return true;
}

// The corpse keeps its slot's own animation tree; its animations start again from the corpse's
// entity state.
void LoadPlayerCorpse(MemoryFile *memFile, player_corpse_info_t *info)
{
    const int32_t entnum = MemFile_ReadInt(memFile);
    if (entnum != -1)
        EntityOfNumber(entnum);
    info->entnum = entnum;
    if (entnum == -1)
        return;
    info->time = MemFile_ReadInt(memFile);
    uint8_t stored[SAVE_CORPSE_CLIENTINFO_SIZE];
    MemFile_ReadData(memFile, sizeof(stored), stored);
    static clientinfo_t looks;
    std::memcpy(&looks, stored, sizeof(looks));
    if (!CorpseClientInfoIsSound(looks)) {
        info->entnum = -1;
        G_SaveBad();
    }
    XAnimTree_s *tree = info->clientInfo.pXAnimTree;
    info->clientInfo = looks;
    info->clientInfo.pXAnimTree = tree;
    for (lerp_frame_t *frame : {&info->clientInfo.legs, &info->clientInfo.torso}) {
        frame->animationNumber = 0;
        frame->animation = nullptr;
    }
    info->clientInfo.dobjDirty = 1;
    info->falling = G_SaveReadByte(memFile) != 0;
}

// What the record holds that only the old host's memory could: nothing of it is kept.
void DropHostOnlyMembers(game_entity_t *ent)
{
    ent->scrAnimScripted = nullptr;
    ent->nextFree = nullptr;
    if (ent->physObjId != ENTITY_PHYS_OBJ_NULL && ent->physObjId != ENTITY_PHYS_OBJ_DEAD)
        ent->physObjId = ENTITY_PHYS_OBJ_NULL;
}

// The stored record must describe an entity of this slot that the world can take.
void CheckStoredEntity(const game_entity_t &stored, int32_t number)
{
    if (!stored.r.inuse || stored.s.number != number || stored.s.eType < 0 ||
        stored.s.eType >= int(ET_EVENTS) + int(EV_MAX_EVENTS) || stored.useCount < 0 ||
        stored.useCount >= ENTITY_USE_COUNT_MODULO || !Vec3IsFinite(stored.r.currentOrigin) ||
        !Vec3IsFinite(stored.r.currentAngles) || !Vec3IsFinite(stored.r.mins) || !Vec3IsFinite(stored.r.maxs) || (stored.r.isBrushModel && SV_BrushModelForEntity(&stored) < 0))
        G_SaveBad();
}

void LoadEntity(MemoryFile *memFile, int32_t number)
{
    game_entity_t *ent = &g_entities[number];
    if (ent->r.inuse)
        G_SaveBad(); // listed twice
    // The slot takes the record only once its plain members are known to be sound, and holds
    // nothing of the old host's memory while its members are converted.
    static game_entity_t stored;
    MemFile_ReadData(memFile, sizeof(stored), &stored);
    G_SaveCheckOverflow(memFile);
    CheckStoredEntity(stored, number);
    const bool wasLinked = stored.r.linked != 0;
    const uint16_t disconnectedLinks = stored.disconnectedLinks;
    stored.r.linked = 0;
    stored.disconnectedLinks = 0;
    stored.avoidHandle = AVOID_HANDLE_NONE;
    DropHostOnlyMembers(&stored);
    ConvertStruct(entityFields, ent, &stored, sizeof(*ent), memFile);
    s_wasLinked[number] = wasLinked;
    if (ent->s.eType == ET_SCRIPTMOVER || ent->s.eType == ET_VEHICLE) {
        uint8_t moverState[SAVE_MOVER_STATE_SIZE];
        MemFile_ReadData(memFile, sizeof(moverState), moverState);
    }
    ent->disconnectedLinks = disconnectedLinks;
    try {
        Path_RestoreEntityDisconnects(ent, memFile);
    } catch (...) {
        ent->disconnectedLinks = 0; // the entries were not taken
        throw;
    }
}

// Entity numbers past the level's count hold nothing but the world.
int32_t ReadEntityNumber(MemoryFile *memFile)
{
    const int32_t number = MemFile_ReadInt(memFile);
    G_SaveCheckOverflow(memFile);
    if (number < 0)
        return number;
    if (number >= ENTITYNUM_NONE)
        Com_Error(ERR_DROP, "\x15SV_LoadHistoryState: entitynum out of range (%i, MAX = %i)", number, MAX_GENTITY_COUNT);
    if (number >= level.num_entities && number != ENTITYNUM_WORLD)
        G_SaveBad();
    return number;
}

// The chain of the parent's children ends within the entity count, and every entry is a child
// of that parent in use; its length, -1 when it is not sound.
int ChildChainLength(const game_entity_t *parent)
{
    int length = 0;
    for (const game_entity_t *child = parent->tagChildren; child; child = child->tagInfo->next) {
        if (!child->r.inuse || !child->tagInfo || child->tagInfo->parent != parent || ++length > MAX_GENTITY_COUNT)
            return -1;
    }
    return length;
}

// Each link names a parent in use, and each parent's chain holds exactly its children.
bool LinksAreSound()
{
    int children[MAX_GENTITY_COUNT] = {};
    for (const game_entity_t &ent : g_entities) {
        if (!ent.r.inuse || !ent.tagInfo)
            continue;
        const game_entity_t *parent = ent.tagInfo->parent;
        if (!parent || !parent->r.inuse)
            return false;
        ++children[parent - g_entities];
    }
    for (int i = 0; i < MAX_GENTITY_COUNT; ++i) {
        const game_entity_t *ent = &g_entities[i];
        if ((ent->r.inuse || ent->tagChildren) && ChildChainLength(ent) != children[i])
            return false;
    }
    return true;
}

// The turret and vehicle records an entity names are its own.
bool TurretIsSound(const game_entity_t &ent)
{
    return !ent.pTurretInfo || ent.pTurretInfo->inuse;
}

bool VehicleIsSound(const game_entity_t &ent)
{
    return !ent.vehicle || ent.vehicle->entNum == ent.s.number;
}

// A corpse slot names a player corpse in use.
bool CorpseIsSound(const player_corpse_info_t &info)
{
    return info.entnum == -1 || (g_entities[info.entnum].r.inuse && g_entities[info.entnum].s.eType == ET_PLAYER_CORPSE);
}

bool CorpsesAreSound()
{
    for (const player_corpse_info_t &info : g_playerCorpseInfo) {
        if (!CorpseIsSound(info))
            return false;
    }
    return true;
}

bool HandleIsSound(const EntHandle &handle)
{
    return !handle.number || g_entities[handle.number - 1].r.inuse;
}

// The entity handles a table lists, one after the other.
template <typename Record, typename Fn> void ForEachHandle(const saveField_t *fields, Record *record, Fn &&fn)
{
    for (const saveField_t *field = fields; field->type != SF_NONE; ++field) {
        if (field->type == SF_ENTHANDLE)
            fn(*reinterpret_cast<std::conditional_t<std::is_const_v<Record>, const EntHandle, EntHandle> *>(
                reinterpret_cast<std::conditional_t<std::is_const_v<Record>, const uint8_t, uint8_t> *>(record) +
                field->ofs));
    }
}

// The record's handles name entities in use: a handle to a free slot would never be cleared.
template <typename Record> bool RecordHandlesAreSound(const saveField_t *fields, const Record &record)
{
    bool sound = true;
    ForEachHandle(fields, &record, [&sound](const EntHandle &handle) { sound = sound && HandleIsSound(handle); });
    return sound;
}

bool HandlesAreSound()
{
    for (const game_entity_t &ent : g_entities) {
        if (ent.r.inuse && !RecordHandlesAreSound(entityFields, ent))
            return false;
    }
    return true;
}

// The links of a refused history are cut without walking them: they may not hold together.
void CutEntityLinks()
{
    for (game_entity_t &ent : g_entities) {
        if (tagInfo_s *info = ent.tagInfo) {
            Scr_SetString(&info->name, 0);
            MT_Free(info, sizeof(*info));
            ent.tagInfo = nullptr;
        }
        ent.tagChildren = nullptr;
    }
}

// A sentient's plain members that index this server's tables.
void CheckStoredSentient(const sentient_t &stored)
{
    if (!stored.inuse || stored.eTeam < 0 || stored.eTeam > SENTIENT_TEAM_SPECTATOR)
        G_SaveBad();
    for (int32_t spot : stored.meleeAttackSpots) {
        if (spot < 0 || spot >= ENTITYNUM_NONE)
            G_SaveBad();
    }
}

void LoadSentient(MemoryFile *memFile, sentient_t *sentient)
{
    const bool inUse = G_SaveReadByte(memFile) != 0;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Reading sentient ");
    if (!inUse)
        return;
    static sentient_t stored;
    MemFile_ReadData(memFile, sizeof(stored), &stored);
    G_SaveCheckOverflow(memFile);
    CheckStoredSentient(stored);
    ConvertStruct(sentientFields, sentient, &stored, sizeof(*sentient), memFile);
}

bool SentientHandlesAreSound(const sentient_t &sentient)
{
    if (!RecordHandlesAreSound(sentientFields, sentient))
        return false;
    for (int32_t spot : sentient.meleeAttackSpots) {
        if (spot && !g_entities[spot].r.inuse)
            return false;
    }
    return true;
}

// Each sentient in use belongs to an entity in use that names it, and each entity's sentient
// names it back.
bool SentientsAreSound()
{
    for (const sentient_t &sentient : g_sentients) {
        if (sentient.inuse &&
            (!sentient.ent || !sentient.ent->r.inuse || sentient.ent->sentient != &sentient ||
             !SentientHandlesAreSound(sentient)))
            return false;
    }
    for (const game_entity_t &ent : g_entities) {
        if (ent.r.inuse && ent.sentient && (!ent.sentient->inuse || ent.sentient->ent != &ent))
            return false;
    }
    return true;
}

// A refused history may have stopped between an entity and the records it names: what does not
// hold together is let go here, so that the level's shutdown frees only sound records.
enum : int {
    SAVE_ACTOR_ENT_PART_SIZE = 8,
    SAVE_ACTOR_ENT_MEMORY_SIZE = 128,
};

// An actor's plain members that index this server's tables.
bool StoredStateIsSound(const ai_state_stack_t &state)
{
    if (state.stateLevel < 0 || state.stateLevel >= AI_STATE_LEVELS || state.simulatedStateLevel < 0 ||
        state.simulatedStateLevel >= AI_STATE_LEVELS || state.transitionCount < 0 ||
        state.transitionCount > AI_STATE_TRANSITIONS)
        return false;
    for (int level = 0; level <= state.stateLevel; ++level) {
        if (!Actor_IsValidState(state.eState[level]))
            return false;
    }
    return true;
}

void CheckStoredActor(const actor_t &stored)
{
    const path_t &path = stored.navigation.Path;
    if (!(stored.flags & ACTOR_FLAG_INUSE) || stored.species < 0 || stored.species >= MAX_AI_SPECIES ||
        !StoredStateIsSound(stored.state) || path.wPathLen < 0 || path.wPathLen > PATH_MAX_POINTS ||
        stored.Physics.iTouchEntCount < 0 || stored.Physics.iTouchEntCount > ACTOR_MAX_TOUCH_ENTS ||
        stored.threat.numSecondaryTarget < 0 || stored.threat.numSecondaryTarget > ACTOR_SECONDARY_TARGETS ||
        stored.exposed.reacquireCount < 0 || stored.exposed.reacquireCount > ACTOR_REACQUIRE_NODES ||
        stored.navigation.dodgeEntNum < 0 || stored.navigation.dodgeEntNum > ENTITYNUM_NONE)
        G_SaveBad();
}

// What only the old host's memory could hold, and the strings this server never keeps.
void DropHostOnlyActorMembers(actor_t *actor)
{
    actor->pSlideMoveInput = nullptr;
    actor->debugThinkName = nullptr;
    actor->Physics.pGjkContext = nullptr;
    actor->anim.customEndFunc = nullptr;
    actor->anim.AnimScriptSpecific.func = nullptr;
    actor->anim.AnimScriptSpecific.name = 0;
    actor->scriptstate = 0;
    actor->lastscriptstate = 0;
    actor->statechangereason = 0;
}

// The entity part of the old host's actor: a record whose first word says a script-memory
// record follows. This server keeps nothing of it.
void SkipActorEntityPart(MemoryFile *memFile)
{
    uint8_t part[SAVE_ACTOR_ENT_PART_SIZE];
    MemFile_ReadData(memFile, sizeof(part), part);
    int32_t present;
    std::memcpy(&present, part, sizeof(present));
    if (present) {
        uint8_t memory[SAVE_ACTOR_ENT_MEMORY_SIZE];
        MemFile_ReadData(memFile, sizeof(memory), memory);
    }
}

// One path-node number per point of the actor's path; -1 for a point at no node.
void LoadActorPathList(MemoryFile *memFile, path_t *path)
{
    for (int i = 0; i < path->wPathLen; ++i) {
        const int32_t node = MemFile_ReadInt(memFile);
        if (node < -1 || node >= static_cast<int32_t>(g_path.actualNodeCount))
            G_SaveBad();
        path->pts[i].iNodeNum = node;
    }
}

void LoadActor(MemoryFile *memFile, int index)
{
    actor_t *actor = &g_actors[index];
    const uint32_t inUse = static_cast<uint32_t>(MemFile_ReadInt(memFile));
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Reading actor ");
    if (!inUse) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "not in use.\n");
        return;
    }
    if (actor->flags & ACTOR_FLAG_INUSE)
        G_SaveBad();
    static actor_t stored;
    MemFile_ReadData(memFile, sizeof(stored), &stored);
    G_SaveCheckOverflow(memFile);
    CheckStoredActor(stored);
    DropHostOnlyActorMembers(&stored);
    ConvertStruct(actorFields, actor, &stored, sizeof(*actor), memFile);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%i :\n", index);
    if (!actor->ent) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "with no ent.");
        G_SaveBad(); // an actor is freed through its entity
    }
    SkipActorEntityPart(memFile);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Reading actor ent fields.\n");
    LoadActorPathList(memFile, &actor->navigation.Path);
    // The think checks the path after every state's think: a stored one must already hold.
    if (Actor_HasPath(actor) && !Path_IsSound(&actor->navigation.Path))
        G_SaveBad();
    // Every entity of the image came without its avoidance slot; two actors of one entity (which
    // the checks below refuse) take one. The slot's radius is the entity's size, which an actor
    // always has.
    const float radius = Vec3Length(actor->ent->r.maxs);
    if (!(radius > 0.0f && radius <= FLT_MAX))
        G_SaveBad();
    if (actor->ent->avoidHandle == AVOID_HANDLE_NONE)
        Actor_RegisterAvoidance(actor->ent);
}

// An actor in use belongs to an entity that names it and has a sentient of that entity.
bool ActorIsSound(const actor_t &actor)
{
    const game_entity_t *ent = actor.ent;
    if (!ent || !ent->r.inuse || ent->actor != &actor || actor.Physics.iEntNum != ent->s.number || !actor.sentient ||
        !actor.sentient->inuse || actor.sentient->ent != ent)
        return false;
    if (!RecordHandlesAreSound(actorFields, actor))
        return false;
    for (const game_entity_t *other : {actor.goal.codeGoal.volume, actor.goal.scriptGoal.volume,
             actor.navigation.pPileUpEnt}) {
        if (other && !other->r.inuse)
            return false;
    }
    return !actor.navigation.pPileUpActor || (actor.navigation.pPileUpActor->flags & ACTOR_FLAG_INUSE);
}

bool ActorsAreSound()
{
    for (const actor_t &actor : g_actors) {
        if ((actor.flags & ACTOR_FLAG_INUSE) && !ActorIsSound(actor))
            return false;
    }
    for (const game_entity_t &ent : g_entities) {
        if (ent.r.inuse && ent.actor && (!(ent.actor->flags & ACTOR_FLAG_INUSE) || ent.actor->ent != &ent))
            return false;
    }
    return true;
}

// Handles of a refused history that name free slots are cleared.
template <typename Record> void CutUnsoundHandles(const saveField_t *fields, Record *record)
{
    ForEachHandle(fields, record, [](EntHandle &handle) {
        if (!HandleIsSound(handle))
            handle.setEnt(nullptr);
    });
}

void CutUnsoundEntity(game_entity_t &ent)
{
    CutUnsoundHandles(entityFields, &ent);
    if (ent.sentient && (!ent.sentient->inuse || ent.sentient->ent != &ent))
        ent.sentient = nullptr;
    if (!TurretIsSound(ent))
        ent.pTurretInfo = nullptr;
    if (!VehicleIsSound(ent))
        ent.vehicle = nullptr;
    if (ent.actor && (!(ent.actor->flags & ACTOR_FLAG_INUSE) || ent.actor->ent != &ent))
        ent.actor = nullptr;
}

// A sentient whose entity does not name it is let go; the rest keep only what is in use.
void CutUnsoundSentient(sentient_t &sentient)
{
    if (!sentient.ent || !sentient.ent->r.inuse || sentient.ent->sentient != &sentient) {
        G_ReleaseSaveFields(sentientFields, &sentient);
        sentient.inuse = 0;
        return;
    }
    CutUnsoundHandles(sentientFields, &sentient);
    for (int32_t &spot : sentient.meleeAttackSpots) {
        if (spot < 0 || spot >= ENTITYNUM_NONE || !g_entities[spot].r.inuse)
            spot = 0;
    }
}

// Entities first, then sentients, then the actors that need both.
void CutUnsoundRecords()
{
    for (player_corpse_info_t &info : g_playerCorpseInfo) {
        if (!CorpseIsSound(info))
            info.entnum = -1;
    }
    for (game_entity_t &ent : g_entities) {
        if (ent.r.inuse)
            CutUnsoundEntity(ent);
    }
    for (sentient_t &sentient : g_sentients) {
        if (sentient.inuse)
            CutUnsoundSentient(sentient);
    }
    for (actor_t &actor : g_actors) {
        if (!(actor.flags & ACTOR_FLAG_INUSE) || ActorIsSound(actor))
            continue;
        if (actor.ent && actor.ent->actor == &actor)
            actor.ent->actor = nullptr;
        G_ReleaseActorSaveFields(&actor);
        actor.flags = 0;
    }
}

} // namespace

void G_LoadHistoryPlayerCorpses(SaveGame *save)
{
    MemoryFile *memFile = SaveMemory_GetMemoryFile(save);
    for (player_corpse_info_t &info : g_playerCorpseInfo)
        LoadPlayerCorpse(memFile, &info);
}

void G_LoadHistoryEntities(SaveGame *save)
{
    MemoryFile *memFile = SaveMemory_GetMemoryFile(save);
    s_wasLinked.reset();
    for (int32_t number = ReadEntityNumber(memFile); number >= 0; number = ReadEntityNumber(memFile))
        LoadEntity(memFile, number);
    if (!LinksAreSound() || !HandlesAreSound() || !CorpsesAreSound())
        G_SaveBad();
}

void G_RebuildFreeEntityList()
{
    level.firstFreeEnt = nullptr;
    level.lastFreeEnt = nullptr;
    for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (ent->r.inuse)
            continue;
        ent->physObjId = ENTITY_PHYS_OBJ_NULL;
        ent->nextFree = nullptr;
        if (level.lastFreeEnt)
            level.lastFreeEnt->nextFree = ent;
        else
            level.firstFreeEnt = ent;
        level.lastFreeEnt = ent;
    }
}

void G_CheckHistoryRecords()
{
    for (const game_entity_t &ent : g_entities) {
        if (ent.r.inuse && (!TurretIsSound(ent) || !VehicleIsSound(ent)))
            G_SaveBad();
    }
}

void G_RelinkHistoryEntities()
{
    for (int i = 0; i < MAX_GENTITY_COUNT; ++i) {
        if (g_entities[i].r.inuse && s_wasLinked[i])
            SV_LinkEntity(&g_entities[i]);
    }
    s_wasLinked.reset();
}

void G_ReleaseRefusedHistory()
{
    CutEntityLinks();
    CutUnsoundRecords();
    s_wasLinked.reset();
}

void G_LoadHistoryActors(SaveGame *save)
{
    MemoryFile *memFile = SaveMemory_GetMemoryFile(save);
    for (int i = 0; i < MAX_ACTORS; ++i)
        LoadActor(memFile, i);
}

void G_LoadHistorySentients(SaveGame *save)
{
    MemoryFile *memFile = SaveMemory_GetMemoryFile(save);
    for (sentient_t &sentient : g_sentients)
        LoadSentient(memFile, &sentient);
    // The actors are bound to their sentients here, once both are read.
    if (!SentientsAreSound() || !ActorsAreSound())
        G_SaveBad();
}
