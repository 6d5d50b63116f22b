/*
 * Works out what a client entity presents to collision and keeps its world box filed in the entity
 * collision tree. An entity with a model instance takes its box and contents from the models and
 * its type; one without falls back on the packed solid value or a brush model. Linking writes
 * pose.absMin and pose.absMax, and area queries later compare those stored boxes, so a moved
 * entity has to be linked again before a query sees its new place. Queries and bone lookups take
 * no client number and use the shared cg_collLocalClientNum.
 */
#include "cgame/cg_entity_bounds.h"

#include <cmath>

#include "cgame/cg_colltree.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_dobj.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/dobj_utils.h"

namespace {

// Each contents value is a single bit, so an entity's type can be merged into the contents of its
// models with an OR.
constexpr int kContentsSolid = 0x1;
constexpr int kContentsCharacter = 0x8000;
constexpr int kContentsVehicle = 0x800000;
constexpr int kContentsPlayerBody = 0x2000000;
constexpr int kContentsActorCorpse = 0x4000000;
constexpr int kSpeciesDog = 1;
constexpr int kSurfTypeCharacter = 7;

bool IsPlayerOrActorType(int eType)
{
    return eType == ET_PLAYER || eType == ET_PLAYER_CORPSE || eType == ET_ACTOR || eType == ET_ACTOR_CORPSE;
}

} // namespace

static bool CG_IsVehicleBoxType(int eType)
{
    return eType == ET_HELICOPTER || eType == ET_PLANE || eType == ET_VEHICLE || eType == ET_VEHICLE_CORPSE;
}

// The brush model's bounds; an index the map lacks (it comes with the snapshot) gives an empty box.
static void CG_BrushModelBounds(uint32_t index, vec3_t mins, vec3_t maxs)
{
    if (index >= cm.numSubModels) {
        Vec3Clear(mins);
        Vec3Clear(maxs);
        return;
    }
    CM_ModelBounds(index, mins, maxs);
}

// The packed box comes back one unit smaller on every side; a vehicle's is a cube around its
// packed centre height.
static void CG_UnpackSolid(int eType, uint32_t solid, vec3_t mins, vec3_t maxs)
{
    const float x = static_cast<float>(solid & 0xFF);
    const float second = static_cast<float>((solid >> 8) & 0xFF);
    // With a low byte of 100 and a second byte of 178 the centre height is 50, giving a cube from
    // -100 to 100 sideways and from -50 to 150 in height.
    if (CG_IsVehicleBoxType(eType)) {
        const float zc = second - 128.0f;
        Vec3Set(mins, -x, -x, zc - x);
        Vec3Set(maxs, x, x, zc + x);
        return;
    }
    // The top is packed with 32 added. For 0x680110 the bytes are 16, 1 and 104, so the box runs
    // from (-15, -15, 1) to (15, 15, 71).
    const float zu = static_cast<float>((solid >> 16) & 0xFF) - 32.0f;
    Vec3Set(mins, 1.0f - x, 1.0f - x, 2.0f - second);
    Vec3Set(maxs, x - 1.0f, x - 1.0f, zu - 1.0f);
}

// The axis-aligned box around the box mins..maxs turned by the axis and moved to the origin.
static void CG_TurnedBoxBounds(const vec3_t mins, const vec3_t maxs, const vec3_t axis[3], const vec3_t origin,
                               vec3_t absMins, vec3_t absMaxs)
{
    // Working from centre and half size avoids turning all eight corners.
    vec3_t centre, half;
    for (int i = 0; i < 3; ++i) {
        centre[i] = (mins[i] + maxs[i]) * 0.5f;
        half[i] = (maxs[i] - mins[i]) * 0.5f;
    }
    for (int j = 0; j < 3; ++j) {
        float at = origin[j];
        float extent = 0.0f;
        for (int i = 0; i < 3; ++i) {
            at += centre[i] * axis[i][j];
            // The absolute value makes each box axis widen the result whichever way it points. A
            // box reaching 10 along x and 20 along y, yawed by 90 degrees, ends up reaching 20
            // along x and 10 along y.
            extent += half[i] * std::fabs(axis[i][j]);
        }
        absMins[j] = at - extent;
        absMaxs[j] = at + extent;
    }
}

void CG_GetEntityLocalBounds(const centity_t *cent, vec3_t mins, vec3_t maxs, vec3_t absMins, vec3_t absMaxs)
{
    ASSERT(cent);
    ASSERT(mins && maxs);
    const entity_state_t &state = cent->nextState;
    ASSERT(state.solid != 0);
    const uint32_t solid = static_cast<uint32_t>(state.solid);
    // The brush model marker must be tested before unpacking, since its bytes are no box; the
    // model number is then in state.index.
    if (solid == CG_SOLID_BMODEL)
        CG_BrushModelBounds(state.index, mins, maxs);
    else
        CG_UnpackSolid(state.eType, solid, mins, maxs);
    // If either absolute output is null, only the local box is written.
    if (!absMins || !absMaxs)
        return;
    vec3_t axis[3];
    AnglesToAxis(cent->pose.angles, axis);
    CG_TurnedBoxBounds(mins, maxs, axis, cent->pose.origin, absMins, absMaxs);
}

DObj *CG_GetEntityDObj(int localClientNum, int entityNum)
{
    // Numbers outside the collision nodes count as having no instance, so callers can pass an
    // unchecked number here.
    if (entityNum < 0 || entityNum >= CG_COLL_NODES)
        return nullptr;
    return Com_GetClientDObj(entityNum, localClientNum);
}

int CG_GetEntityContents(const centity_t *cent)
{
    ASSERT(cent);
    const entity_state_t &state = cent->nextState;
    ASSERT(state.solid != 0);
    // A brush model the map lacks has no contents, which matches its empty box.
    if (static_cast<uint32_t>(state.solid) == CG_SOLID_BMODEL)
        return state.index < cm.numSubModels ? CM_ContentsOfModel(state.index) : 0;
    switch (state.eType) {
    case ET_PLAYER: return kContentsPlayerBody;
    case ET_ACTOR: return kContentsCharacter;
    case ET_ACTOR_CORPSE: return kContentsActorCorpse;
    default: return kContentsSolid;
    }
}

int CG_GetDObjEntityContents(const centity_t *cent, const DObj *obj)
{
    ASSERT(cent && obj);
    // The type's bit is added to what the models carry and never replaces it.
    int contents = DObjGetContents(obj);
    switch (cent->nextState.eType) {
    case ET_PLAYER:
    case ET_PLAYER_CORPSE: contents |= kContentsPlayerBody; break;
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE: contents |= kContentsVehicle; break;
    case ET_ACTOR:
    case ET_ACTOR_CORPSE: contents |= kContentsCharacter; break;
    default: break;
    }
    return contents;
}

bool CG_EntityHasCollision(const centity_t *cent, const DObj *obj)
{
    ASSERT(cent);
    // Players, actors and their corpses collide whatever their model holds, and so does an entity
    // with no instance, whose box comes from the solid value instead.
    if (IsPlayerOrActorType(cent->nextState.eType) || !obj)
        return true;
    if (cent->nextState.surfType == kSurfTypeCharacter && !DObjHasPhysCollmap(obj))
        return true;
    return DObjHasCollision(obj);
}

bool CG_IsEntitySolid(int localClientNum, int entityNum)
{
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    if (cent->nextState.solid)
        return true;
    // The instance is tested here because CG_EntityHasCollision answers true for null, which would
    // make an entity with neither solid value nor model count as solid.
    const DObj *obj = CG_GetEntityDObj(localClientNum, entityNum);
    return obj && CG_EntityHasCollision(cent, obj);
}

bool CG_IsCharacterDObj(const centity_t *cent, const DObj *obj)
{
    // The species word is read whatever the type: it only means a dog for actors.
    if (cent->nextState.lerp.u.actor.species == kSpeciesDog)
        return false;
    if (IsPlayerOrActorType(cent->nextState.eType))
        return true;
    return cent->nextState.surfType == kSurfTypeCharacter && !DObjHasPhysCollmap(obj);
}

void CG_CalcEntityDObjBounds(const centity_t *cent, const DObj *obj, float scale, vec3_t absMins, vec3_t absMaxs)
{
    ASSERT(cent && obj);
    const float *origin = cent->pose.origin;
    // Tested before the character box, because a ragdoll player or actor can pass that test too
    // and needs the wider box.
    if (cent->pose.isRagdoll) {
        const vec3_t mins = {-54.0f, -54.0f, -32.0f};
        const vec3_t maxs = {54.0f, 54.0f, 72.0f};
        Vec3Add(origin, mins, absMins);
        Vec3Add(origin, maxs, absMaxs);
        return;
    }
    // Both fixed boxes ignore the scale and the pose angles. A character at height 100 gets a box
    // from 90 to 172.
    if (CG_IsCharacterDObj(cent, obj)) {
        const vec3_t mins = {-36.0f, -36.0f, -10.0f};
        const vec3_t maxs = {36.0f, 36.0f, 72.0f};
        Vec3Add(origin, mins, absMins);
        Vec3Add(origin, maxs, absMaxs);
        return;
    }
    vec3_t mins, maxs;
    DObjGetBounds(obj, mins, maxs);
    // The scale is applied about the model's own origin, before turning and moving, so it does not
    // shift the entity's position.
    Vec3Scale(mins, scale, mins);
    Vec3Scale(maxs, scale, maxs);
    vec3_t axis[3];
    AnglesToAxis(cent->pose.angles, axis);
    CG_TurnedBoxBounds(mins, maxs, axis, origin, absMins, absMaxs);
}

void CG_GetEntityRadiusBounds(const centity_t *cent, const DObj *obj, vec3_t mins, vec3_t maxs, vec3_t absMins,
                              vec3_t absMaxs)
{
    ASSERT(cent && obj && mins && maxs && absMins && absMaxs);
    // The angles are not read: a cube of this radius holds the model however it is turned about
    // its origin.
    const float radius = DObjGetRadius(obj);
    Vec3Set(mins, -radius, -radius, -radius);
    Vec3Set(maxs, radius, radius, radius);
    Vec3Add(cent->pose.origin, mins, absMins);
    Vec3Add(cent->pose.origin, maxs, absMaxs);
}

void CG_LinkEntity(int localClientNum, int entityNum)
{
    centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    if (const DObj *obj = CG_GetEntityDObj(localClientNum, entityNum)) {
        // The bounds are stored before the collision test, so the pose has a current box even for
        // an instance that is then not filed.
        CG_CalcEntityDObjBounds(cent, obj, 1.0f, cent->pose.absMin, cent->pose.absMax);
        if (!CG_EntityHasCollision(cent, obj))
            return;
    } else {
        // Has to come before the solid value is unpacked, as CG_GetEntityLocalBounds requires a
        // non-zero one.
        if (!cent->nextState.solid) {
            CG_UnlinkEntity(localClientNum, entityNum);
            return;
        }
        // Such a trigger brings its own box in the general block of the pose, which is moved to
        // the origin but not turned.
        if (cent->flags & CG_CENT_FLAG_CYLINDER_TRIGGER) {
            Vec3Add(cent->pose.origin, cent->pose.u.general.mins, cent->pose.absMin);
            Vec3Add(cent->pose.origin, cent->pose.u.general.maxs, cent->pose.absMax);
        } else {
            vec3_t mins, maxs;
            CG_GetEntityLocalBounds(cent, mins, maxs, cent->pose.absMin, cent->pose.absMax);
        }
    }
    CG_LinkEntityColl(localClientNum, entityNum, cent->pose.absMin, cent->pose.absMax);
}

void CG_UnlinkEntity(int localClientNum, int entityNum)
{
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    const DObj *obj = CG_GetEntityDObj(localClientNum, entityNum);
    // Mirrors CG_LinkEntity, which files no instance without collision.
    if (obj && !CG_EntityHasCollision(cent, obj))
        return;
    CG_UnlinkEntityColl(localClientNum, entityNum);
}

namespace {

// The state one walk shares across its recursion. The box and the list belong to the caller; count
// stays within maxEntities, and full is set only when a further match finds no room.
struct AreaQuery {
    const float *mins;
    const float *maxs;
    int *list;
    int maxEntities;
    int contentmask;
    int count;
    bool full;
};

// The contents the entity presents to the query; 0 when it takes no part.
int AreaContents(int localClientNum, int entityNum, const centity_t *cent)
{
    // The instance decides alone when there is one, even if its contents miss the mask.
    if (const DObj *obj = CG_GetEntityDObj(localClientNum, entityNum))
        return CG_GetDObjEntityContents(cent, obj);
    // Without an instance only brush models take part, and vehicles not even then. An entity with
    // just a packed box can therefore be in the tree and still not be listed.
    const int eType = cent->nextState.eType;
    if (static_cast<uint32_t>(cent->nextState.solid) != CG_SOLID_BMODEL || eType == ET_VEHICLE ||
        eType == ET_VEHICLE_CORPSE)
        return 0;
    if (cent->flags & CENT_FLAG_CLIENT_TRIGGER)
        return CG_CONTENTS_CLIENT_TRIGGER;
    return CG_GetEntityContents(cent);
}

void AreaEntities_r(int localClientNum, int sectorNum, AreaQuery *query)
{
    // Sector 0 means no child. The full flag is tested on every round, so a walk that filled up
    // inside the recursion stops in the outer calls as well.
    while (sectorNum && !query->full) {
        const CgEntCollSector *sector = CG_GetCollSector(localClientNum, sectorNum);
        // Links hold the entity number plus one, which leaves 0 free to end the list: link 6 is
        // entity 5.
        for (int link = sector->entListHead; link;) {
            const int entityNum = link - 1;
            // The next link is taken before the tests, so that each continue below moves on to the
            // next entity.
            link = CG_GetCollNode(localClientNum, entityNum)->nextEntInSector;
            const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
            if (!(AreaContents(localClientNum, entityNum, cent) & query->contentmask))
                continue;
            // Boxes that merely share a face count as touching, since both comparisons include
            // equality.
            bool touches = true;
            for (int i = 0; i < 3; ++i)
                touches = touches && query->mins[i] <= cent->pose.absMax[i] && cent->pose.absMin[i] <= query->maxs[i];
            if (!touches)
                continue;
            if (query->count == query->maxEntities) {
                query->full = true;
                return;
            }
            query->list[query->count++] = entityNum;
        }
        const int axis = sector->tree.axis;
        const float dist = sector->tree.dist;
        // child[0] lies above the plane and child[1] below. With the plane at 100, a box from 20
        // to 80 goes on in child[1] alone, one from 120 to 180 in child[0] alone, and one from 80
        // to 120 visits both, the upper by recursion and the lower by the loop.
        if (dist >= query->maxs[axis]) {
            if (dist <= query->mins[axis])
                return;
            sectorNum = sector->tree.child[1];
        } else if (dist > query->mins[axis]) {
            AreaEntities_r(localClientNum, sector->tree.child[0], query);
            sectorNum = sector->tree.child[1];
        } else {
            sectorNum = sector->tree.child[0];
        }
    }
}

} // namespace

int CG_AreaEntities(const vec3_t mins, const vec3_t maxs, int *entityList, int maxEntities, int contentmask)
{
    ASSERT(entityList);
    ASSERT(maxEntities > 0);
    ASSERT(!CM_HasNan(mins) && !CM_HasNan(maxs));
    ASSERT(mins[0] <= maxs[0] && mins[1] <= maxs[1] && mins[2] <= maxs[2]);
    AreaQuery query = {mins, maxs, entityList, maxEntities, contentmask, 0, false};
    AreaEntities_r(cg_collLocalClientNum, CG_COLL_ROOT_SECTOR, &query);
    // The full flag is not passed on: a result equal to maxEntities may be the complete set or a
    // cut one.
    return query.count;
}

int CG_GetEntityBoneInfo(int entityNum, int boneIndex, vec3_t origin, vec3_t axis[3], const char **name)
{
    const int localClientNum = cg_collLocalClientNum;
    DObj *obj = CG_GetEntityDObj(localClientNum, entityNum);
    // The bone range can only be checked once the instance is known to exist, hence the order of
    // the tests.
    if (!obj || boneIndex < 0 || boneIndex >= DObjGetNumBones(obj))
        return 0;
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    // On any failure up to here the name is left unwritten, so the caller must check the result
    // before using it.
    if (!CG_DObjGetWorldBoneMatrix(&cent->pose, obj, boneIndex, axis, origin))
        return 0;
    // A model's bone may carry no name; it is shown by its index alone.
    const char *boneName = DObjGetBoneName(obj, boneIndex);
    *name = boneName ? boneName : "";
    return 1;
}
