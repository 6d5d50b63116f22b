// The death of a player as the game type's kill callback sees it, with the game's own callbacks
// loaded.
#include "game/g_combat.h"

#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_animscript.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "clientscript/scr_entity.h"
#include "game/g_callback_game_test.h"
#include "game/g_main.h"
#include "game/g_means_of_death.h"
#include "server/sv_world.h"
#include "support/player_anim_files.h"

namespace {

// Kills a hand-built player while the game type's callbacks are loaded, and reads back what the
// kill callback stored. LivingPlayer turns entity 0 into a connected player with 100 health, and
// AnimIndex finds an animation by name for a test to use in a death rule. The entity, its client
// and the bgs pointer are globals, so TearDown unlinks the player and clears them before the base
// class shuts down.
class CombatCallbackTest : public CallbackGameTest {
protected:
    void TearDown() override
    {
        game_entity_t *player = &g_entities[0];
        SV_UnlinkEntity(player);
        // The client is still null if a test stopped before it made the player.
        if (player->client)
            std::memset(player->client, 0, sizeof(*player->client));
        player->client = nullptr;
        player->r.inuse = 0;
        player->handler = 0;
        bgs = nullptr;
        CallbackGameTest::TearDown();
    }
    static game_entity_t *LivingPlayer()
    {
        game_entity_t *player = &g_entities[0];
        player->client = &g_clients[0];
        player->client->sess.connected = CON_CONNECTED;
        player->client->ps.pm_type = PM_NORMAL;
        player->r.inuse = 1;
        player->health = 100;
        GetEntityId(SCRIPTINSTANCE_SERVER, 0, 0, 0);
        return player;
    }
    static int AnimIndex(const anim_script_data_t &script, const char *name)
    {
        for (int i = 0; i < script.numAnimations; ++i) {
            if (!std::strcmp(script.animations[i].name, name))
                return i;
        }
        return -1;
    }
};

// The death event of the player's animation script plays, and its length reaches the callback;
// a script without one gives no length.
TEST_F(CombatCallbackTest, TheKillCallbackGetsTheLengthOfTheDeathAnimation)
{
    ASSERT_TRUE(level_bgs.animData);
    anim_script_data_t &script = level_bgs.animData->animScriptData;
    const int idle = AnimIndex(script, kPlayerIdleAnim);
    ASSERT_GE(idle, 0);
    anim_rule_t rule = {};
    rule.numCommands = 1;
    rule.commands[0].bodyPart[0] = ANIM_BP_BOTH;
    rule.commands[0].animIndex[0] = static_cast<uint16_t>(idle);
    // The callback is expected to get 1000 for this 950, so the rule's raw duration is not what it
    // sees.
    rule.commands[0].duration[0] = 950;
    // The animation script is shared, so the event is copied by value and put back at the end.
    const anim_rule_set_t saved = script.scriptEvents[ANIM_ET_DEATH];
    struct Case {
        bool withDeathEvent;
        int wantLength;
    };
    for (const Case c : {Case{true, 1000}, Case{false, -1}}) {
        SCOPED_TRACE(c.withDeathEvent);
        anim_rule_set_t &death = script.scriptEvents[ANIM_ET_DEATH];
        // Emptied on each pass, so the second case has no rule left from the first and gives -1.
        death = anim_rule_set_t{};
        if (c.withDeathEvent) {
            death.numRules = 1;
            // The event stores a pointer to the local rule, which must not stay there after the
            // test returns.
            death.rules[0] = &rule;
        }
        // The player is made anew each time, because the death before left it PM_DEAD.
        game_entity_t *player = LivingPlayer();
        bgs = &level_bgs;
        player_die(player, player, player, 100, MOD_HEAD_SHOT, Weapon{}, nullptr, HITLOC_HEAD, 0);
        EXPECT_EQ(PM_DEAD, player->client->ps.pm_type);
        EXPECT_EQ("MOD_HEAD_SHOT", LevelString("killed_mod"));
        EXPECT_EQ(c.wantLength, FieldInt("killed_deathanimduration"));
    }
    script.scriptEvents[ANIM_ET_DEATH] = saved;
}

} // namespace
