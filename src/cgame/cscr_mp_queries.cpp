#include "cgame/cscr_mp_queries.h"

#include <cstdlib>
#include <cstring>

#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_main.h"
#include "cgame/cg_player_queries.h"
#include "cgame/cg_spawn.h"
#include "cgame/cscr_appearance.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_mp_common.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cscr_triggers.h"
#include "cgame_mp/cg_names_mp.h"
#include "client/client.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr int kSpectatingFlags = 0x02 | 0x08 | 0x10;
constexpr int kFollowingFlag = 0x02;
constexpr int kCameraSpikeFlag = 0x800000;
constexpr int kDdlFloatTypes[] = {5, 6};
constexpr int kGravitySlots = 32;

struct GravitySlot {
    int32_t entnum; // -1: empty
    int32_t gravity;
};
GravitySlot s_gravity[kGravitySlots] = {};
bool s_gravityCleared = false;

void ClearGravityOnce()
{
    if (s_gravityCleared)
        return;
    CScr_ClearPhysicsGravityTable();
}

// The local client argument in game and its predicted state; null after the error.
player_state_t *PredictedArg(unsigned int index, int *localClientNum = nullptr)
{
    const int lc = CScr_GetLocalClientInGameArg(index);
    if (lc < 0)
        return nullptr;
    if (localClientNum)
        *localClientNum = lc;
    return CG_GetPredictedPlayerState(lc);
}

void AddWeaponName(Weapon weapon)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    Scr_AddString(kInst, variant && variant->szInternalName ? variant->szInternalName : "none");
}

// The weapon of a name argument; false for a name no weapon has.
bool WeaponArg(unsigned int index, Weapon *weapon)
{
    const int weaponIndex = BG_FindWeaponIndexForName(Scr_GetString(kInst, index));
    if (weaponIndex <= 0)
        return false;
    *weapon = BG_MakeWeapon(weaponIndex);
    return true;
}

bool IsActor(const centity_t *cent)
{
    return cent->nextState.eType == ET_ACTOR || cent->nextState.eType == ET_ACTOR_CORPSE;
}

void AddAnimStateText(scr_entref_t entref, const char *error, const char *(*name)(int))
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    if (!IsActor(cent)) {
        Scr_Error(kInst, error, false);
        return;
    }
    int state = 0, subState = 0;
    Actor_GetAnimState(&cent->nextState, &state, &subState);
    const char *text = name(state);
    Scr_AddString(kInst, text ? text : "");
}


// The player-only flag methods: self must be a player a local client sees.
void SetPlayerFlag(scr_entref_t entref, const char *notPlayer, const char *noEffect, bool zombiesOnly,
                   uint8_t CScrMPState::*flag, bool on)
{
    const int localClientNum = CScr_PlayerOnlyLocalClient(entref, notPlayer);
    if (localClientNum == -2)
        return;
    if (zombiesOnly && !Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES))
        return;
    CScrMPState *state = localClientNum >= 0 ? CScr_MPState(localClientNum) : nullptr;
    if (!state) {
        Com_Printf(CON_CHANNEL_SCRIPT, "%s\n", noEffect);
        return;
    }
    state->*flag = on ? 1 : 0;
}

GravitySlot *GravitySlotOf(int entnum)
{
    for (GravitySlot &slot : s_gravity) {
        if (slot.entnum == entnum)
            return &slot;
    }
    return nullptr;
}

} // namespace

void CScr_IsDemoPlaying()
{
    Scr_AddInt(kInst, Demo_IsPlaying() ? 1 : 0);
}

void CScr_GetGametypeSetting()
{
    const char *name = Scr_GetString(kInst, 0);
    // A name the settings do not hold is the script's fault: refused before the typed read.
    if (!Com_GametypeSettings_HasMember(name)) {
        Scr_ParamErrorf(kInst, 0, "getgametypesetting: no game type setting named '%s'", name);
        return;
    }
    const int type = Com_GametypeSettings_GetType(name);
    for (int floatType : kDdlFloatTypes) {
        if (type == floatType) {
            Scr_AddFloat(kInst, Com_GametypeSettings_GetFloatByName(name, false));
            return;
        }
    }
    Scr_AddInt(kInst, static_cast<int>(Com_GametypeSettings_GetValueByName(name, false)));
}

void CScr_IsSpectating()
{
    int localClientNum = 0;
    const player_state_t *ps = PredictedArg(0, &localClientNum);
    if (!ps)
        return;
    if (Demo_IsPlaying()) {
        Scr_AddBool(kInst, Demo_IsFreeCamera() || Demo_IsThirdPersonCamera());
        return;
    }
    int flags = ps->otherFlags & kSpectatingFlags;
    const bool ignoreFollowing = Scr_GetOptionalInt(kInst, 1, 0) != 0;
    // The word the globals keep just before the predicted state: the view is a third-person one.
    if (ignoreFollowing && !CG_GetLocalClientGlobals(localClientNum)->renderingThirdPerson)
        flags &= ~kFollowingFlag;
    Scr_AddBool(kInst, flags != 0);
}

void CScr_PlayerBeingSpectated()
{
    int localClientNum = 0;
    const player_state_t *ps = PredictedArg(0, &localClientNum);
    if (!ps)
        return;
    if ((ps->otherFlags & kSpectatingFlags) && ps->clientNum >= 0 && ps->clientNum < CG_MAX_CLIENTS) {
        Scr_AddEntityNum(kInst, ps->clientNum, CLASS_NUM_ENTITY, localClientNum);
        return;
    }
    Scr_AddEntityNum(kInst, CG_GetClientNum(localClientNum), CLASS_NUM_ENTITY, localClientNum);
}

void CScr_GetLocalPlayerTeam()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !CL_LocalClient_IsActive(localClientNum))
        return;
    const int clientNum = cgameGlob->predictedPlayerState.clientNum;
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return;
    Scr_AddTeam(kInst, cgameGlob->clientinfo[clientNum].team);
}

void CScr_IsAds()
{
    if (const player_state_t *ps = PredictedArg(0))
        Scr_AddBool(kInst, ps->fWeaponPosFrac > 0.0f);
}

void CScr_GetCurrentWeapon()
{
    if (const player_state_t *ps = PredictedArg(0))
        AddWeaponName(ps->weapon);
}

void CScr_GetCurrentWeaponIncludingMelee()
{
    const player_state_t *ps = PredictedArg(0);
    if (!ps)
        return;
    const bool meleeing = ps->weaponstate >= 19 && ps->weaponstate <= 21;
    AddWeaponName(meleeing ? ps->meleeWeapon : ps->weapon);
}

void CScr_HasWeapon()
{
    player_state_t *ps = PredictedArg(0);
    if (!ps)
        return;
    Weapon weapon{};
    Scr_AddBool(kInst, WeaponArg(1, &weapon) && BG_GetHeldWeapon(ps, weapon) != nullptr);
}

void CScr_GetTotalAmmo()
{
    player_state_t *ps = PredictedArg(0);
    if (!ps)
        return;
    Weapon weapon{};
    if (!WeaponArg(1, &weapon) || !BG_GetHeldWeapon(ps, weapon)) {
        Scr_AddInt(kInst, 0);
        return;
    }
    Scr_AddInt(kInst, BG_GetTotalAmmo(ps, weapon));
}

void CScr_IsInHelicopter()
{
    int localClientNum = 0;
    const player_state_t *ps = PredictedArg(0, &localClientNum);
    if (!ps)
        return;
    bool helicopter = ps->vehicleType == 4;
    if (!helicopter && ps->vehicleType == 2) {
        const int vehicle = CG_GetLocalClientGlobals(localClientNum)->predictedVehicleEntity;
        const centity_t *cent =
            vehicle >= 0 && vehicle < CG_MAX_SNAPSHOT_ENTITIES ? CG_GetEntity(localClientNum, vehicle) : nullptr;
        const VehicleDef *def = cent ? CG_GetVehicleDef(cent) : nullptr;
        helicopter = def && def->type == VEH_TYPE_HELICOPTER;
    }
    Scr_AddBool(kInst, helicopter);
}

void CScr_IsCameraSpikeToggled()
{
    if (const player_state_t *ps = PredictedArg(0))
        Scr_AddInt(kInst, (ps->pm_flags & kCameraSpikeFlag) ? 1 : 0);
}

void CScr_GetTagOrigin(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    CScrTagCache cache{};
    cache.entnum = -1;
    if (CScr_GetCachedTagMatrix(cent, Scr_GetConstLowercaseString(kInst, 0), &cache, false))
        Scr_AddVector(kInst, cache.origin);
}

void CScr_GetTagAngles(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    CScrTagCache cache{};
    cache.entnum = -1;
    if (!CScr_GetCachedTagMatrix(cent, Scr_GetConstLowercaseString(kInst, 0), &cache, false))
        return;
    vec3_t angles;
    AxisToAngles(cache.axis, angles);
    Scr_AddVector(kInst, angles);
}

void CScr_GetInKillCam(scr_entref_t entref)
{
    if (!CScr_GetSelf(entref))
        return;
    const int localClientNum = CScr_GetLocalClientInGameArg(0);
    if (localClientNum >= 0)
        Scr_AddInt(kInst, CG_GetLocalClientGlobals(localClientNum)->inKillCam ? 1 : 0);
}

void CScr_GetOwner(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    // Twelve bits of the snapshot: only the numbers of snapshot entities name one.
    const int owner = cent->nextState.lerp.faction.teamAndOwnerIndex >> 4;
    if (owner < CG_MAX_SNAPSHOT_ENTITIES)
        Scr_AddEntityNum(kInst, owner, CLASS_NUM_ENTITY, localClientNum);
}

void CScr_GetAnimState(scr_entref_t entref)
{
    AddAnimStateText(entref, "GetAnimState() can only be called on actors", Actor_GetAnimStateName);
}

void CScr_GetAnimStateCategory(scr_entref_t entref)
{
    AddAnimStateText(entref, "GetAnimStateCategory() can only be called on actors", Actor_GetAnimStateCategoryName);
}

void CScr_GetVehicleHealth(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    if (cent->nextState.eType != ET_VEHICLE) {
        Scr_Error(kInst, "GetVehicleHealth() can only be called on vehicles", false);
        return;
    }
    Scr_AddFloat(kInst, 1.0f);
}

void CScr_GetHeliDamageState(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    if (cent->nextState.eType != ET_HELICOPTER) {
        Com_Printf(CON_CHANNEL_NETWORK, "%d(%d) - eType:%d\n", cent->nextState.number,
                   (cent->flags & CENT_FLAG_NEXT_VALID) ? 1 : 0, cent->nextState.eType);
        Scr_Error(kInst, "GetHeliDamageState() can only be called on helicopters", false);
        return;
    }
    Scr_AddInt(kInst, cent->nextState.un1);
}

void CScr_IsBurning(scr_entref_t entref)
{
    if (const centity_t *cent = CScr_GetSelf(entref))
        Scr_AddBool(kInst, (cent->nextState.lerp.eFlags2 & EF2_TANNING) ||
                               (cent->nextState.lerp.eFlags2 & EF2_BURNING));
}

void CScr_IsRemoteControlling(scr_entref_t entref)
{
    if (const centity_t *cent = CScr_GetSelf(entref))
        Scr_AddBool(kInst, (cent->nextState.lerp.eFlags2 & (EF2_REMOTE_CONTROL | EF2_REMOTE_CONTROL_ALT)) != 0);
}

void CScr_HasPerk(scr_entref_t entref)
{
    if (entref.classnum != CLASS_NUM_ENTITY || entref.entnum >= CG_MAX_CLIENTS) {
        Scr_Errorf(kInst, "hasperk() can only be called on local players %i", entref.entnum);
        return;
    }
    const int localClientNum = Scr_GetInt(kInst, 0);
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || !CG_GetLocalClientGlobals(localClientNum)) {
        Scr_Error(kInst, "player hasperk(<localClientNum>, <perk>): localClientNum out of range", false);
        return;
    }
    const char *name = Scr_GetString(kInst, 1);
    const int perk = BG_GetPerkIndexForName(name);
    if (perk == PERK_NONE) {
        Scr_Errorf(kInst, "Unknown perk: %s\n", name);
        return;
    }
    Scr_AddBool(kInst, CG_ClientHasPerk(localClientNum, entref.entnum, perk));
}

void CScr_GetParentEntity(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetDirectSelf(entref);
    if (!cent || !cent->linkInfo)
        return;
    const int parent = cent->linkInfo->linkEnt;
    if (parent >= 0 && parent < CG_MAX_ENTITIES && parent != ENTITYNUM_NONE)
        Scr_AddEntityNum(kInst, parent, CLASS_NUM_ENTITY, entref.client);
}

void CScr_UseWeaponHideTags(scr_entref_t entref)
{
    centity_t *cent = CScr_GetDirectSelf(entref);
    if (!cent)
        return;
    Weapon weapon{};
    if (!WeaponArg(0, &weapon)) {
        Scr_Errorf(kInst, "useweaponhidetags called with unknown weapon name %s\n", Scr_GetString(kInst, 0));
        return;
    }
    CG_ApplyWeaponHideTags(cent, entref.client, weapon);
}

void CScr_UseWeaponModel(scr_entref_t entref)
{
    centity_t *cent = CScr_GetDirectSelf(entref);
    if (!cent)
        return;
    if (cent->nextState.eType != ET_SCRIPTMOVER) {
        Scr_Error(kInst, "SetModel can only be called on a script mover\n", true);
        return;
    }
    Weapon weapon{};
    if (!WeaponArg(0, &weapon)) {
        Scr_Errorf(kInst, "useweaponmodel called with unknown weapon name %s\n", Scr_GetString(kInst, 0));
        return;
    }
    const unsigned int numParams = Scr_GetNumParam(kInst);
    const char *name = "";
    if (numParams >= 2) {
        name = Scr_GetString(kInst, 1);
    } else if (const WeaponDef *def = BG_GetWeaponDef(weapon); def && def->worldModel && def->worldModel[0]) {
        name = def->worldModel[0]->name ? def->worldModel[0]->name : "";
    }
    const uint32_t options = numParams >= 3 ? static_cast<uint32_t>(Scr_GetInt(kInst, 2)) : 0;
    if (!name[0]) {
        cent->nextState.index = 0;
        return;
    }
    const int model = CScr_ScriptMoverModelArg(entref.client, cent, name, 1);
    if (model < 0)
        return;
    // The weapon looks of the draw come from the entity's render options.
    cent->nextState.renderOptions = static_cast<int32_t>(options);
    CG_SetEntityWeaponModel(entref.client, cent, model, weapon);
}

void CScr_SetAlphaFadeForName(scr_entref_t entref)
{
    const float alpha = Scr_GetFloat(kInst, 0);
    // The overhead names of players fade by their client's record.
    cg_overhead_fade_t *fades = CG_GetOverheadFade(entref.client);
    if (fades && entref.classnum == CLASS_NUM_ENTITY && entref.entnum < CG_OVERHEAD_NAME_CLIENTS)
        fades[entref.entnum].alphaScale = alpha;
}

void CScr_UseAlternateAimParams(scr_entref_t entref)
{
    SetPlayerFlag(entref, "You can only call UseAlternateAim on players.", "UseAlternateAimParams had no effect...",
                  true, &CScrMPState::alternateAimParams, true);
}

void CScr_ClearAlternateAimParams(scr_entref_t entref)
{
    SetPlayerFlag(entref, "You can only call ClearAlternateAim on players.",
                  "ClearAlternateAimParams had no effect...", true, &CScrMPState::alternateAimParams, false);
}

void CScr_EquipFlashlight(scr_entref_t entref)
{
    SetPlayerFlag(entref, "You can only call EquipFlashlight on players.", "EquipFlashlight had no effect...", false,
                  &CScrMPState::flashlight, true);
}

void CScr_RemoveFlashlight(scr_entref_t entref)
{
    SetPlayerFlag(entref, "You can only call RemoveFlashlight on players.", "RemoveFlashlight had no effect...",
                  false, &CScrMPState::flashlight, false);
}

void CScr_SetPhysicsGravity(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetDirectSelf(entref);
    if (!cent)
        return;
    const int gravity = Scr_GetInt(kInst, 0);
    if (!Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES))
        return;
    ClearGravityOnce();
    GravitySlot *slot = GravitySlotOf(entref.entnum);
    if (!slot)
        slot = GravitySlotOf(-1);
    if (!slot)
        return;
    slot->entnum = entref.entnum;
    slot->gravity = gravity;
}

void CScr_ClearPhysicsGravity(scr_entref_t entref)
{
    if (!CScr_GetDirectSelf(entref) || !Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES))
        return;
    ClearGravityOnce();
    if (GravitySlot *slot = GravitySlotOf(entref.entnum))
        slot->entnum = -1;
}

bool CScr_GetPhysicsGravity(int entnum, int *gravity)
{
    ClearGravityOnce();
    const GravitySlot *slot = entnum >= 0 ? GravitySlotOf(entnum) : nullptr;
    if (!slot)
        return false;
    *gravity = slot->gravity;
    return true;
}

void CScr_ClearPhysicsGravityTable()
{
    for (GravitySlot &slot : s_gravity)
        slot = {-1, 0};
    s_gravityCleared = true;
}

void CG_NotifySwimming(int localClientNum, int entnum, bool swimming)
{
    const unsigned int name = SL_GetString(swimming ? "swimming_begin" : "swimming_end", 0);
    Scr_NotifyNumClient(localClientNum, entnum, CLASS_NUM_ENTITY, name, 0);
    SL_RemoveRefToString(name);
}
