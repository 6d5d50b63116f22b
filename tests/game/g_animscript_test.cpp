// The server side's sound callbacks of the player animation script, bound at the game start.
#include <gtest/gtest.h>

#include "bgame/bg_animscript.h"
#include "bgame/bg_event_numbers.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "sound/snd_services_server.h"

namespace {

using AnimScriptSoundTest = GameTest;

TEST_F(AnimScriptSoundTest, ScriptSoundsAreAliasIdsPlayedAsTemporaryEventsAtThePlayer)
{
    const anim_data_t *data = BG_GetServerAnimData();
    ASSERT_TRUE(data->findSound && data->playSound);
    const uint32_t id = data->findSound("fly_step_run");
    EXPECT_EQ(SND_GetAliasId("fly_step_run"), id);
    EXPECT_NE(0u, id);

    game_entity_t *player = &g_entities[2];
    player->s.number = 2;
    player->r.currentOrigin[0] = 64.0f;
    data->playSound(2, id);
    const game_entity_t *event = nullptr;
    for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].s.eType == static_cast<int>(ET_EVENTS) + EV_SOUND_ALIAS)
            event = &g_entities[i];
    }
    ASSERT_TRUE(event);
    EXPECT_EQ(static_cast<int>(id), event->s.loopSoundId);
    EXPECT_EQ(2, event->s.otherEntityNum);
    EXPECT_EQ(64.0f, event->r.currentOrigin[0]);
}

} // namespace
