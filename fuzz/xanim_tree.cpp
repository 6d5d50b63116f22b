// A saved anim tree restored onto a model instance, as the server restores entity history: the
// input is the stream, stored as the first segment of a memory file. The instance plays a list
// of a root over walk (a leaf) and arms (a node over the looping wave); the tree starts empty for
// every input and is cleared after it.
#include "fuzz_harness.h"

#include <cstdlib>

#include "support/xanim_tree_writer.h"
#include "support/xanim_writer.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_hunk.h"
#include "universal/hunk_user.h"
#include "universal/memfile.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

static DObj s_obj;
static InMemoryModel *s_model;

static void *Fuzz_TreeAlloc(int size)
{
    return calloc(1, size);
}

void Fuzz_Init()
{
    const FilesTempDir &folder = Fuzz_StartFileSystem(true);
    XAnimFixture::WriteDefaults(folder, "main_shared/");
    const std::string walk = XAnimFileWriter().Frames(21).Framerate(10).Part(
        {"b1", XAnimRotKeys::None(), XAnimTransKeys::Const({1.0f, 0.0f, 0.0f})}).Bytes();
    const std::string wave = XAnimFileWriter().Frames(11).Looping().Bytes();
    Fuzz_WriteFile("main_shared/xanim/fuzz_walk", reinterpret_cast<const uint8_t *>(walk.data()), walk.size());
    Fuzz_WriteFile("main_shared/xanim/fuzz_wave", reinterpret_cast<const uint8_t *>(wave.data()), wave.size());
    if (!g_ScriptDebugHunk)
        Hunk_InitDebugMemory();
    XAnim_Init();
    XAnim_InitStrings();
    XAnim_s *anims = XAnimCreateAnimList("fuzz", 4, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 2, 0);
    XAnimCreate(anims, 1, "fuzz_walk");
    XAnimBlend(anims, 2, "arms", 3, 1, 0);
    XAnimCreate(anims, 3, "fuzz_wave");
    XAnimProcessListFlags(anims);
    s_model = new InMemoryModel(2, "fuzz");
    s_model->NameBones({"root", "b1"});
    DObjModel dobjModel = {};
    dobjModel.model = s_model->Get();
    DObjCreate(&dobjModel, 1, XAnimCreateTree(anims, Fuzz_TreeAlloc), &s_obj, 1, true, false, -1);
}

// The restore clears the tree itself when it raises; a refused or accepted stream is cleared here.
struct FuzzTreeClear {
    ~FuzzTreeClear() { XAnimClearTree(s_obj.tree); }
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    MemoryFile *memFile = Fuzz_SegmentFile(input, size);
    if (!memFile)
        return;
    FuzzTreeClear clear;
    XAnimLoadAnimTree(&s_obj, memFile);
}

static FuzzBytes Fuzz_TreeSeed(const XAnimTreeWriter &writer)
{
    const std::string &bytes = writer.Bytes();
    return FuzzBytes(bytes.begin(), bytes.end());
}

// A whole tree in pre-order with a notify name, an empty one, and a leaf under a missing parent.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_TreeSeed(XAnimTreeWriter()
                          .Record({.animIndex = 0})
                          .Record({.animIndex = 1, .notifyIndex = 2, .notifyName = "walkdone",
                                   .currentAnimTime = 0.5f, .oldTime = 0.25f, .goalWeight = 0.75f, .weight = 0.5f})
                          .Record({.animIndex = 2, .goalWeight = 0.5f, .weight = 0.5f})
                          .Record({.animIndex = 3, .notifyChild = 3, .notifyType = 1, .currentAnimTime = 0.1f})
                          .End()),
        Fuzz_TreeSeed(XAnimTreeWriter().End()),
        Fuzz_TreeSeed(XAnimTreeWriter().Record({.animIndex = 0}).Record({.animIndex = 3}).End()),
    };
}
