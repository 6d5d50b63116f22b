/*
 * Builds a vehicle model in memory, with a root bone, a bone for each wheel and one collision box,
 * and supplies wheel positions and a nitrous definition that go with it. The constructor fills in
 * the skeleton first, then the collision data and bounds, and registers the model by name last,
 * when asked to.
 */
#include "support/vehicle_test_model.h"

#include <cstring>

#include "server/sv_game.h"
#include "universal/com_filedata.h"

VehicleTestModel::VehicleTestModel(const std::vector<VehicleTestWheel> &wheels, const float boxCentre[3],
                                   const float boxHalf[3], bool served, const char *name)
    : m_model(static_cast<int>(wheels.size()) + 1, name)
{
    // The root takes bone 0, so wheel i is bone i + 1 in the names, the poses and the local
    // transforms alike.
    std::vector<std::string> names = {"tag_origin"};
    for (const VehicleTestWheel &wheel : wheels)
        names.push_back(wheel.tag);
    m_model.NameBones(names, 1, std::vector<int>(wheels.size(), 0));
    for (size_t i = 0; i < wheels.size(); ++i) {
        DObjAnimMat &pose = m_model.Pose()[i + 1];
        pose.trans[0] = wheels[i].x;
        pose.trans[1] = wheels[i].y;
        pose.trans[2] = wheels[i].z;
        // The quaternion 0, 0, 0, 32767 is no rotation in 16-bit form. The offset from the parent
        // equals the base pose position because the root sits unrotated at the origin.
        m_model.Local(static_cast<int>(i) + 1, {0, 0, 0, 32767}, {wheels[i].x, wheels[i].y, wheels[i].z});
    }
    XModel *model = m_model.Get();
    // Clearing the box first leaves the off-diagonal axis terms at zero, so setting the diagonal
    // below gives an unrotated box.
    std::memset(&m_geom, 0, sizeof(m_geom));
    m_geom.type = PHYS_GEOM_BOX;
    for (int axis = 0; axis < 3; ++axis) {
        m_geom.axis[axis][axis] = 1.0f;
        m_geom.origin[axis] = boxCentre[axis];
        m_geom.halfLengths[axis] = boxHalf[axis];
        // The model's bounds follow the box: a centre of 16 and a half size of 8 in z give 8 to
        // 24.
        model->mins[axis] = boxCentre[axis] - boxHalf[axis];
        model->maxs[axis] = boxCentre[axis] + boxHalf[axis];
    }
    // The model points at these members and not at copies, so this object must outlive all use of
    // the model.
    m_collmap = {1, &m_geom, 1};
    m_collmaps[0] = &m_collmap;
    model->collmapCount = 1;
    model->collmaps = m_collmaps;
    // This is fixed and not derived from the box. The farthest corner of the default box lies
    // about 38.8 from the origin, so a much larger box needs a larger value.
    model->radius = 40.0f;
    if (served)
        model->name = Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, name, model, SV_AllocXModelPrecache);
}

std::vector<VehicleTestWheel> VehicleTestModel::FourWheels()
{
    // Front is +x and left is +y.
    return {
        {"tag_wheel_front_left", 20.0f, 12.0f, 0.0f},
        {"tag_wheel_front_right", 20.0f, -12.0f, 0.0f},
        {"tag_wheel_back_left", -20.0f, 12.0f, 0.0f},
        {"tag_wheel_back_right", -20.0f, -12.0f, 0.0f},
    };
}

std::vector<std::pair<std::string, std::string>> VehicleFileNitrousCar()
{
    // A wheel of radius 6 centred at z = 0 reaches up to 6, which stays below the default box's
    // underside at 8.
    return {
        {"type", "4 wheel"},
        {"isNitrous", "1"},
        {"maxSpeed", "10"},
        {"accel", "10"},
        {"rotRate", "90"},
        {"nitrous_reverse_scale", "0.5"},
        {"nitrous_steer_angle_max", "0.5"},
        {"nitrous_steer_speed", "2"},
        {"nitrous_wheel_radius", "6"},
        {"nitrous_susp_spring_k", "100"},
        {"nitrous_susp_damp_k", "10"},
        {"nitrous_susp_hard_limit", "10"},
        {"nitrous_tire_fric_fwd", "1"},
        {"nitrous_tire_fric_side", "2"},
        {"nitrous_tire_fric_brake", "1"},
        {"nitrous_body_mass", "1000"},
        {"nitrous_roll_stability", "14"},
        {"nitrous_pitch_stability", "14"},
        {"nitrous_roll_resistance", "1"},
        {"nitrous_yaw_resistance", "1"},
        {"nitrous_upright_strength", "1"},
        {"nitrous_tire_damp_coast", "1"},
        {"nitrous_tire_damp_brake", "10"},
        {"nitrous_tire_damp_hand", "10"},
        {"nitrous_traction_type", "TRACTION_TYPE_BACK"},
    };
}
