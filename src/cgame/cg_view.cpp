/*
 * Drives a local client's frame from the new server time to the submitted scene.
 * CG_DrawActiveFrame advances the clock, reads snapshots, predicts the player, settles the view in
 * refdef and hands entities, effects and the 2-D layer to the renderer, in an order where later
 * steps read what earlier ones stored in CgameGlobals. CG_DrawExtraCamFrame renders a second view
 * from that same state without advancing the clock, and CG_UpdateWithoutDraw keeps time, input and
 * prediction going when nothing is drawn. While these run past loading, bgs points at the client's
 * shared game state, and it is null again on return.
 */
#include "cgame/cg_view.h"
#include "client/cl_server_load.h"
#include "cgame/cg_followup_sounds.h"
#include "cgame/cg_laser.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cg_beam.h"

#include "aim_assist/aim_assist.h"
#include "aim_assist/aim_target.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "bgame/bg_state.h"
#include "bgame/bg_wind.h"
#include "gfx_d3d/r_wind.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_camera_thirdperson.h"
#include "cgame/cg_autosims.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame/cg_weapon_switch.h"
#include "client/cl_cgame.h"
#include "client/cl_keyevents.h"
#include "client/client.h"
#include "ui/ui_active.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_dof.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_notetracks.h"
#include "cgame/cg_fxtest.h"
#include "cgame/cg_fx_frame.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_event.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_screen_effects.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cg_visionsets.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_mp_queries.h"
#include "cgame/cg_main.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_playerstate.h"
#include "cgame/cg_predict.h"
#include "client/cl_skel.h"
#include "ik/ik_system.h"
#include "client/cl_usercmd.h"
#include "cgame/cg_ents.h"
#include "cgame_mp/cg_submit_frame_mp.h"
#include "cgame/cg_snapshot.h"
#include "cgame_mp/cg_chat_mp.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_view_values.h"
#include "cgame/cg_weapons.h"
#include "cgame/cg_riotshield_fx.h"
#include "cgame/cg_view_model.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "cgame_mp/cg_draw2d_mp.h"
#include "cgame_mp/cg_frame_state_mp.h"
#include "cgame_mp/cg_indicators_mp.h"
#include "cgame_mp/cg_lagometer_mp.h"
#include "cgame_mp/cg_names_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "client/cl_uivisibility.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "DynEntity/dynent_client.h"
#include "glass/glass_client.h"
#include "EffectsCore/fx_update.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "gfx_d3d/r_scene.h"
#include "xanim/dobj.h"
#include "gfx_d3d/r_extracam.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "physics/phys_rope_client.h"
#include "physics/phys_world.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_velmoor.h"
#include "qcommon/dvar.h"
#include "win32/win_threads.h"
#include "xanim/xanim.h"
#include "xanim/xanim_clientnotify.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

// Set in the next snapshot's linkFlags, this bit makes CG_SetEarlyViewOrigin leave the view origin
// as it was.
constexpr uint32_t kLinkFlagsNoEarlyView = 1u << 2;
constexpr int kSwimmingWaterLevel = 4;
// ps.otherFlags bit 2: the player's view takes the weapon's kick.
constexpr int kOtherFlagsWeaponKick = 1 << 2;
// The packed box of a player riding a vehicle.
constexpr int kRiderSolid = 0x66010F;
// ps.otherFlags bits 1, 3 and 4: no map-location selection.
constexpr uint32_t kOtherFlagsNoSelection = (1u << 1) | (1u << 3) | (1u << 4);
// The UI's location-selection menu.
constexpr int kUiMenuLocation = 8;
// A stored position counts while it is less than 5000 ms old; holding a spectator there renews its
// time.
constexpr int kSafeSpectatorKeepMsec = 5000;
// The comparison is strict: a position stored at 1000 is not replaced at 1200, but is at 1201.
constexpr int kSafeSpectatorRecordMsec = 200;
constexpr float kSafeSpectatorRaise = 40.0f;
constexpr int kSafeSpectatorMask = 0x818011;
constexpr int kInfraredBlurMsec = 100000;

// Clears the shared-game pointer the frame set.
struct SharedGameScope {
    // Scopes do not nest: bgs has to be null on entry. Build one after the loading check, since
    // from then on any return, early or not, clears bgs through the destructor.
    explicit SharedGameScope(CgameGlobals *cgameGlob) : m_cgameGlob(cgameGlob)
    {
        ASSERT_MSG((bgs == nullptr), "((bgs == 0))");
        bgs = &cgameGlob->bgs;
    }
    ~SharedGameScope()
    {
        // Fires if something inside the frame pointed bgs at another client's state and did not
        // put it back.
        ASSERT_MSG((bgs == &m_cgameGlob->bgs), "((bgs == &cgameGlob->bgs))");
        bgs = nullptr;
    }
    // A copy would run the destructor a second time, when bgs is already null, and trip its
    // assertion.
    SharedGameScope(const SharedGameScope &) = delete;
    SharedGameScope &operator=(const SharedGameScope &) = delete;

private:
    CgameGlobals *m_cgameGlob;
};

// A null nextSnap counts as not active, so callers can test this first and then dereference
// nextSnap.
bool NextSnapActive(const CgameGlobals *cgameGlob)
{
    return cgameGlob->nextSnap && !(cgameGlob->nextSnap->snapFlags & CG_SNAPFLAG_NOT_ACTIVE);
}

// oldTime has to take the old time before serverTime overwrites it. From time 1000 to serverTime
// 1016 this leaves oldTime and bgs.time at 1000, time at 1016 and frametime at 16. When serverTime
// runs backwards frametime comes out negative, and callers must clamp it before using it as a
// step.
void AdvanceClock(CgameGlobals *cgameGlob, int serverTime)
{
    cgameGlob->oldTime = cgameGlob->time;
    cgameGlob->bgs.time = cgameGlob->oldTime;
    cgameGlob->time = serverTime;
    cgameGlob->frameServerTime = serverTime;
    cgameGlob->frametime = cgameGlob->time - cgameGlob->oldTime;
}

// The local player's entity hears once when it starts and stops swimming.
void UpdateSwimming(int localClientNum, CgameGlobals *cgameGlob)
{
    const bool swimming = cgameGlob->predictedPlayerState.waterLevel >= kSwimmingWaterLevel;
    if (swimming == (cgameGlob->swimming != 0))
        return;
    // Stored before the script check, so a change that happens while the client scripts are not
    // running is taken as seen and is not notified later.
    cgameGlob->swimming = swimming;
    if (!Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    CG_NotifySwimming(localClientNum, cgameGlob->clientNum, swimming);
}

// The instance's animations advance by the frame with their notes collected, then the notes are
// handled on the entity.
void AdvanceEntityAnim(int localClientNum, CgameGlobals *cgameGlob, int entnum, bool handleNotes)
{
    DObj *obj = Com_GetClientDObj(entnum, localClientNum);
    if (!obj)
        return;
    ASSERT(Sys_IsMainThread());
    XAnimClientNotifyList list;
    // The list has to be in place before the animation advances, because that is when the notes
    // are raised. It is taken out again before its names are released, so nothing can be added to
    // a list that is being emptied.
    XAnimSetClientNotifyList(&list);
    CG_AdvanceDObjAnim(cgameGlob, obj, XANIM_NOTIFY_CLIENT);
    // With handleNotes false the animation still advances and the collected names are still
    // released; the notes just have no effect.
    if (handleNotes)
        CG_ProcessEntityNoteTracks(localClientNum, entnum);
    XAnimResetClientNotifyList();
    list.ReleaseNames();
}

// Declared early because AddPredictedPlayerEntity calls it ahead of its definition.
void PlacePredictedPlayerEntity(int localClientNum, CgameGlobals *cgameGlob, bool linkForDemo);

// The local player's own entity, placed from the predicted state after prediction.
void AddPredictedPlayerEntity(int localClientNum, CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    if (!(ps.otherFlags & CG_OTHERFLAGS_FROM_PLAYER_STATE))
        return;
    // Notes are handled while following another player or when renderingThirdPerson is exactly 1.
    // In the player's own first-person view the body's animation still advances, but its notes are
    // passed over.
    AdvanceEntityAnim(localClientNum, cgameGlob, ps.clientNum,
                      (ps.otherFlags & CG_OTHERFLAGS_FOLLOWING) || cgameGlob->renderingThirdPerson == 1);
    PlacePredictedPlayerEntity(localClientNum, cgameGlob, true);
}

// The extra camera's pass adds the player without advancing his animation a second time.
void PlacePredictedPlayerEntity(int localClientNum, CgameGlobals *cgameGlob, bool linkForDemo)
{
    // Reads nextSnap without a null check, so callers must have passed NextSnapActive first.
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    if (!(ps.otherFlags & CG_OTHERFLAGS_FROM_PLAYER_STATE))
        return;
    centity_t *cent = &cgameGlob->predictedPlayerEntity;
    // Computes the pose that the kill-camera copy, the film link and the final add below all read,
    // so it comes first.
    CG_CalcEntityLerpPositions(localClientNum, cent);
    // In the kill camera the player's own entity stands where the predicted one is drawn.
    if (cgameGlob->inKillCam && cgameGlob->killCamEntityType != KC_NO_ENTITY) {
        centity_t *own = CG_GetEntity(localClientNum, ps.clientNum);
        Vec3Copy(cent->pose.origin, own->pose.origin);
        Vec3Copy(cent->pose.angles, own->pose.angles);
    }
    // A film's recorded player is drawn from his model, which the renderer places by its link.
    if (linkForDemo && Demo_IsPlaying()) {
        // The link radius is the model's own plus 16 units, so a radius of 40 links as 56. A
        // player without a model is not linked but is still added below.
        if (const DObj *obj = CG_GetEntityDObj(localClientNum, cent->nextState.number))
            R_LinkDObjEntity(localClientNum, cent->nextState.number, cent->pose.origin, DObjGetRadius(obj) + 16.0f);
    }
    CG_AddEntityByType(localClientNum, cent);
}

// The weapon kicks only a view that is the player's own eyes.
void UpdateWeaponKick(CgameGlobals *cgameGlob)
{
    if ((cgameGlob->nextSnap->ps.otherFlags & kOtherFlagsWeaponKick) && !Demo_IsThirdPersonCamera() &&
        !Demo_IsFreeCamera()) {
        CG_UpdateKickAngles(cgameGlob);
        return;
    }
    // Angles and velocity are cleared together, so a kick that was under way does not resume when
    // the view becomes the player's own again.
    Vec3Clear(cgameGlob->kickAngles);
    Vec3Clear(cgameGlob->kickAVel);
}

// True for a third-person view of a player riding an entity, when bit 4 of the vehicle flags is
// set or he is under remote control. It reads the predicted state, which at the call in
// CG_DrawActiveFrame is still the one from before this frame's prediction.
bool ShouldLinkLocalPlayerEntity(const CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    return cgameGlob->renderingThirdPerson && ps.vehicleState.entity != ENTITYNUM_NONE &&
           ((ps.vehicleState.flags & 4) || (static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL));
}

// Depth of field and the timed screen effects, in the renderer's order.
void UpdateScreenEffects(int localClientNum, CgameGlobals *cgameGlob)
{
    CG_UpdateDof(localClientNum);
    CG_UpdateWaterSheeting(cgameGlob);
    CG_UpdateBurningFx(cgameGlob);
    CG_UpdatePoisonFx(cgameGlob);
    CG_UpdateElectrifiedFx(cgameGlob);
    // Comes last so that the refdef receives the passes after the effects above have been updated.
    CG_CopyFilterPassesToRefdef(cgameGlob);
}

// The console's lock of the visible set becomes the renderer's; the renderer takes the view to
// keep when its own dvar changes.
void FollowLockPvs(int localClientNum)
{
    // The lock dvars are shared by the local clients, so the primary one alone carries the value
    // over. Either pointer may still be null, in which case nothing is done.
    if (!Com_LocalClient_IsPrimary(localClientNum) || !r_lockPvs || !r_lockPvsInCode)
        return;
    const bool locked = Dvar_GetBool(r_lockPvs);
    // Written only on a difference, because the renderer reacts to the change; setting it each
    // frame could make it take a new view to keep.
    if (locked != Dvar_GetBool(r_lockPvsInCode))
        Dvar_SetBool(r_lockPvsInCode, locked);
}

// The map-location selection holds the key catcher while the player state asks for it; each new
// selection starts with the cursor at the centre and no picks.
void UpdateLocationSelection(int localClientNum, const CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const bool selecting = ps.locationSelectionInfo && !(static_cast<uint32_t>(ps.otherFlags) & kOtherFlagsNoSelection) &&
                           !Demo_IsPlaying();
    if (selecting) {
        // The mask ~0u asks for any catcher at all. While one is active this returns before the
        // reset below, so the cursor and picks of a running selection survive from frame to frame.
        // If the catcher belongs to something else and the location menu is up, the menus are
        // closed, and a later frame with no catcher left can take the keys for the selection.
        if (Key_IsCatcherActive(localClientNum, ~0u)) {
            if (!Key_IsCatcherActive(localClientNum, CATCH_CGAME) && UI_GetActiveMenu(localClientNum) == kUiMenuLocation)
                UI_CloseAllMenus(localClientNum);
            return;
        }
        Key_AddCatcher(localClientNum, CATCH_CGAME);
    } else if (Key_IsCatcherActive(localClientNum, CATCH_CGAME)) {
        // The argument is a mask of the catchers that stay, hence the complement of the cgame bit.
        Key_RemoveCatcher(localClientNum, ~static_cast<uint32_t>(CATCH_CGAME));
    }
    // Reached when the catcher was just added or removed, and also on each frame with no
    // selection, so the cursor and picks are already at their starting values when a selection
    // begins.
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl)
        return;
    cl->locationCursor[0] = cl->locationCursor[1] = 0.5f;
    for (float(&pick)[3] : cl->locationPicks)
        pick[0] = pick[1] = pick[2] = -1.0f;
}

// A spectator's view stays where the player last stood in normal movement, for five seconds.
void UpdateSafeSpectatorCamera(CgameGlobals *cgameGlob)
{
    if (!CG_DvarBool("cg_useSafeSpectatorCam", true))
        return;
    // Cleared ahead of the tests below, so a frame that does not move the view leaves no
    // correction from an earlier one.
    Vec3Clear(cgameGlob->safeSpectatorCorrection);
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    if (static_cast<uint32_t>(ps.otherFlags) & CG_OTHERFLAGS_FOLLOWING)
        return;
    const int time = cgameGlob->time;
    cg_refdef_t &refdef = cgameGlob->refdef;
    if (ps.pm_type == PM_SPECTATOR) {
        // A zero time means no position has been stored. With one stored at 10000, time 14999
        // still uses it and time 15000 does not.
        if (!cgameGlob->safeSpectatorValidTime || cgameGlob->safeSpectatorValidTime <= time - kSafeSpectatorKeepMsec)
            return;
        vec3_t start, end, out;
        Vec3Copy(cgameGlob->safeSpectatorValidOrigin, start);
        Vec3Copy(start, end);
        end[2] += kSafeSpectatorRaise;
        // Traces from the stored eye position to a point 40 units above it, so the spectator's
        // view rises but stops at whatever blocks the way. A result of zero or less leaves the
        // view alone and does not renew the time.
        if (CG_CameraTrace(cgameGlob, start, end, kSafeSpectatorMask, out, false, false) > 0.0f) {
            // Renewing the time keeps the hold going from frame to frame; the five-second limit
            // runs from the last frame that stored or used the position.
            cgameGlob->safeSpectatorValidTime = time;
            // The correction has to be taken before vieworg is overwritten: a view at height 100
            // moved to 140 gives +40 on that axis.
            Vec3Sub(out, refdef.vieworg, cgameGlob->safeSpectatorCorrection);
            Vec3Copy(out, refdef.vieworg);
        }
    } else if (ps.pm_type == PM_NORMAL && cgameGlob->safeSpectatorValidTime < time - kSafeSpectatorRecordMsec) {
        cgameGlob->safeSpectatorValidTime = time;
        Vec3Copy(refdef.vieworg, cgameGlob->safeSpectatorValidOrigin);
    }
}

// Infrared keeps the saved screen blurred for as long as it is on.
void UpdateInfraredBlur(int localClientNum, CgameGlobals *cgameGlob, int savedScreen)
{
    if (!CG_IsInfraredActive(localClientNum))
        return;
    // savedScreen is the flag as it stood at the start of the frame, before the shellshock step
    // could change it; putting it back keeps the effect going.
    if (savedScreen)
        cgameGlob->shellshock.screenEffectActive = 1;
    // The dvar is read each frame, so a change shows at once. The cast drops the fraction: 50.9
    // becomes 50.
    const cg_screen_fade_parms_t fade{0, static_cast<int32_t>(CG_DvarFloat("cg_infraredBlurTime", 50.0f))};
    CG_UpdateScreenEffectFade(localClientNum, &fade, cgameGlob->time, kInfraredBlurMsec);
}

} // namespace

// Advances the animations of the entities in the next snapshot and then of the fake entities, and
// handles their notes. It runs before CG_AddPacketEntities, so entities are added with this
// frame's animation. The player placed from the predicted state is advanced separately, in
// AddPredictedPlayerEntity.
void CG_UpdateEntInfo(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && cgameGlob->nextSnap);
    const PixNamedEventScope event("update ent info");
    const snapshot_t *next = cgameGlob->nextSnap;
    {
        const PixNamedEventScope serverEvent("server ents");
        for (int i = 0; i < next->numEntities; ++i) {
            const int number = next->entities[i].number;
            // In demo playback the recorded player's own model is the view's.
            if (Demo_IsPlaying() && number == next->ps.clientNum)
                continue;
            AdvanceEntityAnim(localClientNum, cgameGlob, number, true);
        }
    }
    const PixNamedEventScope fakeEvent("fake ents");
    int fakes[CG_MAX_FAKE_ENTITIES];
    const int count = CG_GetFakeEntsInUse(localClientNum, fakes);
    // Fake entities are numbered after the snapshot ones: index 3 is entity
    // CG_MAX_SNAPSHOT_ENTITIES + 3.
    for (int i = 0; i < count; ++i)
        AdvanceEntityAnim(localClientNum, cgameGlob, CG_MAX_SNAPSHOT_ENTITIES + fakes[i], true);
}

// Acts on a change of shouldLink alone, with localPlayerEntityLinked remembering the last state,
// so it can be called each frame without linking or unlinking twice.
void CG_UpdateLocalPlayerEntityLink(int localClientNum, bool shouldLink)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    if (shouldLink == (cgameGlob->localPlayerEntityLinked != 0))
        return;
    const int clientNum = cgameGlob->predictedPlayerState.clientNum;
    if (shouldLink) {
        // The box it collides with as a rider, so the vehicle camera's traces meet it.
        CG_GetEntity(localClientNum, clientNum)->nextState.solid = kRiderSolid;
        // The box above has to be in nextState before the entity is linked.
        CG_LinkEntity(localClientNum, clientNum);
    } else {
        CG_UnlinkEntity(localClientNum, clientNum);
    }
    cgameGlob->localPlayerEntityLinked = shouldLink;
}

void CG_UpdateIKTiming(int localClientNum)
{
    IK_BeginFrame(CG_GetLocalClientGlobals(localClientNum)->time, localClientNum);
}

// Sets a provisional view origin for the work that runs before prediction; CG_CalcViewValues
// settles the real one later. The kill camera, a vehicle rider and a player on foot each take
// their own path, and where none applies refdef.vieworg keeps its earlier value. Both snapshots
// must exist.
void CG_SetEarlyViewOrigin(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && cgameGlob->snap && cgameGlob->nextSnap);
    // A new frame of skeletons, whichever way the view origin is set.
    CL_StartSkelFrame(localClientNum);
    if (CG_IsKillCamActive(localClientNum)) {
        CG_SetKillCamEarlyViewOrigin(localClientNum);
        return;
    }
    const player_state_t &next = cgameGlob->nextSnap->ps;
    if (next.vehicleState.entity != ENTITYNUM_NONE && (next.vehicleState.flags & 4)) {
        // Only this third-person mode moves the origin for such a rider; otherwise the last
        // frame's origin stays.
        if (cgameGlob->renderingThirdPerson == 1) {
            const PlayerVehicleState &vehicle = cgameGlob->predictedPlayerState.vehicleState;
            const float seconds = cgameGlob->frametime * 0.001f;
            // Carries the vehicle on by one frame of its velocity: at 600 units per second and a
            // frametime of 16 ms it moves 9.6 units.
            for (int i = 0; i < 3; ++i)
                cgameGlob->refdef.vieworg[i] = vehicle.origin[i] + vehicle.velocity[i] * seconds;
        }
        return;
    }
    if ((static_cast<uint32_t>(next.linkFlags) & kLinkFlagsNoEarlyView) ||
        (static_cast<uint32_t>(cgameGlob->predictedPlayerState.eFlags2) & EF2_REMOTE_CONTROL))
        return;
    // Blends the two snapshot origins: with f at 0.25, from 100 to 120 gives 105.
    const float f = cgameGlob->frameInterpolation;
    const float *from = cgameGlob->snap->ps.origin;
    for (int i = 0; i < 3; ++i)
        cgameGlob->refdef.vieworg[i] = from[i] + f * (next.origin[i] - from[i]);
    // The eye height is taken whole from the next snapshot rather than blended like the origin.
    cgameGlob->refdef.vieworg[2] += next.viewHeightCurrent;
}

// Produces a complete view without drawing a frame. The old prediction is cleared first so the new
// one does not start from it, prediction and the view model come before the view values, and the
// effects camera is set last, from the finished view. CG_SetEarlyViewOrigin also needs the current
// snapshot.
void CG_CalcInitialView(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && cgameGlob->nextSnap);
    CG_ClearLastPredicted(localClientNum);
    CG_UpdateThirdPerson(localClientNum, false);
    CG_SetEarlyViewOrigin(localClientNum);
    CG_UpdatePredictedPlayer(localClientNum);
    CG_UpdateViewModel(localClientNum, false);
    CG_CalcViewValues(localClientNum);
    CG_UpdateKillCamLerp(localClientNum);
    CG_FxSetInitialCamera(localClientNum);
}

// Returns 1 when a frame was submitted, and 0 while loading, when not rendering, without an active
// next snapshot or with a server load pending. The clock has advanced in either case, and past the
// loading check the snapshots have been processed too.
int CG_DrawActiveFrame(int localClientNum, int serverTime, int demoType, int cubemapShot, int cubemapSize,
                       int renderScreen)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const PixNamedEventScope frameEvent(PIXEventName("CG_DrawActiveFrame c=%d", localClientNum));
    CG_FxFrameOpen(localClientNum);
    FollowLockPvs(localClientNum);
    CG_SetCollTreeLocalClient(localClientNum);
    CG_BeginSceneFrame(localClientNum);
    CG_FxBeginFrame(localClientNum);
    Rope_BeginClientFrame();
    CG_FxApplyMarksReset(localClientNum);
    // Kept now because later steps of the frame may change the flag; UpdateInfraredBlur needs the
    // starting value.
    const int savedScreen = cgameGlob->shellshock.screenEffectActive;
    AdvanceClock(cgameGlob, serverTime);
    CG_ClearScreenEffectRequests(localClientNum);
    cgameGlob->demoType = demoType;
    cgameGlob->cubemapShot = cubemapShot;
    cgameGlob->cubemapSize = cubemapSize;
    cgameGlob->renderScreen = renderScreen;
    // Time can run backwards. The effects are rewound to the new time, then the frame is treated
    // as having no length: going from 1000 to 900 gives -100, which becomes frametime 0 with
    // oldTime 900.
    if (cgameGlob->frametime < 0) {
        Com_Printf(25, "CG_DrawActiveFrame: ( cgameGlob->frametime < 0 ) (%d)\n", cgameGlob->frametime);
        CG_FxRewindTo(localClientNum, cgameGlob->time);
        cgameGlob->frametime = 0;
        cgameGlob->oldTime = cgameGlob->time;
    }
    // The lagometer measures the frame against the newest snapshot known before this frame reads
    // any, loading or not.
    CG_PushLagFrameSample(cgameGlob);
    // Copied after the clamp above, so the shared game code does not see a negative step.
    cgameGlob->bgs.frametime = cgameGlob->frametime;
    CG_SetDisplayContextTime(localClientNum, cgameGlob->time);
    ASSERT_MSG((bgs == nullptr), "((bgs == 0))");
    // Returns before the scope below exists, so bgs is still null on this path.
    if (cgameGlob->isLoading)
        return 0;
    SharedGameScope shared(cgameGlob);
    CG_ProcessWeaponDefsReload(localClientNum);
    // Has to come before CG_UpdatePredictedPlayer replaces the predicted state;
    // CG_TransitionPlayerState later compares against what is kept in lastPredicted.
    CG_SaveLastPredicted(localClientNum);
    CG_ProcessSnapshots(localClientNum);
    // One physics and glass step serves all local clients, so a second one on the same machine
    // must not run it again. It precedes the test below and therefore goes on when nothing is
    // drawn.
    if (Com_LocalClient_IsPrimary(localClientNum)) {
        Phys_RunClientFrame();
        GlassCl_RendererHook();
    }
    if (!renderScreen || !NextSnapActive(cgameGlob) || CL_IsServerLoadPending(localClientNum))
        return 0;
    CL_SetServerLoadMessageShown(localClientNum, false);
    ASSERT(cgameGlob->snap && cgameGlob->nextSnap);
    CG_UpdateIKTiming(localClientNum);
    CG_UpdateVisionSets(localClientNum);
    CG_SetEarlyViewOrigin(localClientNum);
    cgameGlob->refdef.frameTime = cgameGlob->frametime;
    cgameGlob->refdef.time = cgameGlob->time;
    // The scripted and free cameras are applied here so that the effects update starts from the
    // right view, and again after CG_CalcViewValues, which would otherwise replace them.
    if (CG_ScrCamActive(localClientNum))
        CG_CalcScrCamView(localClientNum);
    if (Demo_IsFreeCamera())
        Demo_ApplyFreeCameraView(localClientNum);
    // One command block is carried through the frame: started here, given its camera once the view
    // is final, then used for the spot light, the remaining effects and the sprites. Those calls
    // must keep that order.
    FxCmd fxCmd;
    CG_FxStartUpdate(localClientNum, &fxCmd);
    Demo_CameraFrame(localClientNum);
    if (Com_LocalClient_IsPrimary(localClientNum))
        CG_UpdateWind(cgameGlob->time);
    R_CopyWindToFrameData();
    CG_FrameShellShock(localClientNum);
    CG_UpdateThirdPerson(localClientNum, false);
    // The link is brought up to date before the view values are computed, because the vehicle
    // camera's traces depend on it.
    CG_UpdateLocalPlayerEntityLink(localClientNum, ShouldLinkLocalPlayerEntity(cgameGlob));
    CG_ResetIndicatorLists();
    CG_ClearGrenadeIndicators(localClientNum);
    CG_UpdateEntInfo(localClientNum);
    // The level editor's client-side edits (client structs, the editor camera).
    Velmoor_RunClientCommands();
    CG_UpdateLinkAnchorEnts(localClientNum);
    CG_ProcessDestructibleEvents();
    CG_CompassUpdateEnemyScrambler(localClientNum);
    // May return one entity whose processing has to wait until the player state is done;
    // ENTITYNUM_NONE means there is none.
    const int postPSEntNum = CG_AddPacketEntities(localClientNum);
    AimTarget_UpdateTargetList(localClientNum);
    CG_UpdateRumble(localClientNum);
    UpdateLocationSelection(localClientNum, cgameGlob);
    UpdateWeaponKick(cgameGlob);
    CG_DrawQueuedLasers(localClientNum);
    Rope_UpdateClient(localClientNum, cgameGlob->time);
    // Input is read just ahead of prediction, so the predicted player can reflect this frame's
    // input.
    IN_Frame(localClientNum);
    {
        const PixNamedEventScope event("player state");
        CG_UpdatePredictedPlayer(localClientNum);
        CG_TransitionPlayerState(localClientNum, &cgameGlob->predictedPlayerState,
                                 &cgameGlob->lastPredicted.transition);
    }
    UpdateSwimming(localClientNum, cgameGlob);
    // Must follow prediction, or the player's body would be drawn where he stood a frame ago.
    AddPredictedPlayerEntity(localClientNum, cgameGlob);
    if (postPSEntNum != ENTITYNUM_NONE) {
        CG_ProcessEntity(localClientNum, postPSEntNum);
        // Events are checked only when a new next snapshot has arrived, so those of one snapshot
        // are not raised again on each frame drawn from it.
        if (CG_NextSnapChanged(localClientNum))
            CG_CheckEvents(localClientNum, CG_GetEntity(localClientNum, postPSEntNum));
    }
    {
        const PixNamedEventScope event("view anim");
        CG_UpdateViewModel(localClientNum, false);
    }
    {
        const PixNamedEventScope event("view values");
        CG_UpdateKillCamTracking(localClientNum);
        CG_CalcViewValues(localClientNum);
        CG_UpdateKillCamLerp(localClientNum);
        if (CG_ScrCamActive(localClientNum))
            CG_CalcScrCamView(localClientNum);
        if (Demo_IsFreeCamera())
            Demo_ApplyFreeCameraView(localClientNum);
    }
    // Works on the origin that the cameras above have settled and may move it, so it stays ahead
    // of the view weapon, aim assist and scene setup, which need the final place.
    UpdateSafeSpectatorCamera(cgameGlob);
    CG_ApplyCaptureCamera(localClientNum);
    CG_AddViewWeapon(localClientNum);
    CG_ProcessDelayedShieldHits(localClientNum);
    {
        const PixNamedEventScope event("AimAssist");
        AimAssist_UpdateScreenTargets(localClientNum, cgameGlob->refdef.vieworg, cgameGlob->refdefViewAngles,
                                      cgameGlob->refdef.tanHalfFovX, cgameGlob->refdef.tanHalfFovY);
    }
    UpdateScreenEffects(localClientNum, cgameGlob);
    CG_AddSceneTracerBeams(localClientNum);
    CL_UpdateUIVisibilityBits(localClientNum);
    // The client scripts' sound randoms and light mixers, and the deletions the frame asked for.
    CScr_RunClientFrame(localClientNum);
    CG_UpdateTestEffect(localClientNum);
    if (Com_LocalClient_IsPrimary(localClientNum))
        CG_DumpAnims(localClientNum);
    CG_FxAdvanceMarksClock(localClientNum, cgameGlob->frametime);
    CG_UpdateLocalPlayerWaterRipples(localClientNum);
    // Walks the player slots and skips those the next snapshot does not hold.
    for (int player = 0; player < CG_MAX_CLIENTS; ++player) {
        if (centity_t *cent = CG_GetEntity(localClientNum, player); cent->flags & CENT_FLAG_NEXT_VALID)
            CG_DrawBeamEffect(localClientNum, cent);
    }
    // The view is final: the renderer takes it for drawing and visibility.
    CgSceneView sceneView;
    {
        const PixNamedEventScope event("player entity");
        // Changes to refdef after this point no longer reach sceneView, which CG_SubmitFrame
        // receives at the end.
        sceneView = CG_SetupSceneView(localClientNum);
        CG_FxSetFrameCamera(localClientNum, &fxCmd);
    }
    {
        const PixNamedEventScope event("DynEntCl_ProcessEntities");
        DynEntCl_ProcessEntities(localClientNum, cgameGlob->time);
    }
    CG_FxUpdateSpotLight(&fxCmd);
    CG_UpdateAutoSims();
    CG_UpdateListener(localClientNum);
    CG_UpdateViewTurnLimits(localClientNum);
    // The listener, turn limits and rumble receiver follow the settled view, so that sound and
    // rumble match what is drawn.
    CG_SetRumbleReceiver(localClientNum, cgameGlob->nextSnap->ps.clientNum, cgameGlob->refdef.vieworg);
    Rope_RenderClient(localClientNum);
    {
        const PixNamedEventScope event("remaining fx");
        CG_FxUpdateRemaining(&fxCmd);
    }
    CG_CompassUpdateRadar(localClientNum);
    {
        const PixNamedEventScope event("draw 2D");
        // The 2-D layer draws in the screen's projection.
        R_AddCmdProjectionSet();
        CG_DrawShellshockBlend(localClientNum);
        UpdateInfraredBlur(localClientNum, cgameGlob, savedScreen);
        CG_ValidateWeaponSelect(cgameGlob);
        CG_UpdateClientFrameState(localClientNum);
        CG_DrawScreen2D(localClientNum);
    }
    CG_AddFlashlight(localClientNum);
    CG_GenerateSceneVerts(localClientNum);
    CG_FxUpdateSprites(localClientNum, &fxCmd);
    // Comes after the 2-D commands, scene vertices and effect sprites, so the submitted frame
    // contains them.
    CG_SubmitFrame(localClientNum, sceneView);
    CG_UpdateFollowUpSounds();
    return 1;
}

// Returns 1 when the extra view was submitted. It uses the snapshots, prediction and animation the
// main frame left behind, so it has to run after it.
int CG_DrawExtraCamFrame(int localClientNum, int serverTime, int demoType, int cubemapShot, int cubemapSize,
                         int renderScreen)
{
    (void)serverTime; // the main frame of this refresh advanced the clock
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const PixNamedEventScope frameEvent(PIXEventName("CG_DrawExtraCamFrame c=%d", localClientNum));
    // Created before the first change to the view and held until return, because the steps below
    // overwrite the refdef the main view uses.
    const CgViewSaveScope savedView(localClientNum);
    CG_SetCollTreeLocalClient(localClientNum);
    cgameGlob->demoType = demoType;
    cgameGlob->cubemapShot = cubemapShot;
    cgameGlob->cubemapSize = cubemapSize;
    cgameGlob->renderScreen = renderScreen;
    ASSERT_MSG((bgs == nullptr), "((bgs == 0))");
    if (cgameGlob->isLoading)
        return 0;
    SharedGameScope shared(cgameGlob);
    if (!renderScreen || !NextSnapActive(cgameGlob) || CL_IsServerLoadPending(localClientNum))
        return 0;
    ASSERT(cgameGlob->snap && cgameGlob->nextSnap);
    CG_UpdateThirdPerson(localClientNum, true);
    // False leaves out the film link, which the main frame's call makes.
    PlacePredictedPlayerEntity(localClientNum, cgameGlob, false);
    CG_CalcExtraCamViewValues(localClientNum);
    // Starts as a full render with camera 0, which stands unless the next call changes it.
    ExtraCamRenderMode mode{0, R_EXTRACAM_RENDER_FULL};
    CG_GetExtraCamRenderMode(localClientNum, &mode);
    // The index is checked before it is narrowed to eight bits below, where -1 would turn into
    // 255. Valid quarter views run from 0 to R_EXTRACAM_QUARTER_VIEWS - 1.
    if (mode.mode == R_EXTRACAM_RENDER_QUARTER &&
        (mode.cameraIndex < 0 || mode.cameraIndex >= R_EXTRACAM_QUARTER_VIEWS))
        return 0;
    // A cubemap shot keeps the rectangle it already has.
    if (!cubemapShot) {
        // The extra camera fills its own target: a quarter view has the half-size one.
        cg_refdef_t &refdef = cgameGlob->refdef;
        const bool half = mode.mode == R_EXTRACAM_RENDER_QUARTER;
        refdef.x = refdef.y = 0;
        refdef.width = R_ExtraCamGetWidth(half);
        refdef.height = R_ExtraCamGetHeight(half);
        refdef.viewRect[0] = refdef.viewRect[1] = 0.0f;
        refdef.viewRect[2] = float(refdef.width);
        refdef.viewRect[3] = float(refdef.height);
        refdef.secondaryView = 0;
    }
    // Built after the rectangle is set, so the effects camera describes the view that is actually
    // rendered.
    const FxCameraParams camera = FX_GetCameraParams(&cgameGlob->refdef, R_DpvsGetFarDist());
    FX_SetNextExtraCamera(localClientNum, &camera);
    // The camera index counts for quarter views alone; any other mode passes 0.
    const GfxExtraCamParms parms{uint8_t(mode.mode == R_EXTRACAM_RENDER_QUARTER ? mode.cameraIndex : 0),
                                 uint32_t(mode.mode)};
    CG_SubmitExtraCamFrame(localClientNum, parms);
    return 1;
}

// Keeps the client current without a picture: snapshots, input, prediction and player events run
// in the same order as in the drawn frame, while entities, view and effects are left out. Returns
// 0 while loading or without an active next snapshot.
int CG_UpdateWithoutDraw(int localClientNum, int serverTime, int demoType, int renderScreen)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    AdvanceClock(cgameGlob, serverTime);
    cgameGlob->demoType = demoType;
    cgameGlob->renderScreen = renderScreen;
    // The same clamp as in the drawn frame, without rewinding the effects.
    if (cgameGlob->frametime < 0) {
        cgameGlob->frametime = 0;
        cgameGlob->oldTime = cgameGlob->time;
    }
    cgameGlob->refdef.frameTime = cgameGlob->frametime;
    if (cgameGlob->isLoading)
        return 0;
    SharedGameScope shared(cgameGlob);
    CG_ProcessSnapshots(localClientNum);
    if (!NextSnapActive(cgameGlob))
        return 0;
    IN_Frame(localClientNum);
    CG_UpdatePredictedPlayer(localClientNum);
    CG_TransitionPlayerState(localClientNum, &cgameGlob->predictedPlayerState, &cgameGlob->lastPredicted.transition);
    // A frame that is not drawn keeps no last prediction; its events still count as played.
    CG_StorePlayerStateTransition(&cgameGlob->predictedPlayerState, &cgameGlob->lastPredicted.transition);
    return 1;
}

// Copies where and how the view looks: rectangle, field of view, origin and axes. Other fields of
// the target, such as its times, stay as the caller set them.
void CG_CopyViewPlacement(const cg_refdef_t &view, refdef_t *refdef)
{
    refdef->x = view.x;
    refdef->y = view.y;
    refdef->width = view.width;
    refdef->height = view.height;
    refdef->tanHalfFovX = view.tanHalfFovX;
    refdef->tanHalfFovY = view.tanHalfFovY;
    Vec3Copy(view.vieworg, refdef->vieworg);
    for (int i = 0; i < 3; ++i)
        Vec3Copy(view.viewaxis[i], refdef->viewaxis[i]);
}
