/*
 * Exercises the shared rules for items, shield hits, HUD fades, delta ranges and client names by
 * calling them directly on small local states. The cases sit on the limits of each rule, where an
 * inclusive bound, a truncation or a clamp decides the result. The shield tests also depend on two
 * dvars holding the encode ranges; these outlive a test, so the fixture puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_hudelem.h"
#include "bgame/bg_item_touch.h"
#include "bgame/bg_state.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_hudelem.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"

namespace {

class ItemRulesTest : public BgTest {
protected:
    // The dvars are reset while the base fixture is still set up, so a changed shield range cannot
    // reach the next test.
    void TearDown() override
    {
        Dvar_Reset(bg_shieldHitEncodeWidthWorld, DVAR_SOURCE_INTERNAL);
        Dvar_Reset(bg_shieldHitEncodeHeightWorld, DVAR_SOURCE_INTERNAL);
        BgTest::TearDown();
    }
    static void SetVec2(const dvar_t *dvar, float x, float y) { Dvar_SetVec2FromSource(dvar, x, y, DVAR_SOURCE_INTERNAL); }
};

TEST_F(ItemRulesTest, AnItemIsTouchedInsideItsBoxBoundsIncluded)
{
    entity_state_t item = {};
    player_state_t ps = {};
    // Item and player are both zeroed, so the player's origin is also the offset from the item.
    // The box reaches 36 units sideways; the player may be up to 88 below the item but only 18
    // above it.
    const struct {
        vec3_t origin;
        bool touches;
    } cases[] = {
        {{36.0f, -36.0f, 0.0f}, true},
        {{0.0f, 0.0f, -88.0f}, true},
        {{36.5f, 0.0f, 0.0f}, false},
        {{0.0f, 0.0f, 19.0f}, false},
        {{0.0f, 0.0f, 18.0f}, true},
    };
    for (const auto &c : cases) {
        Vec3Copy(c.origin, ps.origin);
        EXPECT_EQ(c.touches, BG_PlayerTouchesItem(&ps, &item, 0)) << c.origin[0] << " " << c.origin[2];
    }
}

TEST_F(ItemRulesTest, LastStandPlayersTakeOnlyGrenadesAndOffhandsFollowTheSecondarySetting)
{
    WeaponDef def = {};
    player_state_t ps = {};
    // This movement type puts the player in last stand, where the weapon class decides: class 0 is
    // refused and class 5 accepted.
    ps.pm_type = 7;
    def.weaponClass = 0; // a rifle
    EXPECT_FALSE(BG_CanTakeOffhandClass(&def, &ps));
    entity_state_t item = {};
    item.eType = ET_ITEM;
    EXPECT_FALSE(BG_CanPickUpWeapon(&ps, &item, 1, BG_MakeWeapon(0))) << "weapon 0 is of the rifle class";
    def.weaponClass = 5;
    EXPECT_TRUE(BG_CanTakeOffhandClass(&def, &ps));
    // Outside last stand the offhand class is checked against the player's secondary. With the
    // setting 0, class 3 is refused and class 2 accepted.
    ps.pm_type = 0;
    def.offhandClass = 3;
    ps.offhandSecondary = 0;
    EXPECT_FALSE(BG_CanTakeOffhandClass(&def, &ps)) << "a flash grenade needs the flash secondary";
    def.offhandClass = 2;
    EXPECT_TRUE(BG_CanTakeOffhandClass(&def, &ps));
}

TEST_F(ItemRulesTest, ShieldHitsPackIntoOneByteAndClampIntoTheShield)
{
    const vec3_t centre = {0.0f, 0.0f, 0.0f};
    // 137 is 128 + 8 + 1: width segment 8 in the top four bits, height segment 4 in the next
    // three, and the side in the lowest bit.
    EXPECT_EQ(137, BG_EncodeShieldHit(centre, true));
    const vec3_t above = {0.0f, 0.0f, 500.0f};
    int width = 0;
    int height = 0;
    bool side = false;
    // A hit at height 500 lies far above the shield and is clamped to the top segment, 7. The
    // width stays in the middle.
    BG_SplitShieldHit(BG_EncodeShieldHit(above, false), &width, &height, &side);
    EXPECT_EQ(7, height);
    EXPECT_EQ(8, width);
    EXPECT_FALSE(side);
    vec3_t decoded;
    BG_DecodeShieldHit(137, decoded, &side);
    EXPECT_TRUE(side);
    EXPECT_FLOAT_EQ(1.0f, decoded[0]);
}

// A range of zero would mean a division by zero and a reversed one has a negative size. Both axes
// then encode as segment 0, and only the side bit is left, which gives 1.
TEST_F(ItemRulesTest, AnEmptyOrReversedShieldRangeEncodesSegmentZero)
{
    const vec3_t hit = {0.0f, 3.0f, 3.0f};
    for (const float range : {0.0f, -10.0f}) {
        SetVec2(bg_shieldHitEncodeWidthWorld, 5.0f, 5.0f + range);
        SetVec2(bg_shieldHitEncodeHeightWorld, 5.0f, 5.0f + range);
        EXPECT_EQ(1, BG_EncodeShieldHit(hit, true)) << range;
    }
}

TEST_F(ItemRulesTest, HudFadesLerpFromTheirStartAndAZeroTimeShowsTheTarget)
{
    hudelem_t elem = {};
    elem.color.rgba = 0;
    elem.color.r = 200;
    elem.fromColor.r = 100;
    elem.fadeStartTime = 1000;
    elem.fadeTime = 0;
    hudelem_color_t out;
    BG_GetHudElemColor(&elem, 1000, &out);
    EXPECT_EQ(200, out.r);
    elem.fadeTime = 100;
    // 50 of 100 ms have passed, so red is halfway from 100 to 200.
    BG_GetHudElemColor(&elem, 1050, &out);
    EXPECT_EQ(150, out.r);
    elem.fontScale = 2.0f;
    elem.fromFontScale = 1.0f;
    elem.fontScaleStartTime = 1000;
    elem.fontScaleTime = 200;
    // The font scale has its own duration: 50 of 200 ms is a quarter of the way from 1 to 2.
    EXPECT_FLOAT_EQ(1.25f, BG_GetHudElemFontScale(&elem, 1050));
}

TEST_F(ItemRulesTest, DeltaRangeLimitsAreInclusive)
{
    const vec3_t ref = {0.0f, 0.0f, 0.0f};
    // The horizontal axes allow 32768 either way and the vertical one 65536, each limit included.
    const vec3_t edge = {32768.0f, -32768.0f, 65536.0f};
    const vec3_t beyond = {32769.0f, 0.0f, 0.0f};
    EXPECT_TRUE(BG_IsWithinDeltaRange(edge, ref));
    EXPECT_FALSE(BG_IsWithinDeltaRange(beyond, ref));
    // The value is also cut toward zero before it is compared, so 65536.9 counts as 65536 and
    // passes.
    EXPECT_TRUE(BG_IsWithinDeltaRange1(65536.9f, 0.0f));
    EXPECT_FALSE(BG_IsWithinDeltaRange1(65537.0f, 0.0f));
    // The bounds are cut toward zero after the reference is moved: ref -0.5 reaches 32767 up,
    // -32768 down.
    const vec3_t half = {-0.5f, 0.0f, 0.0f};
    const vec3_t top = {32767.9f, 0.0f, 0.0f};
    const vec3_t over = {32768.0f, 0.0f, 0.0f};
    const vec3_t bottom = {-32768.9f, 0.0f, 0.0f};
    // The upper bound 32767.5 is cut to 32767 and so is 32767.9, which therefore fits, while 32768
    // does not. Downward, -32768.5 and -32768.9 are both cut to -32768.
    EXPECT_TRUE(BG_IsWithinDeltaRange(top, half));
    EXPECT_FALSE(BG_IsWithinDeltaRange(over, half));
    EXPECT_TRUE(BG_IsWithinDeltaRange(bottom, half));
}

TEST_F(ItemRulesTest, ClientNamesTakeTheirClanTagByMode)
{
    static clientinfo_t ci;
    std::strcpy(ci.name, "Ada");
    std::strcpy(ci.clanAbbrev, "LOV");
    // Mode 1 gives the name, 2 the tag in brackets and 3 both together; 4 gives an empty string.
    EXPECT_STREQ("Ada", BG_FormatClientName(&ci, 1));
    EXPECT_STREQ("[LOV]", BG_FormatClientName(&ci, 2));
    EXPECT_STREQ("[LOV]Ada", BG_FormatClientName(&ci, 3));
    EXPECT_STREQ("", BG_FormatClientName(&ci, 4));
    // An empty tag takes its brackets with it, so mode 2 has nothing to show and mode 3 only the
    // name.
    ci.clanAbbrev[0] = 0;
    EXPECT_STREQ("", BG_FormatClientName(&ci, 2));
    EXPECT_STREQ("Ada", BG_FormatClientName(&ci, 3));
}

} // namespace
