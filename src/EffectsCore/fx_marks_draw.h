#pragma once
// Impact mark drawing: once per frame the live marks become vertices, indices and draw surfaces
// of the renderer's mark mesh, in three passes inside the "fx_marks_draw" worker command (world
// marks, then static-model and entity marks). World and static-model marks are stored in world
// space; entity marks in the space of what they stick to, placed each frame with the entity's
// placement or bone matrices so they follow moving and animated objects.
#include <cstdint>

#include "EffectsCore/fx_marks.h"

// The data of one "fx_marks_draw" command.
struct FxMarksDrawCmd {
    int32_t localClientNum;
    const FxMarkSceneLight *lights;
    int32_t lightCount;
    int32_t reserved[2];
};
static_assert(sizeof(FxMarksDrawCmd) == 20);

void FX_DrawWorldMarks(int localClientNum, const FxMarkSceneLight *lights, int lightCount);
void FX_DrawStaticModelMarks(int localClientNum, const FxMarkScene *scene, const FxMarkSceneLight *lights,
                             int lightCount);
void FX_DrawEntityMarks(int localClientNum, const FxMarkSceneLight *lights, int lightCount);
// The body of "fx_marks_draw".
void FX_DrawMarks(const FxMarksDrawCmd *cmd);

// The renderer's view step: a new marks frame and one "fx_marks_draw" command (with fx_marks_draw).
void FX_QueueMarksDraw(int localClientNum);
void FX_WaitForMarksDrawWorkers();
void FX_BindMarksDrawWorker();
void FX_UnbindMarksDrawWorker();

// s and t as two truncated halves, s low.
uint32_t FX_PackMarkTexCoords(float s, float t);
