#pragma once
// The renderer's side of the effect and skeleton worker commands: the main thread splits the
// client's active effects into chunks of 128 and queues one update command a chunk, queues the
// skeleton and skinning commands of scene entities and batches scene models eight to a
// "model_skel" command; the waits the front-end view places between them help run what they
// wait for.
#include <cstdint>

struct FxCmd;
struct FxGenerateView;
struct GfxSceneEntity;
struct GfxSceneModel;

enum : int {
    FX_UPDATE_CHUNK = 128,
    MODEL_SKEL_BATCH_LIMIT = 8,
};

// The data of the effect update commands (first and end of a chunk).
struct GfxFxUpdateCmd {
    int32_t localClientNum;
    int32_t first;
    int32_t last;
    uint8_t thermal;   // the non-sprite draw command of an infrared view
    uint8_t viewIndex; // the view the draw commands are for: 0 the main view, 1 the extra camera
    uint8_t pad[18];
};
static_assert(sizeof(GfxFxUpdateCmd) == 32);

void R_UpdateSpotLightEffect(int localClientNum);
void R_UpdateNonDependentEffects(int localClientNum);
void R_UpdateRemainingEffects(int localClientNum);
void R_UpdateNonSpriteEffects(int localClientNum);
// The portalled chunks, then "fx_post_update" and "fx_draw_nonsprite"; the effects are drawn for
// drawView (copied; null: nothing is queued to draw).
void R_UpdatePortalledEffects(int localClientNum, const FxGenerateView *drawView, bool thermal);
// The client frame's submissions, by its effects update command; a client whose effects system
// is not running queues nothing.
void R_UpdateNonDependentEffects(const FxCmd *cmd);
void R_UpdateRemainingEffects(const FxCmd *cmd);
void R_UpdateNonSpriteEffects(const FxCmd *cmd);
// The sprite chunks (the portalled pass), then the post-update and the effects' draw for drawView.
void R_UpdateSpriteEffects(const FxCmd *cmd, const FxGenerateView *drawView);
// The extra camera's effects, after its scene was cleared to the main view's entities: the
// non-sprite elements it sees, then its sprites for drawView (copied).
void R_DrawExtraCamEffects(int localClientNum, const FxGenerateView *drawView, bool thermal);
void R_ProcessCmd_FxPostUpdate(void *data);
void R_ProcessCmd_FxDrawNonSprite(void *data);
void R_DrawEffects(void *data);
void R_WaitForFXUpdateWorkerCmds();
void R_WaitForFXNonSpriteWorkerCmds();
// The effect draw workers of the view and the marks' draw.
void R_WaitForFXDrawWorkerCmds();

void R_QueueDObjSkel(GfxSceneEntity *sceneEnt);
void R_QueueDObjSkin(GfxSceneEntity *sceneEnt);
void R_ResetModelSkelBatch();
void R_AddModelSkelBatch(GfxSceneModel *sceneModel);
void R_FlushModelSkelBatch();
// Waits for the skeleton and skinning commands of the scene (and the skinning they queued).
void R_WaitForSkelWorkerCmds();
