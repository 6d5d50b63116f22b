// The server's aim along the weapon view: with iron sights the bullet direction follows the gun's
// sway; with a scope only the aim offset moves it.
#include <gtest/gtest.h>

#include <memory>

#include "bgame/bg_test_support.h"
#include "bgame/bg_user_cmd.h"
#include "game/g_local.h"
#include "game/g_weapon_recoil.h"
#include "game/g_weapon_view.h"
#include "support/weapon_scenario.h"

namespace {

class WeaponViewAimTest : public WeaponScenarioTest {
protected:
    void TearDown() override
    {
        G_ClearWeaponViewStates();
        G_ClearWeaponRecoilStates();
        WeaponScenarioTest::TearDown();
    }

    // The aim yaw after turning the aimed view by one degree in a 50 ms command.
    float AimYawAfterTurn(const char *name, const char *reticle)
    {
        const Weapon weapon = S().Register(name, {{"aimDownSight", "1"},
                                                  {"adsOverlayReticle", reticle},
                                                  {"adsSwayMaxAngle", "5"},
                                                  {"adsSwayLerpSpeed", "100"},
                                                  {"adsSwayYawScale", "1"}});
        auto client = std::make_unique<game_client_t>();
        client->ps = Ps();
        client->ps.clientNum = 3;
        client->ps.weapon = weapon;
        client->ps.fWeaponPosFrac = 1.0f;
        user_cmd_t cmd{};
        G_UpdateClientWeaponAim(client.get(), &cmd, 50);
        EXPECT_FLOAT_EQ(0.0f, client->aimAngles[1]) << "no sway before a turn";
        client->ps.viewangles[1] = 1.0f;
        G_UpdateClientWeaponAim(client.get(), &cmd, 50);
        const float aimed = client->aimAngles[1];
        // A client connecting into the slot starts with the gun at rest.
        G_ResetClientWeaponView(3);
        G_UpdateClientWeaponAim(client.get(), &cmd, 50);
        EXPECT_FLOAT_EQ(1.0f, client->aimAngles[1]);
        return aimed;
    }
};

} // namespace

TEST_F(WeaponViewAimTest, IronSightsFireAlongTheSwayingGunAndAScopeAlongTheView)
{
    const float iron = AimYawAfterTurn("w_view_iron", "none");
    EXPECT_NEAR(1.0f - 1.0f / 3.0f, iron, 1e-3f) << "the gun lags a third of the turn";
    EXPECT_FLOAT_EQ(1.0f, AimYawAfterTurn("w_view_scope", "crosshair"));
}
