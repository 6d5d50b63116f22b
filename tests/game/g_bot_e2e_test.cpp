// End to end on the server thread: a map with a chain of path nodes, two bots added as
// addtestclient adds them, spawned by the test; one is given a goal 300 units down the chain and
// the attack flag. Over the following server frames the bot's own think walks it along the path
// until its goal is notified, fires its rifle (fire events, a falling clip) and the server keeps
// running its frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/g_bot.h"
#include "game/g_bot_goals.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/path_test_map.h"
#include "support/weapon_def_writer.h"

namespace {

constexpr int kNodes = 6;
constexpr float kSpacing = 64.0f;
constexpr float kStartX = -200.0f;
constexpr float kGoalDistance = 300.0f;
constexpr int kMaxFrames = 200;

std::vector<std::string> s_goalNotifies;
unsigned int s_goalName;

void RecordGoal(unsigned int, unsigned int stringValue)
{
    if (stringValue != s_goalName)
        return;
    const VariableValue *top = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
    s_goalNotifies.push_back(top->type == VAR_STRING ? SL_ConvertToString(top->u.stringValue) : "");
}

// A chain of nodes along +x from kStartX, each linked to its neighbours.
std::vector<uint8_t> BuildMap()
{
    std::vector<PathTestNode> nodes(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        nodes[static_cast<size_t>(i)].origin[0] = kStartX + kSpacing * static_cast<float>(i);
        nodes[static_cast<size_t>(i)].origin[2] = 8.0f;
    }
    const std::vector<uint8_t> lump = PathLump_Build(PathLump_Chain(kNodes, kSpacing));
    return PathTestMap_Build(PathTestMap_EntityText(nodes), &lump);
}

// An automatic rifle from its weapon file, held with a full clip as the bot's wanted weapon.
Weapon GiveRifle(int clientNum)
{
    static WeaponFullDef rifle;
    BG_InitWeaponFullDef(&rifle);
    const std::string text = WeaponDef_WeaponFile({{"clipSize", "30"}, {"fireTime", "0.1"}, {"fireType", "Full Auto"}});
    EXPECT_TRUE(BG_ParseWeaponFileBuffer(&rifle, "bot_e2e_rifle_mp", text.data(), static_cast<int>(text.size())));
    const Weapon weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&rifle.weapVariantDef));
    player_state_t *ps = &g_entities[clientNum].client->ps;
    ps->heldWeapons[0].weapon = weapon;
    ps->ammoInClip[0] = 30;
    ps->ammoNotInClip[0] = 60;
    ps->weapon = weapon;
    Bot_GetRecord(clientNum)->wantedWeapon = weapon;
    return weapon;
}

TEST(BotEndToEnd, TwoAddedBotsJoinAndOneWalksItsPathToItsGoalFiringOnTheWay)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithMap(fs, BuildMap(), true);
        // addtestclient's server half, twice: each bot connects through the connect path.
        game_entity_t *walker = SV_AddTestClient();
        ASSERT_NE(nullptr, walker);
        RunServerFrame();
        game_entity_t *other = SV_AddTestClient();
        ASSERT_NE(nullptr, other);
        ASSERT_NE(walker, other);
        const int walkerNum = walker->s.number;
        ASSERT_TRUE(svs.clients[walkerNum].bIsTestClient);
        ASSERT_EQ(CS_ACTIVE, svs.clients[walkerNum].header.state);
        ASSERT_EQ(CS_ACTIVE, svs.clients[other->s.number].header.state);
        RunServerFrame();

        const vec3_t start = {kStartX, 0.0f, 0.0f};
        const vec3_t aside = {kStartX, 200.0f, 0.0f};
        SpawnPlayer(walkerNum, start);
        SpawnPlayer(other->s.number, aside);
        // The game type's spawn gives the health.
        walker->health = 100;
        other->health = 100;
        GiveRifle(walkerNum);
        // The walker's script object hears its goal's notifies.
        const unsigned int object = GetEntityId(SCRIPTINSTANCE_SERVER, walkerNum, 0, 0);
        Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, object);
        s_goalName = SL_GetString("walk_goal", 0);
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = RecordGoal;

        // A record that never had a path counts its last clear at time 0: plans start after 500 ms.
        while (level.time < 600)
            RunServerFrame();
        const vec3_t goal = {kStartX + kGoalDistance, 0.0f, 0.0f};
        ASSERT_TRUE(Bot_AddGoal(&svs.clients[walkerNum], goal, nullptr, 32.0f, 1, s_goalName));
        Bot_GetRecord(walkerNum)->flags |= BOT_FLAG_ALLOW_ATTACK;

        const player_state_t *ps = &walker->client->ps;
        int fireEvents = 0;
        int lowestClip = ps->ammoInClip[0];
        float farthest = start[0];
        float widest = 0.0f; // the largest step off the line of nodes
        int lastSequence = ps->predictableEventSequence;
        int frames = 0;
        for (; frames < kMaxFrames && s_goalNotifies.empty(); ++frames) {
            RunServerFrame();
            for (int seq = lastSequence; seq < ps->predictableEventSequence; ++seq)
                fireEvents += ps->predictableEvents[seq & (MAX_PS_EVENTS - 1)] == EV_FIRE_WEAPON;
            lastSequence = ps->predictableEventSequence;
            lowestClip = std::min(lowestClip, ps->ammoInClip[0]);
            farthest = std::max(farthest, ps->origin[0]);
            widest = std::max(widest, std::fabs(ps->origin[1]));
        }
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        ASSERT_FALSE(s_goalNotifies.empty()) << "walked to x = " << farthest << " in " << frames << " frames; health " << walker->health << " team "
        << walker->client->sess.cs.team << " archive " << walker->client->sess.archiveTime << " goal "
        << (Bot_GetActiveGoal(Bot_GetRecord(walkerNum)) != nullptr) << " fire " << fireEvents;
        EXPECT_EQ("goal", s_goalNotifies[0]);
        EXPECT_NEAR(goal[0], ps->origin[0], 32.0f);
        EXPECT_LT(widest, 32.0f) << "the bot keeps to its path";
        EXPECT_GT(fireEvents, 0);
        EXPECT_LT(lowestClip, 30);
        // The server goes on with both bots.
        const int time = svs.time;
        for (int i = 0; i < 5; ++i)
            RunServerFrame();
        EXPECT_EQ(time + 5 * SV_FRAME_MSEC, svs.time);
        EXPECT_EQ(CS_ACTIVE, svs.clients[other->s.number].header.state);
        Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, object);
        SL_RemoveRefToString(s_goalName);
    });
}

} // namespace
