/*
 * Builds DObj instances from small in-memory models and checks what the DObj functions report
 * about them: bone numbering, duplicate bones, attachment, extents, cached name lookup, flags,
 * LODs and the printed listing. Object-wide bone numbers run on from one model to the next in list
 * order, so most expected numbers are a model's first bone plus an index inside that model. The
 * tests mostly go through the fixture's Create, which also queues the object for freeing at the
 * end. Creation that must raise an error, and objects with an animation tree, use a local DObj
 * instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "ik/ik_import.h"
#include "qcommon/com_error.h"
#include "support/lod_parms_guard.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/dobj_utils.h"
#include "xanim/xmodel_utils.h"
#include "xanim_test_support.h"

namespace {

class DObjTest : public XAnimTest {
protected:
    void TearDown() override
    {
        for (DObj *obj : m_live)
            DObjFree(obj);
        XAnimTest::TearDown();
    }
    // Creates a server object over the list; freed at the end unless the test frees it.
    DObj *Create(const std::vector<DObjModel> &models, int entnum = 1)
    {
        // Must stay a container that never moves its elements: Create hands out pointers into it,
        // and a vector would leave them dangling when it grew.
        m_objects.emplace_back();
        DObj *obj = &m_objects.back();
        memset(obj, 0, sizeof(*obj));
        DObjCreate(models.data(), static_cast<int>(models.size()), nullptr, obj, entnum, true, false, -1);
        // Reached only once DObjCreate has returned, so an object whose creation raised an error
        // is not queued for DObjFree.
        m_live.push_back(obj);
        return obj;
    }
    // Takes the object off m_live so TearDown does not free it twice. Its memory stays in
    // m_objects, so a test can still read the bytes or create a new object in the same place.
    void Free(DObj *obj)
    {
        DObjFree(obj);
        std::erase(m_live, obj);
    }
    // A zeroed entry names no bone to hang on, which makes the model a meld: its bones are paired
    // by name with those of earlier models. The zero angles and trans ask for no placement.
    static DObjModel Meld(InMemoryModel &model)
    {
        DObjModel entry = {};
        entry.model = model.Get();
        return entry;
    }
    // The search for the bone covers model parentModel and its descendants. Starting from Meld
    // keeps the placement at zero until a test sets angles or trans itself.
    DObjModel Attach(InMemoryModel &model, const char *bone, int parentModel = 0)
    {
        DObjModel entry = Meld(model);
        entry.boneName = static_cast<uint16_t>(Intern(bone));
        entry.parentModelIndex = static_cast<uint16_t>(parentModel);
        return entry;
    }
    // Copies by the stored size because the bytes are binary and may hold zeros early on, where a
    // string copy would stop. Layout: 20 bytes of bone bits, two bytes for each pair, then a
    // closing zero.
    static std::vector<uint8_t> DuplicateParts(const DObj *obj)
    {
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(SL_ConvertToString(obj->duplicateParts));
        return std::vector<uint8_t>(bytes, bytes + obj->duplicatePartsSize);
    }
    unsigned int Name(const char *text) { return Intern(text); }

    std::deque<DObj> m_objects;
    std::vector<DObj *> m_live;
};

} // namespace

// The part bits are 5 words of 32, one bit for each of 160 bones. Exactly 160 must be accepted and
// 161 must raise an error that lists the bones.
TEST_F(DObjTest, BonesAreLimitedTo160AcrossTheModels)
{
    InMemoryModel big(160, "big");
    big.NameBonesInChain("bone");
    const DObj *obj = Create({Meld(big)});
    EXPECT_EQ(obj->numBones, 160);
    EXPECT_EQ(obj->numModels, 1);
    EXPECT_EQ(obj->duplicateParts, g_empty);
    // With no pairs this is 20 bytes of bits plus the closing zero.
    EXPECT_EQ(obj->duplicatePartsSize, 21);
    // 255 marks a model that hangs on no bone.
    EXPECT_EQ(DObjGetModelParents(obj)[0], 255);
    EXPECT_EQ(obj->numRootAdjustMats, 0);

    InMemoryModel one(1, "one");
    one.NameBones({"extra"});
    DObj over;
    EnginePrintCapture prints;
    const std::vector<DObjModel> models = {Meld(big), Meld(one)};
    EXPECT_TRUE(EngineEnv_Raises([&] { DObjCreate(models.data(), 2, nullptr, &over, 1, true, false, -1); }));
    // The literal is split after the escape because 'd' is a hex digit: written as one literal,
    // the escape would swallow it.
    EXPECT_STREQ(com_errorMessage, "\x15" "dobj for xmodel 'big' has more than 160 bones (see console for details)");
    EXPECT_TRUE(prints.Saw("Model 'big':\n"));
    EXPECT_TRUE(prints.Saw("Bone 159: 'bone159'\n"));
    EXPECT_TRUE(prints.Saw("Model 'one':\nBone 160: 'extra'\n")) << "one bone counter runs across the models";
}

TEST_F(DObjTest, MeldedBonesBecomeDuplicatesOfTheirSources)
{
    InMemoryModel body(10, "body");
    body.NameBonesInChain("b");
    InMemoryModel gear(2, "gear");
    gear.NameBones({"b3", "b7"});
    // The body takes bones 0 to 9, so the gear's b3 and b7 become bones 10 and 11, duplicates of 3
    // and 7.
    const DObj *obj = Create({Meld(body), Meld(gear)});
    EXPECT_EQ(obj->numBones, 12);
    ASSERT_EQ(obj->duplicatePartsSize, 25);
    const std::vector<uint8_t> bytes = DuplicateParts(obj);
    uint32_t bits[DOBJ_PART_BITS_WORDS];
    memcpy(bits, bytes.data(), sizeof(bits));
    // Bits count from the top of each word: bone 10 gives 0x00200000 and bone 11 gives 0x00100000.
    EXPECT_EQ(bits[0], (0x80000000u >> 10) | (0x80000000u >> 11));
    EXPECT_EQ(bits[1] | bits[2] | bits[3] | bits[4], 0u);
    // Pairs are duplicate then source, each stored plus one so that 0 can end the list: 10 from 3
    // becomes 11, 4 and 11 from 7 becomes 12, 8.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20, bytes.end()), (std::vector<uint8_t>{11, 4, 12, 8, 0}));

    const DObj *twin = Create({Meld(body), Meld(gear)});
    EXPECT_EQ(twin->duplicateParts, obj->duplicateParts) << "equal model lists share one string";

    // A meld whose root finds no source only warns; its other bones still pair up.
    InMemoryModel stray(2, "stray");
    stray.NameBones({"elsewhere", "b2"});
    EnginePrintCapture prints;
    const DObj *partial = Create({Meld(body), Meld(stray)});
    EXPECT_TRUE(prints.Saw("WARNING: Attempting to meld model, but root part 'elsewhere' of model 'stray' not found "
                           "in model 'body' or any of its descendants\n"));
    const std::vector<uint8_t> pairs = DuplicateParts(partial);
    // Bone 10, the unmatched root, has no pair; bone 11 copies bone 2, stored as 12, 3.
    EXPECT_EQ(std::vector<uint8_t>(pairs.begin() + 20, pairs.end()), (std::vector<uint8_t>{12, 3, 0}));

}

// 20 + 2 * 117 + 1 is 255, the largest value a byte holds; one more pair would need 257. Four
// models of 40 bones total exactly 160, so the bone limit does not trip first.
TEST_F(DObjTest, DuplicatesBeyondWhatTheirStringHoldsAreRefused)
{
    // The duplicate string's size is kept in a byte: 117 pairs at most.
    InMemoryModel body(40, "body");
    body.NameBonesInChain("b");
    InMemoryModel layers[3] = {InMemoryModel(40, "layer"), InMemoryModel(40, "layer"), InMemoryModel(40, "layer")};
    std::vector<DObjModel> models = {Meld(body)};
    for (InMemoryModel &layer : layers) {
        layer.NameBonesInChain("b");
        models.push_back(Meld(layer));
    }
    DObj obj;
    EnginePrintCapture prints;
    EXPECT_TRUE(EngineEnv_Raises([&] { DObjCreate(models.data(), 4, nullptr, &obj, 1, true, false, -1); }));
    EXPECT_STREQ(com_errorMessage,
                 "\x15" "dobj for xmodel 'body' has more than 117 duplicate bones (see console for details)");
    // The third layer starts after three models of 40 bones, at bone 120.
    EXPECT_TRUE(prints.Saw("Model 'layer':\nBone 120: 'b0'\n"));

    // Two layers leave 80 pairs, a string of 181 bytes.
    models.pop_back();
    const DObj *fits = Create(models);
    EXPECT_EQ(fits->duplicatePartsSize, 20 + 2 * 80 + 1);
}

TEST_F(DObjTest, AttachedModelsHangOnNamedBonesWithTheirPlacement)
{
    InMemoryModel body(10, "body");
    body.NameBonesInChain("b");
    InMemoryModel hat(1, "hat");
    hat.NameBones({"hat_root"});
    InMemoryModel feather(1, "feather");
    feather.NameBones({"feather_root"});
    InMemoryModel lost(1, "lost");
    lost.NameBones({"lost_root"});

    // Numbering: body 0 to 9, hat_root 10, feather_root 11, lost_root 12. A missing parent bone
    // only warns, so the object is still created with all four models.
    std::vector<DObjModel> models = {Meld(body), Attach(hat, "b5"), Attach(feather, "hat_root", 1),
                                     Attach(lost, "nope")};
    // A turn of 90 degrees about z, so the quaternion has sin 45 in z and cos 45 in w, both the
    // square root of a half.
    models[2].angles[1] = 90.0f;
    models[2].trans[2] = 4.0f;
    EnginePrintCapture prints;
    const DObj *obj = Create(models);
    EXPECT_TRUE(prints.Saw("WARNING: Part 'nope' not found in model 'body' or any of its descendants\n"));
    const uint8_t *parents = DObjGetModelParents(obj);
    EXPECT_EQ(parents[0], 255);
    EXPECT_EQ(parents[1], 5);
    EXPECT_EQ(parents[2], 10) << "found only in model 1, whose bones start at 10";
    EXPECT_EQ(parents[3], 255);
    EXPECT_EQ(obj->duplicateParts, g_empty);
    ASSERT_EQ(obj->numRootAdjustMats, 1) << "a placement of zeros adds no adjustment";
    const DObjRootAdjustMat *adjust = DObjGetRootAdjustMats(obj);
    EXPECT_EQ(adjust->modelIndex, 2);
    EXPECT_NEAR(adjust->quat[2], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(adjust->quat[3], std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(adjust->trans[2], 4.0f);
    // Four pointers of 4 bytes and four parent bytes make 20, rounded up to 32. The figure depends
    // on the pointer size.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(adjust) - reinterpret_cast<uintptr_t>(obj->models), 32u)
        << "the adjustments start at the next multiple of 16 after 4 pointers and 4 parents";
    EXPECT_STREQ(DObjGetModelParentBoneName(obj, 2), "hat_root");
    EXPECT_STREQ(DObjGetBoneName(obj, 12), "lost_root");
    // 13 is one past the last bone, and the answer is null rather than an error.
    EXPECT_EQ(DObjGetBoneName(obj, 13), nullptr);
}

TEST_F(DObjTest, RadiusAndBoundsFollowWhereModelsHang)
{
    InMemoryModel body(6, "body");
    body.NameBonesInChain("b");
    body.Get()->radius = 10.0f;
    body.Pose()[5].trans[2] = 30.0f;
    Vec3Set(body.Get()->mins, -20, -20, -5);
    Vec3Set(body.Get()->maxs, 20, 20, 50);
    InMemoryModel hat(1, "hat");
    hat.NameBones({"hat_root"});
    hat.Get()->radius = 5.0f;
    hat.Surface(XModelQuadSurface({0, -1, 0}, {0, 1, 0}, {0, 1, 40}, {0, -1, 40}, 0));
    InMemoryModel loose(1, "loose");
    loose.NameBones({"loose_root"});
    loose.Get()->radius = 7.0f;

    EnginePrintCapture quiet;
    // The radius is the largest reach of any model: 10 for the body, 30 + 5 for the hat, 7 for the
    // loose model, whose parent bone is not found.
    const DObj *obj = Create({Meld(body), Attach(hat, "b5"), Attach(loose, "nowhere")});
    EXPECT_EQ(DObjGetRadius(obj), 35.0f) << "the hat's bone lies 30 out";
    float mins[3], maxs[3];
    // The box is the radius taken both ways on each axis, so it is wider than what DObjGetBounds
    // returns below.
    DObjGetRadiusBox(obj, mins, maxs);
    EXPECT_EQ(mins[0], -35.0f);
    EXPECT_EQ(maxs[2], 35.0f);
    DObjGetBounds(obj, mins, maxs);
    EXPECT_EQ(mins[0], -20.0f);
    EXPECT_EQ(mins[2], -5.0f);
    // The hat's surface points, 40 at most, are added to its bone's 30 and pass the body's own 50;
    // the last 0.001 is a margin on top.
    EXPECT_NEAR(maxs[2], 70.001f, 1e-4f) << "the hat's surfaces reach 40 above its bone at 30";

    InMemoryModel wide(1, "wide");
    wide.NameBones({"w"});
    wide.Get()->radius = 50.0f;
    // The wide model is a meld with no matching root, so its 50 is not offset by any bone and
    // beats the hat's 35.
    const DObj *far = Create({Meld(body), Attach(hat, "b5"), Meld(wide)});
    EXPECT_EQ(DObjGetRadius(far), 50.0f) << "an unattached model counts with its own radius";
}

TEST_F(DObjTest, FreedObjectKeepsOnlyItsEntityNumber)
{
    InMemoryModel body(4, "body");
    body.NameBonesInChain("b");
    InMemoryModel gear(1, "gear");
    gear.NameBones({"b2"});
    DObj *obj = Create({Meld(body), Meld(gear)}, 42);
    // Copied before the free, which overwrites the object's string id along with the rest.
    const std::vector<uint8_t> duplicates = DuplicateParts(obj);
    Free(obj);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(obj);
    for (size_t i = 0; i < sizeof(DObj); ++i) {
        // entnum takes two bytes, and both must survive the fill.
        if (i == offsetof(DObj, entnum) || i == offsetof(DObj, entnum) + 1)
            continue;
        ASSERT_EQ(bytes[i], 0x77) << i;
    }
    EXPECT_EQ(obj->entnum, 42);
    // The size is passed because the data holds zeros. A result of 0 means no such string is left
    // in the table.
    EXPECT_EQ(SL_FindStringOfSize(reinterpret_cast<const char *>(duplicates.data()), static_cast<int>(duplicates.size())),
              0u)
        << "the duplicate string was released";

    const std::vector<DObjModel> again = {Meld(body)};
    // The memory still holds the 0x77 fill, so creation must not rely on a zeroed object.
    DObjCreate(again.data(), 1, nullptr, obj, 42, true, false, -1);
    // Free removed the object from m_live, so it has to be queued again by hand.
    m_live.push_back(obj);
    EXPECT_EQ(obj->numBones, 4);
    EXPECT_EQ(obj->duplicateParts, g_empty);
}

// The cache byte holds 255 for known absent, 254 for not looked up yet, or else a bone index that
// is checked against the name before it is used. Here the body has bones 0 to 7, and the gear has
// b3 at 8 and g1 at 9.
TEST_F(DObjTest, BoneLookupUsesTheCallersCacheByte)
{
    InMemoryModel body(8, "body");
    body.NameBonesInChain("b");
    InMemoryModel gear(2, "gear");
    gear.NameBones({"b3", "g1"});
    const DObj *obj = Create({Meld(body), Meld(gear)});
    const unsigned int b3 = Name("b3");
    const unsigned int g1 = Name("g1");

    struct Case {
        const char *what;
        unsigned int name;
        uint8_t cache;
        bool found;
        uint8_t after;
    } cases[] = {
        {"known absent answers at once", b3, 255, false, 255},
        {"not looked up yet searches", b3, 254, true, 3},
        {"a duplicate's name finds its source", b3, 254, true, 3},
        {"a cached duplicate index still names it", b3, 8, true, 8},
        {"a stale index is corrected", g1, 2, true, 9},
        {"an index past the bones searches", g1, 200, true, 9},
        {"a missing name marks the cache", Name("nothing"), 254, false, 255},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, since the lookup writes its result back through the pointer.
        uint8_t cache = c.cache;
        EXPECT_EQ(DObjGetBoneIndex(obj, c.name, &cache), c.found) << c.what;
        EXPECT_EQ(cache, c.after) << c.what;
    }

    uint8_t index = 254;
    EXPECT_TRUE(DObjGetModelBoneIndex(obj, 1, b3, &index));
    EXPECT_EQ(index, 8);
    // The object has models 0 and 1 only; a model index past them counts as not found and marks
    // the byte.
    EXPECT_FALSE(DObjGetModelBoneIndex(obj, 2, b3, &index));
    EXPECT_EQ(index, 255);
    // The failed call left 255, the mark for known absent, so the byte is reset before the next
    // lookup.
    index = 254;
    // The model name is matched without regard to case.
    EXPECT_TRUE(DObjGetBoneIndexInNamedModel(obj, "GEAR", b3, &index));
    EXPECT_EQ(index, 8);
    index = 3;
    EXPECT_TRUE(DObjGetBoneIndexInNamedModel(obj, "gear", b3, &index)) << "bone 3 is not the gear's";
    EXPECT_EQ(index, 8);
    EXPECT_FALSE(DObjGetBoneIndexInNamedModel(obj, "none", b3, &index));
}

TEST_F(DObjTest, FlagsOwnershipAndTheLock)
{
    InMemoryModel body(2, "body");
    body.NameBonesInChain("b");
    XAnim_s *anims = FlatList({"void"});
    XAnimTree *tree = XAnimCreateTree(anims, XAnimTestTreeAlloc);
    const std::vector<DObjModel> models = {Meld(body)};
    DObj client;
    // Creating an object over a tree also sets the tree's owner: a client object gives clientOwned
    // 1, and the server object built later over the same tree turns it back to 0.
    DObjCreate(models.data(), 1, tree, &client, 3, false, true, 0);
    EXPECT_EQ(tree->clientOwned, 1);
    EXPECT_TRUE(DObjIsLocalPlayer(&client));
    EXPECT_FALSE(DObjIsServerOrNoClient(&client));
    EXPECT_EQ(DObjGetLocalClientIndex(&client), 0);
    // Freeing the object leaves the tree alive; the test made it and frees it at the end, after
    // the last object using it.
    DObjFree(&client);
    DObj server;
    DObjCreate(models.data(), 1, tree, &server, 3, true, false, -1);
    EXPECT_EQ(tree->clientOwned, 0);
    EXPECT_TRUE(DObjTestFlags(&server, DOBJ_FLAG_SERVER));
    EXPECT_EQ(DObjGetTree(&server), tree);

    // The object was created with number 3, one above the entity number in the message.
    EXPECT_FALSE(IKImport_IsIKEntity(&server)) << "entity 2 is no player";
    EXPECT_TRUE(DObjTestFlags(&server, DOBJ_FLAG_NOT_IK_ENTITY));
    EXPECT_FALSE(DObjIsIKActive(&server));
    DObjSetFlags(&server, DOBJ_FLAG_RENDERER | DOBJ_FLAG_CLIENT_GAME, true);
    EXPECT_TRUE(DObjIsRendererFlagged(&server));
    // Clearing one flag must leave the other one, set in the same call, untouched.
    DObjSetFlags(&server, DOBJ_FLAG_RENDERER, false);
    EXPECT_FALSE(DObjIsRendererFlagged(&server));
    EXPECT_TRUE(DObjIsClientGameFlagged(&server));

    int counter = 0;
    // The counter is a plain int, so only the lock keeps the two threads' increments apart. A lock
    // that let both in could lose some and end below 40000.
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            DObjLock(&server);
            ++counter;
            DObjUnlock(&server);
        }
    };
    std::thread other(work);
    work();
    // Joined before the counter is read, so both loops are finished.
    other.join();
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(server.locked, 0);
    DObjFree(&server);
    XAnimFreeTree(tree, XAnimTestTreeFree);
}

TEST_F(DObjTest, HierarchyQueriesStayInsideEachModel)
{
    InMemoryModel body(5, "body");
    // One root, then a parent index for each remaining bone: spine and hip under root, neck under
    // spine, head under neck. The hat's bones become 5 and 6.
    body.NameBones({"root", "spine", "hip", "neck", "head"}, 1, {0, 0, 1, 3});
    InMemoryModel hat(2, "hat");
    hat.NameBones({"hat_root", "brim"});
    const DObj *obj = Create({Meld(body), Attach(hat, "head")});

    EXPECT_EQ(DObjGetParentBone(obj, 0), -1);
    EXPECT_EQ(DObjGetParentBone(obj, 3), 1);
    EXPECT_EQ(DObjGetParentBone(obj, 5), -1) << "an attached model's root is a root";
    EXPECT_EQ(DObjGetParentBone(obj, 6), 5);
    uint8_t children[8];
    ASSERT_EQ(DObjGetChildBones(obj, 0, children, 8), 2);
    EXPECT_EQ(children[0], 1);
    EXPECT_EQ(children[1], 2);
    // The last argument caps both what is written and the count returned.
    EXPECT_EQ(DObjGetChildBones(obj, 0, children, 1), 1);
    EXPECT_EQ(DObjGetChildBones(obj, 4, children, 8), 0) << "the hat is not the head's child here";
    EXPECT_EQ(DObjGetChildBones(obj, 2, children, 8), 0);
    // Only the body's root is counted, although hat_root also reports no parent.
    EXPECT_EQ(DObjGetRootBoneCount(obj), 1);

    const XBoneBounds *bounds[7];
    DObjGetBoneBoundsList(obj, bounds);
    // The list points into the models' own bounds rather than at copies; entry 6 is the hat's bone
    // 1.
    EXPECT_EQ(bounds[4], &body.Get()->boneBounds[4]);
    EXPECT_EQ(bounds[6], &hat.Get()->boneBounds[1]);

    // A collLod of -1 means no collision, and one model with a valid LOD is enough for the whole
    // object.
    body.Get()->collLod = -1;
    hat.Get()->collLod = -1;
    EXPECT_FALSE(DObjHasCollision(obj));
    hat.Get()->collLod = 0;
    EXPECT_TRUE(DObjHasCollision(obj));
}

TEST_F(DObjTest, LevelsOfDetailOfEveryModel)
{
    InMemoryModel body(40, "body");
    body.NameBonesInChain("b");
    body.Lods({100.0f, 300.0f});
    body.Get()->lodInfo[0].numsurfs = 3;
    body.Get()->lodInfo[1].numsurfs = 1;
    // Bone 39 lies in the second word of the bits, and the hat's bones 0 and 1 must move by 40, so
    // the shift is not a whole number of words.
    DObjPartBitsSet(body.Get()->lodInfo[0].partBits, 39);
    InMemoryModel hat(2, "hat");
    hat.NameBones({"hat_root", "brim"});
    hat.Lods({200.0f});
    hat.Get()->lodInfo[0].numsurfs = 2;
    DObjPartBitsSet(hat.Get()->lodInfo[0].partBits, 0);
    DObjPartBitsSet(hat.Get()->lodInfo[0].partBits, 1);
    const DObj *obj = Create({Meld(body), Attach(hat, "b39")});

    const IdentityLodParms view;
    uint8_t lods[2];
    const float near[3] = {50, 0, 0};
    DObjGetLods(obj, near, 1.0f, lods);
    EXPECT_EQ(lods[0], 0);
    EXPECT_EQ(lods[1], 0);
    const float middle[3] = {0, 250, 0};
    // At distance 250 the body is past its first limit of 100 but inside 300, while the hat's only
    // limit is 200.
    DObjGetLods(obj, middle, 1.0f, lods);
    EXPECT_EQ(lods[0], 1);
    EXPECT_EQ(lods[1], 255) << "past the hat's last LOD";
    // The scaled distance is 125: still past the body's 100, but inside the hat's 200 again.
    DObjGetLods(obj, middle, 2.0f, lods);
    EXPECT_EQ(lods[0], 1) << "twice the scale halves the distance";
    EXPECT_EQ(lods[1], 0);

    uint32_t bits[DOBJ_PART_BITS_WORDS];
    const int8_t both[2] = {0, 0};
    // The surface counts of the chosen LODs add up, 3 + 2.
    EXPECT_EQ(DObjGetLodSurfaceInfo(obj, bits, both), 5);
    EXPECT_TRUE(DObjPartBitsTest(bits, 39));
    EXPECT_TRUE(DObjPartBitsTest(bits, 40)) << "the hat's bones move to its offset";
    EXPECT_TRUE(DObjPartBitsTest(bits, 41));
    EXPECT_FALSE(DObjPartBitsTest(bits, 0));
    // -1 leaves a model out; it is the same byte as the 255 that DObjGetLods stores.
    const int8_t hatOnly[2] = {-1, 0};
    EXPECT_EQ(DObjGetLodSurfaceInfo(obj, bits, hatOnly), 2);
    // The bit set by the previous call is gone, so the function clears the array rather than
    // adding to it.
    EXPECT_FALSE(DObjPartBitsTest(bits, 39));
    EXPECT_TRUE(DObjPartBitsTest(bits, 41));
}

TEST_F(DObjTest, DisplayListsModelsBonesAndDuplicates)
{
    InMemoryModel body(2, "body");
    body.NameBones({"root", "tip"});
    InMemoryModel gear(1, "gear");
    gear.NameBones({"tip"});
    EnginePrintCapture prints;
    DObjDisplay(nullptr);
    DObjDisplay(Create({Meld(body), Meld(gear)}));
    DObjDisplay(Create({Meld(body)}));
    // The number before a model is its first bone, not its place in the list, so the gear shows 2.
    // Duplicates print as plain bone indices, without the plus one used in the stored string.
    EXPECT_EQ(prints.Text(), "No Dobj\n"
                             "\nModels:\n0: 'body'\n2: 'gear'\n"
                             "\nBones:\nBone 0: 'root'\nBone 1: 'tip'\nBone 2: 'tip'\n"
                             "\nPart duplicates:\n2 ('tip') -> 1 ('tip')\n\n"
                             "\nModels:\n0: 'body'\n"
                             "\nBones:\nBone 0: 'root'\nBone 1: 'tip'\n"
                             "\nNo part duplicates.\n\n");
}
