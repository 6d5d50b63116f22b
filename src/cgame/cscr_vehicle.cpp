/*
 * Answers client script questions about vehicles and their riders: throttle, steering, speeds,
 * wheels, gunner angles and who rides what. Handlers first check the entity they are called on,
 * mostly through Self or WheelSelf, and return without a result once an error is raised. Values
 * come from the physics vehicle when the entity has one, from its networked state, from the
 * vehicle definition or from the client's wheel record. The two setters at the end change flags
 * only and push nothing.
 */
#include "cgame/cscr_vehicle.h"

#include "bgame/bg_entity_state.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_methods.h"
#include "cgame/cg_vehicle.h"
#include "client/client.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "physics/phys_nitrous_vehicle.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr uint32_t kNitrousStunned = 1u << 12;
constexpr uint32_t kCentForceNotSimple = 0x100;

// The position in this list is the wheel slot used to index the surface, contact and sound arrays,
// so the order must match theirs.
const char *const kWheelNames[6] = {"front_left", "front_right", "back_left", "back_right", "middle_left",
                                    "middle_right"};

// Corpses count as vehicles too, here and in IsWheeled, so a wreck can still be asked about.
bool IsVehicle(const centity_t *cent)
{
    const int type = cent->nextState.eType;
    return type == ET_HELICOPTER || type == ET_PLANE || type == ET_VEHICLE || type == ET_VEHICLE_CORPSE;
}

// Narrower than IsVehicle: helicopters and planes are left out.
bool IsWheeled(const centity_t *cent)
{
    return cent->nextState.eType == ET_VEHICLE || cent->nextState.eType == ET_VEHICLE_CORPSE;
}

// Self when it passes the test; null after the raised error.
const centity_t *Self(scr_entref_t entref, bool (*test)(const centity_t *), const char *error)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return nullptr;
    // The return after the error matters: callers rely on null to stop before they read a vehicle
    // field.
    if (!test(cent)) {
        Scr_Error(kInst, error, false);
        return nullptr;
    }
    return cent;
}

// The wheel slot of argument 0; -1 after the raised error.
int WheelArg()
{
    const char *name = SL_ConvertToString(Scr_GetConstString(kInst, 0));
    for (int i = 0; i < 6; ++i) {
        // An exact, case-sensitive match.
        if (!strcmp(name, kWheelNames[i]))
            return i;
    }
    Scr_Error(kInst,
              "Bad wheel name. Valid wheel names are: [front_left, front_right, back_left, back_right, middle_left, "
              "middle_right]\n",
              false);
    return -1;
}

float StateThrottle(const centity_t *cent)
{
    // Scales the stored integer to a fraction: 32767 becomes 1.0.
    return static_cast<float>(cent->nextState.lerp.u.vehicle.throttle) / 32767.0f;
}

// The vehicle entity the client of that number rides, ENTITYNUM_NONE for none.
int RiddenVehicle(int localClientNum, int clientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The number indexes clientinfo below, so it is bounded first. Anything out of range reads as
    // riding nothing.
    if (!cgameGlob || clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return ENTITYNUM_NONE;
    return cgameGlob->clientinfo[clientNum].attachedVehEntNum;
}

} // namespace

void CScr_GetThrottle(scr_entref_t entref)
{
    // The physics vehicle's own value wins; the networked state serves only vehicles without one.
    if (const centity_t *cent = Self(entref, IsVehicle, "GetThrottle not called on a vehicle."))
        Scr_AddFloat(kInst, cent->nitrousVeh ? cent->nitrousVeh->m_throttle : StateThrottle(cent));
}

void CScr_GetBrake(scr_entref_t entref)
{
    // Without a physics vehicle the state holds only the throttle, which the brake reads too.
    if (const centity_t *cent = Self(entref, IsVehicle, "GetBrake not called on a vehicle."))
        Scr_AddFloat(kInst, cent->nitrousVeh ? cent->nitrousVeh->m_braking : StateThrottle(cent));
}

void CScr_GetMaxSpeed(scr_entref_t entref)
{
    const centity_t *cent = Self(entref, IsVehicle, "GetMaxSpeed not called on a vehicle.");
    if (!cent)
        return;
    const VehicleDef *def = CG_GetVehicleDef(cent);
    // A vehicle without a definition reports 0 instead of raising an error.
    Scr_AddFloat(kInst, def ? def->maxSpeed : 0.0f);
}

void CScr_GetSteering(scr_entref_t entref)
{
    const centity_t *cent = Self(entref, IsVehicle, "GetSteerFactor not called on a vehicle.");
    if (!cent)
        return;
    // The steering angle exists only in the physics vehicle, so unlike the throttle it has no
    // value to fall back on.
    if (!cent->nitrousVeh) {
        Scr_Error(kInst, "GetSteerFactor not called on a PHYSICS vehicle.", false);
        return;
    }
    const float max = cent->nitrousVeh->m_steer_angle_max;
    // The share of full lock: 15 degrees of a maximum of 30 gives 0.5. A maximum of 0 gives 0
    // rather than a division by zero.
    Scr_AddFloat(kInst, max != 0.0f ? cent->nitrousVeh->m_steer_angle / max : 0.0f);
}

void CScr_GetMaxReverseSpeed(scr_entref_t entref)
{
    const centity_t *cent = Self(entref, IsVehicle, "GetMaxReverseSpeed not called on a vehicle.");
    if (!cent)
        return;
    const VehicleDef *def = CG_GetVehicleDef(cent);
    // The reverse limit is a fraction of the forward one: a scale of 0.5 and a top speed of 60
    // give 30.
    Scr_AddFloat(kInst, def ? def->nitrousVehParams.reverseScale * def->maxSpeed : 0.0f);
}

void CScr_IsDriving(scr_entref_t entref)
{
    const CScrProfileEvent event("CScrCmd_IsDriving");
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    // The dvar may not be registered yet, and then the array size stands in for it.
    const int maxClients = com_maxclients ? com_maxclients->current.integer : CG_MAX_CLIENTS;
    // Player entities carry their client number as entity number. The first limit keeps to the
    // players of this game, the second to the size of clientinfo.
    if (entref.entnum >= maxClients || entref.entnum >= CG_MAX_CLIENTS) {
        Scr_Error(kInst, "IsDriving not called on a player.", false);
        return;
    }
    Scr_AddBool(kInst, RiddenVehicle(localClientNum, entref.entnum) != ENTITYNUM_NONE);
}

void CScr_IsLocalPlayerWeaponViewOnlyLinked(scr_entref_t)
{
    const CScrProfileEvent event("CScrCmd_IsLocalPlayerWeaponViewOnlyLinked");
    // A constant answer: neither the entity nor an argument is looked at.
    Scr_AddBool(kInst, false);
}

void CScr_IsLocalPlayerViewLinked(scr_entref_t entref)
{
    const CScrProfileEvent event("CScrCmd_IsLocalPlayerViewLinked");
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    // The predicted state is asked for only when the local client has its globals; otherwise the
    // answer is false.
    const player_state_t *ps = CG_GetLocalClientGlobals(localClientNum)
                                   ? CG_GetPredictedPlayerState(localClientNum)
                                   : nullptr;
    // Both parts are needed: the player must be flagged as in a vehicle, and the view must be
    // locked to this very entity.
    Scr_AddBool(kInst, ps && (ps->eFlags & EF_VEHICLE) && ps->viewlocked_entNum == cent->nextState.number);
}

void CScr_IsLocalClientDriver(scr_entref_t entref)
{
    const CScrProfileEvent event("CScrCmd_IsLocalClientDriver");
    const centity_t *cent = Self(entref, IsVehicle, "IsLocalClientDriver not called on a vehicle.");
    if (!cent)
        return;
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    // The local client's slot is first turned into its client number, since clientinfo is indexed
    // by the latter.
    Scr_AddBool(kInst, RiddenVehicle(localClientNum, CG_GetClientNum(localClientNum)) == cent->nextState.number);
}

void CScr_GetLocalClientDriver(scr_entref_t entref)
{
    const CScrProfileEvent event("CScrCmd_GetLocalClientDriver");
    const centity_t *cent = Self(entref, IsVehicle, "GetLocalClientDriver not called on a vehicle.");
    if (!cent)
        return;
    // The lowest active local client on this vehicle is the answer. When there is none, the
    // handler ends without pushing a value.
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum) {
        if (!CL_LocalClient_IsActive(localClientNum))
            continue;
        if (RiddenVehicle(localClientNum, CG_GetClientNum(localClientNum)) == cent->nextState.number) {
            Scr_AddInt(kInst, localClientNum);
            return;
        }
    }
}

namespace {

// Self passing the test and the wheel argument; null after the raised error.
const centity_t *WheelSelf(scr_entref_t entref, bool (*test)(const centity_t *), const char *error, int *wheel)
{
    // The entity is checked before the wheel name, so a call on the wrong entity reports that and
    // not the name.
    const centity_t *cent = Self(entref, test, error);
    if (!cent)
        return nullptr;
    *wheel = WheelArg();
    // A bad name leaves -1 in the output, so callers must go by the returned pointer and not use
    // the slot after null.
    return *wheel < 0 ? nullptr : cent;
}

} // namespace

void CScr_GetWheelSurface(scr_entref_t entref)
{
    const CScrProfileEvent event("CScrCmd_GetWheelSurface");
    int wheel = 0;
    const centity_t *cent = WheelSelf(entref, IsVehicle, "GetWheelSurface not called on a vehicle.", &wheel);
    if (!cent)
        return;
    const CgVehicleWheels *wheels = CG_GetVehicleWheels(entref.client, cent);
    // No wheel record and surface type 0 are treated alike: both end as "none".
    const int surface = wheels ? wheels->surfaceType[wheel] : 0;
    const char *name = surface ? Com_SurfaceTypeToName(surface) : nullptr;
    Scr_AddString(kInst, name ? name : "none");
}

void CScr_IsWheelSliding(scr_entref_t entref)
{
    int wheel = 0;
    const centity_t *cent = WheelSelf(entref, IsWheeled, "IsWheelSliding not called on a wheeled vehicle.", &wheel);
    if (!cent)
        return;
    // The physics vehicle's step keeps the state of the wheels that sound; the others never slide.
    const NitrousVehicle *v = cent->nitrousVeh;
    // The slot is compared with the count before it indexes m_wheel_sound, which is shorter than
    // the list of names may allow.
    Scr_AddBool(kInst,
                v && wheel < NITROUS_WHEEL_SOUND_COUNT && v->m_wheel_sound[wheel].state == NVEH_WHEEL_SKIDDING);
}

void CScr_IsWheelColliding(scr_entref_t entref)
{
    int wheel = 0;
    const centity_t *cent =
        WheelSelf(entref, IsWheeled, "IsWheelColliding not called on a wheeled vehicle.", &wheel);
    if (!cent)
        return;
    const CgVehicleWheels *wheels = CG_GetVehicleWheels(entref.client, cent);
    // Only the lowest contact bit decides; a vehicle without a wheel record reads as not
    // colliding.
    Scr_AddBool(kInst, wheels && (wheels->contactFlags[wheel] & 1));
}

void CScr_IsPeelingOut(scr_entref_t entref)
{
    const centity_t *cent = Self(entref, IsWheeled, "IsPeelingOut not called on a wheeled vehicle.");
    if (!cent)
        return;
    // Without a physics vehicle the answer is false, not an error.
    Scr_AddBool(kInst, cent->nitrousVeh && cent->nitrousVeh->is_peeling_out());
}

void CScr_GetLocalGunnerAngles(scr_entref_t entref)
{
    const centity_t *cent = Self(entref, IsVehicle, "GetLocalGunnerAngles must be called on a vehicle");
    if (!cent)
        return;
    const int gunner = Scr_GetInt(kInst, 0);
    // Only gunners 0..3 exist: a negative index is as invalid as one above.
    if (gunner < 0 || gunner >= 4) {
        Scr_Error(kInst, "Invalid gunner index specified in GetLocalGunnerAngles", false);
        return;
    }
    // Stays zero, and is still pushed, when the barrel's angles cannot be found. The roll is zero
    // in either case.
    vec3_t result = {0.0f, 0.0f, 0.0f};
    vec3_t tag;
    if (CG_GetGunnerBarrelAngles(entref.client, cent, gunner, tag)) {
        const LerpEntityStateVehicleGunnerAngles &stored = cent->nextState.lerp.u.vehicle.gunnerAngles[gunner];
        // The stored angle counts 65536 steps to a full turn, so 16384 is 90 degrees. Less a tag
        // pitch of 350 that is -260, which normalises to 100; without this step the result could
        // be a turn off.
        result[0] = AngleNormalize180(static_cast<float>(stored.pitch) * (360.0f / 65536.0f) - tag[0]);
        result[1] = AngleNormalize180(static_cast<float>(stored.yaw) * (360.0f / 65536.0f) - tag[1]);
    }
    Scr_AddVector(kInst, result);
}

void CScr_SetStunned(scr_entref_t entref)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    if (!IsVehicle(cent)) {
        Scr_Error(kInst, "SetStunned not called on a vehicle.", false);
        return;
    }
    const int stunned = Scr_GetInt(kInst, 0);
    // A vehicle without physics has nowhere to keep the state, so the call does nothing, though
    // its argument was read.
    if (!cent->nitrousVeh)
        return;
    if (stunned)
        cent->nitrousVeh->m_flags |= kNitrousStunned;
    else
        cent->nitrousVeh->m_flags &= ~kNitrousStunned;
}

void CScr_SetForceNotSimple(scr_entref_t entref)
{
    // The entity is reached directly and not through CScr_GetSelf, so its class, number and client
    // are checked here. The client number is bounded before the globals are looked up with it.
    if (entref.classnum != CLASS_NUM_ENTITY || entref.entnum >= CSCR_MAX_ENTITIES || entref.client >= MAX_LOCAL_CLIENTS ||
        !CG_GetLocalClientGlobals(entref.client)) {
        Scr_ObjectError(kInst, "not an entity");
        return;
    }
    // Adds the bit to the flags already there; calling it again changes nothing.
    CG_GetEntity(entref.client, entref.entnum)->flags |= kCentForceNotSimple;
}
