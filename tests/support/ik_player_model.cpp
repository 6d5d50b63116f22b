/*
 * Builds a player skeleton for the IK code out of a table of bone positions. For each bone below
 * the root it derives the parent-relative rotation and offset stored in the model, and it writes
 * the same stance into the pose in model space. Limb bones share one turned frame and the others
 * keep the identity, so the two descriptions must be changed together.
 */
#include "support/ik_player_model.h"

#include <cmath>
#include <cstring>

#include "ik/ik_math.h"
#include "ik/ik_system.h"
#include "server/sv_game.h"
#include "universal/com_filedata.h"

namespace {

// The limb frame: x down, y forward, z to the right, as rows.
const float kLimbAxes[3][3] = {{0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};

bool IsLimbBone(int bone)
{
    switch (bone) {
    case IKBONE_LSHOULDER: case IKBONE_LELBOW: case IKBONE_LHAND: case IKBONE_LWRISTTWIST:
    case IKBONE_RSHOULDER: case IKBONE_RELBOW: case IKBONE_RHAND: case IKBONE_RWRISTTWIST:
    case IKBONE_LHIP: case IKBONE_LKNEE: case IKBONE_LFOOT:
    case IKBONE_RHIP: case IKBONE_RKNEE: case IKBONE_RFOOT: case IKBONE_WEAPON:
        return true;
    default:
        return false;
    }
}

// Maps -1 to 1 onto the 16-bit range: 1.0 becomes 32767 and 0.5 becomes 16384. The input must be a
// unit quaternion, as larger components would not fit.
std::array<int16_t, 4> PackQuat(const float *q)
{
    std::array<int16_t, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<int16_t>(std::lround(q[i] * 32767.0f));
    return out;
}

} // namespace

IKPlayerModel::IKPlayerModel(const Options &o) : m_model(IKBONE_COUNT, o.name)
{
    // Comes first because the parent and name tables of g_ikSystem are read below.
    IK_Init();
    // The ankle height is what both leg lengths leave of the hip height, so longer legs lower the
    // feet.
    const float ankleZ = kHipHeight - o.upperLeg - o.lowerLeg;
    // Positions in model space, one row per bone in the order of the IKBONE_ indices, with z up
    // and the right side at negative y.
    const float positions[IKBONE_COUNT][3] = {
        {0, 0, 0},           {0, 0, kPelvisHeight}, {0, 0, 44},     {0, 0, 50},    {0, 0, 56},    {0, 0, 62},
        {0, 0, 66},          {0, 4, 60},            {0, 8, 60},     {0, 8, 48},    {0, 8, 38},    {0, 8, 42},
        {0, -4, 60},         {0, -8, 60},           {0, -8, 48},    {0, -8, 38},   {0, -8, 42},
        {0, kHipSide, kHipHeight}, {0, kHipSide, kHipHeight - o.upperLeg}, {0, kHipSide, ankleZ},
        {0, -kHipSide, kHipHeight}, {0, -kHipSide, kHipHeight - o.upperLeg}, {0, -kHipSide, ankleZ},
        {4, -8, 38},
    };
    std::memcpy(m_positions, positions, sizeof(m_positions));
    std::vector<std::string> names;
    std::vector<int> parents;
    const int32_t *table = g_ikSystem.parents;
    for (int bone = 0; bone < IKBONE_COUNT; ++bone) {
        const char *name = g_ikSystem.boneNames[bone];
        // The bone that should be missing is only renamed, so a lookup by name fails while the
        // indices and parents of all other bones stay valid.
        names.push_back(o.missingBone && !std::strcmp(name, o.missingBone) ? std::string("no_") + name : name);
        // The root has no parent, so the list starts with bone 1.
        if (bone)
            parents.push_back(table[bone]);
    }
    m_model.NameBones(names, 1, parents);
    float limbQuat[4];
    IK_MatrixToQuat(kLimbAxes, limbQuat);
    const std::array<int16_t, 4> identity = {0, 0, 0, 32767};
    for (int bone = 1; bone < IKBONE_COUNT; ++bone) {
        const int parent = table[bone];
        const bool limb = IsLimbBone(bone);
        const bool parentLimb = IsLimbBone(parent);
        // The offset from the parent, in the parent's frame.
        float offset[3];
        for (int i = 0; i < 3; ++i)
            offset[i] = positions[bone][i] - positions[parent][i];
        XModelVec3 local = {offset[0], offset[1], offset[2]};
        // The axes are rows, so a dot product with each gives the offset in the limb frame. A
        // child 12 units straight below its parent, (0, 0, -12), becomes (12, 0, 0).
        if (parentLimb) {
            local = {offset[0] * kLimbAxes[0][0] + offset[1] * kLimbAxes[0][1] + offset[2] * kLimbAxes[0][2],
                     offset[0] * kLimbAxes[1][0] + offset[1] * kLimbAxes[1][1] + offset[2] * kLimbAxes[1][2],
                     offset[0] * kLimbAxes[2][0] + offset[1] * kLimbAxes[2][1] + offset[2] * kLimbAxes[2][2]};
        }
        // Only the first bone of a limb carries the turn. A limb bone under another inherits it
        // and stores the identity; repeating the turn would add it twice.
        m_model.Local(bone, limb && !parentLimb ? PackQuat(limbQuat) : identity, local);
        // The pose is not relative to the parent, so it takes the table position unchanged, and
        // every limb bone gets the full rotation.
        DObjAnimMat *pose = &m_model.Pose()[bone];
        for (int i = 0; i < 3; ++i)
            pose->trans[i] = positions[bone][i];
        if (limb)
            std::memcpy(pose->quat, limbQuat, sizeof(limbQuat));
    }
    m_model.Get()->radius = 70.0f;
}

void IKPlayerModel::RegisterForLookup()
{
    XModel *model = m_model.Get();
    // The entry refers to the model held by this object, which must therefore outlive any lookup.
    // The model's name is replaced by the pointer the call returns.
    model->name = Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, model->name, model, SV_AllocXModelPrecache);
}
