// The riot shield on the server: the shield model follows the weapon in hand (left hand) or the
// held one (back), planting turns the shield in hand into an item only its owner sees, and the
// placement builtin answers with the test's result.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "game/g_riotshield.h"
#include "game/g_scr_const.h"
#include "game/g_builtin_test_support.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "riotshield/bg_riotshield.h"
#include "support/game_test_model.h"
#include "support/game_test_weapons.h"

namespace {

// Each test starts with a player in client slot 2 who has the rifle in hand and the shield in held
// slot 1. Tests change what is in hand by writing Ps().weapon and call the shield code directly or
// through a builtin. The weapons and models sit in optionals, so they are built in SetUp and
// destroyed in ReleaseTestData instead of with the fixture.
class RiotShieldServerTest : public GameBuiltinTest {
protected:
    void SetUp() override
    {
        GameBuiltinTest::SetUp();
        m_weapons.emplace();
        m_shield = m_weapons->Register("test_riotshield_mp", {{"weaponType", "riotshield"},
                                                              {"inventoryType", "primary"},
                                                              {"clipSize", "1"},
                                                              {"maxAmmo", "1"},
                                                              {"clipOnly", "1"}});
        // The models take their names from the dvars, so the G_ModelIndex calls below look up the
        // same names.
        m_carryModel.emplace(Dvar_GetString(riotshield_carry_model));
        m_stowedModel.emplace(Dvar_GetString(riotshield_stowed_model));
        // level.initializing is raised just for the two index lookups and lowered again before a
        // test body runs.
        level.initializing = 1;
        m_carry = G_ModelIndex(Dvar_GetString(riotshield_carry_model));
        m_stowed = G_ModelIndex(Dvar_GetString(riotshield_stowed_model));
        level.initializing = 0;
        // The rifle comes first, so it is the weapon in hand; the shield lands in heldWeapons[1],
        // the slot the first test clears.
        m_player = Player({m_weapons->rifle, m_shield});
    }
    void ReleaseTestData() override
    {
        m_weapons.reset();
        m_carryModel.reset();
        m_stowedModel.reset();
    }

    // Fills entity 2 and its client directly, without a connect. The list must hold at least one
    // weapon, because its first element is read for the weapon in hand.
    game_entity_t *Player(std::initializer_list<int> weapons)
    {
        game_entity_t *ent = &g_entities[2];
        ent->r.inuse = 1;
        ent->client = &g_clients[2];
        ent->health = 100;
        ent->s.number = 2;
        game_client_t *client = ent->client;
        client->sess.connected = CON_CONNECTED;
        client->sess.sessionState = SESS_STATE_PLAYING;
        client->ps.clientNum = 2;
        // An x that is not zero lets the planting test tell that the item was put at the player's
        // position.
        client->ps.origin[0] = 64.0f;
        int slot = 0;
        for (int weapon : weapons)
            client->ps.heldWeapons[slot++].weapon = BG_MakeWeapon(weapon);
        client->ps.weapon = BG_MakeWeapon(*weapons.begin());
        return ent;
    }
    player_state_t &Ps() { return m_player->client->ps; }

    std::optional<GameTestWeapons> m_weapons;
    std::optional<GameTestModel> m_carryModel;
    std::optional<GameTestModel> m_stowedModel;
    int m_shield = 0;
    int m_carry = 0;
    int m_stowed = 0;
    game_entity_t *m_player = nullptr;
};

} // namespace

TEST_F(RiotShieldServerTest, ShieldModelHangsOnTheBackUntilTheShieldIsInHand)
{
    EXPECT_EQ(scr_const.tag_stowed_back, G_RefreshRiotShieldAttachment(m_player));
    EXPECT_EQ(m_stowed, m_player->attachModelNames[0]);
    EXPECT_TRUE(Ps().otherFlags & OTHER_FLAG_RIOTSHIELD);

    // Only the weapon in hand changes and the shield keeps its held slot, so the refresh has to
    // replace the stowed model. Carry in slot 0 with slot 1 empty shows it was not just added.
    Ps().weapon = BG_MakeWeapon(m_shield);
    EXPECT_EQ(scr_const.tag_weapon_left, G_RefreshRiotShieldAttachment(m_player));
    EXPECT_EQ(m_carry, m_player->attachModelNames[0]);
    EXPECT_EQ(0, m_player->attachModelNames[1]) << "the stowed model came off";

    // Both writes are needed to take the shield away: the held slot still lists it and the weapon
    // in hand still names it. The refresh then returns no tag and clears the model and the flag.
    Ps().heldWeapons[1].weapon = Weapon{};
    Ps().weapon = BG_MakeWeapon(m_weapons->rifle);
    EXPECT_EQ(0u, G_RefreshRiotShieldAttachment(m_player));
    EXPECT_EQ(0, m_player->attachModelNames[0]);
    EXPECT_FALSE(Ps().otherFlags & OTHER_FLAG_RIOTSHIELD);
}

TEST_F(RiotShieldServerTest, PlantingDropsTheShieldAsAnItemOnlyItsOwnerSees)
{
    game_entity_t *planted = G_Spawn();
    planted->s.eType = ET_SCRIPTMOVER;
    // A script mover with flag 0x1 is what G_EntityIsDeployedRiotshield accepts here. The yaw of
    // 90 is set so that it can be recognised on the item later.
    planted->s.lerp.u.scriptMover.flags = 0x1;
    planted->r.currentAngles[1] = 90.0f;
    EXPECT_TRUE(G_EntityIsDeployedRiotshield(planted));
    // The player does hold the shield, but the rifle is in hand, and that is enough for a null
    // result.
    EXPECT_EQ(nullptr, G_DeployRiotShield(m_player, planted)) << "no shield in hand";

    const Weapon shield = BG_MakeWeapon(m_shield);
    Ps().weapon = shield;
    // The variant is stored in the held entry, which planting removes, so the item has to receive
    // it during the call; it comes back below as weaponModel 1.
    BG_GetHeldWeapon(&Ps(), shield)->modelVariant = 1;
    game_entity_t *item = G_DeployRiotShield(m_player, planted);
    ASSERT_NE(nullptr, item);
    // The owner is client 2, so 1u << 2 is 4 and the mask is 0xFFFFFFFB: a set bit hides the item
    // from that client, and only bit 2 is clear.
    EXPECT_EQ(~(1u << 2), item->s.clientMask[0]);
    // Position and facing have different sources: x is the player's 64, while the yaw of 90 is the
    // planted entity's.
    EXPECT_EQ(64.0f, item->r.currentOrigin[0]);
    EXPECT_EQ(20.0f, item->r.currentOrigin[2]);
    EXPECT_EQ(90.0f, item->r.currentAngles[1]);
    EXPECT_TRUE(item->s.lerp.eFlags & 0x20);
    EXPECT_EQ(1, item->s.weaponModel);
    EXPECT_EQ(m_shield, BG_GetWeaponIndex(item->s.weapon));
    EXPECT_EQ(m_shield, BG_GetWeaponIndex(planted->s.weapon));
    EXPECT_EQ(item->s.renderOptions, planted->s.renderOptions);
    EXPECT_TRUE(planted->takedamage);
    EXPECT_EQ(300, planted->health);
    EXPECT_EQ(300, planted->maxhealth);
    EXPECT_EQ(nullptr, BG_GetHeldWeapon(&Ps(), shield)) << "the owner lets go of it";
    EXPECT_FALSE(G_EntityIsDeployedRiotshield(item));
}

TEST_F(RiotShieldServerTest, BuiltinsPlaceAndPlantThroughTheShieldCode)
{
    vec3_t origin, angles;
    // The direct call supplies the expected answer, so the test holds whether or not the spot
    // allows placement. The builtin must report the same result, and an origin only when it is
    // allowed.
    const bool allowed = BG_RiotShieldPlacementTest(&Ps(), origin, angles, PMOVE_HANDLER_SERVER, false);
    const Result placement = Method(m_player->s.number, "canplaceriotshield", {S("plain")});
    EXPECT_EQ("", placement.error);
    EXPECT_EQ(allowed, placement.value.find("\"origin\"") != std::string::npos) << placement.value;
    EXPECT_NE(std::string::npos, placement.value.find("\"result\":" + std::to_string(allowed ? 1 : 0)))
        << placement.value;

    game_entity_t *planted = G_Spawn();
    // The planted entity is passed as its own owner; it has no client, so the builtin reports an
    // error.
    EXPECT_EQ("Owner entity is not a player", Error("deployriotshield", {E(planted->s.number), E(planted->s.number)}));
    // SetUp left the rifle in hand, and planting needs the shield there.
    Ps().weapon = BG_MakeWeapon(m_shield);
    const Result item = Function("deployriotshield", {E(m_player->s.number), E(planted->s.number)});
    EXPECT_EQ("", item.error);
    EXPECT_EQ("entity", item.value);
    EXPECT_EQ(300, planted->health);
}
