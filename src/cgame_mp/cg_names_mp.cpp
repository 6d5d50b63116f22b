/*
 * Picks which player names hang above heads for a local client, works out their fade, and draws
 * them. CG_ScanForCrosshairEntity traces along the view axis and leaves the hit and its times in
 * s_crosshair and cg->crosshairClientNum, which CG_UpdateCrosshairNames later reads.
 * CG_DrawFriendlyNames and the demo variant walk the snapshot's entities instead, test visibility
 * and keep a fade record per client. These paths queue names through CG_AddDrawNameEntity, and
 * CG_DrawNames sorts, draws and empties that queue, so it has to come last. Queues, fade records
 * and cached names are static arrays indexed by local client.
 */
#include "cgame_mp/cg_names_mp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_player_queries.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cg_tag_cache.h"
#include "cgame/cg_trace.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame_mp/cg_drawtools.h"
#include "client/cl_draw.h"
#include "client/cl_dvars.h"
#include "client/cl_rank.h"
#include "client/cl_scrn.h"
#include "client/cl_scrplace.h"
#include "client/cl_voice.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_play.h"
#include "EffectsCore/fx_system.h"
#include "gfx_d3d/r_font.h"
#include "live/live_session.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "ui/ui_fonts.h"
#include "clientscript/scr_stringlist.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"
#include "vehicle/vehicle_def.h"

namespace {

// A viewer on this team counts as friendly to everybody in IsFriendlyTeam, while
// ShouldShowPlayerName turns it away from the overhead names.
constexpr int kShoutcasterTeam = 9;
// Also converts a trace fraction into units: a hit at fraction 0.25 is reported as 2048.
constexpr float kTraceLength = 8192.0f;
// Compared as !(alpha > kNameAlphaMin), which rejects an alpha that is not a number as well as one
// too faint to draw.
constexpr float kNameAlphaMin = 0.001f;
constexpr float kVisibleMin = 0.0001f;
constexpr int kRangefinderAttachment = 19;
constexpr int kPerkMarksman = 39;
constexpr int kPerkNoName = 42;
constexpr int kPerkNoKillstreakReticle = 44;
constexpr uint32_t kLinkFlagsKillstreakView = 1u << 2;
// Either bit is enough, since the tests only ask whether the masked value is nonzero.
constexpr int kOtherFlagsFollowing = (1 << 1) | (1 << 2);
constexpr uint64_t kWeapFlagsShortEnemyRange = 1ull << 24;

// The values CG_DrawOverheadNames takes as displayMode. They are not contiguous: 3 or 4 lands in
// the error branch of NameText and gives empty text.
enum DisplayMode : int {
    NAME_PLAIN = 0,
    NAME_CLAN = 1,
    NAME_FULL = 2,
    NAME_ICON_ONLY = 5,
};

// Second index is the client number, so a number must be checked against CG_OVERHEAD_NAME_CLIENTS
// before it is used here.
cg_overhead_fade_t s_overheadFade[MAX_LOCAL_CLIENTS][CG_OVERHEAD_NAME_CLIENTS];
// Indexed by the actor number inside the entity state, not by entity number.
cg_overhead_fade_t s_actorOverheadFade[MAX_LOCAL_CLIENTS][CG_OVERHEAD_FADE_ACTORS];
cg_overhead_name_t s_nameCache[MAX_LOCAL_CLIENTS][CG_OVERHEAD_NAME_CLIENTS];
// Filled on first use and set back to null together with the name cache, which makes the next
// talking player register the material again.
Material *s_voiceMaterials[2];
// Carries the last seen target from one scan to the next; the name fade is computed from its
// startTime and lastTime.
cg_crosshair_target_t s_crosshair[MAX_LOCAL_CLIENTS];
cg_draw_name_entity_t s_drawNames[MAX_LOCAL_CLIENTS][CG_MAX_DRAW_NAME_ENTITIES];
// Number of valid entries at the front of the matching s_drawNames row; entries beyond it are
// leftovers.
int s_drawNameCount[MAX_LOCAL_CLIENTS];

// The second entity the scan's trace passes through (the client traces take one to skip and a
// filter); the scan runs on the main thread only.
int s_secondSkip = ENTITYNUM_NONE;

// Returns zero for the entity to pass through and nonzero for the others. The callback receives
// only an entity number, so the one to skip has to come from s_secondSkip.
int32_t SkipSecond(int32_t entityNum)
{
    return entityNum != s_secondSkip;
}

// Skips passEntityNum and, unless it is 1023, secondSkip (the vehicle the player rides).
void TracePoint(TraceResults *results, const vec3_t start, const vec3_t end, int passEntityNum, int secondSkip,
               int contentMask)
{
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, static_cast<uint32_t>(contentMask));
    // Has to be set before the trace, because SkipSecond reads it while the trace runs. It is put
    // back afterwards so that no old entity number stays behind.
    s_secondSkip = secondSkip;
    if (secondSkip != ENTITYNUM_NONE)
        params.filter = SkipSecond;
    CG_TracePointDefaultFilter(results, start, end, passEntityNum, contentMask, false, &params);
    s_secondSkip = ENTITYNUM_NONE;
}


bool ValidLocalClient(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS;
}

bool IsZombies()
{
    return Com_SessionMode_IsZombiesGame();
}

// While this holds, the crosshair scan stops early and names count as not visible, so those
// already showing begin to fade out.
bool IsFlashed(int localClientNum)
{
    return CG_IsFlashbanged(localClientNum) || CG_ShouldShowFlashbangEffect(localClientNum);
}

bool DemoHudHidden(int)
{
    return Demo_IsGameHudHidden();
}

bool DemoFreeCamera()
{
    return Demo_IsPlaying() && Demo_IsFreeCamera();
}

bool EntityValid(const centity_t *cent)
{
    return cent && (cent->flags & CENT_FLAG_NEXT_VALID);
}

// Gives null for a number out of range and for a slot whose infoValid is clear, so callers need
// only the one test before reading a client's data.
const cg_client_info_t *ClientInfo(const CgameGlobals &cg, int clientNum)
{
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS || !cg.clientinfo[clientNum].infoValid)
        return nullptr;
    return &cg.clientinfo[clientNum];
}

// Team 0 therefore covers both a client without a team and one that is not valid. Code comparing
// teams has to exclude 0, or two unknown clients would look like teammates.
int ClientTeam(const CgameGlobals &cg, int clientNum)
{
    const cg_client_info_t *ci = ClientInfo(cg, clientNum);
    return ci ? ci->team : 0;
}

// Uses the snapshot's player state, so nextSnap must have been checked by the caller.
int MyTeam(const CgameGlobals &cg)
{
    return ClientTeam(cg, cg.nextSnap->ps.clientNum);
}

// The first valid client driving that vehicle entity (seat 0), ENTITYNUM_NONE when none.
int VehicleDriver(const CgameGlobals &cg, int vehicleEntNum)
{
    for (int clientNum = 0; clientNum < Com_GetMaxClients(); ++clientNum) {
        const cg_client_info_t &ci = cg.clientinfo[clientNum];
        if (ci.infoValid && ci.attachedVehEntNum == vehicleEntNum && ci.attachedVehSeat == 0)
            return clientNum;
    }
    return ENTITYNUM_NONE;
}

// A vehicle whose driver sees through it from elsewhere.
bool IsRemotelyDriven(int localClientNum, const CgameGlobals &cg, const centity_t *cent)
{
    const int type = cent->nextState.eType;
    if (type != ET_VEHICLE && type != ET_HELICOPTER)
        return false;
    const int driver = VehicleDriver(cg, cent->nextState.number);
    // Catches ENTITYNUM_NONE too, since that value lies above the client numbers.
    if (driver >= Com_GetMaxClients())
        return false;
    const centity_t *driverEnt = CG_GetEntity(localClientNum, driver);
    return EntityValid(driverEnt) && (driverEnt->nextState.lerp.eFlags2 & EF2_REMOTE_CONTROL);
}

// The weapon position has to be exactly 1.0: with the attachment fitted but the weapon only half
// raised, at 0.5, this is false.
bool RangefinderView(int localClientNum, const CgameGlobals &cg)
{
    return BG_WeaponHasAttachment(CG_GetPlayerViewWeapon(&cg.predictedPlayerState, localClientNum), kRangefinderAttachment) &&
           cg.predictedPlayerState.fWeaponPosFrac == 1.0f;
}

// The perk can come from the player in the snapshot or from the weapon in view; either is enough.
bool HasMarksman(int localClientNum, const CgameGlobals &cg)
{
    return BG_HasPerk(cg.nextSnap->ps.perks, kPerkMarksman) ||
           BG_WeaponHasPerk(CG_GetPlayerViewWeapon(&cg.predictedPlayerState, localClientNum), kPerkMarksman);
}

// The viewer must be remote controlling something or carry the link flag, and the target must lack
// the perk that hides it from such views.
bool KillstreakView(const CgameGlobals &cg, int targetClientNum, int localClientNum)
{
    const player_state_t &ps = cg.predictedPlayerState;
    if (!(ps.eFlags2 & EF2_REMOTE_CONTROL) && !(ps.linkFlags & kLinkFlagsKillstreakView))
        return false;
    if (CG_ClientHasPerk(localClientNum, targetClientNum, kPerkNoKillstreakReticle))
        return false;
    // In a vehicle, type 0 does not count; outside a vehicle the type is not looked at.
    return !(ps.eFlags & EF_VEHICLE) || ps.vehicleType != 0;
}

// Looser than ShouldShowPlayerName, as it ignores how far the weapon is raised. A target therefore
// stays a candidate while the weapon comes down, and its fade record goes on being updated.
bool CanSeeEnemyNames(int localClientNum, const CgameGlobals &cg, int targetClientNum)
{
    return KillstreakView(cg, targetClientNum, localClientNum) || HasMarksman(localClientNum, cg) ||
           BG_WeaponHasAttachment(CG_GetPlayerViewWeapon(&cg.predictedPlayerState, localClientNum), kRangefinderAttachment);
}

// Team 0 is friendly to nobody, not even to another client on team 0.
bool IsFriendlyTeam(int myTeam, int targetTeam)
{
    return myTeam != 0 && (myTeam == kShoutcasterTeam || myTeam == targetTeam);
}

// The alpha of a name seen from start to last, fading in and out over those times.
float FadeAlpha(int now, int start, int last, int fadeIn, int fadeOut)
{
    // With fadeIn 250, fadeOut 1500 and start 1000: seen up to now at 1100, the name has 100 / 250
    // = 0.4. Last seen at 2000 and asked for at 2500, it has (1500 - 500) / 1500, about 0.67, and
    // from 3500 on it is 0.
    if (now - last >= fadeOut)
        return 0.0f;
    // The fade-out slope applies only once the name has been seen for the full fade-in time.
    // Before that, the alpha depends on last - start and not on now.
    if (last - start >= fadeIn)
        return fadeOut > 0 ? static_cast<float>(fadeOut - (now - last)) / static_cast<float>(fadeOut) : 1.0f;
    if (fadeIn != 0)
        return static_cast<float>(last - start) / static_cast<float>(fadeIn);
    return 1.0f;
}

// True for the player whose eyes the viewer looks through, whose own name would sit on top of the
// view. In third person the body is visible, so the name is allowed.
bool IsFollowedPlayer(int localClientNum, const CgameGlobals &cg, int entityNum)
{
    return (cg.nextSnap->ps.otherFlags & kOtherFlagsFollowing) && entityNum == cg.nextSnap->ps.clientNum &&
           !CG_IsThirdPerson(localClientNum);
}

// A cheap first filter on type, team and equipment, with no trace. UpdatePlayerOverheadFade does
// the costly sight test for those that pass.
bool IsFriendlyNameCandidate(int localClientNum, const CgameGlobals &cg, const centity_t *cent)
{
    if ((cent->nextState.lerp.eFlags & EF_NODRAW) || cent->nextState.eType != ET_PLAYER)
        return false;
    const int clientNum = cent->nextState.number;
    const int myTeam = MyTeam(cg);
    bool passes;
    // Without teams there are no teammates to name, so only the means of seeing enemy names can
    // let a player through.
    if (myTeam == 0)
        passes = CanSeeEnemyNames(localClientNum, cg, clientNum);
    else
        passes = myTeam == kShoutcasterTeam || myTeam == ClientTeam(cg, clientNum) ||
                 CanSeeEnemyNames(localClientNum, cg, clientNum);
    return passes && !IsFollowedPlayer(localClientNum, cg, clientNum);
}

// The order of the tests matters: teammates are accepted before the EMP test, so an active EMP
// hides other players' names but not theirs.
bool ShouldShowPlayerName(int localClientNum, const CgameGlobals &cg, int clientNum)
{
    const int myTeam = MyTeam(cg);
    if (myTeam != 0 && myTeam != kShoutcasterTeam && myTeam == ClientTeam(cg, clientNum))
        return true;
    if (CG_IsEmpActive(localClientNum) || myTeam == kShoutcasterTeam)
        return false;
    if (KillstreakView(cg, clientNum, localClientNum))
        return true;
    // Unlike in the killstreak view, the weapon has to be fully raised here, whichever of the two
    // gives the ability.
    return (BG_WeaponHasAttachment(CG_GetPlayerViewWeapon(&cg.predictedPlayerState, localClientNum), kRangefinderAttachment) ||
            HasMarksman(localClientNum, cg)) &&
           cg.predictedPlayerState.fWeaponPosFrac == 1.0f;
}

// Inside the view's four side planes by at least inset units (a negative inset widens the view).
bool InViewFrustum(const cg_refdef_t &refdef, const vec3_t point, float inset)
{
    vec3_t d;
    Vec3Sub(point, refdef.vieworg, d);
    // The three dot products express the point in view space; viewaxis[1] points left, and the
    // absolute values below let one test serve both opposite planes.
    const float forward = Vec3Dot(d, refdef.viewaxis[0]);
    const float left = Vec3Dot(d, refdef.viewaxis[1]);
    const float up = Vec3Dot(d, refdef.viewaxis[2]);
    const float tanX = refdef.tanHalfFovX;
    const float tanY = refdef.tanHalfFovY;
    // Each quotient is the signed distance to the nearer side plane. With tanX 1, a point 100
    // ahead and 120 to the side gives -20 / 1.414, about -14.1, and passes an inset of -30; at 150
    // to the side it gives about -35.4 and fails.
    return (tanX * forward - std::fabs(left)) / std::sqrt(1.0f + tanX * tanX) >= inset &&
           (tanY * forward - std::fabs(up)) / std::sqrt(1.0f + tanY * tanY) >= inset;
}

// The start time is written only on the change from hidden to shown, the last time on each call
// that finds the name shown. Once hidden, the last time stands still and FadeAlpha measures the
// fade-out from it.
void MarkVisibility(cg_overhead_fade_t &fade, bool shown, int now)
{
    if (shown) {
        if (!fade.visible) {
            fade.visible = 1;
            fade.visibleStartTime = now;
        }
    } else {
        fade.visible = 0;
    }
    if (fade.visible)
        fade.lastVisibleTime = now;
}

// The record is brought up to date first, and only then is the name queued, so fading goes on
// correctly through calls that queue nothing.
void UpdatePlayerOverheadFade(int localClientNum, const CgameGlobals &cg, const centity_t *cent, bool flashed)
{
    const int clientNum = cent->nextState.number;
    ASSERT(clientNum >= 0 && clientNum < CG_OVERHEAD_NAME_CLIENTS);
    cg_overhead_fade_t &fade = s_overheadFade[localClientNum][clientNum];
    // The flash test comes first so that a blinded viewer costs no trace.
    const bool shown = !flashed && CG_CanSeeNameTarget(localClientNum, cent) &&
                       ShouldShowPlayerName(localClientNum, cg, clientNum);
    MarkVisibility(fade, shown, cg.time);
    // Friend and enemy use separate pairs of fade dvars; a viewer on team 0 gets the enemy pair.
    const bool friendly = IsFriendlyTeam(MyTeam(cg), ClientTeam(cg, clientNum));
    const int fadeIn = friendly ? CG_DvarInt("cg_friendlyNameFadeIn", 0)
                                : CG_DvarInt("perk_marksmanEnemyNameFadeIn", 0);
    const int fadeOut = friendly ? CG_DvarInt("cg_friendlyNameFadeOut", 1500)
                                 : CG_DvarInt("perk_marksmanEnemyNameFadeOut", 0);
    float alpha = FadeAlpha(cg.time, fade.visibleStartTime, fade.lastVisibleTime, fadeIn, fadeOut);
    // Read only in the zombies mode, where it multiplies the time-based fade: 0.5 on a fully
    // visible name gives 0.5.
    if (IsZombies())
        alpha *= fade.alphaScale;
    // For non-friendly targets these views keep the fade record but queue no name from here.
    if (!friendly && (RangefinderView(localClientNum, cg) || KillstreakView(cg, clientNum, localClientNum)))
        return;
    CG_AddDrawNameEntity(localClientNum, clientNum, alpha, s_crosshair[localClientNum].teamIndicator);
}

// Maintains the record only and queues no name; the results are reached through
// CG_GetActorOverheadFade.
void UpdateActorOverheadFade(int localClientNum, const CgameGlobals &cg, const centity_t *cent, bool flashed)
{
    if (cent->nextState.lerp.eFlags & EF_NODRAW)
        return;
    const bool rangefinder = RangefinderView(localClientNum, cg);
    if (!IsZombies() && !rangefinder)
        return;
    const int actor = cent->nextState.lerp.u.actor.index.actorNum;
    if (actor < 0 || actor >= CG_OVERHEAD_FADE_ACTORS)
        return;
    cg_overhead_fade_t &fade = s_actorOverheadFade[localClientNum][actor];
    // Under the rangefinder an actor of the viewer's own team is marked hidden at once, without a
    // trace.
    if (rangefinder && cent->nextState.lerp.u.actor.team == MyTeam(cg)) {
        fade.visible = 0;
        return;
    }
    const int now = cg.time;
    // Limits how often an actor is traced. Between checks the previous answer stands.
    if (fade.nextCheckTime < now) {
        const bool visible = !flashed && CG_CanSeeNameTarget(localClientNum, cent);
        if (visible && !fade.visible)
            fade.visibleStartTime = now;
        fade.visible = visible;
        // Visible actors are checked about half as often as hidden ones, so a newly exposed one is
        // noticed sooner. The random part spreads the traces over different frames.
        fade.nextCheckTime = visible ? now + 200 + RandomIntRange(0, 100) : now + 100 + RandomIntRange(0, 50);
    }
    // Runs on frames without a trace too; otherwise the last seen time would lag by up to a whole
    // check interval while the actor is in view.
    if (fade.visible)
        fade.lastVisibleTime = now;
}

// The head tag of a drawn model, refreshed when older than maxAge ms; false without one.
bool HeadTagPoint(const centity_t *cent, int maxAge, vec3_t out)
{
    const int type = cent->nextState.eType;
    if (type != ET_PLAYER && !(type == ET_ACTOR && IsZombies()))
        return false;
    // The tag belongs to an animated model, so without a model instance there is nothing to ask.
    if (!Com_GetClientDObj(cent->nextState.number, cent->pose.localClientNum))
        return false;
    // A zero id ends the lookup before the tag cache is touched.
    const unsigned int head = SL_FindString("j_head");
    // The tag cache lives in the entity and is refreshed in place.
    return head && CachedTag_GetTagPos(const_cast<centity_t *>(cent), head, out, maxAge, false) != 0;
}

// This is the point aimed at by the sight test, not where the text goes: it is the head tag
// itself, or a point 10 units above the origin when there is no tag.
void NamePoint(const centity_t *cent, vec3_t point)
{
    if (HeadTagPoint(cent, CG_DvarInt("cg_canSeeFriendlyFrustumUpdateInterval", 250), point))
        return;
    Vec3Copy(cent->pose.origin, point);
    point[2] += 10.0f;
}

// Left squared, which is enough for sorting; CG_GetOverheadNameScale takes the root when it needs
// the real distance.
float DistanceSqToView(const CgameGlobals &cg, const vec3_t point)
{
    vec3_t d;
    Vec3Sub(point, cg.refdef.vieworg, d);
    return Vec3Dot(d, d);
}

// x is the left edge of the name text and y its line. The icon and the rank number are placed to
// the left of x, so the name must have been positioned first.
void DrawNameIcon(int localClientNum, const CgameGlobals &cg, int clientNum, const Font *font, float x, float y,
                  float scale, float textScale, float alpha)
{
    const cg_client_info_t *ci = ClientInfo(cg, clientNum);
    if (!ci)
        return;
    // A value of 0 or more replaces the client's own rank or prestige, and -1 leaves it alone. The
    // same replacement applies to whichever client is drawn.
    const int playerRank = cl_playerRank ? Dvar_GetInt(cl_playerRank) : -1;
    const int playerPrestige = cl_playerPrestige ? Dvar_GetInt(cl_playerPrestige) : -1;
    const int rank = playerRank >= 0 ? playerRank : ci->rank;
    const int prestige = playerPrestige >= 0 ? playerPrestige : ci->prestige;
    const Material *icon = nullptr;
    // Talking takes precedence over rank, so a speaking player shows the voice icon in the same
    // place.
    if (CL_IsClientTalking(&g_serverSession, localClientNum, clientNum)) {
        // The platform's own voice icon (the first of the two) is never chosen here.
        if (!s_voiceMaterials[1])
            s_voiceMaterials[1] = Material_Register("voice_on", 7, true, -1);
        icon = s_voiceMaterials[1];
    } else if (playerRank >= 0 || playerPrestige >= 0) {
        Material *material = nullptr;
        CL_GetRankIcon(rank, prestige, &material);
        icon = material;
    } else {
        icon = static_cast<const Material *>(ci->rankIcon);
    }
    if (!icon)
        return;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const float iconSize = CG_DvarFloat("cg_overheadIconSize", 0.7f) * textScale;
    const float rankScale = R_NormalizedTextScale(font, CG_DvarFloat("cg_overheadRankSize", 0.5f) * scale);
    // A player at the highest prestige shows the icon alone.
    const int maxPrestige = CL_GetMaxPrestige();
    // A negative maximum switches the highest-prestige test off, so the rank text is used.
    const char *rankText = maxPrestige >= 0 && prestige == maxPrestige ? "" : CL_GetRankData(rank, 14);
    if (!rankText)
        rankText = "";
    const float rankWidth = static_cast<float>(R_TextWidth(localClientNum, rankText, 3, font)) * rankScale;
    // Reserves room for icon, gap and rank text, in virtual units turned into pixels. With a rank
    // width of 12, scale 1, icon size 20 and a factor of 1.5, x moves left by (12 + 2 + 20) * 1.5
    // = 51.
    x -= (rankWidth + 2.0f * scale + iconSize) * placement->virtualToRealScale[0];
    const float white[4] = {1.0f, 1.0f, 1.0f, alpha};
    // Only the height is halved; the width and the space reserved above stay the same.
    const float heightScale = Dvar_GetBool(CG_FindDvar("r_dualPlayActive")) ? 0.5f : 1.0f;
    const float w = iconSize * placement->virtualToRealScale[0];
    const float h = iconSize * heightScale * placement->virtualToRealScale[1];
    // Half the height is subtracted so that the icon is centred on the text's y.
    CL_DrawStretchPicPhysical(x, y - h * 0.5f, w, h, 0.0f, 0.0f, 1.0f, 1.0f, white, icon);
    // The zombies mode leaves the number out, though its width was still counted when x was moved.
    if (!IsZombies())
        CL_DrawTextPhysical(rankText, 3, font, x + w, y, rankScale * placement->virtualToRealScale[0],
                            rankScale * placement->virtualToRealScale[1], white, 3);
}

// Except for the empty strings, the result points into the cache entry, so it changes with the
// next CG_UpdateOverheadNameCache for that client.
const char *NameText(const cg_overhead_name_t &cache, int mode, int clientNum)
{
    switch (mode) {
    case NAME_PLAIN:
        return cache.name;
    case NAME_CLAN:
        return cache.clanAbbrev;
    case NAME_FULL:
        return cache.fullName;
    case NAME_ICON_ONLY:
        return "";
    default:
        Com_PrintError(CON_CHANNEL_CLIENT, "Bad Overhead Display Mode for client num: %i\n", clientNum);
        return "";
    }
}

// The team-coloured name colour; in the zombies mode the players' scoreboard colours by order.
void NameColour(int localClientNum, const CgameGlobals &cg, int clientNum, float alpha, float colour[4])
{
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    bool done = false;
    // Colour-blind assistance turns the scoreboard colours off and leaves the choice to
    // CG_GetClientTeamColor.
    if (IsZombies() && !s_crosshair[localClientNum].colorblindAssist) {
        const int team = ClientTeam(cg, clientNum);
        // The slot is the number of valid teammates with a lower client number. With clients 0, 2
        // and 5 on one team, client 5 gets slot 2 and reads cg_ScoresColor_Gamertag_2.
        int slot = 0;
        for (int other = 0; other < clientNum; ++other)
            if (cg.clientinfo[other].infoValid && cg.clientinfo[other].team == team)
                ++slot;
        // There are four such colours; a fifth teammate falls through to the team colour, as does
        // a slot whose dvar is not found.
        if (slot < 4) {
            char name[40];
            std::snprintf(name, sizeof(name), "cg_ScoresColor_Gamertag_%d", slot);
            if (const dvar_t *dvar = CG_FindDvar(name)) {
                Dvar_GetColor(dvar, colour);
                done = true;
            }
        }
    }
    if (!done)
        CG_GetClientTeamColor(clientNum, colour, localClientNum);
    // Written last, so the fade replaces whatever alpha came with the colour.
    colour[3] = alpha;
}

} // namespace

float CG_GetOverheadNameScale(float distanceSq)
{
    const float nearDist = CG_DvarFloat("cg_overheadNamesNearDist", 64.0f);
    const float farDist = CG_DvarFloat("cg_overheadNamesFarDist", 512.0f);
    const float farScale = CG_DvarFloat("cg_overheadNamesFarScale", 0.7f);
    const float distance = std::sqrt(distanceSq);
    if (distance <= nearDist)
        return 1.0f;
    // The second condition also guards the division below: a far distance at or under the near one
    // would give a zero or negative divisor.
    if (distance >= farDist || farDist <= nearDist)
        return farScale;
    // With the defaults 64, 512 and 0.7, a name 288 units away gives t = 224 / 448 = 0.5 and a
    // scale of 0.35 + 0.5 = 0.85.
    const float t = (distance - nearDist) / (farDist - nearDist);
    return t * farScale + (1.0f - t);
}

// Returns the first of CG_OVERHEAD_NAME_CLIENTS live records, or null for a bad local client.
// Writing through the pointer changes the fade directly, as the zombies factor needs.
cg_overhead_fade_t *CG_GetOverheadFade(int localClientNum)
{
    return ValidLocalClient(localClientNum) ? s_overheadFade[localClientNum] : nullptr;
}

cg_overhead_fade_t *CG_GetActorOverheadFade(int localClientNum)
{
    return ValidLocalClient(localClientNum) ? s_actorOverheadFade[localClientNum] : nullptr;
}

// The live record, not a copy: what is written to teamIndicator or colorblindAssist affects the
// names drawn afterwards.
cg_crosshair_target_t *CG_GetCrosshairTarget(int localClientNum)
{
    return ValidLocalClient(localClientNum) ? &s_crosshair[localClientNum] : nullptr;
}

bool CG_IsColorblindAssistOn(int localClientNum)
{
    const cg_crosshair_target_t *target = CG_GetCrosshairTarget(localClientNum);
    return target && target->colorblindAssist;
}

// The list is in queue order until CG_DrawNames sorts it, and the count is 0 again once that has
// run.
int CG_GetDrawNameEntities(int localClientNum, const cg_draw_name_entity_t **entities)
{
    ASSERT(ValidLocalClient(localClientNum));
    *entities = s_drawNames[localClientNum];
    return s_drawNameCount[localClientNum];
}

// Does not refresh the entry: the text is whatever the last successful CG_UpdateOverheadNameCache
// stored, or empty after a clear.
const cg_overhead_name_t *CG_GetOverheadNameCache(int localClientNum, int clientNum)
{
    if (!ValidLocalClient(localClientNum) || clientNum < 0 || clientNum >= CG_OVERHEAD_NAME_CLIENTS)
        return nullptr;
    return &s_nameCache[localClientNum][clientNum];
}

void CG_RegisterDrawNamesMemory()
{
    track_static_alloc(s_overheadFade, sizeof(s_overheadFade), "overheadFade", TRACK_MISC);
    track_static_alloc(s_actorOverheadFade, sizeof(s_actorOverheadFade), "actorOverheadFade", TRACK_MISC);
}

void CG_ClearOverheadFade()
{
    // This also zeroes alphaScale, which the loop below has to restore. The actor records keep 0
    // there, and UpdateActorOverheadFade does not read it.
    std::memset(s_overheadFade, 0, sizeof(s_overheadFade));
    std::memset(s_actorOverheadFade, 0, sizeof(s_actorOverheadFade));
    // The zombies factor starts neutral until a client script sets it: 0 would hide every name.
    for (auto &records : s_overheadFade)
        for (cg_overhead_fade_t &fade : records)
            fade.alphaScale = 1.0f;
}

void CG_ClearOverheadNameCache()
{
    std::memset(s_nameCache, 0, sizeof(s_nameCache));
    s_voiceMaterials[0] = s_voiceMaterials[1] = nullptr;
}

// Clears teamIndicator and colorblindAssist along with the trace results, so settings put there
// have to be applied again afterwards.
void CG_ClearCrosshairTargets()
{
    std::memset(s_crosshair, 0, sizeof(s_crosshair));
    std::memset(s_drawNames, 0, sizeof(s_drawNames));
    std::memset(s_drawNameCount, 0, sizeof(s_drawNameCount));
}

// The single way into the draw list. Names that are too faint, lack an entity or find the list
// full are dropped without a message.
void CG_AddDrawNameEntity(int localClientNum, int entityNum, float alpha, int teamIndicator)
{
    ASSERT(ValidLocalClient(localClientNum));
    if (!(alpha > kNameAlphaMin))
        return;
    int &count = s_drawNameCount[localClientNum];
    // The limit goes by order of arrival, not distance: once the list is full, a nearer name that
    // comes later is not taken.
    if (count >= CG_MAX_DRAW_NAME_ENTITIES)
        return;
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    if (!cg || !cent)
        return;
    // The sort needs an order: a distance that is no number (from a snapshot) keeps the name out.
    const float distanceSq = DistanceSqToView(*cg, cent->pose.origin);
    if (!std::isfinite(distanceSq))
        return;
    // The count grows only after the tests above, so a rejected name leaves no half-filled entry.
    cg_draw_name_entity_t &entry = s_drawNames[localClientNum][count++];
    entry.entityNum = entityNum;
    entry.alpha = alpha;
    entry.teamIndicator = teamIndicator;
    entry.distanceSq = distanceSq;
}

// Reads the strings into local buffers first, so that a failure in any of the three calls leaves
// the previous entry whole instead of mixing old and new names.
void CG_UpdateOverheadNameCache(int localClientNum, int clientNum)
{
    cg_overhead_name_t *cache = const_cast<cg_overhead_name_t *>(CG_GetOverheadNameCache(localClientNum, clientNum));
    if (!cache)
        return;
    char fullName[sizeof(cache->fullName)];
    char clanAbbrev[sizeof(cache->clanAbbrev)];
    char name[sizeof(cache->name)];
    if (!CL_GetClientName(localClientNum, clientNum, fullName, sizeof(fullName), true) ||
        !CL_GetClientClanTag(localClientNum, clientNum, clanAbbrev, sizeof(clanAbbrev)) ||
        !CL_GetClientName(localClientNum, clientNum, name, sizeof(name), false)) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Unable to get name for client num: %i\n", clientNum);
        return;
    }
    std::memcpy(cache->fullName, fullName, sizeof(fullName));
    std::memcpy(cache->clanAbbrev, clanAbbrev, sizeof(clanAbbrev));
    std::memcpy(cache->name, name, sizeof(name));
    cache->fullNameLen = static_cast<int32_t>(std::strlen(cache->fullName));
    cache->clanAbbrevLen = static_cast<int32_t>(std::strlen(cache->clanAbbrev));
    cache->nameLen = static_cast<int32_t>(std::strlen(cache->name));
}

// Returns false, with x and y untouched, for a point behind the eye or level with it. A point in
// front but off the screen still succeeds, with coordinates outside the viewport.
bool CG_ProjectToScreen(int localClientNum, const vec3_t point, float *x, float *y)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg)
        return false;
    const cg_refdef_t &refdef = cg->refdef;
    vec3_t d;
    Vec3Sub(point, refdef.vieworg, d);
    const float forward = Vec3Dot(d, refdef.viewaxis[0]);
    if (forward < 0.0f)
        return false;
    // Both the forward distance and the half-angle tangents are divisors below.
    if (forward == 0.0f || refdef.tanHalfFovX <= 0.0f || refdef.tanHalfFovY <= 0.0f)
        return false;
    *x = (1.0f - Vec3Dot(d, refdef.viewaxis[1]) / refdef.tanHalfFovX / forward) * static_cast<float>(refdef.width) *
             0.5f +
         static_cast<float>(refdef.x);
    *y = (1.0f - Vec3Dot(d, refdef.viewaxis[2]) / refdef.tanHalfFovY / forward) *
             static_cast<float>(refdef.height) * 0.5f +
         static_cast<float>(refdef.y);
    // For x with tangent 1, width 1920 and refdef.x 0, a point 100 ahead and 50 to the left gives
    // (1 - 0.5) * 1920 * 0.5 = 480, left of the centre at 960.
    return true;
}

// Runs the arithmetic rejections before the trace, so most of the cost falls only on targets that
// are in front, in range and in view.
bool CG_CanSeeNameTarget(int localClientNum, const centity_t *cent)
{
    if (CG_DvarBool("cg_drawThroughWalls", false))
        return true;
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !cg->nextSnap)
        return false;
    vec3_t point;
    NamePoint(cent, point);
    // Entity positions come from snapshots: one that is no number is never seen.
    if (!Vec3IsFinite(point) || !Vec3IsFinite(cg->refdef.vieworg))
        return false;
    vec3_t d;
    Vec3Sub(point, cg->refdef.vieworg, d);
    if (Vec3Dot(d, cg->refdef.viewaxis[0]) < 0.0f)
        return false;
    // Compared as squares to avoid a root; the distance is from the camera, whereas the frustum
    // exemption below measures from the player's body.
    const float maxDist = CG_DvarFloat("cg_overheadNamesMaxDist", 10000.0f);
    if (Vec3Dot(d, d) > maxDist * maxDist)
        return false;
    vec3_t fromPlayer;
    Vec3Sub(point, cg->predictedPlayerState.origin, fromPlayer);
    const float minDist = CG_DvarFloat("cg_canSeeFriendlyFrustumMinDistance", 100.0f);
    // Within the minimum distance the frustum test is skipped, so a close player keeps the name
    // even when the head point lies outside the view. The default inset of -30 widens the view for
    // the rest.
    if (Vec3Dot(fromPlayer, fromPlayer) > minDist * minDist &&
        !InViewFrustum(cg->refdef, point, CG_DvarFloat("cg_canSeeFriendlyFrustumExpand", -30.0f)))
        return false;
    const player_state_t &snapPs = cg->nextSnap->ps;
    // The trace starts at the eye and has to ignore what surrounds it: normally the player's own
    // body, under remote control the entity the view is locked to, and nothing for a free demo
    // camera.
    int skip = snapPs.clientNum;
    if (DemoFreeCamera())
        skip = ENTITYNUM_NONE;
    else if (snapPs.eFlags2 & EF2_REMOTE_CONTROL)
        skip = snapPs.viewlocked_entNum;
    TraceResults trace{};
    TracePoint(&trace, cg->refdef.vieworg, point, skip, ENTITYNUM_NONE, CG_CROSSHAIR_TRACE_CONTENTS);
    const int target = cent->nextState.number;
    // When the target is the followed player, the trace skips that same entity and cannot hit it.
    // Being seen then means that the ray reaches the point with nothing in between, a fraction of
    // exactly 1.0.
    if ((snapPs.otherFlags & kOtherFlagsFollowing) && target == snapPs.clientNum &&
        !(snapPs.eFlags2 & EF2_REMOTE_CONTROL)) {
        if (trace.fraction != 1.0f)
            return false;
    } else if (Trace_GetEntityHitId(&trace) != target) {
        return false;
    }
    // Only the rangefinder view of a player on another team needs the further test of effects; for
    // the others the trace is enough.
    if (!RangefinderView(localClientNum, *cg) || ClientTeam(*cg, target) == MyTeam(*cg))
        return true;
    vec3_t end;
    // The visibility test ends where the trace did, so effects behind the hit do not count.
    Vec3Lerp(cg->refdef.vieworg, point, trace.fraction, end);
    return FX_GetClientVisibility(localClientNum, cg->refdef.vieworg, end) >= kVisibleMin;
}

// Updates the crosshair flags, the trace distance and the target's times. CG_UpdateCrosshairNames
// depends on what it leaves behind, and an early return keeps the old target and times so that the
// name can fade out.
void CG_ScanForCrosshairEntity(int localClientNum)
{
    CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !cg->nextSnap || !ValidLocalClient(localClientNum))
        return;
    cg_crosshair_target_t &target = s_crosshair[localClientNum];
    player_state_t &ps = cg->predictedPlayerState;
    // Cleared before any test, so that an early return cannot leave last frame's friend or enemy
    // flag standing.
    ps.weapFlags &= ~(CG_WEAPFLAG_CROSSHAIR_FRIEND | CG_WEAPFLAG_CROSSHAIR_ENEMY);
    target.traceDistance = 0;
    CG_SetRangeFinderDistance(localClientNum, 0);
    if (IsFlashed(localClientNum))
        return;
    int fadeOut = CG_DvarInt("cg_friendlyNameFadeOut", 1500);
    vec3_t start;
    vec3_t end;
    Vec3Copy(cg->refdef.vieworg, start);
    Vec3Mad(start, kTraceLength, cg->refdef.viewaxis[0], end);
    if (!Vec3IsFinite(start) || !Vec3IsFinite(end))
        return;
    const int myClient = cg->nextSnap->ps.clientNum;
    const cg_client_info_t *me = ClientInfo(*cg, myClient);
    // Applies to a driver in seat 0 whose weapon is not fully raised and who is not remote
    // controlling anything.
    if (me && me->attachedVehEntNum != ENTITYNUM_NONE && me->attachedVehSeat == 0 && ps.fWeaponPosFrac != 1.0f &&
        !(ps.eFlags2 & EF2_REMOTE_CONTROL)) {
        vec3_t toward;
        // Moves the start 5 percent along the line, 409.6 units ahead of the eye. The range and
        // visibility tests below then measure from this new start as well.
        Vec3Lerp(start, end, 0.05f, toward);
        Vec3Copy(toward, start);
    }
    // The vehicle the player rides is passed through as well.
    const int riddenVehicle = me && me->attachedVehEntNum >= 0 && me->attachedVehEntNum < ENTITYNUM_NONE
                                  ? me->attachedVehEntNum
                                  : ENTITYNUM_NONE;
    TraceResults trace{};
    TracePoint(&trace, start, end, myClient, riddenVehicle, CG_CROSSHAIR_TRACE_CONTENTS);
    int hit = ENTITYNUM_NONE;
    if (trace.fraction < 1.0f) {
        // Truncated to whole units.
        target.traceDistance = static_cast<int32_t>(trace.fraction * kTraceLength);
        hit = Trace_GetEntityHitId(&trace);
        Vec3Lerp(start, end, trace.fraction, target.traceEnd);
    } else {
        // On a miss the end equals the start, so the stored segment has no length.
        Vec3Copy(start, target.traceEnd);
    }
    // Reported before the target is examined, so the rangefinder also reads the distance to things
    // that never get a name.
    CG_SetRangeFinderDistance(localClientNum, static_cast<uint32_t>(target.traceDistance));
    const centity_t *cent = hit < ENTITYNUM_NONE ? CG_GetEntity(localClientNum, hit) : nullptr;
    if (!cent)
        return;
    const bool remotelyDriven = IsRemotelyDriven(localClientNum, *cg, cent);
    // A vehicle with someone at the wheel stands for its driver, whose client number replaces the
    // hit. A remotely driven one stays a target itself, as its driver is elsewhere.
    if (cent->pose.eType == ET_VEHICLE && !remotelyDriven) {
        hit = VehicleDriver(*cg, cent->nextState.number);
        if (hit == ENTITYNUM_NONE)
            return;
        cent = CG_GetEntity(localClientNum, hit);
    }
    const int eType = cent->nextState.eType;
    // Beyond this point the target is a client, an actor or a remotely driven vehicle.
    if (hit >= Com_GetMaxClients() && eType != ET_ACTOR && !remotelyDriven)
        return;
    const int myTeam = MyTeam(*cg);
    // This viewer takes no side, so the friend and enemy sorting, with its range limits, is
    // skipped.
    if (myTeam != kShoutcasterTeam) {
        int targetTeam = 0;
        bool mine = false;
        // The low four bits hold the team and the bits above them the owner: 0x52 means team 2,
        // owner 5.
        const int faction = cent->nextState.lerp.faction.teamAndOwnerIndex;
        if (eType == ET_ACTOR) {
            targetTeam = cent->nextState.lerp.u.actor.team;
            mine = (faction >> 4) == myClient;
        } else if (eType == ET_VEHICLE || eType == ET_VEHICLE_CORPSE || eType == ET_HELICOPTER) {
            targetTeam = faction & 0xF;
        } else if (hit < Com_GetMaxClients()) {
            targetTeam = ClientTeam(*cg, hit);
        }
        // Team 0 never makes a friend by itself, but an actor owned by the viewer is one whatever
        // its team.
        if ((targetTeam == myTeam && targetTeam != 0) || mine) {
            ps.weapFlags |= CG_WEAPFLAG_CROSSHAIR_FRIEND;
        } else {
            if (cent->nextState.lerp.eFlags & EF_DEAD)
                return;
            // In the zombies mode this perk does not hide its owner; the viewer's own copy of it
            // extends the range below instead.
            if ((eType == ET_PLAYER || eType == ET_PLAYER_CORPSE) && !IsZombies() &&
                CG_ClientHasPerk(localClientNum, hit, kPerkNoName))
                return;
            // The first matching case wins: 1600 for the zombies perk, then 600 for the weapon
            // flag, and otherwise the range of the weapon in view.
            float range;
            if (IsZombies() && CG_ClientHasPerk(localClientNum, myClient, kPerkNoName))
                range = 1600.0f;
            else if (ps.weapFlags & kWeapFlagsShortEnemyRange)
                range = 600.0f;
            else
                range = BG_GetWeaponDef(CG_GetPlayerViewWeapon(&cg->predictedPlayerState, localClientNum))->enemyCrosshairRange;
            vec3_t d;
            Vec3Sub(cent->pose.origin, start, d);
            // Squared on both sides: a range of 600 admits a squared distance up to 360000.
            if (Vec3Dot(d, d) > range * range)
                return;
            // Must come before the enemy flag is set, so that the crosshair does not react to an
            // enemy hidden behind effects.
            if (FX_GetClientVisibility(localClientNum, start, target.traceEnd) < kVisibleMin) {
                Vec3Copy(start, target.traceEnd);
                return;
            }
            ps.weapFlags |= CG_WEAPFLAG_CROSSHAIR_ENEMY;
            fadeOut = CG_DvarInt("cg_enemyNameFadeOut", 250);
            target.enemy = 1;
        }
    }
    // Serves friends and the team that skipped the block above; an enemy has already passed the
    // same test.
    if (FX_GetClientVisibility(localClientNum, start, target.traceEnd) < kVisibleMin) {
        Vec3Copy(start, target.traceEnd);
        target.enemy = 0;
        return;
    }
    const int now = cg->time;
    // The same target seen again within fadeOut keeps its start time, so a brief gap does not
    // restart the fade-in. With 250 ms and a last sighting at 1000, a hit at 1200 continues and
    // one at 1300 starts anew.
    if (hit != cg->crosshairClientNum || now - target.lastTime > fadeOut) {
        cg->crosshairClientNum = hit;
        target.startTime = now;
    }
    target.lastTime = now;
}

// Gathers the conditions that do not depend on a particular entity, so they are checked once
// before the loop.
static bool CanDrawCrosshairNames(int localClientNum, const CgameGlobals &cg)
{
    if (!CG_DvarBool("cg_drawCrosshairNames", true) || DemoHudHidden(localClientNum) ||
        CG_IsEmpActive(localClientNum))
        return false;
    // The scan can store an actor's or vehicle's entity number here as well, and those have no
    // client data to index.
    if (cg.crosshairClientNum < 0 || cg.crosshairClientNum >= Com_GetMaxClients())
        return false;
    if (!ClientInfo(cg, cg.nextSnap->ps.clientNum))
        return false;
    const player_state_t &ps = cg.predictedPlayerState;
    // Third person normally rules the names out; remote control is the exception.
    if (CG_IsThirdPerson(localClientNum) && !(ps.eFlags2 & EF2_REMOTE_CONTROL))
        return false;
    // This vehicle type allows names only if its definition is marked as a quad rotor helicopter.
    if ((ps.eFlags & EF_VEHICLE) && ps.vehicleType == 6) {
        // The locked entity number comes from the snapshot.
        if (ps.viewlocked_entNum < 0 || ps.viewlocked_entNum >= CG_MAX_SNAPSHOT_ENTITIES)
            return false;
        const VehicleDef *def = CG_GetVehicleDef(CG_GetEntity(localClientNum, ps.viewlocked_entNum));
        if (!def || !def->vehHelicopterQuadRotor)
            return false;
    }
    return ClientInfo(cg, cg.crosshairClientNum) != nullptr;
}

void CG_UpdateCrosshairNames(int localClientNum)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !cg->nextSnap || !CanDrawCrosshairNames(localClientNum, *cg))
        return;
    const cg_crosshair_target_t &target = s_crosshair[localClientNum];
    const int crosshairClient = cg->crosshairClientNum;
    // Bounded by the array size too, because the count comes from the snapshot.
    for (int i = 0; i < cg->nextSnap->numEntities && i < SNAPSHOT_MAX_ENTITIES; ++i) {
        const centity_t *cent = CG_GetEntity(localClientNum, cg->nextSnap->entities[i].number);
        if (!EntityValid(cent))
            continue;
        int clientNum = cent->nextState.number;
        const int eType = cent->nextState.eType;
        if (eType == ET_VEHICLE) {
            clientNum = VehicleDriver(*cg, cent->nextState.number);
            // The first test also drops a vehicle without a driver, since ENTITYNUM_NONE is above
            // the client limit.
            if (clientNum >= Com_GetMaxClients() || CG_VehicleIsRemoteControl(cent))
                continue;
        } else if (eType != ET_PLAYER || (cent->nextState.lerp.eFlags & EF_NODRAW)) {
            continue;
        }
        const cg_client_info_t *crosshairInfo = ClientInfo(*cg, crosshairClient);
        // Looks at the vehicle the crosshair client is attached to, in whatever seat, so a vehicle
        // can match even when VehicleDriver returned someone else.
        const bool drivesIt = crosshairInfo && crosshairInfo->attachedVehEntNum == cent->nextState.number;
        if (clientNum != crosshairClient && !drivesIt)
            continue;
        const int myTeam = MyTeam(*cg);
        const bool friendly = myTeam == kShoutcasterTeam || (myTeam != 0 && myTeam == ClientTeam(*cg, crosshairClient));
        const int fadeIn = friendly ? CG_DvarInt("cg_friendlyNameFadeIn", 0) : CG_DvarInt("cg_enemyNameFadeIn", 250);
        const int fadeOut =
            friendly ? CG_DvarInt("cg_friendlyNameFadeOut", 1500) : CG_DvarInt("cg_enemyNameFadeOut", 250);
        // Uses the times from the scan, so the name goes on fading for fadeOut ms after the
        // crosshair has left the target.
        const float alpha = FadeAlpha(cg->time, target.startTime, target.lastTime, fadeIn, fadeOut);
        // Queues the entity itself, so for a vehicle the name is placed over the vehicle and
        // CG_DrawOverheadNames looks up the driver.
        CG_AddDrawNameEntity(localClientNum, cent->nextState.number, alpha, target.teamIndicator);
    }
}

void CG_DrawFriendlyNames(int localClientNum)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !cg->nextSnap)
        return;
    // Turning friendly names off does not stop the loop while the rangefinder is in use.
    if ((!CG_DvarBool("cg_drawFriendlyNames", true) && !RangefinderView(localClientNum, *cg)) ||
        DemoHudHidden(localClientNum))
        return;
    const bool flashed = IsFlashed(localClientNum);
    // Under remote control the player's own body can be in view, and it is taken from the
    // predicted entity instead of the snapshot list.
    if (cg->nextSnap->ps.eFlags2 & EF2_REMOTE_CONTROL) {
        const centity_t *self = &cg->predictedPlayerEntity;
        const int selfNum = self->nextState.number;
        if (selfNum >= 0 && selfNum < CG_OVERHEAD_NAME_CLIENTS && IsFriendlyNameCandidate(localClientNum, *cg, self))
            UpdatePlayerOverheadFade(localClientNum, *cg, self, flashed);
    }
    for (int i = 0; i < cg->nextSnap->numEntities && i < SNAPSHOT_MAX_ENTITIES; ++i) {
        const centity_t *cent = CG_GetEntity(localClientNum, cg->nextSnap->entities[i].number);
        if (!cent)
            continue;
        if (cent->nextState.eType == ET_ACTOR) {
            if (IsZombies())
                UpdateActorOverheadFade(localClientNum, *cg, cent, flashed);
            continue;
        }
        // A vehicle is replaced by its driver, so the fade record and the name belong to the
        // client. Without a driver it stays a vehicle and is turned away by the tests below.
        if (cent->nextState.eType == ET_VEHICLE) {
            const int driver = VehicleDriver(*cg, cent->nextState.number);
            if (driver != ENTITYNUM_NONE)
                cent = CG_GetEntity(localClientNum, driver);
        }
        // Keeps the number within s_overheadFade before UpdatePlayerOverheadFade indexes with it.
        if (cent->nextState.number >= CG_OVERHEAD_NAME_CLIENTS)
            continue;
        if (IsFriendlyNameCandidate(localClientNum, *cg, cent))
            UpdatePlayerOverheadFade(localClientNum, *cg, cent, flashed);
    }
}

void CG_UpdateDemoPlayerNames(int localClientNum)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !cg->nextSnap || CG_IsEmpActive(localClientNum) || !CG_DvarBool("cg_drawFriendlyNames", true))
        return;
    // Playback uses the real-time clock, which makes the fades independent of playback speed. The
    // marks in the record have to be taken from the same clock as now.
    const int now = Demo_IsPlaying() ? Sys_Milliseconds() : cg->time;
    const bool flashed = IsFlashed(localClientNum);
    const int fadeIn = CG_DvarInt("cg_friendlyNameFadeIn", 0);
    const int fadeOut = CG_DvarInt("cg_friendlyNameFadeOut", 1500);
    for (int i = 0; i < cg->nextSnap->numEntities && i < SNAPSHOT_MAX_ENTITIES; ++i) {
        const centity_t *cent = CG_GetEntity(localClientNum, cg->nextSnap->entities[i].number);
        if (!cent)
            continue;
        if (cent->nextState.eType == ET_VEHICLE) {
            const int driver = VehicleDriver(*cg, cent->nextState.number);
            if (driver == ENTITYNUM_NONE)
                continue;
            cent = CG_GetEntity(localClientNum, driver);
        } else if (cent->nextState.eType != ET_PLAYER || (cent->nextState.lerp.eFlags & EF_NODRAW)) {
            continue;
        }
        const int clientNum = cent->nextState.number;
        if (clientNum >= CG_OVERHEAD_NAME_CLIENTS || IsFollowedPlayer(localClientNum, *cg, clientNum))
            continue;
        cg_overhead_fade_t &fade = s_overheadFade[localClientNum][clientNum];
        // Asks only whether the target can be seen, without ShouldShowPlayerName, so players of
        // every team are named and share the friendly fade times.
        MarkVisibility(fade, !flashed && CG_CanSeeNameTarget(localClientNum, cent), now);
        CG_AddDrawNameEntity(localClientNum, clientNum,
                             FadeAlpha(now, fade.visibleStartTime, fade.lastVisibleTime, fadeIn, fadeOut),
                             s_crosshair[localClientNum].teamIndicator);
    }
    // Draws the queue itself, which is why CG_UpdatePlayerNames returns straight after calling
    // this.
    CG_DrawNames(localClientNum);
}

// Turns one queued entity into text on screen: find the client, refresh its names, choose a point
// in the world, project it, then draw the text and, unless the mode is plain, the icon.
void CG_DrawOverheadNames(int localClientNum, const centity_t *cent, float alpha, int displayMode)
{
    if (!(alpha > kNameAlphaMin))
        return;
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !cent)
        return;
    int clientNum = cent->nextState.number;
    if (cent->pose.eType == ET_VEHICLE) {
        // A remote-controlled vehicle carries no name, since nobody sits in it.
        if (CG_VehicleIsRemoteControl(cent))
            return;
        clientNum = VehicleDriver(*cg, cent->nextState.number);
        if (clientNum >= Com_GetMaxClients())
            return;
    }
    if (clientNum < 0 || clientNum >= CG_OVERHEAD_NAME_CLIENTS || (cent->nextState.lerp.eFlags & EF_DEAD))
        return;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const Font *font = UI_GetFontHandle(placement, CG_DvarInt("cg_overheadNamesFont", 2), 1.0f);
    if (!font)
        return;
    // Must precede NameText below, which returns pointers into this entry. If the refresh fails,
    // the earlier text is drawn.
    CG_UpdateOverheadNameCache(localClientNum, clientNum);
    vec3_t position;
    if (cent->pose.eType == ET_VEHICLE) {
        vec3_t axis[3];
        AnglesToAxis(cent->pose.angles, axis);
        // Places the name 80 units back along the vehicle's forward axis and 75 along its own up
        // axis, so the point turns and tilts with the vehicle.
        Vec3Mad(cent->pose.origin, -80.0f, axis[0], position);
        Vec3Mad(position, 75.0f, axis[2], position);
    } else if (HeadTagPoint(cent, CG_DvarInt("cg_overheadNamesTagUpdateInterval", 1), position)) {
        position[2] += 10.0f;
    } else {
        Vec3Copy(cent->pose.origin, position);
        // Measured from the origin, not from the head, hence the much larger offset than in the
        // branch above.
        position[2] += 82.0f;
    }
    if (!Vec3IsFinite(position))
        return;
    float colour[4];
    NameColour(localClientNum, *cg, clientNum, alpha, colour);
    float sx = 0.0f;
    float sy = 0.0f;
    if (!CG_ProjectToScreen(localClientNum, position, &sx, &sy))
        return;
    // The scale depends on the distance to the name's point and also goes to the icon, so both
    // shrink together.
    const float scale = CG_GetOverheadNameScale(DistanceSqToView(*cg, position));
    const float textScale = R_NormalizedTextScale(font, CG_DvarFloat("cg_overheadNamesSize", 0.5f) * scale);
    const float xScale = textScale * placement->virtualToRealScale[0];
    const float yScale = textScale * placement->virtualToRealScale[1];
    const char *text = NameText(s_nameCache[localClientNum][clientNum], displayMode, clientNum);
    const float width = static_cast<float>(R_TextWidth(localClientNum, text, 32, font));
    // Centres the text on the point and rounds to a whole pixel: sx 500.3, width 100 and xScale
    // 0.5 give floor(500.3 - 25 + 0.5) = 475.
    const float x = std::floor(sx - width * xScale * 0.5f + 0.5f);
    const float y = std::floor(sy + 0.5f);
    float glow[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (const dvar_t *glowDvar = CG_FindDvar("cg_overheadNamesGlow"))
        Dvar_GetColor(glowDvar, glow);
    // The glow fades along with the text; otherwise a halo would remain around a vanishing name.
    glow[3] *= alpha;
    CL_DrawTextPhysical4(text, 32, font, x, y, xScale, yScale, colour, 3, glow, false);
    // In the icon-only mode the text is empty and its width 0, so the icon ends up to the left of
    // the projected point.
    if (displayMode != NAME_PLAIN)
        DrawNameIcon(localClientNum, *cg, clientNum, font, x, y, scale, textScale, alpha);
}

void CG_DrawNames(int localClientNum)
{
    ASSERT(ValidLocalClient(localClientNum));
    cg_draw_name_entity_t *names = s_drawNames[localClientNum];
    int &count = s_drawNameCount[localClientNum];
    // Farthest first, so the nearest name lands on top; equal distances are equivalent.
    std::stable_sort(names, names + count, [](const cg_draw_name_entity_t &a, const cg_draw_name_entity_t &b) {
        return a.distanceSq > b.distanceSq;
    });
    for (int i = 0; i < count; ++i) {
        const centity_t *cent = CG_GetEntity(localClientNum, names[i].entityNum);
        // The indicator was copied when the name was queued, so changing the setting afterwards
        // affects only names queued later.
        switch (names[i].teamIndicator) {
        case 0:
            CG_DrawOverheadNames(localClientNum, cent, names[i].alpha, NAME_FULL);
            break;
        case 1:
            CG_DrawOverheadNames(localClientNum, cent, names[i].alpha, NAME_PLAIN);
            break;
        case 2:
            CG_DrawOverheadNames(localClientNum, cent, names[i].alpha, NAME_ICON_ONLY);
            break;
        default:
            Com_PrintError(CON_CHANNEL_CLIENT, "Bad Overhead Team Indicator option for client num: %i\n",
                           cent ? static_cast<int>(cent->nextState.clientNum) : names[i].entityNum);
            break;
        }
    }
    // Empties the queue for the next frame. Without it names would pile up until the list was full
    // and new ones were refused.
    count = 0;
}

// Both update steps only fill the queue, so CG_DrawNames must follow them.
// CG_ScanForCrosshairEntity is not called here and has to run separately to keep the crosshair
// target current.
void CG_UpdatePlayerNames(int localClientNum)
{
    if (Demo_IsPlaying() && !DemoHudHidden(localClientNum) && Demo_IsFreeCamera()) {
        CG_UpdateDemoPlayerNames(localClientNum);
        return;
    }
    CG_UpdateCrosshairNames(localClientNum);
    CG_DrawFriendlyNames(localClientNum);
    CG_DrawNames(localClientNum);
}
