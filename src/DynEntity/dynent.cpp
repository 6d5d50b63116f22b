/*
 * Turns entity ids into records of the clip map's dynamic entity lists and converts between the
 * two forms of id. An id and a draw type pick a slot in one of the lists in cm; an absolute id
 * folds both into one number, models first, then brushes behind the placed models and the extra
 * slots. The FromAbsId accessors split that number and go on through the checked accessors, so
 * both routes meet the same asserts. Surface type and model choice are worked out from the
 * definition. Nothing here allocates or owns a record.
 */
#include "DynEntity/dynent.h"

#include "physics/phys_geom_build.h"
#include "qcommon/cm_local.h"
#include "universal/assertive.h"
#include "xanim/xmodel.h"

// Client and server counts are separate: draw type 0 or 1 picks count 0 or 1 here, while the
// server check picks 2 or 3.
static void DynEnt_AssertClientId(int id, int drawType)
{
    ASSERT_MSG(id >= 0 && id < cm.dynEntCount[DynEntGetClientCollType(drawType)],
               "dynEntId doesn't index cm.dynEntCount[DynEntGetClientCollType( drawType )]\n\t%i not in [0, %i)", id,
               cm.dynEntCount[DynEntGetClientCollType(drawType)]);
}

static void DynEnt_AssertServerId(int id, int drawType)
{
    ASSERT_MSG(id >= 0 && id < cm.dynEntCount[DynEntGetServerCollType(drawType)],
               "dynEntId doesn't index cm.dynEntCount[DynEntGetServerCollType( drawType )]\n\t%i not in [0, %i)", id,
               cm.dynEntCount[DynEntGetServerCollType(drawType)]);
}

int DynEnt_GetEntityCount(int collType)
{
    ASSERT_MSG(collType >= 0 && collType < DYNENT_COLL_COUNT, "collType doesn't index DYNENT_COLL_COUNT\n\t%i not in [0, %i)",
               collType, DYNENT_COLL_COUNT);
    return cm.dynEntCount[collType];
}

DynEntityDef *DynEnt_GetEntityDef(int id, int drawType)
{
    DynEnt_AssertClientId(id, drawType);
    return &cm.dynEntDefList[drawType][id];
}

DynEntityClient *DynEnt_GetClientEntity(int id, int drawType)
{
    DynEnt_AssertClientId(id, drawType);
    return &cm.dynEntClientList[drawType][id];
}

DynEntityServer *DynEnt_GetServerEntity(int id, int drawType)
{
    DynEnt_AssertServerId(id, drawType);
    return &cm.dynEntServerList[drawType][id];
}

DynEntityPose *DynEnt_GetClientPose(int id, int drawType)
{
    DynEnt_AssertClientId(id, drawType);
    return &cm.dynEntPoseList[drawType][id];
}

DynEntityColl *DynEnt_GetEntityColl(int collType, int id)
{
    ASSERT_MSG(collType >= 0 && collType < DYNENT_COLL_COUNT, "collType doesn't index DYNENT_COLL_COUNT\n\t%i not in [0, %i)",
               collType, DYNENT_COLL_COUNT);
    ASSERT_MSG(id >= 0 && id < cm.dynEntCount[collType], "dynEntId doesn't index cm.dynEntCount[collType]\n\t%i not in [0, %i)",
               id, cm.dynEntCount[collType]);
    return &cm.dynEntCollList[collType][id];
}

// The id is the pointer's distance from the list head, so a copy held outside the list gives -1.
// With 40 entries, list + 5 gives 5 and list + 40 gives -1.
int DynEnt_GetEntityId(const DynEntityDef *def, int drawType)
{
    const DynEntityDef *list = cm.dynEntDefList[drawType];
    const int count = cm.dynEntCount[DynEntGetClientCollType(drawType)];
    if (!list || def < list || def >= list + count)
        return -1;
    return static_cast<int>(def - list);
}

static int DynEnt_BrushAbsBase()
{
    // The placed count is used, not the live one, so brush ids stay put while extras come and go.
    // With 100 placed models, extras take 100 to 355 and brushes start at 356.
    return cm.dynEntPlacedModelCount + DYNENT_EXTRA_MODEL_COUNT;
}

int DynEnt_GetAbsIdFromIdAndDrawType(int id, int drawType)
{
    const int absId = drawType == DYNENT_DRAW_MODEL ? id : DynEnt_BrushAbsBase() + id;
    ASSERT_MSG(absId >= 0 && absId < DYNENT_MAX_COUNT, "absId doesn't index DYNENT_MAX_COUNT\n\t%i not in [0, %i)", absId,
               DYNENT_MAX_COUNT);
    return absId;
}

// The definition must lie in the list its xModel selects; a null model means the brush list.
int DynEnt_GetAbsId(const DynEntityDef *def)
{
    const int drawType = def->xModel ? DYNENT_DRAW_MODEL : DYNENT_DRAW_BRUSH;
    return DynEnt_GetAbsIdFromIdAndDrawType(DynEnt_GetEntityId(def, drawType), drawType);
}

void DynEnt_GetIdAndDrawType(int absId, int *id, int *drawType)
{
    ASSERT_MSG(absId >= 0 && absId < DYNENT_MAX_COUNT, "absId doesn't index DYNENT_MAX_COUNT\n\t%i not in [0, %i)", absId,
               DYNENT_MAX_COUNT);
    // With a brush base of 356, absolute id 359 is brush 3 and 103 is model 103.
    if (absId >= DynEnt_BrushAbsBase()) {
        *id = absId - DynEnt_BrushAbsBase();
        *drawType = DYNENT_DRAW_BRUSH;
    } else {
        *id = absId;
        *drawType = DYNENT_DRAW_MODEL;
    }
}

DynEntityDef *DynEnt_GetEntityDefFromAbsId(int absId)
{
    int id;
    int drawType;
    DynEnt_GetIdAndDrawType(absId, &id, &drawType);
    return DynEnt_GetEntityDef(id, drawType);
}

DynEntityClient *DynEnt_GetClientEntityFromAbsId(int absId)
{
    int id;
    int drawType;
    DynEnt_GetIdAndDrawType(absId, &id, &drawType);
    return DynEnt_GetClientEntity(id, drawType);
}

DynEntityPose *DynEnt_GetClientPoseFromAbsId(int absId)
{
    int id;
    int drawType;
    DynEnt_GetIdAndDrawType(absId, &id, &drawType);
    return DynEnt_GetClientPose(id, drawType);
}

bool DynEnt_Valid(int absId)
{
    // The live model count includes spawned extras: with 100 placed models and a count of 104, id
    // 103 passes and 104 fails.
    return absId >= DynEnt_BrushAbsBase() || absId < cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL];
}

DynEntityDef *DynEnt_GetBrushDefs()
{
    return cm.dynEntDefList[DYNENT_DRAW_BRUSH];
}

enum : int {
    SURFACE_TYPE_SHIFT = 20,
    SURFACE_TYPE_MASK = 0x3F,
};

int DynEnt_GetSurfaceType(const DynEntityDef *def)
{
    if (def->xModel) {
        // The first collision surface stands for the whole model; a model without any has type 0.
        if (!def->xModel->collSurfs || def->xModel->collSurfCount <= 0)
            return 0;
        // The mask drops the flags above the six type bits: 0x04500000 shifted gives 0x45, masked
        // 5.
        return (def->xModel->collSurfs[0].surfFlags >> SURFACE_TYPE_SHIFT) & SURFACE_TYPE_MASK;
    }
    const int brushType = gjk_brush_model_surface_type(def->brushModel);
    return brushType < 0 ? 0 : brushType;
}

XModel *DynEnt_GetModel(const DynEntityDef *def, const DynEntityClient *client)
{
    // A definition that starts with no health never switches, so a spawned extra, whose health is
    // 0, keeps its xModel.
    if (def->destroyedModel && def->health > 0 && client->health <= 0)
        return def->destroyedModel;
    return def->xModel;
}
