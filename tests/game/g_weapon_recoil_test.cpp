// The server's recoil of a fire event: the shared recoil of the weapon from the client's stored
// values turns the view; other events leave it.
#include <gtest/gtest.h>

#include <memory>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_random.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapon_aim.h"
#include "game/g_local.h"
#include "game/g_weapon_recoil.h"
#include "support/weapon_scenario.h"

namespace {

class WeaponRecoilTest : public WeaponScenarioTest {
protected:
    void TearDown() override
    {
        G_ClearWeaponRecoilStates();
        WeaponScenarioTest::TearDown();
    }
};

} // namespace

TEST_F(WeaponRecoilTest, FireEventsKickTheViewByTheSharedRecoil)
{
    const Weapon rifle = S().Register("w_recoil", {{"clipSize", "30"},
                                                  {"fireTime", "0.1"},
                                                  {"hipViewKickPitchMin", "1"},
                                                  {"hipViewKickPitchMax", "2"},
                                                  {"hipViewKickYawMin", "-1"},
                                                  {"hipViewKickYawMax", "1"}});
    S().Hold(rifle, 30, 0);
    auto client = std::make_unique<game_client_t>();
    client->ps = Ps();
    client->ps.clientNum = 3;

    G_ApplyWeaponRecoilEvent(client.get(), EV_RELOAD);
    EXPECT_EQ(0.0f, client->ps.delta_angles[0]) << "not a fire event";

    // What the shared code gives for the same shot, seed and stored values.
    float gunKick[2] = {0.0f, 0.0f};
    vec3_t expected;
    int lastKick = 0;
    float reduction = 0.0f;
    int32_t seed = client->ps.commandTime;
    BG_SeedRandom(&seed);
    BG_CalcWeaponRecoil(&client->ps, gunKick, expected, &lastKick, true, &reduction, &seed);

    G_ApplyWeaponRecoilEvent(client.get(), EV_FIRE_WEAPON);
    EXPECT_EQ(expected[0], client->ps.delta_angles[0]);
    EXPECT_EQ(expected[1], client->ps.delta_angles[1]);
    EXPECT_LE(client->ps.delta_angles[0], -1.0f);
    const WeaponRecoilState *state = G_GetWeaponRecoilState(3);
    EXPECT_EQ(client->ps.commandTime, state->lastKickTime);
    EXPECT_EQ(expected[0], state->viewKick[0]);
}
