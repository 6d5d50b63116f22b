// A sound with a follow-up: the second alias plays once, where the first played, after the first
// ended, and its slot is free again after the second ended; battle chatter events play so.
#include "sound/snd_jobs_fixture.h"

#include <optional>

#include "bgame/bg_event_numbers.h"
#include "cgame/cg_event.h"
#include "cgame/cg_followup_sounds.h"
#include "cgame/cg_main.h"
#include "sound/snd_queue.h"
#include "universal/com_vector.h"
#include "support/cg_harness.h"

namespace {

// Entity number of the speaker in each test; the chatter test also checks that the event hands it
// on to the slot.
constexpr int kTalker = 5;

// Plays real aliases through the sound jobs, and ends them by hand with End instead of waiting out
// their length. The slot table is global, so it is emptied both before and after each test.
class CgFollowUpSoundsTest : public SoundJobsTest {
protected:
    void SetUp() override
    {
        SoundJobsTest::SetUp();
        AddBank({{"chat_first", {{"first.wav", SND_STORAGE_LOADED}}},
                 {"chat_answer", {{"answer.wav", SND_STORAGE_LOADED}}}});
        Start();
        // Built here because a plain member would be constructed before SetUp, and so before the
        // sound system has started.
        m_harness.emplace();
        CG_ClearFollowUpSounds();
    }
    void TearDown() override
    {
        CG_ClearFollowUpSounds();
        m_harness.reset();
        SND_StopSounds(0);
        SND_UpdateWait();
        SND_NotifyPump();
        SoundJobsTest::TearDown();
    }
    // The worker runs the queued commands and the ended playbacks come back.
    static void Settle()
    {
        SND_UpdateWait();
        SND_NotifyPump();
    }
    // On return the end of the playback has been delivered, but the slot moves on only at the next
    // CG_UpdateFollowUpSounds.
    static void End(int32_t playbackId)
    {
        SND_StopPlayback(playbackId);
        Settle();
    }
    static uint32_t Alias(const char *name) { return SND_HashName(name); }
    // State 0 is a free slot, 1 waits for the first sound to end, 2 waits for the follow-up to
    // end.
    static int SlotsInUse()
    {
        int count = 0;
        for (const CgFollowUpSound &slot : cg_followUpSounds)
            count += slot.state ? 1 : 0;
        return count;
    }

    std::optional<CgHarness> m_harness;
    const float m_origin[3] = {10.0f, 20.0f, 30.0f};
};

} // namespace

TEST_F(CgFollowUpSoundsTest, TheFollowUpPlaysOnceAfterTheFirstSoundAndItsSlotIsFreedAfterIt)
{
    const int32_t first = CG_PlaySoundWithFollowUp(0, kTalker, m_origin, Alias("chat_first"), Alias("chat_answer"));
    ASSERT_GT(first, 0);
    Settle();
    CG_UpdateFollowUpSounds();
    // A reference, so the checks below see each change the updates make. The table starts empty,
    // so the sound takes slot 0.
    const CgFollowUpSound &slot = cg_followUpSounds[0];
    EXPECT_EQ(slot.state, 1) << "waits while the first plays";
    EXPECT_EQ(slot.playbackId, first);

    End(first);
    CG_UpdateFollowUpSounds();
    ASSERT_EQ(slot.state, 2);
    const int32_t answer = slot.playbackId;
    ASSERT_NE(answer, first);
    const SndPlayback *playback = SND_FindPlayback(answer);
    ASSERT_TRUE(playback);
    EXPECT_EQ(playback->aliasId, Alias("chat_answer"));
    EXPECT_EQ(slot.origin[2], 30.0f);
    Settle();
    // An update while the answer still plays must leave the slot as it is; a new playback id would
    // mean a second start.
    CG_UpdateFollowUpSounds();
    EXPECT_EQ(slot.playbackId, answer) << "played once";

    End(answer);
    CG_UpdateFollowUpSounds();
    EXPECT_EQ(SlotsInUse(), 0);
}

TEST_F(CgFollowUpSoundsTest, OnlyAFollowUpTakesASlotAndAFullTableDropsTheNinth)
{
    // A follow-up alias of 0 means there is none: the sound plays and no slot is taken.
    EXPECT_GT(CG_PlaySoundWithFollowUp(0, kTalker, m_origin, Alias("chat_first"), 0), 0);
    EXPECT_EQ(SlotsInUse(), 0);
    // No update runs in between, so no slot comes free: the calls with i = 0 to 7 fill the eight
    // slots and the one with i = 8 finds the table full, yet still returns a playback id.
    for (int i = 0; i < CG_FOLLOWUP_SOUND_SLOTS + 1; ++i)
        EXPECT_GT(CG_PlaySoundWithFollowUp(0, kTalker, m_origin, Alias("chat_first"), Alias("chat_answer")), 0);
    EXPECT_EQ(SlotsInUse(), CG_FOLLOWUP_SOUND_SLOTS) << "the ninth first sound plays without its follow-up";
}

TEST_F(CgFollowUpSoundsTest, BattleChatterPlaysItsAliasWithTheSecondAsTheFollowUp)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // No frame runs in this test, so both snapshot pointers are set by hand and cleared again at
    // the end.
    cgameGlob->snap = &cgameGlob->activeSnapshots[0];
    cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
    centity_t *cent = CG_GetEntity(0, kTalker);
    cent->nextState.number = kTalker;
    cent->nextState.eType = ET_GENERAL;
    // The event takes its first alias from loopSoundId and the follow-up from un3. The cast keeps
    // all 32 bits, so a hash above 0x7fffffff becomes negative here but is the same alias when
    // read back as unsigned.
    cent->nextState.loopSoundId = static_cast<int32_t>(Alias("chat_first"));
    cent->nextState.un3 = static_cast<int32_t>(Alias("chat_answer"));
    Vec3Copy(m_origin, cent->nextState.lerp.pos.trBase);
    CG_EntityEvent(0, cent, EV_SOUND_BATTLECHAT_ALIAS);
    const CgFollowUpSound &slot = cg_followUpSounds[0];
    ASSERT_EQ(slot.state, 1);
    EXPECT_EQ(slot.aliasId, Alias("chat_answer"));
    EXPECT_EQ(slot.entnum, kTalker);
    EXPECT_EQ(slot.origin[0], 10.0f);
    const SndPlayback *playback = SND_FindPlayback(slot.playbackId);
    ASSERT_TRUE(playback);
    EXPECT_EQ(playback->aliasId, Alias("chat_first"));
    cgameGlob->snap = cgameGlob->nextSnap = nullptr;
}
