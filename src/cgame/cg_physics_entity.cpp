#include "cgame/cg_physics_entity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "client/client.h"
#include "physics/phys_assets.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "win32/win_critsect.h"
#include "win32/win_critsect_scope.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

namespace {

// The physics library takes no position, velocity or force component beyond this; a snapshot
// value past it (or not a number) makes no object.
constexpr float kMaxPhysicsValue = 100000.0f;
constexpr int32_t kPhysObjDead = -1;
constexpr int kMaxImpulseCount = 0xFFFF;

bool Sane(const vec3_t v)
{
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > kMaxPhysicsValue)
            return false;
    }
    return true;
}

// A velocity or force the physics takes: below the limit in length, not only in each component.
bool SaneVector(const vec3_t v)
{
    return Sane(v) && Vec3Length(v) < kMaxPhysicsValue;
}

physObjId ToId(int32_t stored)
{
    return reinterpret_cast<physObjId>(static_cast<intptr_t>(stored));
}

int32_t FromId(physObjId id)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(id));
}

bool IsBrushModel(const centity_t *cent)
{
    return static_cast<uint32_t>(cent->nextState.solid) == CG_SOLID_BMODEL;
}

// The model the entity's type draws: an item's first world model, a missile's projectile model,
// else the game model of its index. Null when the snapshot names none that exists.
XModel *EntityModel(int localClientNum, const centity_t *cent)
{
    const entity_state_t &state = cent->nextState;
    if (state.eType == ET_ITEM || state.eType == ET_MISSILE) {
        const WeaponDef *def = BG_GetKnownWeaponDef(state.weapon);
        if (!def)
            return nullptr;
        if (state.eType == ET_MISSILE)
            return def->projectileModel;
        return def->worldModel ? def->worldModel[0] : nullptr;
    }
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    const int index = state.index;
    return cgs && index > 0 && index < CG_GAME_MODELS ? cgs->gameModels[index] : nullptr;
}

const char *ModelName(const XModel *model)
{
    return model && model->name ? model->name : "";
}

// A default preset of the given bounds and surface type.
void FillDefaultPreset(PhysPreset *preset, const vec3_t mins, const vec3_t maxs, int surfaceType)
{
    vec3_t size;
    Vec3Sub(maxs, mins, size);
    *preset = PhysPreset{};
    Phys_PresetFillDefaults(preset, size, surfaceType);
}

// The preset the entity's object is made with: a brush model's default one, the model's own, or
// the default one of the instance's root model. Null with none; name is what a failure names.
const PhysPreset *EntityPreset(int localClientNum, const centity_t *cent, PhysPreset *scratch, const char **name)
{
    *name = "";
    if (IsBrushModel(cent)) {
        const uint32_t index = cent->nextState.index;
        if (index >= cm.numSubModels)
            return nullptr;
        const CollisionModel *model = &cm.cmodels[index];
        const int stype = gjk_brush_model_surface_type(index);
        FillDefaultPreset(scratch, model->mins, model->maxs, stype < 0 ? GJK_SURFACE_TYPE_DEFAULT : stype);
        return scratch;
    }
    const XModel *model = EntityModel(localClientNum, cent);
    *name = ModelName(model);
    if (model && model->physPreset)
        return model->physPreset;
    const DObj *obj = CG_GetEntityDObj(localClientNum, cent->nextState.number);
    const XModel *root = obj && obj->numModels ? DObjGetModel(obj, 0) : nullptr;
    if (!root)
        return nullptr;
    *name = ModelName(root);
    const int stype = root->collSurfs && root->collSurfCount > 0 ? (root->collSurfs[0].surfFlags >> 20) & 0x3F
                                                                  : GJK_SURFACE_TYPE_DEFAULT;
    FillDefaultPreset(scratch, root->mins, root->maxs, stype);
    return scratch;
}

// The bullet force scale of the instance's root model's preset; 1 without one.
float ImpulseScale(int localClientNum, const centity_t *cent)
{
    if (IsBrushModel(cent))
        return 1.0f;
    const DObj *obj = CG_GetEntityDObj(localClientNum, cent->nextState.number);
    const XModel *root = obj && obj->numModels ? DObjGetModel(obj, 0) : nullptr;
    if (!root || !root->physPreset || !std::isfinite(root->physPreset->bulletForceScale))
        return 1.0f;
    return root->physPreset->bulletForceScale;
}

void Fail(centity_t *cent, const char *name)
{
    Com_Printf(CON_CHANNEL_ERROR, "Failed to create physics object for '%s'.\n", name);
    cent->pose.physObjId = kPhysObjDead;
}

} // namespace

physObjId CG_EntityPhysObj(const centity_t *cent)
{
    const int32_t stored = cent->pose.physObjId;
    return stored == 0 || stored == kPhysObjDead ? PHYS_OBJ_ID_NULL : ToId(stored);
}

bool CG_DestroyEntityPhysObj(centity_t *cent)
{
    const physObjId id = CG_EntityPhysObj(cent);
    if (!id)
        return false;
    // A world taken down took its objects with it.
    if (Phys_IsInited())
        Phys_ObjDestroy(id);
    cent->pose.physObjId = 0;
    return true;
}

void CG_CreatePhysicsEntity(int localClientNum, centity_t *cent)
{
    if (!Phys_IsInited() || CG_EntityPhysObj(cent))
        return;
    const entity_state_t &state = cent->nextState;
    const bool missile = state.eType == ET_MISSILE;
    const trajectory_t &pos = cent->prevState.pos;
    const trajectory_t &apos = cent->prevState.apos;
    PhysPreset scratch;
    const char *name = "";
    const PhysPreset *preset = EntityPreset(localClientNum, cent, &scratch, &name);
    if (!preset) {
        Com_Printf(CON_CHANNEL_ERROR, "Failed to create physics object for '%s'.  No physics preset.\n", name);
        cent->pose.physObjId = kPhysObjDead;
        return;
    }
    // The start, the launch and (for others than missiles) the push all come with the snapshot.
    if (!Sane(pos.trBase) || !Sane(apos.trBase) || !SaneVector(pos.trDelta) || !Sane(apos.trDelta)) {
        Fail(cent, name);
        return;
    }
    vec3_t velocity = {0.0f, 0.0f, 0.0f};
    if (missile)
        Vec3Copy(pos.trDelta, velocity);
    vec4_t quat;
    AnglesToQuat(apos.trBase, quat);
    physObjId id = PHYS_OBJ_ID_NULL;
    {
        CriticalSectionScope lock(CRITSECT_PHYSICS);
        gjk_geom_list list = {nullptr, 0};
        create_gjk_geom_collision_visitor builder(&list);
        gjk_centity_create(localClientNum, cent, &builder, CG_PHYS_ENTITY_CONTENTS, true, false);
        if (list.m_head)
            id = Phys_ObjCreate(pos.trBase, quat, velocity, preset, &list, -1, state.number, PHYS_OBJ_TYPE_ENTITY);
        if (id) {
            if (cent->flags & CENT_FLAG_PHYS_FLOAT_LONGER)
                Phys_ObjAddFlags(id, CG_PHYS_OBJ_FLAG_FLOAT_LONGER);
            if (cent->flags & CENT_FLAG_PHYS_FORCE_BUOYANCY)
                Phys_ObjAddFlags(id, CG_PHYS_OBJ_FLAG_FORCE_BUOYANCY);
            if (CL_IsFirstActiveLocalClient(localClientNum)) {
                Phys_ObjAddCollisionFlags(id, CG_PHYS_OBJ_COLLISION_FLAG_PRIMARY);
                if (!missile)
                    Phys_ObjAddForce(id, apos.trDelta, pos.trDelta, false);
            }
        }
    }
    if (!id) {
        Fail(cent, name);
        return;
    }
    cent->pose.physObjId = FromId(id);
}

void CG_GetPhysObjPose(centity_t *cent)
{
    const physObjId id = CG_EntityPhysObj(cent);
    if (!id)
        return;
    vec4_t quat;
    {
        CriticalSectionScope lock(CRITSECT_PHYSICS);
        Phys_ObjGetInterpolatedState(id, cent->pose.origin, quat);
    }
    QuatToAngles(quat, cent->pose.angles);
}

void CG_UpdatePhysicsEntity(centity_t *cent, int localClientNum)
{
    const trajectory_t &pos = cent->prevState.pos;
    const trajectory_t &apos = cent->prevState.apos;
    // Both types come with the snapshot: a position in physics with its angles elsewhere is left.
    if (pos.trType != TR_PHYSICS || apos.trType != TR_PHYSICS)
        return;
    if (!IsBrushModel(cent) && !CG_GetEntityDObj(localClientNum, cent->nextState.number))
        return;
    if (cent->pose.physObjId == 0) {
        CG_CreatePhysicsEntity(localClientNum, cent);
        const physObjId made = CG_EntityPhysObj(cent);
        if (!made)
            return;
        CriticalSectionScope lock(CRITSECT_PHYSICS);
        Phys_ObjSetImpulseCount(made, 0);
    }
    if (cent->pose.physObjId == kPhysObjDead) {
        if (Sane(pos.trBase) && Sane(apos.trBase)) {
            Vec3Copy(pos.trBase, cent->pose.origin);
            Vec3Copy(apos.trBase, cent->pose.angles);
        }
        return;
    }
    const physObjId id = CG_EntityPhysObj(cent);
    // The server counts the impulses it gave the body in the position's duration.
    const int count = std::clamp(pos.trDuration, 0, kMaxImpulseCount);
    {
        CriticalSectionScope lock(CRITSECT_PHYSICS);
        if (Phys_ObjGetImpulseCount(id) < count) {
            Phys_ObjSetImpulseCount(id, static_cast<uint16_t>(count));
            const float scale = ImpulseScale(localClientNum, cent);
            vec3_t push;
            Vec3Scale(pos.trDelta, scale, push);
            if (SaneVector(pos.trDelta) && SaneVector(push) && SaneVector(apos.trDelta)) {
                vec3_t axis;
                Vec3Copy(apos.trDelta, axis);
                const float speed = Vec3Normalize(axis);
                Phys_ObjApplyImpulse(id, pos.trDelta, axis, speed, scale);
            }
        }
    }
    CG_GetPhysObjPose(cent);
}

// The entity record while the client game runs and the number names one; null otherwise (as on
// the dedicated server).
static const centity_t *RunningEntity(int localClientNum, int entityNum)
{
    if (localClientNum != 0 || entityNum < 0 || entityNum >= CG_MAX_ENTITIES ||
        !CG_GetLocalClientGlobals(localClientNum))
        return nullptr;
    return CG_GetEntity(localClientNum, entityNum);
}

physObjId CG_GetEntityPhysObj(int localClientNum, int entityNum)
{
    const centity_t *cent = RunningEntity(localClientNum, entityNum);
    return cent ? CG_EntityPhysObj(cent) : PHYS_OBJ_ID_NULL;
}

const PhysPreset *CG_GetEntityModelPreset(int localClientNum, int entityNum)
{
    if (!RunningEntity(localClientNum, entityNum))
        return nullptr;
    const DObj *obj = CG_GetEntityDObj(localClientNum, entityNum);
    const XModel *model = obj && obj->numModels ? DObjGetModel(obj, 0) : nullptr;
    return model ? model->physPreset : nullptr;
}
