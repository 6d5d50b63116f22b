/*
 * Lets entities keep a physics body as a plain int while the physics objects use pointer-sized
 * ids. Phys_ObjCreate picks a preset for the owner entity, builds its collision geometry and
 * returns the new id as an int, or 0 on failure; Phys_ObjDestroy and Phys_ObjAtRest widen that int
 * again and filter out null and dead ids before passing it on. Creation reads the clip map, the
 * server's DObjs and the entity array, so these must be in place first.
 */
#include "physics/phys_services_server.h"

#include <cstdint>

#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_objects.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "clientscript/scr_stringlist.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

void Phys_ObjDestroy(int storedId)
{
    // Widening sign-extends, so a negative stored id keeps its value; the round trip relies on the
    // id fitting in an int.
    const physObjId id = reinterpret_cast<physObjId>(static_cast<intptr_t>(storedId));
    if (id != PHYS_OBJ_ID_NULL && id != PHYS_OBJ_ID_DEAD)
        Phys_ObjDestroy(id);
}

namespace {

enum : int {
    ENTITY_BODY_OBJECT_TYPE = 1,
    ENTITY_BODY_NO_SHARED_ID = -1,
};

// The use pointer may refer to this struct's own preset, so a copy would still point into the
// original, which must outlive the use.
struct entity_body_preset_t {
    PhysPreset preset = {};
    const PhysPreset *use = nullptr;
};

void BrushSurfaceType(uint16_t index, void *context)
{
    int *stype = static_cast<int *>(context);
    // Only the first brush in range counts: the masked result is 0 to 63, so it is no longer
    // negative on later visits. Flags of 0x500000 give type 5.
    if (*stype < 0 && index < cm.info.numBrushes)
        *stype = (cm.info.brushes[index].axialSurfaceFlags[0][0] >> 20) & 0x3F;
}

// A brush model's default preset from its bounds and its first brush's surface type; a model
// instance's own preset, else a default from its first model. False without either.
bool EntityBodyPreset(const game_entity_t *ent, entity_body_preset_t *out)
{
    vec3_t size;
    if (ent->classname == scr_const.script_brushmodel) {
        if (ent->s.index >= cm.numSubModels)
            return false;
        const CollisionModel *model = &cm.cmodels[ent->s.index];
        int stype = -1;
        // A zero node means no brush tree to visit; stype then stays -1 and the default surface
        // type is taken.
        if (model->leaf.leafBrushNode)
            gjk_brush_tree_visit(&cm.info.leafbrushNodes[model->leaf.leafBrushNode], BrushSurfaceType, &stype);
        Vec3Sub(model->maxs, model->mins, size);
        Phys_PresetFillDefaults(&out->preset, size, stype < 0 ? GJK_SURFACE_TYPE_DEFAULT : stype);
        out->use = &out->preset;
        return true;
    }
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    const XModel *model = obj && obj->numModels ? DObjGetModel(obj, 0) : nullptr;
    if (!model)
        return false;
    if (model->physPreset) {
        out->use = model->physPreset;
        return true;
    }
    Vec3Sub(model->maxs, model->mins, size);
    const int stype = model->collSurfs && model->collSurfCount > 0 ? (model->collSurfs[0].surfFlags >> 20) & 0x3F
                                                                     : GJK_SURFACE_TYPE_DEFAULT;
    Phys_PresetFillDefaults(&out->preset, size, stype);
    out->use = &out->preset;
    return true;
}

} // namespace

int Phys_ObjCreate(const vec3_t position, const vec4_t quat, const vec3_t velocity, int ownerEntNum)
{
    if (ownerEntNum < 0 || ownerEntNum >= MAX_GENTITY_COUNT)
        return 0;
    const game_entity_t *ent = &g_entities[ownerEntNum];
    entity_body_preset_t preset;
    if (!EntityBodyPreset(ent, &preset)) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Failed to create physics object for '%s'.  No physics preset.\n",
                         ent->classname ? SL_ConvertToString(ent->classname) : "");
        return 0;
    }
    gjk_geom_list list = {};
    create_gjk_geom_collision_visitor visitor(&list);
    gjk_gentity_create(ent, &visitor, -1, true);
    if (!list.m_head)
        return 0;
    const physObjId id = Phys_ObjCreate(position, quat, velocity, preset.use, &list, ENTITY_BODY_NO_SHARED_ID,
                                        ownerEntNum, ENTITY_BODY_OBJECT_TYPE);
    return static_cast<int>(reinterpret_cast<intptr_t>(id));
}

bool Phys_ObjAtRest(int storedId)
{
    const physObjId id = reinterpret_cast<physObjId>(static_cast<intptr_t>(storedId));
    // A missing body counts as resting, so code waiting for rest does not wait on it.
    if (id == PHYS_OBJ_ID_NULL || id == PHYS_OBJ_ID_DEAD)
        return true;
    return Phys_ObjIsLostOrAtRest(id);
}

