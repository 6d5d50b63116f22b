// Magic bullets and grenades, bullet traces, item ammo, grenade prediction and the weapon-value
// getters through the builtin tables.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "game/g_builtin_test_support.h"
#include "game/g_guided_test_support.h"

namespace {

// Calls the magic-bullet, grenade, trace, ammo and weapon-value builtins by name and checks their
// errors, their values as text and the entities they leave in g_entities. SetUp registers a bullet
// rifle and a sticky grenade for each test, and the expected numbers come from those definitions.
// Player gives a self that the player methods accept, and Marker one that they refuse until a test
// changes its type by hand.
class MagicBuiltinTest : public BuiltinCalls<GuidedMissileTest> {
protected:
    void SetUp() override
    {
        BuiltinCalls<GuidedMissileTest>::SetUp();
        // Later tests count on these numbers: the clip of 30 caps item ammo, and the damage of 40
        // is what getweaponmaxdamage returns.
        m_rifle = Register("magic_rifle_mp", {{"weaponType", "bullet"},
                                              {"weaponClass", "rifle"},
                                              {"inventoryType", "primary"},
                                              {"clipSize", "30"},
                                              {"maxAmmo", "120"},
                                              {"damage", "40"}});
        m_sticky = Register("magic_sticky_mp", GuidedWeapon_StickyGrenade());
    }
    // Matches a part anywhere in the text, so checks do not depend on what surrounds a message or
    // on the other fields of a printed array.
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
    Weapon m_rifle{};
    Weapon m_sticky{};
};

TEST_F(MagicBuiltinTest, MagicBulletRefusesGrenadesAndBrokenVectors)
{
    EXPECT_TRUE(Has(Error("magicbullet", {S("magic_sticky_mp"), V(0, 0, 50), V(100, 0, 50)}),
                    "MagicBullet() does not work with grenade-type weapons.\n"));
    EXPECT_TRUE(Has(Error("magicbullet", {S("magic_nothing_mp"), V(0, 0, 50), V(100, 0, 50)}),
                    "MagicBullet called with unknown weapon name magic_nothing_mp"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One bad component is enough, in either vector: NaN in a start position here and infinity in
    // the second vector of magicgrenade below.
    EXPECT_TRUE(Has(Error("magicbullet", {S("magic_rifle_mp"), V(nan, 0, 50), V(100, 0, 50)}), "not a finite number"));
    game_entity_t *player = Player();
    EXPECT_TRUE(Has(Method(player->s.number, "magicgrenade", {S("magic_sticky_mp"), V(0, 0, 50), V(inf, 0, 0)}).error,
                    "not a finite number"));
    EXPECT_TRUE(Has(Method(player->s.number, "launchbomb", {S("magic_rifle_mp"), V(0, nan, 50), V(0, 0, -10)}).error,
                    "not a finite number"));
    EXPECT_TRUE(Has(Method(player->s.number, "magicgrenade", {S("magic_rifle_mp"), V(0, 0, 50), V(1, 0, 0)}).error,
                    "MagicGrenade() only works with grenade-type weapons.\n"));
    game_entity_t *prop = Marker(0.0f, 0.0f, 50.0f);
    EXPECT_TRUE(Has(Method(prop->s.number, "magicgrenade", {S("magic_sticky_mp"), V(0, 0, 50), V(1, 0, 0)}).error,
                    "MagicGrenade() can only be called on players"));
    // The fourth argument is a callable that pushes undefined. It is accepted, and the shot then
    // counts as the world's, as eventParm shows below.
    EXPECT_EQ("undefined", Value("magicbullet", {S("magic_rifle_mp"), V(0, 0, 50), V(100, 0, 50), [] {
                  Scr_AddUndefined(kInst);
              }})) << "a bullet leaves no entity";
    const game_entity_t *event = nullptr;
    // An event entity carries its event in its type, as ET_EVENTS plus the event number, so the
    // shot is found by that sum.
    for (const game_entity_t &slot : g_entities)
        if (slot.r.inuse && slot.s.eType == static_cast<int>(ET_EVENTS) + static_cast<int>(EV_FIRE_WEAPON_SCRIPTED))
            event = &slot;
    ASSERT_NE(event, nullptr) << "the scripted fire event";
    EXPECT_EQ(ENTITYNUM_WORLD, event->s.eventParm) << "fired for the world";
    EXPECT_EQ(BG_GetWeaponIndex(m_rifle), BG_GetWeaponIndex(event->s.weapon));
}

TEST_F(MagicBuiltinTest, ABulletTraceThatHitsNothingGivesFractionOneAndNone)
{
    const std::string open = Value("bullettrace", {V(0, 0, 100), V(0, 100, 100), I(1), I(0)});
    EXPECT_TRUE(Has(open, "\"fraction\":1f")) << open;
    EXPECT_TRUE(Has(open, "\"position\":(0, 100, 100)")) << open;
    // With nothing hit there is no surface, and the normal is the direction of the trace: from (0,
    // 0, 100) to (0, 100, 100) that is (0, 1, 0).
    EXPECT_TRUE(Has(open, "\"normal\":(0, 1, 0)")) << open;
    EXPECT_TRUE(Has(open, "\"surfacetype\":\"none\"")) << open;
    EXPECT_TRUE(Has(open, "\"entity\":undefined")) << open;
    const std::string floor = Value("bullettrace", {V(0, 0, 100), V(0, 0, -100), I(0), I(0)});
    // The trace runs 200 units down from z 100. A fraction that starts with 0.49 ends it between z
    // 2 and z 0, just short of half way.
    EXPECT_TRUE(Has(floor, "\"fraction\":0.49")) << floor;
    EXPECT_TRUE(Has(floor, "\"normal\":(0, 0, 1)")) << floor;
    EXPECT_TRUE(Has(floor, "\"surfacetype\":\"default\"")) << floor;
}

TEST_F(MagicBuiltinTest, ItemAmmoCapsTheClipAtTheClipSize)
{
    game_entity_t *item = Marker(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Has(Method(item->s.number, "itemweaponsetammo", {I(1), I(1)}).error, "Entity is not an item."));
    item->s.eType = ET_ITEM;
    // Just the first of the item's weapon slots is filled; the second stays empty for the last
    // check.
    item->kind.item[0].weapon = m_rifle;
    EXPECT_EQ("", Method(item->s.number, "itemweaponsetammo", {I(50), I(100)}).error);
    // The clip of 50 is cut to the rifle's 30, while the reserve of 100 is stored as given.
    EXPECT_EQ(30, item->kind.item[0].clipAmmoCount);
    EXPECT_EQ(100, item->kind.item[0].ammoCount);
    EXPECT_TRUE(Has(Method(item->s.number, "itemweaponsetammo", {I(-1), I(100)}).error, "Ammo count must not be negative"));
    // The third argument picks the weapon slot: 2 is refused, while 1 is accepted below.
    EXPECT_NE("", Method(item->s.number, "itemweaponsetammo", {I(1), I(1), I(2)}).error);
    EXPECT_EQ("", Method(item->s.number, "itemweaponsetammo", {I(5), I(5), I(1)}).error) << "an empty slot";
    // The call on the empty slot raised no error but wrote no ammo either.
    EXPECT_EQ(0, item->kind.item[1].ammoCount);
}

TEST_F(MagicBuiltinTest, PredictGrenadeOnAnythingButAMissileIsTheOrigin)
{
    game_entity_t *prop = Marker(10.0f, 20.0f, 30.0f);
    // The zero vector, not the entity's own place at (10, 20, 30).
    EXPECT_EQ("(0, 0, 0)", Method(prop->s.number, "predictgrenade", {}).value);
    // The type alone now says missile; the entity still has no weapon, so neither method below has
    // a definition to work from.
    prop->s.eType = ET_MISSILE;
    EXPECT_EQ("(0, 0, 0)", Method(prop->s.number, "predictgrenade", {}).value) << "a missile without a weapon";
    const int before = prop->thinkTime;
    EXPECT_EQ("", Method(prop->s.number, "resetmissiledetonationtime", {F(2.0f)}).error);
    EXPECT_EQ(before, prop->thinkTime) << "nothing without a weapon";

    game_entity_t *player = Player();
    // Thrown from 300 units before the range's wall, towards it at 600 along x.
    const Result thrown =
        Method(player->s.number, "magicgrenade", {S("magic_sticky_mp"), V(kRangeWallX - 300.0f, 0, 100), V(600, 0, 100)});
    ASSERT_EQ("", thrown.error);
    game_entity_t *grenade = nullptr;
    // The prop above is now a missile too, so the weapon tells the grenade apart from it.
    for (game_entity_t &slot : g_entities)
        if (slot.r.inuse && slot.s.eType == ET_MISSILE && slot.s.weapon.weaponData == m_sticky.weaponData)
            grenade = &slot;
    ASSERT_NE(grenade, nullptr);
    const std::string predicted = Method(grenade->s.number, "predictgrenade", {}).value;
    // find gives 0 just when the text begins with this, so x is checked to the whole unit and y
    // and z are left open.
    EXPECT_EQ(0u, predicted.find("(598.")) << predicted;
    EXPECT_EQ("", Method(grenade->s.number, "resetmissiledetonationtime", {F(2.0f)}).error);
    // The argument is in seconds and thinkTime in milliseconds: 2.0 becomes 2000, counted from the
    // current level time and not from the throw.
    EXPECT_EQ(level.time + 2000, grenade->thinkTime);
}

TEST_F(MagicBuiltinTest, TheSelfsWeaponDirectionAndMuzzleNeedAPlayer)
{
    const game_entity_t *prop = Marker(10.0f, 20.0f, 30.0f);
    const std::string notAPlayer = "entity " + std::to_string(prop->s.number) + " is not a player";
    EXPECT_EQ(notAPlayer, Method(prop->s.number, "getweaponforwarddir", {}).error);
    EXPECT_EQ(notAPlayer, Method(prop->s.number, "getweaponmuzzlepoint", {}).error);
    const game_entity_t *player = Player();
    // For a player just the absence of an error is checked, not the direction or the point.
    EXPECT_EQ("", Method(player->s.number, "getweaponforwarddir", {}).error);
    EXPECT_EQ("", Method(player->s.number, "getweaponmuzzlepoint", {}).error);
}

TEST_F(MagicBuiltinTest, WeaponClassTestsOfAnUnknownWeaponWarn)
{
    // An unknown name gives undefined from this test but a plain 0 from the equipment test, so a
    // script cannot treat the two alike.
    EXPECT_EQ("undefined", Value("isweaponprimary", {S("magic_nothing_mp")}));
    EXPECT_EQ("0", Value("isweaponequipment", {S("magic_nothing_mp")}));
    EXPECT_EQ("1", Value("isweaponprimary", {S("magic_rifle_mp")}));
    EXPECT_EQ("40f", Value("getweaponmaxdamage", {S("magic_rifle_mp")}));
    // The value getters raise an error for an unknown name instead of returning something.
    EXPECT_TRUE(Has(Error("getweaponmaxdamage", {S("magic_nothing_mp")}), "Invalid weapon name magic_nothing_mp"));
    EXPECT_TRUE(Has(Error("getweaponfusetime", {S("")}), "Invalid weapon name"));
    // The fuse time comes back as a float in milliseconds, unlike the seconds that
    // resetmissiledetonationtime takes.
    EXPECT_EQ("3000f", Value("getweaponfusetime", {S("magic_sticky_mp")}));
}

} // namespace
