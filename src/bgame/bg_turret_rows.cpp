// The weights of a turret animation's height rows and yaw steps.
#include "bgame/bg_turret_rows.h"

#include "qcommon/com_error.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

constexpr float kWeightBlendTime = 0.2f;

// The yaw step of a row the gun's turn falls on and the share of the step after it.
struct YawStep {
    unsigned int index;
    float frac;
};

// A height row with the step picked and the height of the user's origin at it.
struct HeightRow {
    unsigned int anim;
    YawStep step;
    float height;
};

unsigned int ChildCount(const XAnim_s *anims, unsigned int anim)
{
    const unsigned int count = XAnimGetNumChildren(anims, anim);
    if (!count)
        Com_Error(ERR_DROP, "\x15Player anim '%s' has no children", XAnimGetAnimDebugName(anims, anim));
    return count;
}

YawStep PickYawStep(unsigned int steps, float yaw, float rotateInc)
{
    const float last = static_cast<float>(steps - 1);
    float f = yaw / rotateInc + last * 0.5f;
    f = f > 0.0f ? (f < last ? f : last) : 0.0f;
    const unsigned int k = static_cast<unsigned int>(f);
    return {k, k + 1 < steps ? f - static_cast<float>(k) : 0.0f};
}

HeightRow ReadRow(const XAnim_s *anims, unsigned int row, float yaw, float rotateInc)
{
    HeightRow out = {row, PickYawStep(ChildCount(anims, row), yaw, rotateInc), 0.0f};
    float quat[4];
    vec3_t trans;
    XAnimGetDeltaAtTime(anims, XAnimGetChildAt(anims, row, out.step.index), quat, trans, 0.0f);
    out.height = trans[2];
    if (out.step.frac != 0.0f) {
        XAnimGetDeltaAtTime(anims, XAnimGetChildAt(anims, row, out.step.index + 1), quat, trans, 0.0f);
        out.height += (trans[2] - out.height) * out.step.frac;
    }
    return out;
}

void WeighAtOnce(DObj *obj, unsigned int anim, float weight)
{
    XAnimSetGoalWeightNoParents(obj, anim, weight, 0.0f, 1.0f, 0, 0, false, -1);
}

void WeighRow(DObj *obj, const XAnim_s *anims, const HeightRow &row, float weight)
{
    WeighAtOnce(obj, XAnimGetChildAt(anims, row.anim, row.step.index), 1.0f - row.step.frac);
    if (row.step.frac != 0.0f)
        WeighAtOnce(obj, XAnimGetChildAt(anims, row.anim, row.step.index + 1), row.step.frac);
    WeighAtOnce(obj, row.anim, weight);
}

} // namespace

void BG_WeighTurretRows(DObj *obj, unsigned int anim, float height, float yaw, float rotateInc)
{
    const XAnim_s *anims = XAnimGetAnims(obj->tree);
    const unsigned int rows = ChildCount(anims, anim);
    HeightRow row = {};
    HeightRow previous = {};
    bool hasPrevious = false;
    bool stopped = false;
    for (int i = static_cast<int>(rows) - 1; i >= 0; --i) {
        row = ReadRow(anims, XAnimGetChildAt(anims, anim, static_cast<unsigned int>(i)), yaw, rotateInc);
        if (height <= row.height) {
            stopped = true;
            break;
        }
        previous = row;
        hasPrevious = true;
    }
    XAnimClearChildrenGoalWeights(obj->tree, anim, kWeightBlendTime, -1);
    // Two rows of one height have no span to share: the row the walk ended on takes it all.
    if (!stopped || !hasPrevious || row.height == previous.height) {
        WeighRow(obj, anims, row, 1.0f);
        return;
    }
    const float v = (height - previous.height) / (row.height - previous.height);
    WeighRow(obj, anims, row, v);
    WeighRow(obj, anims, previous, 1.0f - v);
}
