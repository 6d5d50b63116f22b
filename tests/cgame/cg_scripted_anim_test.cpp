// Scripted animations of client entities over a real model instance whose animation walks 50
// units, the link anchors, and the map's client animation trees by config string.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cgame/cg_animtrees.h"
#include "cgame/cg_ents_links.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripted_anim.h"
#include "qcommon/com_dobj.h"
#include "support/cg_harness.h"
#include "support/child_process.h"
#include "support/cscr_harness.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/xanim_writer.h"
#include "universal/com_vector.h"
#include "xanim/xanim_pose_test_support.h"

namespace {

constexpr int kMover = 30;
constexpr int kLinkedMover = 31;
constexpr int kParent = 5;

// Root motion along x: 0 to 100 units over 11 frames, so 50 at half time.
XAnimTransKeys Walk100()
{
    std::vector<std::array<uint16_t, 3>> keys;
    for (int k = 0; k <= 10; ++k)
        keys.push_back({static_cast<uint16_t>(25 * k), 0, 0});
    return XAnimTransKeys::Keys(true, {0, 0, 0}, {100.0f * 255.0f / 250.0f, 0, 0}, keys);
}

class CgScriptedAnimTest : public XAnimPoseTest {
protected:
    void SetUp() override
    {
        XAnimPoseTest::SetUp();
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        Com_InitDObj();
        m_model.NameBones({"root", "b1"});
        Load("walk100", XAnimFileWriter().Frames(11).RootMotion(XAnimRotKeys::None(), Walk100()));
        m_anims = FlatList({"walk100"});
        m_models.assign(1, {});
        m_models[0].model = m_model.Get();
        for (int entnum : {kMover, kLinkedMover}) {
            XAnimTree *tree = XAnimCreateTree(m_anims, XAnimTestTreeAlloc);
            DObj *obj = Com_ClientDObjCreate(m_models.data(), 1, tree, entnum, 0);
            ASSERT_NE(obj, nullptr);
            Weigh(obj, 1, 1.0f);
            StateOf(obj, 1)->currentAnimTime = 0.5f;
            m_trees.push_back(tree);
        }
        CG_GetEntity(0, kParent)->nextState.number = kParent;
    }
    void TearDown() override
    {
        CG_ClearScriptedAnims(0);
        CG_ClearClientLinks(0);
        for (int entnum : {kMover, kLinkedMover})
            Com_SafeClientDObjFree(entnum, 0);
        for (XAnimTree *tree : m_trees)
            XAnimFreeTree(tree, XAnimTestTreeFree);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        m_model.ReleaseNames();
        XAnimPoseTest::TearDown();
    }
    // A snapshot mover playing animation 1 from a base at (100, 0, 0) turned to yaw 90.
    static centity_t *Mover(int number)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = ET_SCRIPTMOVER;
        cent->flags |= CENT_FLAG_NEXT_VALID;
        cent->prevState.u.scriptMover.animScriptedAnim = 1;
        Vec3Set(cent->nextState.lerp.pos.trDelta, 100.0f, 0.0f, 0.0f);
        Vec3Set(cent->nextState.lerp.apos.trDelta, 0.0f, 90.0f, 0.0f);
        Vec3Set(cent->pose.origin, 100.0f, 40.0f, 0.0f);
        Vec3Set(cent->pose.angles, 0.0f, 80.0f, 0.0f);
        return cent;
    }

    InMemoryModel m_model;
    std::vector<DObjModel> m_models;
    std::vector<XAnimTree *> m_trees;
    XAnim_s *m_anims = nullptr;
};

TEST_F(CgScriptedAnimTest, StartingOnAnUnlinkedEntitySmoothsTheJumpOnALinkedOneItDoesNot)
{
    centity_t *mover = Mover(kMover);
    CG_UpdateScriptedAnim(0, mover);
    const CgScriptedRecord *rec = CG_GetScriptedRecord(0, mover);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->anim, 1);
    // The walk's 50 units go along the base's forward, which is +y.
    EXPECT_NEAR(mover->pose.origin[0], 100.0f, 1e-3f);
    EXPECT_NEAR(mover->pose.origin[1], 50.0f, 0.5f);
    EXPECT_NEAR(mover->pose.angles[1], 90.0f, 1e-3f);
    EXPECT_NEAR(rec->smoothOriginDelta[1], -10.0f, 0.5f);
    EXPECT_NEAR(rec->smoothAnglesDelta[1], -10.0f, 1e-3f);
    EXPECT_TRUE(mover->renderFlags & CENT_RENDER_SCRIPTED_SMOOTHING);

    // Linked, the animation plays from the parent's placement and nothing is smoothed.
    centity_t *parent = CG_GetEntity(0, kParent);
    parent->flags |= CENT_FLAG_NEXT_VALID;
    Vec3Set(parent->pose.origin, 10.0f, 0.0f, 0.0f);
    centity_t *linked = Mover(kLinkedMover);
    CG_LinkEntityToTag(0, linked, kParent, -1);
    CG_UpdateScriptedAnim(0, linked);
    const CgScriptedRecord *linkedRec = CG_GetScriptedRecord(0, linked);
    ASSERT_NE(linkedRec, nullptr);
    EXPECT_NEAR(linked->pose.origin[0], 60.0f, 0.5f);
    EXPECT_NEAR(linked->pose.origin[1], 0.0f, 1e-3f);
    EXPECT_EQ(linkedRec->smoothOriginDelta[0], 0.0f);
    EXPECT_EQ(linkedRec->smoothOriginDelta[1], 0.0f);
    // The parent moves: the placement follows it.
    parent->pose.origin[0] = 30.0f;
    CG_PlaceScriptedEntity(0, linked);
    EXPECT_NEAR(linked->pose.origin[0], 80.0f, 0.5f);
}

// A link to a tag the parent lacks is said and keeps the child where the world has it: its
// matrix is the child's own world placement (the missing tag standing at the world's origin).
TEST_F(CgScriptedAnimTest, ALinkToAMissingTagKeepsTheChildsWorldPlacement)
{
    centity_t *parent = CG_GetEntity(0, kParent);
    parent->flags |= CENT_FLAG_NEXT_VALID;
    Vec3Set(parent->pose.origin, 10.0f, 0.0f, 0.0f);
    centity_t *child = CG_GetEntity(0, kLinkedMover);
    child->nextState.number = kLinkedMover;
    Vec3Set(child->nextState.lerp.pos.trBase, 5.0f, 6.0f, 7.0f);
    Vec3Set(child->nextState.lerp.apos.trBase, 0.0f, 90.0f, 0.0f);
    const unsigned int tag = SL_GetString("tag_cgsa_none", 0);
    EnginePrintCapture prints;
    CG_LinkEntityToTag(0, child, kParent, static_cast<int>(tag));
    EXPECT_TRUE(prints.Saw("tag: 'tag_cgsa_none' not found for centity number: 5\n")) << prints.Text();
    const CgLinkRecord *record = CG_GetLinkRecord(0, child);
    ASSERT_NE(record, nullptr);
    vec3_t axis[3];
    AnglesToAxis(child->nextState.lerp.apos.trBase, axis);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(record->matrix[3][i], child->nextState.lerp.pos.trBase[i], 1e-4f) << i;
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(record->matrix[j][i], axis[j][i], 1e-4f) << j << " " << i;
    }
}

TEST_F(CgScriptedAnimTest, AMoverWhoseAnimationGoesBackToZeroLosesBothRecordsAtOnce)
{
    centity_t *parent = CG_GetEntity(0, kParent);
    parent->flags |= CENT_FLAG_NEXT_VALID;
    centity_t *mover = Mover(kLinkedMover);
    CG_LinkEntityToTag(0, mover, kParent, -1);
    CG_UpdateScriptedAnim(0, mover);
    ASSERT_NE(CG_GetScriptedRecord(0, mover), nullptr);
    mover->prevState.u.scriptMover.animScriptedAnim = 0;
    CG_UpdateScriptedAnim(0, mover);
    EXPECT_EQ(CG_GetScriptedRecord(0, mover), nullptr);
    EXPECT_EQ(mover->linkInfo, nullptr);
    // An animation index beyond the tree places nothing.
    centity_t *other = Mover(kMover);
    other->prevState.u.scriptMover.animScriptedAnim = 4000;
    CG_UpdateScriptedAnim(0, other);
    EXPECT_FLOAT_EQ(other->pose.origin[1], 40.0f);
}

class CgLinkAnchorTest : public testing::Test {
protected:
    void SetUp() override { harness.Init(); }
    CScrHarness harness;
};

TEST_F(CgLinkAnchorTest, AnAnchorWhoseParentLeftIsHiddenAndUnlinked)
{
    // Start-up made them.
    std::vector<centity_t *> anchors;
    for (int i = 0; i < CG_LINK_ANCHOR_ENTS; ++i) {
        const int entnum = CG_GetLinkAnchorEnt(0, i);
        ASSERT_GE(entnum, CG_MAX_SNAPSHOT_ENTITIES);
        centity_t *cent = CG_GetEntity(0, entnum);
        EXPECT_EQ(cent->nextState.eType, ET_SCRIPTMOVER);
        EXPECT_TRUE(cent->nextState.lerp.eFlags & (1 << 5));
        EXPECT_EQ(cent->nextState.lerp.u.scriptMover.attachedEntNum, ENTITYNUM_NONE);
        anchors.push_back(cent);
    }
    // The top of the client-only range: the scripts' first entity keeps index 0.
    EXPECT_EQ(anchors[0]->nextState.number, CG_MAX_ENTITIES - 1);
    EXPECT_EQ(CG_CountLinkAnchorEnts(0), CG_LINK_ANCHOR_ENTS);

    centity_t *parent = CG_GetEntity(0, kParent);
    parent->nextState.number = kParent;
    parent->flags |= CENT_FLAG_NEXT_VALID;
    // Anchor 0 rides the parent, anchor 1 is held beyond the snapshot.
    anchors[0]->nextState.lerp.eFlags = 0;
    anchors[0]->nextState.lerp.u.scriptMover.attachedEntNum = kParent;
    CG_SetEntityLink(0, anchors[0], kParent, 0);
    anchors[1]->nextState.lerp.eFlags = 0;
    anchors[1]->nextState.lerp.u.scriptMover.attachedEntNum = 1022;
    CG_UpdateLinkAnchorEnts(0);
    EXPECT_FALSE(anchors[0]->nextState.lerp.eFlags & (1 << 5));
    EXPECT_EQ(anchors[0]->nextState.lerp.u.scriptMover.attachedEntNum, kParent);

    parent->flags &= ~CENT_FLAG_NEXT_VALID;
    CG_UpdateLinkAnchorEnts(0);
    EXPECT_TRUE(anchors[0]->nextState.lerp.eFlags & (1 << 5));
    EXPECT_EQ(anchors[0]->nextState.lerp.u.scriptMover.attachedEntNum, ENTITYNUM_NONE);
    EXPECT_EQ(anchors[0]->nextState.lerp.u.anonymous.data[5], -1);
    EXPECT_FALSE(anchors[1]->nextState.lerp.eFlags & (1 << 5));
    CG_ClearClientLinks(0);
    anchors[0]->linkInfo = nullptr;
}

// The names of the map's trees the client game built where the server's would be.
std::vector<std::string> BuiltServerTrees()
{
    std::vector<std::string> names;
    for (const XAnimTreeForClient &tree : gGScrXAnimTreesForClient[SCR_XANIM_SERVER]) {
        if (tree.name)
            names.push_back(tree.name);
    }
    return names;
}

// A client of a remote server builds the trees the config strings name, whole, where the client
// scripts look for the server's; the session's player trees are skipped (case-sensitively), and
// the trees are forgotten with the client game.
TEST(CgClientAnimTreesTest, AClientOfARemoteServerBuildsTheMapsTreesForTheClientScripts)
{
    InChild([] {
        CgHarness harness({.localServer = false, .loadScripts = false});
        if (!gScrVarPub[SCRIPTINSTANCE_SERVER].bInited) {
            Scr_InitVariables(SCRIPTINSTANCE_SERVER);
            Scr_Init(SCRIPTINSTANCE_SERVER);
        }
        // No script references a node: each is kept and named all the same.
        harness.WriteFile("main_shared/animtrees/mp_doors.atr",
                          "door_root : complete\n{\n  door_open\n  door_close\n}\ndoor_idle\n");
        harness.WriteFile("main_shared/animtrees/zm_window.atr", "window_board\n");
        for (const char *leaf : {"door_open", "door_close", "door_idle", "window_board"})
            harness.WriteFile(std::string("main_shared/xanim/") + leaf, XAnimFileWriter().Frames(2).Bytes());
        // A tree named twice is built once.
        const char *names[] = {"Multiplayer", "multiplayer", "zombie_player", "", "mp_doors", "mp doors", "MP_Doors"};
        for (int i = 0; i < 7; ++i)
            harness.SetConfigString(CG_ANIMTREE_CONFIG_STRINGS + i, names[i]);
        // The last of the range is read too, the one after it not.
        harness.SetConfigString(CG_ANIMTREE_CONFIG_STRINGS + CG_ANIMTREE_CONFIG_STRING_COUNT - 1, "zm_window");
        harness.SetConfigString(CG_ANIMTREE_CONFIG_STRINGS + CG_ANIMTREE_CONFIG_STRING_COUNT, "beyond");
        EnginePrintCapture prints;
        const bool raised = EngineEnv_Raises([&] { harness.Init(); });
        const std::string text = prints.Stop();
        ASSERT_FALSE(raised) << com_errorMessage << "\n" << text;
        EXPECT_NE(text.find("bad anim tree name 'mp doors' in config string 2791"), std::string::npos) << text;
        EXPECT_EQ(BuiltServerTrees(), (std::vector<std::string>{"multiplayer", "mp_doors", "zm_window"}));
        EXPECT_FALSE(Scr_IsAnimTreeLoading(SCRIPTINSTANCE_SERVER));

        const XAnimTreeForClient &doors = gGScrXAnimTreesForClient[SCR_XANIM_SERVER][2];
        ASSERT_STREQ(doors.name, "mp_doors");
        ASSERT_NE(doors.anims, nullptr);
        ASSERT_EQ(doors.nodeCount, 5);
        std::vector<std::string> entries;
        for (int c = 1; c < doors.nodeCount; ++c)
            entries.push_back(doors.entries[c].name);
        EXPECT_EQ(entries, (std::vector<std::string>{"door_idle", "door_root", "door_close", "door_open"}));

        // A client script's reference to the tree resolves against it.
        scriptInstance_t client = SCRIPTINSTANCE_CLIENT;
        const bool openSession = Scr_IsAnimTreeLoading(client);
        if (!openSession)
            Scr_BeginLoadAnimTrees(client, SCR_XANIM_CLIENT);
        uint32_t slot = 0;
        Scr_FindAnim(client, "mp_doors", "door_close", &slot, SCR_XANIM_CLIENT);
        // The client scripts name no tree of that name: it is the newest of the client's.
        const unsigned int n = gScrAnimPub[client].xanim_num[SCR_XANIM_CLIENT];
        EXPECT_FALSE(EngineEnv_Raises([&] {
            Scr_PrecacheAnimTree(client, Hunk_AllocXAnimClient, SCR_XANIM_CLIENT, n, false);
        })) << com_errorMessage;
        EXPECT_EQ(slot, n << 16 | 3);
        EXPECT_EQ(Scr_GetAnimsClient(client, n), doors.anims);
        if (!openSession)
            Scr_EndLoadAnimTrees(client);

        harness.Shutdown();
        EXPECT_TRUE(BuiltServerTrees().empty());
    });
}

// A server in the process has built the map's trees itself: the client side leaves its records.
TEST(CgClientAnimTreesTest, WithALocalServerTheServersTreesStay)
{
    CgHarness harness({.localServer = true, .loadScripts = false});
    harness.SetConfigString(CG_ANIMTREE_CONFIG_STRINGS, "mp_doors");
    XAnimTreeForClient saved = gGScrXAnimTreesForClient[SCR_XANIM_SERVER][1];
    static const char kName[] = "server_tree";
    gGScrXAnimTreesForClient[SCR_XANIM_SERVER][1].name = kName;
    harness.Init();
    EXPECT_EQ(gGScrXAnimTreesForClient[SCR_XANIM_SERVER][1].name, kName);
    harness.Shutdown();
    EXPECT_EQ(gGScrXAnimTreesForClient[SCR_XANIM_SERVER][1].name, kName);
    gGScrXAnimTreesForClient[SCR_XANIM_SERVER][1] = saved;
}

} // namespace
