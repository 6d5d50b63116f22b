// Loose animation files ("xanim/...", version 19) as the animation system reads one it found,
// then played: the input is "xanim/fuzz", the one leaf of an anim list, weighted in on an object
// of the fixture's two-bone model and on one of a missing model (the default model), whose
// skeletons are evaluated and computed, whose root motion is taken and which are traced.
#include "fuzz_harness.h"

#include <cstring>
#include <vector>

#include "dobj_use.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/xanim_writer.h"
#include "support/xmodel_writer.h"
#include "universal/com_hunk.h"
#include "universal/hunk_user.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"

namespace {

void *Fuzz_ModelAlloc(int size)
{
    return Hunk_Alloc(size, "Fuzz_ModelAlloc", TRACK_RENDERER_MODELS);
}

} // namespace

void Fuzz_Init()
{
    EngineEnv_InitHunk();
    if (!g_ScriptDebugHunk)
        Hunk_InitDebugMemory();
    const FilesTempDir &dir = Fuzz_StartFileSystem(true);
    XAnimFixture::WriteDefaults(dir, "main_shared/");
    XModelFixture::WriteTwoBoneModel(dir, "main_shared/");
    XAnim_Init();
    XAnim_InitStrings();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzHunk hunk;
    Fuzz_WriteFile("main_shared/xanim/fuzz", input, size);
    XAnim_s *anims = Fuzz_AnimList("fuzz");
    for (const char *model : {XModelFixture::kModel, "fuzz_missing_model"}) {
        FuzzObject object(XModelPrecache(model, Fuzz_ModelAlloc, Fuzz_ModelAlloc), anims);
        object.Use();
    }
}

// A looping animation of z-only rotations, full rotations with 16-bit translations, root motion
// and notes on the fixture's bones, and the still default.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 31; ++i)
        ramp.push_back(static_cast<int16_t>(i * 10));
    XAnimFileWriter looping;
    looping.Frames(30).Looping().Framerate(15).KindByte(7).ExtraFlags(8);
    looping.Part({"tag_upper", XAnimRotKeys::ZOnly(ramp)});
    XAnimFileWriter full;
    full.Frames(300).Part({"tag_upper", XAnimRotKeys::Full({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 150, 299}),
                           XAnimTransKeys::Keys(false, {0, 0, 0}, {10, 20, 30}, {{0, 0, 0}, {65535, 1, 2}}, {0, 299}),
                           true});
    full.Part({"tag_origin", XAnimRotKeys::None(), XAnimTransKeys::Const({1, 2, 3})});
    full.RootMotion(XAnimRotKeys::ZOnly({0, 100}), XAnimTransKeys::Keys(true, {0, 0, 0}, {1, 1, 1}, {{0, 0, 0}, {255, 255, 255}}));
    full.Note("start", 0).Note("end", 299);
    return {Fuzz_Bytes(looping.Bytes()), Fuzz_Bytes(full.Bytes()), Fuzz_Bytes(XAnimFixture::Void(false).Bytes())};
}
