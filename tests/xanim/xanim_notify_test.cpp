/*
 * Checks which notes an advancing animation reports, in what order and to whom. Server notifies
 * name an entity; client ones carry the fraction of the frame at which the note was passed. The
 * fixture loads small animations whose notes lie at easily computed times; a test starts one,
 * registers a list, advances the time and reads the list back. The lists are locals, so each one
 * is unregistered after the update that fills it.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "xanim/xanim_clientnotify.h"
#include "xanim_test_support.h"

namespace {

// Each animation loaded here lasts one second, so at rate 1 a step in seconds is also the step in
// animation time. The looping one divides frame numbers by its frame count, the others by the
// frame count less one.
class XAnimNotifyTest : public XAnimTest {
protected:
    void SetUp() override
    {
        XAnimTest::SetUp();
        m_body.NameBones({"tag"});
        // Frame n lies at n / 20: zero at 0, early at 0.05, mid at 0.5, late at 0.95.
        Load("noted", XAnimFileWriter()
                          .Frames(20)
                          .Framerate(20)
                          .Looping()
                          .Note("zero", 0)
                          .Note("early", 1)
                          .Note("mid", 10)
                          .Note("late", 19));
        // Ten intervals put a at 0.2 and b at 0.5.
        Load("once", XAnimFileWriter().Frames(11).Framerate(10).Note("a", 2).Note("b", 5));
        // Seventy notes at n / 99, more than the 64 a server list takes.
        XAnimFileWriter many;
        many.Frames(100).Framerate(99);
        for (int frame = 1; frame <= 70; ++frame)
            many.Note("n" + std::to_string(frame), frame);
        Load("many", many);
        // Eight intervals put x at 0.625 and y at 0.75, which floats hold exactly, so fractions
        // can be compared for equality.
        Load("frac", XAnimFileWriter().Frames(9).Framerate(8).Note("x", 5).Note("y", 6));
        m_notify = Intern("anim_done");
    }
    void TearDown() override
    {
        m_body.ReleaseNames();
        XAnimTest::TearDown();
    }
    // Starts a leaf at full weight with the notify, at a time.
    void Play(DObj *obj, unsigned int animIndex, float time, unsigned int notifyType = 0)
    {
        // The name is passed only when the type is 0, so a test gets either a name or a type, not
        // both.
        XAnimSetGoalWeight(obj, animIndex, 1.0f, 0.0f, 1.0f, notifyType ? 0 : m_notify, notifyType, false, -1);
        XAnimSetTime(obj->tree, animIndex, time, -1);
    }
    // One update of dtime with script notifies queued in the game's list; the note names.
    std::vector<std::string> ServerNotes(DObj *obj, float dtime)
    {
        XAnimServerNotify items[XANIM_SERVER_NOTIFY_COUNT] = {};
        XAnimServerNotifyList list = {items, XANIM_SERVER_NOTIFY_COUNT, 0};
        XAnimSetServerNotifyList(&list);
        XAnimUpdateWeightsObj(obj, dtime);
        XAnimUpdateTimeObj(obj, dtime, true);
        // The names are copied into strings before the list is cleared, since clearing releases
        // them.
        std::vector<std::string> notes;
        for (int i = 0; i < list.count; ++i) {
            // The reported number is one below the one the object stores.
            EXPECT_EQ(items[i].entnum, obj->entnum - 1);
            EXPECT_EQ(items[i].notifyName, m_notify);
            notes.push_back(SL_ConvertToString(items[i].noteName));
        }
        XAnimClearServerNotifyList();
        EXPECT_EQ(items[0].noteName, 0) << "the list's strings were released";
        return notes;
    }

    InMemoryModel m_body{1, "body"};
    unsigned int m_notify = 0;
};

using Notes = std::vector<std::string>;

} // namespace

TEST_F(XAnimNotifyTest, AWrapNotifiesTheEndThenTheStart)
{
    DObj *obj = Object(m_body.Get(), FlatList({"noted"}), 6);
    // 0.9 + 0.2 wraps to 0.1: late (0.95) comes first, then the end, then zero and early (0.05) of
    // the new pass. The next step runs from 0.1 to 0.55 and meets only mid.
    Play(obj, 1, 0.9f);
    EXPECT_EQ(ServerNotes(obj, 0.2f), (Notes{"late", "end", "zero", "early"}));
    EXPECT_EQ(ServerNotes(obj, 0.45f), (Notes{"mid"}));

    Play(obj, 1, 0.0f);
    // The step lands exactly on early, so a note at the new time does fire.
    EXPECT_EQ(ServerNotes(obj, 0.05f), (Notes{"zero", "early"})) << "a note at time 0 fires on the first advance";
    EXPECT_EQ(ServerNotes(obj, 0.05f), Notes{}) << "a note at the old time does not fire again";
}

TEST_F(XAnimNotifyTest, OnlyObjectsWithAnEntityAndNotifyingInfosReport)
{
    DObj *noEntity = Object(m_body.Get(), FlatList({"noted"}), 0);
    // The step passes zero, early and mid, so the empty result comes from the entity number 0.
    Play(noEntity, 1, 0.0f);
    EXPECT_EQ(ServerNotes(noEntity, 0.5f), Notes{});

    DObj *silent = Object(m_body.Get(), FlatList({"noted"}), 6);
    // Play gives m_notify whenever the type is 0, so a silent start needs the direct call.
    XAnimSetGoalWeight(silent, 1, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
    EXPECT_EQ(ServerNotes(silent, 0.5f), Notes{}) << "an anim started without a notify";

    DObj *once = Object(m_body.Get(), FlatList({"once"}), 6);
    // Both notes, at 0.2 and 0.5, lie behind 0.8, which leaves only the end to report.
    Play(once, 1, 0.8f);
    EXPECT_EQ(ServerNotes(once, 1.0f), Notes{}) << "stopped at 0.9999999, short of the end";
    EXPECT_EQ(ServerNotes(once, 1.0f), Notes{"end"});
    EXPECT_EQ(ServerNotes(once, 1.0f), Notes{}) << "it stays at the end";
}

TEST_F(XAnimNotifyTest, AnEndedAnimMovedAgainAndANodeWithoutLeafReportOnlyEnd)
{
    DObj *obj = Object(m_body.Get(), FlatList({"once"}), 6);
    Play(obj, 1, 0.0f);
    XAnimInfo *info = &g_xAnimInfo[XAnimFindInfo(obj->tree, 1)];
    XAnimServerNotify items[4] = {};
    XAnimServerNotifyList list = {items, 4, 0};
    XAnimSetServerNotifyList(&list);
    // The call takes the new time while currentAnimTime still holds the old one. Going from 1.0 to
    // 0.6 looks like a wrap past a and b, yet only the end is listed.
    info->state.currentAnimTime = 1.0f;
    XAnimProcessServerNotify(obj, info, 0.6f);
    EXPECT_EQ(list.count, 1);
    EXPECT_STREQ(SL_ConvertToString(items[0].noteName), "end");

    XAnimInfo *root = &g_xAnimInfo[obj->tree->children];
    // The name is written straight into the info because XAnimSetGoalWeight refuses one on a blend
    // node.
    root->notifyName = static_cast<uint16_t>(m_notify);
    root->state.currentAnimTime = 0.5f;
    XAnimProcessServerNotify(obj, root, 0.7f);
    EXPECT_EQ(list.count, 1) << "no wrap and not at the end";
    // Reaching 1.0 reports an end, and so does 0.5 to 0.2, which counts as a wrap.
    XAnimProcessServerNotify(obj, root, 1.0f);
    XAnimProcessServerNotify(obj, root, 0.2f);
    EXPECT_EQ(list.count, 3);
    EXPECT_STREQ(SL_ConvertToString(items[2].noteName), "end");
    root->notifyName = 0;
    XAnimClearServerNotifyList();
}

TEST_F(XAnimNotifyTest, APlainNodesNotifyIsNeverReported)
{
    XAnim_s *anims = XAnimCreateAnimList("plain", 3, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 1, 0);
    XAnimBlend(anims, 1, "group", 2, 1, 0);
    XAnimCreate(anims, 2, "noted");
    XAnimProcessListFlags(anims);
    DObj *obj = Object(m_body.Get(), anims, 6);
    // The leaf plays without a notify and its parent's name is refused, so nothing is listed
    // although the leaf's time moves.
    XAnimSetGoalWeightFull(obj, 2, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
    EXPECT_EQ(XAnimSetGoalWeight(obj, 1, 1.0f, 0.0f, 1.0f, m_notify, 0, false, -1), XANIM_ERROR_BAD_NOTIFY)
        << "the name is refused where it is set";
    EXPECT_EQ(ServerNotes(obj, 0.5f), Notes{});
    EXPECT_GT(XAnimGetTime(obj->tree, 2), 0.0f);
}

TEST_F(XAnimNotifyTest, AFullListDropsFurtherNotifies)
{
    DObj *obj = Object(m_body.Get(), FlatList({"many"}), 6);
    Play(obj, 1, 0.0f);
    // The last note lies at 70 / 99, about 0.71, so one step passes them all; the list keeps the
    // earliest 64.
    const Notes notes = ServerNotes(obj, 1.0f);
    ASSERT_EQ(notes.size(), 64u) << "70 notes passed; the 65th on were dropped";
    EXPECT_EQ(notes.front(), "n1");
    EXPECT_EQ(notes.back(), "n64");
}

TEST_F(XAnimNotifyTest, ClientNotesCarryTheFractionOfTheFrame)
{
    DObj *obj = Object(m_body.Get(), FlatList({"frac"}), 6);
    Play(obj, 1, 0.5f, 7);
    XAnimClientNotifyList list;
    XAnimSetClientNotifyList(&list);
    XAnimUpdateObj(obj, 0.5f, XANIM_NOTIFY_CLIENT);
    XAnimResetClientNotifyList();
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.notifies[0].fraction, 0.25f) << "(0.625 - 0.5) / 0.5";
    EXPECT_EQ(list.notifies[1].fraction, 0.5f);
    EXPECT_FALSE(list.notifies[0].HasNotifyName());
    EXPECT_EQ(list.notifies[0].GetNotifyType(), 7u);
    const char *text = list.notifies[0].GetNoteName();
    EXPECT_STREQ(text, "x");
    EXPECT_EQ(list.notifies[0].GetNoteName(), text) << "converted once";
    list.ReleaseNames();

    XAnimClientNotifyList ordered;
    const unsigned int a = Intern("a");
    const unsigned int b = Intern("b");
    const unsigned int c = Intern("c");
    // Entries are sorted by fraction, not by arrival: b at 0.2 moves ahead of a.
    ordered.Add(a, 0, m_notify, 0.5f);
    ordered.Add(b, 0, m_notify, 0.2f);
    ordered.Add(c, 0, m_notify, 0.5f);
    ASSERT_EQ(ordered.count, 3);
    EXPECT_EQ(ordered.notifies[0].noteName, b);
    EXPECT_EQ(ordered.notifies[1].noteName, a) << "equal fractions keep the order they came in";
    EXPECT_EQ(ordered.notifies[2].noteName, c);
    EXPECT_TRUE(ordered.notifies[2].HasNotifyName());
    EXPECT_EQ(ordered.notifies[2].GetNotifyName(), m_notify);
    ordered.ReleaseNames();
    EXPECT_EQ(ordered.notifies[0].notifyName, 0u);

    XAnimClientNotifyList other;
    XAnimSetClientNotifyList(&other);
    // The thread is joined before the next add, so the two calls do not overlap.
    std::thread([&] { XAnimAddClientNotifyName(a, 0.1f, m_notify); }).join();
    XAnimAddClientNotifyType(a, 0.1f, 3);
    XAnimResetClientNotifyList();
    EXPECT_EQ(other.count, 1) << "notes from another thread are ignored";
}

// The client handles note tracks of every playing animation (footsteps, sounds), not only of
// those started with a notify; a fading one reports none.
TEST_F(XAnimNotifyTest, ClientNotesComeFromAnimationsWithoutANotify)
{
    DObj *obj = Object(m_body.Get(), FlatList({"frac", "once"}), 6);
    // Only anim 1 is started, so the notes of once cannot appear.
    XAnimSetGoalWeight(obj, 1, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
    XAnimSetTime(obj->tree, 1, 0.5f, -1);
    XAnimClientNotifyList list;
    XAnimSetClientNotifyList(&list);
    XAnimUpdateObj(obj, 0.5f, XANIM_NOTIFY_CLIENT);
    XAnimResetClientNotifyList();
    ASSERT_EQ(list.count, 2);
    EXPECT_STREQ(list.notifies[0].GetNoteName(), "x");
    EXPECT_STREQ(list.notifies[1].GetNoteName(), "y");
    EXPECT_FALSE(list.notifies[0].HasNotifyName());
    EXPECT_EQ(list.notifies[0].GetNotifyType(), 0u);
    list.ReleaseNames();

    XAnimClearGoalWeight(obj->tree, 1, 1.0f, -1);
    // Back at 0.5, the step would cross x and y again; only the fade differs from the first half.
    XAnimSetTime(obj->tree, 1, 0.5f, -1);
    XAnimClientNotifyList fading;
    XAnimSetClientNotifyList(&fading);
    XAnimUpdateObj(obj, 0.5f, XANIM_NOTIFY_CLIENT);
    XAnimResetClientNotifyList();
    EXPECT_EQ(fading.count, 0) << "nothing fires while fading out";
    EXPECT_GT(XAnimGetTime(obj->tree, 1), 0.5f) << "its time still runs";
}

TEST_F(XAnimNotifyTest, NoteIndicesAndFractions)
{
    XAnimParts *noted = XAnimFindLooseParts("noted", Hunk_AllocXAnimPrecache);
    // The track holds zero, early, mid, late and the closing end, as indices 0 to 4. A note at the
    // given time is skipped, except at time 0.
    EXPECT_EQ(XAnimGetNextNotifyIndex(noted, 0.0f), 0);
    EXPECT_EQ(XAnimGetNextNotifyIndex(noted, 0.05f), 2) << "strictly after";
    EXPECT_EQ(XAnimGetNextNotifyIndex(noted, 0.96f), 4) << "the closing end";

    // The distance to the note is divided by the step of 0.5, not by cur - old: (0.625 - 0.5) /
    // 0.5 = 0.25. With cur below old the way leads through the end, so from 0.75 to a note at
    // 0.125 it is (0.25 + 0.125) / 0.5 = 0.75. A note the move does not reach gives 1, as does an
    // old time of 1.
    struct Case {
        float old;
        float cur;
        float note;
        float expected;
    } cases[] = {
        {0.5f, 0.75f, 0.625f, 0.25f},  {0.5f, 0.75f, 0.8f, 1.0f}, {0.5f, 1.0f, 1.0f, 1.0f},
        {0.75f, 0.25f, 0.125f, 0.75f}, {0.75f, 0.25f, 0.875f, 0.25f}, {0.75f, 0.25f, 0.5f, 1.0f},
        {1.0f, 0.5f, 0.25f, 1.0f},
    };
    for (const Case &c : cases) {
        XAnimState state = {};
        state.oldTime = c.old;
        state.currentAnimTime = c.cur;
        EXPECT_EQ(XAnimGetNotifyFracTime(&state, c.note, 0.5f), c.expected) << c.old << " -> " << c.cur << " @ " << c.note;
    }

    XAnim_s *anims = FlatList({"noted"});
    const unsigned int mid = Intern("mid");
    EXPECT_TRUE(XAnimNotetrackExists(anims, 1, mid));
    EXPECT_FALSE(XAnimNotetrackExists(anims, 1, m_notify));
    // mid lies at exactly 0.5, inside the first range but on the lower bound of the second.
    EXPECT_TRUE(XAnimNotetrackInRange(anims, 1, mid, 0.4f, 0.6f));
    EXPECT_FALSE(XAnimNotetrackInRange(anims, 1, mid, 0.5f, 0.6f)) << "the range is open";
}
