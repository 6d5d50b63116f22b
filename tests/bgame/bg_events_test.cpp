// Event rings and the player-state-to-entity-state copy: the ring slots and counters, the events
// that stay private to the player, the overflow report, and the snapped trajectories.
#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_trajectory.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

// Starts each test with a zeroed player and a zeroed entity that share the number 3, so events can
// be followed from one to the other.
class BgEventsTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        memset(&m_ps, 0, sizeof(m_ps));
        memset(&m_es, 0, sizeof(m_es));
        m_ps.clientNum = 3;
        // After the memset this field would name entity 0, so it has to be set to none explicitly.
        m_ps.vehicleState.entity = ENTITYNUM_NONE;
        m_es.number = 3;
    }

    PmoveFakeWorld m_world; // the sides' player-event callbacks
    player_state_t m_ps;
    entity_state_t m_es;
};

TEST_F(BgEventsTest, RingsFillSlotsByTheirCounterModulo4AndCountModulo256)
{
    // Starting at 254, the two events go to slots 254 % 4 = 2 and 255 % 4 = 3, and the counter
    // then wraps from 255 to 0. EV_NONE is not stored; otherwise the counter would end at 1.
    m_ps.predictableEventSequence = 254;
    BG_AddPredictableEventToPlayerstate(EV_JUMP, 7, &m_ps);
    BG_AddPredictableEventToPlayerstate(EV_LANDING_DEFAULT, 9, &m_ps);
    BG_AddPredictableEventToPlayerstate(EV_NONE, 5, &m_ps);
    EXPECT_EQ(0, m_ps.predictableEventSequence);
    EXPECT_EQ(EV_JUMP, m_ps.predictableEvents[2]);
    EXPECT_EQ(7u, m_ps.predictableEventParms[2]);
    EXPECT_EQ(EV_LANDING_DEFAULT, m_ps.predictableEvents[3]);
    // The unpredictable ring has its own counter, which the events above have not moved.
    BG_AddUnpredictableEventToPlayerstate(EV_JUMP, 1, &m_ps);
    EXPECT_EQ(1, m_ps.unpredictableEventSequence);
    BG_AddEntitySpawnedEvent(&m_es, 0);
    EXPECT_EQ(EV_ENT_SPAWNED_SENTINEL, m_es.events[0]);
    EXPECT_EQ(1, m_es.eventSequence);
}

TEST_F(BgEventsTest, PrivateEventsReachTheCallbackButNotTheEntity)
{
    BG_AddPredictableEventToPlayerstate(EV_RELOAD_ADDAMMO, 0, &m_ps);
    BG_AddPredictableEventToPlayerstate(EV_JUMP, 4, &m_ps);
    BG_AddUnpredictableEventToPlayerstate(EV_LANDING_DEFAULT, 2, &m_ps);
    BG_PlayerStateToEntityStateEx(&m_ps, &m_es, 0, BG_SIDE_SERVER);
    EXPECT_EQ(2, m_es.eventSequence);
    // The jump sat in slot 1 of the player's ring but lands in slot 0 here: the entity counts only
    // the events it receives, and the private reload is not one of them.
    EXPECT_EQ(EV_JUMP, m_es.events[0]);
    EXPECT_EQ(4, m_es.eventParms[0]);
    EXPECT_EQ(EV_LANDING_DEFAULT, m_es.events[1]);
    // Copying brings the old counters up to the current ones. That is what keeps a second copy
    // from sending the same events again.
    EXPECT_EQ(m_ps.predictableEventSequence, m_ps.predictableEventSequenceOld);
    EXPECT_EQ(m_ps.unpredictableEventSequence, m_ps.unpredictableEventSequenceOld);
    // The callback gets the private event as well, as pairs of client number and event, with the
    // predictable ring before the unpredictable one.
    const std::vector<std::pair<int, int>> expected = {{3, EV_RELOAD_ADDAMMO}, {3, EV_JUMP}, {3, EV_LANDING_DEFAULT}};
    EXPECT_EQ(expected, m_world.PlayerEvents());

    // A second copy adds nothing.
    BG_PlayerStateToEntityStateEx(&m_ps, &m_es, 0, BG_SIDE_SERVER);
    EXPECT_EQ(2, m_es.eventSequence);
}

TEST_F(BgEventsTest, MoreEventsThanTheRingHoldsAreReported)
{
    // Either ring alone stays within its four slots; together they bring 3 + 2 = 5 events to the
    // entity's ring.
    for (int i = 0; i < 3; ++i)
        BG_AddPredictableEventToPlayerstate(EV_JUMP, 0, &m_ps);
    for (int i = 0; i < 2; ++i)
        BG_AddUnpredictableEventToPlayerstate(EV_LANDING_DEFAULT, 0, &m_ps);
    EnginePrintCapture prints;
    BG_PlayerStateToEntityStateEx(&m_ps, &m_es, 0, BG_SIDE_SERVER);
    EXPECT_TRUE(prints.Saw("[S|3] Circular event buffer overflow ( Received: 5 | Max: 4 )\n")) << prints.Text();
    // The fifth event wraps to slot 0 and overwrites the first jump, so the dump shows a landing
    // there and a jump in slot 1.
    EXPECT_TRUE(prints.Saw("Events are:\n[0] EV_LANDING_DEFAULT\n[1] EV_JUMP\n")) << prints.Text();
    EXPECT_EQ(5, m_es.eventSequence);

    EnginePrintCapture quiet;
    // Four new events fill the ring exactly, which is not an overflow. This copy also runs as the
    // client side.
    for (int i = 0; i < 4; ++i)
        BG_AddPredictableEventToPlayerstate(EV_JUMP, 0, &m_ps);
    BG_PlayerStateToEntityStateEx(&m_ps, &m_es, 0, BG_SIDE_CLIENT);
    EXPECT_FALSE(quiet.Saw("overflow")) << quiet.Text();
}

TEST_F(BgEventsTest, TheCopyInterpolatesAndSnapsHalvesAwayFromZero)
{
    Vec3Set(m_ps.origin, 10.5f, -10.5f, 3.49f);
    Vec3Set(m_ps.viewangles, 0.5f, -0.4f, 179.5f);
    Vec3Set(m_ps.velocity, 100.0f, 0.0f, 0.0f);
    m_ps.eFlags = EF_CROUCHING;
    // The third argument turns snapping on. Halves move away from zero, so 10.5 becomes 11 and
    // -10.5 becomes -11, while 3.49 drops to 3.
    BG_PlayerStateToEntityStateEx(&m_ps, &m_es, 1, BG_SIDE_SERVER);
    EXPECT_EQ(TR_INTERPOLATE, m_es.lerp.pos.trType);
    EXPECT_EQ(11.0f, m_es.lerp.pos.trBase[0]);
    EXPECT_EQ(-11.0f, m_es.lerp.pos.trBase[1]);
    EXPECT_EQ(3.0f, m_es.lerp.pos.trBase[2]);
    // The velocity of 100 is not carried over: an interpolated trajectory has a zero delta here.
    EXPECT_EQ(0.0f, m_es.lerp.pos.trDelta[0]);
    EXPECT_EQ(1.0f, m_es.lerp.apos.trBase[0]);
    EXPECT_EQ(0.0f, m_es.lerp.apos.trBase[1]);
    EXPECT_EQ(180.0f, m_es.lerp.apos.trBase[2]);
    EXPECT_EQ(EF_CROUCHING, m_es.lerp.eFlags);

    // Without snapping the same origin is copied with its fractions.
    BG_PlayerStateToEntityStateEx(&m_ps, &m_es, 0, BG_SIDE_SERVER);
    EXPECT_EQ(10.5f, m_es.lerp.pos.trBase[0]);
    EXPECT_EQ(3.49f, m_es.lerp.pos.trBase[2]);
}

} // namespace
