/*
 * Checks how a tree of anim infos is shown as text, restored from saved bytes, cloned to another
 * object and sent to a developer tool over a socket. The tests share one anim list and one object,
 * whose infos come from weighing anims or from restoring a stream built with XAnimTreeWriter.
 * Results are compared as text, as fields or as raw bytes. A refused restore must leave no infos
 * behind, which the count of infos in use shows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "qcommon/com_devhost.h"
#include "support/devhost_client.h"
#include "support/engine_env.h"
#include "support/xanim_tree_writer.h"
#include "universal/com_hunk.h"
#include "universal/memfile.h"
#include "xanim_pose_test_support.h"

namespace {

// root (0) over walk (1, a leaf of 2 s) and arms (2, a node over wave, 3).
class XAnimReadWriteTest : public XAnimPoseTest {
protected:
    void SetUp() override
    {
        XAnimPoseTest::SetUp();
        m_model.NameBones({"root", "b1"});
        // Twenty intervals at 10 frames a second make the 2 s behind the real-time figures in the
        // display test.
        Load("walk", XAnimFileWriter().Frames(21).Framerate(10).Part(
                         {"b1", XAnimRotKeys::None(), XAnimTransKeys::Const({1.0f, 0.0f, 0.0f})}));
        Load("wave", XAnimFileWriter().Frames(11).Looping());
        m_anims = XAnimCreateAnimList("saved", 4, Hunk_AllocXAnimPrecache);
        // A blend names its first child and how many follow, so the children of a node need
        // consecutive indices.
        XAnimBlend(m_anims, 0, "root", 1, 2, 0);
        XAnimCreate(m_anims, 1, "walk");
        XAnimBlend(m_anims, 2, "arms", 3, 1, 0);
        XAnimCreate(m_anims, 3, "wave");
        XAnimProcessListFlags(m_anims);
        m_obj = Object(m_model.Get(), m_anims);
    }
    void TearDown() override
    {
        m_model.ReleaseNames();
        XAnimPoseTest::TearDown();
    }
    std::string Display(const DObj *obj, int bufferSize = XANIM_DISPLAY_BUFFER_SIZE)
    {
        // The filler is not zero, so the returned string ends only where the display wrote a
        // terminator.
        std::vector<char> buffer(bufferSize, 'x');
        XAnimDisplayTree(obj, "hdr:\n", buffer.data(), bufferSize);
        return buffer.data();
    }
    // Restores obj's tree from the bytes, stored as the first segment of a memory file; gives
    // what was printed, and "raised: " and the error's text when the restore raised one.
    std::string Restore(DObj *obj, const std::string &bytes)
    {
        m_stream.assign(bytes.size() + 64, 0);
        MemoryFile memFile;
        MemFile_InitForWriting(&memFile, static_cast<int>(m_stream.size()), m_stream.data(), true, false);
        MemFile_StartSegment(&memFile, 0);
        MemFile_WriteData(&memFile, static_cast<int>(bytes.size()), bytes.data());
        // Segment -1 closes the data before bytesUsed is taken as the read limit. With that limit
        // a stream cut short is an error and does not run on into the spare zero bytes.
        MemFile_StartSegment(&memFile, -1);
        MemFile_InitForReading(&memFile, memFile.bytesUsed, m_stream.data(), false);
        EnginePrintCapture prints;
        // Failures come in two kinds: a record with bad values is printed as refused and the call
        // returns, while a stream that runs out raises an error.
        const bool raised = EngineEnv_Raises([&] { XAnimLoadAnimTree(obj, &memFile); });
        const std::string printed = prints.Stop();
        return raised ? printed + "raised: " + com_errorMessage : printed;
    }
    // A tree of all four records in pre-order.
    static XAnimTreeWriter Saved()
    {
        // End is left to the caller, so a test can append a further record, which is then number
        // 4. Parents come before their children, as the restore requires.
        XAnimTreeWriter writer;
        writer.Record({.animIndex = 0});
        writer.Record({.animIndex = 1, .notifyIndex = 2, .notifyName = "walkdone", .currentAnimTime = 0.5f,
                       .oldTime = 0.25f, .cycleCount = 3, .oldCycleCount = 2, .goalTime = 0.2f, .goalWeight = 0.75f,
                       .weight = 0.5f, .rate = 1.5f});
        writer.Record({.animIndex = 2, .goalWeight = 0.5f, .weight = 0.5f});
        writer.Record({.animIndex = 3, .notifyChild = 3, .notifyType = 1, .currentAnimTime = 0.1f});
        return writer;
    }

    InMemoryModel m_model;
    XAnim_s *m_anims = nullptr;
    DObj *m_obj = nullptr;
    // Holds the memory file's bytes during a restore; each restore overwrites it.
    std::vector<uint8_t> m_stream;
};

} // namespace

TEST_F(XAnimReadWriteTest, TreesPrintTheirInfosWithWeightColours)
{
    DObj *bare = Object(m_model.Get(), nullptr);
    // An object without a tree and a tree without infos print different lines.
    EXPECT_EQ(Display(bare), "hdr:\nNO TREE\n\n");
    EXPECT_EQ(Display(m_obj), "hdr:\nNO TREE CHILDREN\n\n");

    Weigh(m_obj, 1, 1.0f);
    XAnimState *walk = StateOf(m_obj, 1);
    walk->currentAnimTime = 0.5f;
    walk->oldTime = 0.45f;
    // Times are shown in seconds: 0.5 * 2 s = 1.00 and, for the last step, (0.5 - 0.45) * 2 s =
    // 0.10. Equal weight and goal give no colour code.
    std::string text = Display(m_obj);
    EXPECT_NE(text.find("\n walk: (w) 1.00 -> 1.00, (r) 1.00, (rt) 1.00 / 2.00, (realtd) 0.10\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.substr(0, 5), "hdr:\n");
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");

    // The colour follows weight against goal: ^1 when falling, ^4 when rising, and ^0 at weight 0
    // even though the goal is still 1.
    walk->goalWeight = 0.25f;
    EXPECT_NE(Display(m_obj).find(" ^1walk: (w) 1.00 -> 0.25"), std::string::npos);
    walk->goalWeight = 1.0f;
    walk->weight = 0.5f;
    EXPECT_NE(Display(m_obj).find(" ^4walk: (w) 0.50 -> 1.00"), std::string::npos);
    walk->weight = 0.0f;
    EXPECT_NE(Display(m_obj).find(" ^0walk: (w) 0.00"), std::string::npos);

    // A node's line, and a notify name on a leaf's.
    Weigh(m_obj, 3, 1.0f);
    // Weighing wave has to come first: it brings the arms info into being, and StateOf gives null
    // for an anim without one.
    StateOf(m_obj, 2)->weight = StateOf(m_obj, 2)->goalWeight = 1.0f;
    g_xAnimInfo[XAnimFindInfo(m_obj->tree, 1)].notifyName = static_cast<uint16_t>(Intern("done"));
    text = Display(m_obj);
    EXPECT_NE(text.find("\n arms: (w) 1.00 -> 1.00\n  wave: "), std::string::npos) << text;
    EXPECT_NE(text.find(", (realtd) 0.10, 'done'\n"), std::string::npos) << text;
    g_xAnimInfo[XAnimFindInfo(m_obj->tree, 1)].notifyName = 0;

    // Text past the buffer is cut.
    const std::string whole = Display(m_obj);
    // 24 bytes hold 23 characters and the terminator.
    const std::string cut = Display(m_obj, 24);
    EXPECT_EQ(cut, whole.substr(0, 23));

    EnginePrintCapture prints;
    XAnimDisplay(m_obj, "server:\n");
    // Dropping the five characters of the other header leaves the part both displays share.
    EXPECT_EQ(prints.Stop(), "server:\n" + whole.substr(5));
}

TEST_F(XAnimReadWriteTest, ASavedTreeRestoresEveryInfoInPlace)
{
    // An empty result means that nothing was printed and no error was raised.
    EXPECT_EQ(Restore(m_obj, Saved().End().Bytes()), "");
    const XAnimInfo *walk = &g_xAnimInfo[XAnimFindInfo(m_obj->tree, 1)];
    EXPECT_EQ(walk->notifyIndex, 2);
    EXPECT_STREQ(SL_ConvertToString(walk->notifyName), "walkdone");
    EXPECT_EQ(walk->state.currentAnimTime, 0.5f);
    EXPECT_EQ(walk->state.oldTime, 0.25f);
    EXPECT_EQ(walk->state.cycleCount, 3);
    EXPECT_EQ(walk->state.oldCycleCount, 2);
    EXPECT_EQ(walk->state.goalTime, 0.2f);
    EXPECT_EQ(walk->state.goalWeight, 0.75f);
    EXPECT_EQ(walk->state.weight, 0.5f);
    EXPECT_EQ(walk->state.rate, 1.5f);
    const XAnimInfo *wave = &g_xAnimInfo[XAnimFindInfo(m_obj->tree, 3)];
    EXPECT_EQ(wave->notifyChild, 3);
    EXPECT_EQ(wave->notifyType, 1);
    EXPECT_EQ(wave->state.currentAnimTime, 0.1f);
    EXPECT_EQ(XAnimGetInfo(wave->parent)->animIndex, 2u) << "under the arms node restored before it";
    EXPECT_EQ(InfosInUse(), 4);

    // A copy onto another object of the same list plays the same, sharing the bone mappings.
    DObj *copy = Object(m_model.Get(), m_anims);
    // The clone gets four infos of its own, 8 in all, while animToModel is equal in both. Cloning
    // again has to free the target's four, or the count would reach 12.
    XAnimCloneAnimTree(m_obj->tree, copy->tree);
    EXPECT_EQ(Display(copy), Display(m_obj));
    const XAnimInfo *walkCopy = &g_xAnimInfo[XAnimFindInfo(copy->tree, 1)];
    EXPECT_EQ(walkCopy->animToModel, walk->animToModel);
    EXPECT_EQ(walkCopy->state.cycleCount, 3);
    EXPECT_EQ(InfosInUse(), 8);
    XAnimCloneAnimTree(m_obj->tree, copy->tree);
    EXPECT_EQ(InfosInUse(), 8) << "the copy replaces what the target played";
}

TEST_F(XAnimReadWriteTest, AStreamThatEndsAtOnceLeavesTheTreeEmpty)
{
    EXPECT_EQ(Restore(m_obj, XAnimTreeWriter().End().Bytes()), "");
    EXPECT_EQ(m_obj->tree->children, 0u);
    DObj *bare = Object(m_model.Get(), nullptr);
    // The stream is a full one, so only the absent tree can explain the silence.
    EXPECT_EQ(Restore(bare, Saved().End().Bytes()), "") << "no tree reads nothing";
}

TEST_F(XAnimReadWriteTest, ABadStreamIsRefusedWithTheTreeCleared)
{
    struct Case {
        const char *what;
        std::string bytes;
        const char *problem;
    };
    // The length of head is used below to cut full nine bytes into its second record.
    const std::string head = XAnimTreeWriter().Record({.animIndex = 0}).Bytes();
    const std::string full = Saved().End().Bytes();
    // A bad record added to Saved is number 4, so the infos built from the four good ones must be
    // undone too. Anim 3 without anim 2 before it has no parent info yet, and a second root gets
    // the same message. Streams that run out raise an error and name no record.
    const Case cases[] = {
        {"an anim index outside the list", Saved().Record({.animIndex = 4}).End().Bytes(),
         "saved anim tree refused: record 4 names an anim outside its list"},
        {"a record before its parent's", XAnimTreeWriter().Record({.animIndex = 0}).Record({.animIndex = 3}).End().Bytes(),
         "saved anim tree refused: record 1 comes before its parent's record"},
        {"a second root", Saved().Record({.animIndex = 0}).End().Bytes(), "saved anim tree refused: record 4 comes before its parent's record"},
        {"a notify name without its zero",
         head + XAnimTreeWriter().Record({.animIndex = 1, .notifyName = "unended", .nameTerminated = false}).Bytes(),
         "raised: Trying to read corrupted file"},
        {"an end before the terminator", full.substr(0, full.size() - 2), "raised: Trying to read corrupted file"},
        {"an end inside a record", full.substr(0, head.size() + 9), "raised: Trying to read corrupted file"},
        {"a time above 1", Saved().Record({.animIndex = 1, .currentAnimTime = 1.5f}).End().Bytes(),
         "saved anim tree refused: record 4 has a time outside 0..1"},
        {"an old time below 0", Saved().Record({.animIndex = 3, .oldTime = -0.5f}).End().Bytes(),
         "saved anim tree refused: record 4 has a time outside 0..1"},
        {"a looping time at its end", Saved().Record({.animIndex = 3, .currentAnimTime = 1.0f}).End().Bytes(),
         "saved anim tree refused: record 4 has a looping time at its end"},
        {"a negative weight", Saved().Record({.animIndex = 1, .weight = -1.0f}).End().Bytes(),
         "saved anim tree refused: record 4 has a negative or unbounded weight, goal time or rate"},
        {"a notify child that is a node", Saved().Record({.animIndex = 1, .notifyChild = 2}).End().Bytes(),
         "saved anim tree refused: record 4 names a notify child that is no animation of its list"},
        {"a notify name on a plain blend node",
         XAnimTreeWriter()
             .Record({.animIndex = 0})
             .Record({.animIndex = 2, .notifyName = "armsdone", .goalWeight = 0.5f, .weight = 0.5f})
             .End()
             .Bytes(),
         "saved anim tree refused: record 1 has a notify name on a blend node, which never reports one"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One object serves all cases, so each must leave it empty for the next.
        const std::string printed = Restore(m_obj, c.bytes);
        EXPECT_NE(printed.find(c.problem), std::string::npos) << printed;
        EXPECT_EQ(m_obj->tree->children, 0u);
        EXPECT_EQ(InfosInUse(), 0);
    }
    // The same tree restores after a refusal.
    EXPECT_EQ(Restore(m_obj, full), "");
    EXPECT_EQ(InfosInUse(), 4);
}

namespace {

std::string Le32(const void *value)
{
    // Takes the four bytes as they lie in memory, so the order is little-endian only on a
    // little-endian host.
    return std::string(static_cast<const char *>(value), 4);
}

// One info's message: the anim's name and its record of depth, goal weight, weight, rate and
// time (-1 and -1 for a node).
std::string InfoMessage(const std::string &name, int32_t depth, float goalWeight, float weight, float rate, float time)
{
    // The name has no terminator; five values of 4 bytes follow it, so its length is the payload's
    // size less 20.
    return DevhostMessage(COM_DEVHOST_SYSTEM_GAME_FRAME, 2,
                          name + Le32(&depth) + Le32(&goalWeight) + Le32(&weight) + Le32(&rate) + Le32(&time));
}

} // namespace

TEST_F(XAnimReadWriteTest, TheDeveloperHostToolGetsTheTreeInfoByInfo)
{
    Com_DevHost_Init();
    EngineEnv_SetBool("com_devhost", true);
    // Port 0 lets the system pick a free port, so the tool has to ask for the real one after the
    // first frame.
    EngineEnv_SetInt("com_devhostPort", 0);
    Com_DevHost_Frame();
    DevhostTestClient tool(Com_DevHost_GetListenPort());
    ASSERT_TRUE(tool.SendMessage(0, COM_DEVHOST_CONTROL_ENABLE, std::string(1, '\x06')));
    // The host handles the tool's request inside its frame call, so frames are run until the
    // system is enabled. The limit of 200 makes a lost request fail the test and not hang it.
    for (int frame = 0; frame < 200 && !Com_DevHost_IsSystemEnabled(COM_DEVHOST_SYSTEM_GAME_FRAME); ++frame)
        Com_DevHost_Frame();
    ASSERT_TRUE(Com_DevHost_IsSystemEnabled(COM_DEVHOST_SYSTEM_GAME_FRAME));

    // Weighing walk also gives its parent an info at weight 1, so two infos are sent: root at
    // depth 0 and walk at depth 1. Arms and wave have none and are left out.
    Weigh(m_obj, 1, 1.0f);
    StateOf(m_obj, 1)->currentAnimTime = 0.5f;
    DObj *bare = Object(m_model.Get(), nullptr);
    XAnimDevHostSendFrame(COM_DEVHOST_SYSTEM_GAME_FRAME, 1234);
    XAnimDevHostSendTree(m_obj, COM_DEVHOST_SYSTEM_GAME_FRAME, 7);
    XAnimDevHostSendTree(bare, COM_DEVHOST_SYSTEM_GAME_FRAME, 8);
    XAnimDevHostSendTree(m_obj, COM_DEVHOST_SYSTEM_SOUND, 9); // not a system that takes trees
    const int32_t time = 1234;
    const int32_t entities[2] = {7, 8};
    // Message 0 carries the time and message 1 an entity number, followed by that entity's infos
    // as messages 2. An object without a tree sends a single info named NO TREE with a goal weight
    // of -1.
    const std::string expected = DevhostMessage(COM_DEVHOST_SYSTEM_GAME_FRAME, 0, Le32(&time)) +
                                 DevhostMessage(COM_DEVHOST_SYSTEM_GAME_FRAME, 1, Le32(&entities[0])) +
                                 InfoMessage("root", 0, 1.0f, 1.0f, -1.0f, -1.0f) +
                                 InfoMessage("walk", 1, 1.0f, 1.0f, 1.0f, 0.5f) +
                                 DevhostMessage(COM_DEVHOST_SYSTEM_GAME_FRAME, 1, Le32(&entities[1])) +
                                 InfoMessage("NO TREE", 0, -1.0f, 0.0f, 0.0f, 0.0f);
    std::string received;
    // The socket may deliver the bytes in pieces. Each pass runs a frame so that the host can
    // send, then asks only for what is still missing.
    for (int frame = 0; frame < 200 && received.size() < expected.size(); ++frame) {
        Com_DevHost_Frame();
        if (tool.Readable(5))
            received += tool.Receive(expected.size() - received.size());
    }
    EXPECT_EQ(received, expected);
    // Shutting down and restoring both settings keeps the host off for the tests that follow.
    Com_DevHost_Shutdown();
    EngineEnv_SetBool("com_devhost", false);
    EngineEnv_SetInt("com_devhostPort", COM_DEVHOST_PORT);
}
