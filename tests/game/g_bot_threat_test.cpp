// Bot senses and kick: the threat list and its order, the view-kick spring and grenade tosses
// out of reach.
#include "game/g_bot_test_support.h"

#include <cmath>

#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "game/g_bot_threat.h"
#include "game/g_weapon.h"
#include "qcommon/cm_world.h"
#include "support/bsp_writer.h"
#include "support/files_test_support.h"
#include "support/xmodel_writer.h"

namespace {

class BotThreatTest : public BotGameTest {};

TEST_F(BotThreatTest, AKickReturnsToZeroWithoutOvershootAndNeverPassesTenDegrees)
{
    Bot()->kickAngles[0] = 3.0f;
    float last = 3.0f;
    for (int frame = 0; frame < 100 && Bot()->kickAngles[0] != 0.0f; ++frame) {
        Bot_KickAngles(Bot());
        EXPECT_GE(Bot()->kickAngles[0], 0.0f);
        EXPECT_LE(Bot()->kickAngles[0], last);
        last = Bot()->kickAngles[0];
    }
    EXPECT_EQ(0.0f, Bot()->kickAngles[0]);
    EXPECT_EQ(0.0f, Bot()->kickVelocity[0]);
    Bot()->kickVelocity[1] = 5000.0f;
    // Stopped at 10 on the first step, then pulled back.
    Bot_KickAngles(Bot());
    EXPECT_LT(Bot()->kickAngles[1], 10.0f);
    EXPECT_GT(Bot()->kickAngles[1], 9.5f);
    EXPECT_LT(Bot()->kickVelocity[1], 0.0f);
}

TEST_F(BotThreatTest, ANearPlayerSortsBeforeAFarOneAndHiddenOrFriendlyOnesAreSkipped)
{
    game_entity_t *human = &g_entities[1];
    human->r.currentOrigin[0] = 500.0f;
    AddPlayer(2, false, 2, 45.0f, 20.0f); // within 55 units, facing value about 0.91
    AddPlayer(3, true, 1, 200.0f, 0.0f);  // a teammate
    game_entity_t *hidden = AddPlayer(4, false, 3, 300.0f, 0.0f);
    hidden->flags |= 0x20; // not a bot target
    bot_threat_t threats[8];
    const int count = Bot_GetThreats(Bot(), 0.5f, threats, 8);
    ASSERT_EQ(2, count);
    EXPECT_EQ(&g_entities[2], threats[0].ent);
    EXPECT_EQ(human, threats[1].ent);
    EXPECT_FLOAT_EQ(250000.0f, threats[1].distSq);
    // The list never holds more than its array.
    EXPECT_EQ(1, Bot_GetThreats(Bot(), 0.5f, threats, 1));
}

TEST_F(BotThreatTest, AStandingPlayerSeesAcrossTheOpenMap)
{
    const vec3_t eye = {0.0f, 0.0f, 60.0f};
    const vec3_t point = {100.0f, 0.0f, 60.0f};
    EXPECT_TRUE(Bot_SightCheck(eye, point, 0, 1));
}

// A map's static model blocks a bot's sight as a wall does, though no brush reports it.
TEST(BotSightTest, AStaticModelBlocksABotsSight)
{
    FilesTestFileSystem fs;
    fs.Begin({.looseFiles = true});
    XModelPartsWriter parts;
    parts.Root("tag_origin");
    XModelFileWriter model;
    model.Lod(0, 1000.0f, "crate_parts").CollLod(0);
    model.Surface(XModelQuadSurface({-8, 8, 0}, {-8, -8, 0}, {-8, -8, 16}, {-8, 8, 16}, 0));
    model.BoneBox({-8, -8, -8}, {8, 8, 8});
    fs.Write("main_shared/xmodelparts/crate_parts", parts.Bytes());
    fs.Write("main_shared/xmodel/crate", model.Bytes());
    {
        BspLoadScope scope;
        BspMapBuilder map = BspMapBuilder::Room();
        map.AddEntity({{"classname", "misc_model"}, {"model", "crate"}, {"origin", "-60 60 0"}});
        scope.LoadMap(map.Write());
        ASSERT_EQ(1u, cm.numStaticModels);
        // The crate's face looks along -x at x = -68, up to 16 above the floor.
        const vec3_t eye = {-100.0f, 60.0f, 8.0f};
        const vec3_t behind = {-20.0f, 60.0f, 8.0f};
        const vec3_t over = {-20.0f, 60.0f, 40.0f};
        EXPECT_FALSE(Bot_SightCheck(eye, behind, ENTITYNUM_NONE, ENTITYNUM_NONE));
        EXPECT_TRUE(Bot_SightCheck(eye, over, ENTITYNUM_NONE, ENTITYNUM_NONE));
    }
    fs.Stop();
}

TEST_F(BotThreatTest, APredictionRunsThePlayersVelocityForward)
{
    g_clients[1].ps.velocity[0] = 100.0f;
    vec3_t out;
    Bot_PredictPosition(&g_entities[1], out, 2);
    EXPECT_FLOAT_EQ(10.0f, out[0]);
}

TEST_F(BotThreatTest, AWeaponKickReachesOnlyALivingBot)
{
    const vec3_t kick = {-30.0f, 5.0f, 0.0f};
    Bot_ApplyWeaponKick(1, kick); // a human
    Bot_ApplyWeaponKick(0, kick);
    EXPECT_EQ(-30.0f, Bot()->kickVelocity[0]);
    Bot()->kickVelocity[0] = 0.0f;
    BotEnt()->health = 0;
    Bot_ApplyWeaponKick(0, kick);
    EXPECT_EQ(0.0f, Bot()->kickVelocity[0]);
}

TEST_F(BotThreatTest, AGrenadeOutOfReachStartsNoTossAndWaitsASecondBeforeTheNextTry)
{
    const Weapon frag = BG_MakeWeapon(m_weapons->Register(
        "bt_frag_mp", {{"weaponType", "grenade"}, {"inventoryType", "offhand"}, {"offhandClass", "Frag Grenade"},
                       {"projectileSpeed", "100"}, {"fuseTime", "3"}, {"clipSize", "2"}}));
    ASSERT_TRUE(G_GivePlayerWeapon(&BotPs(), frag, 0, 0));
    BG_SetAmmoInClip(&BotPs(), frag, 2);
    vec3_t target = {5000.0f, 0.0f, 0.0f};
    EXPECT_FALSE(Bot_ThrowGrenade(BotClient(), target, frag));
    EXPECT_EQ(level.time + 1000, Bot()->nextGrenadeTime);
    EXPECT_EQ(0, BG_GetWeaponIndex(Bot()->grenadeWeapon));
    // A reachable target within the second is not tried either.
    vec3_t near = {100.0f, 0.0f, 0.0f};
    EXPECT_FALSE(Bot_ThrowGrenade(BotClient(), near, frag));
    EXPECT_EQ(0.0f, near[2]);
    // A flight longer than the millisecond samples count (a weapon file's speed can ask for one).
    const vec3_t start = {0.0f, 0.0f, 60.0f};
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(Bot_TraceGrenadeArc(start, up, near, 1.0e7f, frag));
    EXPECT_FALSE(Bot_TraceGrenadeArc(start, up, near, 0.0f, frag));
}

TEST_F(BotThreatTest, AReachableTossHoldsTheGrenadeButtonWhileTheViewTurnsOntoIt)
{
    const Weapon frag = BG_MakeWeapon(m_weapons->Register(
        "bt_toss_mp", {{"weaponType", "grenade"}, {"inventoryType", "offhand"}, {"offhandClass", "Frag Grenade"},
                       {"projectileSpeed", "600"}, {"fuseTime", "3"}, {"clipSize", "2"}}));
    ASSERT_TRUE(G_GivePlayerWeapon(&BotPs(), frag, 0, 0));
    BG_SetAmmoInClip(&BotPs(), frag, 2);
    BotPs().viewHeightCurrent = 60.0f;
    vec3_t target = {150.0f, 0.0f, 60.0f};
    ASSERT_TRUE(Bot_ThrowGrenade(BotClient(), target, frag));
    EXPECT_EQ(frag.weaponData, Bot()->grenadeWeapon.weaponData);
    EXPECT_EQ(0.0f, target[2]); // aimed at the feet of the point
    const user_cmd_t cmd = Think();
    EXPECT_TRUE(cmd.buttons[0] & (BOT_BUTTON_FRAG | BOT_BUTTON_SECONDARY_OFFHAND));
    EXPECT_NE(0.0f, Bot()->aim.targetPitch);
}

} // namespace
