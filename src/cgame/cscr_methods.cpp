/*
 * Resolves the methods that client scripts call on entities, from a script name to a native
 * handler, and supplies the helpers that turn a handler's self reference and client arguments into
 * game objects. Two static tables pair names with argument limits and handlers; CScr_GetMethod
 * searches the common one first, then the multiplayer one. Handlers that need the entity call
 * CScr_GetSelf, which raises the script error itself, so on null they just return. A few small
 * handlers are defined here too: entity numbers, type tests, stance and the compass scramblers,
 * the last sharing the radar state of one local client.
 */
#include "cgame/cscr_methods.h"

#include <cmath>

#include "bgame/bg_pmove.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_anim.h"
#include "cgame/cscr_debug.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_appearance.h"
#include "cgame/cscr_filters.h"
#include "cgame/cscr_queries.h"
#include "cgame/cscr_triggers.h"
#include "cgame/cscr_lights.h"
#include "cgame/cscr_mixers.h"
#include "cgame/cscr_movers.h"
#include "cgame/cscr_mp_clientfields.h"
#include "cgame/cscr_mp_fx.h"
#include "cgame/cscr_mp_queries.h"
#include "cgame/cscr_mp_radar.h"
#include "cgame/cscr_vehicle.h"
#include "cgame/cscr_sound.h"
#include "cgame_mp/cg_compass_icons.h"
#include "client/client.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/com_localclients.h"

namespace {

// Arguments, results and errors must go to the same script instance, so the calls here that take
// one pass this constant.
constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;

// getentnum: the number of self (developer only; self is not resolved).
void CScr_GetEntNum(scr_entref_t entref)
{
    // The number is returned as the reference carries it, with no check of class or range, so a
    // result here does not prove that the entity can be resolved.
    Scr_AddInt(kInst, entref.entnum);
}

// getentitynumber: the entity's number; for the local player that of the predicted state.
void CScr_GetEntityNumber(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(entref.client);
    // CScr_GetSelf returns this very object for the local player, so comparing addresses is enough
    // to recognise it. The number then comes from the predicted player state and not from the
    // entity's nextState.
    if (cgameGlob && cent == &cgameGlob->predictedPlayerEntity) {
        Scr_AddInt(kInst, cgameGlob->predictedPlayerState.clientNum);
        return;
    }
    Scr_AddInt(kInst, cent->nextState.number);
}

// Shared by the type tests. When self does not resolve, no value is added, because CScr_GetSelf
// has already raised the error or found no entity.
void AddTypeIs(scr_entref_t entref, int eType)
{
    if (const centity_t *cent = CScr_GetSelf(entref))
        Scr_AddBool(kInst, cent->nextState.eType == eType);
}

void CScr_IsPlayer(scr_entref_t entref)
{
    AddTypeIs(entref, ET_PLAYER);
}

// True for ET_ACTOR alone; a player entity gives false here, just as an actor gives false in
// CScr_IsPlayer.
void CScr_IsAI(scr_entref_t entref)
{
    AddTypeIs(entref, ET_ACTOR);
}

// getstance(local client): the local player's predicted stance.
void CScr_GetStance(scr_entref_t)
{
    // The player is chosen by the argument and not by self, whose reference is ignored. A bad or
    // absent client has already raised its error in the helper, so the handler returns without a
    // second one.
    const int localClientNum = CScr_GetLocalClientInGameArg(0);
    if (localClientNum < 0)
        return;
    // The stance is read from prediction. Without a predicted state the handler returns and adds
    // no string.
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    if (!ps)
        return;
    // Prone is tested first, so a state with both flags set reports "prone". With neither flag set
    // the player counts as standing.
    if (ps->pm_flags & PMF_PRONE)
        Scr_AddString(kInst, "prone");
    else if (ps->pm_flags & PMF_DUCKED)
        Scr_AddString(kInst, "crouch");
    else
        Scr_AddString(kInst, "stand");
}

// The scrambler methods act on the compass of self's local client.
bool ScramblerClient(scr_entref_t entref, int *localClientNum)
{
    // Looks at the client of the reference alone, not at its class or entity number. Failure
    // raises no script error: the setters then do nothing and the getters add no value. The output
    // is written just on success, so callers must test the result before using their uninitialised
    // local.
    if (entref.client >= MAX_LOCAL_CLIENTS || !CG_GetLocalClientGlobals(entref.client))
        return false;
    *localClientNum = entref.client;
    return true;
}

// The amount is read and checked before the client is looked up, so a bad number raises an error
// even when the client has no globals.
void CScr_SetEnemyScramblerAmount(scr_entref_t entref)
{
    const float amount = Scr_GetFloat(kInst, 0);
    // The range test is written as a negation so that NaN is refused too: both comparisons are
    // false for it, while a test for "below 0 or above 1" would let it through. The ends 0 and 1
    // are accepted.
    if (!(amount >= 0.0f && amount <= 1.0f)) {
        Scr_Error(kInst, "float value must be between 0 and 1", false);
        return;
    }
    int localClientNum;
    if (ScramblerClient(entref, &localClientNum))
        CG_CompassGetRadarState(localClientNum)->enemyScramblerAmount = amount;
}

// Returns the same field that CScr_SetEnemyScramblerAmount writes, so a script reads back the
// amount it set as long as nothing else has changed it.
void CScr_GetEnemyScramblerAmount(scr_entref_t entref)
{
    int localClientNum;
    if (ScramblerClient(entref, &localClientNum))
        Scr_AddFloat(kInst, CG_CompassGetRadarState(localClientNum)->enemyScramblerAmount);
}

// Turns the amount into a yes or no with a small threshold, so a nearly faded value counts as
// clear: 0.005 gives false and 0.02 gives true.
void CScr_IsScrambled(scr_entref_t entref)
{
    int localClientNum;
    if (ScramblerClient(entref, &localClientNum))
        Scr_AddBool(kInst, CG_CompassGetRadarState(localClientNum)->enemyScramblerAmount > 0.01f);
}

// The id is the script's own handle for this scrambler: CScr_RemoveFriendlyScrambler hands the
// same kind of number to the compass to take one away. It is passed on here without a range check.
void CScr_AddFriendlyScrambler(scr_entref_t entref)
{
    const float x = Scr_GetFloat(kInst, 0);
    const float y = Scr_GetFloat(kInst, 1);
    const int id = Scr_GetInt(kInst, 2);
    // An infinite or NaN coordinate is stopped here, before it can reach the compass and spoil the
    // positions computed from it.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        Scr_Error(kInst, "addfriendlyscrambler: the position must be finite", false);
        return;
    }
    int localClientNum;
    if (ScramblerClient(entref, &localClientNum))
        CG_CompassAddFriendlyScrambler(localClientNum, x, y, id);
}

void CScr_RemoveFriendlyScrambler(scr_entref_t entref)
{
    // The id goes to the compass as given; this handler does not check that a scrambler with that
    // id was added.
    const int id = Scr_GetInt(kInst, 0);
    int localClientNum;
    if (ScramblerClient(entref, &localClientNum))
        CG_CompassRemoveFriendlyScrambler(localClientNum, id);
}

void CScr_RemoveAllFriendlyScramblers(scr_entref_t entref)
{
    // Takes no id and acts on self's local client alone, so the scramblers of another client are
    // not touched by this call.
    int localClientNum;
    if (ScramblerClient(entref, &localClientNum))
        CG_CompassRemoveAllFriendlyScramblers(localClientNum);
}

void CScr_SetNearestEnemyScrambler(scr_entref_t entref)
{
    const scr_entref_t scrambler = Scr_GetEntityRef(kInst, 0);
    // The class is tested before entnum is used, since a reference of another class numbers
    // something other than entities. Only that number is passed on; the compass is picked by the
    // client of self and not by the client of the argument.
    if (scrambler.classnum != CLASS_NUM_ENTITY) {
        Scr_ParamError(kInst, 0, "setnearestenemyscrambler: not an entity");
        return;
    }
    int localClientNum;
    if (ScramblerClient(entref, &localClientNum))
        CG_CompassSetNearestEnemyScrambler(localClientNum, scrambler.entnum);
}

void CScr_ClearNearestEnemyScrambler(scr_entref_t entref)
{
    // The counterpart of CScr_SetNearestEnemyScrambler; it needs no entity because the setter
    // hands over a single entity number per call.
    int localClientNum;
    if (ScramblerClient(entref, &localClientNum))
        CG_CompassClearNearestEnemyScrambler(localClientNum);
}

// The largest 32-bit int, used as a maximum argument count that a call will not reach. In a table
// row the two numbers before the handler are the minimum and maximum counts: "linkto" takes 1 to 4
// arguments, "setlightfovrange" 1 or 2, and "print" 1 or more. These limits must agree with the
// handler, which reads its arguments by index; one with an optional argument, such as
// CScr_SetLightFovRange, asks for the number passed.
constexpr int kUnlimited = 0x7FFFFFFF;

// Common methods.
const CScrBuiltinDef s_commonMethods[] = {
    {"print", 0, 1, kUnlimited, {.method = CScr_PrintMethod}, BUILTIN_DEVELOPER_ONLY},
    {"delete", 0, 0, 0, {.method = CScr_DeleteMethod}, BUILTIN_ANY},
    {"forcedelete", 0, 0, 0, {.method = CScr_ForceDeleteMethod}, BUILTIN_ANY},
    {"earthquake", 0, 4, 4, {.method = CScr_Earthquake}, BUILTIN_ANY},
    {"playsound", 0, 2, 4, {.method = CScr_PlaySoundMethod}, BUILTIN_ANY},
    {"playloopsound", 0, 1, 2, {.method = CScr_PlayLoopSoundMethod}, BUILTIN_ANY},
    {"stoploopsound", 0, 0, 1, {.method = CScr_StopLoopSoundMethod}, BUILTIN_ANY},
    {"isplayingloopsound", 0, 0, 0, {.method = CScr_IsPlayingLoopSoundMethod}, BUILTIN_ANY},
    {"setsoundentcontext", 0, 2, 2, {.method = CScr_SetSoundEntContextMethod}, BUILTIN_ANY},
    {"setloopstate", 0, 3, 5, {.method = CScr_SetLoopStateMethod}, BUILTIN_ANY},
    {"makelight", 0, 1, 1, {.method = CScr_MakeLight}, BUILTIN_ANY},
    {"getlightcolor", 0, 0, 0, {.method = CScr_GetLightColor}, BUILTIN_ANY},
    {"setlightcolor", 0, 1, 1, {.method = CScr_SetLightColor}, BUILTIN_ANY},
    {"getlightintensity", 0, 0, 0, {.method = CScr_GetLightIntensity}, BUILTIN_ANY},
    {"setlightintensity", 0, 1, 1, {.method = CScr_SetLightIntensity}, BUILTIN_ANY},
    {"getlightradius", 0, 0, 0, {.method = CScr_GetLightRadius}, BUILTIN_ANY},
    {"setlightradius", 0, 1, 1, {.method = CScr_SetLightRadius}, BUILTIN_ANY},
    {"getlightfovinner", 0, 0, 0, {.method = CScr_GetLightFovInner}, BUILTIN_ANY},
    {"getlightfovouter", 0, 0, 0, {.method = CScr_GetLightFovOuter}, BUILTIN_ANY},
    {"setlightfovrange", 0, 1, 2, {.method = CScr_SetLightFovRange}, BUILTIN_ANY},
    {"getlightexponent", 0, 0, 0, {.method = CScr_GetLightExponent}, BUILTIN_ANY},
    {"setlightexponent", 0, 1, 1, {.method = CScr_SetLightExponent}, BUILTIN_ANY},
    {"makelightslave", 0, 1, 1, {.method = CScr_MakeLightSlave}, BUILTIN_ANY},
    {"makemixerlight", 0, 1, 1, {.method = CScr_MakeMixerLight}, BUILTIN_ANY},
    {"activatemixer", 0, 0, 0, {.method = CScr_ActivateMixer}, BUILTIN_ANY},
    {"setmixerlightbehavior", 0, 2, 2, {.method = CScr_SetMixerLightBehavior}, BUILTIN_ANY},
    {"setmixerbehavior", 0, 1, 1, {.method = CScr_SetMixerBehavior}, BUILTIN_ANY},
    {"setmixerexploderid", 0, 1, 1, {.method = CScr_SetMixerExploderId}, BUILTIN_ANY},
    {"setmixerlightparam", 0, 3, 3, {.method = CScr_SetMixerLightParam}, BUILTIN_ANY},
    {"setmixerparam", 0, 2, 2, {.method = CScr_SetMixerParam}, BUILTIN_ANY},
    {"setmixerl2rrampspeed", 0, 1, 1, {.method = CScr_SetMixerL2RRampSpeed}, BUILTIN_ANY},
    {"setmixerr2lrampspeed", 0, 1, 1, {.method = CScr_SetMixerR2LRampSpeed}, BUILTIN_ANY},
    {"setmixerlightintensity", 0, 2, 2, {.method = CScr_SetMixerLightIntensityMethod}, BUILTIN_ANY},
    {"setmixerlightcolor", 0, 2, 2, {.method = CScr_SetMixerLightColor}, BUILTIN_ANY},
    {"setmixerlightexponent", 0, 2, 2, {.method = CScr_SetMixerLightExponent}, BUILTIN_ANY},
    {"setmixerlightradius", 0, 2, 2, {.method = CScr_SetMixerLightRadius}, BUILTIN_ANY},
    {"setmixerlightfovrange", 0, 2, 3, {.method = CScr_SetMixerLightFovRange}, BUILTIN_ANY},
    {"setmixerlightrotatetime", 0, 1, 1, {.method = CScr_SetMixerLightRotateTime}, BUILTIN_ANY},
    {"setmixerspinmodels", 0, 3, 5, {.method = CScr_SetMixerSpinModels}, BUILTIN_ANY},
    {"setmixerlightmodels", 0, 3, 3, {.method = CScr_SetMixerLightModels}, BUILTIN_ANY},
    {"getentnum", 0, 0, 0, {.method = CScr_GetEntNum}, BUILTIN_DEVELOPER_ONLY},
    {"getentitynumber", 0, 0, 0, {.method = CScr_GetEntityNumber}, BUILTIN_ANY},
    {"setmodel", 0, 1, 1, {.method = CScr_SetModel}, BUILTIN_ANY},
    {"setscale", 0, 1, 1, {.method = CScr_SetScale}, BUILTIN_ANY},
    {"settargethighlight", 0, 0, kUnlimited, {.method = CScr_EmptyMethod}, BUILTIN_ANY},
    {"attach", 0, 1, 2, {.method = CScr_Attach}, BUILTIN_ANY},
    {"istouching", 0, 1, 1, {.method = CScr_IsTouching}, BUILTIN_ANY},
    {"isalive", 0, 0, 0, {.method = CScr_IsAliveMethod}, BUILTIN_ANY},
    {"getspeed", 0, 0, 0, {.method = CScr_GetSpeed}, BUILTIN_ANY},
    {"getvelocity", 0, 0, 0, {.method = CScr_GetVelocity}, BUILTIN_ANY},
    {"underwater", 0, 0, 0, {.method = CScr_Underwater}, BUILTIN_ANY},
    {"isplayer", 0, 0, 0, {.method = CScr_IsPlayer}, BUILTIN_ANY},
    {"islocalplayer", 0, 0, 0, {.method = CScr_IsLocalPlayer}, BUILTIN_ANY},
    {"isai", 0, 0, 0, {.method = CScr_IsAI}, BUILTIN_ANY},
    {"hasdobj", 0, 1, 1, {.method = CScr_HasDObj}, BUILTIN_ANY},
    {"setcompassicon", 0, 1, 1, {.method = CScr_SetCompassIconMethod}, BUILTIN_ANY},
    {"launchragdoll", 0, 1, 1, {.method = CScr_LaunchRagdoll}, BUILTIN_ANY},
    {"show", 0, 0, 0, {.method = CScr_Show}, BUILTIN_ANY},
    {"hide", 0, 0, 0, {.method = CScr_Hide}, BUILTIN_ANY},
    {"setmaterialoverride", 0, 1, 1, {.method = CScr_SetMaterialOverride}, BUILTIN_ANY},
    {"clearmaterialoverride", 0, 0, 0, {.method = CScr_ClearMaterialOverride}, BUILTIN_ANY},
    {"setsteptriggersound", 0, 1, 1, {.method = CScr_SetStepTriggerSound}, BUILTIN_ANY},
    {"clearsteptriggersound", 0, 0, 0, {.method = CScr_ClearStepTriggerSound}, BUILTIN_ANY},
    {"getmovementtype", 0, 0, 0, {.method = CScr_GetMovementType}, BUILTIN_ANY},
    {"isinsideheightlock", 0, 0, 0, {.method = CScr_IsInsideHeightLock}, BUILTIN_ANY},
    {"isgrenadedud", 0, 0, 0, {.method = CScr_IsGrenadeDud}, BUILTIN_ANY},
    {"getcharacterindex", 0, 0, 0, {.method = CScr_GetCharacterIndex}, BUILTIN_ANY},
    {"linkto", 0, 1, 4, {.method = CScr_LinkToMethod}, BUILTIN_ANY},
    {"unlink", 0, 0, 0, {.method = CScr_UnlinkMethod}, BUILTIN_ANY},
    {"islocalplayerviewlinked", 0, 1, 1, {.method = CScr_IsLocalPlayerViewLinked}, BUILTIN_ANY},
    {"getthrottle", 0, 0, 0, {.method = CScr_GetThrottle}, BUILTIN_ANY},
    {"getbrake", 0, 0, 0, {.method = CScr_GetBrake}, BUILTIN_ANY},
    {"getmaxspeed", 0, 0, 0, {.method = CScr_GetMaxSpeed}, BUILTIN_ANY},
    {"getsteering", 0, 0, 0, {.method = CScr_GetSteering}, BUILTIN_ANY},
    {"getmaxreversespeed", 0, 0, 0, {.method = CScr_GetMaxReverseSpeed}, BUILTIN_ANY},
    {"islocalclientdriver", 0, 1, 1, {.method = CScr_IsLocalClientDriver}, BUILTIN_ANY},
    {"getlocalclientdriver", 0, 0, 0, {.method = CScr_GetLocalClientDriver}, BUILTIN_ANY},
    {"getwheelsurface", 0, 1, 1, {.method = CScr_GetWheelSurface}, BUILTIN_ANY},
    {"ispeelingout", 0, 0, 0, {.method = CScr_IsPeelingOut}, BUILTIN_ANY},
    {"iswheelsliding", 0, 1, 1, {.method = CScr_IsWheelSliding}, BUILTIN_ANY},
    {"iswheelcolliding", 0, 1, 1, {.method = CScr_IsWheelColliding}, BUILTIN_ANY},
    {"getlocalgunnerangles", 0, 1, 1, {.method = CScr_GetLocalGunnerAngles}, BUILTIN_ANY},
    {"setstunned", 0, 1, 1, {.method = CScr_SetStunned}, BUILTIN_ANY},
    {"isdriving", 0, 1, 1, {.method = CScr_IsDriving}, BUILTIN_ANY},
    {"rotatepitch", 0, 2, 4, {.method = CScr_RotatePitch}, BUILTIN_ANY},
    {"rotateyaw", 0, 2, 4, {.method = CScr_RotateYaw}, BUILTIN_ANY},
    {"rotateroll", 0, 2, 4, {.method = CScr_RotateRoll}, BUILTIN_ANY},
    {"rotateto", 0, 2, 4, {.method = CScr_RotateTo}, BUILTIN_ANY},
    {"moveto", 0, 2, 4, {.method = CScr_MoveTo}, BUILTIN_ANY},
    {"movegravity", 0, 2, 2, {.method = CScr_MoveGravity}, BUILTIN_ANY},
    {"movex", 0, 2, 4, {.method = CScr_MoveX}, BUILTIN_ANY},
    {"movey", 0, 2, 4, {.method = CScr_MoveY}, BUILTIN_ANY},
    {"movez", 0, 2, 4, {.method = CScr_MoveZ}, BUILTIN_ANY},
    {"rotatevelocity", 0, 2, 4, {.method = CScr_RotateVelocity}, BUILTIN_ANY},
    {"playrumbleonentity", 0, 2, 2, {.method = CScr_PlayRumbleOnEntity}, BUILTIN_ANY},
    {"playrumblelooponentity", 0, 2, 2, {.method = CScr_PlayRumbleLoopOnEntity}, BUILTIN_ANY},
    {"stoprumble", 0, 2, 2, {.method = CScr_StopRumble}, BUILTIN_ANY},
    {"startpoisoning", 0, 0, 0, {.method = CScr_StartPoisoning}, BUILTIN_ANY},
    {"stoppoisoning", 0, 0, 0, {.method = CScr_StopPoisoning}, BUILTIN_ANY},
    {"ispoisoned", 0, 0, 0, {.method = CScr_IsPoisoned}, BUILTIN_ANY},
    {"issplitscreenhost", 0, 0, 0, {.method = CScr_IsSplitscreenHostMethod}, BUILTIN_ANY},
    {"setwatchstyle", 0, 0, kUnlimited, {.method = CScr_EmptyMethod}, BUILTIN_ANY},
    {"getstance", 0, 1, 1, {.method = CScr_GetStance}, BUILTIN_ANY},
    {"getweaponposfrac", 0, 1, 1, {.method = CScr_GetWeaponPosFrac}, BUILTIN_ANY},
    {"getcontrollertype", 0, 0, kUnlimited, {.method = CScr_EmptyMethod}, BUILTIN_ANY},
    {"getwiiuremotepointerposition", 0, 0, kUnlimited, {.method = CScr_EmptyMethod}, BUILTIN_ANY},
    {"islocalplayerweaponviewonlylinked", 0, 0, 0, {.method = CScr_IsLocalPlayerWeaponViewOnlyLinked}, BUILTIN_ANY},
    {"getcampos", 0, 0, 0, {.method = CScr_GetCamPos}, BUILTIN_ANY},
    {"getcamangles", 0, 0, 0, {.method = CScr_GetCamAngles}, BUILTIN_ANY},
    {"useanimtree", 0, 1, 1, {.method = CScr_UseAnimTree}, BUILTIN_ANY},
    {"hasanimtree", 0, 0, 0, {.method = CScr_HasAnimTree}, BUILTIN_ANY},
    {"clearanim", 0, 2, 2, {.method = CScr_ClearAnim}, BUILTIN_ANY},
    {"clearanimlimited", 0, 2, 2, {.method = CScr_ClearAnimLimited}, BUILTIN_ANY},
    {"setanim", 0, 1, 4, {.method = CScr_SetAnim}, BUILTIN_ANY},
    {"setanimlimited", 0, 1, 4, {.method = CScr_SetAnimLimited}, BUILTIN_ANY},
    {"setanimrestart", 0, 1, 4, {.method = CScr_SetAnimRestart}, BUILTIN_ANY},
    {"setanimlimitedrestart", 0, 1, 4, {.method = CScr_SetAnimLimitedRestart}, BUILTIN_ANY},
    {"setflaggedanim", 0, 2, 5, {.method = CScr_SetFlaggedAnim}, BUILTIN_ANY},
    {"setflaggedanimlimited", 0, 2, 5, {.method = CScr_SetFlaggedAnimLimited}, BUILTIN_ANY},
    {"setflaggedanimrestart", 0, 2, 5, {.method = CScr_SetFlaggedAnimRestart}, BUILTIN_ANY},
    {"setflaggedanimlimitedrestart", 0, 2, 5, {.method = CScr_SetFlaggedAnimLimitedRestart}, BUILTIN_ANY},
    {"animscripted", 0, 1, 4, {.method = CScr_AnimScripted}, BUILTIN_ANY},
    {"animflaggedscripted", 0, 2, 5, {.method = CScr_AnimFlaggedScripted}, BUILTIN_ANY},
    {"setanimknob", 0, 1, 4, {.method = CScr_SetAnimKnob}, BUILTIN_ANY},
    {"setanimknoblimited", 0, 1, 4, {.method = CScr_SetAnimKnobLimited}, BUILTIN_ANY},
    {"setanimknobrestart", 0, 1, 4, {.method = CScr_SetAnimKnobRestart}, BUILTIN_ANY},
    {"setanimknoblimitedrestart", 0, 1, 4, {.method = CScr_SetAnimKnobLimitedRestart}, BUILTIN_ANY},
    {"setanimknoball", 0, 2, 5, {.method = CScr_SetAnimKnobAll}, BUILTIN_ANY},
    {"setanimknoballlimited", 0, 2, 5, {.method = CScr_SetAnimKnobAllLimited}, BUILTIN_ANY},
    {"setanimknoballrestart", 0, 2, 5, {.method = CScr_SetAnimKnobAllRestart}, BUILTIN_ANY},
    {"setanimknoballlimitedrestart", 0, 2, 5, {.method = CScr_SetAnimKnobAllLimitedRestart}, BUILTIN_ANY},
    {"setflaggedanimknob", 0, 2, 5, {.method = CScr_SetFlaggedAnimKnob}, BUILTIN_ANY},
    {"setflaggedanimknoblimited", 0, 2, 5, {.method = CScr_SetFlaggedAnimKnobLimited}, BUILTIN_ANY},
    {"setflaggedanimknobrestart", 0, 2, 5, {.method = CScr_SetFlaggedAnimKnobRestart}, BUILTIN_ANY},
    {"setflaggedanimknoblimitedrestart", 0, 2, 5, {.method = CScr_SetFlaggedAnimKnobLimitedRestart}, BUILTIN_ANY},
    {"setflaggedanimknoball", 0, 3, 5, {.method = CScr_SetFlaggedAnimKnobAll}, BUILTIN_ANY},
    {"setflaggedanimknoballrestart", 0, 3, 5, {.method = CScr_SetFlaggedAnimKnobAllRestart}, BUILTIN_ANY},
    {"getanimtime", 0, 1, 1, {.method = CScr_GetAnimTime}, BUILTIN_ANY},
    {"setanimtime", 0, 2, 2, {.method = CScr_SetAnimTime}, BUILTIN_ANY},
    {"getanimcurrframecount", 0, 1, 1, {.method = CScr_GetAnimCurrFrameCount}, BUILTIN_ANY},
    {"setentityanimrate", 0, 1, 1, {.method = CScr_SetEntityAnimRate}, BUILTIN_ANY},
    {"getentityanimrate", 0, 0, 0, {.method = CScr_GetEntityAnimRate}, BUILTIN_ANY},
    {"animgetchildat", 0, 2, 2, {.method = CScr_AnimGetChildAt}, BUILTIN_ANY},
    {"animgetnumchildren", 0, 1, 1, {.method = CScr_AnimGetNumChildren}, BUILTIN_ANY},
    {"map_material", 0, 2, 2, {.method = CScr_MapMaterial}, BUILTIN_ANY},
    {"set_filter_pass_material", 0, 3, 3, {.method = CScr_SetFilterPassMaterial}, BUILTIN_ANY},
    {"set_filter_pass_enabled", 0, 3, 3, {.method = CScr_SetFilterPassEnabled}, BUILTIN_ANY},
    {"set_filter_pass_quads", 0, 3, 3, {.method = CScr_SetFilterPassQuads}, BUILTIN_ANY},
    {"set_filter_pass_constant", 0, 4, 4, {.method = CScr_SetFilterPassConstant}, BUILTIN_ANY},
    {"set_filter_bit_flag", 0, 3, 3, {.method = CScr_SetFilterBitFlag}, BUILTIN_ANY},
    {"set_overlay_enabled", 0, 2, 2, {.method = CScr_SetOverlayEnabled}, BUILTIN_ANY},
    {"set_overlay_material", 0, 3, 3, {.method = CScr_SetOverlayMaterial}, BUILTIN_ANY},
    {"set_overlay_constant", 0, 3, 3, {.method = CScr_SetOverlayConstant}, BUILTIN_ANY},
    {"setinfraredvisionset", 0, 1, 1, {.method = CScr_SetInfraredVisionSet}, BUILTIN_ANY},
    {"setsonarenabled", 0, 1, 1, {.method = CScr_SetSonarEnabled}, BUILTIN_ANY},
    {"forceinfraredmaterialsstreaming", 0, 1, 1, {.method = CScr_ForceInfraredMaterialsStreaming}, BUILTIN_ANY},
    {"setambienttrigger", 0, 0, 0, {.method = CScr_SetAmbientTrigger}, BUILTIN_ANY},
    {"geteye", 0, 0, 0, {.method = CScr_GetEye}, BUILTIN_ANY},
    {"geteyeapprox", 0, 0, 0, {.method = CScr_GetEyeApprox}, BUILTIN_ANY},
    {"getlocalclientnumber", 0, 0, 0, {.method = CScr_GetLocalClientNumber}, BUILTIN_ANY},
    {"mapshaderconstant", 0, 3, 7, {.method = CScr_MapShaderConstant}, BUILTIN_ANY},
    {"setshaderconstant", 0, 6, 6, {.method = CScr_SetShaderConstant}, BUILTIN_ANY},
    {"setviewmodelrenderflag", 0, 1, 1, {.method = CScr_SetViewModelRenderFlag}, BUILTIN_ANY},
    {"cincaptureenablealpha", 0, 0, kUnlimited, {.method = CScr_EmptyMethod}, BUILTIN_ANY},
    {"cincapturedisablealpha", 0, 0, kUnlimited, {.method = CScr_EmptyMethod}, BUILTIN_ANY},
    {"setforcenotsimple", 0, 0, 0, {.method = CScr_SetForceNotSimple}, BUILTIN_ANY},
};

// Multiplayer methods. Its getstance and earthquake are never reached: the common rows win.
const CScrBuiltinDef s_mpMethods[] = {
    {"gettagorigin", 0, 1, 1, {.method = CScr_GetTagOrigin}, BUILTIN_ANY},
    {"gettagangles", 0, 1, 1, {.method = CScr_GetTagAngles}, BUILTIN_ANY},
    {"getinkillcam", 0, 1, 1, {.method = CScr_GetInKillCam}, BUILTIN_ANY},
    {"getowner", 0, 1, 1, {.method = CScr_GetOwner}, BUILTIN_ANY},
    {"setrenderinthirdpersonspectate", 0, 1, 1, {.method = CScr_SetRenderInThirdPersonSpectate}, BUILTIN_ANY},
    {"getanimstate", 0, 0, 0, {.method = CScr_GetAnimState}, BUILTIN_ANY},
    {"getanimstatecategory", 0, 0, 0, {.method = CScr_GetAnimStateCategory}, BUILTIN_ANY},
    {"getvehiclehealth", 0, 0, 0, {.method = CScr_GetVehicleHealth}, BUILTIN_ANY},
    {"gethelidamagestate", 0, 0, 0, {.method = CScr_GetHeliDamageState}, BUILTIN_ANY},
    {"isburning", 0, 0, 0, {.method = CScr_IsBurning}, BUILTIN_ANY},
    {"isremotecontrolling", 0, 0, 0, {.method = CScr_IsRemoteControlling}, BUILTIN_ANY},
    {"overridelightingorigin", 0, 1, 1, {.method = CScr_OverrideLightingOrigin}, BUILTIN_ANY},
    {"hasperk", 0, 1, 2, {.method = CScr_HasPerk}, BUILTIN_ANY},
    {"getstance", 0, 0, 0, {.method = CScr_GetStance}, BUILTIN_ANY},
    {"shellshock", 0, 3, 3, {.method = CScr_ShellShock}, BUILTIN_ANY},
    {"earthquake", 0, 4, 4, {.method = CScr_Earthquake}, BUILTIN_ANY},
    {"setenemyglobalscrambler", 0, 1, 1, {.method = CScr_SetEnemyGlobalScrambler}, BUILTIN_ANY},
    {"setenemyscrambleramount", 0, 1, 1, {.method = CScr_SetEnemyScramblerAmount}, BUILTIN_ANY},
    {"getenemyscrambleramount", 0, 0, 0, {.method = CScr_GetEnemyScramblerAmount}, BUILTIN_ANY},
    {"isscrambled", 0, 0, 0, {.method = CScr_IsScrambled}, BUILTIN_ANY},
    {"setfriendlyscrambleramount", 0, 1, 1, {.method = CScr_SetFriendlyScramblerAmount}, BUILTIN_ANY},
    {"getfriendlyscrambleramount", 0, 0, 0, {.method = CScr_GetFriendlyScramblerAmount}, BUILTIN_ANY},
    {"addfriendlyscrambler", 0, 3, 3, {.method = CScr_AddFriendlyScrambler}, BUILTIN_ANY},
    {"clearnearestenemyscrambler", 0, 0, 0, {.method = CScr_ClearNearestEnemyScrambler}, BUILTIN_ANY},
    {"setnearestenemyscrambler", 0, 1, 1, {.method = CScr_SetNearestEnemyScrambler}, BUILTIN_ANY},
    {"removefriendlyscrambler", 0, 1, 1, {.method = CScr_RemoveFriendlyScrambler}, BUILTIN_ANY},
    {"removeallfriendlyscramblers", 0, 0, 0, {.method = CScr_RemoveAllFriendlyScramblers}, BUILTIN_ANY},
    {"hastacticalmaskoverlay", 0, 0, 0, {.method = CScr_HasTacticalMaskOverlay}, BUILTIN_ANY},
    {"setblur", 0, 2, 2, {.method = CScr_SetBlur}, BUILTIN_ANY},
    {"setflagasaway", 0, 2, 2, {.method = CScr_SetFlagAsAwayMethod}, BUILTIN_ANY},
    {"getparententity", 0, 0, 0, {.method = CScr_GetParentEntity}, BUILTIN_ANY},
    {"useweaponhidetags", 0, 1, 1, {.method = CScr_UseWeaponHideTags}, BUILTIN_ANY},
    {"useweaponmodel", 0, 1, 3, {.method = CScr_UseWeaponModel}, BUILTIN_ANY},
    {"setalphafadeforname", 0, 1, 1, {.method = CScr_SetAlphaFadeForName}, BUILTIN_ANY},
    {"usealternateaimparams", 0, 0, 0, {.method = CScr_UseAlternateAimParams}, BUILTIN_ANY},
    {"clearalternateaimparams", 0, 0, 0, {.method = CScr_ClearAlternateAimParams}, BUILTIN_ANY},
    {"setphysicsgravity", 0, 1, 1, {.method = CScr_SetPhysicsGravity}, BUILTIN_ANY},
    {"clearphysicsgravity", 0, 0, 0, {.method = CScr_ClearPhysicsGravity}, BUILTIN_ANY},
    {"setmultiextracamactive", 0, 1, 1, {.method = CScr_SetMultiExtraCamActive}, BUILTIN_ANY},
    {"isextracam", 0, 1, 1, {.method = CScr_IsExtraCam}, BUILTIN_ANY},
    {"setsonarattachmentenabled", 0, 1, 1, {.method = CScr_SetSonarAttachmentEnabled}, BUILTIN_ANY},
    {"processclientfieldsasifnew", 0, 0, 0, {.method = CScr_ProcessClientFieldsAsIfNew}, BUILTIN_ANY},
    {"equipflashlight", 0, 0, 0, {.method = CScr_EquipFlashlight}, BUILTIN_ANY},
    {"removeflashlight", 0, 0, 0, {.method = CScr_RemoveFlashlight}, BUILTIN_ANY},
};

// Looks a name up in one table. The pointers go straight to Scr_FindBuiltinRow, so the developer
// mark and the argument limits come from that lookup together with the row.
BuiltinMethod FindMethod(std::span<const CScrBuiltinDef> table, const char **pName, int *developer, int *minArgs,
                         int *maxArgs)
{
    const CScrBuiltinDef *row = Scr_FindBuiltinRow(table, pName, developer, minArgs, maxArgs);
    // Reads the method member of the handler, which is why the rows of both tables fill in
    // .method. A name without a row gives null, which CScr_GetMethod takes as the signal to try
    // the next table.
    return row ? row->handler.method : nullptr;
}

} // namespace

// Does nothing and adds no result; the counterpart of CScr_EmptyMethod for a builtin that has no
// self.
void CScr_EmptyFunction()
{
}

// Stands behind names such as "settargethighlight" and "setwatchstyle", so that scripts using them
// still resolve. Their rows take from 0 to kUnlimited arguments, and since nothing is read or
// added here, a call has no effect and gives no value.
void CScr_EmptyMethod(scr_entref_t)
{
}

// Gives one table as it stands, not the two merged: the multiplayer view lacks common names such
// as "delete". The span points at a static array, so it stays valid and the caller frees nothing.
std::span<const CScrBuiltinDef> CScr_GetMethodTable(bool multiplayer)
{
    if (multiplayer)
        return s_mpMethods;
    return s_commonMethods;
}

// Searches the multiplayer rows alone, so a common name such as "moveto" gives null here.
// CScr_GetMethod uses it as its second step.
BuiltinMethod CScr_GetMethodMP(const char **pName, int *developer, int *minArgs, int *maxArgs)
{
    return FindMethod(s_mpMethods, pName, developer, minArgs, maxArgs);
}

BuiltinMethod CScr_GetMethod(const char **pName, int *developer, int *minArgs, int *maxArgs)
{
    // The first match ends the search, so a name added to the common table hides a multiplayer row
    // of the same name, argument limits included. "getstance" is in both: the lookup finds the
    // common row, which wants one argument, and not the multiplayer row, which wants none.
    if (BuiltinMethod handler = FindMethod(s_commonMethods, pName, developer, minArgs, maxArgs))
        return handler;
    // Reached for names without a common row: "hasperk" is found here, and a name in neither table
    // gives null.
    return CScr_GetMethodMP(pName, developer, minArgs, maxArgs);
}

// Turns a self reference into its entity for the handlers. Null means the handler must stop. For a
// reference of the wrong class or out of range the script error has been raised here already;
// otherwise the result of CG_GetEntity is handed on as it is, so callers test for null in either
// case.
centity_t *CScr_GetSelf(scr_entref_t entref)
{
    // Tested first because the entity number has a meaning as an entity index just for this class.
    if (entref.classnum != CLASS_NUM_ENTITY) {
        Scr_ObjectError(kInst, "not an entity");
        return nullptr;
    }
    // The script system makes client entity references only below this; a local client other
    // than the one is refused like a bad argument.
    if (entref.entnum >= CSCR_MAX_ENTITIES || entref.client >= MAX_LOCAL_CLIENTS) {
        Scr_ObjectError(kInst, "not an entity");
        return nullptr;
    }
    // Looked up after the client number has passed the range test above. Without globals the
    // function skips the player case and falls through to the plain entity lookup.
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(entref.client);
    // The local player is answered with its predicted entity, so methods read and change the copy
    // that prediction works on. If client 0 plays as number 3, entity 3 gives the predicted entity
    // and entity 4 goes to CG_GetEntity.
    if (cgameGlob && entref.entnum == CG_GetClientNum(entref.client))
        return &cgameGlob->predictedPlayerEntity;
    return CG_GetEntity(entref.client, entref.entnum);
}

// Reads a local client number and checks its range, nothing more: a result of 0 or above can index
// per-client data but does not show that the client is playing. CScr_GetLocalClientInGameArg adds
// that test.
int CScr_GetLocalClientNumArg(unsigned int index)
{
    const int localClientNum = Scr_GetInt(kInst, index);
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS) {
        Scr_Errorf(kInst, "Trying to get a local client index for a client '%d' that is not a local client.",
                   localClientNum);
        // The error has been raised by now; -1 cannot be a real client number, so callers test for
        // a negative result and return.
        return -1;
    }
    return localClientNum;
}

int CScr_GetLocalClientInGameArg(unsigned int index)
{
    // The range check must come first, since the calls below take the number as a valid client.
    // Its failure is passed on as -1 without a second error, so a script sees one message for one
    // bad argument.
    const int localClientNum = CScr_GetLocalClientNumArg(index);
    if (localClientNum < 0)
        return -1;
    // Both conditions are needed: the client has to be in the game and its globals have to exist.
    // A caller that gets a number back can therefore go on to use that client's globals, as
    // CScr_GetStance does through the predicted player state.
    if (!CL_IsLocalClientInGame(localClientNum) || !CG_GetLocalClientGlobals(localClientNum)) {
        Scr_Errorf(kInst, "Local client %d is not in game.", localClientNum);
        return -1;
    }
    return localClientNum;
}
