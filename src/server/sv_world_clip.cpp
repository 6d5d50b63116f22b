// The map check of the map commands, and the clip model through which an entity is traced.
#include <cstdint>

#include "game/g_local.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_print.h"
#include "qcommon/com_dobj.h"
#include "qcommon/files.h"
#include "server/sv_world.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"
#include "xanim/xmodel_utils.h"

// Room for a map's file name including its terminating zero.
enum : int {
    MAP_FILE_NAME_SIZE = 64,
};

bool SV_MapFileExists(const char *name)
{
    char bspName[MAP_FILE_NAME_SIZE];
    Com_GetBspFilename(bspName, sizeof(bspName), name);
    // No buffer is passed, so the file's data is not kept. A result of zero counts as found; a
    // negative one leads to the error.
    if (FS_ReadFile(bspName, nullptr) >= 0)
        return true;
    Com_PrintError(CON_CHANNEL_ERROR, "Can't find map %s\n", bspName);
    return false;
}

int SV_BrushModelForEntity(const game_entity_t *ent)
{
    const int index = ent->s.index;
    // The sign is tested before the unsigned comparison. With 5 submodels, indices 1 to 4 pass,
    // while 0 and 5 give -1.
    if (index <= 0 || static_cast<uint32_t>(index) >= cm.numSubModels)
        return -1;
    return index;
}

clipHandle_t SV_ClipHandleForEntity(const game_entity_t *ent)
{
    if (ent->r.isBrushModel)
        return static_cast<clipHandle_t>(static_cast<int16_t>(ent->s.index));
    if (const DObj *obj = Com_GetServerDObj(ent->s.number)) {
        // Only the object's first model is asked; without a collision map there, the entity is
        // traced as its box.
        const XModel *model = DObjGetModel(obj, 0);
        if (model && XModelHasPhysCollmap(model))
            return CM_TempCollmapModel(XModelGetPhysCollmap(model, 0));
    }
    return CM_TempBoxModel(ent->r.mins, ent->r.maxs, ent->r.contents);
}
