// The server's player model: the held weapon's world model goes on the bone the client's body
// puts it on, so that both sides trace and draw it at the same place.
#include <gtest/gtest.h>

#include "bgame/bg_dvars.h"
#include "bgame/bg_player_model.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_player_model.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/engine_env.h"
#include "xanim/xmodel.h"

namespace {

TEST(GamePlayerModelTest, TheHeldWeaponSitsOnTheClientsBoneForItsKind)
{
    EngineEnv_InitCore();
    BG_RegisterDvars();
    const unsigned int right = SL_GetString(Dvar_GetString(bg_weaponrightbone), 0);
    const unsigned int inHand = SL_GetString("tag_inhand", 0);
    bgs_t hooks{};
    G_BindPlayerModelHooks(&hooks);
    XModel gun{};
    XModel *worlds[1] = {&gun};
    WeaponDef defs[3]{};
    WeaponVariantDef variants[3]{};
    const char *names[3] = {"g_pm_rifle_mp", "g_pm_frag_mp", "g_pm_item_grenade_mp"};
    // A rifle; an off-hand grenade; a grenade carried as an item.
    const int inventory[3] = {0, 1, 2};
    const int type[3] = {0, 1, 1};
    const unsigned int bone[3] = {right, inHand, right};
    const int first = BG_GetNumWeapons();
    for (int i = 0; i < 3; ++i) {
        defs[i].worldModel = worlds;
        defs[i].weaponType = type[i];
        defs[i].inventoryType = inventory[i];
        variants[i].szInternalName = names[i];
        variants[i].weapDef = &defs[i];
        clientinfo_t ci{};
        ci.weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&variants[i]));
        DObjModel models[BG_MAX_PLAYER_MODELS] = {};
        ASSERT_EQ(2, hooks.addHeldWeaponModel(models, 1, &ci, 0)) << names[i];
        EXPECT_EQ(&gun, models[1].model);
        EXPECT_EQ(bone[i], models[1].boneName) << names[i];
    }
    for (int i = 0; i < 3; ++i)
        bg_weaponVariantDefs[first + i] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
    SL_RemoveRefToString(right);
    SL_RemoveRefToString(inHand);
}

} // namespace
