/*
 * Takes the numbered items of the menus and calls the function that draws each one's widget, with
 * CG_OwnerDraw serving pictures and bars and CG_OwnerDrawText serving items that carry a font.
 * Both entries take the same path: the client's globals and predicted player state must exist, the
 * loose coordinates are packed into a rectDef_s, the weapon block may claim the id, and only then
 * does the switch pick a widget. The helpers around them decide visibility, fade alpha and
 * material names for widgets. Nothing is stored here: the cached objective icons live in the HUD
 * globals and are only read.
 */
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_indicators_mp.h"

#include <cstring>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/cl_draw.h"
#include "cgame_mp/cg_ammo_counter_mp.h"
#include "cgame_mp/cg_action_slots_mp.h"
#include "cgame_mp/cg_compass.h"
#include "cgame_mp/cg_compass_readouts.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_chat_mp.h"
#include "cgame_mp/cg_hints_mp.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "cgame_mp/cg_playerstatus_mp.h"
#include "cgame_mp/cg_scoreboard_zm.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_target_highlight.h"
#include "cgame_mp/cg_theater_bar_mp.h"
#include "client/cl_gamestate.h"
#include "client/client.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/dvar.h"
#include "ui/ui_active.h"
#include "universal/assertive.h"

namespace {

constexpr int kServerMaterials = 256;
// Material names occupy consecutive config strings, and an index is added to this base. With
// indices 1 to 255 accepted, the strings read are 2091 to 2345.
constexpr int kServerMaterialConfigStrings = 2090;

// Needs both the UI key catcher and the active menu to agree, so another menu holding the keys
// does not count, and neither does the in-game menu without the catcher. A client without state
// counts as having no menu up.
bool InGameMenuUp(int localClientNum)
{
    const LocalClientState *state = CL_GetLocalClientState(localClientNum);
    return state && (state->keyCatchers & CG_KEYCATCH_UI) && UI_GetActiveMenu(localClientNum) == CG_UI_MENU_INGAME;
}

// Ids the in-game menu hides (their widgets draw over it otherwise).
bool HiddenByInGameMenu(int ownerDraw)
{
    switch (ownerDraw) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 94:
    case 96:
        return true;
    default:
        return false;
    }
}

// Looks the material up by name on each call and stretches the whole picture, texture coordinates
// 0 to 1, over the given rectangle.
void DrawNamedMaterial(int localClientNum, const char *name, float x, float y, float w, float h, int horzAlign,
                       int vertAlign, const float *colour)
{
    CL_DrawStretchPic(ScrPlace_GetView(localClientNum), x, y, w, h, horzAlign, vertAlign, 0.0f, 0.0f, 1.0f, 1.0f,
                      colour, Material_Register(name, 7, true, -1));
}

} // namespace

bool CG_OwnerDrawHiddenByMenu(int localClientNum, int ownerDraw)
{
    // The id is tested first because it is a plain switch, so the UI is asked only for the few ids
    // that can be hidden. Id 79, for example, returns false without the client state being read.
    return HiddenByInGameMenu(ownerDraw) && InGameMenuUp(localClientNum);
}

bool CG_IsHudDrawable(int localClientNum)
{
    // The globals are tested first and the HUD setting last, so a client that is not set up yet
    // ends the test early.
    return CG_GetLocalClientGlobals(localClientNum) && CL_LocalClient_IsCGameInitialized(localClientNum) &&
           CL_ShouldDrawHud(localClientNum);
}

// Gives a factor that widgets multiply into their own alpha. fadeSeconds is only compared with
// zero here, while the length of the fade comes from fadeMsec, so a caller must derive both from
// the same setting, as the off-hand widgets do.
float CG_GetHudFadeAlpha(int localClientNum, float fadeSeconds, int startTime, int fadeMsec)
{
    // Comes before the zero test, so a disabled HUD gives 0 even for widgets that never fade.
    if (!CG_DvarBool("hud_enable", true) || !CG_IsHudDrawable(localClientNum))
        return 0.0f;
    // A fade time of 0 means the widget stays up: the result is 1 whatever startTime holds.
    if (fadeSeconds == 0.0f)
        return 1.0f;
    const float *colour =
        CG_FadeOutColor(CG_GetLocalClientTime(localClientNum), startTime, fadeMsec, CG_HUD_FADE_MSEC);
    // A null colour is taken as fully faded, which lets callers drop the widget by testing for 0.
    return colour ? colour[3] : 0.0f;
}

const char *CG_GetInGameMenuName(int localClientNum)
{
    // The server names it with its client value 12.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Without client globals the result is an empty string, not null.
    return cgameGlob ? cgameGlob->clientDvarShortText : "";
}

// Writes to the buffer only when it returns true, so a caller must not read it after a failure.
// Index 0 is refused along with negative ones, which lets an objective with no icon use 0.
bool CG_GetServerMaterialName(int, int index, char *buffer, int size)
{
    if (index <= 0 || index >= kServerMaterials || size <= 0)
        return false;
    char name[1024];
    CL_GetConfigString(kServerMaterialConfigStrings + index, name, sizeof(name));
    const size_t length = std::strlen(name);
    // A name that does not fit is refused, not cut short, since a shortened name would ask for a
    // different material. With a 64 byte buffer, 63 characters pass and 64 fail, because the
    // terminator needs a byte.
    if (!length || length >= static_cast<size_t>(size))
        return false;
    // The extra byte copies the terminator.
    std::memcpy(buffer, name, length + 1);
    return true;
}

Material *CG_GetObjectiveMaterial(int localClientNum, const objective_t *objective, int kind, int variant,
                                  bool clientSide)
{
    CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Null is returned only for missing data or another kind; an objective of kind 0 that has no
    // icon of its own gets the default icon instead.
    if (!hud || !cgameGlob || !objective || kind != 0)
        return nullptr;
    // The slot is the objective's place in the snapshot's list; client-side objectives have no
    // list of their own here, so they are never cached.
    int slot = -1;
    if (!clientSide && cgameGlob->nextSnap) {
        const objective_t *first = cgameGlob->nextSnap->ps.objective;
        // An objective counts as a list member only if its address lies inside the next snapshot's
        // array, and its distance from the start is the slot: the fourth entry gives 3. A copy
        // held elsewhere keeps slot -1 and skips the cache.
        if (objective >= first && objective < first + MAX_OBJECTIVES)
            slot = static_cast<int>(objective - first);
    }
    // The variant comes from the caller and indexes the cache, so its range is checked first. An
    // empty cache entry falls through to the name lookup, whose result is not stored back.
    if (slot >= 0 && variant >= 0 && variant < CG_OBJECTIVE_MATERIAL_VARIANTS && hud->objectiveMaterials[slot][variant])
        return hud->objectiveMaterials[slot][variant];
    char name[64];
    if (objective->icon && CG_GetServerMaterialName(localClientNum, objective->icon, name, sizeof(name)))
        return Material_Register(name, 7, true, -1);
    return hud->defaultObjectiveMaterial;
}

void CG_OwnerDraw(int localClientNum, const rectDef_s *secondRect, float x, float y, float w, float h, int horzAlign,
                  int vertAlign, int ownerDraw, int, float *colour, const Material *material)
{
    if (!CG_GetLocalClientGlobals(localClientNum) || !CG_GetPredictedPlayerState(localClientNum))
        return;
    // Must stay ahead of the weapon block, otherwise a hidden id that the block handles would
    // still be drawn over the menu.
    if (CG_OwnerDrawHiddenByMenu(localClientNum, ownerDraw))
        return;
    // Lives on the stack, so widgets may use the pointer only during the call.
    const rectDef_s rect = {x, y, w, h, horzAlign, vertAlign};
    // A true result means the id is dealt with, and the switch is skipped so that nothing is drawn
    // twice.
    if (CG_WeaponBlockOwnerDraw(localClientNum, ownerDraw, &rect, colour, material))
        return;
    switch (ownerDraw) {
    case 79:
        CG_DrawPlayerHealthBar(localClientNum, &rect, colour, material);
        break;
    case 98:
        CG_DrawHealthPulsePanel(localClientNum, &rect, material, colour);
        break;
    case 112:
        CG_DrawHealthOverlay(localClientNum, &rect, material, colour);
        break;
    case 114:
        CG_DrawSprintMeter(material, colour, &rect, localClientNum);
        break;
    case 115:
        CG_DrawSprintMeterBackground(&rect, localClientNum, material, colour);
        break;
    case 126:
        DrawNamedMaterial(localClientNum, "life_counter_alive", x, y, w, h, horzAlign, vertAlign, colour);
        break;
    case 127:
        DrawNamedMaterial(localClientNum, "life_counter_dead", x, y, w, h, horzAlign, vertAlign, colour);
        break;
    // Two widgets share one rectangle and colour; the health bar is drawn second and so lies over
    // the rounds.
    case 129:
        CG_DrawClipRounds(localClientNum, &rect, colour, 1);
        CG_DrawPlayerHealthBar(localClientNum, &rect, colour, material);
        break;
    case 199:
        CG_DrawTeammateStatusMarkers(localClientNum);
        break;
    case 288:
        CG_DrawZombieScoreboard(localClientNum, &rect);
        break;
    // The clock needs both rectangles and is left out without the second one, whereas the text
    // entry puts a zeroed rectangle in its place.
    case 316:
        if (secondRect)
            CG_DrawClock(secondRect, &rect, localClientNum, colour);
        break;
    case 330:
        CG_DrawDamageDirectionMarkers(colour, &rect, localClientNum, material);
        break;
    case 331:
        CG_CompassDrawMap(localClientNum, &rect, material, colour);
        break;
    case 335:
    case 410:
        CG_DrawEnemyHighlights(localClientNum, material, colour);
        break;
    case 391:
        CG_DrawOwnHighlight(localClientNum, colour, material);
        break;
    case 409:
        CG_DrawFlaggedPlayerHighlights(colour, localClientNum, material);
        break;
    case 351:
        CG_DrawDemoControlBar(localClientNum, &rect, colour);
        break;
    // The subtraction turns ids into off-hand slots: 103 gives 1 and 104 gives 2, the frag and
    // smoke entries of the name table used by CG_DrawOffhandName. The highlight, count and name
    // ids below use their own bases to reach the same two slots.
    case 103:
    case 104:
        CG_DrawOffhandIcons(localClientNum, &rect, colour, ownerDraw - 102);
        break;
    case 109:
    case 110:
        CG_DrawOffhandHighlight(localClientNum, &rect, colour, material, ownerDraw - 108);
        break;
    case 165:
        CG_DrawActionSlotsBackground(localClientNum, &rect, colour, material);
        break;
    // Four consecutive ids map to action slots 0 to 3, so 292 gives 2. The highlights from 294 and
    // the texts from 166 count the same way, and each group must stay consecutive.
    case 290:
    case 291:
    case 292:
    case 293:
        CG_DrawActionSlotBackground(localClientNum, &rect, colour, material, ownerDraw - 290);
        break;
    case 294:
    case 295:
    case 296:
    case 297:
        CG_DrawActionSlotHighlight(localClientNum, &rect, colour, material, ownerDraw - 294);
        break;
    default:
        // The other widgets of the table are drawn by modules of their own; unknown ids draw nothing.
        break;
    }
}

// Follows the path of CG_OwnerDraw, except that it makes no in-game menu test.
void CG_OwnerDrawText(int localClientNum, const rectDef_s *secondRect, float x, float y, float w, float h,
                      int horzAlign, int vertAlign, float textAlignX, float textAlignY, int ownerDraw, int, int,
                      const Font *font,
                      float textScale, float *colour, const Material *material, int textStyle, int,
                      const itemDef_s *item, const char *text)
{
    if (!CG_GetLocalClientGlobals(localClientNum) || !CG_GetPredictedPlayerState(localClientNum))
        return;
    const rectDef_s rect = {x, y, w, h, horzAlign, vertAlign};
    const rectDef_s noParent = {};
    // The compass readouts are handed a parent rectangle in every case; without a second one they
    // get zero position, size and alignment.
    const rectDef_s *parent = secondRect ? secondRect : &noParent;
    if (CG_WeaponBlockOwnerDrawText(localClientNum, ownerDraw, &rect, textAlignX, textAlignY, font, textScale, colour,
                                    material, textStyle))
        return;
    switch (ownerDraw) {
    case 20:
        CG_DrawStanceText(font, localClientNum, &rect, colour, textScale, textStyle);
        break;
    // One readout serves both ids, and the last argument, true for 144 only, tells them apart.
    case 144:
    case 145:
        CG_CompassDrawTickertape(localClientNum, COMPASS_TYPE_PARTIAL, parent, &rect, textScale, colour, font, material,
                                 textStyle, ownerDraw == 144);
        break;
    case 160:
        CG_CompassDrawNorthing(localClientNum, COMPASS_TYPE_PARTIAL, parent, &rect, font, textScale, colour, textStyle);
        break;
    case 161:
        CG_CompassDrawEasting(localClientNum, COMPASS_TYPE_PARTIAL, parent, &rect, font, textScale, colour, textStyle);
        break;
    case 162:
        CG_CompassDrawNorthingRuler(localClientNum, COMPASS_TYPE_PARTIAL, parent, &rect, font, textScale, colour,
                                    textStyle);
        break;
    case 163:
        CG_CompassDrawEastingRuler(localClientNum, COMPASS_TYPE_PARTIAL, parent, &rect, font, textScale, colour,
                                   textStyle);
        break;
    case 329:
    case 336:
        CG_DrawSwingingText(localClientNum, ownerDraw == 329 ? 1 : 0, &rect, font, textScale, colour, textStyle, item,
                            text);
        break;
    case 337:
        CG_DrawTypewriterText(localClientNum, &rect, font, textScale, colour, textStyle, item, text);
        break;
    case 338:
        CG_DrawPopInText(localClientNum, &rect, font, textScale, colour, textStyle, item, text);
        break;
    case 90:
        CG_DrawCenterString(localClientNum, &rect, font, textScale, colour, textStyle);
        break;
    case 383:
        CG_DrawRedactionText(localClientNum, &rect, font, textScale, colour, textStyle, item, text);
        break;
    case 71:
        CG_DrawHoldBreathHint(localClientNum, &rect, font, textScale, textStyle);
        break;
    case 72:
        CG_DrawCursorHint(localClientNum, &rect, font, textScale, colour, textStyle);
        break;
    case 80:
        CG_DrawMantleHint(localClientNum, &rect, font, textScale, textStyle);
        break;
    case 105:
    case 106:
        CG_DrawOffhandCount(localClientNum, &rect, font, textScale, colour, textStyle, ownerDraw - 104);
        break;
    case 107:
    case 108:
        CG_DrawOffhandName(localClientNum, &rect, font, textScale, colour, textStyle, ownerDraw - 106);
        break;
    case 113:
        CG_DrawInvalidCmdHint(localClientNum, &rect, font, textScale, colour, textStyle);
        break;
    case 195:
    case 196:
    case 197:
    case 198:
        CG_DrawTalker(&rect, colour, localClientNum, ownerDraw - 195, font, textScale, textStyle);
        break;
    case 134:
        CG_DrawWarStatus(localClientNum, &rect, textAlignX, textAlignY, font, textScale, colour, textStyle);
        break;
    case 166:
    case 167:
    case 168:
    case 169:
        CG_DrawActionSlot(localClientNum, &rect, font, textScale, colour, textStyle, ownerDraw - 166);
        break;
    // These hints receive the id itself, not an offset, so changing a number here means changing
    // it in the hint function as well. The group from 371 works the same way.
    case 364:
    case 365:
    case 366:
    case 367:
    case 368:
        CG_DrawMissileHints(localClientNum, &rect, font, textScale, textStyle, ownerDraw);
        break;
    case 371:
    case 372:
    case 373:
    case 374:
    case 375:
        CG_DrawRcCarHint(localClientNum, &rect, font, textScale, textStyle, ownerDraw);
        break;
    case 378:
        CG_DrawTurretPlacementHint(localClientNum, &rect, font, textScale, textStyle);
        break;
    case 311:
        CG_DrawHoldBreathZoomHint(localClientNum, &rect, font, textScale, textStyle);
        break;
    case 404:
        CG_DrawAirburstHint(localClientNum, &rect, font, textScale, textStyle);
        break;
    case 408:
        CG_DrawActionSlotCarousel(localClientNum, &rect, font, textScale, colour, textStyle);
        break;
    default:
        break;
    }
}
