// Lines of "ragdoll.cfg" as the start-up's exec runs them through the command buffer: each part
// of the input is one line, its first byte choosing one of the seven definition commands and the
// rest its arguments. The two definitions start empty for every input. Then the use: a body of
// definition 1 for a five-bone character of the client game standing in the fixture room, stepped
// through its states (pose captures, physics build, tunnel test, simulation with its joints and
// impulses) for a few physics frames, pushed by an explosion, and released.
#include "fuzz_harness.h"

#include <string>
#include <vector>

#include "client/cl_skel.h"
#include "physics/phys_world.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dobj.h"
#include "ragdoll/ragdoll.h"
#include "support/cg_world_fixture.h"
#include "support/ragdoll_character.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

constexpr int kFrames = 8;
constexpr int kFrameMsec = 50;

const char *const s_commandNames[] = {
    "ragdoll_clear", "ragdoll_bone", "ragdoll_baselerp_bone", "ragdoll_pin_bone",
    "ragdoll_joint", "ragdoll_limit", "ragdoll_selfpair",
};
const int COMMAND_COUNT = static_cast<int>(sizeof(s_commandNames) / sizeof(s_commandNames[0]));

int s_time;

void Fuzz_MakeCharacter()
{
    static CgWorldFixture *clientGame = new CgWorldFixture;
    static RagdollTestModel *character = new RagdollTestModel;
    const vec3_t origin = {-80.0f, 80.0f, 60.0f};
    character->Make(*clientGame, origin);
}

// The bodies go whether or not the input raised.
struct FuzzBodies {
    ~FuzzBodies() { Ragdoll_FreeAllBodies(); }
};

void Fuzz_UseDefinition()
{
    FuzzBodies bodies;
    const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, true, false);
    if (!handle)
        return;
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    for (int frame = 0; frame < kFrames; ++frame) {
        CL_StartSkelFrame(0);
        Phys_RunToTime(s_time += kFrameMsec);
        Ragdoll_StepBody(body, kFrameMsec);
        if (frame == kFrames / 2) {
            const vec3_t origin = {-70.0f, 80.0f, 50.0f};
            Ragdoll_ExplosionEvent(0, false, origin, 0.0f, 200.0f, nullptr, 1.0f);
            const vec3_t push = {0.0f, 40.0f, 10.0f};
            Ragdoll_BulletImpulse(0, handle, push, 0);
        }
    }
    Ragdoll_Release(handle);
}

} // namespace

void Fuzz_Init()
{
    Fuzz_StartPhysicsInRoom();
    XAnim_Init();
    DObj_InitStrings();
    Com_InitDObj();
    Fuzz_MakeCharacter();
    Ragdoll_RegisterDvars();
    Ragdoll_AddCommands();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    Cbuf_ExecuteBuffer("ragdoll_clear 0\nragdoll_clear 1\n", 0, 0, nullptr);
    std::string text;
    for (const FuzzBytes &part : Fuzz_Split(input, size))
        text += Fuzz_CommandLine(s_commandNames, COMMAND_COUNT, part);
    Cbuf_ExecuteBuffer(text.c_str(), 0, 0, nullptr);
    Ragdoll_BindDef(0);
    Fuzz_UseDefinition();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const auto line = [](int command, const std::string &args) {
        return Fuzz_Bytes(std::string(1, static_cast<char>(command)) + args);
    };
    return {
        Fuzz_Join({
            line(1, "1 rd_pelvis rd_chest 4 0 10000 0.5 -1 0 cap 0"),
            line(1, "1 rd_chest rd_head 3 0 5000 0.5 0 1 box 0"),
            line(1, "1 rd_pelvis rd_knee 3 0 8000 0.5 0 0 brushmodel 0"),
            line(1, "1 rd_knee rd_foot 2 0 4000 0.5 2 0 cap 0"),
            line(4, "1 1 swivel"),
            line(5, "1 0 -z 0.5 -45 45"),
            line(5, "1 0 x 0.5 -270 270"),
            line(4, "1 2 hinge"),
            line(4, "1 3 hinge"),
            line(5, "1 2 y 0.2 0 120"),
            line(6, "1 1 3"),
            line(2, "1 rd_head 50 1"),
            line(3, "1 rd_pelvis 0"),
        }),
        Fuzz_Join({
            line(1, "1 rd_pelvis none 4 0 10000 0.5 -1 0 cap 0"),
            line(1, "1 rd_chest rd_head 3 0 5000 0.5 0 0 cap 0"),
            line(1, "1 none rd_knee 3 0 8000 0.5 0 0 cap 0"),
            line(4, "1 2 swivel"),
        }),
        Fuzz_Join({
            line(1, "0 a b 1 0 0 0 -1 0 nothing 0"),
            line(4, "0 0 none"),
            line(5, "0 3 q 0 0 0"),
            line(6, "0 255 0"),
            line(0, "0"),
        }),
    };
}
