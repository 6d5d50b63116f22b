/*
 * Compares a player state with saved fields of an earlier one and plays what changed: queued
 * events, the damage kick and the hit indicators. CG_StorePlayerStateTransition takes the earlier
 * fields, so it has to run before that state is replaced; CG_TransitionPlayerState then compares,
 * giving damage feedback first and events second. CG_Respawn instead resets the per-life view,
 * weapon and damage state from the current snapshot. The results are kept in the local client's
 * CgameGlobals, and events run on its predictedPlayerEntity.
 */
#include "cgame/cg_playerstate.h"

#include <cmath>

#include "bgame/bg_events.h"
#include "bgame/bg_perks.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "bgame/bg_weapon_state.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_weapon_sounds.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event.h"
#include "cgame/cg_main.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_cgame.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"

namespace {

constexpr int kShowEventsChannel = 27;
// An old sequence more than this far ahead of the new one is taken as a wrap at 256; a smaller
// lead means that prediction ran ahead. With old 254 and new 2, 254 is above 66, so old becomes -2
// and the four events -2 to 1 are new.
constexpr int kWrapSlack = 64;
constexpr int kPerkBulletFlinch = 5;
constexpr int kProfileSpectateThirdPerson = 65;
constexpr int kSettingDisableThirdPersonSpectating = 8;
// The factor is 360/255, so a byte of 255 is a full turn and 64 is about 90.4 degrees.
constexpr float kByteToDegrees = 360.0f * 0.003921569f;

void RunEvent(int localClientNum, CgameGlobals *cgameGlob, int event, uint32_t parm)
{
    centity_t *cent = &cgameGlob->predictedPlayerEntity;
    // CG_EntityEvent is passed no parameter, so the value has to be on the entity before the call.
    cent->nextState.eventParm = static_cast<int32_t>(parm);
    CG_EntityEvent(localClientNum, cent, event);
}

// The format must take, in this order, three integers, a string and two integers.
void ShowEvent(const char *format, const player_state_t *ps, int sequence, int stored, int event, uint32_t parm, int slot)
{
    if (CG_DvarBool("showevents", false))
        Com_Printf(kShowEventsChannel, format, ps->commandTime, sequence, stored, BG_GetEventName(event),
                   static_cast<int>(parm), slot);
}

void NotifyLevel(int localClientNum, const char *name)
{
    // Leaving before Scr_AddInt means no argument is pushed for a notify that will not be sent.
    if (!Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
    Scr_NotifyLevelClient(localClientNum, SL_GetString(name, 0));
}

} // namespace

void CG_ClearPlayerStateTransition(PlayerStateTransition *transition)
{
    *transition = PlayerStateTransition{};
}

void CG_StorePlayerStateTransition(const player_state_t *ps, PlayerStateTransition *transition)
{
    transition->otherFlags = ps->otherFlags;
    transition->damageEvent = ps->damageEvent;
    transition->predictableEventSequence = ps->predictableEventSequence;
    transition->predictableEventSequenceOld = ps->predictableEventSequenceOld;
    transition->unpredictableEventSequence = ps->unpredictableEventSequence;
    transition->unpredictableEventSequenceOld = ps->unpredictableEventSequenceOld;
    // Only the event numbers are kept, not their parameters, so a slot whose parameter alone
    // changed counts as unchanged later.
    for (int i = 0; i < 4; ++i) {
        transition->predictableEvents[i] = ps->predictableEvents[i];
        transition->unpredictableEvents[i] = ps->unpredictableEvents[i];
    }
}

void CG_TransitionPlayerState(int localClientNum, const player_state_t *ps, const PlayerStateTransition *transition)
{
    // The test is for a difference, not an increase, so a counter that wraps still registers. A
    // change with a damageCount of zero gives no feedback.
    if (ps->damageEvent != transition->damageEvent && ps->damageCount)
        CG_DamageFeedback(localClientNum, ps->damageYaw, ps->damagePitch, ps->damageCount);
    CG_CheckPlayerstateEvents(ps, localClientNum, transition);
}

void CG_CheckPlayerstateEvents(const player_state_t *ps, int localClientNum, const PlayerStateTransition *transition)
{
    if (Demo_IsPlaying() && (Demo_IsThirdPersonCamera() || Demo_IsFreeCamera()))
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // The ring of the player state is read once; the events may change nothing of it.
    const player_state_t state = *ps;

    const int sequence = state.predictableEventSequence;
    int old = transition->predictableEventSequence;
    if (old > sequence + kWrapSlack)
        old -= 256;
    // The ring holds four events, so only the last four sequence numbers can still be read. After
    // a wrap i may be negative, but the slot stays right because 256 is a multiple of 4: -2 & 3
    // and 254 & 3 are both 2.
    for (int i = sequence - 4; i < sequence; ++i) {
        const int slot = i & 3;
        const int event = state.predictableEvents[slot];
        const uint32_t parm = state.predictableEventParms[slot];
        // With sequence 10 and old 8, events 8 and 9 are new and play, while 6 and 7 play only if
        // their slot differs from the stored ring. The lower bound of the second test keeps the
        // comparison to slots that the stored ring still held for the same sequence number.
        if (i >= old) {
            RunEvent(localClientNum, cgameGlob, event, parm);
            ShowEvent("processed predicted event svt %5d -> %5d/%5d: num = %20s parm %d, index %d\n", &state, sequence,
                      transition->predictableEventSequence, event, parm, slot);
        } else if (i > old - 4 && event != transition->predictableEvents[slot]) {
            // The server's state holds another event where prediction had one: play it too.
            RunEvent(localClientNum, cgameGlob, event, parm);
            ShowEvent("processed unanticipated predicted event svt %5d -> %5d/%5d: num = %20s parm %d, index %d\n",
                      &state, sequence, transition->predictableEventSequence, event, parm, slot);
        }
    }

    const int unpredicted = state.unpredictableEventSequence;
    int oldUnpredicted = transition->unpredictableEventSequence;
    if (oldUnpredicted > unpredicted + kWrapSlack)
        oldUnpredicted -= 256;
    // Nothing is compared with the stored ring here: equal sequences play nothing, and a server
    // event runs on its sequence number alone.
    for (int i = oldUnpredicted; i < unpredicted; ++i) {
        const int slot = i & 3;
        RunEvent(localClientNum, cgameGlob, state.unpredictableEvents[slot], state.unpredictableEventParms[slot]);
        ShowEvent("processed unpredicted event svt %5d -> %5d/%5d: num = %20s parm %d, index %d\n", &state,
                  unpredicted, transition->unpredictableEventSequence, state.unpredictableEvents[slot],
                  state.unpredictableEventParms[slot], slot);
    }
}

void CG_DamageFeedback(int localClientNum, int yawByte, int pitchByte, int damage)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    float kick = CG_DvarFloat("bg_viewKickScale", 0.0f) * static_cast<float>(damage);
    // This keeps the scaled damage before the perk reduction and the limits below, so it can
    // differ from the kick that drives roll and pitch.
    cgameGlob->v_dmg_kick = kick;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (((ps.perks[kPerkBulletFlinch / 32] >> (kPerkBulletFlinch % 32)) & 1) ||
        BG_WeaponHasPerk(BG_GetViewmodelWeapon(&ps), kPerkBulletFlinch))
        kick *= CG_DvarFloat("perk_damageKickReduction", 1.0f);
    const float kickMin = CG_DvarFloat("bg_viewKickMin", kick);
    const float kickMax = CG_DvarFloat("bg_viewKickMax", kick);
    // The limits come after the perk reduction, so the minimum still holds for a reduced kick: 2
    // with a minimum of 5 becomes 5.
    if (kick < kickMin)
        kick = kickMin;
    else if (kick > kickMax)
        kick = kickMax;
    const int serverTime = cgameGlob->snap ? cgameGlob->snap->serverTime : cgameGlob->time;
    // Both bytes at 255 mean damage without a direction: the view only pitches, and no indicator
    // is used.
    if (yawByte == 255 && pitchByte == 255) {
        cgameGlob->v_dmg_roll = 0.0f;
        cgameGlob->v_dmg_pitch = -kick;
    } else {
        const float yaw = static_cast<float>(yawByte) * kByteToDegrees;
        const float pitch = static_cast<float>(pitchByte) * kByteToDegrees;
        const vec3_t angles = {pitch, yaw, 0.0f};
        vec3_t dir;
        AnglesToVectors(angles, dir, nullptr, nullptr);
        // The hit direction is split along the view's axes. A direction straight along the first
        // axis gives front 1 and side 0, so the whole kick goes to pitch and none to roll.
        const float front = Vec3Dot(dir, cgameGlob->refdef.viewaxis[0]);
        const float side = Vec3Dot(dir, cgameGlob->refdef.viewaxis[1]);
        if (yawByte || pitchByte) {
            cgameGlob->v_dmg_roll = -(side * kick);
            cgameGlob->v_dmg_pitch = front * kick;
        }
        // The indicator with the earliest start time is reused; on a tie the lowest index wins.
        int slot = 0;
        for (int i = 1; i < CG_DAMAGE_INDICATORS; ++i) {
            if (cgameGlob->damageIndicators[i].startTime < cgameGlob->damageIndicators[slot].startTime)
                slot = i;
        }
        cg_damage_indicator_t &indicator = cgameGlob->damageIndicators[slot];
        indicator.startTime = serverTime;
        indicator.duration = CG_DvarInt("cg_hudDamageIconTime", 0);
        // A draw between 0 and 1 moves the yaw by at most 10 degrees either way. That can leave
        // the circle, as 355 plus 8 does, hence the normalization to 3.
        indicator.yaw = AngleNormalize360(yaw + (RandomFloat() - 0.5f) * 20.0f);
    }
    // This is an end time on the client clock, whereas lastDamageTime and the indicators use the
    // snapshot's server time when there is one. Don't compare them directly.
    cgameGlob->damageTime = cgameGlob->time + 500;
    cgameGlob->lastDamageTime = serverTime;
    CG_MenuShowNotify(localClientNum, 0);
}

void CG_Respawn(int localClientNum, bool keepEventHistory)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && cgameGlob->snap);
    // The event history is settled before predictedPlayerState is overwritten below, while the
    // state before the respawn is still there.
    if (keepEventHistory) {
        // Only events newer than the state before the respawn play.
        CG_SaveLastPredicted(localClientNum);
    } else {
        CG_ClearLastPredicted(localClientNum);
    }
    cgameGlob->predictedPlayerState = cgameGlob->snap->ps;
    // A reference to the state just copied, so the off-hand weapon read through it is the
    // snapshot's.
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    cgameGlob->respawnTime = cgameGlob->time;
    cgameGlob->lastOffhandWeapon = ps.offHandWeapon;
    Vec3Clear(cgameGlob->kickAngles);
    Vec3Clear(cgameGlob->kickAVel);
    cgameGlob->bobCycle = 0.0f;
    cgameGlob->xyspeed = 0.0f;
    cgameGlob->zoomingIn = 0;
    cgameGlob->v_dmg_pitch = 0.0f;
    cgameGlob->v_dmg_roll = 0.0f;
    cgameGlob->v_dmg_kick = 0.0f;
    cgameGlob->damageTime = 0;
    for (cg_damage_indicator_t &indicator : cgameGlob->damageIndicators)
        indicator = cg_damage_indicator_t{};
    cgameGlob->lastDamageTime = 0;
    // The view weapon starts again from the new player's view.
    cgameGlob->weaponView = weaponViewState_t{};
    cgameGlob->viewOffsetIdleFactor = 1.0f;
    cgameGlob->weaponIdleClock = 0.0f;
    cgameGlob->adsFracCopy = 0.0f;
    cgameGlob->aimingIn = 0;
    // A landing of the last life does not dip the new one's weapon or view.
    cgameGlob->landChange = 0.0f;
    cgameGlob->landTime = 0;

    CG_ClearCameraShakes(localClientNum);
    CL_SetStance(localClientNum, 0);
    CL_SetADSToggled(localClientNum, false);
    // The equipped off-hand is the selected one; its selection shows the off-hand HUD.
    CG_SetOffhandSelection(localClientNum, ps.offHandWeapon);
    // The weapon code's per-life state is the held breath.
    CG_ResetHoldBreath(localClientNum);
    CG_ResetViewEffects(localClientNum);

    bool thirdPerson = false;
    // Third person needs one of these two flag bits, the profile's wish and a gametype that does
    // not disable it. In every other case the respawn puts the view back to first person.
    if (cgameGlob->snap->ps.otherFlags & ((1 << 1) | (1 << 3))) {
        const bool wanted = GamerProfile_GetBool(kProfileSpectateThirdPerson, localClientNum);
        if (!Com_GametypeSettings_GetSetting(kSettingDisableThirdPersonSpectating))
            thirdPerson = wanted;
    }
    CG_SetThirdPerson(localClientNum, thirdPerson);

    const int self = cgameGlob->clientNum;
    // A client number out of range counts as team 0 rather than indexing past clientinfo.
    const int team = self >= 0 && self < CG_MAX_CLIENTS ? cgameGlob->clientinfo[self].team : 0;
    // Scripts get "team_changed" before "respawn", and only when the team differs from the one
    // stored at the previous respawn.
    if (team != cgameGlob->lastRespawnTeam)
        NotifyLevel(localClientNum, "team_changed");
    cgameGlob->lastRespawnTeam = team;
    NotifyLevel(localClientNum, "respawn");
}

// Not only a print: it first sets the client's view angles to zero, so calling it turns the view.
void CL_DebugPrintViewAngles(int localClientNum)
{
    const vec3_t angles = {0.0f, 0.0f, 0.0f};
    CL_SetViewAngles(localClientNum, angles);
    Com_Printf(0, "CL_SetViewAngles: %3.0f %3.0f %3.0f\n", angles[0], angles[1], angles[2]);
}
