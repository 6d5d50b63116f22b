// Physics presets and constraint sets as their bodies use them: both texts parsed as the loaders
// parse them after the header word, then an xdoll of a two-bone model made from them (a body of
// the preset for every bone the constraints name, joined by the constraints the health switches
// on) in a small room, hit, and stepped for a few physics frames while the health changes. A
// refused preset is replaced by a plain one, so that the constraints still run. The input's
// parts are the preset text, the constraint text and the controls (two healths, the hit's
// kind and direction).
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/g_destructible.h"
#include "clientscript/scr_stringlist.h"
#include "physics/phys_assets.h"
#include "physics/phys_info_files.h"
#include "physics/phys_world.h"
#include "physics/xdoll.h"
#include "qcommon/com_dobj.h"
#include "support/cg_world_fixture.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_hunk.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

constexpr int kEntity = 40;
constexpr int kFrames = 6;
constexpr int kFrameMsec = 50;

int s_time;

void *Fuzz_PhysAlloc(int size)
{
    return Hunk_Alloc(size, "FuzzPhysInfoUse", 0);
}

// The client entity: a destructible's, standing above the room's floor, its model's bones "root"
// at (-36, -60, 52) and "tip" at (-60, -60, 20), a box of 4 units.
void Fuzz_MakeEntity()
{
    static InMemoryModel model{2, "fuzz_xdoll_model"};
    model.NameBones({"root", "tip"});
    model.Local(1, {0, 0, 0, 32767}, {-24.0f, 0.0f, -32.0f});
    for (int i = 0; i < 3; ++i) {
        model.Get()->mins[i] = -2.0f;
        model.Get()->maxs[i] = 2.0f;
    }
    static Destructible destructible = {};
    static CgWorldFixture *clientGame = new CgWorldFixture;
    const vec3_t origin = {-36.0f, -60.0f, 52.0f};
    clientGame->Place(kEntity, origin);
    clientGame->GiveModel(kEntity, model.Get());
    clientGame->GiveDestructible(kEntity, &destructible);
}

// The xdolls and their bodies go whether or not the input raised.
struct FuzzXDolls {
    ~FuzzXDolls() { XDoll_FreeAll(); }
};

} // namespace

void Fuzz_Init()
{
    Fuzz_StartPhysicsInRoom();
    XAnim_Init();
    DObj_InitStrings();
    Com_InitDObj();
    Fuzz_MakeEntity();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2)
        return;
    std::string presetText(parts[0].begin(), parts[0].end());
    std::string constraintText(parts[1].begin(), parts[1].end());
    presetText.resize(std::min<size_t>(presetText.size(), PHYS_INFO_FILE_MAX_TEXT));
    constraintText.resize(std::min<size_t>(constraintText.size(), PHYS_INFO_FILE_MAX_TEXT));
    const FuzzBytes controls = parts.size() > 2 ? parts[2] : FuzzBytes{};
    const auto control = [&](size_t i) { return i < controls.size() ? controls[i] : uint8_t{0}; };

    FuzzHunkMarks hunk;
    FuzzXDolls xdolls;
    static PhysPreset plain;
    plain = {};
    plain.mass = 1.0f;
    const PhysPreset *read = PhysPreset_ParseText("physic/fuzz", presetText.c_str(), Fuzz_PhysAlloc);
    const PhysPreset *preset = read ? read : &plain;
    const PhysConstraints *constraints =
        PhysConstraints_ParseText("physconstraints/fuzz", constraintText.c_str(), Fuzz_PhysAlloc);

    const int health = control(0);
    // Without a constraint the health switches on, one free bone of the preset.
    xdollHandle handle = constraints ? XDoll_CreateConstrained(0, kEntity, 1, health, constraints, preset) : 0;
    if (!handle)
        handle = XDoll_Create(0, kEntity, 1, "tip", preset);
    if (!handle)
        return;
    XDoll_UpdateConstraints(handle, health);
    // Unknown, bullet, grenade splash, explosive, burned.
    static const int kHits[] = {0, 1, 4, 15, 17};
    const vec3_t point = {-60.0f, -60.0f, 30.0f};
    const vec3_t direction = {static_cast<float>(static_cast<int8_t>(control(3))),
                              static_cast<float>(static_cast<int8_t>(control(4))), 1.0f};
    XDoll_ApplyImpact(handle, point, direction, kHits[control(2) % 5]);
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame == kFrames / 2)
            XDoll_UpdateConstraints(handle, control(1));
        Phys_RunToTime(s_time += kFrameMsec);
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes controls = {50, 200, 1, 20, 0};
    return {
        Fuzz_Join({Fuzz_Bytes("\\mass\\500\\bounce\\0.5\\friction\\0.8\\bulletForceScale\\2"),
                   Fuzz_Bytes("\\c1_type\\hinge\\c1_bone1_name\\tip\\c1_bone2_name\\parent\\c1_max_health\\100"
                              "\\c1_min_angle\\-30\\c1_max_angle\\30\\c1_damp\\0.5"),
                   controls}),
        Fuzz_Join({Fuzz_Bytes("\\mass\\3000\\massOffsetZ\\2\\explosiveForceScale\\3"),
                   Fuzz_Bytes("\\c1_type\\actuator\\c1_bone1_name\\tip\\c1_bone2_name\\root\\c1_power\\4"
                              "\\c1_max_health\\255\\c2_type\\point\\c2_bone1_name\\root\\c2_bone2_name\\parent"
                              "\\c2_max_health\\100\\c2_timeout\\1"),
                   controls}),
        Fuzz_Join({Fuzz_Bytes("\\mass\\20\\isFrictionInfinity\\1\\gravityScale\\0"),
                   Fuzz_Bytes("\\c1_type\\point\\c1_bone1_name\\tip\\c1_bone2_name\\root\\c1_offsetX\\2"
                              "\\c1_max_health\\200"),
                   controls}),
        Fuzz_Join({Fuzz_Bytes("\\bounce\\2\\friction\\-1"), Fuzz_Bytes(""), controls}),
    };
}
