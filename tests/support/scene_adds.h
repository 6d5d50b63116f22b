#pragma once
// What the renderer's scene holds this frame for the entities that added their models: each DObj
// added as a scene entity or a scene model, with the draw flags it came with.
#include <cstdint>
#include <vector>

struct DObj;
struct GfxShaderConstantSet;

struct SceneDObjAdd {
    int entnum;
    uint32_t renderFlags;
    int overrideHead; // -1 for none
    float lightingOrigin[3];
    bool sceneEntity; // false: a scene model
    const DObj *obj;
    uint32_t param;         // the material parameter's bits
    float charredAmount;    // a body's fade
    int secondaryModelIndex; // -1 for none (a scene model has none)
    // The frame's copy of the shader constants the add draws with; null for none.
    const GfxShaderConstantSet *constants;
    float scale;
};

// The scene entities first, then the scene models, each in the order they were added.
std::vector<SceneDObjAdd> Scene_DObjAdds();
// The adds of one entity number.
std::vector<SceneDObjAdd> Scene_DObjAddsOf(int entnum);

// Empties the scene as the start of a view in a world does, the entities' scene slots with it:
// an entity adds itself once a view, and without a world the scene keeps its slots.
void Scene_Clear();
