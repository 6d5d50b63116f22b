// A turret's model instance animates over its own tree of the weapon's idle and fire animations
// ("MG42"); the tree goes with the instance, and a turret whose weapon lists no animations is
// drawn without one.
#include <gtest/gtest.h>

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_main.h"
#include "qcommon/com_dobj.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"
#include "support/player_anim_files.h"
#include "support/vehicle_test_model.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

// Registers two turret weapons that share one definition, one listing idle and fire animations and
// one listing none, and checks the tree each turret entity gets when its model instance is made.
// Turret prepares the entity's state, and CG_UpdateEntityDObj then builds the instance from it.
// The weapons go into global tables that point at fixture members, so TearDown has to take them
// out again. Instances are freed before the turret animations that their trees play over.
class CgTurretTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        XAnim_InitStrings();
        // The count before registering is the first index this fixture adds, and TearDown clears
        // from there on.
        m_first = BG_GetNumWeapons();
        m_anims[1] = kPlayerIdleAnim;
        m_anims[4] = kPlayerFireAnim;
        m_gun.szInternalName = "cgt_tree_turret";
        m_gun.weapDef = &m_gunDef;
        m_gun.szXAnims = m_anims;
        m_bare.szInternalName = "cgt_bare_turret";
        m_bare.weapDef = &m_gunDef;
        m_gunWeapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&m_gun));
        m_bareWeapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&m_bare));
    }
    void TearDown() override
    {
        // Both numbers are freed whatever the test did, even when it has already freed 80 itself.
        for (int entnum : {80, 81})
            CG_FreeEntityDObj(0, entnum);
        CG_FreeTurretAnims();
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        // Set back only after the loop, whose bound is the live weapon count. With m_first at 1,
        // for example, the last index returns to 0.
        bg_lastParsedWeaponIndex = m_first - 1;
    }
    centity_t *Turret(int number, Weapon weapon)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = ET_TURRET;
        cent->nextState.weapon = weapon;
        return cent;
    }

    CgHarness harness{CgHarness::Options{.localServer = false, .loadScripts = false}};
    VehicleTestModel model{{{"tag_aim", 0.0f, 0.0f, 10.0f}}, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf};
    // The unset slots stay null, so the weapon lists just the two names that SetUp fills in.
    const char *m_anims[WEAPON_VARIANT_STRING_LIST] = {};
    WeaponDef m_gunDef{};
    WeaponVariantDef m_gun{};
    // Its szXAnims stays null, the only difference from m_gun that matters to the tree.
    WeaponVariantDef m_bare{};
    Weapon m_gunWeapon{};
    Weapon m_bareWeapon{};
    int m_first = 0;
};

} // namespace

TEST_F(CgTurretTreeTest, ATurretAnimatesOverItsWeaponsIdleAndFireAnimations)
{
    centity_t *turret = Turret(80, m_gunWeapon);
    DObj *obj = CG_UpdateEntityDObj(0, 80, ET_TURRET, model.Get(), nullptr);
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(turret->tree, nullptr);
    EXPECT_EQ(DObjGetTree(obj), turret->tree);
    const XAnim_s *anims = XAnimGetAnims(turret->tree);
    // Two names are listed and the size is three, so the list holds one entry beyond the two
    // animations.
    EXPECT_EQ(XAnimGetAnimTreeSize(anims), 3u);
    // A second turret of the weapon shares the list and has its own tree.
    centity_t *second = Turret(81, m_gunWeapon);
    ASSERT_NE(CG_UpdateEntityDObj(0, 81, ET_TURRET, model.Get(), nullptr), nullptr);
    ASSERT_NE(second->tree, nullptr);
    EXPECT_NE(second->tree, turret->tree);
    // The same pointer, not an equal copy: the list is made once for the weapon, while the playing
    // state is kept per entity.
    EXPECT_EQ(XAnimGetAnims(second->tree), anims);
    // The tree goes with the instance.
    CG_FreeEntityDObj(0, 80);
    // The entity's pointer is cleared as well, so nothing is left pointing at the freed tree.
    EXPECT_EQ(turret->tree, nullptr);
}

TEST_F(CgTurretTreeTest, ATurretWhoseWeaponListsNoAnimationsIsDrawnWithoutATree)
{
    // Has to exist before the instance is made, since the message is printed during that call.
    EnginePrintCapture prints;
    centity_t *turret = Turret(80, m_bareWeapon);
    EXPECT_NE(CG_UpdateEntityDObj(0, 80, ET_TURRET, model.Get(), nullptr), nullptr);
    EXPECT_EQ(turret->tree, nullptr);
    // A default Weapon, so this turret has no weapon at all, unlike the one above, whose weapon
    // has no list. Both still get an instance.
    centity_t *unarmed = Turret(81, Weapon{});
    EXPECT_NE(CG_UpdateEntityDObj(0, 81, ET_TURRET, model.Get(), nullptr), nullptr);
    EXPECT_EQ(unarmed->tree, nullptr);
    EXPECT_TRUE(prints.Saw("Turret entity 80 has no animations of its weapon")) << prints.Text();
}
