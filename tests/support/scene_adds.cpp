/*
 * Flattens the renderer's global scene into plain records that tests can search and compare.
 * Scene_DObjAdds reads the scene entities and then the scene models, and both go through Add,
 * which turns their stored indices into draw-flag values and a constants pointer. Nothing is
 * cached, so each call shows the scene as it stands at that moment. The obj and constants members
 * are borrowed pointers, not copies of what they point to.
 */
#include "support/scene_adds.h"

#include <algorithm>
#include <cstring>

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/rb_shader_constants.h"

namespace {

// The render flag of a model that asks for it; the scene keeps it beside the draw flags, so an add
// with no other flag has no draw-flags record.
constexpr uint32_t kFlaggedModelRenderFlag = 0x400000;

SceneDObjAdd Add(int entnum, uint16_t drawFlagsIndex, const float *lightingOrigin, bool sceneEntity, const DObj *obj,
                 int shaderConstantSetIndex, bool flaggedModel)
{
    // The initializer is positional, so it has to follow the member order of SceneDObjAdd. These
    // values stay when the add has no draw flags: no override head, no secondary model, scale 1.
    SceneDObjAdd add{entnum, 0, -1, {0.0f, 0.0f, 0.0f}, sceneEntity, obj, 0, 0.0f, -1, nullptr, 1.0f};
    // Index 0 is an add without draw flags.
    if (drawFlagsIndex && drawFlagsIndex < R_GetDrawFlagsCount()) {
        const GfxDrawFlags *flags = R_GetDrawFlags(drawFlagsIndex);
        add.renderFlags = flags->renderFlags;
        add.overrideHead = flags->overrideHead;
        add.param = flags->param;
        add.charredAmount = flags->charredAmount;
    }
    // This comes after the draw flags are read, because that step assigns renderFlags and would
    // wipe the bit.
    if (flaggedModel)
        add.renderFlags |= kFlaggedModelRenderFlag;
    if (lightingOrigin) {
        for (int i = 0; i < 3; ++i)
            add.lightingOrigin[i] = lightingOrigin[i];
    }
    add.constants = R_GetShaderConstantSet(shaderConstantSetIndex);
    return add;
}

} // namespace

std::vector<SceneDObjAdd> Scene_DObjAdds()
{
    std::vector<SceneDObjAdd> out;
    // Clamping the counter keeps the loop inside the limit even if the count has gone past it.
    const uint32_t entities = std::min<uint32_t>(scene.sceneDObjCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < entities; ++i) {
        const GfxSceneEntity &entity = scene.sceneDObj[i];
        SceneDObjAdd add = Add(entity.entnum, entity.drawFlagsIndex, entity.lightingOrigin, true, entity.obj,
                               entity.shaderConstantSetIndex, entity.hasFlaggedModel);
        // The scene keeps the secondary model one up, 0 for none.
        add.secondaryModelIndex = entity.secondaryModelIndex - 1;
        add.scale = entity.scale;
        out.push_back(add);
    }
    const uint32_t models = std::min<uint32_t>(scene.sceneModelCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < models; ++i) {
        const GfxSceneModel &model = scene.sceneModel[i];
        SceneDObjAdd add = Add(model.entnum, model.drawFlagsIndex, model.lightingOrigin, false, model.obj,
                               model.shaderConstantSetIndex, model.hasFlaggedModel);
        add.scale = model.scale;
        out.push_back(add);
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

void Scene_Clear()
{
    R_ClearScene(0, false, false);
    // This counts entries, hence the sizeof in the fills. Setting each byte to 0xFF makes every
    // 16-bit slot 0xFFFF, so the emptied value is not 0.
    const size_t entities = static_cast<size_t>(gfxCfg.entCount);
    if (scene.dpvs.sceneDObjIndex)
        std::memset(scene.dpvs.sceneDObjIndex, 0xFF, entities * sizeof(uint16_t));
    if (scene.dpvs.sceneXModelIndex)
        std::memset(scene.dpvs.sceneXModelIndex, 0xFF, entities * sizeof(uint16_t));
}
