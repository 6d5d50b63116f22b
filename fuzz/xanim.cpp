// Loose animation files ("xanim/...", version 19) as the animation system reads one it found:
// the bytes of the file, turned into an animation's parts on the hunk.
#include "fuzz_harness.h"

#include "support/engine_env.h"
#include "support/xanim_writer.h"
#include "universal/com_hunk.h"
#include "universal/hunk_user.h"
#include "xanim/xanim.h"
#include "xanim/xanim_load_obj.h"

void Fuzz_Init()
{
    EngineEnv_InitHunk();
    if (!g_ScriptDebugHunk)
        Hunk_InitDebugMemory();
    XAnim_Init();
    XAnim_InitStrings();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzHunk hunk;
    XAnimParts *parts = XAnimLoadFileBuffer("fuzz", input, static_cast<int>(size), Hunk_AllocXAnimPrecache);
    if (parts)
        XAnimFreePartsStrings(parts);
}

// A looping animation of z-only rotations, full rotations with 16-bit translations, root motion
// and notes, and the still default.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 31; ++i)
        ramp.push_back(static_cast<int16_t>(i * 10));
    XAnimFileWriter looping;
    looping.Frames(30).Looping().Framerate(15).KindByte(7).ExtraFlags(8);
    looping.Part({"tag_spin", XAnimRotKeys::ZOnly(ramp)});
    XAnimFileWriter full;
    full.Frames(300).Part({"tag_arm", XAnimRotKeys::Full({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 150, 299}),
                           XAnimTransKeys::Keys(false, {0, 0, 0}, {10, 20, 30}, {{0, 0, 0}, {65535, 1, 2}}, {0, 299}),
                           true});
    full.Part({"tag_still", XAnimRotKeys::None(), XAnimTransKeys::Const({1, 2, 3})});
    full.RootMotion(XAnimRotKeys::ZOnly({0, 100}), XAnimTransKeys::Keys(true, {0, 0, 0}, {1, 1, 1}, {{0, 0, 0}, {255, 255, 255}}));
    full.Note("start", 0).Note("end", 299);
    return {Fuzz_Bytes(looping.Bytes()), Fuzz_Bytes(full.Bytes()), Fuzz_Bytes(XAnimFixture::Void(false).Bytes())};
}
