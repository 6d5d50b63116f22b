/*
 * Draws the read-outs on the displays of held weapons and devices, as pictures and texts placed in
 * UI window 5. CG_DrawWeaponDynamicTextures asks the screens in turn; one that returns true claims
 * the texture, and when none does the window shrinks to nothing. CG_UpdateRangefinder traces along
 * the view and keeps its result in s_rangefinder, which the rangefinder and ballistic computer
 * screens read, so it must run before them for a fresh reading. State is held per local client in
 * static arrays. These start as zeros, so CG_ClearWeaponScreens or CG_ResetRangefinder must run
 * first: a range of 0 would print as "0000" instead of the no-reading text.
 */
#include "cgame_mp/cg_weapon_screens.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_perks.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_bullet_sim.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_trace.h"
#include "cgame/cg_visionsets.h"
#include "cgame_mp/cg_vehicle_hud.h"
#include "cgame_mp/cg_waypoints.h"
#include "qcommon/com_dvars.h"
#include "client/cl_draw.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_ui3d.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_fonts.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr int kTeamSpectator = 9;
constexpr int kPerkNoName = 42;
constexpr int kLockRequired = 10;
// One world unit is one inch, so dividing a distance by 12 elsewhere gives feet.
constexpr float kInchesToMetres = 0.0254f;
constexpr float kMetresPerDegree = 111111.0f;
// In world units: a fresh hit is at most 8192 / 12, or 682 whole feet, away.
constexpr float kRangefinderTrace = 8192.0f;
// Equals 0.15 * 512, the same 0.15 as the marker's cell in the texture; the 0.075 in
// DrawLauncherMarkers is half of it, so the two must change together.
constexpr float kLauncherMarker = 76.8f;
constexpr float kDegToRad = 0.017453292f;
constexpr int kDotMsec = 333;
constexpr int kTraceContents = 0x2806831;
constexpr float kPdaBarY = 160.0f;
constexpr float kPdaBarHeight = 16.0f;
constexpr int kReadOutFontStyle = 7;
// The material of the screen's clear pass.
constexpr const char *kClearMaterial = "ui3d_clear";
// The ballistic computer's name line: at most this scale, and within its margins.
constexpr float kBcpuNameScale = 0.5f;
constexpr float kBcpuMargin = 8.0f;
constexpr float kBcpuWidth = 128.0f;

// Written by CG_UpdateRangefinder and the reset functions; the draw functions only read it.
CgRangefinder s_rangefinder[MAX_LOCAL_CLIENTS];
CgMapLatLong s_mapLatLong[MAX_LOCAL_CLIENTS];
// Holds the text of the last launcher screen drawn, so it goes stale while that screen is not
// drawn.
char s_launcherRange[MAX_LOCAL_CLIENTS][CG_WEAPON_SCREEN_TEXT_SIZE];
// When the launcher's lock state last turned to "lock required" (0: it is not).
int s_lockRequiredSince[MAX_LOCAL_CLIENTS];

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kShadow[4] = {0.0f, 0.0f, 0.0f, 1.0f};

bool ValidLocal(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS;
}

// Gives null for a bad client number, missing globals or no next snapshot. Callers index the
// per-client arrays straight after a non-null result, so the range check here protects those
// accesses too.
CgameGlobals *ScreenGlobals(int localClientNum)
{
    if (!ValidLocal(localClientNum))
        return nullptr;
    CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    return cg && cg->nextSnap ? cg : nullptr;
}

// Matches a substring of the internal name, so variants with prefixes or suffixes around the part
// match as well.
bool WeaponNameHas(Weapon weapon, const char *part)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    return variant && variant->szInternalName && std::strstr(variant->szInternalName, part);
}

bool WeaponHas(const CgameGlobals *cg, int attachment)
{
    const Weapon weapon = BG_GetViewmodelWeapon(&cg->predictedPlayerState);
    return BG_GetWeaponVariantDef(weapon) && BG_WeaponHasAttachment(weapon, attachment);
}

const Font *ScreenFont()
{
    return g_uiFonts.normal;
}

// The tactical insertion's read-out font (text style 7).
const Font *ReadOutFont()
{
    return UI_GetFontHandle(nullptr, kReadOutFontStyle, 1.0f);
}

// The screen's width taken by a text at a scale.
float TextWidth(int localClientNum, const char *text, const Font *font, float scale)
{
    return font ? static_cast<float>(R_TextWidth(localClientNum, text, 0, font)) * scale : 0.0f;
}

void Picture(float x, float y, float w, float h, const char *material, float s0 = 0.0f, float t0 = 0.0f,
             float s1 = 1.0f, float t1 = 1.0f)
{
    CL_DrawStretchPicPhysical(x, y, w, h, s0, t0, s1, t1, kWhite, Material_Register(material, 7, true, -1));
}

// A text with its shadow one pixel down and right, both at the alpha.
void ShadowedText(const char *text, float x, float y, float scale, float alpha = 1.0f,
                  const Font *font = ScreenFont())
{
    // The default font argument is evaluated at each call, so a change of g_uiFonts takes effect
    // at once; with no font nothing is drawn.
    if (!font)
        return;
    const float shadow[4] = {kShadow[0], kShadow[1], kShadow[2], alpha};
    const float colour[4] = {kWhite[0], kWhite[1], kWhite[2], alpha};
    CL_DrawTextPhysical(text, 0x7fffffff, font, x + 1.0f, y + 1.0f, scale, scale, shadow, 0);
    CL_DrawTextPhysical(text, 0x7fffffff, font, x, y, scale, scale, colour, 0);
}

void CentredText(int localClientNum, const char *text, float centreX, float y, float scale, float alpha = 1.0f)
{
    const Font *font = ScreenFont();
    if (!font)
        return;
    // The width is measured with the same font and scale as the draw: a text 100 pixels wide
    // centred on 256 starts at 206.
    ShadowedText(text, centreX - TextWidth(localClientNum, text, font, scale) * 0.5f, y, scale, alpha);
}

float FontScale(float size, const Font *font = ScreenFont())
{
    // Turns a nominal size into a scale for the font's real height: size 1.5 with a font 30 high
    // gives 1.5 * 20 / 30 = 1.0. A missing font or zero height gives 1.0, which avoids a division
    // by zero.
    const int height = font ? R_TextHeight(font) : 0;
    return height > 0 ? size * 20.0f / static_cast<float>(height) : 1.0f;
}

const char *Localized(const char *reference)
{
    const char *text = SEH_StringEd_GetString(reference);
    // An unknown reference is shown as its own key, so callers can format the result without a
    // null check.
    return text ? text : reference;
}

// "", ".", ".." or "..." by the time.
const char *Dots(int time)
{
    static const char *const kDots[4] = {"", ".", "..", "..."};
    // Steps every 333 ms and repeats after four steps: time 1000 gives index 3, "...", and time
    // 1332 gives 4 & 3 = 0, the empty text. The mask also keeps the index within 0..3 for a
    // negative time.
    return kDots[(time / kDotMsec) & 3];
}

// The frame a weapon screen projects through: the view model's bone of that name, or the view
// itself while the view model has no such bone (none is drawn then, or it stands at the view).
void ScreenFrame(int localClientNum, const CgameGlobals *cg, const char *tag, float origin[3], float axis[3][3])
{
    if (CG_GetViewModelTagOrientation(localClientNum, tag, origin, axis)) {
        // One loop checks all twelve floats: i 0..2 are the origin, the rest the axis rows, so i =
        // 7 reads axis[1][1]. A NaN or infinity falls through to the view's frame, which
        // overwrites both outputs completely.
        bool finite = true;
        for (int i = 0; i < 12; ++i)
            finite &= std::isfinite(i < 3 ? origin[i] : axis[(i - 3) / 3][(i - 3) % 3]);
        if (finite)
            return;
    }
    Vec3Copy(cg->refdef.vieworg, origin);
    for (int i = 0; i < 3; ++i)
        Vec3Copy(cg->refdef.viewaxis[i], axis[i]);
}

// The point's position on the screen of the view model's "tag_hud" bone: x up, y right, both -1..1
// at the edges of the view's field; false when behind or beyond 1.25.
bool ProjectThroughHudTag(int localClientNum, const CgameGlobals *cg, const float *point, float *x, float *y)
{
    float origin[3];
    float axis[3][3];
    ScreenFrame(localClientNum, cg, "tag_hud", origin, axis);
    float d[3];
    Vec3Sub(point, origin, d);
    const float forward = Vec3Dot(d, axis[0]);
    // The field-of-view tests are written as !(v > 0) so that a NaN is refused along with zero and
    // negatives. This return leaves *x and *y unset; callers must not use them after false.
    if (forward < 0.0001f || !(cg->refdef.tanHalfFovX > 0.0f) || !(cg->refdef.tanHalfFovY > 0.0f))
        return false;
    *y = -Vec3Dot(d, axis[1]) / (forward * cg->refdef.tanHalfFovX);
    *x = Vec3Dot(d, axis[2]) / (forward * cg->refdef.tanHalfFovY);
    // The margin past 1 keeps a marker alive while its centre is slightly outside the edge. As an
    // example of the scale, a point 100 ahead and 50 to the right with tanHalfFovX 1.0 has y =
    // 0.5.
    return std::fabs(*x) <= 1.25f && std::fabs(*y) <= 1.25f;
}

bool ClearLine(const CgameGlobals *cg, const float *point)
{
    TraceResults trace{};
    CG_TracePointDefaultFilter(&trace, cg->refdef.vieworg, point, cg->predictedPlayerState.clientNum, kTraceContents,
                               false, nullptr);
    // The trace may stop a little short, because the target's own body can be hit before its
    // marked point: on a line of 1000 units a hit from 925 on still counts as clear.
    return trace.fraction >= 0.925f;
}

// Adds to the caller's results instead of setting them: nearest must come in negative, meaning
// none yet, and both flags false. With no target list they stay as they were.
void DrawLauncherMarkers(int localClientNum, const CgameGlobals *cg, float *nearest, bool *anyLocked, bool *anyShown)
{
    const CgTarget *targets = CG_GetTargets(localClientNum);
    if (!targets)
        return;
    for (int i = 0; i < MAX_TARGETS; ++i) {
        const CgTarget &target = targets[i];
        // Unused slots and entities absent from the next snapshot are skipped before the entity's
        // pose is read.
        if (target.entityNum == ENTITYNUM_NONE || !CG_IsEntityInNextSnap(localClientNum, target.entityNum))
            continue;
        const centity_t *cent = CG_GetEntity(localClientNum, target.entityNum);
        float point[3];
        Vec3Add(cent->pose.origin, target.offset, point);
        float x, y;
        if (!ProjectThroughHudTag(localClientNum, cg, point, &x, &y))
            continue;
        const player_state_t &ps = cg->predictedPlayerState;
        const bool locked = ps.weapLockFlags && ps.weapLockedEntnum == target.entityNum;
        // A locked target keeps its marker behind cover; the others need a clear line. The trace
        // comes after the cheaper projection test, so targets outside the field cost none.
        if (!locked && !ClearLine(cg, point))
            continue;
        // Maps -1..1 to the 512-pixel texture and moves back by half a marker, as Picture takes
        // the top left corner. For y = 0 this is (0.5 - 0.075) * 512 = 217.6, which centres the
        // marker on 256. The 0.9 pulls markers inwards across the width; the height is not scaled.
        const float px = ((y * 0.9f + 1.0f) * 0.5f - 0.075f) * 512.0f;
        const float py = ((1.0f - x) * 0.5f - 0.075f) * 512.0f;
        Picture(px, py, kLauncherMarker, kLauncherMarker, "mtl_q7_wpn_launch_fhj18_ui3d_background",
                locked ? 0.5f : 0.0f, 0.5f, locked ? 0.65f : 0.15f, 0.65f);
        const float distance = std::sqrt(Vec3DistanceSq(point, cg->refdef.vieworg));
        // Skipped targets never get here, so the range read-out counts drawn markers alone.
        if (*nearest < 0.0f || distance < *nearest)
            *nearest = distance;
        *anyLocked |= locked;
        *anyShown = true;
    }
}

// Each screen draws inside window 5.
struct WindowScope {
    // The stack size is taken before the push, since member initialisers run before the
    // constructor's body; the destructor compares against it.
    WindowScope() : size(R_UI3D_GetWindowStack()->size) { R_UI3D_PushWindow(R_UI3D_GetWindowStack(), CG_WEAPON_SCREEN_WINDOW); }
    ~WindowScope()
    {
        // A push onto a full stack is ignored: only what was pushed is popped.
        if (R_UI3D_GetWindowStack()->size > size)
            R_UI3D_PopWindow(R_UI3D_GetWindowStack());
    }
    int size;
    // A copy would pop the same window a second time.
    WindowScope(const WindowScope &) = delete;
    WindowScope &operator=(const WindowScope &) = delete;
};

// Window 5 over the whole texture (size 1) or switched off (0); nothing without the renderer's
// UI texture (the dedicated server).
void SetScreenWindow(float size)
{
    if (g_ui3dStatus.initialized)
        R_UI3D_SetupTextureWindow(CG_WEAPON_SCREEN_WINDOW, 0.0f, 0.0f, size, size);
}

// The rangefinder's end point is visible when it lies in front of the view and inside it.
bool PointOnScreen(int localClientNum, const CgameGlobals *cg, const float *point)
{
    float screen[2];
    if (!CG_WorldPosToScreenPos(localClientNum, point, screen))
        return false;
    // The bounds start at the view's own corner, not at zero: a view at x 960 with width 960
    // accepts 960 to 1920, both edges included.
    const float x = static_cast<float>(cg->refdef.x);
    const float y = static_cast<float>(cg->refdef.y);
    return screen[0] >= x && screen[0] <= x + static_cast<float>(cg->refdef.width) && screen[1] >= y &&
           screen[1] <= y + static_cast<float>(cg->refdef.height);
}

// Whether the entity the rangefinder's trace hit is a target: one of another team (or any team
// when the local player has none) that is not the local player's own.
bool RangefinderTarget(int localClientNum, const CgameGlobals *cg, int hit)
{
    const int self = cg->predictedPlayerState.clientNum;
    // An out-of-range client number counts as team 0, for which the test at the end accepts any
    // team.
    const int localTeam = self >= 0 && self < CG_MAX_CLIENTS ? cg->clientinfo[self].team : 0;
    // The hit id comes from the trace of server-made entities: only real entities count.
    if (localTeam == kTeamSpectator || hit < 0 || hit >= ENTITYNUM_WORLD)
        return false;
    const centity_t *cent = CG_GetEntity(localClientNum, hit);
    // The low four bits hold the team and the rest the owner: 0x52 is owner 5, team 2. Actors take
    // the owner from here but their team from their own data.
    const int owner = cent->nextState.lerp.faction.teamAndOwnerIndex >> 4;
    int team = 0;
    bool own = false;
    switch (cent->nextState.eType) {
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        team = cent->nextState.lerp.faction.teamAndOwnerIndex & 0xF;
        break;
    case ET_ACTOR:
        team = cent->nextState.lerp.u.actor.team;
        own = owner == self;
        break;
    default: {
        // Other entity types count only when their number is a client slot. The second bound is
        // needed because clientinfo has CG_MAX_CLIENTS entries whatever the dvar says.
        const int maxClients = com_maxclients ? Dvar_GetInt(com_maxclients) : CG_MAX_CLIENTS;
        if (hit >= maxClients || hit >= CG_MAX_CLIENTS)
            return false;
        const cg_client_info_t &info = cg->clientinfo[hit];
        if (!info.infoValid || BG_HasPerk(info.perks, kPerkNoName))
            return false;
        team = info.team;
        own = hit == self;
        break;
    }
    }
    return (team != localTeam || localTeam == 0) && !own;
}

} // namespace

void CG_FormatLauncherRange(float nearestDistance, char *text, int size)
{
    // A negative distance means no target. Otherwise inches become feet, padded to four digits:
    // 1200 gives "0100".
    if (nearestDistance < 0.0f || !std::isfinite(nearestDistance))
        I_strlcpy(text, "----", size);
    else
        I_snprintf(text, size, "%04.0f", nearestDistance / 12.0f);
}

const char *CG_GetLauncherRangeText(int localClientNum)
{
    // Never null: the text is empty after a clear, until the launcher screen is first drawn with a
    // range.
    return ValidLocal(localClientNum) ? s_launcherRange[localClientNum] : "";
}

bool CG_DrawFhj18HUD(int localClientNum)
{
    const PixNamedEventScope profile("CG_DrawFhj18HUD");
    const CgameGlobals *cg = ScreenGlobals(localClientNum);
    if (!cg || !WeaponNameHas(BG_GetViewmodelWeapon(&cg->predictedPlayerState), "fhj18"))
        return false;
    // Returning true without drawing still claims the screen, so the window stays switched on and
    // is cleared. The stored range text is not updated meanwhile.
    if (CG_IsEmpActive(localClientNum))
        return true;
    WindowScope window;
    Picture(0.0f, 0.0f, 512.0f, 512.0f, "mtl_q7_wpn_launch_fhj18_ui3d_background");
    const player_state_t &ps = cg->predictedPlayerState;
    // The lock-required text blinks as a saw-tooth from the moment the lock state asked for it.
    int &since = s_lockRequiredSince[localClientNum];
    if (ps.weapLockFlags == kLockRequired) {
        // Zero is taken to mean "not asked for", so a start at time 0 is stored as 1.
        if (!since)
            since = cg->time ? cg->time : 1;
        // The lower bound of 1 keeps a zero dvar from causing a modulo by zero. With interval 600,
        // 150 ms after the start the alpha is 0.25; at 600 ms it drops back to 0.
        const int interval = std::max(1, CG_DvarInt("cg_invalidCmdHintBlinkInterval", 600));
        const float phase = static_cast<float>((cg->time - since) % interval) / static_cast<float>(interval);
        CentredText(localClientNum, Localized("WEAPON_LOCKON_REQUIRED"), 256.0f, 96.0f, FontScale(1.5f), phase);
    } else {
        since = 0;
    }
    // A full turn moves the strip by one texture width. The picture shows 0.4 of it, or 144
    // degrees: yaw 90 gives scroll -0.25 and the span -0.45 to -0.05.
    const float scroll = -cg->refdefViewAngles[1] / 360.0f;
    Picture(256.0f - 75.0f, 8.0f, 150.0f, 32.0f, "compass_map_default", scroll - 0.2f, 0.0f, scroll + 0.2f, 1.0f);
    float nearest = -1.0f;
    bool anyLocked = false;
    bool anyShown = false;
    DrawLauncherMarkers(localClientNum, cg, &nearest, &anyLocked, &anyShown);
    // A loaded launcher shows its round beside the lock cell, from the cell left of it.
    if (BG_GetAmmoInClip(&ps, BG_GetViewmodelWeapon(&ps)) > 0)
        Picture(336.0f, 400.0f, 64.0f, 64.0f, "mtl_q7_wpn_launch_fhj18_ui3d_background", 0.5f, 0.8f, 0.65f, 0.95f);
    // The lock cell has two pictures side by side in the texture: from 0.65 for a target merely
    // shown, from 0.8 for a locked one.
    if (anyLocked || anyShown)
        Picture(400.0f, 400.0f, 64.0f, 64.0f, "mtl_q7_wpn_launch_fhj18_ui3d_background", anyLocked ? 0.8f : 0.65f,
                0.8f, anyLocked ? 0.95f : 0.8f, 0.95f);
    // Must follow DrawLauncherMarkers, which fills nearest; a value still at -1 prints as dashes.
    CG_FormatLauncherRange(nearest, s_launcherRange[localClientNum], CG_WEAPON_SCREEN_TEXT_SIZE);
    ShadowedText(s_launcherRange[localClientNum], 410.0f, 171.0f, FontScale(1.0f));
    return true;
}

// Shows only what CG_UpdateRangefinder last stored and does no trace itself, so the last reading
// stays up while the weapon is not fully aimed.
bool CG_DrawRangefinderHUD(int localClientNum)
{
    const PixNamedEventScope profile("CG_DrawRangefinderHUD");
    const CgameGlobals *cg = ScreenGlobals(localClientNum);
    if (!cg || !WeaponHas(cg, CG_ATTACHMENT_RANGEFINDER))
        return false;
    const CgRangefinder &finder = s_rangefinder[localClientNum];
    WindowScope window;
    Picture(0.0f, 0.0f, 512.0f, 512.0f, "mtl_q7_attach_optic_rangefinder_ui3d_background");
    char text[CG_WEAPON_SCREEN_TEXT_SIZE];
    const dvar_t *fallback = CG_FindDvar("cg_rangeFinderDefaultDisplayStr");
    // Negative means no reading since the reset; the dvar's string then takes the place of the
    // number.
    if (finder.range < 0)
        I_strlcpy(text, fallback ? Dvar_GetString(fallback) : "----", sizeof(text));
    else
        I_snprintf(text, sizeof(text), "%04d", finder.range > 9999 ? 9999 : finder.range);
    CentredText(localClientNum, text, 256.0f, 400.0f, FontScale(2.0f));
    float x = 0.0f;
    float y = 0.0f;
    if (finder.targetFound && CG_DvarBool("cg_rangeFinderDiamondIndicator", true) &&
        ProjectThroughHudTag(localClientNum, cg, finder.lastEnd, &x, &y)) {
        // The projected point is the middle of the diamond: at x = y = 0 with size 50 its corner
        // is at 231, so it spans 231 to 281.
        const float size = CG_DvarFloat("cg_rangeFinderDiamondSize", 50.0f);
        Picture((y + 1.0f) * 256.0f - size * 0.5f, (1.0f - x) * 256.0f - size * 0.5f, size, size,
                "mtl_q7_attach_optic_rangefinder_ui3d_background");
    }
    const float indicator = CG_DvarFloat("cg_rangefinderIndicatorSize", 24.0f);
    const float gap = CG_DvarFloat("cg_rangefinderIndicatorGap", 8.0f);
    const bool lockColour = CG_RangeFinderDelayElapsed(localClientNum, cg);
    // The texture's lower half holds the second look of the two indicators, used once the delay
    // has elapsed; left and right halves serve the two sides. With size 24 and gap 8 they cover
    // 224..248 and 264..288.
    const float t = lockColour ? 0.5f : 0.0f;
    Picture(256.0f - gap - indicator, 256.0f - indicator * 0.5f, indicator, indicator,
            "mtl_q7_attach_optic_rangefinder_ui3d_background", 0.0f, t, 0.5f, t + 0.5f);
    Picture(256.0f + gap, 256.0f - indicator * 0.5f, indicator, indicator,
            "mtl_q7_attach_optic_rangefinder_ui3d_background", 0.5f, t, 1.0f, t + 0.5f);
    return true;
}

bool CG_DrawBallisticCpuHUD(int localClientNum)
{
    const PixNamedEventScope profile("CG_DrawBallisticCpuHUD");
    const CgameGlobals *cg = ScreenGlobals(localClientNum);
    if (!cg || !WeaponHas(cg, CG_ATTACHMENT_SWAYREDUC))
        return false;
    if (CG_IsEmpActive(localClientNum))
        return true;
    WindowScope window;
    Picture(0.0f, 0.0f, 128.0f, 64.0f, "mtl_q7_attach_bcpu_ui3d_background");
    // Borrows the rangefinder's reading. That is refreshed only while the weapon also has the
    // rangefinder attachment and is fully aimed; -1 and 0 both become 0 and print as dashes.
    const int inches = s_rangefinder[localClientNum].range > 0 ? s_rangefinder[localClientNum].range * 12 : 0;
    char text[CG_WEAPON_SCREEN_TEXT_SIZE];
    if (inches == 0)
        I_strlcpy(text, "----", sizeof(text));
    else
        I_snprintf(text, sizeof(text), "%04d", inches / 12 > 9999 ? 9999 : inches / 12);
    ShadowedText(text, 8.0f, 24.0f, FontScale(1.0f));
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(BG_GetViewmodelWeapon(&cg->predictedPlayerState));
    if (variant && variant->szDisplayName) {
        // A long name is scaled down to fit between the margins.
        const char *name = Localized(variant->szDisplayName);
        float scale = FontScale(kBcpuNameScale);
        const float width = TextWidth(localClientNum, name, ScreenFont(), scale);
        // The room is 128 - 2 * 8 = 112 pixels, so a name 160 wide has its scale multiplied by
        // 0.7; shorter names keep theirs.
        const float room = kBcpuWidth - 2.0f * kBcpuMargin;
        if (width > room)
            scale *= room / width;
        ShadowedText(name, kBcpuMargin, 48.0f, scale);
    }
    // The pitch of the view model's "tag_bcpu" bone: level shows the middle of the bar.
    float origin[3];
    float axis[3][3];
    ScreenFrame(localClientNum, cg, "tag_bcpu", origin, axis);
    float angles[3];
    AxisToAngles(axis, angles);
    // A pitch that is not finite is treated as level, as converting it to int below would be
    // undefined.
    const float z = std::isfinite(angles[0]) ? AngleNormalize180(angles[0]) : 0.0f;
    // The bar grows in steps of 13 pixels, because the cast drops the fraction. For z = -4, 1 +
    // 1.5 = 2.5 becomes 2 steps, 26 pixels from y 32 to 58. The height is subtracted from the top
    // so that the lower end stays at 58.
    if (z < -1.0f)
        Picture(120.0f, 58.0f - static_cast<float>(static_cast<int>(1.0f - (z + 1.0f) * 0.5f) * 13), 4.0f,
                static_cast<float>(static_cast<int>(1.0f - (z + 1.0f) * 0.5f) * 13), "white");
    else if (z > 1.0f)
        Picture(120.0f, 69.0f, 4.0f, static_cast<float>(static_cast<int>(z) * 13), "white");
    else
        Picture(120.0f, 60.0f, 4.0f, 8.0f, "white");
    return true;
}

// Longitude comes before latitude here, while CG_TacticalInsertionLatLong returns latitude first.
// The braces below fill CgMapLatLong by position, so reordering its fields would mix the values
// up.
void CG_SetMapLatLong(int localClientNum, float refX, float refY, float longitude, float latitude)
{
    if (ValidLocal(localClientNum))
        s_mapLatLong[localClientNum] = {refX, refY, longitude, latitude};
}

// World x runs along latitude, and growing y lowers the longitude. Latitude must be computed
// first, since its cosine sets the length of a degree of longitude: about 4374449 units are one
// degree of latitude, but at latitude 60 the same distance along y is two degrees of longitude. A
// bad client number reads slot 0's reference.
void CG_TacticalInsertionLatLong(int localClientNum, float viewX, float viewY, float *latitude, float *longitude)
{
    const CgMapLatLong &ref = s_mapLatLong[ValidLocal(localClientNum) ? localClientNum : 0];
    *latitude = (viewX - ref.refX) * kInchesToMetres / kMetresPerDegree + ref.latitude;
    *longitude = ref.longitude -
                 (viewY - ref.refY) * kInchesToMetres / (std::cos(*latitude * kDegToRad) * kMetresPerDegree);
}

void CG_FormatLatLong(float degrees, char positive, char negative, char *text, int size)
{
    // The sign becomes the letter: -12.5 with 'N' and 'S' prints " 12.500000S". Zero takes the
    // positive letter.
    I_snprintf(text, size, "%10.6f%c", std::fabs(degrees), degrees < 0.0f ? negative : positive);
}

bool CG_DrawTacticalInsertionHUD(int localClientNum)
{
    const PixNamedEventScope profile("CG_DrawTacticalInsertionHUD");
    const CgameGlobals *cg = ScreenGlobals(localClientNum);
    if (!cg || !WeaponNameHas(BG_GetViewmodelWeapon(&cg->predictedPlayerState), "tactical_insertion"))
        return false;
    if (CG_IsEmpActive(localClientNum))
        return true;
    WindowScope window;
    Picture(0.0f, 0.0f, 256.0f, 256.0f, "mtl_q7_wpn_tac_insert_screen_background");
    float latitude, longitude;
    CG_TacticalInsertionLatLong(localClientNum, cg->refdef.vieworg[0], cg->refdef.vieworg[1], &latitude, &longitude);
    char text[CG_WEAPON_SCREEN_TEXT_SIZE];
    const Font *font = ReadOutFont();
    // The scale has to come from the font the text is drawn with, as it depends on that font's
    // height.
    const float scale = FontScale(2.0f, font);
    CG_FormatLatLong(latitude, 'N', 'S', text, sizeof(text));
    ShadowedText(text, 16.0f, 96.0f, scale, 1.0f, font);
    CG_FormatLatLong(longitude, 'E', 'W', text, sizeof(text));
    ShadowedText(text, 16.0f, 144.0f, scale, 1.0f, font);
    // Half the strip's width spans 90 degrees: yaw 90 shows 0.5 to 1.0.
    const float scroll = cg->refdefViewAngles[1] / 180.0f;
    Picture(0.0f, 200.0f, 256.0f, 32.0f, "mtl_q7_wpn_tac_insert_screen_background", scroll, 0.0f, scroll + 0.5f, 0.125f);
    return true;
}

bool CG_DrawBriefcaseBombHUD(int localClientNum)
{
    const PixNamedEventScope profile("CG_DrawBriefcaseBombHUD");
    const CgameGlobals *cg = ScreenGlobals(localClientNum);
    if (!cg || !WeaponNameHas(BG_GetViewmodelWeapon(&cg->predictedPlayerState), "briefcase_bomb"))
        return false;
    const player_state_t &ps = cg->predictedPlayerState;
    const int self = ps.clientNum;
    const int team = self >= 0 && self < CG_MAX_CLIENTS ? cg->clientinfo[self].team : 0;
    const objective_t *found = nullptr;
    // The last matching objective wins. Team 0 is open to either side, and one of the two low flag
    // bits must be set; bit 2 later picks the defusing text over the planting one.
    for (const objective_t &objective : cg->nextSnap->ps.objective) {
        const bool forTeam = objective.teamNum == 0 || objective.teamNum == team;
        if (objective.state == OBJST_ACTIVE && forTeam && (objective.gamemodeFlags & 3))
            found = &objective;
    }
    // Holding the bomb is not enough: without a running objective the screen reports false and
    // does not claim the texture.
    if (!found)
        return false;
    WindowScope window;
    Picture(0.0f, 64.0f, 256.0f, 64.0f, "mtl_q7_wpn_briefcase_bomb_progress_background");
    const float p = static_cast<float>(found->progress) / 255.0f;
    // Between the ends the bar runs from 24 to 229 pixels instead of 0 to 256, so half progress
    // gives 126.5. Exactly none and full jump to 0 and 256.
    const float width = p <= 0.0f ? 0.0f : p >= 1.0f ? 256.0f : (1.0f - p) * 24.0f + 229.0f * p;
    Picture(0.0f, 64.0f, width, 64.0f, "white");
    char text[64];
    I_snprintf(text, sizeof(text), "%s%s", Localized((found->gamemodeFlags & 2) ? "MP_DEFUSING" : "MP_PLANTING"),
               Dots(cg->time));
    CentredText(localClientNum, text, 128.0f, 32.0f, FontScale(1.0f));
    return true;
}

bool CG_DrawPDAHackerHUD(int localClientNum)
{
    const PixNamedEventScope profile("CG_DrawPDAHackerHUD");
    const CgameGlobals *cg = ScreenGlobals(localClientNum);
    if (!cg || !WeaponNameHas(BG_GetViewmodelWeapon(&cg->predictedPlayerState), "pda_hack"))
        return false;
    // Opened before the jamming test, unlike on the launcher's screen, because the jammed screen
    // draws a picture too.
    WindowScope window;
    if (CG_IsEmpActive(localClientNum)) {
        // Jammed, the screen is only cleared.
        Picture(0.0f, 0.0f, 128.0f, 256.0f, kClearMaterial);
        return true;
    }
    Picture(0.0f, 0.0f, 128.0f, 256.0f, "mtl_q7_wpn_pda_ui3d_background");
    const float progress = cg->hudState.pdaHackProgress;
    // A progress of zero, or one that is not finite, shows the searching text and no bar.
    const bool hacking = std::isfinite(progress) && progress > 0.0f;
    if (hacking) {
        const float p = std::fmin(progress, 1.0f);
        // Same scheme as the briefcase bar, from 11 to 117 of 128 pixels: half progress gives 64.
        // The track is drawn first, so the white fill lies over it.
        const float width = p >= 1.0f ? 128.0f : (1.0f - p) * 11.0f + 117.0f * p;
        Picture(0.0f, kPdaBarY, 128.0f, kPdaBarHeight, "mtl_q7_wpn_pda_ui3d_background", 0.0f, 0.75f, 1.0f, 0.8f);
        Picture(0.0f, kPdaBarY, width, kPdaBarHeight, "white");
    }
    char text[64];
    I_snprintf(text, sizeof(text), "%s%s", Localized(hacking ? "MP_PDA_HACKING" : "MP_PDA_SEARCHING"), Dots(cg->time));
    CentredText(localClientNum, text, 64.0f, 128.0f, FontScale(1.0f));
    return true;
}

void CG_DrawWeaponDynamicTextures(int localClientNum)
{
    const PixNamedEventScope profile("CG_DrawWeaponDynamicTextures");
    const CgameGlobals *cg = ScreenGlobals(localClientNum);
    // The |= does not short-circuit, so later screens are called even after one has returned true.
    // Rewriting it with || would skip them.
    bool drawn = false;
    // A cube-map shot draws no weapon, so no weapon screen either.
    if (cg && !cg->cubemapShot) {
        // Each screen decides for itself; all are asked in order.
        drawn |= CG_DrawFhj18HUD(localClientNum);
        drawn |= CG_DrawRangefinderHUD(localClientNum);
        drawn |= CG_DrawBallisticCpuHUD(localClientNum);
        drawn |= CG_DrawTacticalInsertionHUD(localClientNum);
        drawn |= CG_DrawBriefcaseBombHUD(localClientNum);
        drawn |= CG_DrawPDAHackerHUD(localClientNum);
    }
    if (!drawn) {
        // Also reached without globals or for a cube-map shot, so an old picture does not stay on
        // the weapon.
        SetScreenWindow(0.0f);
        return;
    }
    SetScreenWindow(1.0f);
    WindowScope window;
    CL_DrawStretchPicPhysical(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, kWhite,
                              Material_Register(kClearMaterial, 7, true, -1));
}

// Leaves locked and lockStartTime alone; CG_ClearWeaponScreens zeroes them before calling this.
void CG_ResetRangefinder(int localClientNum)
{
    if (!ValidLocal(localClientNum))
        return;
    CgRangefinder &finder = s_rangefinder[localClientNum];
    finder.range = -1;
    finder.targetFound = false;
    finder.checkVisibility = true;
    finder.active = true;
    finder.lastEnd[0] = finder.lastEnd[1] = finder.lastEnd[2] = 0.0f;
}

const CgRangefinder *CG_GetRangefinder(int localClientNum)
{
    // Points at the live state, so later updates show through it.
    return ValidLocal(localClientNum) ? &s_rangefinder[localClientNum] : nullptr;
}

void CG_UpdateRangefinder(int localClientNum)
{
    const CgameGlobals *cg = ScreenGlobals(localClientNum);
    if (!cg)
        return;
    CgRangefinder &finder = s_rangefinder[localClientNum];
    const player_state_t &ps = cg->predictedPlayerState;
    // Runs only at exactly 1.0, the fully aimed position. Leaving it ends the lock but keeps
    // range, target and end point, so the screens go on showing them.
    if (!WeaponHas(cg, CG_ATTACHMENT_RANGEFINDER) || ps.fWeaponPosFrac != 1.0f) {
        finder.locked = false;
        return;
    }
    float end[3];
    Vec3Mad(cg->refdef.vieworg, kRangefinderTrace, cg->refdef.viewaxis[0], end);
    TraceResults trace{};
    CG_TracePointDefaultFilter(&trace, cg->refdef.vieworg, end, ps.clientNum, kTraceContents, false, nullptr);
    // When nothing is hit lastEnd keeps the previous point, and the range below is then measured
    // from the present view to that point.
    if (trace.fraction < 1.0f)
        for (int i = 0; i < 3; ++i)
            finder.lastEnd[i] = cg->refdef.vieworg[i] + (end[i] - cg->refdef.vieworg[i]) * trace.fraction;
    const bool visible = !finder.checkVisibility || PointOnScreen(localClientNum, cg, finder.lastEnd);
    // Ends the lock but keeps the former range and targetFound.
    if (!visible) {
        finder.locked = false;
        return;
    }
    const int hit = trace.hitType == TRACE_HITTYPE_ENTITY ? trace.hitId : -1;
    finder.targetFound = RangefinderTarget(localClientNum, cg, hit);
    const int range = static_cast<int>(std::sqrt(Vec3DistanceSq(cg->refdef.vieworg, finder.lastEnd)) / 12.0f);
    // Under 12 units the feet truncate to 0, and the former range is kept; 0 is therefore never
    // stored here.
    if (range)
        finder.range = range;
    const int spotting = CG_DvarInt("cg_rangeFinderMinEnemySpottingDist", -1);
    // A negative dvar removes the distance limit. With 200, a target at 199 feet locks and one at
    // 200 does not.
    const bool locked = finder.targetFound && finder.range != -1 && (spotting < 0 || finder.range < spotting);
    if (!locked) {
        finder.locked = false;
        return;
    }
    // Stamped only when the lock begins, so the delay counts from there; the paths above that
    // clear locked make it start over.
    if (!finder.locked) {
        finder.locked = true;
        finder.lockStartTime = cg->time;
    }
    // The comparison is strict, so even with delay 0 the update that begins the lock is silent.
    // Afterwards the sound is requested on each update while the lock lasts.
    if (!CG_IsEmpActive(localClientNum) && cg->time - finder.lockStartTime > CG_DvarInt("cg_rangeFinderColorChangeDelay", 0))
        CG_PlaySoundAliasByName(localClientNum, ps.clientNum, cg->predictedPlayerState.origin, false, 0, 1.0f,
                                "wpn_rangefinder_lock");
}

void CG_ClearWeaponScreens()
{
    // Clearing bytes is valid only while these types stay plain data without constructors or owned
    // memory.
    std::memset(s_rangefinder, 0, sizeof(s_rangefinder));
    std::memset(s_mapLatLong, 0, sizeof(s_mapLatLong));
    std::memset(s_launcherRange, 0, sizeof(s_launcherRange));
    std::memset(s_lockRequiredSince, 0, sizeof(s_lockRequiredSince));
    // Must come after the memset, which would otherwise wipe the -1 that marks a missing range.
    for (int i = 0; i < MAX_LOCAL_CLIENTS; ++i)
        CG_ResetRangefinder(i);
}
