#pragma once
// What the renderer's scene holds this frame for the entities that added their models: each DObj
// added as a scene entity or a scene model, with the draw flags it came with.
#include <cstdint>
#include <vector>

struct SceneDObjAdd {
    int entnum;
    uint32_t renderFlags;
    int overrideHead; // -1 for none
    float lightingOrigin[3];
    bool sceneEntity; // false: a scene model
};

// The scene entities first, then the scene models, each in the order they were added.
std::vector<SceneDObjAdd> Scene_DObjAdds();
// The adds of one entity number.
std::vector<SceneDObjAdd> Scene_DObjAddsOf(int entnum);
