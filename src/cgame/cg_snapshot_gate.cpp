#include "cgame/cg_snapshot_gate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_local.h"
#include "cgame/cg_snapshot.h"
#include "qcommon/com_print.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

constexpr int kChannel = 14;
// The widest difference the 32-bit millisecond clock gives, in seconds.
constexpr double kClockSeconds = 2147483.648;
// ps.eFlags bits of a turret view, which reads the turret through viewlocked_entNum.

double MaxAbs3(const float *v)
{
    return std::max({std::fabs(double(v[0])), std::fabs(double(v[1])), std::fabs(double(v[2]))});
}

bool DividesByDuration(int trType)
{
    return trType == TR_SINE || trType == TR_ACCELERATE || trType == TR_DECELERATE;
}

// The largest component the evaluation reaches at any time of the clock (trBase, trDelta and
// the duration already checked); the gravity types' fall is the dvar's, not the record's.
double TrajectoryReach(const trajectory_t &tr)
{
    const double base = MaxAbs3(tr.trBase);
    const double rate = MaxAbs3(tr.trDelta);
    switch (tr.trType) {
    case TR_STATIONARY:
    case TR_INTERPOLATE:
    case TR_PHYSICS:
    case TR_RAGDOLL_INTERPOLATE:
        return base;
    case TR_SINE:
        return base + rate;
    case TR_ACCELERATE:
    case TR_DECELERATE: {
        // The acceleration the evaluator derives from the speed and the duration, over a time
        // before trTime that it does not clamp.
        const double accel = std::sqrt(3.0) * rate / (double(tr.trDuration) * 0.001);
        const double fall = accel * 0.5 * kClockSeconds * kClockSeconds;
        return base + fall + (tr.trType == TR_DECELERATE ? rate * kClockSeconds : 0.0);
    }
    default:
        return base + rate * kClockSeconds;
    }
}

// ---- entity states ------------------------------------------------------------------------

// What an event does with its parameter, where that can end the process.
enum EventParmKind : uint8_t {
    PARM_ANY,
    // An index into the byte-direction table: a direction the handler builds an axis from.
    PARM_BYTE_DIR,
    // The outer radius; the entity's first word is the inner radius, the sphere's third and
    // fifth words its damages.
    PARM_EXPLOSION,
    // The radius of a directional push; the entity's first three words are its velocity (the
    // direction times the strength), the fifth the least cosine a body must line up by.
    PARM_JET_THRUST,
};

struct EventParmRow {
    int event;
    EventParmKind kind;
};

const EventParmRow kEventParms[] = {
    {EV_FIRE_RICOCHET, PARM_BYTE_DIR},
    {EV_BULLET_HIT, PARM_BYTE_DIR},
    {EV_BULLET_HIT_SHIELD, PARM_BYTE_DIR},
    {EV_GRENADE_BOUNCE, PARM_BYTE_DIR},
    {EV_GRENADE_EXPLODE, PARM_BYTE_DIR},
    {EV_ROCKET_EXPLODE, PARM_BYTE_DIR},
    {EV_ROCKET_EXPLODE_NOMARKS, PARM_BYTE_DIR},
    {EV_FLASHBANG_EXPLODE, PARM_BYTE_DIR},
    {EV_CUSTOM_EXPLODE, PARM_BYTE_DIR},
    {EV_CUSTOM_EXPLODE_NOMARKS, PARM_BYTE_DIR},
    {EV_CHANGE_TO_DUD, PARM_BYTE_DIR},
    {EV_DUD_EXPLODE, PARM_BYTE_DIR},
    {EV_DUD_IMPACT, PARM_BYTE_DIR},
    {EV_FIRE_EXPLODE, PARM_BYTE_DIR},
    {EV_TIMED_FX, PARM_BYTE_DIR},
    {EV_PHYS_EXPLOSION_SPHERE, PARM_EXPLOSION},
    {EV_PHYS_EXPLOSION_CYLINDER, PARM_EXPLOSION},
    {EV_PHYS_EXPLOSION_JOLT, PARM_EXPLOSION},
    {EV_PHYS_JET_THRUST, PARM_JET_THRUST},
    {EV_BOLT_IMPACT, PARM_BYTE_DIR},
    {EV_BOLT_IMPALE, PARM_BYTE_DIR},
};

EventParmKind ParmKind(int event)
{
    for (const EventParmRow &row : kEventParms) {
        if (row.event == event)
            return row.kind;
    }
    return PARM_ANY;
}

float Word(const entity_state_t &es, int word)
{
    float value;
    std::memcpy(&value, &es.lerp.u.anonymous.data[word], sizeof(value));
    return value;
}

bool ByteDirOk(int32_t parm)
{
    return parm >= 0 && parm < NUMVERTEXNORMALS;
}

// A damage the explosion converts to an int and asserts is not negative.
bool DamageOk(float damage)
{
    return damage >= 0.0f && damage < 2147483648.0f;
}

// The field of the record one event with its parameter refuses, or null. parmField names the
// parameter's own slot.
const char *EventRefuses(const entity_state_t &es, int event, int32_t parm, const char *parmField)
{
    switch (ParmKind(event)) {
    case PARM_BYTE_DIR:
        return ByteDirOk(parm) ? nullptr : parmField;
    case PARM_EXPLOSION: {
        const float outer = static_cast<float>(static_cast<uint32_t>(parm));
        const float inner = Word(es, 0);
        if (!(inner >= 0.0f && inner <= outer))
            return "lerp.u.anonymous.data[0]";
        if (!std::isfinite(Word(es, 1)))
            return "lerp.u.anonymous.data[1]";
        if (event == EV_PHYS_EXPLOSION_SPHERE && !DamageOk(Word(es, 2)))
            return "lerp.u.anonymous.data[2]";
        if (event == EV_PHYS_EXPLOSION_SPHERE && !DamageOk(Word(es, 4)))
            return "lerp.u.anonymous.data[4]";
        if (event == EV_PHYS_EXPLOSION_JOLT && !(std::isfinite(Word(es, 2)) && std::isfinite(Word(es, 3))))
            return "lerp.u.anonymous.data[2]";
        return nullptr;
    }
    case PARM_JET_THRUST: {
        // The push's strength is the velocity's length, which the bodies square and scale.
        const float velocity[3] = {Word(es, 0), Word(es, 1), Word(es, 2)};
        if (!Vec3IsFinite(velocity) || MaxAbs3(velocity) > CG_TRAJECTORY_REACH)
            return "lerp.u.anonymous.data[0]";
        const float minCos = Word(es, 4);
        if (!(minCos >= -1.0f && minCos <= 1.0f))
            return "lerp.u.anonymous.data[4]";
        return nullptr;
    }
    default:
        return nullptr;
    }
}

const char *TrajectoryRefuses(const trajectory_t &tr, const char *type, const char *base, const char *delta,
                              const char *duration)
{
    const char *field = nullptr;
    if (CG_ValidTrajectory(tr, &field))
        return nullptr;
    if (!std::strcmp(field, "trType"))
        return type;
    if (!std::strcmp(field, "trBase"))
        return base;
    return !std::strcmp(field, "trDuration") ? duration : delta;
}

const char *NumberRefuses(const entity_state_t &es)
{
    return es.number >= 0 && es.number < CG_MAX_SNAPSHOT_ENTITIES ? nullptr : "number";
}

const char *TypeRefuses(const entity_state_t &es)
{
    return es.eType >= 0 && es.eType < int(ET_EVENTS) + int(EV_MAX_EVENTS) ? nullptr : "eType";
}

const char *PosRefuses(const entity_state_t &es)
{
    return TrajectoryRefuses(es.lerp.pos, "lerp.pos.trType", "lerp.pos.trBase", "lerp.pos.trDelta",
                             "lerp.pos.trDuration");
}

const char *AposRefuses(const entity_state_t &es)
{
    return TrajectoryRefuses(es.lerp.apos, "lerp.apos.trType", "lerp.apos.trBase", "lerp.apos.trDelta",
                             "lerp.apos.trDuration");
}

// An event entity's one event with eventParm.
const char *EntityEventRefuses(const entity_state_t &es)
{
    return es.eType >= ET_EVENTS ? EventRefuses(es, es.eType - ET_EVENTS, es.eventParm, "eventParm") : nullptr;
}

// Each slot of the entity's event ring; the handlers take the slot's parameter.
template <int Slot> const char *RingEventRefuses(const entity_state_t &es)
{
    static const char *const kFields[EVENT_RING_SIZE] = {"eventParms[0]", "eventParms[1]", "eventParms[2]",
                                                         "eventParms[3]"};
    return es.events[Slot] ? EventRefuses(es, es.events[Slot], es.eventParms[Slot], kFields[Slot]) : nullptr;
}

struct EntityCheck {
    const char *(*refuses)(const entity_state_t &es);
};

const EntityCheck kEntityChecks[] = {
    {NumberRefuses},        {TypeRefuses},          {PosRefuses},           {AposRefuses},
    {EntityEventRefuses},   {RingEventRefuses<0>},  {RingEventRefuses<1>},  {RingEventRefuses<2>},
    {RingEventRefuses<3>},
};

// ---- player states ------------------------------------------------------------------------

// The values the prediction and the view blend and add to the view: any that is not a number
// would carry into the last rendered view, which the camera blend starts from.
const char *ViewValuesRefuse(const player_state_t &ps)
{
    struct Value {
        float value;
        const char *field;
    };
    const Value values[] = {{ps.viewHeightCurrent, "viewHeightCurrent"},
                            {ps.leanf, "leanf"},
                            {ps.fWeaponPosFrac, "fWeaponPosFrac"},
                            {ps.aimSpreadScale, "aimSpreadScale"},
                            {ps.viewAngleClampBase[0], "viewAngleClampBase"},
                            {ps.viewAngleClampBase[1], "viewAngleClampBase"},
                            {ps.viewAngleClampRange[0], "viewAngleClampRange"},
                            {ps.viewAngleClampRange[1], "viewAngleClampRange"},
                            {ps.vehicleState.tilt[0], "vehicleState.tilt"},
                            {ps.vehicleState.tilt[1], "vehicleState.tilt"},
                            {ps.vehicleState.tiltVelocity[0], "vehicleState.tiltVelocity"},
                            {ps.vehicleState.tiltVelocity[1], "vehicleState.tiltVelocity"}};
    for (const Value &v : values) {
        if (!std::isfinite(v.value))
            return v.field;
    }
    struct Vector {
        const float *value;
        const char *field;
    };
    const Vector vectors[] = {{ps.origin, "origin"},
                              {ps.velocity, "velocity"},
                              {ps.viewangles, "viewangles"},
                              {ps.delta_angles, "delta_angles"},
                              {ps.linkAngles, "linkAngles"},
                              {ps.vehicleState.origin, "vehicleState.origin"},
                              {ps.vehicleState.angles, "vehicleState.angles"},
                              {ps.vehicleState.velocity, "vehicleState.velocity"},
                              {ps.vehicleState.angVelocity, "vehicleState.angVelocity"}};
    for (const Vector &v : vectors) {
        if (!Vec3IsFinite(v.value))
            return v.field;
    }
    return nullptr;
}

// Prediction moves the player from these: their sums of squares stay finite within the reach
// every trajectory keeps.
const char *MovementRefuses(const player_state_t &ps)
{
    if (MaxAbs3(ps.origin) > CG_TRAJECTORY_REACH)
        return "origin";
    if (MaxAbs3(ps.velocity) > CG_TRAJECTORY_REACH)
        return "velocity";
    return nullptr;
}

const char *ClientNumRefuses(const player_state_t &ps)
{
    return ps.clientNum >= 0 && ps.clientNum < CG_MAX_CLIENTS ? nullptr : "clientNum";
}

// The player's entity keeps the movement direction in a byte.
const char *MovementDirRefuses(const player_state_t &ps)
{
    return ps.movementDir >= -128 && ps.movementDir <= 127 ? nullptr : "movementDir";
}

// The player's entity of an alternate mode is built from its primary weapon.
const char *AltModeRefuses(const player_state_t &ps)
{
    const bool refused =
        BG_GetWeaponInventoryType(ps.weapon) == WEAPINVENTORY_ALTMODE && isWeaponNone(ps.lastWeaponAltModeSwitch);
    return refused ? "lastWeaponAltModeSwitch" : nullptr;
}

// Events are counted forward from what was copied, with events and parameters the entity ring
// can take.
const char *EventRingsRefuse(const player_state_t &ps)
{
    return BG_PlayerEventsValid(&ps) ? nullptr : "events";
}

// Rows that refuse the whole state: the player's entity and view are built from these.
const char *(*const kPlayerRefusals[])(const player_state_t &ps) = {
    ViewValuesRefuse, MovementRefuses, ClientNumRefuses, MovementDirRefuses, AltModeRefuses, EventRingsRefuse,
};

bool ClampFloat(float *value, float low, float high)
{
    const float clamped = std::clamp(*value, low, high);
    if (clamped == *value)
        return false;
    *value = clamped;
    return true;
}

// The lean offsets the view by up to 16 units either way; a larger one leaves the world.
bool ClampLean(player_state_t *ps)
{
    return ClampFloat(&ps->leanf, -1.0f, 1.0f);
}

// The aim fraction blends the field of view between the hip's and the sights'.
bool ClampAimFraction(player_state_t *ps)
{
    return ClampFloat(&ps->fWeaponPosFrac, 0.0f, 1.0f);
}

// A turret view needs the turret it is locked to.
bool ClampTurretFlags(player_state_t *ps)
{
    const bool locked = ps->viewlocked && ps->viewlocked_entNum >= 0 && ps->viewlocked_entNum < CG_MAX_SNAPSHOT_ENTITIES;
    if (!(ps->eFlags & EF_TURRET) || locked)
        return false;
    ps->eFlags &= ~EF_TURRET;
    return true;
}

// The offhand's own weapon states throw or use the offhand weapon: without one the weapon is
// ready.
bool ClampOffhandState(player_state_t *ps)
{
    if (!BG_IsWeaponStateIn(ps->weaponstate, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END) ||
        BG_GetWeaponIndex(ps->offHandWeapon) != 0)
        return false;
    ps->weaponstate = WEAPON_READY;
    return true;
}

// The offhand flags say the offhand weapon is in the hands or about to be: they need that weapon,
// and the one in the hands an offhand weapon state (the movement asserts on it elsewhere).
bool ClampOffhandFlag(player_state_t *ps)
{
    constexpr uint64_t kOffhandFlags = PWF_USING_OFFHAND | PWF_OFFHAND_PENDING;
    uint64_t wrong = 0;
    if (BG_GetWeaponIndex(ps->offHandWeapon) == 0)
        wrong = ps->weapFlags & kOffhandFlags;
    else if (!BG_IsWeaponStateIn(ps->weaponstate, WEAPON_OFFHAND_PREPARE, WEAPON_OFFHAND_FORCE_END))
        wrong = ps->weapFlags & PWF_USING_OFFHAND;
    ps->weapFlags &= ~wrong;
    return wrong != 0;
}

// An event of a player ring its handler cannot take is removed from its slot: a byte direction
// outside the table, or a physics push (its radii and velocity are words of an event entity,
// which the player state does not carry).
bool ClampEventRing(int32_t *events, const uint32_t *parms)
{
    bool changed = false;
    for (int i = 0; i < EVENT_RING_SIZE; ++i) {
        const EventParmKind kind = events[i] ? ParmKind(events[i]) : PARM_ANY;
        const bool entityWords = kind == PARM_EXPLOSION || kind == PARM_JET_THRUST;
        if (entityWords || (kind == PARM_BYTE_DIR && !ByteDirOk(static_cast<int32_t>(parms[i])))) {
            events[i] = EV_NONE;
            changed = true;
        }
    }
    return changed;
}

// The player's entity carries the loop sound's fade in a 16-bit word.
bool ClampLoopSoundFade(player_state_t *ps)
{
    const int32_t clamped = std::clamp<int32_t>(ps->loopSoundFade, INT16_MIN, INT16_MAX);
    if (clamped == ps->loopSoundFade)
        return false;
    ps->loopSoundFade = clamped;
    return true;
}

bool ClampPredictableEvents(player_state_t *ps)
{
    return ClampEventRing(ps->predictableEvents, ps->predictableEventParms);
}

bool ClampUnpredictableEvents(player_state_t *ps)
{
    return ClampEventRing(ps->unpredictableEvents, ps->unpredictableEventParms);
}

struct PlayerClamp {
    const char *field;
    bool (*clamp)(player_state_t *ps);
};

const PlayerClamp kPlayerClamps[] = {
    {"leanf", ClampLean},
    {"fWeaponPosFrac", ClampAimFraction},
    {"eFlags", ClampTurretFlags},
    {"weaponstate", ClampOffhandState},
    {"weapFlags", ClampOffhandFlag},
    {"loopSoundFade", ClampLoopSoundFade},
    {"predictableEventParms", ClampPredictableEvents},
    {"unpredictableEventParms", ClampUnpredictableEvents},
};

void ClampCount(int32_t *count, int most, const char *field)
{
    if (*count >= 0 && *count <= most)
        return;
    Com_DPrintf(kChannel, "Snapshot count clamped: %s\n", field);
    *count = *count < 0 ? 0 : most;
}

} // namespace

bool CG_ValidTrajectory(const trajectory_t &tr, const char **field)
{
    const char *refused = nullptr;
    if (tr.trType >= NUM_TRTYPES || tr.trType == TR_MOVER_PUSH)
        refused = "trType";
    else if (!Vec3IsFinite(tr.trBase) || MaxAbs3(tr.trBase) > CG_TRAJECTORY_REACH)
        refused = "trBase";
    else if (!Vec3IsFinite(tr.trDelta) || MaxAbs3(tr.trDelta) > CG_TRAJECTORY_REACH)
        refused = "trDelta";
    else if (DividesByDuration(tr.trType) && tr.trDuration <= 0)
        refused = "trDuration";
    else if (TrajectoryReach(tr) > CG_TRAJECTORY_REACH)
        refused = "trDelta";
    if (field)
        *field = refused;
    return !refused;
}

bool CG_GateEntityState(const entity_state_t &es)
{
    for (const EntityCheck &check : kEntityChecks) {
        if (const char *field = check.refuses(es)) {
            Com_DPrintf(kChannel, "Snapshot entity %i dropped: %s\n", es.number, field);
            return false;
        }
    }
    return true;
}

bool CG_GatePlayerState(player_state_t *ps)
{
    for (const auto refuses : kPlayerRefusals) {
        if (const char *field = refuses(*ps)) {
            Com_DPrintf(kChannel, "Snapshot with a bad player state dropped: %s\n", field);
            return false;
        }
    }
    for (const PlayerClamp &row : kPlayerClamps) {
        if (row.clamp(ps))
            Com_DPrintf(kChannel, "Snapshot player state clamped: %s\n", row.field);
    }
    return true;
}

bool CG_SanitizeSnapshot(snapshot_t *snapshot)
{
    if (!CG_GatePlayerState(&snapshot->ps))
        return false;
    ClampCount(&snapshot->numEntities, SNAPSHOT_MAX_ENTITIES, "numEntities");
    ClampCount(&snapshot->numClients, SNAPSHOT_MAX_CLIENTS, "numClients");
    ClampCount(&snapshot->numActors, SNAPSHOT_MAX_ACTORS, "numActors");
    int kept = 0;
    for (int i = 0; i < snapshot->numEntities; ++i) {
        const entity_state_t &es = snapshot->entities[i];
        if (!CG_GateEntityState(es))
            continue;
        if (kept != i)
            snapshot->entities[kept] = es;
        ++kept;
    }
    snapshot->numEntities = kept;
    return true;
}
