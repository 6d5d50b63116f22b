/*
 * Builds a six-bone model in memory, gives every bone after the root a model-space pose and an
 * offset from its parent, and registers the result as model file data under its fixed name, so
 * lookups by that name find it.
 */
#include "support/turret_test_model.h"

#include "server/sv_game.h"
#include "universal/com_filedata.h"

TurretTestModel::TurretTestModel() : m_model(6, kName)
{
    m_model.NameBones({"tag_origin", "tag_aim", "tag_flash", "tag_butt", "tag_aim_pitch", "tag_player"}, 1,
                     {0, 1, 1, 1, 1});
    const float places[6][3] = {{0.0f, 0.0f, 0.0f},
                                {0.0f, 0.0f, kAimHeight},
                                {kFlashAhead, 0.0f, kAimHeight},
                                {-kButtBehind, 0.0f, kAimHeight},
                                {0.0f, 0.0f, kAimHeight},
                                {-kButtBehind, 0.0f, kAimHeight}};
    for (int bone = 1; bone < 6; ++bone) {
        for (int axis = 0; axis < 3; ++axis)
            m_model.Pose()[bone].trans[axis] = places[bone][axis];
        // Bone 1 hangs on the root, the others on bone 1. The flash tag at (30, 0, 40) thus gets
        // the local offset (30, 0, 0).
        const float *parent = bone == 1 ? places[0] : places[1];
        m_model.Local(bone, {0, 0, 0, 32767},
                      {places[bone][0] - parent[0], places[bone][1] - parent[1], places[bone][2] - parent[2]});
    }
    XModel *model = m_model.Get();
    model->radius = 64.0f;
    model->name = Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, kName, model, SV_AllocXModelPrecache);
}
