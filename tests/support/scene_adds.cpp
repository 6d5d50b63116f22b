#include "support/scene_adds.h"

#include <algorithm>

#include "gfx_d3d/r_scene.h"

namespace {

SceneDObjAdd Add(int entnum, uint16_t drawFlagsIndex, const float *lightingOrigin, bool sceneEntity)
{
    SceneDObjAdd add{entnum, 0, -1, {0.0f, 0.0f, 0.0f}, sceneEntity};
    // Index 0 is an add without draw flags.
    if (drawFlagsIndex && drawFlagsIndex < R_GetDrawFlagsCount()) {
        const GfxDrawFlags *flags = R_GetDrawFlags(drawFlagsIndex);
        add.renderFlags = flags->renderFlags;
        add.overrideHead = flags->overrideHead;
    }
    if (lightingOrigin) {
        for (int i = 0; i < 3; ++i)
            add.lightingOrigin[i] = lightingOrigin[i];
    }
    return add;
}

} // namespace

std::vector<SceneDObjAdd> Scene_DObjAdds()
{
    std::vector<SceneDObjAdd> out;
    const uint32_t entities = std::min<uint32_t>(scene.sceneDObjCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < entities; ++i) {
        const GfxSceneEntity &entity = scene.sceneDObj[i];
        out.push_back(Add(entity.entnum, entity.drawFlagsIndex, entity.lightingOrigin, true));
    }
    const uint32_t models = std::min<uint32_t>(scene.sceneModelCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < models; ++i) {
        const GfxSceneModel &model = scene.sceneModel[i];
        out.push_back(Add(model.entnum, model.drawFlagsIndex, model.lightingOrigin, false));
    }
    return out;
}

std::vector<SceneDObjAdd> Scene_DObjAddsOf(int entnum)
{
    std::vector<SceneDObjAdd> out;
    for (const SceneDObjAdd &add : Scene_DObjAdds()) {
        if (add.entnum == entnum)
            out.push_back(add);
    }
    return out;
}
