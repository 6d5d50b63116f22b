// Through the client game's frame and the menus' owner-draw hand-over: a list of HUD items as a
// menu places them (the ammo count, clip icons and texts, low-ammo warning, cursor hint, the
// lethal grenade icons and count, the four action slots) painted after each frame of a firing,
// grenade throwing and reloading sequence fed as snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "cgame_mp/cg_action_slots_mp.h"
#include "cgame_mp/cg_ammo_counter_mp.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "client/client.h"
#include "qcommon/dvar.h"
#include "client/cl_draw.h"
#include "gfx_d3d/r_material.h"
#include "hud_weapons_fixture.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/ui_draw_recorder.h"
#include "ui/ui_ownerdraw.h"

namespace {

// One owner-draw item of the menu: its id, whether it is a text item, its rectangle.
struct MenuItem {
    int ownerDraw;
    bool text;
    float x, y, w, h;
};

const MenuItem kWeaponMenu[] = {
    {5, true, 500, 400, 100, 20},   {118, false, 560, 430, 60, 10}, {120, true, 540, 445, 30, 20},
    {122, true, 575, 445, 40, 20},  {123, true, 320, 300, 10, 10},  {72, true, 320, 260, 20, 20},
    {103, false, 20, 420, 24, 24},  {105, true, 50, 440, 20, 20},   {166, true, 300, 440, 24, 24},
    {167, true, 330, 440, 24, 24},  {168, true, 360, 440, 24, 24},  {169, true, 390, 440, 24, 24},
};

// What one frame of the sequence sends.
struct Frame {
    int clip;
    int reserve;
    int weaponState;
    int grenades;
    bool hint;
};

bool IsFlashColour(const RecordedDraw &d)
{
    return std::abs(d.colour[0] - DrawnColour(0.89f)) < 1e-3f && std::abs(d.colour[1] - DrawnColour(0.18f)) < 1e-3f &&
           std::abs(d.colour[2] - DrawnColour(0.01f)) < 1e-3f;
}

class HudWeaponFrameE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rifleIcon.info.name = "e2e_rifle_icon";
        m_fragIcon.info.name = "e2e_frag_icon";
        m_claymoreIcon.info.name = "e2e_claymore_icon";
        m_rifle = m_weapons.Add("e2e_rifle_mp", &m_rifleDef);
        m_rifleDef->ammoCounterClip = AMMO_COUNTER_CLIP_MAGAZINE;
        m_rifleDef->maxAmmo = 120;
        m_rifleDef->sharedAmmoCapIndex = -1;
        m_rifleDef->lowAmmoWarningThreshold = 0.3f;
        m_rifleDef->hudIcon = &m_rifleIcon;
        m_weapons.Variant(m_rifle).clipSize = 30;
        m_frag = m_weapons.Add("e2e_frag_grenade_mp", &m_fragDef);
        m_fragDef->offhandClass = 1;
        m_fragDef->offhandSlot = OFFHAND_SLOT_LETHAL;
        m_fragDef->sharedAmmoCapIndex = -1;
        m_fragDef->hudIcon = &m_fragIcon;
        m_weapons.Variant(m_frag).clipSize = 1;
        m_claymore = m_weapons.Add("e2e_claymore_mp", &m_claymoreDef);
        m_claymoreDef->offhandSlot = OFFHAND_SLOT_EQUIPMENT;
        m_claymoreDef->sharedAmmoCapIndex = -1;
        m_weapons.Variant(m_claymore).dpadIcon = &m_claymoreIcon;
        m_weapons.Variant(m_claymore).clipSize = 1;
        m_harness.SetConfigString(392, "Pick up the intel");
        m_harness.Init(0);
        // In the game with no menu holding the keys, the client game started as the client
        // marks it after its start-up.
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        // The HUD on, and the widgets that could fade out never fading.
        for (const char *name : {"hud_enable", "hud_fade_ammodisplay", "hud_fade_offhand"}) {
            const dvar_t *dvar = Dvar_FindByName(name);
            ASSERT_NE(nullptr, dvar) << name;
            m_savedDvars.emplace_back(name, Dvar_DisplayableValue(dvar));
        }
        Dvar_SetFromStringByName("hud_enable", "1");
        Dvar_SetFromStringByName("hud_fade_ammodisplay", "0");
        Dvar_SetFromStringByName("hud_fade_offhand", "0");
        m_savedState = CL_GetLocalClientConnectionState(0);
        CL_SetLocalClientConnectionState(0, CA_ACTIVE);
        m_savedCatchers = CL_GetLocalClientState(0)->keyCatchers;
        CL_GetLocalClientState(0)->keyCatchers = 0;
    }
    void TearDown() override
    {
        for (const auto &saved : m_savedDvars)
            Dvar_SetFromStringByName(saved.first.c_str(), saved.second.c_str());
        CL_GetLocalClientState(0)->keyCatchers = m_savedCatchers;
        CL_SetLocalClientConnectionState(0, static_cast<connstate_t>(m_savedState));
        CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
        m_harness.Shutdown();
    }

    void Send(int serverTime, const Frame &f)
    {
        CgFedSnapshot &snap = m_feed.Add(serverTime);
        m_feed.AddClient(snap, 0, 1, 1);
        entity_state_t &self = m_feed.AddEntity(snap, 0, ET_PLAYER, 0.0f);
        self.weapon = m_rifle;
        player_state_t &ps = snap.ps;
        ps.weapon = m_rifle;
        HudTestWeapons::Hold(ps, 0, m_rifle, f.clip, f.reserve);
        HudTestWeapons::Hold(ps, 1, m_frag, f.grenades, 0);
        HudTestWeapons::Hold(ps, 2, m_claymore, 2, 0);
        ps.weaponstate = f.weaponState;
        ps.actionSlotType[0] = ACTIONSLOTTYPE_SPECIFYWEAPON;
        ps.actionSlotParam[0] = static_cast<int>(m_claymore.weaponData);
        ps.cursorHint = f.hint ? 1 : 0;
        ps.cursorHintString = 0;
    }
    // Paints one item as the menus hand it over; its draws.
    std::vector<RecordedDraw> Paint(const MenuItem &item)
    {
        m_draws.Clear();
        float colour[4] = {1, 1, 1, 1};
        char text[1] = "";
        UiOwnerDrawCall call = {};
        call.localClientNum = 0;
        call.x = item.x, call.y = item.y, call.w = item.w, call.h = item.h;
        call.ownerDraw = item.ownerDraw;
        call.colour = colour;
        call.material = UiDrawRecorder::White();
        if (item.text) {
            call.scale = 0.4f;
            call.text = text;
            UI_OwnerDrawText(call);
        } else {
            UI_OwnerDraw(call);
        }
        return m_draws.Draws();
    }
    static std::vector<std::string> Texts(const std::vector<RecordedDraw> &draws)
    {
        std::vector<std::string> texts;
        for (const RecordedDraw &d : draws)
            if (d.kind == CL_DRAW_TEXT)
                texts.push_back(d.text);
        return texts;
    }
    static std::vector<RecordedDraw> Pics(const std::vector<RecordedDraw> &draws)
    {
        std::vector<RecordedDraw> pics;
        for (const RecordedDraw &d : draws)
            if (d.kind != CL_DRAW_TEXT)
                pics.push_back(d);
        return pics;
    }

    HudTestWeapons m_weapons;
    WeaponDef *m_rifleDef = nullptr;
    WeaponDef *m_fragDef = nullptr;
    WeaponDef *m_claymoreDef = nullptr;
    Weapon m_rifle{}, m_frag{}, m_claymore{};
    Material m_rifleIcon{}, m_fragIcon{}, m_claymoreIcon{};
    CgHarness m_harness;
    CgSnapshotFeed m_feed;
    UiDrawRecorder m_draws;
    std::vector<std::pair<std::string, std::string>> m_savedDvars;
    int m_savedState = 0;
    uint32_t m_savedCatchers = 0;
};

TEST_F(HudWeaponFrameE2e, FiringThrowingAndReloadingShowFrameByFrame)
{
    std::vector<Frame> frames;
    for (int clip = 30; clip >= 6; clip -= 3)
        frames.push_back({clip, 60, 5, clip > 15 ? 3 : 2, clip == 18});
    frames.push_back({6, 60, 11, 2, false}); // reloading
    frames.push_back({30, 36, 0, 2, false});
    int time = 100;
    for (const Frame &f : frames) {
        time += 100;
        Send(time, f);
        ASSERT_EQ(1, CG_DrawActiveFrame(0, time, 0, 0, 0, 1)) << time;
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_EQ(f.clip, cgameGlob->predictedPlayerState.ammoInClip[0]) << time;
        const bool low = f.clip <= 9; // 30 x 0.3
        // The counter pads the clip with zeros, the ammo count text with a space.
        char clipText[8];
        std::snprintf(clipText, sizeof(clipText), "%02i", f.clip);
        char countText[8];
        std::snprintf(countText, sizeof(countText), "%2i", f.clip);
        const std::string reserveText = std::to_string(f.reserve);
        SCOPED_TRACE("clip " + std::to_string(f.clip) + " at " + std::to_string(time));

        // Id 5: clip | carried, the clip again in the flash colour while it is low.
        std::vector<RecordedDraw> draws = Paint(kWeaponMenu[0]);
        std::vector<std::string> texts = Texts(draws);
        EXPECT_EQ(low ? 2 : 1, std::count(texts.begin(), texts.end(), countText));
        EXPECT_EQ(1, std::count(texts.begin(), texts.end(), reserveText));
        EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "|"));
        EXPECT_EQ(low, std::any_of(draws.begin(), draws.end(), IsFlashColour));

        // Id 118: one icon a round, the spent ones grey.
        const std::vector<RecordedDraw> icons = Pics(Paint(kWeaponMenu[1]));
        ASSERT_EQ(30u, icons.size());
        EXPECT_EQ(f.clip, std::count_if(icons.begin(), icons.end(), [](const RecordedDraw &d) {
                      return d.colour[0] > 0.99f;
                  }));

        // Ids 120 and 122: the counter's texts.
        EXPECT_EQ(std::vector<std::string>{clipText}, Texts(Paint(kWeaponMenu[2])));
        EXPECT_EQ(std::vector<std::string>{"/ " + reserveText}, Texts(Paint(kWeaponMenu[3])));

        // Id 123: the low-ammo warning, not while reloading.
        EXPECT_EQ(low && f.weaponState != 11 ? 1u : 0u, Texts(Paint(kWeaponMenu[4])).size());

        // Id 72: the cursor hint's text while the server sends one (and for its fade after).
        texts = Texts(Paint(kWeaponMenu[5]));
        if (f.hint) {
            ASSERT_EQ(1u, texts.size());
            EXPECT_NE(std::string::npos, texts[0].find("Pick up the intel")) << texts[0];
        }

        // Id 103: one icon a grenade, each darker; id 105 their count.
        std::vector<RecordedDraw> grenades = Pics(Paint(kWeaponMenu[6]));
        ASSERT_EQ(static_cast<size_t>(f.grenades), grenades.size());
        std::sort(grenades.begin(), grenades.end(),
                  [](const RecordedDraw &a, const RecordedDraw &b) { return a.x < b.x; });
        float brightness = 1.0f;
        for (size_t i = 0; i < grenades.size(); ++i) {
            EXPECT_EQ(&m_fragIcon, grenades[i].material);
            EXPECT_NEAR(DrawnColour(brightness), grenades[i].colour[0], 1e-4f) << i;
            EXPECT_NEAR(grenades[0].x + 0.22f * static_cast<float>(i) * grenades[0].w, grenades[i].x, 1e-3f) << i;
            brightness *= 0.8f;
        }
        EXPECT_EQ(std::vector<std::string>{std::to_string(f.grenades)}, Texts(Paint(kWeaponMenu[7])));

        // Ids 166 to 169: the claymore's slot shows its icon; the empty slots show nothing.
        draws = Paint(kWeaponMenu[8]);
        EXPECT_TRUE(std::any_of(draws.begin(), draws.end(),
                                [this](const RecordedDraw &d) { return d.material == &m_claymoreIcon; }));
        for (int slot = 1; slot < 4; ++slot)
            EXPECT_TRUE(Paint(kWeaponMenu[8 + slot]).empty()) << "slot " << slot;
    }
}

} // namespace
