// Vehicle files as the physics vehicle uses them: the file read as the loader reads it, a
// vehicle of the test model set up from its nitrous block on the floor of a small room, and
// driven for a few physics frames (by throttle, steering, brake and hand brake, by a driver's
// command through the control schemes, or by the AI toward a goal), with the developer link's
// update of the definition taken by the live vehicle half way. The input's parts are the file,
// the controls (a byte for how it is driven, then four bytes a frame, or the AI's goal) and the
// update text.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "physics/phys_nitrous_driver.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_world.h"
#include "server/sv_game.h"
#include "support/vehicle_file_writer.h"
#include "support/vehicle_test_model.h"
#include "universal/com_hunk.h"
#include "universal/com_vector.h"
#include "vehicle_def_strings.h"

namespace {

constexpr int kEntity = 200;
constexpr int kFrames = 10;
constexpr int kFrameMsec = 50;

int s_time;

// The definition and its texts, for one input.
alignas(16) uint8_t s_defMemory[1 << 16];
size_t s_defUsed;

void *Fuzz_DefAlloc(int size)
{
    const size_t aligned = (static_cast<size_t>(size) + 15) & ~static_cast<size_t>(15);
    if (s_defUsed + aligned > sizeof(s_defMemory))
        return nullptr;
    void *block = s_defMemory + s_defUsed;
    s_defUsed += aligned;
    return block;
}

VehicleTestModel &Fuzz_Model()
{
    static VehicleTestModel model(VehicleTestModel::FourWheels(), VehicleTestModel::kBoxCentre,
                                  VehicleTestModel::kBoxHalf);
    return model;
}

// The wheel tags' script strings, as the game's constants hold them.
void Fuzz_SetWheelTags()
{
    uint16_t *const slots[] = {
        &scr_const.tag_wheel_front_left, &scr_const.tag_wheel_front_right, &scr_const.tag_wheel_back_left,
        &scr_const.tag_wheel_back_right, &scr_const.tag_wheel_middle_left, &scr_const.tag_wheel_middle_right,
        &scr_const.tag_wheel_front,      &scr_const.tag_wheel_back,
    };
    const char *const names[] = {
        "tag_wheel_front_left", "tag_wheel_front_right", "tag_wheel_back_left", "tag_wheel_back_right",
        "tag_wheel_middle_left", "tag_wheel_middle_right", "tag_wheel_front", "tag_wheel_back",
    };
    for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
        *slots[i] = static_cast<uint16_t>(SL_GetString(names[i], 0));
}

// The vehicle leaves the registry (and its body the world) whether or not the input raised.
struct FuzzVehicle {
    NitrousVehicle *vehicle = nullptr;
    ~FuzzVehicle()
    {
        if (vehicle)
            NitrousVehicle::remove_vehicle(vehicle);
    }
};

// As the game sets a vehicle up on spawn, then unpaused as its first step does.
NitrousVehicle *Fuzz_SetUpVehicle(const VehicleDef *def)
{
    NitrousVehicle *v = NitrousVehicle::add_vehicle(-1);
    if (!v)
        return nullptr;
    v->m_def = def;
    v->m_xmodel = Fuzz_Model().Get();
    v->m_params = &def->nitrousVehParams;
    v->m_ent_num = kEntity;
    v->m_speed_scale = 1.0f;
    for (int i = 0; i < 3; ++i)
        v->m_pose.axis[i][i] = 1.0f;
    Vec3Set(v->m_pose.origin, -70.0f, -70.0f, 8.0f);
    v->setup_wheels(0);
    v->unpause();
    // The inputs below drive it, not a driver's command.
    v->m_controls.has_cmd = 0;
    return v;
}

float Fuzz_Signed(uint8_t byte)
{
    return static_cast<float>(static_cast<int8_t>(byte)) / 127.0f;
}

// The controls part starts with the way the vehicle is driven.
enum : int {
    kInputs, // throttle, steering, brake and hand brake each frame
    kCommand, // a driver's command each frame: buttons, stick and view
    kGoal, // the AI drives to a goal in the room
    kModes,
};

void Fuzz_Controls(NitrousVehicle *v, int mode, const uint8_t *bytes)
{
    if (mode == kInputs) {
        v->set_throttle(Fuzz_Signed(bytes[0]));
        v->set_steering(Fuzz_Signed(bytes[1]), 1.0f);
        v->set_braking(static_cast<float>(bytes[2]) / 255.0f);
        v->set_hand_brake(static_cast<float>(bytes[3]) / 255.0f);
        return;
    }
    nitrous_vehicle_controls_t &c = v->m_controls;
    c.has_cmd = 1;
    c.cmd.buttons[0] = static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
    c.cmd.rightmove = static_cast<int8_t>(bytes[2]);
    c.cmd.forwardmove = static_cast<int8_t>(bytes[3]);
    c.cmd.angles[1] = static_cast<int32_t>(bytes[2]) << 8;
}

// The update replaces script strings of the definition: the ones it replaced are released.
void Fuzz_Update(VehicleDef *def, const std::string &text)
{
    uint16_t before[VEHICLE_DEF_FIELD_COUNT] = {};
    uint8_t *record = reinterpret_cast<uint8_t *>(def);
    for (int i = 0; i < VEHICLE_DEF_FIELD_COUNT; ++i) {
        if (s_vehicleFields[i].iFieldType == CSPFT_SCRIPT_STRING)
            memcpy(&before[i], record + s_vehicleFields[i].iOffset, sizeof(before[i]));
    }
    BG_UpdateVehicleDefFromString(def, text.c_str());
    for (int i = 0; i < VEHICLE_DEF_FIELD_COUNT; ++i) {
        uint16_t now;
        memcpy(&now, record + s_vehicleFields[i].iOffset, sizeof(now));
        if (s_vehicleFields[i].iFieldType == CSPFT_SCRIPT_STRING && before[i] && now != before[i])
            SL_RemoveRefToString(before[i]);
    }
    NitrousVehicle::reapply_parameters_to_all();
}

} // namespace

void Fuzz_Init()
{
    Fuzz_StartPhysicsInRoom();
    // The wheels' ground rays pass over the vehicle's own entity.
    SV_SetGameData(g_entities, MAX_GENTITY_COUNT, sizeof(game_entity_t), nullptr, 0, nullptr, 0);
    Fuzz_SetWheelTags();
    Fuzz_Model();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.empty())
        return;
    FuzzHunkMarks hunk;
    s_defUsed = 0;
    FuzzVehicleStrings strings;
    strings.def = BG_ParseVehicleFileBuffer("fuzz", reinterpret_cast<const char *>(parts[0].data()),
                                            static_cast<int>(parts[0].size()), Fuzz_DefAlloc);
    if (!strings.def)
        return;
    strings.def->name = "fuzz";
    FuzzVehicle vehicle;
    vehicle.vehicle = Fuzz_SetUpVehicle(strings.def);
    if (!vehicle.vehicle)
        return;
    const FuzzBytes controls = parts.size() > 1 ? parts[1] : FuzzBytes{};
    const int mode = controls.empty() ? kInputs : controls[0] % kModes;
    if (mode == kGoal && controls.size() >= 6) {
        const vec3_t goal = {Fuzz_Signed(controls[1]) * 120.0f, Fuzz_Signed(controls[2]) * 120.0f, 0.0f};
        NitrousVehicle_DriveTo(vehicle.vehicle, goal, static_cast<float>(controls[3]),
                               static_cast<float>(controls[4]) * 4.0f, controls[5] & 1);
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        const size_t at = 1 + static_cast<size_t>(frame) * 4;
        if (mode != kGoal && at + 4 <= controls.size())
            Fuzz_Controls(vehicle.vehicle, mode, &controls[at]);
        if (frame == kFrames / 2 && parts.size() > 2)
            Fuzz_Update(strings.def, std::string(parts[2].begin(), parts[2].end()));
        Phys_RunToTime(s_time += kFrameMsec);
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes fullThrottle = {kInputs, 127, 0, 0, 0, 127, 0, 0, 0, 127, 60, 0, 0, 127, 60, 0, 0,
                                    127, 196, 0, 0, 0, 0, 255, 0, 129, 0, 0, 0, 0, 0, 0, 255};
    // Full gas, then gas and a turn, then the brake, then the hand brake.
    const FuzzBytes driver = {kCommand, 0x1c, 0, 0, 0, 0x1c, 0, 0, 0, 0x1c, 0, 90, 0, 0x1c, 0, 90, 0,
                              0x02, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 200, 0, 0x01, 0, 200, 0};
    const FuzzBytes goal = {kGoal, 100, 20, 30, 50, 1};
    const std::string car = VehicleFileText(VehicleFileNitrousCar());
    const VehicleFileFields tank = VehicleFileWith(
        VehicleFileNitrousCar(), {{"type", "tank"}, {"nitrous_bbox_min_x", "-26"}, {"nitrous_bbox_max_x", "26"},
                                  {"nitrous_bbox_min_y", "-16"}, {"nitrous_bbox_max_y", "16"}, {"nitrous_bbox_max_z", "24"}});
    const VehicleFileFields boat =
        VehicleFileWith(VehicleFileNitrousCar(), {{"type", "boat"}, {"nitrous_buoyancybox_min_x", "-20"}});
    return {
        Fuzz_Join({Fuzz_Bytes(car), fullThrottle}),
        Fuzz_Join({Fuzz_Bytes(VehicleFileText(tank)), fullThrottle,
                   Fuzz_Bytes("nitrous_body_mass\\2500\\nitrous_susp_spring_k\\80\\rotRate\\45")}),
        Fuzz_Join({Fuzz_Bytes(VehicleFileText(boat)), fullThrottle}),
        Fuzz_Join({Fuzz_Bytes(VehicleFileText(VehicleFileWheeled())), fullThrottle,
                   Fuzz_Bytes("nitrous_wheel_radius\\8\\nitrous_tire_fric_side\\3")}),
        Fuzz_Join({Fuzz_Bytes(car), driver}),
        Fuzz_Join({Fuzz_Bytes(VehicleFileText(tank)), driver}),
        Fuzz_Join({Fuzz_Bytes(car), goal}),
    };
}
