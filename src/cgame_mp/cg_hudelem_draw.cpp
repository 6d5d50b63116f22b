/*
 * Collects a snapshot's HUD elements, sorts them, drops those hidden in the present state and
 * draws the rest. CG_Draw2dHudElems handles one pass, foreground or background, and hands its
 * lists to CG_DrawHudElemList, which holds the HUD scale for the length of its loop.
 * CG_DrawHudElem then sets the element's placement and UI3D window, and DrawHudElemInWindow lays
 * it out through CG_HudElemSetup and picks the drawing routine by type. The layout reads the
 * current placement from shared state, so it must run within that span. Everything here works on
 * pointers into the snapshot or the game's own array and owns no element.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_shoutcaster.h"
#include "cgame/cscr_triggers.h"
#include "client/cl_draw.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_hudelem.h"
#include "cgame_mp/cg_local_mp.h"
#include "bgame/bg_hudelem.h"
#include "demo/demo_controls.h"
#include "client/cl_gamemsg.h"
#include "cgame_mp/cg_waypoints.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "game/g_gamerprofile.h"
#include "game/g_hudelem.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/rb_ui3d.h"
#include "universal/com_filters.h"
#include "qcommon/com_localclients.h"
#include "ui/ui_text.h"
#include "ui/ui_ui3d_util.h"
#include "stringed/stringed_hooks.h"
#include "universal/assertive.h"

namespace {

// The placement of the element being drawn; null between elements.
const ScreenPlacement *s_elemPlacement;

// An element's placement for the span of its drawing, also the UI context's; both are given
// back when the span ends, by a string fault's drop too.
class ElemPlacementSpan {
public:
    ElemPlacementSpan(int localClientNum, const ScreenPlacement *placement) : m_dc(UI_GetContext(localClientNum))
    {
        ScreenPlacementStack_Push(&m_stack, m_dc, placement);
        s_elemPlacement = placement;
    }
    // Clears to null and not to an earlier value, so spans must not nest: an inner one would take
    // the outer element's placement away when it ends.
    ~ElemPlacementSpan()
    {
        s_elemPlacement = nullptr;
        ScreenPlacementStack_Pop(&m_stack, m_dc);
    }
    // A copy would pop the same placement a second time.
    ElemPlacementSpan(const ElemPlacementSpan &) = delete;
    ElemPlacementSpan &operator=(const ElemPlacementSpan &) = delete;

private:
    UiContext *m_dc;
    ScreenPlacementStack m_stack{};
};

constexpr int kPmSpectator = 5;
// Tested with less-than, so every pm_type from 10 upwards counts as dead.
constexpr int kPmDead = 10;

// Stops at the first free element, so anything behind a gap is not seen. It appends at count and
// returns the new count, which lets calls be chained on one list with room for MAX_HUDELEMS more.
int CollectElems(const hudelem_t *elems, const hudelem_t **list, int count)
{
    for (int i = 0; i < MAX_HUDELEMS && elems[i].type != HE_TYPE_FREE; ++i)
        list[count++] = &elems[i];
    return count;
}

// Lower sort values are drawn first and end up underneath. Elements with equal values have no
// guaranteed order, since std::sort is not stable.
void SortBySort(const hudelem_t **list, int count)
{
    std::sort(list, list + count, [](const hudelem_t *a, const hudelem_t *b) { return a->sort < b->sort; });
}

// The predicted player's weapon shows its scope overlay: fully aimed with an overlay weapon.
bool ScopeOverlayUp(int localClientNum)
{
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    return ps && ps->fWeaponPosFrac >= 1.0f && BG_IsKnownWeapon(ps->weapon) && BG_GetAdsOverlayShader(ps->weapon);
}

// One matching reason is enough to hide an element. ps may be null when there is no snapshot.
bool IsHidden(const hudelem_t *elem, int localClientNum, bool foreground, bool alive, bool inKillcam,
              const player_state_t *ps)
{
    const uint32_t flags = elem->flags;
    // An element assigned to a window is not part of the flat HUD. The signed cast makes a byte of
    // 255 read as -1, no window.
    if (static_cast<int8_t>(elem->ui3dWindow) >= 0)
        return true;
    if (!alive && (flags & HUDELEM_FLAG_HIDE_WHEN_DEAD))
        return true;
    // Each element belongs to exactly one of the two passes, so calling both passes draws it once.
    if (foreground != ((flags & HUDELEM_FLAG_FOREGROUND) != 0))
        return true;
    if ((flags & HUDELEM_FLAG_HIDE_IN_SCOPE) && ScopeOverlayUp(localClientNum))
        return true;
    if (inKillcam && (flags & HUDELEM_FLAG_HIDE_IN_KILLCAM))
        return true;
    // Either the client's own state or the snapshot's flag is enough to count as remote.
    if ((flags & HUDELEM_FLAG_HIDE_WHEN_REMOTE) &&
        (CG_IsRemoteControlling(localClientNum) || (ps && (ps->eFlags2 & EF2_REMOTE_CONTROL))))
        return true;
    return Demo_ShouldHideHudItem(elem->flags);
}

// Draws one line, label or text, at cghe->x with the effect that the element's flags select.
void DrawHudElemText(const hudelem_t *elem, const ScreenPlacement *placement, const char *text,
                     const cg_hudelem_t *cghe)
{
    // Aligns the line within the box, then goes one font height down from its top. In a box 30
    // high with an 18 high font, centred, the line starts 6 down and y is 24 below cghe->y.
    const float offsetY = CG_HudElemOffsetY(elem, cghe, cghe->fontHeight - cghe->height);
    const float y = cghe->fontHeight + offsetY;
    const float yScale = R_NormalizedTextScale(cghe->font, cghe->fontScale);
    // Takes the scale back to virtual units by the vertical axis and out again by the horizontal
    // one, so letters follow a placement that stretches unevenly. With scales of 1.5 across and 2
    // down, a yScale of 1 gives an xScale of 0.75.
    const float xScale = yScale * placement->realToVirtualScale[1] * placement->virtualToRealScale[0];
    int birth = elem->fxBirthTime;
    // A birth time still ahead is pulled back to now, so the effect's age is never negative.
    if (birth > cghe->time)
        birth = cghe->time;
    float glow[4];
    CG_HudElemColorToFloat(&elem->glowColor, glow);
    // The sound slot comes from the network: one outside the table plays nothing.
    CgHudGlobals *hud = CG_GetHudGlobals(0);
    // A birth time of 0 plays no sound. The slot's entry lives in the HUD globals because the last
    // sound time must survive from frame to frame.
    if (birth && hud && elem->soundID < CG_HUD_PULSE_SOUND_SLOTS)
        CL_TypewriterPulseSound(0, cghe->time, SEH_Utf8VisibleLength(text), birth, elem->fxLetterTime,
                                elem->fxDecayStartTime, &hud->pulseSoundTimes[elem->soundID]);
    const Material *fxMaterial = cgMedia.textFxMaterial;
    const Material *fxMaterialGlow = cgMedia.textFxGlowMaterial;
    constexpr int kMaxChars = 0x7fffffff;
    constexpr int kStyle = 3;
    // The flags are tested in order, so redact wins over decode and decode over typewriter when
    // several are set.
    if (elem->flags & HUDELEM_FLAG_REDACT) {
        CL_DrawTextPhysicalWithRedactEffect(text, kMaxChars, cghe->font, cghe->x, y, xScale, yScale, cghe->color,
                                            kStyle, glow, fxMaterial, fxMaterialGlow, birth, elem->fxLetterTime,
                                            elem->fxDecayStartTime, elem->fxDecayDuration,
                                            elem->fxRedactDecayStartTime, elem->fxRedactDecayDuration);
    } else if (elem->flags & HUDELEM_FLAG_DECODE) {
        CL_DrawTextPhysical6(text, kMaxChars, cghe->font, cghe->x, y, xScale, yScale, cghe->color, kStyle, glow,
                             fxMaterial, fxMaterialGlow, birth, elem->fxLetterTime, elem->fxDecayStartTime,
                             elem->fxDecayDuration);
        // Compares with the element's own birth time and not the clamped one, so the call is made
        // only up to the moment of birth. The length counts bytes: 12 bytes at 50 ms a letter give
        // 600 ms.
        if (cghe->time <= elem->fxBirthTime)
            CScr_SoundPlayUiDecodeLoop(text, elem->fxLetterTime * static_cast<int>(std::strlen(text)));
    } else if (elem->flags & HUDELEM_FLAG_TYPEWRITER) {
        CL_DrawTextPhysicalWithTypewriterEffect(text, kMaxChars, cghe->font, cghe->x, y, xScale, yScale,
                                                cghe->color, kStyle, glow, fxMaterial, fxMaterialGlow, birth,
                                                elem->fxLetterTime, elem->fxDecayStartTime, elem->fxDecayDuration);
    } else {
        CL_DrawTextPhysical5(text, kMaxChars, cghe->font, cghe->x, y, 0.0f, xScale, yScale, cghe->color, kStyle,
                             glow, fxMaterial, fxMaterialGlow, birth, elem->fxLetterTime, elem->fxDecayStartTime,
                             elem->fxDecayDuration);
    }
}

// The rectangle of a picture in the box. The height is needed before y, as the offset depends on
// how far it differs from the box. By now cghe->x already lies past a label.
void PictureRect(const hudelem_t *elem, const cg_hudelem_t *cghe, float *x, float *y, float *w, float *h)
{
    *w = CG_HudElemScaledWidth(elem, cghe);
    *h = CG_HudElemScaledHeight(elem, cghe);
    *x = cghe->x;
    *y = CG_HudElemOffsetY(elem, cghe, *h - cghe->height);
}

// Sizes come out of float scaling, so an exact comparison could miss.
bool Near(float a, float b)
{
    return std::fabs(a - b) < 0.001f;
}

void DrawHudElemMaterial(const hudelem_t *elem, const cg_hudelem_t *cghe)
{
    const Material *material = CG_HudElemServerMaterial(elem->materialIndex, "");
    if (!material)
        return;
    float x, y, w, h;
    PictureRect(elem, cghe, &x, &y, &w, &h);
    if (!CG_DvarBool("r_dualPlayActive", false)) {
        CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, cghe->color, material);
        return;
    }
    // Split play stretches pictures by their size: the modes of the two-player layout.
    int mode = 3;
    // The tests run in order and a later match replaces an earlier one, so their sequence matters.
    // A picture of 45 by 45 ends in mode 2, 96 by 210 in mode 5, and a size that matches nothing
    // stays at 3, the default case below.
    if (Near(w, 45.0f) && Near(h, 45.0f))
        mode = 2;
    if (Near(h, 360.0f))
        mode = 1;
    if (Near(h, 3.0f))
        mode = 5;
    if ((Near(w, 210.0f) && Near(h, 96.0f)) || (Near(w, 96.0f) && Near(h, 210.0f)))
        mode = 5;
    if (Near(w, 36.0f) && Near(h, 72.0f))
        mode = 4;
    switch (mode) {
    case 1:
        CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, cghe->color, material);
        break;
    case 2:
        CL_DrawStretchPicPhysicalDoubleWidth(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, cghe->color, material);
        break;
    case 4:
        // Raises the picture by an eighth of its height, 9 for a height of 72.
        y -= h * 0.125f;
        CL_DrawStretchPicPhysicalHalfHeight(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, cghe->color, material);
        break;
    case 5:
        // Doubles the width and the distance from x 640: a picture at 700 and 210 wide goes to 760
        // with a width of 420.
        CL_DrawStretchPicPhysical(2.0f * x - 640.0f, y, 2.0f * w, h, 0.0f, 0.0f, 1.0f, 1.0f, cghe->color, material);
        break;
    default:
        CL_DrawStretchPicPhysicalHalfHeight(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, cghe->color, material);
        break;
    }
}

// Draws a face and a needle turned by the timer. The needle is the server material's name with
// "needle" appended, and without both materials nothing is drawn.
void DrawHudElemClock(const hudelem_t *elem, int localClientNum, const cg_hudelem_t *cghe)
{
    const Material *face = CG_HudElemServerMaterial(elem->materialIndex, "");
    const Material *needle = CG_HudElemServerMaterial(elem->materialIndex, "needle");
    if (!face || !needle)
        return;
    const float msec = static_cast<float>(CG_HudElemTimerMsec(elem, cghe));
    // The duration is one full turn: 7500 ms of 30000 is 90 degrees. With no duration the needle
    // turns once a minute, at 0.006 degrees a millisecond.
    float angle = elem->duration ? msec * 360.0f / static_cast<float>(elem->duration) : msec * 0.006f;
    // Wraps longer times into a single turn, so 450 degrees becomes 90.
    angle = std::fmod(angle, 360.0f);
    if (angle < 0.0f)
        angle += 360.0f;
    float x, y, w, h;
    PictureRect(elem, cghe, &x, &y, &w, &h);
    // The face goes first, so that the needle lies on top.
    CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, cghe->color, face);
    CG_DrawRotatedPicPhysical(CG_GetHudElemPlacement(localClientNum), x, y, w, h, angle, cghe->color, needle);
}

// The perks panel: the specialty collections whose perks the player holds, up to two for each of
// the three specialty loadout slots, one row a slot from the bottom: icons, then their names.
enum : int {
    // Loadout slots 21 to 23 become the indexes 0 to 2 of the arrays in CG_DrawHudElemPerks.
    PERK_SLOT_FIRST = 21,
    PERK_SLOT_COUNT = 3,
    PERKS_PER_SLOT = 2,
};

bool DualPlayEnabled()
{
    return CG_DvarBool("r_dualPlayEnable", false);
}

// Draws one row's icons, the first at the element's x and the next to its left.
void CG_DrawHudElemPerkIcons(const hudelem_t *elem, const cg_hudelem_t *cghe, const int *collections, int count,
                          int row)
{
    const float w = CG_HudElemScaledWidth(elem, cghe);
    const float h = CG_HudElemScaledHeight(elem, cghe);
    // The row distance passes through the vertical alignment fraction. For a bottom-aligned
    // element with icon and box both 32 high, rows 0, 1 and 2 lie 96, 64 and 32 above cghe->y.
    const float rowOffset = static_cast<float>(PERK_SLOT_COUNT - row) * h;
    float y = CG_HudElemOffsetY(elem, cghe, rowOffset - (cghe->height - h));
    float x = cghe->x;
    float step = 1.0f;
    // The doubled step matches pictures drawn at double width: the second icon then starts two
    // widths to the left of the first.
    if (DualPlayEnabled()) {
        x += w * 0.5f;
        y += 32.0f;
        step = 2.0f;
    }
    for (int i = 0; i < count; ++i) {
        const char *image = BG_UnlockablesGetSpecialtyCollectionImage(collections[i]);
        // The unlockable-items table is outside input: a collection without an image draws no icon.
        const Material *material = image && image[0] ? Material_Register(image, 7, true, -1) : nullptr;
        if (material)
            CL_DrawStretchPicPhysicalDoubleWidth(x - static_cast<float>(i) * step * w, y, w, h, 0.0f, 0.0f, 1.0f,
                                                 1.0f, cghe->color, material);
    }
}

// Draws the names of one row to the left of its icons. It reads collections[0] at once and a
// second entry unless count is 1, so count must be 1 or 2.
void CG_DrawHudElemPerkText(const hudelem_t *elem, const ScreenPlacement *placement, const cg_hudelem_t *cghe,
                         const int *collections, int count, int row)
{
    static float s_perkGlow[4];
    CG_HudElemColorToFloat(&elem->glowColor, s_perkGlow);
    const char *first = SEH_TranslateMessage(BG_UnlockablesGetSpecialtyCollectionName(collections[0]),
                                             "hudelem string", 0);
    char text[256];
    if (count == 1) {
        I_strlcpy(text, first ? first : "", sizeof(text));
    } else {
        // Copied before the next translation call, so the first name does not depend on what that
        // call does to the earlier result.
        char firstName[128];
        I_strlcpy(firstName, first ? first : "", sizeof(firstName));
        const char *second = SEH_TranslateMessage(BG_UnlockablesGetSpecialtyCollectionName(collections[1]),
                                                  "hudelem string", 0);
        const char *const names[2] = {firstName, second ? second : ""};
        const char *format = SEH_TranslateMessage("MPUI_X_SLASH_Y", "hudelem string", 0);
        I_strlcpy(text, UI_SubstituteStringArgs(format ? format : "", 2, names), sizeof(text));
    }
    // A missing translation counts as an empty string, so the line can come out empty.
    if (!text[0])
        return;
    const float w = CG_HudElemScaledWidth(elem, cghe);
    const float h = CG_HudElemScaledHeight(elem, cghe);
    const float rowOffset = static_cast<float>(PERK_SLOT_COUNT - row) * h;
    const float yScale = R_NormalizedTextScale(cghe->font, cghe->fontScale);
    const float xScale = yScale * placement->realToVirtualScale[1] * placement->virtualToRealScale[0];
    // Measured with the horizontal scale it is drawn with, because x is reckoned back from the
    // right end.
    const float width = static_cast<float>(R_TextWidth(0, text, 0x7fffffff, cghe->font)) * xScale;
    // Ends the text 10 before the leftmost icon. With cghe->x at 600, a text 120 wide and two
    // icons 32 wide, x is 438 and the text ends at 558, while the second icon starts at 568.
    const float x = cghe->x - 10.0f - width - static_cast<float>(count - 1) * w;
    // Uses the same row offset as the icons but corrects by the font height instead of the icon
    // height, as a line of text is placed here.
    float y = cghe->fontHeight + CG_HudElemOffsetY(elem, cghe, rowOffset - (cghe->height - cghe->fontHeight) + 10.0f);
    if (DualPlayEnabled())
        y += 32.0f;
    CL_DrawTextPhysical5(text, 0x7fffffff, cghe->font, x, y, 0.0f, xScale, yScale, cghe->color, 0, s_perkGlow,
                         cgMedia.textFxMaterial, cgMedia.textFxGlowMaterial, elem->fxBirthTime, elem->fxLetterTime,
                         elem->fxDecayStartTime, elem->fxDecayDuration);
}

void CG_DrawHudElemPerks(const hudelem_t *elem, int localClientNum, const ScreenPlacement *placement,
                      const cg_hudelem_t *cghe)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // The cast must come before the shift, or the upper word would be shifted out of 32 bits. Perk
    // 40 is bit 8 of the second word.
    const uint64_t perkSet = ps.perks[0] | (static_cast<uint64_t>(ps.perks[1]) << 32);
    int slots[PERK_SLOT_COUNT][PERKS_PER_SLOT];
    int counts[PERK_SLOT_COUNT] = {};
    const int collectionCount = BG_UnlockablesGetSpecialtyCollectionCount();
    for (int c = 0; c < collectionCount; ++c) {
        if (!BG_UnlockablesSpecialtyCollectionMatchesPerks(c, perkSet))
            continue;
        const int slot = BG_UnlockablesGetSpecialtyCollectionLoadoutSlot(c) - PERK_SLOT_FIRST;
        // The slot number comes from the item table, so it is checked before it indexes the
        // arrays. A third matching collection of one slot is left out, which means table order
        // decides which two are shown.
        if (slot < 0 || slot >= PERK_SLOT_COUNT || counts[slot] >= PERKS_PER_SLOT)
            continue;
        // slots is not initialised; only the entries below counts[slot] hold a value.
        slots[slot][counts[slot]++] = c;
    }
    // Counts filled slots only, so an empty one leaves no gap: with loadout slots 21 and 23
    // filled, the rows are 0 and 1.
    int row = 0;
    for (int slot = 0; slot < PERK_SLOT_COUNT; ++slot) {
        if (!counts[slot])
            continue;
        CG_DrawHudElemPerkIcons(elem, cghe, slots[slot], counts[slot], row);
        CG_DrawHudElemPerkText(elem, placement, cghe, slots[slot], counts[slot], row);
        ++row;
    }
}

// Must accept the same types as IsTextType in cg_hudelem.cpp, or the box would be sized for one
// kind of content and another drawn in it.
bool IsTextKind(int type)
{
    return (type >= HE_TYPE_TEXT && type <= HE_TYPE_GAMETYPE) || type == HE_TYPE_SCORE ||
           (type >= HE_TYPE_TIMER_DOWN && type <= HE_TYPE_TENTHS_TIMER_UP);
}

} // namespace

// Fills list with pointers into the next snapshot, so they must not be kept beyond it. list needs
// room for CG_HUDELEM_SORT_LIST entries; without a snapshot the count is 0.
int CG_GetSortedHudElems(int localClientNum, const hudelem_t **list)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return 0;
    const PlayerHudElems &hud = cgameGlob->nextSnap->ps.hud;
    int count = CollectElems(hud.current, list, 0);
    // Both sets go into one list before the sort, so their elements interleave by sort value.
    count = CollectElems(hud.archival, list, count);
    SortBySort(list, count);
    return count;
}

// Reads the game's element array directly and not a snapshot. Used entries may lie behind free
// ones there, so the whole array is scanned.
int CG_GetSortedDebugHudElems(const hudelem_t **list)
{
    int count = 0;
    for (const game_hudelem_t &hud : g_hudelems) {
        if (hud.elem.type != HE_TYPE_FREE && (hud.elem.flags & HUDELEM_FLAG_DEBUG))
            list[count++] = &hud.elem;
    }
    SortBySort(list, count);
    return count;
}

void CG_DrawHudElemList(const hudelem_t *const *list, int count, int localClientNum, bool foreground, bool alive,
                        bool inKillcam)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const player_state_t *ps = cgameGlob && cgameGlob->nextSnap ? &cgameGlob->nextSnap->ps : nullptr;
    // The layout multiplies positions, sizes and font scale by the HUD scale, so it is set before
    // the first element and reset after the last one.
    ScrPlace_UpdateHudScale();
    for (int i = 0; i < count; ++i) {
        if (!IsHidden(list[i], localClientNum, foreground, alive, inKillcam, ps))
            CG_DrawHudElem(list[i], localClientNum);
    }
    ScrPlace_ResetHudScale();
}

namespace {

void DrawHudElemInWindow(const hudelem_t *elem, int localClientNum)
{
    // Waypoints have a drawing path of their own and skip the common layout. One with
    // HUDELEM_FLAG_WAYPOINT set is not drawn from here.
    if (elem->type == HE_TYPE_WAYPOINT) {
        if (!(elem->flags & HUDELEM_FLAG_WAYPOINT))
            DrawOffscreenViewableWaypoint(elem, localClientNum);
        return;
    }
    cg_hudelem_t cghe;
    // Taken once, before the layout, so that colour, moves, scaling and timers of the element all
    // agree on the moment.
    cghe.time = CG_GetLocalClientTime(localClientNum);
    hudelem_color_t colour;
    BG_GetHudElemColor(elem, cghe.time, &colour);
    // A shoutcaster's profile decides on the perks panel: 0 hides it, 2 shows it whatever its alpha.
    if (elem->type == HE_TYPE_PERKS && CG_IsShoutcaster(localClientNum)) {
        const int setting =
            GamerProfile_GetIntByName("shoutcaster_perks", Com_LocalClient_GetControllerIndex(localClientNum));
        if (setting == 0)
            return;
        // Only alpha is raised; the colour channels stay as the element has them.
        if (setting == 2)
            colour.a = 255;
    }
    // An invisible element leaves before its strings are translated and measured. The test comes
    // after the shoutcaster setting, which may have made the panel visible.
    if (!colour.a)
        return;
    CG_HudElemColorToFloat(&colour, cghe.color);
    CG_HudElemSetup(localClientNum, elem, &cghe);
    const ScreenPlacement *placement = CG_GetHudElemPlacement(localClientNum);
    // Set only when there was no text to merge it with. Moving x on by its width puts a following
    // picture beside the label.
    if (cghe.label[0]) {
        DrawHudElemText(elem, placement, cghe.label, &cghe);
        cghe.x += cghe.labelWidth;
    }
    if (IsTextKind(elem->type)) {
        if (cghe.text[0])
            DrawHudElemText(elem, placement, cghe.text, &cghe);
    } else if (elem->type == HE_TYPE_MATERIAL) {
        DrawHudElemMaterial(elem, &cghe);
    } else if (elem->type == HE_TYPE_CLOCK_DOWN || elem->type == HE_TYPE_CLOCK_UP) {
        DrawHudElemClock(elem, localClientNum, &cghe);
    } else if (elem->type == HE_TYPE_PERKS) {
        CG_DrawHudElemPerks(elem, localClientNum, placement, &cghe);
    }
    // Other types from the network draw nothing.
}

} // namespace

void CG_DrawHudElem(const hudelem_t *elem, int localClientNum)
{
    if (elem->type == HE_TYPE_FREE)
        return;
    // The element's UI3D window (none: -1) is the renderer's for the element's span; a window
    // number from the network that names no window counts as none, so the push and pop pair up.
    int window = static_cast<int8_t>(elem->ui3dWindow);
    if (window < -1 || window >= UI3D_MAX_NUM_TEXTURE_WINDOWS)
        window = -1;
    // Its placement (the window's, else the view's) is the UI context's for the same span.
    const ElemPlacementSpan span(localClientNum,
                                 window >= 0 ? &R_UI3D_GetTextureWindow(window)->scrPlace : ScrPlace_GetView(localClientNum));
    GfxUI3DWindowStack *windows = R_UI3D_GetWindowStack();
    // The depth is noted so that the pop runs only if the push really grew the stack; otherwise it
    // would remove someone else's window.
    const int depth = windows->size;
    R_UI3D_PushWindow(windows, window);
    // The window is popped right after this call, and the placement span ends later, when the
    // function returns.
    DrawHudElemInWindow(elem, localClientNum);
    if (windows->size > depth)
        R_UI3D_PopWindow(windows);
}

const ScreenPlacement *CG_GetHudElemPlacement(int localClientNum)
{
    return s_elemPlacement ? s_elemPlacement : ScrPlace_GetView(localClientNum);
}

void CG_Draw2dHudElems(int localClientNum, bool foreground)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Holds the current and the archival elements together at their full number.
    const hudelem_t *list[CG_HUDELEM_SORT_LIST];
    // Called ahead of the null test below, which is fine because it makes the same test and
    // returns 0.
    const int count = CG_GetSortedHudElems(localClientNum, list);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    PIXBeginNamedEvent(0xFFFFFFFF, "CG_Draw2dHudElems");
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    // A player controlling something remotely counts as alive whatever the pm_type, so elements
    // hidden on death stay up.
    const bool alive = ps.pm_type < kPmDead || (ps.eFlags2 & EF2_REMOTE_CONTROL);
    // Spectating is treated like a killcam, so elements flagged to hide in one are hidden from
    // spectators too.
    const bool inKillcam = CG_IsKillCamActive(localClientNum) || ps.pm_type == kPmSpectator;
    CG_DrawHudElemList(list, count, localClientNum, foreground, alive, inKillcam);
    // Debug elements are drawn for the first local client only, so split screen does not repeat
    // them. As a separate list drawn second, they cover the snapshot's elements regardless of sort
    // value.
    if (localClientNum == 0) {
        const hudelem_t *debugList[MAX_GAME_HUDELEMS];
        const int debugCount = CG_GetSortedDebugHudElems(debugList);
        CG_DrawHudElemList(debugList, debugCount, localClientNum, foreground, alive, inKillcam);
    }
    PIXEndNamedEvent();
}
