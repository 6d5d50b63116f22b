/*
 * Builds a 64-bit word of display conditions for each local client and answers tests on it. An
 * update starts from flags held by the match, the client's info entry and the UI context, then
 * walks a table whose rows each set or clear one bit. The rows share a VisState that carries the
 * word as built so far, so their order matters. The finished word is kept in s_computedBits, which
 * the query and clear functions work on until the next update. A client that is not active, has no
 * snapshot or has its HUD switched off gets an empty word.
 */
#include "cgame/cg_killcam.h"
#include "cgame/cg_player_queries.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_weapon_select_alt.h"
#include "cgame_mp/cg_compass.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "client/cl_uivisibility.h"

#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_keyevents.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_play.h"
#include "bgame/bg_weapons.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ui/ui_menus.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

namespace {

enum : int {
    UIVIS_BIT_COUNT = 64,
    // Match flag bit n is word bit n + 4.
    UIVIS_MATCH_SHIFT = 4,
    PM_DEAD_TYPE = 10,
    TEAM_SHOUTCASTER = 9,
    PERK_ZOMBIES_HUD = 42,
    GAMETYPE_SETTING_TEAM_COUNT = 4,
    GUIDED_MISSILE_TV = 6,
    // The four low bits of the location selection all set: no map is wanted.
    LOCATION_SELECTION_NO_MAP = 0xF,
};

// otherFlags of a spectator besides following a player: may cycle through players, may look freely.
constexpr uint32_t OTHERFLAGS_SPEC_CYCLE = 0x8;
constexpr uint32_t OTHERFLAGS_SPEC_FREE = 0x10;
// One matching bit is enough: Spectating tests for an overlap with the mask, not for the whole
// mask.
constexpr uint32_t OTHERFLAGS_SPECTATING = CG_OTHERFLAGS_FOLLOWING | OTHERFLAGS_SPEC_CYCLE | OTHERFLAGS_SPEC_FREE;


// Holds finished words only; the word being built lives in VisState. Each update replaces the
// entry completely, so a bit cleared from outside stays clear no longer than that.
uint64_t s_computedBits[MAX_LOCAL_CLIENTS];

// The input of every table row. ps points into *cg, so a VisState is good only while those globals
// are, in practice for one build.
struct VisState {
    int localClientNum;
    const CgameGlobals *cg;
    const player_state_t *ps;
    uint64_t bits;
};

// Reads the word under construction, not s_computedBits. A bit whose row comes later in the table
// shows only what the starting flags gave it. There is no range check, so callers must pass 0..63.
bool Bit(const VisState &s, int bit)
{
    return (s.bits >> bit) & 1;
}

// The range test comes before the index, so a client number outside the table yields null instead
// of a stray read. An entry not marked valid yields null too, and callers must allow for that.
const cg_client_info_t *LocalInfo(const VisState &s)
{
    const int clientNum = s.ps->clientNum;
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS || !s.cg->clientinfo[clientNum].infoValid)
        return nullptr;
    return &s.cg->clientinfo[clientNum];
}

// A missing info entry counts as team 0, the same as a client that has no team.
int Team(const VisState &s)
{
    const cg_client_info_t *info = LocalInfo(s);
    return info ? info->team : 0;
}

bool MissileCamera(const VisState &s)
{
    return CG_GetMissileCameraWeapon(s.localClientNum).weaponData != 0;
}

bool RemoteView(const VisState &s)
{
    return CG_IsRemoteViewActive(s.localClientNum);
}

// A remote-controlled view or a weapon-view link shows its own view, not the EMP's.
bool EmpHud(const VisState &s)
{
    return CG_IsEmpActive(s.localClientNum) && !(static_cast<uint32_t>(s.ps->eFlags2) & EF2_REMOTE_CONTROL) &&
           !(static_cast<uint32_t>(s.ps->linkFlags) & CG_LINKFLAGS_LINKED_VIEW);
}

bool TvGuidedWeapon(const VisState &s)
{
    // The known-weapon test must come first, as it guards the lookup of the definition.
    const Weapon weapon = s.ps->weapon;
    return BG_IsKnownWeapon(weapon) && BG_GetWeaponDef(weapon)->guidedMissileType == GUIDED_MISSILE_TV;
}

bool Spectating(const VisState &s, uint32_t mask)
{
    return (static_cast<uint32_t>(s.ps->otherFlags) & mask) != 0;
}

// The extra camera the client scripts hold still, or switch on while no camera spike carries it.
bool StaticExtraCam(const VisState &s)
{
    const CScrMPState &mp = s.cg->scriptMP;
    // The demo dolly camera rules out both cases.
    return (mp.extraCamStatic || (s.cg->extraCamWeaponActive && !(s.ps->weapFlags & CG_WEAPFLAGS_CAMERA_SPIKE))) &&
           !Demo_IsDollyCamEnabled();
}

bool CameraOverride(const VisState &s)
{
    return (static_cast<uint32_t>(s.ps->eFlags2) & EF2_CAMERA_OVERRIDE) != 0;
}

// For matches of more than two teams, with the dvar on. Team 3 with a team count of 4 passes; the
// same team with a count of 2 does not, nor does team 0 or 9.
bool MultiTeamCompass(const VisState &s)
{
    const int team = Team(s);
    return Dvar_IsOnByName("tu7_ui_multiteam_compass_fix", false) && team >= 1 && team <= 8 &&
           Com_GametypeSettings_GetSetting(GAMETYPE_SETTING_TEAM_COUNT) > 2;
}

// Relies on bits 40 to 42 and 54, whose rows stand above its own. Bits 1, 2, 6, 7 and 13 have no
// row and come from the starting flags. With bit 13 set, bit 6 still shows the compass to team 1,
// because bit 41 is then set. Bit 54 overrules every reason to show it.
bool CompassShown(const VisState &s)
{
    const bool shown = !Bit(s, 13) || (Bit(s, 6) && Bit(s, 41)) || (Bit(s, 7) && Bit(s, 42)) ||
                       (Bit(s, 2) && Bit(s, 40)) || (Bit(s, 2) && MultiTeamCompass(s)) || Bit(s, 1);
    return shown && !Bit(s, 54);
}

bool ScoreboardShown(const VisState &s)
{
    return CG_IsPopupMenuActive(s.localClientNum) || UI_IsMenuOpenAndVisible(s.localClientNum, "scoreboard");
}

// A row whose test fails leaves its bit as it was, so a bit from the starting flags or an earlier
// row survives. Two rows for one bit therefore act as an "or", unless the later one clears.
struct VisRow {
    int bit;
    // A plain function pointer, so a row's lambda can capture nothing and must find what it needs
    // through the state or global queries.
    bool (*test)(const VisState &s);
    bool clears; // the row clears its bit instead of setting it
};

// In table order: a later row may read a bit an earlier row set.
const VisRow kVisRows[] = {
    {58, [](const VisState &s) { return s.ps->pm_type >= PM_DEAD_TYPE; }, false},
    {54, [](const VisState &) { return Com_SessionMode_IsZombiesGame(); }, false},
    {30, [](const VisState &s) { return CG_IsGuidedMissileView(s.ps); }, false},
    {59, MissileCamera, false},
    {52, [](const VisState &s) { return CG_HasEFlags2Bit4(s.ps); }, false},
    {30, RemoteView, false},
    {23, [](const VisState &s) { return CG_IsKillCamActive(s.localClientNum); }, false},
    {24, [](const VisState &s) { return CG_IsFullScreenMapActive(s.localClientNum); }, false},
    {25, [](const VisState &s) { return CG_IsFlashbanged(s.localClientNum) || CG_ShouldShowFlashbangEffect(s.localClientNum); }, false},
    {38, EmpHud, false},
    {55, [](const VisState &s) { return EmpHud(s) && !Bit(s, 54); }, false},
    {56, [](const VisState &s) { return CG_IsThirdPerson(s.localClientNum); }, false},
    {26, [](const VisState &s) { return (CL_GetLocalClientState(s.localClientNum)->keyCatchers & CATCH_UI) != 0; }, false},
    {27, [](const VisState &s) { return Spectating(s, OTHERFLAGS_SPECTATING); }, false},
    {49, [](const VisState &s) { return Spectating(s, OTHERFLAGS_SPEC_FREE); }, false},
    {50, [](const VisState &s) { return Spectating(s, CG_OTHERFLAGS_FOLLOWING); }, false},
    {28, [](const VisState &s) { return CG_IsAdsOverlayShown(s.localClientNum) && !TvGuidedWeapon(s); }, false},
    {29, [](const VisState &s) { return CameraOverride(s); }, false},
    // Bit 31 stays clear: no weapon-definition flag is given for it.
    {32, [](const VisState &s) {
         // Zero means no selection. A value of 0x12 has low bits 2 and sets the bit; 0x1F has low
         // bits 0xF and does not.
         const int selection = s.ps->locationSelectionInfo;
         return selection && (selection & LOCATION_SELECTION_NO_MAP) != LOCATION_SELECTION_NO_MAP;
     }, false},
    {35, [](const VisState &s) { return CG_IsAdsJavelin(s.localClientNum); }, false},
    {37, [](const VisState &s) { return CG_ShouldDrawExtraCam(s.localClientNum); }, false},
    {38, StaticExtraCam, false},
    {36, [](const VisState &s) {
         // An extra camera that is drawn but not rendered by script counts as picture-in-picture.
         const bool pictureInPicture =
             CG_ShouldDrawExtraCam(s.localClientNum) && !CG_IsScriptExtraCamRendering(s.localClientNum);
         // StaticExtraCam already excludes the dolly camera, so the last test matters for the
         // picture-in-picture case.
         return (pictureInPicture || StaticExtraCam(s)) && !CameraOverride(s) && !Demo_IsDollyCamEnabled();
     }, false},
    {40, [](const VisState &s) { return !LocalInfo(s) || Team(s) == 0; }, false},
    {41, [](const VisState &s) { return Team(s) == 1; }, false},
    {42, [](const VisState &s) { return Team(s) == 2; }, false},
    {43, [](const VisState &s) { return Team(s) == TEAM_SHOUTCASTER; }, false},
    {44, CompassShown, false},
    {45, [](const VisState &) { return Dvar_IsOnByName("ui_hud_showobjicons", false); }, false},
    {44, [](const VisState &s) { return RemoteView(s) || CG_HasEFlags2Bit4(s.ps); }, true},
    {48, [](const VisState &) { return Dvar_IsOnByName("ui_hud_obituaries", false); }, false},
    {46, ScoreboardShown, false},
    {51, [](const VisState &) { return Com_GametypeSettings_HasMember("wagermatchhud") && Com_GametypeSettings_GetValueByName("wagermatchhud", false) != 0; }, false},
    {62, [](const VisState &s) { return Bit(s, 54) && CG_ClientHasPerk(s.localClientNum, s.ps->clientNum, PERK_ZOMBIES_HUD); }, false},
    {33, [](const VisState &) { return Demo_IsPlaying(); }, false},
    {34, [](const VisState &) { return Demo_IsRenderMovieMode(); }, false},
    {21, [](const VisState &) { return Demo_IsGameHudHidden(); }, false},
    // Bits 19, 20 and 22 stay clear: the theater's own visibility conditions are not available.
    {21, [](const VisState &) { return Dvar_IsOnByName("net_showprofile", false); }, false},
    {47, [](const VisState &s) {
         // Reads bits 46 and 21, so this row must stay below theirs; higher up it would see only
         // the starting flags. A kill cam lifts the bar on spectators, but not the one on an open
         // menu.
         return (!Spectating(s, OTHERFLAGS_SPECTATING) || CG_IsKillCamActive(s.localClientNum)) &&
                !(CL_GetLocalClientState(s.localClientNum)->keyCatchers & CATCH_UI) && !Bit(s, 46) && !Bit(s, 19) &&
                !Bit(s, 20) && !Bit(s, 21);
     }, false},
};

// Shifting a 64-bit value by a negative count or by 64 or more is undefined, so the public
// functions check here before they shift.
bool ValidBit(int bit)
{
    return bit >= 0 && bit < UIVIS_BIT_COUNT;
}

} // namespace

namespace {

uint64_t BuildBits(int localClientNum)
{
    // The client game must be known to be initialised before its globals are fetched below.
    if (CL_GetLocalClientConnectionState(localClientNum) != CA_ACTIVE ||
        !CL_LocalClient_IsCGameInitialized(localClientNum) || !Dvar_IsOnByName("ui_hud_visible", true))
        return 0;
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !cg->snap)
        return 0;
    // Uses the predicted player state, not the snapshot's. The bits start at zero because
    // LocalInfo needs the state before the starting word can be put together.
    VisState s = {localClientNum, cg, &cg->predictedPlayerState, 0};
    const cg_client_info_t *info = LocalInfo(s);
    // Each flag word is made unsigned before it is widened; a set top bit would otherwise spread
    // by sign extension over the upper half. Only the match flags are shifted: match bit 9 lands
    // on bit 13, while the client's and the menus' bits keep their places.
    s.bits = (static_cast<uint64_t>(static_cast<uint32_t>(cg->matchUIVisibilityFlags)) << UIVIS_MATCH_SHIFT) |
             (info ? static_cast<uint32_t>(info->UIVisibilityFlags) : 0u) | UI_GetContext(localClientNum)->visibilityBits;
    // The last row to act on a bit wins. The compass row may set bit 44, and the later remote-view
    // row takes it away again.
    for (const VisRow &row : kVisRows) {
        if (!row.test(s))
            continue;
        // The constant must be 64 bits wide, as most rows use bits above 31.
        if (row.clears)
            s.bits &= ~(1ull << row.bit);
        else
            s.bits |= 1ull << row.bit;
    }
    return s.bits;
}

} // namespace

void CL_UpdateUIVisibilityBits(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    PIXBeginNamedEvent(0, "CL_UpdateUIVisibilityBits");
    // Emptied before the build, so a row test that queries the public word meanwhile sees zeros,
    // not bits left from the previous update.
    s_computedBits[localClientNum] = 0;
    s_computedBits[localClientNum] = BuildBits(localClientNum);
    PIXEndNamedEvent();
}

// The range check short-circuits, so a bit number outside the word answers false without shifting.
bool CL_IsUIVisibilityBitSet(int localClientNum, int bit)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    return ValidBit(bit) && ((s_computedBits[localClientNum] >> bit) & 1);
}

uint64_t CL_GetUIVisibilityBits(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    return s_computedBits[localClientNum];
}

// Changes the finished word only. The flags it was built from are untouched, so the next update
// sets the bit again if its reason still holds.
void CL_ClearUIVisibilityBit(int localClientNum, int bit)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    if (ValidBit(bit))
        s_computedBits[localClientNum] &= ~(1ull << bit);
}
