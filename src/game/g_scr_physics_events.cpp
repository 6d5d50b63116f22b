/*
 * Turns script calls into temp entities whose event number and entity-state fields carry physics
 * impulses to the clients, and answers script questions about an entity's movement. The explosion
 * builtins share RadiusEvent, which spawns the event and stores the radii before each of them adds
 * its own words. A ragdoll is known purely by its trajectory type: ScrCmd_StartRagdoll sets it,
 * and the ragdoll query and launch read it back. The gravity builtins write an override on the
 * client, which G_ClientGravity weighs against the caller's fallback.
 */
#include "game/g_scr_physics_events.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_sprint.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_combat.h"
#include "game/g_csindex.h"
#include "game/g_destructible.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_sessionmode.h"
#include "vehicle/vehicle_record.h"
#include "vehicle/vehicle_path.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
constexpr int kPmfMantle = 1 << 2;
constexpr int kPmfLadder = 1 << 3;
constexpr int kPmfSlide = 1 << 22;

// Copies the float's bits unchanged, because the event's data words hold integers: 1.0f is stored
// as 0x3F800000, where a plain conversion of 1.5f would store 1 and lose the fraction.
int32_t FloatWord(float value)
{
    return std::bit_cast<int32_t>(value);
}

void SetVectorWords(int32_t *words, const vec3_t v)
{
    for (int i = 0; i < 3; ++i)
        words[i] = FloatWord(v[i]);
}

// The explosion events' common start: the event at the origin with its radii, the checks after.
game_entity_t *RadiusEvent(int event)
{
    vec3_t origin;
    Scr_GetVector(kInst, 0, origin);
    const int outer = Scr_GetInt(kInst, 1);
    const float inner = Scr_GetFloat(kInst, 2);
    game_entity_t *ent = G_SpawnTempEntity(origin, event);
    ent->s.eventParm = outer;
    // Word 0 holds the inner radius in each explosion event, so the callers place their own values
    // from word 1 on.
    ent->s.lerp.u.anonymous.data[0] = FloatWord(inner);
    if (inner < 0.0f)
        Scr_ParamError(kInst, 2, "Radius is negative");
    // Equal radii pass: with an outer radius of 100, an inner radius of 100 is accepted and 150 is
    // an error.
    if (inner > static_cast<float>(outer))
        Scr_Error(kInst, "Inner radius is outside the outer radius", false);
    return ent;
}

int RagdollType(int type)
{
    if (type == TR_INTERPOLATE)
        return TR_RAGDOLL_INTERPOLATE;
    if (type == TR_GRAVITY)
        return TR_RAGDOLL_GRAVITY;
    // Types other than the two above, ragdoll types included, end up as the plain ragdoll.
    return TR_RAGDOLL;
}

bool IsRagdoll(const game_entity_t *ent)
{
    // The position trajectory alone decides. ScrCmd_StartRagdoll converts position and angles
    // together, so one test is enough.
    const int type = ent->s.lerp.pos.trType;
    return type == TR_RAGDOLL || type == TR_RAGDOLL_GRAVITY || type == TR_RAGDOLL_INTERPOLATE;
}

// Takes the error text from the caller, so the script is told which rule its call broke.
game_entity_t *ClientEntity(scr_entref_t entref, const char *error)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->client)
        Scr_Error(kInst, error, false);
    return ent;
}

void PmFlagQuery(scr_entref_t entref, int bit)
{
    const game_entity_t *ent = ClientEntity(entref, "entity must be a player entity");
    Scr_AddBool(kInst, (ent->client->ps.pm_flags & bit) != 0);
}

void AddEntityIfInUse(int num)
{
    // The number is tested before it is used as an index, so ENTITYNUM_NONE adds nothing to the
    // script's result; neither does a free slot.
    if (num < ENTITYNUM_NONE && g_entities[num].r.inuse)
        GScr_AddEntity(&g_entities[num]);
}

void RequireOneArgument()
{
    if (Scr_GetNumParam(kInst) != 1)
        Scr_Error(kInst, "Bad number of paramaters\n", false);
}

} // namespace

int G_ClientGravity(const game_client_t *client, int fallback)
{
    // The mode is tested at each read, so an override still set has no effect outside zombies.
    // With a fallback of 800 and an override of 400, the result is 400 in zombies and 800
    // elsewhere.
    if (!client->gravityOverrideSet || !Com_SessionMode_IsZombiesGame())
        return fallback;
    return client->gravityOverride;
}

void GScr_PhysicsExplosionSphere()
{
    game_entity_t *ent = RadiusEvent(EV_PHYS_EXPLOSION_SPHERE);
    // Argument order and word order differ: arguments 3, 4 and 5 go to words 1, 4 and 2. The last
    // two are optional and sent as 0 when left out.
    ent->s.lerp.u.anonymous.data[1] = FloatWord(Scr_GetFloat(kInst, 3));
    ent->s.lerp.u.anonymous.data[4] = FloatWord(Scr_GetOptionalFloat(kInst, 4, 0.0f));
    ent->s.lerp.u.anonymous.data[2] = FloatWord(Scr_GetOptionalFloat(kInst, 5, 0.0f));
}

void GScr_PhysicsExplosionCylinder()
{
    game_entity_t *ent = RadiusEvent(EV_PHYS_EXPLOSION_CYLINDER);
    ent->s.lerp.u.anonymous.data[1] = FloatWord(Scr_GetFloat(kInst, 3));
}

void GScr_PhysicsJolt()
{
    game_entity_t *ent = RadiusEvent(EV_PHYS_EXPLOSION_JOLT);
    vec3_t jolt;
    Scr_GetVector(kInst, 3, jolt);
    // An all-zero jolt gets the smallest normal positive float, about 1.2e-38, in x, so the vector
    // sent is never exactly zero.
    if (jolt[0] == 0.0f && jolt[1] == 0.0f && jolt[2] == 0.0f)
        jolt[0] = std::numeric_limits<float>::min();
    // The jolt fills words 1 to 3, right behind the inner radius in word 0.
    SetVectorWords(&ent->s.lerp.u.anonymous.data[1], jolt);
}

void GScr_PhysicsJetThrust()
{
    vec3_t origin, direction;
    Scr_GetVector(kInst, 0, origin);
    Scr_GetVector(kInst, 1, direction);
    const int parm = Scr_GetInt(kInst, 2);
    const float scale = Scr_GetFloat(kInst, 3);
    const float last = Scr_GetFloat(kInst, 4);
    // The scale is folded into the direction before sending: (0, 0, 1) with scale 200 travels as
    // (0, 0, 200). The direction is not normalised, so its own length counts too.
    for (float &c : direction)
        c *= scale;
    game_entity_t *ent = G_SpawnTempEntity(origin, EV_PHYS_JET_THRUST);
    SetVectorWords(ent->s.lerp.u.anonymous.data, direction);
    ent->s.eventParm = parm;
    ent->s.lerp.u.anonymous.data[4] = FloatWord(last);
}

void GScr_CreateDynEntAndLaunch()
{
    const int model = G_ModelIndex(Scr_GetString(kInst, 0));
    vec3_t origin, angles, launch, angular;
    Scr_GetVector(kInst, 1, origin);
    Scr_GetVector(kInst, 2, angles);
    Scr_GetVector(kInst, 3, launch);
    Scr_GetVector(kInst, 4, angular);
    const int extra = Scr_GetOptionalInt(kInst, 5, 0);
    game_entity_t *ent = G_SpawnTempEntity(origin, EV_CREATE_DYNENT);
    ent->s.index = static_cast<uint16_t>(model);
    // The trajectory fields are mere carriers here: start angles in the angular base, the launch
    // vector in the position delta, the spin in the angular delta. The origin already went in with
    // the spawn.
    for (int i = 0; i < 3; ++i) {
        ent->s.lerp.apos.trBase[i] = angles[i];
        ent->s.lerp.pos.trDelta[i] = launch[i];
        ent->s.lerp.apos.trDelta[i] = angular[i];
    }
    // Only the low eight bits are kept, so 300 would be sent as 44.
    ent->s.un1 = static_cast<uint8_t>(extra);
}

// The server's destructibles drop the labelled pieces; the event tells the clients' copies.
void GScr_DisableDestructiblePieces()
{
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    const unsigned int piece = Scr_GetConstString(kInst, 0);
    Destructible_DisablePieceLabel(piece);
    G_SpawnTempEntity(origin, EV_DESTRUCTIBLE_DISABLE_PIECES)->s.eventParm = static_cast<int>(piece);
}

void GScr_EnableAllDestructiblePieces()
{
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    Destructible_EnableAllPieces();
    // Enabling reuses the disabling event, with parm 0 in place of a piece label; the two builtins
    // must keep this encoding in step.
    G_SpawnTempEntity(origin, EV_DESTRUCTIBLE_DISABLE_PIECES)->s.eventParm = 0;
}

void ScrCmd_StartRagdoll(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (Scr_GetNumParam(kInst) > 0)
        Scr_GetInt(kInst, 0);
    // A missile's flight evaluates its trajectories every frame, which a ragdoll's cannot be.
    if (ent->s.eType == ET_MISSILE)
        return;
    // Position and angles are converted separately, as one may follow gravity while the other
    // interpolates; each gets the ragdoll variant that matches its present type.
    ent->s.lerp.pos.trType = static_cast<uint8_t>(RagdollType(ent->s.lerp.pos.trType));
    ent->s.lerp.apos.trType = static_cast<uint8_t>(RagdollType(ent->s.lerp.apos.trType));
}

void ScrCmd_IsRagdoll(scr_entref_t entref)
{
    Scr_AddInt(kInst, IsRagdoll(GScr_GetEntityForMethod(entref)));
}

void ScrCmd_LaunchRagdoll(scr_entref_t entref)
{
    const game_entity_t *self = GScr_GetEntityForMethod(entref);
    // An entity that is not yet a ragdoll is left alone, so a script has to call
    // ScrCmd_StartRagdoll first.
    if (!IsRagdoll(self))
        return;
    vec3_t launch;
    Scr_GetVector(kInst, 0, launch);
    const int location = Scr_GetNumParam(kInst) > 1 ? G_GetHitLocationIndex(Scr_GetConstString(kInst, 1)) : 0;
    // The event's origin carries the launch vector, not a place; otherEntityNum tells which body
    // is launched.
    game_entity_t *ent = G_SpawnTempEntity(launch, EV_PHYS_LAUNCH);
    ent->s.otherEntityNum = static_cast<int16_t>(self->s.number);
    ent->s.eventParm = location > 0 ? location : 0;
}

void ScrCmd_LaunchVehicle(scr_entref_t entref)
{
    const game_entity_t *self = GScr_GetEntityForMethod(entref);
    if (self->s.eType != ET_VEHICLE || !self->vehicle || !self->vehicle->nitrousVehicle)
        return;
    vec3_t launch, offset = {0.0f, 0.0f, 0.0f};
    Scr_GetVector(kInst, 0, launch);
    const int parm = Scr_GetOptionalInt(kInst, 2, 0);
    if (Scr_HasParam(kInst, 1)) {
        Scr_GetVector(kInst, 1, offset);
        // With parm 0 the offset argument is a world point, made relative to the vehicle: point
        // (110, 20, 5) and origin (100, 20, 0) give (10, 0, 5). With another parm it is sent as
        // given, and without the argument it stays zero.
        if (parm == 0)
            for (int i = 0; i < 3; ++i)
                offset[i] -= self->r.currentOrigin[i];
    }
    game_entity_t *ent = G_SpawnTempEntity(launch, EV_PHYS_LAUNCH);
    ent->s.otherEntityNum = static_cast<int16_t>(self->s.number);
    ent->s.eventParm = parm;
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.pos.trDelta[i] = offset[i];
}

void ScrCmd_SetPlayerGravity(scr_entref_t entref)
{
    if (!Com_SessionMode_IsZombiesGame())
        return;
    RequireOneArgument();
    game_client_t *client = GScr_GetEntityForMethod(entref)->client;
    if (!client)
        return;
    // A flag of its own marks the override, so a gravity of 0 is a valid value and not "unset".
    client->gravityOverrideSet = 1;
    client->gravityOverride = Scr_GetInt(kInst, 0);
}

void ScrCmd_ClearPlayerGravity(scr_entref_t entref)
{
    if (!Com_SessionMode_IsZombiesGame())
        return;
    // Only the flag is cleared; the old value stays in the client but G_ClientGravity no longer
    // reads it.
    if (game_client_t *client = GScr_GetEntityForMethod(entref)->client)
        client->gravityOverrideSet = 0;
}

void ScrCmd_SetEntGravityTrajectory(scr_entref_t entref)
{
    if (!Com_SessionMode_IsZombiesGame())
        return;
    RequireOneArgument();
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const int which = Scr_GetInt(kInst, 0);
    trajectory_t &pos = ent->s.lerp.pos;
    // Swaps between the two gravity types only. An entity on another trajectory is untouched, and
    // so is the type when the argument is neither 0 nor 1.
    if (pos.trType != TR_GRAVITY && pos.trType != TR_MOON_GRAVITY)
        return;
    if (which == 0)
        pos.trType = TR_GRAVITY;
    else if (which == 1)
        pos.trType = TR_MOON_GRAVITY;
}

void ScrCmd_IsInsideHeightLock(scr_entref_t entref)
{
    Scr_AddInt(kInst, VEH_IsInsideHeightLock(GScr_GetEntityForMethod(entref)->r.currentOrigin));
}

void ScrCmd_IsOnGround(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The default counts standing on another entity as ground; a nonzero argument accepts the
    // world alone.
    const bool anyGround = Scr_GetOptionalInt(kInst, 0, 0) == 0;
    int ground = ent->s.groundEntityNum;
    bool onGround = false;
    if (ent->client) {
        const player_state_t &ps = ent->client->ps;
        ground = ps.groundEntityNum;
        // A player on a turret or in a vehicle counts as grounded whatever the ground entity says.
        onGround = (ps.eFlags & EF_TURRET_OR_VEHICLE) != 0;
    }
    onGround = onGround || ground == ENTITYNUM_WORLD || (anyGround && ground != ENTITYNUM_NONE);
    Scr_AddInt(kInst, onGround);
}

void ScrCmd_GetGroundEnt(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    AddEntityIfInUse(ent->client ? ent->client->ps.groundEntityNum : ent->s.groundEntityNum);
}

void ScrCmd_GetMoverEnt(scr_entref_t entref)
{
    const game_entity_t *ent = ClientEntity(entref, "GetMoverEnt can only be called on a player.");
    const int mover = ent->client->ps.moverEntityNum;
    if (mover > ENTITYNUM_WORLD)
        return;
    if (g_entities[mover].r.inuse)
        GScr_AddEntity(&g_entities[mover]);
    else
        Scr_AddUndefined(kInst);
}

void ScrCmd_IsSprinting(scr_entref_t entref)
{
    const game_entity_t *ent = ClientEntity(entref, "IsSprinting can only be called on a player.");
    Scr_AddInt(kInst, PM_IsSprinting(&ent->client->ps));
}

void ScrCmd_IsOnLadder(scr_entref_t entref)
{
    PmFlagQuery(entref, kPmfLadder);
}

void ScrCmd_IsOnSlide(scr_entref_t entref)
{
    PmFlagQuery(entref, kPmfSlide);
}

void ScrCmd_IsMantling(scr_entref_t entref)
{
    PmFlagQuery(entref, kPmfMantle);
}

void ScrCmd_DoorBreach(scr_entref_t entref)
{
    if (!GScr_GetEntityForMethod(entref)->client)
        Scr_ObjectError(kInst, "Not a player entity");
}
