/*
 * Draws a material as a marker over enemy players, vehicles, turrets and actors, or over the local
 * player. Each public draw call passes the CG_HighlightsAllowed gate before anything else. It then
 * settles the colour, filters entities by number range, type, side and state, and hands the
 * survivors to DrawAt, which projects the point and sizes the marker. The code keeps no state of
 * its own between calls: it works from the client globals, the entities and dvars.
 */
#include "cgame_mp/cg_target_highlight.h"

#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_visionsets.h"
#include "cgame/cg_snapshot.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_names_mp.h"
#include "cgame_mp/cg_waypoints.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"

namespace {

// One loop counter indexes both the HUD state's flags and clientinfo, so the two client counts
// must agree.
static_assert(static_cast<int>(CG_HUD_CLIENTS) == static_cast<int>(CG_MAX_CLIENTS));
constexpr int kPerkNoHighlight = 44;
constexpr uint32_t kLinkFlagsView = 0x4;
constexpr int kGunnerSeat = 6;

// Both ends are included, as the loops run with <=: {22, 43} covers 22 entity numbers.
struct EntityRange {
    int first;
    int last;
};
constexpr EntityRange kActors = {22, 43};
constexpr EntityRange kVehicles = {62, 77};
constexpr EntityRange kTurrets = {78, 109};

int LocalClient(const CgameGlobals *cg)
{
    return cg->predictedPlayerState.clientNum;
}

// Gives 0 when the client number cannot index clientinfo. The player and vehicle filters read 0 as
// having no team.
int LocalTeam(const CgameGlobals *cg)
{
    const int self = LocalClient(cg);
    return self >= 0 && self < CG_MAX_CLIENTS ? cg->clientinfo[self].team : 0;
}

// The low four bits hold the team and the bits above them the owner: 0x53 is team 3, owner 5.
int TeamNibble(const centity_t *cent)
{
    return cent->nextState.lerp.faction.teamAndOwnerIndex & 0xF;
}

int OwnerIndex(const centity_t *cent)
{
    return cent->nextState.lerp.faction.teamAndOwnerIndex >> 4;
}

void HighlightColour(int localClientNum, const float *colour, const char *altDvar, float *out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = colour[i];
    // The alternative dvar replaces red, green and blue only, so the caller's alpha survives. If
    // the dvar is missing, the caller's colour is used whole.
    const dvar_t *alt = CG_FindDvar(altDvar);
    if (!CG_IsColorblindAssistOn(localClientNum) || !alt)
        return;
    float altColour[4];
    Dvar_GetColor(alt, altColour);
    out[0] = altColour[0];
    out[1] = altColour[1];
    out[2] = altColour[2];
}

void DrawAt(int localClientNum, const CgameGlobals *cg, const float *point, const Material *material,
            const float *colour)
{
    // Written as a negated test so that a NaN field is refused along with zero and negative ones,
    // before CG_HighlightSize divides by it.
    if (!(cg->refdef.fov_x > 0.0f))
        return;
    const float size = CG_HighlightSize(std::sqrt(Vec3DistanceSq(cg->refdef.vieworg, point)), cg->refdef.fov_x);
    float screen[2];
    if (!std::isfinite(size) || !CG_WorldPosToScreenPos(localClientNum, point, screen))
        return;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    // The marker is narrower than it is tall: with both scales at 1, a size of 90 gives 45 by 60.
    // Taking off half of each centres the rectangle on the projected point.
    const float w = placement->realToVirtualScale[0] * 0.5f * size;
    const float h = placement->realToVirtualScale[1] * 0.6666667f * size;
    CL_DrawStretchPicPhysicalHalfHeight(screen[0] - w * 0.5f, screen[1] - h * 0.5f, w, h, 0.0f, 0.0f, 1.0f, 1.0f,
                                        colour, material);
}

// Height added to the player's origin, by stance. Crouching is tested first, so it wins if both
// flags are set.
float StanceHeight(uint32_t eFlags)
{
    if (eFlags & EF_CROUCHING)
        return 25.0f;
    if (eFlags & EF_PRONE)
        return 15.0f;
    return 46.666668f;
}

void DrawPlayer(int localClientNum, const CgameGlobals *cg, const centity_t *cent, const Material *material,
                const float *colour)
{
    float point[3];
    Vec3Copy(cent->pose.origin, point);
    point[2] += StanceHeight(static_cast<uint32_t>(cent->nextState.lerp.eFlags));
    DrawAt(localClientNum, cg, point, material, colour);
}

// An enemy player the highlights may mark.
bool PlayerCandidate(int localClientNum, const CgameGlobals *cg, int c)
{
    if (c == LocalClient(cg) || !CG_IsEntityInNextSnap(localClientNum, c))
        return false;
    const centity_t *cent = CG_GetEntity(localClientNum, c);
    const uint32_t eFlags = static_cast<uint32_t>(cent->nextState.lerp.eFlags);
    const uint32_t eFlags2 = static_cast<uint32_t>(cent->nextState.lerp.eFlags2);
    if (cent->nextState.eType != ET_PLAYER || (eFlags & EF_DEAD) || (eFlags2 & EF2_SPAWN_PROTECTION))
        return false;
    const cg_client_info_t &info = cg->clientinfo[c];
    const int localTeam = LocalTeam(cg);
    // Teams are compared only when the local player has one. With team 0 nobody is an ally, so
    // other players are not dropped here.
    if (localTeam && info.team == localTeam)
        return false;
    return !BG_HasPerk(info.perks, kPerkNoHighlight);
}

void DrawEntity(int localClientNum, const CgameGlobals *cg, const centity_t *cent, const Material *material,
                const float *colour)
{
    // The entity the view is locked to gets no marker. The others are marked at their origin,
    // without the stance height DrawPlayer adds.
    if (CG_IsFullAdsWithAttachment19(localClientNum, cg) || cent->nextState.number == cg->predictedPlayerState.viewlocked_entNum)
        return;
    DrawAt(localClientNum, cg, cent->pose.origin, material, colour);
}

void DrawVehicles(int localClientNum, const CgameGlobals *cg, const Material *material, const float *colour)
{
    const int self = LocalClient(cg);
    // The vehicle the local player is attached to is left out of the loop below.
    const int ridden = self >= 0 && self < CG_MAX_CLIENTS ? cg->clientinfo[self].attachedVehEntNum : ENTITYNUM_NONE;
    const int localTeam = LocalTeam(cg);
    for (int n = kVehicles.first; n <= kVehicles.last; ++n) {
        if (!CG_IsEntityInNextSnap(localClientNum, n) || n == ridden)
            continue;
        const centity_t *cent = CG_GetEntity(localClientNum, n);
        // The entity type comes from the server: one that is not a vehicle is no highlight.
        if (cent->nextState.eType < ET_HELICOPTER || cent->nextState.eType > ET_VEHICLE_CORPSE)
            continue;
        // With a team, vehicles of that team are skipped; without one, only the player's own are.
        // A value of 0x52 is skipped by a player on team 2, or by client 5 when he has no team.
        if (localTeam ? TeamNibble(cent) == localTeam : OwnerIndex(cent) == self)
            continue;
        DrawEntity(localClientNum, cg, cent, material, colour);
    }
}

void DrawTurrets(int localClientNum, const CgameGlobals *cg, const Material *material, const float *colour)
{
    for (int n = kTurrets.first; n <= kTurrets.last; ++n) {
        if (!CG_IsEntityInNextSnap(localClientNum, n))
            continue;
        const centity_t *cent = CG_GetEntity(localClientNum, n);
        if (cent->nextState.eType != ET_TURRET || TeamNibble(cent) == LocalTeam(cg))
            continue;
        DrawEntity(localClientNum, cg, cent, material, colour);
    }
}

void DrawActors(int localClientNum, const CgameGlobals *cg, const Material *material, const float *colour)
{
    for (int n = kActors.first; n <= kActors.last; ++n) {
        if (!CG_IsEntityInNextSnap(localClientNum, n))
            continue;
        const centity_t *cent = CG_GetEntity(localClientNum, n);
        // The type test has to come first, because u.actor is meaningful only for an actor. The
        // team comes from there, not from the faction bits, while the owner still does; the
        // player's own actors are skipped whatever their team.
        if (cent->nextState.eType != ET_ACTOR || cent->nextState.lerp.u.actor.team == LocalTeam(cg) ||
            OwnerIndex(cent) == LocalClient(cg))
            continue;
        DrawEntity(localClientNum, cg, cent, material, colour);
    }
}

// The enemy players of that owner draw (the flagged ones only for 409); the globals when the
// gate let the highlights show, else null.
const CgameGlobals *DrawEnemyPlayerHighlights(int localClientNum, int ownerDraw, const Material *material,
                                              const float *colour)
{
    if (!CG_HighlightsAllowed(localClientNum, ownerDraw))
        return nullptr;
    // Needs no null test: the gate returns true only after it has found the globals and a next
    // snapshot.
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    float drawColour[4];
    HighlightColour(localClientNum, colour, "g_TeamColor_EnemyTeamAlt", drawColour);
    const bool flaggedOnly = ownerDraw == CG_HIGHLIGHT_FLAGGED;
    for (int c = 0; c < CG_MAX_CLIENTS; ++c) {
        // The flag narrows the choice but does not override the filter: a flagged teammate or dead
        // player still gets no marker.
        if ((!flaggedOnly || cg->hudState.highlightFlagged[c]) && PlayerCandidate(localClientNum, cg, c))
            DrawPlayer(localClientNum, cg, CG_GetEntity(localClientNum, c), material, drawColour);
    }
    return cg;
}

} // namespace

bool CG_HighlightsAllowed(int localClientNum, int ownerDraw)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !cg->nextSnap)
        return false;
    if ((Demo_IsPlaying() && Demo_IsFreeCamera()) || CG_IsEmpActive(localClientNum))
        return false;
    const player_state_t &ps = cg->predictedPlayerState;
    // One of the two flags is enough to go on; with neither, no kind of highlight is shown.
    if (!(static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL) &&
        !(static_cast<uint32_t>(ps.linkFlags) & kLinkFlagsView))
        return false;
    // In the kill cam, a locked view must be locked to the kill cam's last entity: locked to 70
    // while that entity is 71, nothing shows. If either number is none, this test does not apply.
    if (ps.viewlocked_entNum != ENTITYNUM_NONE && cg->inKillCam && cg->killCamLastEntityNum != ENTITYNUM_NONE &&
        cg->killCamLastEntityNum != ps.viewlocked_entNum)
        return false;
    const bool inVehicle = (static_cast<uint32_t>(ps.eFlags) & EF_VEHICLE) != 0;
    // The enemy draws are stricter about seats than the others. Seat 3 of a vehicle blocks the
    // enemy draws, which accept only seat 6 there, but lets the flagged and own draws through, as
    // those refuse only seat 0.
    if (ownerDraw == CG_HIGHLIGHT_ENEMIES || ownerDraw == CG_HIGHLIGHT_ENEMIES_ALT) {
        if (static_cast<uint32_t>(ps.eFlags) & EF_TURRET)
            return false;
        if (inVehicle && ps.vehiclePos != kGunnerSeat)
            return false;
    } else {
        if (inVehicle && ps.vehiclePos == 0)
            return false;
        // The range is checked before the lookup, so a negative or none number never reaches
        // CG_GetEntity. A view locked to a missile stops the flagged draw only.
        if (ownerDraw == CG_HIGHLIGHT_FLAGGED && ps.viewlocked_entNum >= 0 && ps.viewlocked_entNum < ENTITYNUM_NONE &&
            CG_GetEntity(localClientNum, ps.viewlocked_entNum)->nextState.eType == ET_MISSILE)
            return false;
    }
    return !CG_IsFullAdsWithAttachment19(localClientNum, cg);
}

float CG_HighlightSize(float distance, float fovX)
{
    // Size falls with distance and grows as the field narrows. With the dvars at 2500 and 90,
    // distance 5000 and field 90 give 0.02 * 2500 * 0.5 = 25; distance 2500 and field 45 ask for
    // 100 and are capped at 90. At distance 0 the quotient is infinite and fmin returns the cap.
    const float asked = 100.0f / distance * CG_DvarFloat("cg_playerHighlightTargetSize", 2500.0f) * (45.0f / fovX);
    return std::fmin(CG_DvarFloat("cg_maxPlayerHighlightTargetSize", 90.0f), asked);
}

void CG_DrawEnemyHighlights(int localClientNum, const Material *material, const float *colour)
{
    const CgameGlobals *cg = DrawEnemyPlayerHighlights(localClientNum, CG_HIGHLIGHT_ENEMIES, material, colour);
    // Null means the gate was closed, which stops the vehicles, turrets and actors too.
    if (!cg)
        return;
    float drawColour[4];
    // Starts again from the caller's colour, since the player pass keeps its resolved colour to
    // itself.
    HighlightColour(localClientNum, colour, "g_TeamColor_EnemyTeamAlt", drawColour);
    DrawVehicles(localClientNum, cg, material, drawColour);
    DrawTurrets(localClientNum, cg, material, drawColour);
    DrawActors(localClientNum, cg, material, drawColour);
}

void CG_DrawFlaggedPlayerHighlights(const float *colour, int localClientNum, const Material *material)
{
    // The returned globals are dropped because this draw marks players only.
    DrawEnemyPlayerHighlights(localClientNum, CG_HIGHLIGHT_FLAGGED, material, colour);
}

void CG_DrawOwnHighlight(int localClientNum, const float *colour, const Material *material)
{
    if (!CG_HighlightsAllowed(localClientNum, CG_HIGHLIGHT_OWN))
        return;
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    const int self = LocalClient(cg);
    if (self < 0 || self >= CG_MAX_CLIENTS || !CG_IsEntityInNextSnap(localClientNum, self))
        return;
    const centity_t *cent = CG_GetEntity(localClientNum, self);
    // Only death or a wrong entity type hides the own marker here; spawn protection and the perk,
    // which PlayerCandidate tests for enemies, do not.
    if (cent->nextState.eType != ET_PLAYER || (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_DEAD))
        return;
    float drawColour[4];
    HighlightColour(localClientNum, colour, "g_TeamColor_MyTeamAlt", drawColour);
    DrawPlayer(localClientNum, cg, cent, material, drawColour);
}
