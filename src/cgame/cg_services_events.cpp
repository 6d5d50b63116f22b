#include "cgame/cg_services_events.h"

#include "cgame/cg_riotshield_fx.h"

#include "client/cl_gamemsg.h"

#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "cgame/cg_event.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct StandInCall {
    int count = 0;
    std::string lastArgs;
};

std::map<std::string, StandInCall> &Calls()
{
    static std::map<std::string, StandInCall> calls;
    return calls;
}

__attribute__((format(printf, 2, 3))) void Note(const char *name, const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    StandInCall &call = Calls()[name];
    ++call.count;
    call.lastArgs = text;
}

const char *Text(const char *s)
{
    return s ? s : "";
}

} // namespace

int CG_EventStandInCalls(const char *name)
{
    const auto it = Calls().find(name);
    return it == Calls().end() ? 0 : it->second.count;
}

const char *CG_EventStandInLastArgs(const char *name)
{
    const auto it = Calls().find(name);
    return it == Calls().end() ? "" : it->second.lastArgs.c_str();
}

void CG_ResetEventStandIns()
{
    Calls().clear();
}

void CG_PrepOffhandEvent(int localClientNum, centity_t *cent, int eventParm, bool localView)
{
    Note("CG_PrepOffhandEvent", "%i %i %i %i", localClientNum, cent->nextState.number, eventParm, localView);
}

void CG_UseOffhandEvent(int localClientNum, centity_t *cent, int eventParm, bool localView)
{
    Note("CG_UseOffhandEvent", "%i %i %i %i", localClientNum, cent->nextState.number, eventParm, localView);
}

void CG_SelectOffhandWeapon(int localClientNum, int offhand)
{
    Note("CG_SelectOffhandWeapon", "%i %i", localClientNum, offhand);
}

void CG_OffhandEmptyEvent(int localClientNum)
{
    Note("CG_OffhandEmptyEvent", "%i", localClientNum);
}

bool CG_IsRiotShieldEntity(int localClientNum, int entnum)
{
    Note("CG_IsRiotShieldEntity", "%i %i", localClientNum, entnum);
    return false;
}

void CG_PickupRaiseCheck(int localClientNum, const player_state_t *ps)
{
    (void)ps;
    Note("CG_PickupRaiseCheck", "%i", localClientNum);
}

void CG_ClearLoopingWeaponSound(int localClientNum, uint32_t soundEntHandle)
{
    Note("CG_ClearLoopingWeaponSound", "%i %u", localClientNum, soundEntHandle);
}

void CG_SwitchFromProneBlockingWeapon(int localClientNum)
{
    Note("CG_SwitchFromProneBlockingWeapon", "%i", localClientNum);
}

void CG_SelectOffhandFromPickup(int localClientNum, Weapon weapon)
{
    Note("CG_SelectOffhandFromPickup", "%i %u", localClientNum, weapon.weaponData);
}

bool CG_HasWeaponSelection(int localClientNum)
{
    (void)localClientNum;
    return false;
}

bool CG_HasOffhandSelection(int localClientNum)
{
    (void)localClientNum;
    return false;
}

void CG_ResetWeaponLifeState(int localClientNum)
{
    Note("CG_ResetWeaponLifeState", "%i", localClientNum);
}

void CG_SetEquippedOffhand(int localClientNum, Weapon offhand)
{
    Note("CG_SetEquippedOffhand", "%i %u", localClientNum, offhand.weaponData);
}

void CL_ClearAdsToggle(int localClientNum)
{
    Note("CL_ClearAdsToggle", "%i", localClientNum);
}

void CL_SetInputWord(int localClientNum, int value)
{
    Note("CL_SetInputWord", "%i %i", localClientNum, value);
}

void Phys_ObjSetFlag(int physObjId, int flag)
{
    Note("Phys_ObjSetFlag", "%i %i", physObjId, flag);
}

void Phys_ObjScaleBuoyancy(int physObjId, float scale)
{
    Note("Phys_ObjScaleBuoyancy", "%i %g", physObjId, scale);
}

void CG_StartRagdoll(int localClientNum, centity_t *cent)
{
    Note("CG_StartRagdoll", "%i %i", localClientNum, cent->nextState.number);
}

void Ragdoll_SetStateFlag(int ragdollHandle, int flag)
{
    Note("Ragdoll_SetStateFlag", "%i %i", ragdollHandle, flag);
}

void Ragdoll_PinToEntity(int ragdollHandle, int bone, int entnum)
{
    Note("Ragdoll_PinToEntity", "%i %i %i", ragdollHandle, bone, entnum);
}

void Ragdoll_Launch(int ragdollHandle, const float *impulse, int eventParm)
{
    (void)impulse;
    Note("Ragdoll_Launch", "%i %i", ragdollHandle, eventParm);
}

void CG_LaunchVehicle(int localClientNum, centity_t *cent, const float *point, const float *impulse, bool absolute)
{
    (void)impulse;
    Note("CG_LaunchVehicle", "%i %i %g %g %g %i", localClientNum, cent->nextState.number, point[0], point[1], point[2],
         absolute ? 1 : 0);
}

void CG_DestructibleDisablePieces(int localClientNum, int destructible)
{
    Note("CG_DestructibleDisablePieces", "%i %i", localClientNum, destructible);
}

void CG_MeleeDynEntsAndGlass(int localClientNum, centity_t *cent)
{
    Note("CG_MeleeDynEntsAndGlass", "%i %i", localClientNum, cent->nextState.number);
}

void CG_DynEntCreateEvent(int localClientNum, const entity_state_t *es, const FxEffectDef *attachedFx)
{
    Note("CG_DynEntCreateEvent", "%i %i %i", localClientNum, es->number, attachedFx ? 1 : 0);
}

void CG_GlassRadiusDamage(int localClientNum, const float *position, float inner, float outer, float radius,
                          int meansOfDeath)
{
    (void)position;
    Note("CG_GlassRadiusDamage", "%i %g %g %g %i", localClientNum, inner, outer, radius, meansOfDeath);
}

void CG_PushPhysObjFromExplosion(int localClientNum, int physObjId, const float *position, const float *force)
{
    (void)position;
    Note("CG_PushPhysObjFromExplosion", "%i %i %g %g %g", localClientNum, physObjId, force[0], force[1], force[2]);
}

int CG_GetEntityFootstepSurface(int localClientNum, const centity_t *cent)
{
    (void)localClientNum;
    (void)cent;
    return -1;
}

int CG_FootstepGroundSurface(const float *position)
{
    (void)position;
    return 0;
}

int CG_GetEntitySpecies(const centity_t *cent)
{
    (void)cent;
    return 1;
}

uint32_t CG_GetEntityFootstepExtraAlias(int localClientNum, const centity_t *cent)
{
    (void)localClientNum;
    (void)cent;
    return 0;
}

void CG_SpawnFootstepEffect(int localClientNum, const FxEffectDef *fx, const float *position, const float (*axis)[3])
{
    (void)fx;
    (void)axis;
    Note("CG_SpawnFootstepEffect", "%i %g %g %g", localClientNum, position[0], position[1], position[2]);
}

int CG_GetVehicleGunnerWeapon(const VehicleDef *vehicle, int slot)
{
    (void)vehicle;
    (void)slot;
    return 0;
}

// The shared game keeps its event names to itself; an event entity's type name carries them as
// "Event <name> (<number>)".
const char *CG_GetEventName(int event)
{
    if (event < 0 || event >= EV_MAX_EVENTS)
        return "unknown";
    static thread_local char name[64];
    const char *text = BG_GetEntityTypeName(ET_EVENTS + event);
    const char *start = strchr(text, ' ');
    const char *end = strrchr(text, ' ');
    if (!start || !end || end <= start) {
        name[0] = 0;
        return name;
    }
    ++start;
    const size_t length = std::min(static_cast<size_t>(end - start), sizeof(name) - 1);
    memcpy(name, start, length);
    name[length] = 0;
    return name;
}

void R_FindHudIcon(const char *name, Material **material, float *width, float *height)
{
    (void)material;
    Note("R_FindHudIcon", "%s %g %g", Text(name), *width, *height);
}

void CG_SetEntityWetness(int localClientNum, int entnum, float wetness)
{
    Note("CG_SetEntityWetness", "%i %i %g", localClientNum, entnum, wetness);
}

bool CG_FindFootstepNoteBone(unsigned int noteId, int *bone)
{
    (void)noteId;
    (void)bone;
    return false;
}
