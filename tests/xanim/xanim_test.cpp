/*
 * Checks how animation lists are built and validated, and how a tree takes infos from the shared
 * pool when an entry of its list starts to play. A typical test builds a list entry by entry, runs
 * XAnimProcessListFlags over it, puts it on an object and then looks at the infos through
 * g_xAnimInfo. Infos are named by pool index, with 0 meaning none. Errors are raised inside
 * EngineEnv_Raises, after which com_errorMessage holds the text to compare. The pool and the
 * string table are shared by the whole process, so counts of infos are exact only while no other
 * object plays anything.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "xanim_test_support.h"

namespace {

using XAnimTreeTest = XAnimTest;

// Copies a whole mapping: 20 bytes of bone bits, a count at byte 20, and one byte for each
// animation part, so a count of 3 gives 24 bytes. The length has to come from the count because
// the data may contain zero bytes, which would end an ordinary C string early.
std::vector<uint8_t> MappingBytes(unsigned int animToModel)
{
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(SL_ConvertToString(animToModel));
    return std::vector<uint8_t>(bytes, bytes + 21 + bytes[20]);
}

// A still animation whose parts are named.
XAnimFileWriter PartsNamed(const std::vector<std::string> &names, bool loop = false)
{
    XAnimFileWriter writer;
    writer.Frames(4).Looping(loop);
    for (const std::string &name : names)
        writer.Part({name});
    return writer;
}

} // namespace

TEST_F(XAnimTreeTest, PoolHands4095InfosOut)
{
    InMemoryModel body(1, "body");
    body.NameBones({"root"});
    DObj *obj = Object(body.Get(), FlatList({"void"}));
    XAnimTree *tree = obj->tree;
    // The root has no parent, hence the 0. The other infos hang below it, so that clearing the
    // tree can release them together.
    const unsigned int root = XAnimAllocInfo(tree, 0, 0, 0, false);
    // The root is already taken, so the 4094 passes from 1 to 4094 bring the total to 4095. Entry
    // 0 heads the free list and is not handed out.
    for (int i = 1; i < 4095; ++i)
        XAnimAllocInfo(tree, 0, 1, root, false);
    EXPECT_EQ(InfosInUse(), 4095);
    EnginePrintCapture quiet;
    EXPECT_TRUE(EngineEnv_Raises([&] { XAnimAllocInfo(tree, 0, 1, root, false); }));
    EXPECT_STREQ(com_errorMessage, "\x15" "exceeded maximum number of anim info");
    // The refused allocation must not change the pool's accounting.
    EXPECT_EQ(InfosInUse(), 4095);
    XAnimClearTree(tree);
    EXPECT_EQ(tree->children, 0);
    EXPECT_EQ(InfosInUse(), 0) << "freeing the root frees every info below it";
}

TEST_F(XAnimTreeTest, SearchFindsTheNewestCopyOnly)
{
    InMemoryModel body(1, "body");
    body.NameBones({"root"});
    XAnim_s *anims = XAnimCreateAnimList("copies", 4, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 1, 0);
    XAnimBlend(anims, 1, "group", 2, 2, 0);
    XAnimCreate(anims, 2, "void");
    XAnimCreate(anims, 3, "void");
    XAnimProcessListFlags(anims);
    DObj *obj = Object(body.Get(), anims);
    XAnimTree *tree = obj->tree;
    EXPECT_EQ(XAnimFindInfo(tree, 0), 0u);
    EXPECT_EQ(XAnimGetTime(tree, 2), 0.0f);
    EXPECT_EQ(XAnimGetWeight(tree, 2), 0.0f);
    EXPECT_TRUE(XAnimHasFinished(tree, 2)) << "an anim that does not play has finished";

    // Creates the infos for entries 0 and 1 and returns the one for entry 1. The leaf below then
    // reuses that path, so three infos are in use.
    const unsigned int older = XAnimEnsureInfoPath(obj, 1, -1);
    const unsigned int leaf = XAnimCreateInfo(obj, 2, false, -1);
    // XAnimAllocInfo takes a new info even when the entry already plays, which is how the test
    // gets two copies of entry 1 under one parent.
    const unsigned int newer = XAnimAllocInfo(tree, 0, 1, g_xAnimInfo[older].parent, false);
    EXPECT_EQ(g_xAnimInfo[tree->children].children, newer) << "a new copy goes before the older one";
    EXPECT_EQ(g_xAnimInfo[newer].next, older);
    EXPECT_EQ(XAnimFindInfo(tree, 1), newer);
    EXPECT_EQ(XAnimFindInfo(tree, 2), 0u) << "the older copy's subtree is not searched";
    // Starting the search at the older copy reaches the leaf that the search from the root passes
    // by.
    EXPECT_EQ(XAnimFindInfoFrom(older, 2), leaf);

    const unsigned int after = XAnimAllocInfo(tree, 0, 1, tree->children, true);
    EXPECT_EQ(g_xAnimInfo[older].next, after) << "with afterEqual a copy goes after the equal ones";
    // Five infos were in use: the root, the older copy with its leaf, and the copies newer and
    // after. Freeing the older one takes its leaf along, leaving 5 - 2 = 3.
    XAnimFreeInfo(tree, older);
    EXPECT_EQ(InfosInUse(), 3);
    XAnimFreeInfo(tree, tree->children);
    EXPECT_EQ(tree->children, 0);
}

TEST_F(XAnimTreeTest, TreesNestedDeeperThanTheSearchAreRefused)
{
    // Builds a list with one entry on each level: nodes 0 to depth - 1 each have the next entry as
    // their single child, and the leaf is entry number depth. An entry's index is therefore also
    // its level below the root.
    auto chain = [](int depth) {
        XAnim_s *anims = XAnimCreateAnimList("deep", depth + 1, Hunk_AllocXAnimPrecache);
        for (int i = 0; i < depth; ++i)
            XAnimBlend(anims, i, ("node" + std::to_string(i)).c_str(), i + 1, 1, 0);
        XAnimCreate(anims, depth, "void");
        return anims;
    };
    XAnim_s *deepest = chain(15);
    XAnimProcessListFlags(deepest);
    InMemoryModel body(1, "body");
    body.NameBones({"root"});
    DObj *obj = Object(body.Get(), deepest);
    const unsigned int leaf = XAnimCreateInfo(obj, 15, false, -1);
    EXPECT_EQ(XAnimFindInfo(obj->tree, 15), leaf) << "15 levels below the root are searched";

    XAnim_s *tooDeep = chain(16);
    EnginePrintCapture quiet;
    EXPECT_TRUE(EngineEnv_Raises([&] { XAnimProcessListFlags(tooDeep); }));
    EXPECT_STREQ(com_errorMessage, "\x15" "animation 'void' in 'deep' is nested more than 15 levels below the root");

    // A tree built past the lists' limit: the search reports it and finds nothing below level 15,
    // without going past the levels it keeps.
    XAnim_s *handBuilt = chain(17);
    // This list never went through XAnimProcessListFlags, the step that refused chain(16), so a
    // tree with entries on levels 16 and 17 can be made.
    DObj *deep = Object(body.Get(), handBuilt);
    XAnimCreateInfo(deep, 17, false, -1);
    for (const unsigned int below : {16u, 17u}) {
        // A fresh capture for each search, so that the assert from level 16 cannot satisfy the
        // check for level 17.
        EngineAssertCapture asserts;
        EXPECT_EQ(XAnimFindInfo(deep->tree, below), 0u) << below;
        EXPECT_TRUE(asserts.Saw("(depth<16)")) << below;
    }
    EXPECT_NE(XAnimFindInfo(deep->tree, 15), 0u) << "level 15 is still searched";
}

TEST_F(XAnimTreeTest, ListFlagsAreCheckedWhenTheListIsBuilt)
{
    // The two leaves differ only in looping: walk does not loop and run does, which lets each sync
    // flag meet an animation that contradicts it.
    Load("walk", PartsNamed({}, false));
    Load("run", PartsNamed({}, true));
    EnginePrintCapture quiet;
    // One faulty list for each row: outer and inner are the flags of the nested nodes 1 and 2,
    // leaf is the animation below them, and error is the complete expected message.
    struct Case {
        const char *what;
        unsigned int outer;
        unsigned int inner;
        const char *leaf;
        const char *error;
    } cases[] = {
        {"a non-looping anim in a loopsync group", XANIM_LOOP_SYNC_TIME, 0, "walk",
         "\x15" "animation 'walk' in 'errs' cannot be sync looping and nonlooping"},
        {"a looping anim in a nonloopsync group", XANIM_NONLOOP_SYNC_TIME, 0, "run",
         "\x15" "animation 'run' in 'errs' cannot be sync nonlooping and looping"},
        {"both sync flags", XANIM_LOOP_SYNC_TIME | XANIM_NONLOOP_SYNC_TIME, 0, "run",
         "\x15" "animation cannot be sync looping and sync nonlooping"},
        {"a sync group inside another", XANIM_LOOP_SYNC_TIME, XANIM_LOOP_SYNC_TIME, "run",
         "\x15" "duplicate specification of animation sync in 'errs', 1 nodes above 'inner'"},
        {"an additive inside an additive", XANIM_ADDITIVE, XANIM_ADDITIVE, "run", "\x15" "Do not nest additives"},
    };
    for (const Case &c : cases) {
        // The complete build runs inside the lambda, so the check holds whichever step raises the
        // error. The list is made anew for each case because a raised error leaves the previous
        // one half processed.
        const bool raised = EngineEnv_Raises([&] {
            XAnim_s *anims = XAnimCreateAnimList("errs", 4, Hunk_AllocXAnimPrecache);
            XAnimBlend(anims, 0, "root", 1, 1, 0);
            XAnimBlend(anims, 1, "outer", 2, 1, c.outer);
            XAnimBlend(anims, 2, "inner", 3, 1, c.inner);
            XAnimCreate(anims, 3, c.leaf);
            XAnimProcessListFlags(anims);
        });
        EXPECT_TRUE(raised) << c.what;
        EXPECT_STREQ(com_errorMessage, c.error) << c.what;
    }

    XAnim_s *good = XAnimCreateAnimList("good", 4, Hunk_AllocXAnimPrecache);
    XAnimBlend(good, 0, "root", 1, 1, 0);
    XAnimBlend(good, 1, "outer", 2, 1, XANIM_LOOP_SYNC_TIME | XANIM_CLIENT);
    XAnimBlend(good, 2, "inner", 3, 1, XANIM_SEPARATE);
    XAnimCreate(good, 3, "run");
    XAnimProcessListFlags(good);
    // Processing adds the sync root mark to the node where the sync flag was set. The inner node
    // only inherits the sync, so its expected flags lack the mark.
    EXPECT_EQ(good->entries[1].u.animParent.flags, XANIM_LOOP_SYNC_TIME | XANIM_CLIENT | XANIM_SYNC_ROOT);
    EXPECT_EQ(good->entries[2].u.animParent.flags, XANIM_SEPARATE | XANIM_LOOP_SYNC_TIME | XANIM_CLIENT)
        << "sync and client flags are inherited, the sync root mark is not";
    EXPECT_TRUE(XAnimIsClientAnim(good, 3)) << "a leaf answers with its parent's flags";
    EXPECT_FALSE(XAnimIsClientAnim(good, 0));
    EXPECT_TRUE(XAnimIsLooped(good, 1));
    // The group has a time of its own because it is synchronised; the plain root blends without
    // one.
    EXPECT_TRUE(XAnimHasTime(good, 1));
    EXPECT_FALSE(XAnimHasTime(good, 0));
}

TEST_F(XAnimTreeTest, MissingAnimationsPlayACopyOfVoid)
{
    EnginePrintCapture prints;
    // With the default's file gone the fallback itself fails, which has to be tried before void is
    // loaded for the first time. The file is written back below, and a new name is used from there
    // on.
    std::filesystem::remove(m_fs.Path() + "/main_shared/xanim/void");
    EXPECT_TRUE(EngineEnv_Raises([&] { XAnimFindOrLoadParts("phantom", Hunk_AllocXAnimPrecache); }));
    EXPECT_STREQ(com_errorMessage, "\x15" "Cannot find xanim 'void'.");
    Write("xanim/void", XAnimFixture::Void(false).Bytes());

    XAnimParts *ghost = XAnimFindOrLoadParts("ghost", Hunk_AllocXAnimPrecache);
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: xanim 'ghost' not found\n"));
    EXPECT_TRUE(prints.Saw("WARNING: Couldn't find xanim 'ghost', using default xanim 'void' instead\n"));
    EXPECT_STREQ(ghost->name, "ghost");
    EXPECT_TRUE(XAnimIsDefault(ghost));
    const XAnimParts *fallback = XAnimFindLooseParts("void", Hunk_AllocXAnimPrecache);
    EXPECT_FALSE(XAnimIsDefault(fallback));
    EXPECT_EQ(ghost->notify, fallback->notify) << "the copy shares the default's data";
    EXPECT_EQ(XAnimFindOrLoadParts("ghost", Hunk_AllocXAnimPrecache), ghost) << "found again under its name";

    // In a loopsync group the non-looping stand-in is accepted, and the looping one is loaded.
    XAnim_s *anims = XAnimCreateAnimList("missing", 3, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 1, 0);
    XAnimBlend(anims, 1, "cycle", 2, 1, XANIM_LOOP_SYNC_TIME);
    XAnimCreate(anims, 2, "ghost");
    XAnimProcessListFlags(anims);
    EXPECT_NE(XAnimFindLooseParts("void_loop", Hunk_AllocXAnimPrecache), nullptr);
    EXPECT_STREQ(XAnimGetAnimDebugName(anims, 2), "^3ghost (missing)");
    EXPECT_STREQ(XAnimGetAnimName(anims, 2), "ghost");
    EXPECT_STREQ(XAnimGetAnimName(anims, 1), "");

    InMemoryModel body(1, "body");
    body.NameBones({"root"});
    DObj *obj = Object(body.Get(), anims);
    // Loading ghost has already printed, so the capture is emptied before the same entry is
    // started twice and its messages are counted.
    prints.Clear();
    XAnimCreateInfo(obj, 2, false, -1);
    XAnimCreateInfo(obj, 2, false, -1);
    EXPECT_EQ(prints.Count("Could not load xanim \"ghost\".\n"), 1) << "reported once per list entry";

    // XAnimCreate does not fall back to void by itself. A name has to go through
    // XAnimFindOrLoadParts first, as ghost did, or the list cannot be built, even though void is
    // available by now.
    EXPECT_TRUE(EngineEnv_Raises([&] { XAnimCreate(anims, 2, "nothere"); }));
    EXPECT_STREQ(com_errorMessage, "\x15" "Cannot find xanim 'nothere'");
}

TEST_F(XAnimTreeTest, ListQueriesAndParameters)
{
    XAnimFileWriter walk = PartsNamed({"tag_a", "tag_b"});
    // 31 frames make 30 intervals, and 30 / 20 = 1.5 s. XAnimGetNumFrames below answers with the
    // intervals, not with the 31 frames written.
    walk.Frames(31).Framerate(20);
    Load("walk", walk);
    XAnim_s *anims = XAnimCreateAnims("params", 3, 3, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 1, 0);
    XAnimBlend(anims, 1, "body", 2, 1, 0);
    XAnimCreate(anims, 2, "walk");
    XAnimSetParam(anims, 0, "rate", 9.0f);
    // Longer than the 16 characters that names are compared in, so the lookup below finds it by
    // its first 16, "goaltime_is_long".
    XAnimSetParam(anims, 1, "goaltime_is_long_name", 0.25f);
    XAnimSetParam(anims, 2, "rate", 2.0f);
    XAnimSetParamRange(anims, 0, 0, 1);
    // Gives entry 1 the parameters in slots 1 and 2, the long name and the rate of 2. The leaf
    // gets no range, so it can only inherit.
    XAnimSetParamRange(anims, 1, 1, 2);
    XAnimProcessListFlags(anims);

    EXPECT_EQ(XAnimGetAnimTreeSize(anims), 3u);
    EXPECT_EQ(XAnimGetNumChildren(anims, 1), 1u);
    EXPECT_EQ(XAnimGetChildAt(anims, 1, 0), 2u);
    EXPECT_TRUE(XAnimIsLeaf(anims, 2));
    EXPECT_FALSE(XAnimIsLooped(anims, 2));
    EXPECT_EQ(XAnimGetLength(anims, 2), 1.5f);
    EXPECT_EQ(XAnimGetLengthMsec(anims, 2), 1500);
    EXPECT_EQ(XAnimGetNumFrames(anims, 2), 30);
    EXPECT_EQ(XAnimGetBoneCount(anims, 2), 2);
    // A blend node has no bones of its own and answers 0.
    EXPECT_EQ(XAnimGetBoneCount(anims, 1), 0);
    EXPECT_TRUE(XAnimHasBone(anims, 2, Intern("tag_b")));
    EXPECT_FALSE(XAnimHasBone(anims, 2, Intern("tag_c")));
    EXPECT_EQ(XAnimFindLeafByName(anims, "walk"), 2);
    EXPECT_EQ(XAnimFindLeafByName(anims, "WALK"), -1);
    EXPECT_STREQ(XAnimGetAnimDebugName(anims, 1), "body");

    float value = 0.0f;
    EXPECT_TRUE(XAnimGetParamValue(anims, 1, "goaltime_is_long", &value)) << "names compare in 16 characters";
    EXPECT_EQ(value, 0.25f);
    EXPECT_TRUE(XAnimGetParamValueInherited(anims, 2, "rate", &value));
    EXPECT_EQ(value, 2.0f) << "from the parent";
    // The plain lookup reads the entry's own range and does not climb to the parent.
    EXPECT_FALSE(XAnimGetParamValue(anims, 2, "rate", &value));
    value = 0.0f;
    // The shorter range drops slot 2, and with it the rate of 2. Only the root still has a rate,
    // 9, and the inherited lookup does not use it. The value was reset just before, so the 0
    // checked below shows that a failed lookup leaves the output alone.
    XAnimSetParamRange(anims, 1, 1, 1);
    EXPECT_FALSE(XAnimGetParamValueInherited(anims, 2, "rate", &value)) << "the root's parameters are never read";
    EXPECT_EQ(value, 0.0f);
}

TEST_F(XAnimTreeTest, LeavesMapAnimationBonesOntoObjectBones)
{
    // The parts are deliberately out of the object's order, and one has no counterpart. With a, b,
    // c as bones 0, 1, 2, the parts c, missing, a give the indices 2, 159, 0.
    Load("wave", PartsNamed({"c", "missing", "a"}));
    XAnim_s *anims = FlatList({"wave"});
    InMemoryModel body(3, "body");
    body.NameBones({"a", "b", "c"});
    DObj *first = Object(body.Get(), anims);
    DObj *second = Object(body.Get(), anims);
    const unsigned int leaf = XAnimCreateInfo(first, 1, false, -1);
    const unsigned int twin = XAnimCreateInfo(second, 1, false, -1);
    const unsigned int mapping = g_xAnimInfo[leaf].animToModel;
    EXPECT_EQ(g_xAnimInfo[twin].animToModel, mapping) << "equal mappings share one string";
    const std::vector<uint8_t> bytes = MappingBytes(mapping);
    uint32_t bits[DOBJ_PART_BITS_WORDS];
    memcpy(bits, bytes.data(), sizeof(bits));
    // Bone n has the bit 0x80000000 >> n, so bones 0 and 2 are marked. Bone b is not animated and
    // stays clear, and the missing part sets no bit.
    EXPECT_EQ(bits[0], 0x80000000u | (0x80000000u >> 2));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20, bytes.end()), (std::vector<uint8_t>{3, 2, 159, 0}))
        << "a bone the object lacks maps to 159";
    EXPECT_EQ(g_xAnimInfo[first->tree->children].animToModel, 0) << "nodes carry no mapping";

    // A bone in two models maps to the earlier one; a new model list remaps playing leaves and
    // releases the old mappings.
    InMemoryModel front(1, "front");
    // The new first model puts its c at object bone 0 and moves a, b, c of the body to 1, 2, 3.
    // Part c therefore maps to 0 instead of 3, and a maps to 1.
    front.NameBones({"c"});
    DObjModel models[2] = {};
    models[0].model = front.Get();
    models[1].model = body.Get();
    // DObjFree leaves the tree and its infos alive, so the same tree goes into the rebuilt object
    // and the index in leaf stays valid.
    XAnimTree *tree = first->tree;
    DObjFree(first);
    EnginePrintCapture quiet;
    DObjCreate(models, 2, tree, first, 0, true, false, -1);
    const std::vector<uint8_t> remapped = MappingBytes(g_xAnimInfo[leaf].animToModel);
    EXPECT_EQ(std::vector<uint8_t>(remapped.begin() + 20, remapped.end()), (std::vector<uint8_t>{3, 0, 159, 1}));
    // The second object still uses the old mapping, so both trees have to be cleared before
    // neither string has a user left. The searches below pass explicit sizes because the mappings
    // contain zero bytes.
    XAnimClearTree(second->tree);
    XAnimClearTree(first->tree);
    EXPECT_EQ(SL_FindStringOfSize(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size())), 0u);
    EXPECT_EQ(SL_FindStringOfSize(reinterpret_cast<const char *>(remapped.data()), static_cast<int>(remapped.size())),
              0u);
}
