#pragma once
// The HUD fixture with a compass: north along +x (the view's forward), a 2000 x 2000 map centred
// on the origin, the compass records cleared before and after, and helpers that put players and
// entities into the next snapshot.
#include <cstring>

#include "cgame/cg_main.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_compass_readouts.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_vehicle_hud.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "gfx_d3d/r_font.h"
#include "hud_fixture.h"

class CompassTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The widgets fade with the HUD: it is on for these tests whatever an earlier one left.
        SetBoolDvar("hud_enable", true);
        ClearCompass();
        CgHudGlobals *hud = CG_GetHudGlobals(0);
        hud->compassNorthYaw = 0.0f;
        hud->compassNorth[0] = 1.0f;
        hud->compassNorth[1] = 0.0f;
        hud->compassMapUpperLeft[0] = 1000.0f;
        hud->compassMapUpperLeft[1] = 1000.0f;
        hud->compassMapWorldSize[0] = 2000.0f;
        hud->compassMapWorldSize[1] = 2000.0f;
        Cg().snap = &Cg().activeSnapshots[1];
        Cg().time = 10000;
        Cg().frametime = 50;
        SetClient(0, 1);
        BuildFont();
    }
    void TearDown() override
    {
        ClearCompass();
        HudTest::TearDown();
    }
    static void ClearCompass()
    {
        CG_CompassClearIcons();
        CG_ClearTargets(0);
        CG_ClearWeaponScreens();
        CG_ClearCompassTextState();
    }
    // A client with valid information on a team.
    void SetClient(int clientNum, int team)
    {
        cg_client_info_t &info = Cg().clientinfo[clientNum];
        info.infoValid = 1;
        info.team = team;
        info.attachedVehEntNum = 1023;
    }
    // An entity of the next snapshot at a position.
    centity_t *PutEntity(int number, int eType, float x, float y, float z = 0.0f)
    {
        Cg().nextSnapEntityBits[number / 32] |= 0x80000000u >> (number % 32);
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = static_cast<int16_t>(eType);
        cent->pose.origin[0] = x;
        cent->pose.origin[1] = y;
        cent->pose.origin[2] = z;
        return cent;
    }
    // A player in the next snapshot's entity list as well.
    centity_t *PutPlayer(int clientNum, int team, float x, float y)
    {
        SetClient(clientNum, team);
        centity_t *cent = PutEntity(clientNum, 1, x, y);
        snapshot_t &snap = Snap();
        snap.entities[snap.numEntities] = cent->nextState;
        ++snap.numEntities;
        return cent;
    }
    void BuildFont()
    {
        for (int i = 0; i < 96; ++i) {
            Glyph &g = m_glyphs[i];
            g.letter = static_cast<uint16_t>(32 + i);
            g.dx = 10;
            g.pixelWidth = 10;
            g.pixelHeight = 20;
        }
        m_font = {};
        m_font.fontName = "fonts/compass_test";
        m_font.pixelHeight = 20;
        m_font.glyphCount = 96;
        m_font.glyphs = m_glyphs;
    }
    Glyph m_glyphs[96] = {};
    Font m_font = {};
};
