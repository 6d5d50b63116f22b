#pragma once
// Client-side actors and actor corpses: the actor record an actor entity names, the corpse record
// of a corpse entity, the spawn callback index the scripts' entity types use, and the "enemy"
// notify of a new snapshot.
#include "cgame/cg_local.h"

enum : int {
    CG_ACTOR_CORPSE_FIRST_ENTITY = 54,
};

// A bit of centity_t::renderFlags: the entity's actor or corpse number was refused (printed once).
enum : uint32_t {
    CENT_RENDER_ACTOR_REFUSED = 1u << 9,
};

// The actor's record, or null when the entity is no actor or names no record (printed once).
cg_actor_info_t *CG_GetActorInfo(int localClientNum, int entnum);
// The corpse record of an actor corpse entity 54 .. 61; -1 for any other entity number.
int CG_ActorCorpseIndex(int entnum);
// The index of the entity's spawn callback in the scripts' entity types, 0 for none.
int CG_GetActorCallbackIndex(const centity_t *cent);
// (Re)builds the actor's or corpse's model instance from its record: body, then up to six
// attachments on their tags, over the record's tree.
void CG_Actor_UpdateModels(int localClientNum, centity_t *cent, cg_actor_info_t *info);
// A (re)initialised actor entity: its record no longer matches a corpse, its ragdoll goes, a
// zombies session makes the tree of the actor's animation states, and the models are rebuilt.
void CG_ResetActorEntity(int localClientNum, CgameGlobals *cgameGlob, centity_t *cent);
// The actor's scripted animation, 0 for none.
int CG_GetActorScriptedAnim(int localClientNum, int entnum);
// True while corpse record corpseIndex still matches the actor record it came from.
bool CG_ActorCorpseMatchesActor(int localClientNum, int corpseIndex);
// The entity type's spawn function, once per snapshot entity: with scripts on and on the primary
// local client, the first call marks the entity and runs the type record's main (callback index
// - 1 in the scripts' entity-type table) on it.
void CG_RunEntityTypeSpawnCallback(int localClientNum, centity_t *cent);
void CG_Actor(int localClientNum, centity_t *cent);
void CG_ActorCorpse(int localClientNum, centity_t *cent);
// After the kill camera: an actor corpse 54 .. 61 takes its pose from its corpse record again, its
// model instance rebuilt at once over the record's tree.
void CG_ReposeActorCorpse(int localClientNum, centity_t *cent);
// A new snapshot of an actor: a changed enemy notifies "enemy" on it once its spawn was announced.
void CG_ActorNewSnapshot(int localClientNum, centity_t *cent);
