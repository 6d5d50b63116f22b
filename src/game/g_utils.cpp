// The life of a game entity: allocation, initialisation, the ordered release with the free list,
// events, temporary event entities and sound events.
#include "game/g_utils.h"

#include "game/g_zbarrier.h"

#include "game/g_animscripted.h"
#include "game/g_vehicle_think.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_events.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_state.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "game/actor_corpse.h"
#include "game/actor_events.h"
#include "game/g_main.h"
#include "game/g_avoid.h"
#include "game/g_corpse.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_enthandle.h"
#include "game/g_client.h"
#include "game/sentient.h"
#include "game/actor_spawn.h"
#include "game/g_missile_attractors.h"
#include "xanim/xanim.h"
#include "game/path_dynamic.h"
#include "game/pathnode_parented.h"
#include "game/g_spawn.h"
#include "game/g_spawnsystem_mp.h"
#include "game/g_destructible.h"
#include "game/g_tagging.h"
#include "game/g_target.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "physics/phys_auto_rigid_body.h"
#include "physics/phys_objects.h"
#include "game/g_mover.h"
#include "physics/phys_world.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/com_error.h"
#include "server/sv_game.h"
#include "server/sv_main.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_migration.h"
#include "server/sv_world.h"
#include "sound/snd_banks.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/xanim.h"
#include "turret/turret.h"
#include "turret/turret_use.h"
#include "xanim/xmodel.h"

// Entities live in the fixed slots of level.gentities. The spawn functions take a slot by scan,
// ring or free list and run G_InitEntitySlot on it, and G_FreeEntity undoes everything the entity
// holds before zeroing the slot. Ordinary slots come from G_Spawn, which reuses the oldest freed
// slot after a delay and otherwise raises level.num_entities. Temporary entities are ordinary ones
// whose type carries an event number, and the sound functions build on them. Limited event kinds
// are counted when allowed and must be given back through G_ReleaseTempEntityCount. A slot's
// useCount is the one field that survives a release.
enum : int {
    SVF_SOUND_EVENT = 8,
    MAX_LIVE_BULLET_HITS = 5,
    MAX_LIVE_DYNENT_CREATES = 4,
    PLAYER_CLONE_RING = 4,
    ACTOR_CORPSE_RING = 8,
};

// Live temporary entities of the limited kinds; kept across map restarts.
int g_liveBulletHits;
int g_liveDynentCreates;
int g_livePhysExplosionSpheres;
// Next slot of each ring, relative to the ring's first entity; G_SpawnRingEntity advances it.
static int s_playerCloneIndex;
static int s_actorCorpseIndex;
// Lies outside level.gentities, so G_EntityNumber has no meaning for it. Whatever one caller
// writes into it is still there for the next.
static game_entity_t s_dummyEntity;

game_entity_t *G_FirstEntityWithTargetname(uint16_t name)
{
    for (int i = 0; i < level.num_entities; ++i) {
        // Compares string handles, not text. A zero name would match the first entity in use that
        // has no targetname.
        if (g_entities[i].r.inuse && g_entities[i].targetname == name)
            return &g_entities[i];
    }
    return nullptr;
}

game_entity_t *G_GetDummyEntity()
{
    return &s_dummyEntity;
}

static int G_EntityNumber(const game_entity_t *ent)
{
    // Worked out from the address, so it holds even while s.number is zero, as it is right after
    // the memset in G_FreeEntity.
    return static_cast<int>(ent - level.gentities);
}

// Allocation

bool G_IsClass(const game_entity_t *ent, const char *name)
{
    // A zero classname is no string, so it is ruled out before the conversion.
    return ent->classname && !std::strcmp(SL_ConvertToString(ent->classname), name);
}

// Expects a slot that is still all zero apart from eventTime and useCount, as G_FreeEntity leaves
// it, and sets only the fields that need something else. A field left over from an earlier entity
// would show up in the new one.
void G_InitEntitySlot(game_entity_t *ent)
{
    ent->nextFree = nullptr;
    ent->r.inuse = 1;
    Scr_SetString(&ent->classname, scr_const.noclass);
    ent->s.number = G_EntityNumber(ent);
    ASSERT(!ent->r.ownerNum.number);
    // In a free slot this held the time of release, which G_Spawn has already compared by now.
    ent->eventTime = 0;
    ent->avoidHandle = AVOID_HANDLE_NONE;
    ent->birthtime = level.time;
    ent->freeOnEventEnd = 0;
}

game_entity_t *G_Spawn()
{
    game_entity_t *head = level.firstFreeEnt;
    // The list is in order of release, so when its head is too young all the others are too. A
    // slot freed at 10000 is taken again from 10500 on. Once num_entities has reached 1022 there
    // is no room to grow, and the head is taken whatever its age.
    if (head && (level.time - head->eventTime >= ENTITY_REUSE_DELAY_MSEC ||
                 level.num_entities >= FREE_LIST_FORCE_REUSE_COUNT)) {
        level.firstFreeEnt = head->nextFree;
        // The tail must go with the last element, or G_FreeEntity would append to a slot that is
        // in use.
        if (!level.firstFreeEnt)
            level.lastFreeEnt = nullptr;
        head->nextFree = nullptr;
        G_InitEntitySlot(head);
        return head;
    }
    // With the array full, any free slot would have been taken above, so here the list is empty
    // and nothing is left.
    if (level.num_entities == FREE_LIST_FORCE_REUSE_COUNT) {
        G_PrintEntities();
        Com_Error(ERR_DROP, "\x15G_Spawn: no free entities");
    }
    game_entity_t *ent = &level.gentities[level.num_entities++];
    // The server keeps its own entity count, so it is told each time the array grows; taking a
    // slot from the free list leaves the count as it was.
    SV_SetGameData(level.gentities, level.num_entities, sizeof(game_entity_t), level.clients, sizeof(game_client_t),
                   level.actors, G_GetActorSize());
    G_InitEntitySlot(ent);
    return ent;
}

// Takes the first unused slot in a range reserved for one kind. These slots never enter the free
// list, so one can be taken again at once, without the delay of G_Spawn.
game_entity_t *G_SpawnStaticEntity(int start, int count, const char *kind)
{
    ASSERT((start < MAX_STATIC_ENTITIES) && "start doesn't index MAX_STATIC_ENTITIES");
    ASSERT((start + count - 1 < MAX_STATIC_ENTITIES) && "start + range - 1 doesn't index MAX_STATIC_ENTITIES");
    for (int i = start; i < start + count; ++i) {
        game_entity_t *ent = &level.gentities[i];
        if (!ent->r.inuse) {
            G_InitEntitySlot(ent);
            return ent;
        }
    }
    G_PrintEntities();
    Com_Error(ERR_DROP, "\x15G_SpawnStaticEntity: no free %s entities\n", kind);
    return nullptr;
}

game_entity_t *G_SpawnActorEntity()
{
    return G_SpawnStaticEntity(ACTOR_ENTITY_FIRST, ACTOR_ENTITY_COUNT, "actor");
}

game_entity_t *G_SpawnVehicleEntity()
{
    game_entity_t *ent = G_SpawnStaticEntity(VEHICLE_ENTITY_FIRST, VEHICLE_ENTITY_COUNT, "vehicle");
    // The slot's count went up when its last occupant was freed, so the entity state tells a new
    // vehicle from the earlier one in the same slot.
    ent->s.lerp.useCount = static_cast<int16_t>(ent->useCount);
    return ent;
}

game_entity_t *G_SpawnTurretEntity()
{
    return G_SpawnStaticEntity(TURRET_ENTITY_FIRST, TURRET_ENTITY_COUNT, "turret");
}

// The next slot of a ring: freed when still in use, initialised, its toggle bit inverted so that
// the client sees a new object in the same slot.
static game_entity_t *G_SpawnRingEntity(int first, int count, int *index)
{
    // The slot is picked before the index moves on. With a ring of 4 the slots run 0, 1, 2, 3, 0,
    // so a fifth clone evicts the oldest.
    game_entity_t *ent = &level.gentities[first + *index];
    *index = (*index + 1) % count;
    // Read before the release, which zeroes the whole entity.
    const int oldFlags = ent->s.lerp.eFlags;
    if (ent->r.inuse)
        G_FreeEntity(ent);
    G_InitEntitySlot(ent);
    // Only the one bit can be set here: if it was set before, the result is 0; if it was clear,
    // the result is EF_SLOT_REUSED. All other old flags are dropped.
    ent->s.lerp.eFlags = ~oldFlags & EF_SLOT_REUSED;
    return ent;
}

game_entity_t *G_SpawnPlayerClone()
{
    game_entity_t *ent = G_SpawnRingEntity(PLAYER_CLONE_FIRST, PLAYER_CLONE_RING, &s_playerCloneIndex);
    // G_FreeEntity leaves a useCount of 0 to 62, so the clone's state carries 1 to 63, where a
    // vehicle carries the count unchanged.
    ent->s.lerp.useCount = static_cast<int16_t>(ent->useCount + 1);
    return ent;
}

game_entity_t *G_SpawnActorCorpseEntity()
{
    return G_SpawnRingEntity(ACTOR_CORPSE_FIRST, ACTOR_CORPSE_RING, &s_actorCorpseIndex);
}

// Release

void G_DropEntitiesStandingOn(game_entity_t *ent)
{
    // The flag spares a scan over all entities when nothing has been marked as resting on this
    // one.
    if (!(ent->flags & FL_GROUND_SUPPORT))
        return;
    const int number = ent->s.number;
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *other = &level.gentities[i];
        if (!other->r.inuse || other->s.groundEntityNum != number)
            continue;
        const int type = other->s.eType;
        // A missile or script mover at rest would hang in the air once its support is gone. It
        // starts to fall from where it is now, with no initial speed. Those resting on the world
        // keep their trajectory.
        if ((type == ET_MISSILE || type == ET_SCRIPTMOVER) && other->s.lerp.pos.trType == TR_STATIONARY &&
            number != ENTITYNUM_WORLD) {
            trajectory_t *pos = &other->s.lerp.pos;
            pos->trType = TR_GRAVITY;
            pos->trTime = level.time;
            pos->trDuration = 0;
            std::memcpy(pos->trBase, other->r.currentOrigin, sizeof(vec3_t));
            std::memset(pos->trDelta, 0, sizeof(vec3_t));
        }
        // Cleared for every kind of entity, or the number would later point at whatever takes the
        // freed slot.
        other->s.groundEntityNum = ENTITYNUM_NONE;
    }
}

void G_FreeEntityRefs(game_entity_t *ent)
{
    // Each flag says that some reference of its kind may exist, so an entity without flags costs
    // no scan.
    if (ent->flags & FL_TURRET_OWNER) {
        for (int i = 0; i < level.num_entities; ++i) {
            game_entity_t *turret = &level.gentities[i];
            // ownerNum holds the entity number plus one, which leaves 0 for no owner: the turret
            // of entity 5 has 6 here.
            if (turret->r.inuse && turret->s.eType == ET_TURRET && turret->r.ownerNum.number == ent->s.number + 1) {
                turret->active = 0;
                // The turret is only marked to go at the end of its event, not freed in the middle
                // of its owner's release.
                turret->freeOnEventEnd = 1;
                break;
            }
        }
    }
    G_DropEntitiesStandingOn(ent);
    if (ent->flags & FL_CURSOR_HINT_TARGET) {
        for (int i = 0; i < level.maxclients; ++i) {
            game_entity_t *player = &level.gentities[i];
            if (player->r.inuse && player->client && player->client->ps.cursorHintEntIndex == ent->s.number)
                player->client->ps.cursorHintEntIndex = ENTITYNUM_NONE;
        }
    }
    if (ent->flags & FL_MISSILE_TARGET)
        G_MissileDropTarget(ent);
    if (ent->flags & FL_TARGET_SYSTEM)
        G_RemoveTarget(ent);
}

// Steps 1 to 11 of the release: what the entity holds in paths, links, the world and the AI.
static void G_ReleaseWorldState(game_entity_t *ent)
{
    G_ReleaseMovingPath(ent);
    BG_FreeEntityPositionHistory(ent);
    G_UnlinkEntityFromTags(ent);
    SV_UnlinkEntity(ent);
    // The animation tree is reached through the DObj, so it has to be cleared before
    // G_FreeEntityDObj.
    if (XAnimTree_s *tree = SV_DObjGetTree(ent))
        XAnimClearTree(tree);
    if (ent->actor) {
        G_FreeActor(ent);
        ASSERT(!ent->actor);
    }
    G_FreeEntityDObj(ent);
    // Gives back the path links this entity had cut; the assert checks that none stay cut on
    // behalf of an empty slot.
    if (ent->flags & FL_DYNAMIC_PATH_BLOCKER) {
        Path_EntityConnectPaths(ent);
        ASSERT(!ent->disconnectedLinks);
    }
    // A sentient's release clears the references itself.
    if (ent->sentient) {
        Sentient_Free(ent->sentient);
        ASSERT(!ent->sentient);
    } else {
        G_FreeEntityRefs(ent);
    }
    AIEV_RemoveListener(ent->s.number);
    if (ent->s.eType == ET_ACTOR_CORPSE)
        Actor_FreeCorpse(ent);
}

// Steps 12 to 20: avoidance, turret, vehicle, physics body, destructible, corpse, blockers,
// spawn influencers and the handles that point at the entity.
static void G_ReleaseGameState(game_entity_t *ent)
{
    // The world's handle is left registered.
    if (ent->avoidHandle != AVOID_HANDLE_NONE && ent->s.number != ENTITYNUM_WORLD) {
        Avoid_Unregister(ent->avoidHandle);
        ent->avoidHandle = AVOID_HANDLE_NONE;
    }
    if (ent->pTurretInfo) {
        G_FreeTurret(ent);
        ASSERT(!ent->pTurretInfo);
    }
    G_AnimScripted_Free(ent);
    if (ent->vehicle) {
        VEH_FreeVehicle(ent);
        ASSERT(!ent->vehicle);
    }
    // Both 0 and -1 stand for no physics object. The lock is held until the id is cleared.
    if (ent->physObjId != 0 && ent->physObjId != -1) {
        Phys_Lock();
        Phys_ObjDestroy(G_EntityPhysObj(ent));
        ent->physObjId = 0;
        Phys_Unlock();
    }
    // The body that carried physics objects for it would follow the slot's next entity.
    if (Phys_IsInited() && phys_auto_rigid_body_count() > 0) {
        Phys_Lock();
        phys_auto_rigid_body_remove(ent);
        Phys_Unlock();
    }
    if (ent->destructible) {
        Destructible_Free(ent->destructible);
        ent->destructible = nullptr;
    }
    // These releases go by s.eType, so they have to run before the slot is zeroed.
    const int type = ent->s.eType;
    if (type == ET_PLAYER_CORPSE)
        PlayerCorpse_Free(ent);
    if (type == ET_ZBARRIER)
        G_ZBarrier_Free(ent);
    if (type == ET_GENERAL)
        SV_FX_FreeVisBlocker(ent);
    SpawnSystem_EntityFreed(ent);
    EntHandle_FreeEntity(ent);
}

// The order matters: the subsystems let go while the entity's number, type and pointers are still
// valid, then handles and strings are released, and only then is the slot zeroed and queued for
// reuse.
void G_FreeEntity(game_entity_t *ent)
{
    G_ReleaseWorldState(ent);
    G_ReleaseGameState(ent);
    // Only reported; the release goes on as for any other entity.
    if (ent->client)
        Com_Printf(CON_CHANNEL_CLIENT, "G_FreeEntity: Player %i is being freed.\n", ent->s.number);
    // Handles are cleared through setEnt, not just by the memset below, so that their own
    // bookkeeping is kept up. EntHandle_FreeEntity dealt with the opposite direction, handles that
    // point at this entity.
    ent->r.ownerNum.setEnt(nullptr);
    ent->parent.setEnt(nullptr);
    ent->missileTargetEnt.setEnt(nullptr);
    ASSERT(ent->r.inuse);
    // A sound-finished notification still pending never comes for a freed entity.
    if (ent->soundNotifyString)
        SL_RemoveRefToString(ent->soundNotifyString);
    G_FreeEntityScriptData(ent);
    ASSERT(!ent->classname);
    // Kept in a local because the memset would lose it.
    const int useCount = ent->useCount;
    std::memset(ent, 0, sizeof(*ent));
    // Now the time of release, from which G_Spawn measures the reuse delay.
    ent->eventTime = level.time;
    // Only ordinary slots are queued, and at the tail, which keeps the list ordered by time.
    // Reserved slots are found by scanning for inuse.
    if (G_EntityNumber(ent) >= MAX_STATIC_ENTITIES) {
        if (level.lastFreeEnt)
            level.lastFreeEnt->nextFree = ent;
        else
            level.firstFreeEnt = ent;
        level.lastFreeEnt = ent;
        ent->nextFree = nullptr;
    }
    // Counts 0 to 62 and then starts again at 0, so two successive occupants of a slot never have
    // the same count.
    ent->useCount = (useCount + 1) % ENTITY_USE_COUNT_MODULO;
}

void G_ScriptDeleteEntity(game_entity_t *ent)
{
    // Without the game's scripts there is no delete script: the entity stays.
    if (!g_scr_data.delete_)
        return;
    // The deletion runs as a script thread on the entity, without arguments; the handle of that
    // thread is given up at once.
    Scr_FreeThread(SCRIPTINSTANCE_SERVER, GScr_ExecEntThread(ent, g_scr_data.delete_, 0));
}

void G_FreeEntities(bool freeTargets)
{
    // A level start refused before its entity arrays were set up has no entities to free.
    if (!level.gentities)
        return;
    for (int i = 0; i < level.num_entities; ++i) {
        if (level.gentities[i].r.inuse)
            G_FreeEntity(&level.gentities[i]);
    }
    // The world is freed after the entities in the loop; the inuse test keeps it from being freed
    // twice.
    if (level.gentities[ENTITYNUM_WORLD].r.inuse)
        G_FreeEntity(&level.gentities[ENTITYNUM_WORLD]);
    if (freeTargets)
        G_FreeAllTargets();
    G_FreeAllActors();
    ASSERT(!level.gentities[ENTITYNUM_NONE].r.inuse);
    // Done last, because each release above may have put its slot on the free list. The next
    // G_Spawn starts again with an empty list.
    level.num_entities = 0;
    level.firstFreeEnt = nullptr;
    level.lastFreeEnt = nullptr;
}

void G_SetFreeOnEventEnd(game_entity_t *ent)
{
    ent->freeOnEventEnd = 1;
}

void G_SetSvFlags8(game_entity_t *ent)
{
    // Replaces all of svFlags, whereas the sound events below add the bit to what is there.
    ent->r.svFlags = SVF_SOUND_EVENT;
}

// Events

void G_AddEntityEvent(game_entity_t *ent, int event, unsigned int eventParm)
{
    ASSERT(event > 0 && event < 256);
    // The limit is 2^26 - 1, so the largest parameter accepted is 67108862.
    ASSERT((eventParm < (1 << ( 8 + 6 * 3)) - 1));
    // From ET_EVENTS on, the type itself is an event, so such an entity cannot carry another one.
    ASSERT(ent->s.eType < ET_EVENTS);
    // A player's entity state is rebuilt from the player state, so the event has to go in there to
    // last.
    if (ent->client)
        BG_AddPredictableEventToPlayerstate(event, eventParm, &ent->client->ps);
    else
        BG_AddEntityStateEvent(event, eventParm, &ent->s, level.time);
    ent->eventTime = level.time;
    ent->r.eventTime = level.time;
}

// Whether a temporary entity of this event may be spawned now; counts the allowed ones.
static bool G_TempEntityAllowed(int event)
{
    if (Com_SessionMode_IsZombiesGame()) {
        if (event == EV_BULLET_HIT) {
            if (g_liveBulletHits >= MAX_LIVE_BULLET_HITS)
                return false;
            ++g_liveBulletHits;
        } else if (event == EV_CREATE_DYNENT) {
            if (g_liveDynentCreates >= MAX_LIVE_DYNENT_CREATES)
                return false;
            ++g_liveDynentCreates;
        } else if (event == EV_BULLET_HIT_CLIENT_SMALL || event == EV_BULLET_HIT_CLIENT_LARGE) {
            const dvar_t *restricted = Dvar_FindByName("sv_restrictedTempEnts");
            if (restricted && Dvar_GetBool(restricted))
                return false;
        }
    }
    if (event == EV_PHYS_EXPLOSION_SPHERE) {
        const dvar_t *maxSpheres = Dvar_FindByName("sv_maxPhysExplosionSpheres");
        const int limit = maxSpheres ? -Dvar_GetInt(maxSpheres) : 1;
        if (limit >= 0 && g_livePhysExplosionSpheres >= limit)
            return false;
        ++g_livePhysExplosionSpheres;
    }
    return true;
}

void G_ReleaseTempEntityCount(int event)
{
    int *count = nullptr;
    if (event == EV_BULLET_HIT)
        count = &g_liveBulletHits;
    else if (event == EV_CREATE_DYNENT)
        count = &g_liveDynentCreates;
    else if (event == EV_PHYS_EXPLOSION_SPHERE)
        count = &g_livePhysExplosionSpheres;
    // Not every event was counted when it was spawned, as with bullet hits outside zombies mode.
    // Without the floor at zero the count would go negative and let in more than the limit.
    if (count && *count > 0)
        --*count;
}

game_entity_t *G_SpawnTempEntity(const vec3_t origin, int event)
{
    // A refused caller still gets an entity it can fill in, so it needs no null check; what it
    // writes is never linked or sent. The first mask word is reset because the last user may have
    // changed it.
    if (!G_TempEntityAllowed(event)) {
        s_dummyEntity.s.clientMask[0] = 0;
        return &s_dummyEntity;
    }
    game_entity_t *ent = G_Spawn();
    ASSERT(ET_EVENTS + event < 0x8000);
    // The event number travels in the type, so the sum has to fit a signed 16-bit field.
    ent->s.eType = static_cast<int16_t>(ET_EVENTS + event);
    Scr_SetString(&ent->classname, scr_const.tempEntity);
    ent->eventTime = level.time;
    ent->r.eventTime = level.time;
    // Nobody has to free a temporary entity: it goes when its event has ended.
    ent->freeOnEventEnd = 1;
    vec3_t snapped;
    // Drops the fraction towards zero: 10.7 becomes 10 and -10.7 becomes -10.
    for (int i = 0; i < 3; ++i)
        snapped[i] = std::trunc(origin[i]);
    // Before the link, which files the entity by its position.
    G_SetEntityOrigin(ent, snapped);
    SV_LinkEntity(ent);
    return ent;
}

// Sound events

static game_entity_t *G_SoundEventAt(const vec3_t origin, int event, int alias, int otherEntityNum)
{
    game_entity_t *ent = G_SpawnTempEntity(origin, event);
    ent->s.loopSoundId = alias;
    ASSERT(otherEntityNum < 0x8000);
    ent->s.otherEntityNum = static_cast<int16_t>(otherEntityNum);
    return ent;
}

game_entity_t *G_PlaySoundAtPosition(const vec3_t origin, int alias)
{
    if (!alias)
        return nullptr;
    // No entity makes this sound, so the world's number stands in as its source.
    game_entity_t *ent = G_SoundEventAt(origin, EV_SOUND_ALIAS, alias, ENTITYNUM_WORLD);
    ent->r.svFlags |= SVF_SOUND_EVENT;
    return ent;
}

game_entity_t *G_PlaySoundEvent(game_entity_t *ent, int alias, unsigned int notify, int extra)
{
    // This variant cannot notify; a sound with a notification goes through G_PlaySoundWithNotify.
    ASSERT(!notify);
    if (!alias)
        return nullptr;
    game_entity_t *event = G_SoundEventAt(ent->r.currentOrigin, EV_SOUND_ALIAS, alias, ent->s.number);
    event->r.svFlags |= SVF_SOUND_EVENT;
    event->s.un3 = extra;
    return event;
}

// A pending notification that the sound has ended: an earlier one is raised at once.
static void G_ArmSoundNotify(game_entity_t *ent, int alias, unsigned int notify)
{
    // Raising the pending notify releases the calling builtin's arguments, which may hold the
    // only reference to the new name.
    SL_AddRefToString(notify);
    if (ent->soundNotifyString) {
        const unsigned int previous = ent->soundNotifyString;
        // Cleared before the notify, so that script woken by it does not find the old name still
        // pending and raise it again. The entity's reference is dropped only afterwards, since the
        // string is needed until then.
        ent->soundNotifyString = 0;
        GScr_Notify(ent, previous, 0);
        SL_RemoveRefToString(previous);
    }
    // The reference added at the top now belongs to the entity, and G_FreeEntity drops it if the
    // notification is still pending.
    ent->soundNotifyString = static_cast<uint16_t>(notify);
    ent->soundNotifyAlias = alias;
    ent->soundNotifyTime = SV_GetServerTime();
    ent->soundNotifyLength = -1;
    ent->soundNotifyIssued = 1;
}

game_entity_t *G_PlaySoundWithNotify(game_entity_t *ent, int alias, unsigned int notify, int extra)
{
    game_entity_t *event = nullptr;
    // Without an alias there is no event and null is returned, but a notification asked for is
    // still armed below.
    if (alias) {
        event = G_SoundEventAt(ent->r.currentOrigin, notify ? EV_SOUND_ALIAS_NOTIFY : EV_SOUND_ALIAS, alias,
                               ent->s.number);
        event->s.un3 = extra;
    }
    if (notify)
        G_ArmSoundNotify(ent, alias, notify);
    return event;
}

void G_PlayClientSoundEvent(int entityNum, const SndAlias *alias)
{
    // A null alias and an alias with id 0 are treated alike: no sound.
    const int aliasId = alias ? static_cast<int>(alias->id) : 0;
    if (!aliasId)
        return;
    game_entity_t *ent = &level.gentities[entityNum];
    game_entity_t *event = G_SoundEventAt(ent->r.currentOrigin, EV_SOUND_ALIAS, aliasId, entityNum);
    event->r.svFlags |= SVF_SOUND_EVENT;
    event->s.un3 = 0;
}

// Position

static void G_SetStationaryTrajectory(trajectory_t *tr, const vec3_t base)
{
    tr->trType = TR_STATIONARY;
    tr->trTime = 0;
    tr->trDuration = 0;
    std::memcpy(tr->trBase, base, sizeof(vec3_t));
    std::memset(tr->trDelta, 0, sizeof(vec3_t));
}

void G_HoldCurrentPosition(game_entity_t *ent)
{
    // Passes the entity's own vectors as the source, which is why the two setters copy with
    // memmove.
    G_SetEntityOrigin(ent, ent->r.currentOrigin);
    G_SetEntityAngles(ent, ent->r.currentAngles);
}

void G_UpdateEntity(game_entity_t *ent)
{
    G_HoldCurrentPosition(ent);
    // Linked again only if it was linked, so an entity kept out of the world stays out.
    if (ent->r.linked)
        SV_LinkEntity(ent);
}

void G_RefreshEntityModelBounds(game_entity_t *ent)
{
    if (!ent->model)
        return;
    // The model's bits are added and none are removed, so those of an earlier model remain; the
    // bounds below are replaced outright.
    if (const XModel *model = G_GetModel(ent->model))
        ent->r.contents |= model->contents;
    G_GetModelBounds(ent->model, ent->r.mins, ent->r.maxs);
    if (ent->r.linked)
        SV_LinkEntity(ent);
}

void G_SetEntityOrigin(game_entity_t *ent, const vec3_t origin)
{
    // The trajectory and currentOrigin are set together, as an entity whose two positions differ
    // would be drawn and collide in different places.
    G_SetStationaryTrajectory(&ent->s.lerp.pos, origin);
    std::memmove(ent->r.currentOrigin, origin, sizeof(vec3_t));
}

void G_SetEntityAngles(game_entity_t *ent, const vec3_t angles)
{
    G_SetStationaryTrajectory(&ent->s.lerp.apos, angles);
    std::memmove(ent->r.currentAngles, angles, sizeof(vec3_t));
}

void G_TeleportPlayer(game_entity_t *player, const vec3_t origin, const vec3_t angles)
{
    ASSERT(player->client && player->client->sess.connected != CON_DISCONNECTED);
    // Remembered first, because the unlink clears it. The player is taken out of the world at the
    // old position before anything moves.
    const bool linked = player->r.linked;
    SV_UnlinkEntity(player);
    player_state_t *ps = &player->client->ps;
    Vec3Copy(origin, ps->origin);
    ps->origin[2] += 1.0f;
    // A toggle and not a set, so that two teleports in a row both show as a change.
    ps->eFlags ^= EF_TELEPORT_BIT;
    SetClientViewAngle(player, angles);
    if (!player->tagInfo)
        player->r.currentAngles[0] = 0.0f;
    // After the changes to the player state, from which the entity state is filled. currentOrigin
    // is then taken from the same place, so it includes the extra unit: a target height of 64 puts
    // all of them at 65.
    BG_PlayerStateToEntityStateEx(ps, &player->s, 1, BG_SIDE_SERVER);
    Vec3Copy(ps->origin, player->r.currentOrigin);
    if (linked)
        SV_LinkEntity(player);
}

bool G_IsZombiesWeaponFlag(const WeaponDef *def)
{
    return Com_SessionMode_IsZombiesGame() && def->isValuable;
}

// Listing

static void G_AppendStringField(char *line, int size, const char *format, unsigned int field)
{
    if (field)
        I_strncat(line, size, va(format, SL_ConvertToString(field)));
}

// Also called just before the errors for running out of slots, so that the log shows what fills
// them.
void G_PrintEntities()
{
    for (int i = 0; i < level.num_entities; ++i) {
        const game_entity_t *ent = &level.gentities[i];
        if (!ent->r.inuse)
            continue;
        char line[1024];
        I_snprintf(line, sizeof(line), "%4i: Type: '%s', Class: '%s', Org: %6.1f %6.1f %6.1f", i,
                   BG_GetEntityTypeName(ent->s.eType), SL_DebugConvertToString(ent->classname),
                   ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
        G_AppendStringField(line, sizeof(line), ", Targetname: '%s'", ent->targetname);
        G_AppendStringField(line, sizeof(line), ", Target: '%s'", ent->target);
        G_AppendStringField(line, sizeof(line), ", Script_noteworthy: '%s'", ent->script_noteworthy);
        if (ent->classname == scr_const.script_model && ent->model)
            I_strncat(line, sizeof(line), va(", Model: '%s'", SL_ConvertToString(G_ModelName(ent->model))));
        I_strncat(line, sizeof(line), "\n");
        // Passed as an argument and not as the format, since names in the line may contain percent
        // signs.
        Com_Printf(CON_CHANNEL_SERVER, "%s", line);
    }
}

const char *G_EntityTypeName(const game_entity_t *ent)
{
    // Temporary entities have an event number in their type, so they have no type name to look up
    // here.
    ASSERT(ent->s.eType < ET_EVENTS);
    return BG_GetEntityTypeName(ent->s.eType);
}
