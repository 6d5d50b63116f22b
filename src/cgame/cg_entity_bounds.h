#pragma once
// The collision identity of a client entity: the contents it presents, its boxes (from the
// solid value the server packed, or from its model instance), whether it collides at all, its
// filing in the entity collision tree, and the entities that touch a box.
#include "universal/q_shared.h"

struct centity_t;
struct DObj;

enum : int {
    CG_SOLID_BMODEL = 0xFFFFFF,
    // What a client trigger presents to area queries.
    CG_CONTENTS_CLIENT_TRIGGER = 0x405C0008,
    CG_CENT_FLAG_CYLINDER_TRIGGER = 1 << 19,
};

// The entity's local box from its non-zero solid value; with both absolute outputs also the world
// box around that box turned by the pose angles at the pose origin.
void CG_GetEntityLocalBounds(const centity_t *cent, vec3_t mins, vec3_t maxs, vec3_t absMins, vec3_t absMaxs);

// The entity's model instance, null for none.
DObj *CG_GetEntityDObj(int localClientNum, int entityNum);
// Contents of an entity without a model instance (its solid is not 0).
int CG_GetEntityContents(const centity_t *cent);
// Contents of an entity with a model instance: its models' and its type's.
int CG_GetDObjEntityContents(const centity_t *cent, const DObj *obj);
bool CG_EntityHasCollision(const centity_t *cent, const DObj *obj);
bool CG_IsEntitySolid(int localClientNum, int entityNum);
// A character's box: players, actors, their corpses and surface-type-7 models without a physics
// collision map (not a dog).
bool CG_IsCharacterDObj(const centity_t *cent, const DObj *obj);
// Writes pose.absMin and pose.absMax of an entity with a model instance.
void CG_CalcEntityDObjBounds(const centity_t *cent, const DObj *obj, float scale, vec3_t absMins, vec3_t absMaxs);
// A cube of the instance's radius, local and at the pose origin.
void CG_GetEntityRadiusBounds(const centity_t *cent, const DObj *obj, vec3_t mins, vec3_t maxs, vec3_t absMins,
                              vec3_t absMaxs);
// Files the entity in the collision tree by its world bounds, or takes it out when it does not
// collide; an instance without collision keeps whatever entry it had.
void CG_LinkEntity(int localClientNum, int entityNum);
void CG_UnlinkEntity(int localClientNum, int entityNum);
// The world placement and name of a bone counted across all models of the entity's instance;
// 0 without an instance or past its last bone.
int CG_GetEntityBoneInfo(int entityNum, int boneIndex, vec3_t origin, vec3_t axis[3], const char **name);
// The entities filed in the tree whose bounds touch the box and whose contents meet the mask, at
// most maxEntities of them in walk order: a sector's own entities in ascending number, then its
// upper side, then its lower side.
int CG_AreaEntities(const vec3_t mins, const vec3_t maxs, int *entityList, int maxEntities, int contentmask);
