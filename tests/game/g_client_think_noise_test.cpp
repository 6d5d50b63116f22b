// The AI noise of a player's movement events: which events make one, what kind, and what keeps
// the player quiet.
#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "game/g_client_think_noise.h"
#include "game/g_local.h"
#include "game/g_test_support.h"

namespace {

// Checks one event at a time against a table while the player has no quieting state, then sets one
// quieting state after another on the same client. The fixture links entity 0 to client 0 because
// those states live in the client.
class ClientEventNoiseTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_player = &g_entities[0];
        m_player->client = &g_clients[0];
    }
    game_entity_t *m_player = nullptr;
};

TEST_F(ClientEventNoiseTest, FootstepsJumpsAndLandingsAreHeardUnlessThePlayerMovesQuietly)
{
    // The last two rows step just outside the noisy events, so a range check that is off by one
    // fails here.
    const struct {
        int event;
        int kind;
    } events[] = {
        {EV_FOOTSTEP_SPRINT, AI_NOISE_FOOTSTEP}, {EV_FOOTSTEP_RUN, AI_NOISE_FOOTSTEP},
        {EV_FOOTSTEP_WALK, AI_NOISE_FOOTSTEP_LITE}, {EV_JUMP, AI_NOISE_FOOTSTEP},
        {EV_LANDING_DEFAULT, AI_NOISE_FOOTSTEP}, {EV_LANDING_RIOTSHIELD, AI_NOISE_FOOTSTEP},
        {EV_LANDING_RIOTSHIELD + 1, AI_NOISE_NONE}, {EV_FOOTSTEP_SPRINT - 1, AI_NOISE_NONE},
    };
    for (const auto &e : events)
        EXPECT_EQ(e.kind, G_ClientEventNoise(m_player, e.event)) << e.event;

    game_client_t *client = m_player->client;
    client->ps.pm_flags = 1 << 1;
    EXPECT_EQ(AI_NOISE_NONE, G_ClientEventNoise(m_player, EV_FOOTSTEP_RUN)) << "quiet movement flag";
    // Cleared so that the next silence can come from the button alone.
    client->ps.pm_flags = 0;
    client->buttons = 1ull << 20;
    EXPECT_EQ(AI_NOISE_NONE, G_ClientEventNoise(m_player, EV_FOOTSTEP_RUN)) << "button 20 held";
    client->buttons = 0;
    const int quieter = BG_GetPerkIndexForName("specialty_quieter");
    // Perks are bits in 32-bit words: index 37 would be word 1, bit 5.
    client->ps.perks[quieter >> 5] |= 1u << (quieter & 31);
    EXPECT_EQ(AI_NOISE_NONE, G_ClientEventNoise(m_player, EV_JUMP)) << "the quieter perk";
}

} // namespace
