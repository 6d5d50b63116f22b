// Weapon definition questions through the builtin tables: ammo counts, names of unknown weapons,
// sounds by weapon value, attachments and the stowed weapon.
#include <string>

#include <gtest/gtest.h>

#include "game/g_builtin_test_support.h"
#include "game/g_guided_test_support.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_main.h"
#include "xanim/xmodel.h"

namespace {

// Value gives a builtin's result as text, with strings in quotes, so a returned \"none\" cannot be
// confused with a number or an undefined result. Error and Function are used where the call is
// expected to fail.
class WeaponQueryTest : public BuiltinCalls<GuidedMissileTest> {
protected:
    void SetUp() override
    {
        BuiltinCalls<GuidedMissileTest>::SetUp();
        // The ammo figures are small because they count clips, as ammoCountClipRelative asks. No
        // pickup sound or attachment is given, and later tests rely on their absence.
        m_rifle = Register("query_rifle_mp", {{"weaponType", "bullet"},
                                              {"weaponClass", "rifle"},
                                              {"inventoryType", "primary"},
                                              {"fireType", "Single Shot"},
                                              {"clipSize", "30"},
                                              {"startAmmo", "3"},
                                              {"maxAmmo", "4"},
                                              {"ammoCountClipRelative", "1"},
                                              {"fireSound", "wpn_rifle_fire"}});
    }
    Weapon m_rifle{};
};

// The builtins answer in rounds: 3 clips of 30 make 90 at the start and 4 clips make 120 at most.
// The clip size itself is not scaled.
TEST_F(WeaponQueryTest, AmmoOfAClipRelativeWeaponCountsInClips)
{
    EXPECT_EQ("90", Value("weaponstartammo", {S("query_rifle_mp")}));
    EXPECT_EQ("120", Value("weaponmaxammo", {S("query_rifle_mp")}));
    EXPECT_EQ("30", Value("weaponclipsize", {S("query_rifle_mp")}));
    EXPECT_EQ("1", Value("weaponissemiauto", {S("query_rifle_mp")}));
    EXPECT_EQ("\"bullet\"", Value("weapontype", {S("query_rifle_mp")}));
    EXPECT_EQ("\"primary\"", Value("weaponinventorytype", {S("query_rifle_mp")}));
    EXPECT_EQ("0", Value("weaponattachmentcount", {S("query_rifle_mp")}));
}

// Builtins differ on a name they cannot find. Class, gas and fire time answer with a neutral
// value, while type and clip size raise an error, and the name none gets a text of its own.
TEST_F(WeaponQueryTest, AnUnknownWeaponHasNoClassWhileItsTypeIsAnError)
{
    EXPECT_EQ("\"none\"", Value("weaponclass", {S("query_nothing_mp")}));
    EXPECT_EQ("\"rifle\"", Value("weaponclass", {S("query_rifle_mp")}));
    EXPECT_EQ("0", Value("weaponisgasweapon", {S("query_nothing_mp")}));
    // Only the first character is compared, so the check does not depend on how the zero is
    // printed.
    EXPECT_EQ("0", Value("weaponfiretime", {S("query_nothing_mp")}).substr(0, 1));
    EXPECT_NE(std::string::npos, Error("weapontype", {S("query_nothing_mp")}).find("Unknown weapon name \"query_nothing_mp\""));
    EXPECT_NE(std::string::npos, Error("weaponclipsize", {S("none")}).find("Weapon name \"none\" is not valid."));
}

// A fast file's definition may hold any number where the weapon files hold a table's name.
TEST_F(WeaponQueryTest, NumbersOutsideTheNameTablesReadAsEmptyNames)
{
    WeaponDef *def = BG_GetWeaponDef(m_rifle);
    // The pointer leads to the registered definition itself, which the builtins read, so the whole
    // of it is saved and put back before the last check.
    const WeaponDef saved = *def;
    // One value below the tables and one past their end, to cover both sides of the range check.
    const int outside[] = {-1, 99};
    for (int value : outside) {
        def->weaponClass = value;
        def->weaponType = value;
        def->inventoryType = value;
        EXPECT_EQ("\"\"", Value("weaponclass", {S("query_rifle_mp")})) << value;
        EXPECT_EQ("\"\"", Value("weapontype", {S("query_rifle_mp")})) << value;
        EXPECT_EQ("\"\"", Value("weaponinventorytype", {S("query_rifle_mp")})) << value;
    }
    *def = saved;
    EXPECT_EQ("\"rifle\"", Value("weaponclass", {S("query_rifle_mp")}));
}

TEST_F(WeaponQueryTest, SoundsByWeaponValueAreEmptyForNoneAndPastTheWeapons)
{
    // The low 8 bits of a weapon value hold the index and the bits above them the attachments.
    // Adding 0x100 thus changes the attachments and leaves the same weapon.
    const int index = BG_GetWeaponIndex(m_rifle);
    EXPECT_EQ("\"wpn_rifle_fire\"", Value("getweaponfiresound", {I(index)}));
    EXPECT_EQ("\"wpn_rifle_fire\"", Value("getweaponfiresound", {I(index | 0x100)})) << "attachments ignored";
    // 0 is no weapon, and the others lie past the last registered one; index + 1 is the nearest
    // such value.
    for (int none : {0, 255, index + 1, 200})
        EXPECT_EQ("\"\"", Value("getweaponfiresound", {I(none)})) << none;
    EXPECT_EQ("\"\"", Value("getweaponpickupsound", {I(index)})) << "a weapon without the sound";
}

TEST_F(WeaponQueryTest, AModelVariantOutsideTheWeaponsModelsReadsTheFirst)
{
    // The models are locals that the weapon definition points to for the length of this test, so
    // the pointers must be cleared again before it ends.
    XModel first{};
    first.name = "wpn_rifle_world";
    XModel second{};
    second.name = "wpn_rifle_world_2";
    XModel **models = BG_GetWeaponDef(m_rifle)->worldModel;
    ASSERT_NE(models, nullptr);
    models[0] = &first;
    models[1] = &second;
    EXPECT_EQ("\"wpn_rifle_world_2\"", Value("getweaponmodel", {S("query_rifle_mp"), I(1)}));
    // 2 is a variant for which this test sets no model, while 16, 300 and -1 are no variants at
    // all. They share one answer, the first model.
    for (int variant : {2, 16, 300, -1})
        EXPECT_EQ("\"wpn_rifle_world\"", Value("getweaponmodel", {S("query_rifle_mp"), I(variant)})) << variant;
    EXPECT_EQ("\"wpn_rifle_world\"", Value("getweaponmodel", {S("query_rifle_mp"), I(1), I(0)}))
        << "with three arguments the variant is not read";
    EXPECT_EQ("1", Value("getweaponstowedmodel", {S("query_rifle_mp")}));
    EXPECT_EQ("\"\"", Value("getweaponmodel", {S("query_nothing_mp")}));
    // Without this the definition would keep pointers into a stack frame that is gone.
    models[0] = nullptr;
    models[1] = nullptr;
}

// A known attachment that the rifle lacks gives 0. The bad name comes after such a one, so the
// error shows that the search goes on past the first miss and looks up the later names too.
TEST_F(WeaponQueryTest, AnUnknownAttachmentNameIsAnArgumentError)
{
    EXPECT_EQ("0", Value("weaponhasattachment", {S("query_rifle_mp"), S("acog")}));
    const Result bad = Function("weaponhasattachment", {S("query_rifle_mp"), S("acog"), S("no_such_thing")});
    EXPECT_NE(std::string::npos, bad.error.find("no_such_thing")) << bad.error;
}

TEST_F(WeaponQueryTest, AStowedWeaponIsNamedAndClearedOnThePlayer)
{
    game_entity_t *player = Player();
    EXPECT_EQ("\"none\"", Method(player->s.number, "getstowedweapon", {}).value);
    clientinfo_t &info = level_bgs.clientinfo[player->s.number];
    // Reset before each change, so that a 1 afterwards can only come from the call just made.
    info.dobjDirty = 0;
    EXPECT_EQ("", Method(player->s.number, "setstowedweapon", {S("query_rifle_mp")}).error);
    EXPECT_EQ("\"query_rifle_mp\"", Method(player->s.number, "getstowedweapon", {}).value);
    EXPECT_TRUE(player->client->ps.eFlags2 & 0x800) << "its clip is empty";
    EXPECT_EQ(1, info.dobjDirty) << "the player's model is rebuilt with the weapon on its back";
    info.dobjDirty = 0;
    EXPECT_EQ("", Method(player->s.number, "clearstowedweapon", {}).error);
    EXPECT_EQ("\"none\"", Method(player->s.number, "getstowedweapon", {}).value);
    EXPECT_FALSE(player->client->ps.eFlags2 & 0x800);
    EXPECT_EQ(1, info.dobjDirty);
    EXPECT_NE(std::string::npos,
              Method(player->s.number, "setweapon", {S("query_rifle_mp")}).error.find("should not be used with players"));
    // The same call is accepted on an entity that is not a player, and it sets the weapon in the
    // entity's own state.
    game_entity_t *prop = Marker(0.0f, 0.0f, 0.0f);
    EXPECT_EQ("", Method(prop->s.number, "setweapon", {S("query_rifle_mp")}).error);
    EXPECT_EQ(BG_GetWeaponIndex(m_rifle), BG_GetWeaponIndex(prop->s.weapon));
}

} // namespace
