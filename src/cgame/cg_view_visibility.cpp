#include "cgame/cg_view_visibility.h"

#include <algorithm>

#include "cgame/cg_local.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_scene.h"

namespace {

// The camera's visibility of the scene record the entity added last frame, when it is one of this
// local client's scene and still names the entity.
template <class Record>
bool CameraSees(uint16_t index, uint32_t count, const Record *records, const uint8_t *cameraRow, int entnum)
{
    if (index == 0xFFFF || index >= count || index >= GFX_SCENE_ENTITY_LIMIT)
        return false;
    if (static_cast<int>(records[index].entnum) != entnum)
        return false;
    return (cameraRow[index] & 1) != 0;
}

} // namespace

bool CG_IsEntityVisibleToView(int localClientNum, const centity_t *cent)
{
    // Without a renderer (the dedicated server) nothing is drawn, so nothing is in view.
    if (!cent || !rg.registered || !scene.dpvs.sceneDObjIndex || !scene.dpvs.sceneXModelIndex)
        return false;
    if (scene.dpvs.localClientNum != localClientNum)
        return false;
    const int entnum = cent->nextState.number;
    if (entnum < 0 || entnum >= gfxCfg.entCount || entnum == gfxCfg.entnumNone)
        return false;
    if (CameraSees(scene.dpvs.sceneDObjIndex[entnum], scene.sceneDObjCount.load(), scene.sceneDObj,
                   scene.sceneDObjVisData[SCENE_VIEW_CAMERA], entnum))
        return true;
    if (CameraSees(scene.dpvs.sceneXModelIndex[entnum], scene.sceneModelCount.load(), scene.sceneModel,
                   scene.sceneModelVisData[SCENE_VIEW_CAMERA], entnum))
        return true;
    // Brush models are not filed by entity number: their records are searched.
    const uint32_t brushes = std::min<uint32_t>(scene.sceneBrushCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < brushes; ++i) {
        if (scene.sceneBrush[i].entnum == entnum)
            return (scene.sceneBrushVisData[SCENE_VIEW_CAMERA][i] & 1) != 0;
    }
    return false;
}
