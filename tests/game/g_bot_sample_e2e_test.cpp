// End to end on the server thread with the sample game's own scripts and weapons on each sample
// map with its roaming nodes: the game type adds two bots, spawns them with the rifle and lets
// them roam and fight. Over 10 s of server frames a bot walks away from where it spawned, turns
// its view onto the other when it sees it, and fires (its rifle's clip runs down).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/path_test_map.h"
#include "support/sample_game_scripts.h"
#include "support/sample_map.h"

namespace {

constexpr int kBots = 2;
// Ten seconds of game time counted in server frames; at 50 ms a frame this is 200.
constexpr int kFrames = 10 * 1000 / SV_FRAME_MSEC;
// Used both ways: the view must leave its spawn yaw by more than this and come within this of the
// other bot.
constexpr float kFacingDegrees = 10.0f;

// The map's nodes as the path lump of the loose map stores them.
std::vector<uint8_t> RoamLump(const char *map)
{
    // Links name their target by its index in this list, so the graph must receive the nodes in
    // the same order, one for one.
    const std::vector<SampleMapNode> nodes = SampleMap_RoamNodes(map);
    PathLumpGraph graph;
    for (size_t i = 0; i < nodes.size(); ++i) {
        PathLumpNode node;
        for (int neighbour : nodes[i].neighbours)
            node.links.push_back({static_cast<uint16_t>(neighbour), 0, SampleMap_NodeDistance(nodes, i, neighbour)});
        graph.nodes.push_back(node);
    }
    return PathLump_Build(graph);
}

float YawTo(const float *from, const float *to)
{
    // The result lies in -180 to 180 degrees; a target straight along +y gives 90.
    return std::atan2(to[1] - from[1], to[0] - from[0]) * 180.0f / static_cast<float>(M_PI);
}

float AngleBetween(float a, float b)
{
    // Takes the shorter way round, whatever turn the angles are on: 350 and 10 differ by 340,
    // which becomes 20, and 730 against 0 becomes 10.
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

bool IsLivingBot(int num)
{
    // The client pointer is tested before the session state is read through it, since a slot's
    // entity may have no client yet.
    const game_entity_t *ent = &g_entities[num];
    return svs.clients[num].bIsTestClient && ent->client && ent->health > 0 &&
           ent->client->sess.sessionState == SESS_STATE_PLAYING;
}

class SampleBotEndToEnd : public ::testing::TestWithParam<const char *> {};

TEST_P(SampleBotEndToEnd, ABotRoamsTurnsOntoTheOtherAndFires)
{
    const char *map = GetParam();
    InChild([map] {
        for (const GameScriptFile &file : SampleGameScripts_GameType())
            GameScriptTree_Override(file);
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto &[name, text] : SampleGame_WeaponFiles())
            files.emplace_back("main_shared/weapons/mp/" + name, text);
        const std::vector<uint8_t> lump = RoamLump(map);
        FilesTestFileSystem fs;
        // The last argument sets the server's values; scr_bots = 2 is what fills slots 0 and 1,
        // which the loop below watches.
        StartServerWithMapAndFiles(fs, SampleMap_Build(SampleMap_NodeEntities(map), &lump, map), files, [] {
            EngineEnv_SetInt("scr_bots", kBots);
            EngineEnv_SetInt("scr_dm_scorelimit", 1000);
        });
        const int rifle = BG_FindWeaponIndexForName(kSampleRifle);
        // Index 0 means that no weapon was found, so the rifle must have a positive one.
        ASSERT_GT(rifle, 0);
        const Weapon weapon = BG_MakeWeapon(rifle);

        bool spawned = false;
        float spawnOrigin[3] = {};
        float spawnYaw = 0.0f;
        float farthest = 0.0f;
        bool turnedOntoOther = false;
        // Both start values lie outside any real clip, so the first reading replaces them. If the
        // rifle is never seen in hand, fullClip stays -1 and the check for 30 fails.
        int fullClip = -1;
        int lowestClip = 1 << 30;
        for (int frame = 0; frame < kFrames; ++frame) {
            RunServerFrame();
            // Frames in which either bot is dead or not yet playing measure nothing.
            if (!IsLivingBot(0) || !IsLivingBot(1))
                continue;
            const game_entity_t *bot = &g_entities[0];
            const player_state_t *ps = &bot->client->ps;
            // The first frame with both bots alive fixes the origin and yaw that later frames are
            // compared with.
            if (!spawned) {
                spawned = true;
                std::copy(bot->r.currentOrigin, bot->r.currentOrigin + 3, spawnOrigin);
                spawnYaw = ps->viewangles[1];
            }
            const float dx = bot->r.currentOrigin[0] - spawnOrigin[0];
            const float dy = bot->r.currentOrigin[1] - spawnOrigin[1];
            // Horizontal distance only, and the largest seen, so a bot that roams back to its
            // start still counts as having walked.
            farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy));
            const float toOther = YawTo(bot->r.currentOrigin, g_entities[1].r.currentOrigin);
            // Facing the other bot is not enough: the first condition rules out a bot that merely
            // spawned looking that way.
            if (AngleBetween(ps->viewangles[1], spawnYaw) > kFacingDegrees &&
                AngleBetween(ps->viewangles[1], toOther) < kFacingDegrees)
                turnedOntoOther = true;
            // The cast is there because BG_GetHeldWeapon takes a non-const pointer. The clip is
            // read only while the bot holds the rifle.
            if (BG_GetHeldWeapon(const_cast<player_state_t *>(ps), weapon)) {
                const int clip = BG_GetAmmoInClip(ps, weapon);
                fullClip = std::max(fullClip, clip);
                lowestClip = std::min(lowestClip, clip);
            }
        }
        // Without a spawn the figures below are still their start values, so the test stops here.
        ASSERT_TRUE(spawned);
        EXPECT_GT(farthest, 32.0f) << "the bot walked from its spawn point";
        EXPECT_TRUE(turnedOntoOther);
        EXPECT_EQ(30, fullClip);
        EXPECT_LT(lowestClip, fullClip) << "the bot fired";
    });
}

// The map's name becomes the suffix of the test's name, and GoogleTest accepts only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(SampleMaps, SampleBotEndToEnd, ::testing::ValuesIn(kSampleMapNames),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
