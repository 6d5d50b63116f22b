// The server side's player animation script: loaded and built at the game start from the game's
// folder, its sound callbacks bound.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "bgame/bg_animscript.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_landing.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_main.h"
#include "sound/snd_banks.h"
#include "support/player_anim_files.h"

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

using PlayerAnimLoadTest = GameTest;

int AnimIndex(const anim_script_data_t &script, const char *name)
{
    for (int i = 0; i < script.numAnimations; ++i) {
        if (!std::strcmp(script.animations[i].name, name))
            return i;
    }
    return -1;
}

TEST_F(PlayerAnimLoadTest, TheGameStartBuildsTheTreesAnimationsAndCompilesTheScript)
{
    const anim_data_t *data = BG_GetServerAnimData();
    const anim_script_data_t &script = data->animScriptData;
    ASSERT_TRUE(data->animList);
    // root, then the nodes of main { torso { fire } legs { idle run } }.
    ASSERT_EQ(7, script.numAnimations);
    EXPECT_STREQ("root", script.animations[0].name);
    // The nodes are found by name; the script plays none of them.
    EXPECT_EQ(1, data->rootAnimIndex);
    EXPECT_EQ(3, data->torsoAnimIndex);
    EXPECT_EQ(2, data->legsAnimIndex);
    EXPECT_TRUE(script.animations[data->legsAnimIndex].flags & ANIMFL_UNUSED);
    const int run = AnimIndex(script, kPlayerRunAnim);
    ASSERT_NE(-1, run);
    EXPECT_EQ(1000, script.animations[run].duration);
    EXPECT_TRUE(script.animations[run].flags & ANIMFL_LOOPING);
    EXPECT_TRUE(script.animations[run].flags & ANIMFL_RUN);
    ASSERT_EQ(1, script.scriptAnims[0][ANIM_MT_RUN].numRules);
    EXPECT_EQ(run, script.scriptAnims[0][ANIM_MT_RUN].rules[0]->commands[0].animIndex[0]);
    ASSERT_EQ(1, script.scriptEvents[ANIM_ET_FIREWEAPON].numRules);
    EXPECT_EQ(AnimIndex(script, kPlayerFireAnim), script.scriptEvents[ANIM_ET_FIREWEAPON].rules[0]->commands[0].animIndex[0]);
}

// A map start whose folder lacks the script or the tree stops with the load's drop error.
TEST_F(PlayerAnimLoadTest, AMissingScriptOrTreeIsADropErrorOfTheMapStart)
{
    const struct {
        const char *file;
        const char *error;
    } cases[] = {
        {kPlayerAnimScriptPath, "\x15" "Couldn't load player animation script mp/playeranim.script\n"},
        {kPlayerAnimTreePath, "\x15" "unknown anim tree 'multiplayer'"},
    };
    for (const auto &c : cases) {
        // As a map change does: the running game goes down before the next one starts.
        ShutdownGame(1);
        const std::string path = GameFiles().Path() + "/" + c.file;
        const std::string text = GameFiles().Read(c.file);
        std::filesystem::remove(path);
        EXPECT_EQ(c.error, DropErrorOf([] { G_InitGame(kStartTime, 1234, 0, 0, 0); })) << c.file;
        GameFiles().Write(c.file, text);
    }
    ShutdownGame(1);
    G_InitGame(kStartTime, 1234, 0, 0, 0);
}

} // namespace
