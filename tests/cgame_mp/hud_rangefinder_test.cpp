// The rangefinder in the room map: its trace along the view finds the range to what it meets and
// tells targets (enemy players and vehicles) from teammates, hidden players and other things; a
// point the view cannot see drops the lock.
#include <gtest/gtest.h>

#include <optional>

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "support/bsp_writer.h"
#include "support/engine_test_env.h"
#include "universal/com_vector.h"

namespace {

// A box packed as the server does for -16..16 by -16..16 by 0..32 (one unit larger each side).
constexpr int kCrateSolid = 17 | 2 << 8 | 65 << 16;
// A vehicle's box: a cube 17 units to each side around the height 16.
constexpr int kVehicleSolid = 17 | (128 + 16) << 8;
constexpr int kSelf = 5;

class RangefinderTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        BspMapBuilder map = BspMapBuilder::Room();
        Vec3Set(map.models[0].mins, -4096.0f, -4096.0f, -16.0f);
        Vec3Set(map.models[0].maxs, 4096.0f, 4096.0f, 144.0f);
        m_scope.emplace();
        m_scope->LoadMap(map.Write());
        CG_ClearEntityCollWorld(0);
        CG_SetCollTreeLocalClient(0);
        // The view weapon carries a rangefinder and is fully aimed down the sight.
        m_savedDefault = bg_weaponVariantDefs[0];
        m_variant = *BG_GetWeaponVariantDef(Weapon{0});
        m_variant.attachments = nullptr;
        m_variant.defaultAttachmentMask |= 1u << CG_ATTACHMENT_RANGEFINDER;
        bg_weaponVariantDefs[0] = &m_variant;
        CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
        cg.nextSnap = &cg.activeSnapshots[0];
        cg.time = 5000;
        cg.predictedPlayerState.clientNum = kSelf;
        cg.predictedPlayerState.fWeaponPosFrac = 1.0f;
        cg.clientinfo[kSelf].infoValid = 1;
        cg.clientinfo[kSelf].team = 1;
        Look(-100.0f, 1.0f);
        CG_ResetRangefinder(0);
    }
    void TearDown() override
    {
        bg_weaponVariantDefs[0] = m_savedDefault;
        CG_ClearWeaponScreens();
        CG_FreeLocalClientRecords();
        m_scope.reset();
    }
    // The view at (x, 50, 16), looking along +x (forward 1) or -x (forward -1), 90 degrees wide.
    static void Look(float x, float forward)
    {
        cg_refdef_t &refdef = CG_GetLocalClientGlobals(0)->refdef;
        Vec3Set(refdef.vieworg, x, 50.0f, 16.0f);
        Vec3Set(refdef.viewaxis[0], forward, 0.0f, 0.0f);
        Vec3Set(refdef.viewaxis[1], 0.0f, forward, 0.0f);
        Vec3Set(refdef.viewaxis[2], 0.0f, 0.0f, 1.0f);
        refdef.tanHalfFovX = 1.0f;
        refdef.tanHalfFovY = 0.75f;
        refdef.x = 0;
        refdef.y = 0;
        refdef.width = 640;
        refdef.height = 480;
    }
    // A box entity standing at x = 66 in the view's path; its near face is at x = 50 (49 for a
    // vehicle), 150 units from the view. A player's entity is a box here too: the rangefinder
    // takes its team from the client information.
    static centity_t *Place(int entityNum, int eType)
    {
        centity_t *cent = CG_GetEntity(0, entityNum);
        cent->nextState.number = entityNum;
        cent->nextState.eType = static_cast<int16_t>(eType);
        const bool vehicle = eType == ET_VEHICLE || eType == ET_VEHICLE_CORPSE;
        cent->nextState.solid = vehicle ? kVehicleSolid : kCrateSolid;
        Vec3Set(cent->pose.origin, 66.0f, 50.0f, 0.0f);
        CG_LinkEntity(0, entityNum);
        return cent;
    }

    std::optional<BspLoadScope> m_scope;
    WeaponVariantDef *m_savedDefault = nullptr;
    WeaponVariantDef m_variant = {};
};

TEST_F(RangefinderTest, TheRangeIsInFeetAndOnlyEnemyPlayersAndVehiclesAreTargets)
{
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
    const CgRangefinder *finder = CG_GetRangefinder(0);
    // Nothing on the path: the room's east wall is 18 feet away.
    CG_UpdateRangefinder(0);
    EXPECT_EQ(18, finder->range);
    EXPECT_FALSE(finder->targetFound);
    EXPECT_FALSE(finder->locked);

    struct Case {
        const char *what;
        int entityNum;
        int eType;
        int team;        // the client info's or the vehicle's team nibble
        int owner;       // the owner index of the entity's team word
        bool hiddenPerk; // the player has the perk that hides its name
        int localTeam;
        bool target;
    };
    const Case cases[] = {
        {"an enemy player", 3, ET_GENERAL, 2, 0, false, 1, true},
        {"a teammate", 3, ET_GENERAL, 1, 0, false, 1, false},
        {"an enemy with the hiding perk", 3, ET_GENERAL, 2, 0, true, 1, false},
        {"anyone without teams", 3, ET_GENERAL, 0, 0, false, 0, true},
        {"anyone while spectating", 3, ET_GENERAL, 2, 0, false, 9, false},
        {"an enemy vehicle", 100, ET_VEHICLE, 2, 0, false, 1, true},
        {"a friendly vehicle", 100, ET_VEHICLE, 1, 0, false, 1, false},
        {"an enemy vehicle's wreck", 100, ET_VEHICLE_CORPSE, 2, 0, false, 1, true},
        {"some other entity past the clients", 102, ET_GENERAL, 2, 0, false, 1, false},
    };
    for (const Case &c : cases) {
        CG_ResetRangefinder(0);
        cg.clientinfo[kSelf].team = c.localTeam;
        centity_t *cent = Place(c.entityNum, c.eType);
        cent->nextState.lerp.faction.teamAndOwnerIndex = static_cast<uint8_t>((c.owner << 4) | (c.team & 0xF));
        if (c.entityNum < CG_MAX_CLIENTS) {
            cg_client_info_t &info = cg.clientinfo[c.entityNum];
            info.infoValid = 1;
            info.team = c.team;
            info.perks[1] = c.hiddenPerk ? 1u << (42 - 32) : 0u;
        }
        CG_UpdateRangefinder(0);
        // The box's face is 150 units away: 12 feet.
        EXPECT_EQ(12, finder->range) << c.what;
        EXPECT_EQ(c.target, finder->targetFound) << c.what;
        EXPECT_EQ(c.target, finder->locked) << c.what;
        if (c.target) {
            EXPECT_EQ(cg.time, finder->lockStartTime) << c.what;
        }
        CG_UnlinkEntity(0, c.entityNum);
        cent->nextState = {};
        if (c.entityNum < CG_MAX_CLIENTS)
            cg.clientinfo[c.entityNum] = {};
    }
    cg.clientinfo[kSelf].team = 1;

    // Not fully aimed down the sight: the update only drops the lock.
    centity_t *enemy = Place(100, ET_VEHICLE);
    enemy->nextState.lerp.faction.teamAndOwnerIndex = 2;
    CG_UpdateRangefinder(0);
    ASSERT_TRUE(finder->locked);
    cg.predictedPlayerState.fWeaponPosFrac = 0.5f;
    ++cg.time;
    CG_UpdateRangefinder(0);
    EXPECT_FALSE(finder->locked);
    cg.predictedPlayerState.fWeaponPosFrac = 1.0f;
    CG_UnlinkEntity(0, 100);
}

TEST_F(RangefinderTest, APointTheViewCannotSeeDropsTheLockAndKeepsTheRange)
{
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
    const CgRangefinder *finder = CG_GetRangefinder(0);
    centity_t *enemy = Place(100, ET_VEHICLE);
    enemy->nextState.lerp.faction.teamAndOwnerIndex = 2;
    CG_UpdateRangefinder(0);
    ASSERT_TRUE(finder->locked);
    ASSERT_EQ(12, finder->range);
    // The view leaves the room backwards and looks away into the void: the trace meets nothing,
    // so the last point stays the box's face, now behind the view.
    Look(-5000.0f, -1.0f);
    ++cg.time;
    CG_UpdateRangefinder(0);
    EXPECT_FALSE(finder->locked);
    EXPECT_EQ(12, finder->range) << "an unseen point gives no new range";
    EXPECT_NEAR(49.0f, finder->lastEnd[0], 0.2f);
}

} // namespace
