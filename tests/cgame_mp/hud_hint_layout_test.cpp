// Where the cursor hint puts its icon against its text.
#include <gtest/gtest.h>

#include "bgame/bg_player_state.h"
#include "cgame_mp/cg_hints_mp.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "gfx_d3d/r_material.h"
#include "hud_fixture.h"
#include "hud_weapons_fixture.h"
#include "support/console_test_support.h"

namespace {

// The HUD with a font that measures its texts, so an icon beside a text lies past its end.
class HudHintLayoutTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        SetBoolDvar("hud_enable", true);
        SetDvar("cg_hintFadeTime", "100");
        m_icon.info.name = "test_hint_icon";
    }
    player_state_t &Ps() { return Cg().predictedPlayerState; }
    FixedFont m_font;
    Material m_icon{};
};

// The weapon style puts the icon under the hint text and the weapon name; without it the icon
// sits right of the text, except under the server's own hint text.
TEST_F(HudHintLayoutTest, AWeaponHintsIconGoesBelowOrBesideItsText)
{
    HudTestWeapons weapons;
    WeaponDef *rifleDef = nullptr;
    const Weapon rifle = weapons.Add("hint_side_rifle", &rifleDef);
    rifleDef->hudIcon = &m_icon;
    SetHintString(3, "Take the rifle");
    struct Case {
        bool weaponStyle;
        int hintString;
        bool beside;
    };
    const Case cases[] = {{true, -1, false}, {false, -1, true}, {false, 3, false}, {true, 3, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.weaponStyle << " " << c.hintString);
        SetBoolDvar("cg_weaponHintsVrn1Style", c.weaponStyle);
        CG_ClearCursorHint(0);
        Ps().cursorHint = HINT_WEAPON;
        Ps().cursorHintString = c.hintString;
        Ps().cursorHintEntIndex = -1;
        Ps().cursorHintWeapon = static_cast<int32_t>(rifle.weaponData);
        Draws().Clear();
        Cg().time = 40000;
        float colour[4] = {1, 1, 1, 1};
        CG_OwnerDrawText(0, nullptr, 320, 200, 20, 20, 1, 1, 0, 0, 72, 0, 0, &m_font.font, 1.0f, colour, nullptr, 0,
                         0, nullptr, "");
        const RecordedDraw *text = nullptr;
        const RecordedDraw *icon = nullptr;
        for (const RecordedDraw &draw : Draws().Draws()) {
            if (!draw.text.empty() && !text)
                text = &draw;
            if (draw.material == &m_icon && !icon)
                icon = &draw;
        }
        ASSERT_TRUE(text && icon);
        if (c.beside) {
            EXPECT_GT(icon->x, text->x) << "right of the text";
            EXPECT_LT(icon->y, text->y) << "on the text's line";
        } else {
            EXPECT_GT(icon->y, text->y) << "under the text";
        }
    }
    Ps().cursorHint = 0;
}

} // namespace
