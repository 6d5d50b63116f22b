#pragma once
// Movers: entities that move by a trajectory (script movers, planes, primary lights, script
// vehicles) and carry what stands on them, and entities a rigid body drives (TR_PHYSICS).
#include "bgame/bg_movers.h"
#include "game/g_local.h"
#include "physics/phys_objects.h"

enum : int {
    FL_MOVER_SLIDE = static_cast<int>(0x80000000u),
    PHYSICS_MISSILE_LIFETIME = 2000,
};

// The entity's physics object: PHYS_OBJ_ID_NULL before its first physics frame,
// PHYS_OBJ_ID_DEAD when none could be made.
physObjId G_EntityPhysObj(const game_entity_t *ent);
// A body for the entity from its brush model's or model instance's geometry and preset (under the
// physics lock); PHYS_OBJ_ID_NULL when it has neither.
physObjId G_CreateEntityBody(const game_entity_t *ent, const vec3_t position, const vec4_t quat,
                             const vec3_t velocity);

void G_MoverRunFrame(game_entity_t *ent);
void G_MoverAdvance(game_entity_t *ent);
void G_MoverStep(game_entity_t *ent, const PosHistory *history);
void G_MoverPush(const PosHistory *history, game_entity_t *mover);
void G_MoverSlideMove(game_entity_t *ent);
// Moves one rider by the mover's last move and turns missiles and items with it.
void G_MoverPushEntity(game_entity_t *ent, const game_entity_t *mover, const vec3_t move, const vec3_t amove,
                       const PosHistory *history);
void G_RunPhysicsEntity(game_entity_t *ent);
void G_PhysEntCreate(game_entity_t *ent);
void G_PhysEntReadState(game_entity_t *ent);
// Whether self is a link ancestor of other: its parent, its parent's parent and so on.
bool G_EntInLinkChain(const game_entity_t *self, const game_entity_t *other);

// Counted among the map's rope constraints only: the one that hangs from the entity, -1 for none.
int G_RopeIndexForEntity(int entnum);
// Destroys the live rope joint of the first rope constraint hanging from the entity (its handle
// cleared), then unties the ragdolls tied to the entity.
void G_DetachEntityRopes(int entnum);
// A rope shot through: the joint of the map's rope constraint behind that rope goes, and the
// ragdolls tied to the entity it hangs from are untied.
void G_RopeDynEntSnapped(int ropeIndex);

// The frame's moved-movers list, emptied before each game frame; an entity is listed once, and
// a full list adds no more.
void G_ListMover(const game_entity_t *ent);
void G_ClearMovers();
int G_GetMovers(const int **outList);
