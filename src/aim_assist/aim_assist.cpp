/*
 * Turns a local client's stick or mouse input into a view turn and adds help toward targets:
 * slower turning near one, auto-aim, a melee charge and lock-on. Each local client has one state
 * block. AimAssist_Reset starts it, AimAssist_UpdatePlayerState copies the player in, and
 * AimAssist_UpdateScreenTargets projects the frame's targets into a sorted list. The two input
 * functions then read that state and write an AimOutput. The helpers take the first fitting target
 * of the list, so its order decides who is preferred. The debug overlay draws the same list and
 * regions.
 */
#include "aim_assist/aim_assist.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "aim_assist/aim_target.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_weapon_vehicle.h"
#include "client/cl_keyevents.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "cgame/cg_media.h"
#include "cgame_mp/cg_drawtools.h"
#include "ui/ui_fonts.h"
#include "client/client.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_registry.h"
#include "demo/demo.h"
#include "game/g_gamerprofile.h"
#include "game/g_local.h"
#include "game/g_mover.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_graph_float.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/files.h"
#include "ui/ui_active.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

// These pointers are visible to other source files, while those in the unnamed namespace below are
// private to this one. All stay null until AimAssist_RegisterDvars fills them, so registration has
// to come before any input or target update.
const dvar_t *aim_turnrate_pitch;
const dvar_t *aim_turnrate_pitch_ads;
const dvar_t *aim_turnrate_yaw;
const dvar_t *aim_turnrate_yaw_ads;
const dvar_t *aim_accel_turnrate_enabled;
const dvar_t *aim_accel_turnrate_debug;
const dvar_t *aim_accel_turnrate_lerp;
const dvar_t *aim_scale_view_axis;
const dvar_t *aim_assist_script_disable;

namespace {

const dvar_t *aim_aimAssistRangeScale;
const dvar_t *aim_autoAimRangeScale;
const dvar_t *aim_target_closest_first;
const dvar_t *aim_input_graph_enabled;
const dvar_t *aim_input_graph_debug;
const dvar_t *aim_input_graph_index;
const dvar_t *aim_linkto_autorecenter_rate;
const dvar_t *aim_linkto_autorecenter_delay;
const dvar_t *aim_slowdown_enabled;
const dvar_t *aim_slowdown_debug;
const dvar_t *aim_slowdown_region_width;
const dvar_t *aim_slowdown_region_height;
const dvar_t *aim_slowdown_region_extended_width;
const dvar_t *aim_slowdown_region_extended_height;
const dvar_t *aim_slowdown_pitch_scale;
const dvar_t *aim_slowdown_pitch_scale_ads;
const dvar_t *aim_slowdown_yaw_scale;
const dvar_t *aim_slowdown_yaw_scale_ads;
const dvar_t *aim_autoaim_lerp;
const dvar_t *aim_autoaim_enabled;
const dvar_t *aim_autoaim_debug;
const dvar_t *aim_autoaim_region_width;
const dvar_t *aim_autoaim_region_height;
const dvar_t *aim_automelee_enabled;
const dvar_t *aim_automelee_debug;
const dvar_t *aim_automelee_lerp;
const dvar_t *aim_automelee_region_width;
const dvar_t *aim_automelee_region_height;
const dvar_t *aim_automelee_range;
const dvar_t *aim_automelee_move_limit;
const dvar_t *aim_automelee_move_limit_range;
const dvar_t *aim_automelee_move_limit_angle;
const dvar_t *aim_autobayonet_range;
const dvar_t *aim_view_sensitivity_override;
const dvar_t *tu_aim_automelee_fix1;
const dvar_t *aim_lockon_enabled;
const dvar_t *aim_lockon_debug;
const dvar_t *aim_lockon_deflection;
const dvar_t *aim_alternate_lockon_deflection;
const dvar_t *aim_lockon_strength;
const dvar_t *aim_alternate_lockon_strength;
const dvar_t *aim_lockon_pitch_strength;
const dvar_t *aim_alternate_lockon_pitch_strength;
const dvar_t *aim_lockon_region_width;
const dvar_t *aim_lockon_region_height;
const dvar_t *aim_alternate_lockon_region_width;
const dvar_t *aim_alternate_lockon_region_height;
const dvar_t *aim_assist_min_target_distance;
const dvar_t *aim_target_player_enabled;

constexpr uint32_t F = DVAR_CHEAT | DVAR_GAME_INIT_RESET; // 0x1080

// One dvar to register. Default and limits are floats whatever the type, so that bools, ints and
// floats share one table; AimAssist_RegisterDvars converts them. The limits of a bool row are not
// used.
struct AimDvarRow {
    // The address of the pointer variable to fill, not the dvar itself, which does not exist
    // before registration.
    const dvar_t **dvar;
    const char *name;
    dvarType_t type;
    float value; // the default; a bool is non-zero for true
    float min;
    float max;
    uint32_t flags;
    const char *description;
};

// The region numbers index the regions array of the client state, and the rows of kDebugFeatures
// stand in the same order. The button values are single bits of the input's button word.
enum : int {
    REGION_SLOWDOWN = 0,
    REGION_AUTOAIM = 1,
    REGION_AUTOMELEE = 2,
    REGION_LOCKON = 3,
    BUTTON_MELEE_ATTACK_LEFT = 1 << 7,
    BUTTON_ADS = 1 << 20,
    BUTTON_MELEE = 1 << 29,
    // Shifted as unsigned because the bit is the sign bit of an int. The value is negative, so a
    // test of this bit must compare with zero for inequality, not for greater than zero.
    BUTTON_ATTACK = static_cast<int>(1u << 31),
    IMPACT_TYPE_BLADE = 15,
    GUIDED_MISSILE_TV = 6,
};

constexpr int kInGameMenu = 8;

// Static storage starts zeroed, so a client counts as uninitialised until AimAssist_Reset has run
// for it.
AimAssistGlobals s_aaGlobArray[MAX_LOCAL_CLIENTS];
// Shared by all local clients; the graph in use is picked by a dvar, not per client.
GraphFloat s_aaInputGraphs[AIM_INPUT_GRAPH_COUNT];

// The cast to unsigned lets one comparison reject both ends: -1 becomes 4294967295. Where the
// assertion does not stop the program, a bad number falls back to client 0 instead of indexing
// outside the array.
AimAssistGlobals &Glob(int localClientNum)
{
    ASSERT((unsigned)localClientNum < (unsigned)MAX_LOCAL_CLIENTS);
    return s_aaGlobArray[(unsigned)localClientNum < (unsigned)MAX_LOCAL_CLIENTS ? localClientNum : 0];
}

bool Zombies()
{
    return Com_SessionMode_IsZombiesGame();
}

// Reads as false while the client has no cgame state, so callers fall back to the normal
// parameters.
bool AlternateAim(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && cgameGlob->scriptMP.alternateAimParams;
}

// In these three weapon states Slowdown finds no target and the input functions skip auto-aim,
// auto-melee and lock-on. Skipping does not clear them: what they had stored stays until they run
// again.
bool NoAssistWeaponState(int weaponstate)
{
    return weaponstate >= 56 && weaponstate <= 58;
}

void LoadInputGraphs()
{
    for (int i = 0; i < AIM_INPUT_GRAPH_COUNT; ++i) {
        char name[64];
        snprintf(name, sizeof(name), "aim_assist/view_input_%d.graph", i);
        // A graph the game folder lacks leaves the stick as it is.
        if (!FS_FileExists(name) && !DB_XAssetExists(ASSET_TYPE_RAWFILE, name)) {
            // Zeroing sets the knot count to 0, which ShapeStick and AddInputGraphsToDevGui test
            // to leave this graph out. A graph loaded earlier must not survive here under a name
            // that no longer exists.
            std::memset(&s_aaInputGraphs[i], 0, sizeof(s_aaInputGraphs[i]));
            Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, "Aim assist input graph %s is missing\n", name);
            continue;
        }
        GraphFloat_Load(&s_aaInputGraphs[i], name, 1.0f);
    }
}

// The developer menu edits and saves the graphs that loaded; a missing one has nothing to save.
void AddInputGraphsToDevGui()
{
    for (int i = 0; i < AIM_INPUT_GRAPH_COUNT; ++i) {
        if (s_aaInputGraphs[i].knotCount < 1)
            continue;
        char path[64];
        snprintf(path, sizeof(path), "Aim Assist/Input Graph:1/Graph %d", i);
        GraphFloat_AddToDevGui(&s_aaInputGraphs[i], path);
    }
}

// The local player riding a mover sees the point where the mover had it at the previous frame.
void CarryWithPlayersMover(int localClientNum, vec3_t point)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    // The mover comes from the predicted player state. When the player rides nothing, or stands on
    // the world, the point is left as it was passed in.
    const int mover = cgameGlob->predictedPlayerState.moverEntityNum;
    // The world carries nothing.
    if (mover != ENTITYNUM_NONE && mover != ENTITYNUM_WORLD)
        BG_EvaluateMoverPosition(0, localClientNum, mover, cgameGlob->time, cgameGlob->oldTime, point, nullptr);
}

// The screen target of an entity, null when it is not on screen this frame.
AimScreenTarget *FindScreenTarget(AimAssistGlobals &aa, int entnum)
{
    // ENTITYNUM_NONE is what the target fields hold when empty, so a feature without a target gets
    // null without a search. The pointer returned below points into the list and is good only
    // until the list is next changed or rebuilt.
    if (entnum == ENTITYNUM_NONE)
        return nullptr;
    for (int i = 0; i < aa.screenTargetCount; ++i) {
        if (aa.screenTargets[i].entIndex == entnum)
            return &aa.screenTargets[i];
    }
    return nullptr;
}

bool InRegion(const AimScreenTarget &t, const float *region)
{
    return t.clipMins[0] <= region[0] && t.clipMaxs[0] >= -region[0] && t.clipMins[1] <= region[1] &&
           t.clipMaxs[1] >= -region[1];
}

// Returns the first match in list order, which is the best one because
// AimAssist_InsertScreenTarget keeps the list sorted by the chosen key. No second comparison
// between candidates is needed.
const AimScreenTarget *FindVisibleTarget(AimAssistGlobals &aa, float range, const float *region)
{
    ASSERT(range >= 0.0f);
    for (int i = 0; i < aa.screenTargetCount; ++i) {
        const AimScreenTarget &t = aa.screenTargets[i];
        // The cheap distance and region tests come first so that the visibility query runs just
        // for targets that could be chosen. Distances are compared squared, which avoids a square
        // root per target.
        if (t.distSqr > range * range || !InRegion(t, region))
            continue;
        if (AimTarget_IsTargetVisible(aa.localClientNum, CG_GetEntity(aa.localClientNum, t.entIndex)))
            return &t;
    }
    return nullptr;
}

// Keeps the previous target while it is on screen, in range and in the region, even when another
// now sorts ahead of it. Without this, two targets of nearly equal key could swap from call to
// call. When the old one drops out, the normal search takes over.
const AimScreenTarget *FindPreferredTarget(AimAssistGlobals &aa, float range, const float *region, int preferred)
{
    const AimScreenTarget *t = FindScreenTarget(aa, preferred);
    if (t && t->distSqr < range * range && InRegion(*t, region))
        return t;
    return FindVisibleTarget(aa, range, region);
}

// A weapon file's range that is negative or not a number reaches no target.
float UsableRange(float range)
{
    // The search squares the range, so -500 would otherwise reach as far as 500. A NaN fails the
    // first comparison and infinity fails isfinite; both become 0.
    return range >= 0.0f && std::isfinite(range) ? range : 0.0f;
}

// Blends the hip range into the aim-down-sights range by adsLerp, then applies the dvar scale. A
// hip range of 1000 and a sight range of 2000 at a blend of 0.25 give 750 + 500 = 1250. An unknown
// weapon has range 0.
float AimAssistRange(const AimAssistGlobals &aa)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(aa.ps.weapon);
    if (!def)
        return 0.0f;
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(aa.ps.weapon);
    // Without a variant the hip range stands in for both ends, so the blend has no effect.
    const float ads = variant ? variant->aimAssistRangeAds : def->aimAssistRange;
    return UsableRange(Dvar_GetFloat(aim_aimAssistRangeScale) *
                       ((1.0f - aa.adsLerp) * def->aimAssistRange + aa.adsLerp * ads));
}

float AutoAimRange(const AimAssistGlobals &aa)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(aa.ps.weapon);
    if (!def)
        return 0.0f;
    const float range = UsableRange(Dvar_GetFloat(aim_autoAimRangeScale) * def->autoAimRange);
    // The fallback range applies when the weapon's own range is 0 or was rejected by UsableRange.
    // It takes a zombies game, the alternate aim parameters and a weapon with an overlay reticle
    // together.
    if (range == 0.0f && Zombies() && AlternateAim(aa.localClientNum) && def->adsOverlayReticle)
        return 4096.0f;
    return range;
}

// Looks at the weapon used for melee attacks, which can differ from the one in view. The order
// matters: a charge range of the weapon's own wins, then the bayonet dvar, then the general melee
// dvar.
float MeleeRange(const AimAssistGlobals &aa)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(aa.ps.meleeWeapon);
    if (!def)
        return Dvar_GetFloat(aim_automelee_range);
    // The test is for non-zero, not for positive: a negative charge range enters this branch and
    // becomes 0 through UsableRange instead of falling back to the dvar.
    if (def->meleeChargeRange != 0.0f &&
        (def->weaponType == WEAPTYPE_MELEE || BG_WeaponIsMeleeCapable(aa.ps.meleeWeapon)))
        return UsableRange(def->meleeChargeRange);
    if (def->bayonet)
        return Dvar_GetFloat(aim_autobayonet_range);
    return Dvar_GetFloat(aim_automelee_range);
}

// Leaves autoAimPressed alone. An auto-aim that finishes while the button is still held is cleared
// here, and the flag keeps it from starting again before the button is released.
void ClearAutoAim(AimAssistGlobals &aa)
{
    aa.autoAimTargetEnt = ENTITYNUM_NONE;
    aa.autoAimActive = false;
    aa.autoAimPitch = aa.autoAimTargetPitch = aa.autoAimYaw = aa.autoAimTargetYaw = 0.0f;
    aa.autoAimJustStarted = false;
}

// State 0 is idle, 1 is a target chosen by StartAutoMelee, and AIM_MELEE_STATE_UPDATING is the
// phase in which the view turns toward it.
void ClearAutoMelee(AimAssistGlobals &aa)
{
    aa.autoMeleeState = 0;
    aa.autoMeleeTargetEnt = ENTITYNUM_NONE;
    aa.autoMeleePitch = aa.autoMeleeTargetPitch = aa.autoMeleeYaw = aa.autoMeleeTargetYaw = 0.0f;
}

} // namespace

// Screen target insertion: ordered by the key, equal keys keep arrival order.
void AimAssist_InsertScreenTarget(int localClientNum, const AimScreenTarget &target)
{
    AimAssistGlobals &aa = Glob(localClientNum);
    // The order depends on this dvar at the moment of each insertion. Without it the targets
    // nearest the crosshair come first, with it those nearest the player.
    const bool byDistance = Dvar_GetBool(aim_target_closest_first);
    auto key = [byDistance](const AimScreenTarget &t) { return byDistance ? t.distSqr : t.crosshairDistSqr; };
    const float k = key(target);
    int lo = 0;
    int hi = aa.screenTargetCount;
    // Binary search for the first entry whose key is greater than the new one, which places equal
    // keys behind those already there. For keys 1, 4, 4, 9 and a new 4: the middle entry 2 is not
    // greater, so lo becomes 3; entry 3 holds 9, so hi becomes 3; the new target goes to index 3.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (key(aa.screenTargets[mid]) > k)
            hi = mid;
        else
            lo = mid + 1;
    }
    // This happens when the list is full and the new target sorts behind all of it; the target is
    // dropped.
    if (lo >= AIM_SCREEN_TARGET_MAX)
        return;
    // With a full list the count is taken as one less, so that the shift overwrites the last entry
    // instead of writing past the array. The worst target is the one that falls out.
    const int count = aa.screenTargetCount < AIM_SCREEN_TARGET_MAX ? aa.screenTargetCount : AIM_SCREEN_TARGET_MAX - 1;
    // The source and destination overlap by all but one entry, which memmove allows and memcpy
    // does not.
    std::memmove(&aa.screenTargets[lo + 1], &aa.screenTargets[lo], (count - lo) * sizeof(AimScreenTarget));
    aa.screenTargets[lo] = target;
    aa.screenTargetCount = count + 1;
}

namespace {

// Builds four rows that take a world point to clip space: x to the right, y up, depth, and w as
// the distance along the view direction. Both tangents are divisors and must be positive;
// AimAssist_UpdateScreenTargets checks this before it calls.
void BuildClipMatrix(AimAssistGlobals &aa, float tanHalfFovX, float tanHalfFovY)
{
    const float sx = 1.0f / tanHalfFovX;
    const float sy = 1.0f / tanHalfFovY;
    const float *forward = aa.viewAxis[0];
    const float *left = aa.viewAxis[1];
    const float *up = aa.viewAxis[2];
    const float *o = aa.viewOrigin;
    for (int i = 0; i < 3; ++i) {
        // The second view axis points left, so it is negated to make x grow to the right.
        aa.clipMatrix[0][i] = -left[i] * sx;
        aa.clipMatrix[1][i] = up[i] * sy;
        aa.clipMatrix[2][i] = forward[i];
        aa.clipMatrix[3][i] = forward[i];
    }
    // The last column moves the view origin to zero. Its sign here is the opposite of the row
    // below because the x row was negated.
    aa.clipMatrix[0][3] = Vec3Dot(left, o) * sx;
    aa.clipMatrix[1][3] = -Vec3Dot(up, o) * sy;
    // Depth is w - 1, so after the division it is 1 - 1/w. A point 100 units ahead gives 0.99 and
    // one 0.5 units ahead gives -1; it crosses zero at one unit.
    aa.clipMatrix[2][3] = -Vec3Dot(forward, o) - 1.0f;
    aa.clipMatrix[3][3] = -Vec3Dot(forward, o);
}

// Applies one matrix row to a point, with an implied fourth coordinate of 1 that picks up the
// translation.
float Row(const float (&row)[4], const float *p)
{
    return row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + row[3];
}

// The target's box placed on the entity and projected; false when nothing of it is on screen.
bool ProjectTarget(const AimAssistGlobals &aa, const AimTarget &target, const centity_t *cent, float *clipMin,
                   float *clipMax)
{
    vec3_t axis[3];
    AnglesToAxis(cent->pose.angles, axis);
    for (int i = 0; i < 3; ++i) {
        // The bounds start inverted, so the first corner in front of the viewer replaces both
        // ends.
        clipMin[i] = FLT_MAX;
        clipMax[i] = -FLT_MAX;
    }
    // The three low bits of the counter choose the corner. Corner 5, binary 101, takes the maximum
    // x, the minimum y and the maximum z.
    for (int corner = 0; corner < 8; ++corner) {
        const float local[3] = {(corner & 1) ? target.maxs[0] : target.mins[0],
                                (corner & 2) ? target.maxs[1] : target.mins[1],
                                (corner & 4) ? target.maxs[2] : target.mins[2]};
        vec3_t p;
        for (int i = 0; i < 3; ++i)
            p[i] = cent->pose.origin[i] + local[0] * axis[0][i] + local[1] * axis[1][i] + local[2] * axis[2][i];
        const float w = Row(aa.clipMatrix[3], p);
        // A corner level with or behind the viewer has no usable projection, since dividing by its
        // w would mirror it or divide by zero. A box that is partly behind is bounded by its front
        // corners alone.
        if (w <= 0.0f)
            continue;
        // Y is negated so that it grows downward, as the overlay's pixel coordinates do.
        const float c[3] = {Row(aa.clipMatrix[0], p) / w, -Row(aa.clipMatrix[1], p) / w, Row(aa.clipMatrix[2], p) / w};
        for (int i = 0; i < 3; ++i) {
            clipMin[i] = std::fmin(clipMin[i], c[i]);
            clipMax[i] = std::fmax(clipMax[i], c[i]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        // True as well when no corner was in front, because the bounds are then still inverted,
        // and when a value is NaN. A box with no extent along one of the axes is rejected too.
        if (!(clipMin[i] < clipMax[i]))
            return false;
    }
    // The near limit for depth is 0, not -1: a box whose projected corners are all closer than one
    // unit along the view direction is dropped.
    if (clipMin[0] > 1.0f || clipMin[1] > 1.0f || clipMin[2] > 1.0f || clipMax[0] < -1.0f || clipMax[1] < -1.0f ||
        clipMax[2] < 0.0f)
        return false;
    // Cut to the screen before the caller takes the middle of the box, so the distance to the
    // crosshair is measured to the part that can be seen.
    for (int i = 0; i < 2; ++i) {
        clipMin[i] = std::fmax(clipMin[i], -1.0f);
        clipMax[i] = std::fmin(clipMax[i], 1.0f);
    }
    return true;
}

bool TargetAimAngles(AimAssistGlobals &aa, AimScreenTarget *t, float *pitch, float *yaw)
{
    // The aim position is looked up on first need and kept in the list entry, so several features
    // aiming at one target in a frame share one lookup. After a failure nothing is stored and the
    // caller's angles are untouched.
    if (!t->aimPosValid) {
        if (!AimAssist_GetTargetAimPos(t->aimPos, aa.localClientNum, t->entIndex))
            return false;
        t->aimPosValid = true;
    }
    vec3_t dir;
    vec3_t angles;
    Vec3Sub(t->aimPos, aa.viewOrigin, dir);
    Vec3ToAngles(dir, angles);
    *pitch = AngleNormalize180(angles[0]);
    *yaw = AngleNormalize180(angles[1]);
    return true;
}

// Converts region sizes from virtual screen units to half extents in clip space, the form InRegion
// expects. Clip space is 2 wide, so half of the width over half of the screen is simply width over
// screen width. A width of 90 at a scale of 2 on a 1280 pixel viewport, with a scale factor of 1,
// gives 180 / 1280, about 0.14.
void UpdateRegions(AimAssistGlobals &aa, const AimInput *input)
{
    const ScreenPlacement *view = ScrPlace_GetView(aa.localClientNum);
    const float scaleX = view ? view->virtualToRealScale[0] : 1.0f;
    const float scaleY = view ? view->virtualToRealScale[1] : 1.0f;
    const float s = ScrPlace_GetScaleFactor();
    // The viewport size is 0 when no view was available at reset; a fixed size then keeps the
    // divisions valid.
    const float w = aa.screenWidth > 0.0f ? aa.screenWidth : 640.0f;
    const float h = aa.screenHeight > 0.0f ? aa.screenHeight : 480.0f;
    // The last argument widens or narrows a region with the field of view. Auto-aim and auto-melee
    // pass fovScale, while slowdown and lock-on keep their size with 1.
    auto set = [&](int region, const dvar_t *width, const dvar_t *height, float extra) {
        aa.regions[region][0] = Dvar_GetFloat(width) * s * scaleX / w * extra;
        aa.regions[region][1] = Dvar_GetFloat(height) * s * scaleY / h * extra;
    };
    // The flag still holds the result of the previous input call, because Slowdown clears it later
    // in this one. A target that already slows the view is thus tested against the extended
    // region, which can be made larger to stop flicker at the edge.
    if (aa.slowdownActive)
        set(REGION_SLOWDOWN, aim_slowdown_region_extended_width, aim_slowdown_region_extended_height, 1.0f);
    else
        set(REGION_SLOWDOWN, aim_slowdown_region_width, aim_slowdown_region_height, 1.0f);
    set(REGION_AUTOAIM, aim_autoaim_region_width, aim_autoaim_region_height, aa.fovScale);
    set(REGION_AUTOMELEE, aim_automelee_region_width, aim_automelee_region_height, aa.fovScale);
    // The alternate lock-on region needs both the client's alternate parameters and the held aim
    // button, the same pair that LockOn uses to choose its strengths.
    if (AlternateAim(aa.localClientNum) && (input->buttons & BUTTON_ADS))
        set(REGION_LOCKON, aim_alternate_lockon_region_width, aim_alternate_lockon_region_height, 1.0f);
    else
        set(REGION_LOCKON, aim_lockon_region_width, aim_lockon_region_height, 1.0f);
}

void UpdateAdsLerp(AimAssistGlobals &aa, const AimInput *input)
{
    // During demo playback the hip values are used throughout.
    if (Demo_IsPlaying()) {
        aa.adsLerp = 0.0f;
        return;
    }
    // A turret gunner holding the aim button counts as fully sighted at once. Everyone else
    // follows the weapon's own position fraction from 0 to 1.
    aa.adsLerp = (aa.ps.eFlags & EF_TURRET) && (input->buttons & BUTTON_ADS) ? 1.0f : aa.ps.fWeaponPosFrac;
}

// Reshapes the stick in two optional steps. The graph changes how far the stick counts as pushed,
// and the axis scaling then weakens the lesser axis. The second step works on the output of the
// first, so their order affects the result.
void ShapeStick(float *pitchAxis, float *yawAxis)
{
    if (Dvar_GetBool(aim_input_graph_enabled)) {
        const int index = Dvar_GetInt(aim_input_graph_index);
        // An index outside the array uses graph 0.
        const GraphFloat &graph = s_aaInputGraphs[index >= 0 && index < AIM_INPUT_GRAPH_COUNT ? index : 0];
        // The length of the stick vector is capped at 1, since a corner position such as (1, 1)
        // would give about 1.41.
        const float m = std::fmin(std::sqrt(*pitchAxis * *pitchAxis + *yawAxis * *yawAxis), 1.0f);
        const float inPitch = *pitchAxis;
        const float inYaw = *yawAxis;
        // Both axes are multiplied by one factor, which changes the speed but keeps the direction.
        // With pitch 0.6 and yaw 0.8 the length is 1; a graph value of 0.5 there gives 0.3 and
        // 0.4.
        if (graph.knotCount) {
            const float factor = GraphFloat_GetValue(&graph, m);
            *pitchAxis *= factor;
            *yawAxis *= factor;
        }
        if (Dvar_GetBool(aim_input_graph_debug) && (inPitch != 0.0f || inYaw != 0.0f)) {
            Com_Printf(CON_CHANNEL_PLAYERWEAP, "Input Pit = %f, Output Pit = %f\n", inPitch, *pitchAxis);
            Com_Printf(CON_CHANNEL_PLAYERWEAP, "Input Yaw = %f, Output Yaw = %f\n", inYaw, *yawAxis);
        }
    }
    if (Dvar_GetBool(aim_scale_view_axis)) {
        const float a = std::fabs(*pitchAxis);
        const float b = std::fabs(*yawAxis);
        // The lesser axis is reduced by the difference between the two. Pitch 0.2 and yaw 0.8
        // differ by 0.6, so pitch becomes 0.2 * 0.4 = 0.08 and yaw stays. Equal axes are
        // unchanged, which leaves true diagonals alone.
        if (a > b)
            *yawAxis *= 1.0f - (a - b);
        else
            *pitchAxis *= 1.0f - (b - a);
    }
}

// Both scales are written on every path and are 1 unless a target is found, so the caller can
// multiply by them without a test. The found entity is recorded for AimAssist_IsCurrentTarget.
void Slowdown(AimAssistGlobals &aa, float *pitchScale, float *yawScale)
{
    *pitchScale = 1.0f;
    *yawScale = 1.0f;
    // Cleared before the conditions are looked at, so a slowdown ends as soon as one of them
    // fails. UpdateRegions must already have read the old value.
    aa.slowdownActive = false;
    aa.slowdownTargetEnt = ENTITYNUM_NONE;
    const WeaponDef *def = BG_GetKnownWeaponDef(aa.ps.weapon);
    // All of these must hold at once. The null test of the weapon definition stands before the
    // members that are read through it, and a turret gunner passes without ammunition of his own.
    const bool allowed = !Dvar_GetBool(aim_assist_script_disable) && Dvar_GetBool(aim_slowdown_enabled) &&
                         !aa.ps.disableFlag && !(aa.ps.linkFlags & 4) && def && !def->requireLockonToFire &&
                         Com_GametypeSettings_GetSetting(0) != 1 && def->guidedMissileType != GUIDED_MISSILE_TV &&
                         !(aa.ps.pm_flags & 0x10000) && ((aa.ps.eFlags & EF_TURRET) || aa.ps.hasAmmo);
    if (allowed && !NoAssistWeaponState(aa.ps.weaponstate)) {
        // The scales blend from the hip value to the sight value. With the defaults of 0.4 and 0.5
        // and the sight half raised, the turn rate is multiplied by 0.45.
        if (const AimScreenTarget *t = FindVisibleTarget(aa, AimAssistRange(aa), aa.regions[REGION_SLOWDOWN])) {
            *pitchScale = Lerp(Dvar_GetFloat(aim_slowdown_pitch_scale), Dvar_GetFloat(aim_slowdown_pitch_scale_ads),
                               aa.adsLerp);
            *yawScale =
                Lerp(Dvar_GetFloat(aim_slowdown_yaw_scale), Dvar_GetFloat(aim_slowdown_yaw_scale_ads), aa.adsLerp);
            aa.slowdownActive = true;
            aa.slowdownTargetEnt = t->entIndex;
        }
    }
    // For these weapons just the pitch slowdown is undone; yaw keeps its scale and the target
    // stays recorded.
    if ((aa.ps.weapFlags & 2) && def && def->impactType != IMPACT_TYPE_BLADE)
        *pitchScale = 1.0f;
    if (Dvar_GetBool(aim_slowdown_debug)) {
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "Target slowdown pitch scale = %f\n", *pitchScale);
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "Target slowdown yaw scale = %f\n", *yawScale);
    }
}

// An override above 0 replaces the player's own setting. Its default of -1 therefore means that
// the profile of the client's controller is read.
float ViewSensitivity(int localClientNum)
{
    const float override = Dvar_GetFloat(aim_view_sensitivity_override);
    float sensitivity = 1.0f;
    if (override > 0.0f) {
        sensitivity = override;
    } else {
        const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
        ASSERT_MSG(controller >= 0, "controllerIndex!=INVALID_CONTROLLER_PORT");
        if (controller >= 0)
            sensitivity = GamerProfile_GetFloat(4, controller);
    }
    // A value too small to turn the view, a negative one or one that is not finite becomes 1. NaN
    // needs the separate test because it compares false with 0.001.
    return sensitivity < 0.001f || !std::isfinite(sensitivity) ? 1.0f : sensitivity;
}

// Turns the stick into a rotation for this call: shaped axis times turn rate times elapsed time,
// added to the turn the output already holds. The current speeds are kept in the client state,
// since acceleration carries them over from one call to the next.
void TurnRates(AimAssistGlobals &aa, const AimInput *input, AimOutput *output)
{
    float pitchAxis = input->pitchAxis;
    float yawAxis = input->yawAxis;
    float pitchScale = 1.0f;
    float yawScale = 1.0f;
    // While a melee turn is running the stick is taken as centred, so that AutoMelee alone steers
    // the view. Slowdown is not run either and keeps its last result.
    if (aa.autoMeleeState == AIM_MELEE_STATE_UPDATING) {
        pitchAxis = 0.0f;
        yawAxis = 0.0f;
    } else {
        ShapeStick(&pitchAxis, &yawAxis);
        Slowdown(aa, &pitchScale, &yawScale);
    }
    const float sensitivity = ViewSensitivity(aa.localClientNum);
    // Degrees per second at full deflection. The rate falls with slowdown and with a narrow field
    // of view and rises with the player's sensitivity.
    float pitchRate = Lerp(Dvar_GetFloat(aim_turnrate_pitch), Dvar_GetFloat(aim_turnrate_pitch_ads), aa.adsLerp) *
                      pitchScale * aa.fovTurnScale * sensitivity;
    // A maximum of 0 means no limit. The cap comes after all the scales, so sensitivity cannot
    // raise the rate above it.
    if (input->pitchMax != 0.0f)
        pitchRate = std::fmin(pitchRate, input->pitchMax);
    float yawRate = Lerp(Dvar_GetFloat(aim_turnrate_yaw), Dvar_GetFloat(aim_turnrate_yaw_ads), aa.adsLerp) * yawScale *
                    aa.fovTurnScale * sensitivity;
    if (input->yawMax != 0.0f)
        yawRate = std::fmin(yawRate, input->yawMax);
    // Size and direction are handled apart, so the stored speed does not carry the sign. Flicking
    // the stick from one side to the other keeps the speed built up so far and changes just its
    // direction.
    const float wantedPitch = std::fabs(pitchAxis) * pitchRate;
    const float wantedYaw = std::fabs(yawAxis) * yawRate;
    const float pitchSign = pitchAxis < 0.0f ? -1.0f : 1.0f;
    const float yawSign = yawAxis < 0.0f ? -1.0f : 1.0f;
    if (Dvar_GetBool(aim_accel_turnrate_enabled) && !Dvar_GetBool(aim_assist_script_disable)) {
        // With the default of 1200 and a sensitivity of 1, a frame of 0.016 s raises the speed by
        // at most 19.2 degrees per second. Reaching the default hip yaw rate of 260 from rest
        // takes 14 such frames.
        const float rate = Dvar_GetFloat(aim_accel_turnrate_lerp) * sensitivity;
        // Just the speeding up is gradual. When the wanted speed is equal or lower it is taken
        // over at once, so letting go of the stick stops the turn in the same call.
        aa.pitchTurnSpeed = wantedPitch > std::fabs(aa.pitchTurnSpeed)
                                ? LinearApproach(wantedPitch, aa.pitchTurnSpeed, rate, input->deltaTime)
                                : wantedPitch;
        aa.yawTurnSpeed = wantedYaw > std::fabs(aa.yawTurnSpeed)
                              ? LinearApproach(wantedYaw, aa.yawTurnSpeed, rate, input->deltaTime)
                              : wantedYaw;
        if (Dvar_GetBool(aim_accel_turnrate_debug)) {
            Com_Printf(CON_CHANNEL_PLAYERWEAP, "Target Pit = %f, Current Pit = %f\n", wantedPitch, aa.pitchTurnSpeed);
            Com_Printf(CON_CHANNEL_PLAYERWEAP, "Target Yaw = %f, Current Yaw = %f\n", wantedYaw, aa.yawTurnSpeed);
        }
    } else {
        // The speeds are stored in this case too, so that acceleration switched on later continues
        // from the current turn.
        aa.pitchTurnSpeed = wantedPitch;
        aa.yawTurnSpeed = wantedYaw;
    }
    output->pitch += input->deltaTime * aa.pitchTurnSpeed * pitchSign;
    output->yaw += input->deltaTime * aa.yawTurnSpeed * yawSign;
}

// Refreshes the wanted angles from the target's present position. It fails when the target has
// left the screen list or has no aim position; the old wanted angles then stay as they were.
bool ReAim(AimAssistGlobals &aa)
{
    AimScreenTarget *t = FindScreenTarget(aa, aa.autoAimTargetEnt);
    return t && TargetAimAngles(aa, t, &aa.autoAimTargetPitch, &aa.autoAimTargetYaw);
}

// Moves the stored auto-aim angles a step closer to the wanted ones and adds the size of that step
// to the output. Because a difference is added and not an absolute angle, the player's own turn in
// the same call is kept.
void MoveAutoAim(AimAssistGlobals &aa, const AimInput *input, AimOutput *output)
{
    const float lerp = Dvar_GetFloat(aim_autoaim_lerp);
    const float pitch = ProportionalApproachAngle(aa.autoAimTargetPitch, aa.autoAimPitch, lerp, input->deltaTime);
    const float yaw = ProportionalApproachAngle(aa.autoAimTargetYaw, aa.autoAimYaw, lerp, input->deltaTime);
    // Normalised because angles wrap: a step from 179 to -179 is -358 as a plain difference but 2
    // degrees as a turn.
    const float dPitch = AngleNormalize180(pitch - aa.autoAimPitch);
    const float dYaw = AngleNormalize180(yaw - aa.autoAimYaw);
    output->pitch += dPitch;
    output->yaw += dYaw;
    aa.autoAimPitch = pitch;
    aa.autoAimYaw = yaw;
    // Finished when both steps have become tiny and the weapon is fully raised. Until it is raised
    // the turn stays active even if it has already settled.
    if (std::fabs(dPitch) <= 0.001f && std::fabs(dYaw) <= 0.001f && aa.ps.fWeaponPosFrac == 1.0f)
        ClearAutoAim(aa);
}

// Begins a turn toward a target when the aim button goes down and carries it on in later calls. A
// press gets one attempt; the search is not repeated while the button stays held.
void AutoAim(AimAssistGlobals &aa, const AimInput *input, AimOutput *output)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(aa.ps.weapon);
    // Switched off, a running auto-aim lets go as when it is not allowed.
    const bool allowed = Dvar_GetBool(aim_autoaim_enabled) && Zombies() && (input->buttons & BUTTON_ADS) && def &&
                         !(aa.ps.linkFlags & 4) && def->weaponType != WEAPTYPE_RIOTSHIELD &&
                         AlternateAim(aa.localClientNum);
    if (!allowed) {
        // Releasing the aim button also leads here, and clearing the pressed flag below is what
        // allows the next press to search again.
        ClearAutoAim(aa);
        aa.autoAimPressed = false;
        return;
    }
    if (!aa.autoAimPressed) {
        const bool reloading = aa.ps.weaponstate >= 11 && aa.ps.weaponstate <= 18;
        if (!reloading && BG_WeaponCanAimDownSight(aa.ps.weapon)) {
            if (const AimScreenTarget *t = FindVisibleTarget(aa, AutoAimRange(aa), aa.regions[REGION_AUTOAIM])) {
                ClearAutoAim(aa);
                aa.autoAimTargetEnt = t->entIndex;
                aa.autoAimActive = true;
                aa.autoAimJustStarted = true;
                // The turn starts from where the view points now, so the first step is measured
                // from the real view and does not jump.
                aa.autoAimPitch = AngleNormalize180(aa.viewAngles[0]);
                aa.autoAimYaw = AngleNormalize180(aa.viewAngles[1]);
                ReAim(aa);
            }
        }
        // Set even when no target was found or the weapon could not be sighted. A target that
        // walks into the region later is not picked up until the button is pressed anew.
        aa.autoAimPressed = true;
    }
    if (!aa.autoAimActive)
        return;
    // The target is followed while the sight is still rising. Once it is fully up, or on a turret,
    // the test stops before ReAim is called, so the wanted angles stay fixed and the turn can
    // settle.
    if (!(aa.ps.eFlags & EF_TURRET) && aa.adsLerp < 1.0f && !ReAim(aa)) {
        if (!aa.autoAimJustStarted)
            ClearAutoAim(aa);
        return;
    }
    MoveAutoAim(aa, input, output);
}

// Decides whether the player may charge at this target. Close targets pass at once; for farther
// ones he must move fast enough and roughly toward it. Height is ignored in both the speed and the
// direction.
bool ChargeAllowed(const AimAssistGlobals &aa, const AimScreenTarget &t)
{
    const float limitRange = Dvar_GetFloat(aim_automelee_move_limit_range);
    if (t.distSqr <= limitRange * limitRange)
        return true;
    const float vx = aa.ps.velocity[0];
    const float vy = aa.ps.velocity[1];
    const float s = std::sqrt(vx * vx + vy * vy);
    // The limit is a fraction of the player's speed value: 0.1 of a speed of 190 asks for at least
    // 19 units per second.
    if (Dvar_GetFloat(aim_automelee_move_limit) * static_cast<float>(aa.ps.speed) > s)
        return false;
    // Reached at near zero speed only when the limit itself is near zero. It must come before the
    // division by the speed below.
    if (s <= 0.001f)
        return true;
    float dx = t.origin[0] - aa.ps.origin[0];
    float dy = t.origin[1] - aa.ps.origin[1];
    const float d = std::sqrt(dx * dx + dy * dy);
    // A target straight above or below has no horizontal direction to compare with and is
    // accepted, which also avoids a division by zero.
    if (d <= 0.0f)
        return true;
    dx /= d;
    dy /= d;
    // The dot product of two unit vectors is the cosine of the angle between them, so the dvar
    // holds a cosine. The default of 0.1 accepts movement up to about 84 degrees away from the
    // target.
    return (vx / s) * dx + (vy / s) * dy >= Dvar_GetFloat(aim_automelee_move_limit_angle);
}

// True in the one call where the button goes down. This relies on the input functions storing the
// buttons after the features have run.
bool NewPress(const AimAssistGlobals &aa, int buttons, int bit)
{
    return (buttons & bit) && !(aa.prevButtons & bit);
}

// Chooses the melee target and, when it is far enough away, fills in the charge of the output.
// Returning with state 0 means no melee help; returning with state 1 and no charge means a target
// was taken but no lunge is needed or possible.
void StartAutoMelee(AimAssistGlobals &aa, AimOutput *output)
{
    // A target still held from before is kept as long as it is on screen, without testing range or
    // region again.
    AimScreenTarget *t = FindScreenTarget(aa, aa.autoMeleeTargetEnt);
    // The cast is sound because the entry lives in the client state, which is not const here.
    // Write access is needed so that TargetAimAngles can store the aim position in it.
    if (!t)
        t = const_cast<AimScreenTarget *>(FindVisibleTarget(aa, MeleeRange(aa), aa.regions[REGION_AUTOMELEE]));
    if (!t) {
        ClearAutoMelee(aa);
        return;
    }
    aa.autoMeleeTargetEnt = t->entIndex;
    // AutoMelee moves state 1 on to the turning phase when it sees weapon state 19.
    aa.autoMeleeState = 1;
    aa.autoMeleePitch = aa.viewAngles[0];
    aa.autoMeleeYaw = aa.viewAngles[1];
    aa.autoMeleeTargetPitch = 0.0f;
    aa.autoMeleeTargetYaw = 0.0f;
    // A target at practically no distance gives no direction to turn or charge in. ChargeAllowed
    // is asked before any charge is written to the output.
    if (t->distSqr < 0.001f || !ChargeAllowed(aa, *t)) {
        ClearAutoMelee(aa);
        return;
    }
    // The charge stops 30 units short of the target: one 100 units away gives 70. At 30 units or
    // less there is no charge, but the target and state 1 remain.
    const float dist = std::sqrt(t->distSqr) - 30.0f;
    if (dist <= 0.0f)
        return;
    float pitch;
    float yaw;
    if (!TargetAimAngles(aa, t, &pitch, &yaw))
        return;
    // The field has 8 bits, so the distance is capped before the cast. A target 400 units away
    // gives 370 and is sent as 255, where a plain cast would wrap.
    output->meleeChargeDist = static_cast<uint8_t>(std::fmin(dist, 255.0f));
    const float dx = t->aimPos[0] - aa.viewOrigin[0];
    const float dy = t->aimPos[1] - aa.viewOrigin[1];
    // The world yaw from the eye to the aim position in degrees, from -180 to 180. It does not
    // depend on where the player is looking.
    output->meleeChargeYaw = std::atan2(dy, dx) * (180.0f / static_cast<float>(M_PI));
    output->meleeChargeEnt = static_cast<int16_t>(t->entIndex);
}

// The melee target's angles: from its screen target, else from its entity while it stays in the
// snapshot.
bool RefreshMeleeAngles(AimAssistGlobals &aa)
{
    if (AimScreenTarget *t = FindScreenTarget(aa, aa.autoMeleeTargetEnt))
        return TargetAimAngles(aa, t, &aa.autoMeleeTargetPitch, &aa.autoMeleeTargetYaw);
    // The range is checked before the entity is fetched, since the stored number may be the empty
    // value.
    if (aa.autoMeleeTargetEnt < 0 || aa.autoMeleeTargetEnt >= CG_MAX_SNAPSHOT_ENTITIES)
        return false;
    const centity_t *cent = CG_GetEntity(aa.localClientNum, aa.autoMeleeTargetEnt);
    if (!(cent->flags & CENT_FLAG_NEXT_VALID))
        return false;
    // A temporary entry for a target that has left the screen. Being zeroed, it has no stored aim
    // position, so TargetAimAngles looks up the current one.
    AimScreenTarget t{};
    t.entIndex = aa.autoMeleeTargetEnt;
    return TargetAimAngles(aa, &t, &aa.autoMeleeTargetPitch, &aa.autoMeleeTargetYaw);
}

// Runs the melee help through its states. A new press picks a target, weapon state 19 starts the
// turn, and each later call turns the view a little until the weapon leaves the melee states or
// the target is lost.
void AutoMelee(AimAssistGlobals &aa, const AimInput *input, AimOutput *output)
{
    // Written before the early returns, so a call that starts no charge reports none. A charge
    // appears in the output just in the call that handles the press.
    output->meleeChargeYaw = 0.0f;
    output->meleeChargeDist = 0;
    output->meleeChargeEnt = ENTITYNUM_NONE;
    const WeaponDef *def = BG_GetKnownWeaponDef(aa.ps.weapon);
    if (!Dvar_GetBool(aim_automelee_enabled) || !def) {
        ClearAutoMelee(aa);
        return;
    }
    const bool meleeWeapon = def->weaponType == WEAPTYPE_MELEE;
    // The melee button counts with any weapon. With a melee weapon in hand the attack button
    // counts as well, and the left attack button if one is held in each hand.
    const bool press = NewPress(aa, input->buttons, BUTTON_MELEE) ||
                       (meleeWeapon && (NewPress(aa, input->buttons, BUTTON_ATTACK) ||
                                        (aa.ps.isDualWield && NewPress(aa, input->buttons, BUTTON_MELEE_ATTACK_LEFT))));
    // A press during the turning phase is ignored, so the target cannot change in the middle of an
    // attack.
    if (aa.autoMeleeState != AIM_MELEE_STATE_UPDATING && press && !(aa.ps.pm_flags & 1)) {
        StartAutoMelee(aa, output);
        if (!aa.autoMeleeState)
            return;
    }
    // Tested right after a possible start, so the press and the first step of the turn can fall in
    // the same call.
    if (aa.autoMeleeState == 1 && aa.ps.weaponstate == 19)
        aa.autoMeleeState = AIM_MELEE_STATE_UPDATING;
    if (aa.autoMeleeState == AIM_MELEE_STATE_UPDATING) {
        // The turn goes on in weapon states 19 and 21 and ends in any other.
        if (aa.ps.weaponstate != 19 && aa.ps.weaponstate != 21) {
            ClearAutoMelee(aa);
            return;
        }
        // Without current angles the turn would run on toward an old position, so the target is
        // given up.
        if (!RefreshMeleeAngles(aa)) {
            ClearAutoMelee(aa);
            return;
        }
        const float lerp = Dvar_GetFloat(aim_automelee_lerp);
        const float pitch = ProportionalApproachAngle(aa.autoMeleeTargetPitch, aa.autoMeleePitch, lerp, input->deltaTime);
        const float yaw = ProportionalApproachAngle(aa.autoMeleeTargetYaw, aa.autoMeleeYaw, lerp, input->deltaTime);
        // The step is added as a wrapped difference, as in MoveAutoAim, on top of what the output
        // already holds.
        output->pitch += AngleDelta(pitch, aa.autoMeleePitch);
        output->yaw += AngleDelta(yaw, aa.autoMeleeYaw);
        aa.autoMeleePitch = pitch;
        aa.autoMeleeYaw = yaw;
        return;
    }
    const bool meleeState = aa.ps.weaponstate >= 19 && aa.ps.weaponstate <= 21;
    if (!meleeState && aa.autoMeleeTargetEnt != ENTITYNUM_NONE && Dvar_GetBool(tu_aim_automelee_fix1))
        ClearAutoMelee(aa);
}

// Turns the view along with a target that moves relative to the player. It works from velocities
// and not from the target's position, so it keeps pace with a target but does not pull the
// crosshair onto it.
void LockOn(AimAssistGlobals &aa, const AimInput *input, AimOutput *output)
{
    // Remembered before the field is cleared. Each early return below then leaves no lock-on
    // target, while the search can still prefer the old one.
    const int previous = aa.lockOnTargetEnt;
    aa.lockOnTargetEnt = ENTITYNUM_NONE;
    const WeaponDef *def = BG_GetKnownWeaponDef(aa.ps.weapon);
    // Lock-on gives way to a running auto-aim or melee turn, which would otherwise be added to it.
    // Both must already have run in this call for their flags to be current.
    if (!Dvar_GetBool(aim_lockon_enabled) || ((aa.ps.weapFlags & 2) && def && def->impactType != IMPACT_TYPE_BLADE) ||
        Dvar_GetBool(aim_assist_script_disable) || aa.ps.onFlaggedGround || aa.ps.disableFlag || aa.autoAimActive ||
        aa.autoMeleeState == AIM_MELEE_STATE_UPDATING || (aa.ps.linkFlags & 4) ||
        (def && def->guidedMissileType == GUIDED_MISSILE_TV) || Com_GametypeSettings_GetSetting(0) == 1 ||
        (def && def->requireLockonToFire))
        return;
    const bool alternate = AlternateAim(aa.localClientNum) && (input->buttons & BUTTON_ADS);
    const float d = Dvar_GetFloat(alternate ? aim_alternate_lockon_deflection : aim_lockon_deflection);
    // At least one axis must reach the threshold, and strafing alone is enough. The default
    // alternate threshold is 0, which no absolute value lies below, so there the lock-on works
    // with the sticks at rest.
    if (std::fabs(input->pitchAxis) < d && std::fabs(input->yawAxis) < d && std::fabs(input->rightAxis) < d)
        return;
    const AimScreenTarget *t = def ? FindPreferredTarget(aa, AimAssistRange(aa), aa.regions[REGION_LOCKON], previous)
                                   : nullptr;
    const float minDist = Zombies() ? 150.0f : 0.0f;
    // Strictly greater, so a target at distance 0 is refused even when the minimum is 0. That
    // keeps the divisor below positive.
    if (!t || !(t->distSqr > minDist * minDist))
        return;
    aa.lockOnTargetEnt = t->entIndex;
    // Half the circumference of a circle around the player, through the target. A sideways speed
    // divided by this and multiplied by 180 is an angular speed in degrees per second.
    const float arc = std::sqrt(t->distSqr) * static_cast<float>(M_PI);
    ASSERT(arc > 0.0f);
    const float *left = aa.viewAxis[1];
    const float *up = aa.viewAxis[2];
    // The part of the relative velocity along the view's left axis. A target 500 units away that
    // crosses at 100 units per second gives 100 / 1570.8 * 180, about 11.5 degrees per second; a
    // strength of 0.6 makes it 6.9. The player's own strafing counts in the same way.
    const float yawRate = (Vec3Dot(left, t->velocity) - Vec3Dot(left, aa.ps.velocity)) / arc * 180.0f;
    const float pitchRate = (Vec3Dot(up, t->velocity) - Vec3Dot(up, aa.ps.velocity)) / arc * 180.0f;
    const float yawStrength = Dvar_GetFloat(alternate ? aim_alternate_lockon_strength : aim_lockon_strength);
    const float pitchStrength =
        Dvar_GetFloat(alternate ? aim_alternate_lockon_pitch_strength : aim_lockon_pitch_strength);
    output->yaw += input->deltaTime * yawStrength * yawRate;
    // Subtracted because pitch grows downward: to follow a target that rises, the pitch must fall.
    output->pitch -= pitchStrength * pitchRate * input->deltaTime;
}

// The input record comes from the client: its floats are finite before they are used.
bool InputUsable(const AimInput *input)
{
    const float values[] = {input->deltaTime, input->pitch, input->pitchAxis, input->pitchMax, input->yaw,
                            input->yawAxis,   input->yawMax, input->forwardAxis, input->rightAxis};
    for (float v : values) {
        if (!std::isfinite(v))
            return false;
    }
    // The axes must lie between -1 and 1, which the stick scaling relies on, and time must not run
    // backward. Infinity and NaN were already refused above, so these comparisons see ordinary
    // numbers.
    return std::fabs(input->pitchAxis) <= 1.0f && std::fabs(input->yawAxis) <= 1.0f && input->deltaTime >= 0.0f;
}

} // namespace

void AimAssist_RegisterDvars()
{
    // Some defaults depend on the session mode at the time of registration, for example auto-aim,
    // which starts on for zombies and off otherwise.
    const bool zm = Zombies();
    // A local table because the defaults are computed from the session mode. Its columns are the
    // variable, name, type, default, minimum, maximum, flags and description.
    const AimDvarRow rows[] = {
        {&aim_aimAssistRangeScale, "aim_aimAssistRangeScale", DVAR_TYPE_FLOAT, 1, 0, 2, F, "Scales the weapon's aim assist range"},
        {&aim_autoAimRangeScale, "aim_autoAimRangeScale", DVAR_TYPE_FLOAT, 1, 0, 2, F, "Scales the weapon's auto aim range"},
        {&aim_target_closest_first, "aim_target_closest_first", DVAR_TYPE_BOOL, zm ? 1.0f : 0.0f, 0, 0, F, "Target the closest AI based on 3d distance"},
        {&aim_input_graph_enabled, "aim_input_graph_enabled", DVAR_TYPE_BOOL, 1, 0, 0, F, "Use graph for adjusting view input"},
        {&aim_input_graph_debug, "aim_input_graph_debug", DVAR_TYPE_BOOL, 0, 0, 0, F, "Debug the view input graphs"},
        {&aim_input_graph_index, "aim_input_graph_index", DVAR_TYPE_INT, 3, 0, 3, F, "Which input graph to use"},
        {&aim_turnrate_pitch, "aim_turnrate_pitch", DVAR_TYPE_FLOAT, 90, 0, 1080, F, "The vertical turn rate for aim assist when firing from the hip"},
        {&aim_turnrate_pitch_ads, "aim_turnrate_pitch_ads", DVAR_TYPE_FLOAT, 55, 0, 1080, F, "The turn rate up and down for aim assist when aiming down the sight"},
        {&aim_turnrate_yaw, "aim_turnrate_yaw", DVAR_TYPE_FLOAT, 260, 0, 1080, F, "The horizontal turn rate for aim assist when firing from the hip"},
        {&aim_turnrate_yaw_ads, "aim_turnrate_yaw_ads", DVAR_TYPE_FLOAT, 90, 0, 1080, F, "The horizontal turn rate for aim assist when aiming down the sight"},
        {&aim_linkto_autorecenter_rate, "aim_linkto_autorecenter_rate", DVAR_TYPE_FLOAT, 1, 0, 1000, F, "The auto recenter rate used when the player is linked"},
        {&aim_linkto_autorecenter_delay, "aim_linkto_autorecenter_delay", DVAR_TYPE_FLOAT, 0.1f, 0, 1000, F, "The auto recenter delay used when the player is linked"},
        {&aim_accel_turnrate_enabled, "aim_accel_turnrate_enabled", DVAR_TYPE_BOOL, 1, 0, 0, F, "Enable/disable acceleration of the turnrates"},
        {&aim_accel_turnrate_debug, "aim_accel_turnrate_debug", DVAR_TYPE_BOOL, 0, 0, 0, F, "Turn on debugging info for the acceleration"},
        {&aim_accel_turnrate_lerp, "aim_accel_turnrate_lerp", DVAR_TYPE_FLOAT, 1200, 0, 4000, F, "The acceleration of the turnrates"},
        {&aim_slowdown_enabled, "aim_slowdown_enabled", DVAR_TYPE_BOOL, 1, 0, 0, F, "Slowdown the turn rate when the cross hair passes over a target"},
        {&aim_slowdown_debug, "aim_slowdown_debug", DVAR_TYPE_BOOL, 0, 0, 0, F, "Turn on debugging info for aim slowdown"},
        {&aim_slowdown_region_width, "aim_slowdown_region_width", DVAR_TYPE_FLOAT, 90, 0, 640, F, "The screen width of the aim slowdown region"},
        {&aim_slowdown_region_height, "aim_slowdown_region_height", DVAR_TYPE_FLOAT, 90, 0, 480, F, "The screen height of the aim assist slowdown region"},
        {&aim_slowdown_region_extended_width, "aim_slowdown_region_extended_width", DVAR_TYPE_FLOAT, 90, 0, 640, F, "The screen width of the extended aim slowdown region"},
        {&aim_slowdown_region_extended_height, "aim_slowdown_region_extended_height", DVAR_TYPE_FLOAT, 90, 0, 480, F, "The screen height of the extended aim assist slowdown region"},
        {&aim_slowdown_pitch_scale, "aim_slowdown_pitch_scale", DVAR_TYPE_FLOAT, 0.4f, 0, 1, F, "The vertical aim assist slowdown ratio from the hip"},
        {&aim_slowdown_pitch_scale_ads, "aim_slowdown_pitch_scale_ads", DVAR_TYPE_FLOAT, 0.5f, 0, 1, F, "The vertical aim assist slowdown ratio when aiming down the sight"},
        {&aim_slowdown_yaw_scale, "aim_slowdown_yaw_scale", DVAR_TYPE_FLOAT, 0.4f, 0, 1, F, "The horizontal aim assist slowdown ratio from the hip"},
        {&aim_slowdown_yaw_scale_ads, "aim_slowdown_yaw_scale_ads", DVAR_TYPE_FLOAT, 0.5f, 0, 1, F, "The horizontal aim assist slowdown ratio when aiming down the sight"},
        {&aim_autoaim_lerp, "aim_autoaim_lerp", DVAR_TYPE_FLOAT, 40, 0, 100, F, "The rate in degrees per second that the auto aim will converge to its target"},
        {&aim_autoaim_enabled, "aim_autoaim_enabled", DVAR_TYPE_BOOL, zm ? 1.0f : 0.0f, 0, 0, F, "Turn on auto aim"},
        {&aim_autoaim_debug, "aim_autoaim_debug", DVAR_TYPE_BOOL, 0, 0, 0, F, "Turn on auto aim debugging"},
        {&aim_autoaim_region_width, "aim_autoaim_region_width", DVAR_TYPE_FLOAT, 160, 0, 640, F, "The width of the auto aim region in virtual screen coordinates (0 - 640)"},
        {&aim_autoaim_region_height, "aim_autoaim_region_height", DVAR_TYPE_FLOAT, 120, 0, 480, F, "The height of the auto aim region in virtual screen coordinates (0 - 480)"},
        {&aim_automelee_enabled, "aim_automelee_enabled", DVAR_TYPE_BOOL, 1, 0, 0, F, "Turn on auto melee"},
        {&aim_automelee_debug, "aim_automelee_debug", DVAR_TYPE_BOOL, 0, 0, 0, 0x5080, "Turn on auto melee debugging"},
        {&aim_automelee_lerp, "aim_automelee_lerp", DVAR_TYPE_FLOAT, 40, 0, 100, F, "The rate in degrees per second that the auto melee will converge to its target"},
        {&aim_automelee_region_width, "aim_automelee_region_width", DVAR_TYPE_FLOAT, 320, 0, 640, F, "The width of the auto melee region in virtual screen coordinates (0 - 640)"},
        {&aim_automelee_region_height, "aim_automelee_region_height", DVAR_TYPE_FLOAT, 240, 0, 480, F, "The height of the auto melee region in virtual screen coordinates (0 - 480)"},
        {&aim_automelee_range, "aim_automelee_range", DVAR_TYPE_FLOAT, zm ? 120.0f : 100.0f, 0, 255, DVAR_CHEAT, "The range of the auto melee"},
        {&aim_automelee_move_limit, "aim_automelee_move_limit", DVAR_TYPE_FLOAT, 0.1f, 0, 1, DVAR_CHEAT, "Speed at which player needs to be moving forward to activate the charge"},
        {&aim_automelee_move_limit_range, "aim_automelee_move_limit_range", DVAR_TYPE_FLOAT, 20, 0, 255, DVAR_CHEAT, "The range above which the player needs to be moving forward above the limit value for the charge to work"},
        {&aim_automelee_move_limit_angle, "aim_automelee_move_limit_angle", DVAR_TYPE_FLOAT, 0.1f, 0, 1, DVAR_CHEAT, "The arccos of the angle which the player needs to be moving twords the target for the charge to happen"},
        {&aim_autobayonet_range, "aim_autobayonet_range", DVAR_TYPE_FLOAT, 200, 0, 255, F, "The range of the auto bayonet"},
        {&aim_view_sensitivity_override, "aim_view_sensitivity_override", DVAR_TYPE_FLOAT, -1, -1, 5, DVAR_GAME_INIT_RESET, "override value for view sensitivity"},
        {&tu_aim_automelee_fix1, "tu_aim_automelee_fix1", DVAR_TYPE_BOOL, 1, 0, 0, DVAR_CONFIG, ""},
        {&aim_lockon_enabled, "aim_lockon_enabled", DVAR_TYPE_BOOL, 0, 0, 0, F, "Aim lock on helps the player to stay on target"},
        {&aim_lockon_debug, "aim_lockon_debug", DVAR_TYPE_BOOL, 0, 0, 0, F, "Turn on debugging info for aim lock on"},
        {&aim_lockon_deflection, "aim_lockon_deflection", DVAR_TYPE_FLOAT, 0.05f, 0, 1, F, "The amount of stick deflection for the lockon to activate"},
        {&aim_alternate_lockon_deflection, "aim_alternate_lockon_deflection", DVAR_TYPE_FLOAT, 0, 0, 1, F, "The amount of stick deflection for the lockon to activate"},
        {&aim_lockon_strength, "aim_lockon_strength", DVAR_TYPE_FLOAT, 0.6f, 0, 1, F, "The amount of aim assistance given by the target lock on (yaw)"},
        {&aim_alternate_lockon_strength, "aim_alternate_lockon_strength", DVAR_TYPE_FLOAT, 1, 0, 1, F, "The amount of aim assistance given by the target lock on (yaw)"},
        {&aim_lockon_pitch_strength, "aim_lockon_pitch_strength", DVAR_TYPE_FLOAT, 0.6f, 0, 1, DVAR_GAME_INIT_RESET, "The amount of aim assistance given by the target lock on (pitch)"},
        {&aim_alternate_lockon_pitch_strength, "aim_alternate_lockon_pitch_strength", DVAR_TYPE_FLOAT, 1, 0, 1, F, "The amount of aim assistance given by the target lock on (pitch)"},
        {&aim_lockon_region_width, "aim_lockon_region_width", DVAR_TYPE_FLOAT, 90, 0, 640, F, "The width of the auto aim region in virtual screen coordinates(0-640)"},
        {&aim_lockon_region_height, "aim_lockon_region_height", DVAR_TYPE_FLOAT, 90, 0, 480, F, "The height of the auto aim region in virtual screen coordinates(0-480)"},
        {&aim_alternate_lockon_region_width, "aim_alternate_lockon_region_width", DVAR_TYPE_FLOAT, 90, 0, 640, F, "The width of the auto aim region in virtual screen coordinates(0-640)"},
        {&aim_alternate_lockon_region_height, "aim_alternate_lockon_region_height", DVAR_TYPE_FLOAT, 90, 0, 480, F, "The height of the auto aim region in virtual screen coordinates(0-480)"},
        {&aim_scale_view_axis, "aim_scale_view_axis", DVAR_TYPE_BOOL, 1, 0, 0, F, "Scale the influence of each input axis so that the major axis has more influence on the control"},
        {&aim_assist_script_disable, "aim_assist_script_disable", DVAR_TYPE_BOOL, 0, 0, 0, 0x5000, "Override aim assist from script: set to true to disable code aim assist (i.e. for meatshield)"},
        {&aim_assist_min_target_distance, "aim_assist_min_target_distance", DVAR_TYPE_FLOAT, 10000, 0, 100000, 0x5000, "Aim assist will not work on targets beyond this distance"},
        {&aim_target_player_enabled, "aim_target_player_enabled", DVAR_TYPE_BOOL, 0, 0, 0, 0x5000, "Allows players to be considered for aim targetting (used in zombies only)"},
    };
    for (const AimDvarRow &row : rows) {
        // The external flag marks dvars that text created: registered from code with it, a
        // variable would not take its default.
        const uint32_t flags = row.flags & ~static_cast<uint32_t>(DVAR_EXTERNAL);
        // The type column decides which registration is called and how the floats are read:
        // non-zero is true for a bool, and 3.0 becomes 3 for an int. Any other type is registered
        // as a float.
        if (row.type == DVAR_TYPE_BOOL)
            *row.dvar = Dvar_RegisterBool(row.name, row.value != 0.0f, flags, row.description);
        else if (row.type == DVAR_TYPE_INT)
            *row.dvar = Dvar_RegisterInt(row.name, static_cast<int>(row.value), static_cast<int>(row.min),
                                         static_cast<int>(row.max), flags, row.description);
        else
            *row.dvar = Dvar_RegisterFloat(row.name, row.value, row.min, row.max, flags, row.description);
    }
}

// Clears the client's state and prepares the dvars and graphs. The client stays uninitialised, so
// the assist does nothing for it until AimAssist_Reset has run.
void AimAssist_Init(int localClientNum)
{
    std::memset(&Glob(localClientNum), 0, sizeof(AimAssistGlobals));
    AimAssist_RegisterDvars();
    // The graphs have to be loaded before the developer menu is filled, as the menu leaves out
    // those without knots.
    LoadInputGraphs();
    Cbuf_InsertText(localClientNum, "exec devgui_aimassist\n");
    AddInputGraphsToDevGui();
}

// Reports the two static arrays to the memory tracker under their names; nothing is allocated
// here.
void AimAssist_RegisterMemory()
{
    track_set_source_label("aim_assist");
    track_static_alloc(s_aaGlobArray, sizeof(s_aaGlobArray), "aaGlobArray", TRACK_MISC);
    track_static_alloc(s_aaInputGraphs, sizeof(s_aaInputGraphs), "aaInputGraph", TRACK_MISC);
}

// Gives the live state and not a copy, so changes made through the pointer take effect in the next
// input call.
AimAssistGlobals *AimAssist_GetGlobals(int localClientNum)
{
    return &Glob(localClientNum);
}

// Puts a client into its starting state and enables the assist for it. The block is zeroed first,
// and then the fields for which zero is not a neutral value are set.
void AimAssist_Reset(int localClientNum, const player_state_t *ps)
{
    AimAssistGlobals &aa = Glob(localClientNum);
    std::memset(&aa, 0, sizeof(aa));
    aa.localClientNum = localClientNum;
    aa.initialized = true;
    // Neutral scales until AimAssist_UpdateScreenTargets computes them from the first view.
    aa.fovTurnScale = 1.0f;
    aa.fovScale = 1.0f;
    if (const ScreenPlacement *view = ScrPlace_GetView(localClientNum)) {
        aa.screenWidth = view->viewportSize[0];
        aa.screenHeight = view->viewportSize[1];
    }
    // Zero is a usable entity number, so after the memset these would name entity 0 as a target.
    aa.autoAimTargetEnt = aa.slowdownTargetEnt = aa.autoMeleeTargetEnt = aa.lockOnTargetEnt = ENTITYNUM_NONE;
    AimAssist_UpdatePlayerState(localClientNum, ps);
}

namespace {

// The player stands on a mover that slides him: only a server in this process knows its game
// entity's flags, so a client of a remote server never sees one.
bool OnSlidingMover(const player_state_t *ps)
{
    const int ground = ps->groundEntityNum;
    // The ground number is checked before it is used as an index into the game's entities.
    if (ground < 0 || ground >= ENTITYNUM_NONE || !CG_DvarBool("sv_running", false))
        return false;
    return (static_cast<uint32_t>(g_entities[ground].flags) & static_cast<uint32_t>(FL_MOVER_SLIDE)) != 0;
}

} // namespace

// Copies what the assist needs from the player state, so that the input functions work on a fixed
// picture of the player. It must run again whenever that state changes; the features do not read
// the original.
void AimAssist_UpdatePlayerState(int localClientNum, const player_state_t *ps)
{
    AimAssistGlobals &aa = Glob(localClientNum);
    AimPlayerState &out = aa.ps;
    Vec3Copy(ps->origin, out.origin);
    // Where the weapon points: a gunner's barrel, a fixed gun's body, else the view.
    vec3_t aim;
    CG_GetPlayerAimVectors(localClientNum, ps, aim, nullptr, nullptr, nullptr);
    out.aimAngles[0] = aim[0];
    out.aimAngles[1] = aim[1];
    out.aimAngles[2] = 0.0f;
    // In a vehicle the vehicle's velocity counts as the player's. LockOn subtracts it from the
    // target's velocity and ChargeAllowed takes its speed and direction from it.
    if (ps->vehicleState.entity != ENTITYNUM_NONE)
        Vec3Copy(ps->vehicleState.velocity, out.velocity);
    else
        Vec3Copy(ps->velocity, out.velocity);
    Vec3Copy(ps->linkAngles, out.linkAngles);
    out.eFlags = ps->eFlags;
    out.linkFlags = ps->linkFlags;
    out.pm_flags = ps->pm_flags;
    out.pm_type = ps->pm_type;
    out.weapFlags = ps->weapFlags;
    out.otherFlags = ps->otherFlags;
    out.weaponstate = ps->weaponstate;
    out.speed = ps->speed;
    out.fWeaponPosFrac = ps->fWeaponPosFrac;
    out.viewHeightCurrent = ps->viewHeightCurrent;
    // The range, slowdown and lock-on rules go by the weapon in view, while MeleeRange goes by the
    // separate melee weapon on the next line.
    out.weapon = CG_GetPlayerViewWeapon(ps, localClientNum);
    out.meleeWeapon = CG_GetMeleeAttackWeapon(ps, localClientNum);
    // Rounds in the clip and in reserve are added, so an empty clip with spare rounds still counts
    // as having ammunition. A grenade that can still be thrown back counts as well, even with no
    // weapon.
    out.hasAmmo = (out.weapon.weaponData &&
                   BG_GetAmmoInClip(ps, out.weapon) + BG_GetAmmoNotInClip(ps, out.weapon) > 0) ||
                  ps->throwBackGrenadeTimeLeft > 0;
    out.isDualWield = out.weapon.weaponData && BG_IsDualWieldWeapon(out.weapon);
    // Slowdown and lock-on stay off while a demo plays back.
    out.disableFlag = Demo_IsPlaying();
    out.onFlaggedGround = OnSlidingMover(ps);
}

// Takes over the new view and rebuilds the list of targets on screen. It has to run before the
// input function of the same frame, which otherwise aims with the old view and the old targets.
void AimAssist_UpdateScreenTargets(int localClientNum, const float *viewOrigin, const float *viewAngles,
                                   float tanHalfFovX, float tanHalfFovY)
{
    AimAssistGlobals &aa = Glob(localClientNum);
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // On this return the previous view and list stay in place.
    if (!aa.initialized || !(tanHalfFovX > 0.0f) || !(tanHalfFovY > 0.0f))
        return;
    Vec3Copy(viewOrigin, aa.viewOrigin);
    Vec3Copy(viewAngles, aa.viewAngles);
    AnglesToAxis(viewAngles, aa.viewAxis);
    // The turn rate follows the tangent of half the vertical field of view. Halving it by zooming
    // in halves the rate, so the picture moves across the screen at a similar speed.
    aa.fovTurnScale = tanHalfFovY * 2.0929139f;
    const float fov = CG_DvarFloat("cg_fov", 65.0f);
    const float numerator = std::tan(fov * 0.5f * static_cast<float>(M_PI) / 180.0f) * 0.75f;
    // Compares the normal field of view with the current one. At a cg_fov of 65 the numerator is
    // about 0.478; a zoomed view with a tangent of 0.239 gives 2, and the auto-aim and auto-melee
    // regions double on screen.
    aa.fovScale = numerator != 0.0f ? numerator / tanHalfFovY : 1.0f;
    // Built before the loop, because ProjectTarget uses it for each target.
    BuildClipMatrix(aa, tanHalfFovX, tanHalfFovY);
    // The list starts empty each time. Pointers into the old list and the aim positions stored
    // there are no longer valid after this.
    aa.screenTargetCount = 0;
    AimTarget *list = nullptr;
    int count = 0;
    AimTarget_GetTargetList(localClientNum, &list, &count);
    // Used as an upper limit, whatever its name suggests: at the default of 10000, targets farther
    // away than that are left out.
    const float maxDistance = Dvar_GetFloat(aim_assist_min_target_distance);
    for (int i = 0; i < count; ++i) {
        const AimTarget &target = list[i];
        // Checked before the entity is fetched with this number.
        if (target.entIndex < 0 || target.entIndex >= CG_MAX_ENTITIES)
            continue;
        const centity_t *cent = CG_GetEntity(localClientNum, target.entIndex);
        if (!(cent->flags & CENT_FLAG_NEXT_VALID) || target.distSqr > maxDistance * maxDistance)
            continue;
        float clipMin[3];
        float clipMax[3];
        if (!ProjectTarget(aa, target, cent, clipMin, clipMax))
            continue;
        // The zeroed entry has no aim position yet. TargetAimAngles fills it in when a feature
        // first needs it, so targets that are not chosen cost no tag lookup.
        AimScreenTarget st{};
        st.entIndex = target.entIndex;
        st.clipMins[0] = clipMin[0];
        st.clipMins[1] = clipMin[1];
        st.clipMaxs[0] = clipMax[0];
        st.clipMaxs[1] = clipMax[1];
        Vec3Copy(target.velocity, st.velocity);
        Vec3Copy(cent->pose.origin, st.origin);
        st.distSqr = target.distSqr;
        // The crosshair is at (0, 0), so the squared length of the box's middle is its distance. A
        // box from 0.1 to 0.3 across and from -0.1 to 0.1 down has its middle at (0.2, 0) and a
        // value of 0.04.
        const float cx = 0.5f * (clipMin[0] + clipMax[0]);
        const float cy = 0.5f * (clipMin[1] + clipMax[1]);
        st.crosshairDistSqr = cx * cx + cy * cy;
        AimAssist_InsertScreenTarget(localClientNum, st);
    }
}

int AimAssist_GetScreenTargetCount(int localClientNum)
{
    return Glob(localClientNum).screenTargetCount;
}

// Index 0 is the target that sorts first. Where the assertion does not stop the program, a bad
// index gives ENTITYNUM_NONE.
int AimAssist_GetScreenTargetEntity(int localClientNum, int targetIndex)
{
    const AimAssistGlobals &aa = Glob(localClientNum);
    ASSERT_MSG((unsigned)targetIndex < (unsigned)aa.screenTargetCount,
               "targetIndex doesn't index aaGlob->screenTargetCount\n\t%i not in [0, %i)", targetIndex,
               aa.screenTargetCount);
    return (unsigned)targetIndex < (unsigned)aa.screenTargetCount ? aa.screenTargets[targetIndex].entIndex
                                                                   : ENTITYNUM_NONE;
}

// Tells whether one of the four kinds of help currently holds this entity as its target.
bool AimAssist_IsCurrentTarget(int localClientNum, int entnum)
{
    const AimAssistGlobals &aa = Glob(localClientNum);
    return aa.autoAimTargetEnt == entnum || aa.slowdownTargetEnt == entnum || aa.autoMeleeTargetEnt == entnum ||
           aa.lockOnTargetEnt == entnum;
}

// Makes the four features let go of an entity number, so that it is not mistaken for the old
// target when it is used again. The screen list is not touched and can hold the entity until it is
// next rebuilt.
void AimAssist_ClearEntityReferences(int localClientNum, int entnum)
{
    AimAssistGlobals &aa = Glob(localClientNum);
    for (int32_t *target : {&aa.autoAimTargetEnt, &aa.slowdownTargetEnt, &aa.autoMeleeTargetEnt, &aa.lockOnTargetEnt}) {
        if (*target == entnum)
            *target = ENTITYNUM_NONE;
    }
}

// Finds the point to aim at: the centre for ordinary entities, a bone of the model for players and
// actors. False means there is no such point, either for a bad number or because the entity has no
// model object.
bool AimAssist_GetTargetAimPos(vec3_t aimPos, int localClientNum, int targetEnt)
{
    if (targetEnt < 0 || targetEnt >= CG_MAX_ENTITIES)
        return false;
    centity_t *cent = CG_GetEntity(localClientNum, targetEnt);
    const int type = cent->nextState.eType;
    if (type != ET_PLAYER && type != ET_ACTOR) {
        AimTarget_GetTargetCenter(cent, aimPos);
        // Both kinds of point are carried with the player's mover, so that aiming from a moving
        // platform is consistent whatever the target is.
        CarryWithPlayersMover(localClientNum, aimPos);
        return true;
    }
    const char *tag = "j_spine4";
    if (AlternateAim(localClientNum)) {
        const WeaponDef *def = BG_GetKnownWeaponDef(Glob(localClientNum).ps.weapon);
        // Under the alternate parameters the aim goes to the head, except with spread weapons,
        // grenades and projectiles, which keep the spine. An unknown weapon counts as none of
        // these and aims at the head.
        const bool spread = def && (BG_IsSpreadWeaponClass(def->weaponClass) ||
                                    def->weaponType == WEAPTYPE_GRENADE || def->weaponType == WEAPTYPE_PROJECTILE);
        if (!spread)
            tag = "j_head";
    }
    DObj *obj = CG_GetEntityDObj(localClientNum, targetEnt);
    if (!obj)
        return false;
    const unsigned int tagName = SL_FindString(tag);
    // A model without the tag is treated as an error and not as a missing target. Com_Error does
    // not return from a drop, so the code below does not run with an unset position.
    if (!tagName || !CG_DObjGetWorldTagPos(&cent->pose, obj, tagName, aimPos))
        Com_Error(ERR_DROP, "AimTarget_GetTagPos: Cannot find tag [%s] on entity\n", tag);
    CarryWithPlayersMover(localClientNum, aimPos);
    return true;
}

// True when the assist may act for this client: no demo is playing, the client has its cgame state
// and AimAssist_Reset has run.
bool CG_AimAssistAllowed(int localClientNum)
{
    if (Demo_IsPlaying() || !CG_GetLocalClientGlobals(localClientNum) || !Glob(localClientNum).initialized)
        return false;
    const LocalClientState *state = CL_GetLocalClientState(localClientNum);
    // An open menu that catches the keys turns the assist off, apart from the one menu named here.
    // A client without a state record is allowed.
    return !state || !(state->keyCatchers & CATCH_UI) || UI_GetActiveMenu(localClientNum) == kInGameMenu;
}

namespace {

// Both inputs start from the player's own turn and no melee charge; the assist's regions and
// aim-down-sights blend follow while the input is usable (null when it is not).
AimAssistGlobals *BeginInput(const AimInput *input, AimOutput *output)
{
    // Filled in before the checks, so that when this returns null the caller can leave at once and
    // the output still carries the player's own turn without any help.
    output->pitch = input->pitch;
    output->yaw = input->yaw;
    output->meleeChargeYaw = 0.0f;
    output->meleeChargeEnt = ENTITYNUM_NONE;
    output->meleeChargeDist = 0;
    AimAssistGlobals &aa = Glob(input->localClientNum);
    if (!aa.initialized || !InputUsable(input))
        return nullptr;
    // This has to run before Slowdown, because it picks the region size from the slowdown result
    // of the previous call.
    UpdateRegions(aa, input);
    UpdateAdsLerp(aa, input);
    return &aa;
}

} // namespace

// The order of the steps matters. TurnRates looks at the melee state left by the previous call to
// decide whether the stick counts, and LockOn comes last because it stands back when AutoAim or
// AutoMelee is turning the view.
void AimAssist_UpdateGamepadInput(const AimInput *input, AimOutput *output)
{
    AimAssistGlobals *assist = BeginInput(input, output);
    if (!assist)
        return;
    AimAssistGlobals &aa = *assist;
    TurnRates(aa, input, output);
    if (!NoAssistWeaponState(aa.ps.weaponstate)) {
        AutoAim(aa, input, output);
        AutoMelee(aa, input, output);
        LockOn(aa, input, output);
    }
    // Stored after the features have run; done earlier, NewPress would compare the buttons with
    // themselves and not see a press. A call with unusable input returns before this and leaves
    // the history alone.
    aa.prevButtons = input->buttons;
    aa.prevButtons2 = input->buttons2;
}

// With a mouse just the melee help runs. The player's turn passes through unshaped, without
// slowdown, auto-aim or lock-on.
void AimAssist_UpdateMouseInput(const AimInput *input, AimOutput *output)
{
    AimAssistGlobals *assist = BeginInput(input, output);
    if (!assist)
        return;
    AimAssistGlobals &aa = *assist;
    if (!NoAssistWeaponState(aa.ps.weaponstate))
        AutoMelee(aa, input, output);
    aa.prevButtons = input->buttons;
    aa.prevButtons2 = input->buttons2;
}

// ---- The debug overlay ---------------------------------------------------------------------

namespace {

constexpr float kDebugLineStep = 10.0f;
constexpr float kDebugTextScale = 0.563f;
constexpr int kDebugTextStyle = 5;
const float kDebugRegionColour[4] = {0.0f, 1.0f, 0.0f, 0.25f};
const float kDebugTargetColour[4] = {1.0f, 0.0f, 0.0f, 0.25f};
const float kDebugNoChargeColour[4] = {1.0f, 1.0f, 0.0f, 0.25f};

// Takes physical pixels, so callers convert from clip space first.
void ScreenBox(float x, float y, float w, float h, const float *colour)
{
    CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, colour, cgMedia.whiteMaterial);
}

void ScreenText(float x, float y, const char *text, const float *colour)
{
    const Font *font = UI_GetFontHandle(ScrPlace_GetView(0), kDebugTextStyle, kDebugTextScale);
    if (font)
        CG_DrawTextWithFont(font, x, y, text, colour, kDebugTextScale, kDebugTextScale);
}

// Ties a debug switch to the region and range function of its feature. The range functions are the
// same ones the features call, so the overlay shows the limits really in use.
struct DebugFeature {
    // Points to the pointer variable, because the table is set up before the dvars are registered
    // and a copy of the pointer would stay null.
    const dvar_t *const *dvar;
    int region;
    float (*range)(const AimAssistGlobals &aa);
};

// The rows must stay in the order of the region numbers, as DrawDebugTarget picks the auto-melee
// row with REGION_AUTOMELEE as the index.
const DebugFeature kDebugFeatures[] = {
    {&aim_slowdown_debug, REGION_SLOWDOWN, AimAssistRange},
    {&aim_autoaim_debug, REGION_AUTOAIM, AutoAimRange},
    {&aim_automelee_debug, REGION_AUTOMELEE, MeleeRange},
    {&aim_lockon_debug, REGION_LOCKON, AimAssistRange},
};

// The null test covers a call before registration, when the switch counts as off.
bool FeatureDebugged(const DebugFeature &feature)
{
    return *feature.dvar && Dvar_GetBool(*feature.dvar);
}

// A target farther than the range of any debugged feature is not shown.
bool TargetInDebugRange(const AimAssistGlobals &aa, const AimScreenTarget &t)
{
    for (const DebugFeature &feature : kDebugFeatures) {
        const float range = feature.range(aa);
        // The shortest range among the debugged features decides. With ranges of 100 and 1000 both
        // switched on, a target at 500 is hidden.
        if (FeatureDebugged(feature) && range * range < t.distSqr)
            return false;
    }
    return true;
}

void DrawDebugTarget(const AimAssistGlobals &aa, const AimScreenTarget &t, int priority)
{
    // Maps clip space from -1 to 1 onto the viewport in pixels: at a width of 1280, 0.5 becomes
    // 1.5 * 1280 * 0.5 = 960. Y needs no flip because ProjectTarget already made it grow downward.
    const float x0 = (t.clipMins[0] + 1.0f) * aa.screenWidth * 0.5f;
    const float y0 = (t.clipMins[1] + 1.0f) * aa.screenHeight * 0.5f;
    const float x1 = (t.clipMaxs[0] + 1.0f) * aa.screenWidth * 0.5f;
    const float y1 = (t.clipMaxs[1] + 1.0f) * aa.screenHeight * 0.5f;
    // Yellow marks a target that the charge rules refuse at the moment. It appears just while the
    // melee switch is on; otherwise the box is red.
    const bool noCharge = FeatureDebugged(kDebugFeatures[REGION_AUTOMELEE]) && !ChargeAllowed(aa, t);
    const float *colour = noCharge ? kDebugNoChargeColour : kDebugTargetColour;
    ScreenBox(x0, y0, x1 - x0, y1 - y0, colour);
    char lines[5][64];
    snprintf(lines[0], sizeof(lines[0]), "Pri: %i", priority);
    snprintf(lines[1], sizeof(lines[1]), "Ent: %i", t.entIndex);
    snprintf(lines[2], sizeof(lines[2]), "Dist: %.2f", std::sqrt(t.distSqr));
    snprintf(lines[3], sizeof(lines[3]), "Speed: %.2f", Vec3Length(t.velocity));
    snprintf(lines[4], sizeof(lines[4]), "XHairDist: %.4f", std::sqrt(t.crosshairDistSqr));
    // The lines start at the lower right corner of the box and stack upward, 10 units apart.
    for (int i = 0; i < 5; ++i)
        ScreenText(x1, y1 - kDebugLineStep * static_cast<float>(i), lines[i], colour);
}

void DrawDebugRegion(const AimAssistGlobals &aa, const float *region)
{
    // A region value is a half extent in a space 2 wide, so multiplied by the screen width it
    // gives the full width in pixels. About 0.14 on 1280 pixels is a box 180 pixels wide, which is
    // then centred.
    const float w = region[0] * aa.screenWidth;
    const float h = region[1] * aa.screenHeight;
    ScreenBox((aa.screenWidth - w) * 0.5f, (aa.screenHeight - h) * 0.5f, w, h, kDebugRegionColour);
}

} // namespace

// Draws the targets and the region of each feature whose debug switch is on. With several switches
// on, a target is drawn once for each of them, so its translucent box looks denser.
void AimAssist_DrawDebug(int localClientNum)
{
    const AimAssistGlobals &aa = Glob(localClientNum);
    if (!aa.initialized)
        return;
    for (const DebugFeature &feature : kDebugFeatures) {
        if (!FeatureDebugged(feature))
            continue;
        for (int i = 0; i < aa.screenTargetCount; ++i) {
            // The list index is shown as the priority, 0 being the target the searches try first.
            if (TargetInDebugRange(aa, aa.screenTargets[i]))
                DrawDebugTarget(aa, aa.screenTargets[i], i);
        }
        DrawDebugRegion(aa, aa.regions[feature.region]);
    }
}
