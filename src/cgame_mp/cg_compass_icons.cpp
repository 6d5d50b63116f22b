/*
 * Keeps the compass's records of players, vehicles, turrets, missiles, shots and deaths for each
 * local client, and decides when an enemy is revealed. Updates from snapshots and fire events
 * write into static tables, and the getters hand out pointers into those tables for drawing.
 * CG_CompassUpdateRadar advances two sweeps, a line across the map and a ring around the local
 * radar, and pings what they pass. UpdateActor reads the same sweep state to ping an enemy who
 * moves across the line or ring between updates. A ping copies a position, so an icon can stay
 * behind while the record's own origin moves on.
 */
#include "cgame_mp/cg_compass_icons.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cscr_appearance.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_vehicle.h"
#include "cgame_mp/cg_local_mp.h"
#include "client/cl_voice.h"
#include "live/live_session.h"
#include "qcommon/com_localclients.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "vehicle/vehicle_def.h"

namespace {

// Team 0 means no team: two clients on it are enemies, which is how free-for-all play works here.
constexpr int kTeamFree = 0;
constexpr int kTeamSpectator = 9;
// Perk numbers as BG_HasPerk takes them; each one hides its owner from a different kind of ping.
constexpr int kPerkGpsJammer = 27;
constexpr int kPerkNoMotionSensor = 41;
constexpr int kPerkQuieter = 50;
// Stands for "no perk hides from this ping": the ping functions compare with it and skip the perk
// test.
constexpr int kPerkNone = 63;
constexpr int kMemTrackCategory = 11;
// The largest shift, in world units on each axis, between where artillery lands and where its mark
// is shown.
constexpr int kArtilleryDisplacement = 1000;
constexpr int kArtilleryMaxAge = 5000;
constexpr int kWipeAfterMsec = 1000;
constexpr int kTank = 2;
constexpr int kGuidedDrone = 7;
constexpr int kWeaponClassRocketLauncher = 6;

// Indexed by local client, then by client number, so a player has a fixed record that is never
// searched for. The vehicle, helicopter, dog, turret and missile tables are pools instead, where
// an entity claims a record through FindSlot.
CompassActor s_compassActors[MAX_LOCAL_CLIENTS][CG_COMPASS_ACTORS];
CompassFakeFire s_compassFakeFire[MAX_LOCAL_CLIENTS][CG_COMPASS_ACTORS][CG_COMPASS_FAKE_FIRE];
CompassVehicle s_compassVehicles[MAX_LOCAL_CLIENTS][CG_COMPASS_VEHICLES];
CompassHelicopter s_compassHelicopters[MAX_LOCAL_CLIENTS][CG_COMPASS_HELICOPTERS];
CompassDog s_compassDogs[MAX_LOCAL_CLIENTS][CG_COMPASS_DOGS];
CompassTurret s_compassTurrets[MAX_LOCAL_CLIENTS][CG_COMPASS_TURRETS];
CompassArtillery s_compassArtillery[MAX_LOCAL_CLIENTS][CG_COMPASS_ARTILLERY];
CompassGuidedMissile s_compassGuidedMissiles[MAX_LOCAL_CLIENTS][CG_COMPASS_MISSILES];
CompassObituary s_compassObituary[MAX_LOCAL_CLIENTS][CG_COMPASS_ACTORS];
// Holds the sweep fractions between frames; UpdateActor and MakeSweepStep read what
// CG_CompassUpdateRadar last stored here.
CompassRadarState s_radar[MAX_LOCAL_CLIENTS];
// The client vehicle data's radar ping time, by vehicle record.
int s_vehicleRadarPingTime[MAX_LOCAL_CLIENTS][CG_COMPASS_VEHICLES];
// When a dog or turret was last added, which FindWipedSlot uses to drop the whole pool after a
// pause.
int s_lastDogUpdate[MAX_LOCAL_CLIENTS];
int s_lastTurretUpdate[MAX_LOCAL_CLIENTS];

const float kSqrt2 = std::sqrt(2.0f);
// How long a talker stays marked after the last frame it was heard.
constexpr int kTalkingHoldMsec = 50;

// The tables have MAX_LOCAL_CLIENTS rows, so an index from outside must pass this before it
// touches one.
bool ValidLocal(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS;
}

// A local client with its globals and the snapshot the compass reads.
CgameGlobals *CompassGlobals(int localClientNum)
{
    // Both snapshots are required because footstep speed is measured between them. The static
    // helpers that call this without a null check rely on the public function above them having
    // checked already.
    if (!ValidLocal(localClientNum))
        return nullptr;
    CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    return cg && cg->nextSnap && cg->snap ? cg : nullptr;
}

// The number comes from the snapshot's player state and is not the local client index; the two
// must not be mixed when indexing tables.
int LocalClientNumber(const CgameGlobals *cg)
{
    return cg->nextSnap->ps.clientNum;
}

// Bounds the loops over actors: a missing or non-positive maxclients falls back to
// CG_COMPASS_ACTORS, and a larger one is cut to it, so the result never indexes past the actor
// table.
int MaxClients(int localClientNum)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    const int max = cgs && cgs->maxclients > 0 ? cgs->maxclients : CG_COMPASS_ACTORS;
    return max < CG_COMPASS_ACTORS ? max : CG_COMPASS_ACTORS;
}

// The entity of a valid number in the snapshot, null otherwise.
const centity_t *SnapshotEntity(int localClientNum, int entityNum)
{
    // A negative number is a normal input here: -1 marks "no scrambler" and simply yields null.
    if (entityNum < 0 || entityNum >= ENTITYNUM_NONE || !CG_IsEntityInNextSnap(localClientNum, entityNum))
        return nullptr;
    return CG_GetEntity(localClientNum, entityNum);
}

bool ValidClient(int clientNum)
{
    return clientNum >= 0 && clientNum < CG_COMPASS_ACTORS;
}

// The local player's team; teams outside 0..9 count as none.
int LocalTeam(const CgameGlobals *cg)
{
    const int self = LocalClientNumber(cg);
    if (!ValidClient(self))
        return kTeamFree;
    const int team = cg->clientinfo[self].team;
    return team >= kTeamFree && team <= kTeamSpectator ? team : kTeamFree;
}

// With the local team at 0 this is true for everyone, the local player included, so callers who
// care must exclude the local client themselves. On team 1, a client of team 1 gives false and one
// of team 2 gives true.
bool IsEnemyTeam(int localTeam, int team)
{
    return !(localTeam != kTeamFree && localTeam == team);
}

// Must run before UpdateActor or a ping, since those read the enemy flag and perks from the actor
// and not from the client info. The flag is cleared as well as set, because a player can change
// teams.
void RefreshActorInfo(const CgameGlobals *cg, CompassActor *actor, int clientNum)
{
    const cg_client_info_t &info = cg->clientinfo[clientNum];
    if (IsEnemyTeam(LocalTeam(cg), info.team))
        actor->flags |= COMPASS_ACTOR_FLAG_ENEMY;
    else
        actor->flags &= static_cast<uint8_t>(~COMPASS_ACTOR_FLAG_ENEMY);
    actor->perks[0] = info.perks[0];
    actor->perks[1] = info.perks[1];
}

// The range test comes first so that a number outside the perk table never reaches BG_HasPerk.
bool ActorHasPerk(const CompassActor *actor, int perk)
{
    return perk >= 0 && perk < PERK_COUNT && BG_HasPerk(actor->perks, perk);
}

// Steps 1 and 2 of every ping: time went backwards, or the actor was not seen lately.
bool SeenRecently(CompassActor *actor, int now)
{
    // A last update in the future means time was reset; left alone it would count as recent until
    // time caught up with it.
    if (actor->lastUpdate > now)
        actor->lastUpdate = 0;
    return actor->lastUpdate >= now - CG_COMPASS_SEEN_MSEC;
}

// Leaves a mark at the actor's stored origin and stamps the time. The given perk suppresses the
// ping, but the jammer perk does so only while the actor's jammer flag is set too.
void RadarPing(CompassActor *actor, int now, int perk)
{
    if (!SeenRecently(actor, now))
        return;
    if (perk != kPerkNone && ActorHasPerk(actor, perk) &&
        (perk != kPerkGpsJammer || (actor->flags & COMPASS_ACTOR_FLAG_JAMMER)))
        return;
    actor->pingOrigin[0] = actor->origin[0];
    actor->pingOrigin[1] = actor->origin[1];
    actor->pingTime = now;
}

// Like RadarPing, but it also stores the facing and leaves pingTime alone, and here the jammer
// perk suppresses the ping without the jammer flag.
void SatellitePing(CompassActor *actor, int now, int perk)
{
    if (!SeenRecently(actor, now))
        return;
    if (perk != kPerkNone && ActorHasPerk(actor, perk))
        return;
    actor->pingOrigin[0] = actor->origin[0];
    actor->pingOrigin[1] = actor->origin[1];
    actor->pingYaw = actor->originYaw;
    // The static image is a second, slower copy of the position. Called every frame at the default
    // 4000, it moves once more than 4000 msec have passed, while pingOrigin follows each call.
    if (now - actor->lastStaticImageUpdate > CG_DvarInt("compassStaticImageUpdateTime", 4000)) {
        actor->lastStaticImageUpdate = now;
        actor->staticImageOrigin[0] = actor->origin[0];
        actor->staticImageOrigin[1] = actor->origin[1];
        actor->staticImageTime = now;
    }
}

// Takes the thicker of a line sized for the compass range and one sized for the map, so the sweep
// clears the edge in both views. With the defaults the compass gives 2500 * (1.414 + 0.4) = 4535;
// a map 10000 wide gives 1500, so half the width is about 2268.
float LineHalfWidth(const CgHudGlobals *hud)
{
    const float compass =
        CG_DvarFloat("compassMaxRange", 2500.0f) * (kSqrt2 + CG_DvarFloat("compassRadarLineThickness", 0.4f));
    const float map = CG_DvarFloat("cg_hudMapRadarLineThickness", 0.15f) * hud->compassMapWorldSize[0];
    return 0.5f * std::fmax(compass, map);
}

// The position measured along the axis a quarter turn clockwise from north, in world units. With
// north at (0, 1) the result is x, with north at (1, 0) it is -y; this keeps the sweep right on
// rotated maps.
float AlongMap(const CgHudGlobals *hud, const float *p)
{
    return hud->compassNorth[1] * p[0] - hud->compassNorth[0] * p[1];
}

// Turns a fraction into a place along the map, starting and ending half a line width outside it.
// For a left edge at 0, width 4000 and half 2268, a sweep of 0 gives -2268, 0.5 gives 2000 and 1
// gives 6268.
float SweepLine(const CgHudGlobals *hud, float sweep)
{
    const float half = LineHalfWidth(hud);
    return AlongMap(hud, hud->compassMapUpperLeft) + (hud->compassMapWorldSize[0] + 2.0f * half) * sweep - half;
}

// The line stands still here and the player moves: true when the old and new positions lie on
// different sides of it. LineBetween covers the opposite case, where the line moves over a resting
// position.
bool SweepCrossed(const CgHudGlobals *hud, const float *newPos, float sweep, const float *oldPos)
{
    const float line = SweepLine(hud, sweep);
    return ((AlongMap(hud, oldPos) - line) < 0.0f) != ((AlongMap(hud, newPos) - line) < 0.0f);
}

// Half open for a rising sweep: with lines at 100 and 130, a position at 100 counts and one at 130
// waits for the next step, so a position on the border is not taken twice. Equal lines have
// nothing between them, so a resting sweep matches nothing.
bool LineBetween(const CgHudGlobals *hud, float line0, float line1, const float *pos)
{
    const float a = AlongMap(hud, pos);
    return ((a - line0) < 0.0f) != ((a - line1) < 0.0f);
}

// Squared and flat: height plays no part, and comparing squares spares a root for each record.
float DistanceSq2(const float *a, const float *b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// The lines of a sweep step and the local radar ring between two fractions.
struct SweepStep {
    const CgHudGlobals *hud;
    float line0;
    float line1;
    float ring0Sq;
    float ring1Sq;
    const float *ringCentre;

    bool Swept(const float *pos) const
    {
        if (LineBetween(hud, line0, line1, pos))
            return true;
        // The ring is the band between two radii. When the local fraction wraps to a smaller value
        // the outer radius is below the inner one, and the band matches nothing.
        const float d2 = DistanceSq2(pos, ringCentre);
        return d2 > ring0Sq && d2 < ring1Sq;
    }
};

// The fractions become squared radii. With radius 700, going from 0.50 to 0.52 gives 350 and 364,
// stored as 122500 and 132496; a record 360 units away (129600) lies in the band.
SweepStep MakeSweepStep(int localClientNum, float prevSweep, float sweep, float prevLocal, float local)
{
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    const CompassRadarState &radar = s_radar[localClientNum];
    const float radius = CG_DvarFloat("compassLocalRadarRadius", 700.0f);
    const float r0 = prevLocal * radius;
    const float r1 = local * radius;
    return {hud, SweepLine(hud, prevSweep), SweepLine(hud, sweep), r0 * r0, r1 * r1, radar.localRadarCentre};
}

// The dead flag is read from the next snapshot's state, so a player stops counting as alive once
// that snapshot says so.
bool InSnapshotAsLivingPlayer(int localClientNum, int entityNum)
{
    if (!CG_IsEntityInNextSnap(localClientNum, entityNum))
        return false;
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    return cent->nextState.eType == ET_PLAYER && !(static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_DEAD);
}

// Pings enemies whose stored origin the line or ring has just passed. The caller must have checked
// the globals, as the pointer is used without a test.
void SweepActors(int localClientNum, float prevSweep, float sweep, float prevLocal, float local)
{
    CgameGlobals *cg = CompassGlobals(localClientNum);
    const int now = cg->time;
    // A smaller fraction than before means the line has started a new pass. That step plays the
    // scan sound and pings no actor: the old line lies at the far edge, so the span between the
    // two lines would take in nearly the whole map.
    if (prevSweep > sweep) {
        CG_PlaySoundAliasByName(localClientNum, LocalClientNumber(cg), cg->predictedPlayerState.origin, false, 0, 1.0f,
                                "mpl_minimap_scan");
        return;
    }
    const SweepStep step = MakeSweepStep(localClientNum, prevSweep, sweep, prevLocal, local);
    const int self = LocalClientNumber(cg);
    for (int c = 0; c < MaxClients(localClientNum); ++c) {
        if (c == self || !cg->clientinfo[c].infoValid)
            continue;
        CompassActor *actor = &s_compassActors[localClientNum][c];
        RefreshActorInfo(cg, actor, c);
        if (!(actor->flags & COMPASS_ACTOR_FLAG_ENEMY))
            continue;
        // A player in the snapshot is pinged as it moves; one out of sight by the sweep over its last place.
        if (CG_IsEntityInNextSnap(localClientNum, c) && !InSnapshotAsLivingPlayer(localClientNum, c))
            continue;
        // The line and ring are tested apart instead of through Swept because a different perk
        // hides from each. An actor with the motion sensor perk is still caught by the line.
        if (LineBetween(step.hud, step.line0, step.line1, actor->origin))
            RadarPing(actor, now, kPerkGpsJammer);
        const float d2 = DistanceSq2(actor->origin, step.ringCentre);
        if (d2 > step.ring0Sq && d2 < step.ring1Sq)
            RadarPing(actor, now, kPerkNoMotionSensor);
    }
}

void SweepTurrets(int localClientNum, float prevSweep, float sweep, float prevLocal, float local)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    const int now = cg->time;
    const int localTeam = LocalTeam(cg);
    const SweepStep step = MakeSweepStep(localClientNum, prevSweep, sweep, prevLocal, local);
    for (CompassTurret &turret : s_compassTurrets[localClientNum]) {
        // Worked out again in each pass, because the local player's team may have changed since
        // the turret was recorded.
        turret.isEnemy = IsEnemyTeam(localTeam, turret.team) ? 1 : 0;
        if (!turret.isEnemy || !step.Swept(turret.origin))
            continue;
        if (turret.lastUpdate > now)
            turret.lastUpdate = 0;
        // A turret that has not been updated lately keeps its old ping time, so the sweep does not
        // revive a turret that is gone. It also drops unused records, whose lastUpdate is 0, once
        // time has passed CG_COMPASS_SEEN_MSEC.
        if (turret.lastUpdate >= now - CG_COMPASS_SEEN_MSEC)
            turret.pingTime = now;
    }
}

void SweepVehicles(int localClientNum, float prevSweep, float sweep, float prevLocal, float local)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    const int localTeam = LocalTeam(cg);
    const SweepStep step = MakeSweepStep(localClientNum, prevSweep, sweep, prevLocal, local);
    for (int i = 0; i < CG_COMPASS_VEHICLES; ++i) {
        const CompassVehicle &vehicle = s_compassVehicles[localClientNum][i];
        // The record may outlive its entity, so the entity is looked up again. The type test also
        // leaves out the planes and script movers that share this pool.
        const centity_t *cent = SnapshotEntity(localClientNum, vehicle.entityNum);
        if (!cent || cent->nextState.eType != ET_VEHICLE)
            continue;
        // Vehicles of team 0 are never skipped as friendly, in line with IsEnemyTeam.
        if (vehicle.team != kTeamFree && vehicle.team == localTeam)
            continue;
        // The ping time sits in a parallel array under the same index as the record, so both must
        // be reset together when a slot changes hands.
        if (step.Swept(vehicle.origin))
            s_vehicleRadarPingTime[localClientNum][i] = cg->time;
    }
}

void SweepAll(int localClientNum, float prevSweep, float sweep, float prevLocal, float local)
{
    SweepActors(localClientNum, prevSweep, sweep, prevLocal, local);
    SweepTurrets(localClientNum, prevSweep, sweep, prevLocal, local);
    SweepVehicles(localClientNum, prevSweep, sweep, prevLocal, local);
}

// Keeps a fraction in 0 to 1: 1.0075 becomes 0.0075. The drop in value is what tells SweepActors
// that a pass has ended.
float Frac(float x)
{
    return x - std::floor(x);
}

// Tells whether an enemy is near enough, level enough and fast enough to be noticed by its steps.
// The cheap tests on dvars, perk and distance run before the trajectories are evaluated.
bool FootstepVisible(int localClientNum, const float *position, int clientNum)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    if (!CG_DvarBool("compassEnemyFootstepEnabled", false) || cg->predictedPlayerState.pm_type != 0)
        return false;
    // Reads the perks copied by RefreshActorInfo, so the actor must have been refreshed first.
    if (ActorHasPerk(&s_compassActors[localClientNum][clientNum], kPerkQuieter))
        return false;
    const float *self = cg->predictedPlayerState.origin;
    if (std::sqrt(DistanceSq2(self, position)) > CG_DvarFloat("compassEnemyFootstepMaxRange", 500.0f))
        return false;
    if (std::fabs(self[2] - position[2]) > CG_DvarFloat("compassEnemyFootstepMaxZ", 100.0f))
        return false;
    const float dt = static_cast<float>(cg->nextSnap->serverTime - cg->snap->serverTime) * 0.001f;
    // Two snapshots with the same server time would make the speed below a division by zero.
    if (!(dt > 0.0f))
        return false;
    const centity_t *cent = CG_GetEntity(localClientNum, clientNum);
    float before[3];
    float after[3];
    BG_EvaluateTrajectoryFast(&cent->prevState.pos, cg->snap->serverTime, before);
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, cg->nextSnap->serverTime, after);
    // Speed over the ground between the two snapshots, in units per second. At 50 msec apart, 8
    // units give 160 and pass the default of 140, while 6 units give 120 and do not.
    return std::sqrt(DistanceSq2(before, after)) / dt >= CG_DvarFloat("compassEnemyFootstepMinSpeed", 140.0f);
}

// Moves an actor to a new position and pings an enemy for whatever would notice that move. The
// tests need the old origin, so it is replaced last, and the pings made here copy the old place.
// The snapshot updates set lastUpdate after this call: an actor who reappears is judged by its
// earlier sighting, and its stale origin does not count as a crossing.
void UpdateActor(int localClientNum, CompassActor *actor, const float *newPos, int clientNum)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    const int now = cg->time;
    const CompassRadarState &radar = s_radar[localClientNum];
    const player_state_t &ps = cg->predictedPlayerState;
    // Nothing is revealed during a kill cam, but the origin below is still stored, so the next
    // comparison starts from a current place.
    if ((actor->flags & COMPASS_ACTOR_FLAG_ENEMY) && !cg->inKillCam) {
        const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
        if (ps.spyplaneTypeEnabled && actor->lastUpdate > now - CG_COMPASS_SEEN_MSEC &&
            SweepCrossed(hud, newPos, radar.radarSweep, actor->origin))
            RadarPing(actor, now, kPerkGpsJammer);
        // With the dvar set, kPerkNone is passed and the jammer no longer hides anyone from
        // satellite pings.
        const int satellitePerk = CG_DvarBool("perk_blackbirdShowsGpsJammer", false) ? kPerkNone : kPerkGpsJammer;
        if (ps.satelliteTypeEnabled && actor->lastUpdate > now - CG_COMPASS_SEEN_MSEC)
            SatellitePing(actor, now, satellitePerk);
        // Tracking after a sensor explosion pings on every update until its end time, with or
        // without an active satellite.
        if (now < actor->sensorTrackedUntil)
            SatellitePing(actor, now, satellitePerk);
        if (FootstepVisible(localClientNum, newPos, clientNum))
            RadarPing(actor, now, kPerkQuieter);
        // Compares which side of the ring the old and new positions are on. With the local radar
        // off the sweep is 0, the radius is 0, both sides are false and there is no ping.
        const float r = CG_DvarFloat("compassLocalRadarRadius", 700.0f) * radar.localRadarSweep;
        if ((r * r > DistanceSq2(actor->origin, radar.localRadarCentre)) !=
            (r * r > DistanceSq2(newPos, radar.localRadarCentre)))
            RadarPing(actor, now, kPerkNoMotionSensor);
    }
    actor->origin[0] = newPos[0];
    actor->origin[1] = newPos[1];
}

void RevealFiring(CompassActor *actor, int now)
{
    // A window that is still open is not extended. While the flag stays set, a new window starts
    // once the last has ended, so firedUntil does not move in every frame.
    if (now >= actor->firedUntil)
        actor->firedUntil = now + CG_COMPASS_FIRE_REVEAL_MSEC;
}

// Takes one player's place and state from the snapshot. The caller has checked the number against
// the client range, since it indexes the actor table directly.
void UpdateSnapshotPlayer(int localClientNum, CgameGlobals *cg, const entity_state_t &es)
{
    const int c = es.number;
    CompassActor *actor = &s_compassActors[localClientNum][c];
    RefreshActorInfo(cg, actor, c);
    const centity_t *cent = CG_GetEntity(localClientNum, c);
    const uint32_t eFlags = static_cast<uint32_t>(cent->nextState.lerp.eFlags);
    const uint32_t eFlags2 = static_cast<uint32_t>(cent->nextState.lerp.eFlags2);
    // A dead player keeps the last origin and lastUpdate, so the record ages out by itself instead
    // of being cleared.
    if (cent->nextState.eType != ET_PLAYER || (eFlags & EF_DEAD))
        return;
    const int now = cg->time;
    UpdateActor(localClientNum, actor, cent->pose.origin, c);
    actor->lastUpdate = now;
    actor->originYaw = cent->pose.angles[1];
    // Both flags describe the present state and are cleared first; without this a jammer once seen
    // would stay set for good.
    actor->flags &= static_cast<uint8_t>(~(COMPASS_ACTOR_FLAG_JAMMER | COMPASS_ACTOR_FLAG_VEHICLE));
    if (eFlags2 & EF2_GPS_JAMMER)
        actor->flags |= COMPASS_ACTOR_FLAG_JAMMER;
    // A player who controls a vehicle remotely is not inside it and keeps the ordinary player
    // mark.
    if ((eFlags & EF_VEHICLE) && !(eFlags2 & EF2_REMOTE_CONTROL))
        actor->flags |= COMPASS_ACTOR_FLAG_VEHICLE;
    if (CL_IsClientTalking(&g_serverSession, localClientNum, c))
        actor->talkingUntil = now + kTalkingHoldMsec;
    if (eFlags & EF_PINGED)
        RevealFiring(actor, now);
}

// Handles the one player that the server packs into the player state. Client number 0 means that
// the word names nobody.
void UpdateInfoPlayer(int localClientNum, CgameGlobals *cg)
{
    const CompassPlayerInfo info = CG_CompassDecodePlayerInfo(cg->nextSnap->ps.iCompassPlayerInfo);
    // The client number comes from the network: one past the records is ignored.
    if (!info.clientNum || !ValidClient(info.clientNum))
        return;
    CompassActor *actor = &s_compassActors[localClientNum][info.clientNum];
    RefreshActorInfo(cg, actor, info.clientNum);
    // The packed offset is relative to the view and has no height, so the view's own height is
    // used.
    const float position[3] = {cg->refdef.vieworg[0] + info.offset[0], cg->refdef.vieworg[1] + info.offset[1],
                               cg->refdef.vieworg[2]};
    UpdateActor(localClientNum, actor, position, info.clientNum);
    actor->originYaw = info.yaw;
    actor->flags &= static_cast<uint8_t>(~COMPASS_ACTOR_FLAG_VEHICLE);
    actor->lastUpdate = cg->time;
    if (static_cast<uint32_t>(cg->nextSnap->ps.eFlags) & EF_COMPASS_CLIENT_PINGED)
        RevealFiring(actor, cg->time);
}

// Low four bits are the team, the rest the owner: 0x53 gives team 3 and owner 5. The shift keeps
// the sign, so a negative value yields a negative owner, which ValidClient rejects.
void TeamAndOwner(const centity_t *cent, int32_t *team, int32_t *owner)
{
    const int packed = cent->nextState.lerp.faction.teamAndOwnerIndex;
    *team = packed & 0xF;
    *owner = packed >> 4;
}

// Slot finders: the record of the entity, else a free one, else the oldest (zeroed, keyed).
template <class Record, int N> Record *FindSlot(Record (&records)[N], int entityNum)
{
    // The whole pool is searched for the entity before a free record is taken, or an entity could
    // end up with two. A record found here is returned as it is, which keeps fields that the
    // caller does not rewrite, such as a turret's ping time.
    for (Record &record : records) {
        if (record.entityNum == entityNum)
            return &record;
    }
    Record *slot = nullptr;
    for (Record &record : records) {
        // Entity number 0 marks a record as free.
        if (record.entityNum == 0) {
            slot = &record;
            break;
        }
    }
    if (!slot) {
        slot = &records[0];
        // With the pool full, the record updated longest ago gives way; on equal times the lowest
        // index wins. The caller should then set lastUpdate, or the new record is the next to be
        // replaced.
        for (Record &record : records) {
            if (record.lastUpdate < slot->lastUpdate)
                slot = &record;
        }
    }
    *slot = {};
    slot->entityNum = entityNum;
    return slot;
}

// Dogs and turrets go when none was updated for a second.
template <class Record, int N> Record *FindWipedSlot(Record (&records)[N], int *lastCall, int now, int entityNum)
{
    // The parameter is a reference to the array, so sizeof covers all N records and not just a
    // pointer. The pause is measured between calls for the whole pool, so one active dog or turret
    // keeps the others' records in place.
    if (now - *lastCall > kWipeAfterMsec)
        std::memset(records, 0, sizeof(records));
    *lastCall = now;
    return FindSlot(records, entityNum);
}

// Takes the pose, which is the entity's placed position on the client, and keeps x, y and yaw; the
// compass records have no height.
void StorePose(const centity_t *cent, float *origin, float *yaw)
{
    origin[0] = cent->pose.origin[0];
    origin[1] = cent->pose.origin[1];
    *yaw = cent->pose.angles[1];
}

// In hardcore mode a shot reveals an enemy only while the local player has a spy plane or
// satellite running.
bool HardcoreHides(const CgameGlobals *cg)
{
    return CG_IsHardcoreMode(cg->localClientNum) && !cg->predictedPlayerState.spyplaneTypeEnabled &&
           !cg->predictedPlayerState.satelliteTypeEnabled;
}

// The first client riding the vehicle in the driver's seat, -1 for none.
int VehicleDriver(const CgameGlobals *cg, int localClientNum, int entityNum)
{
    // The table of clients is scanned because the seat is recorded with the rider; seat 0 is the
    // driver's.
    for (int c = 0; c < MaxClients(localClientNum); ++c) {
        const cg_client_info_t &info = cg->clientinfo[c];
        if (info.infoValid && info.attachedVehEntNum == entityNum && info.attachedVehSeat == 0)
            return c;
    }
    return -1;
}

} // namespace

// These stop the build when a record's size changes, so a new field in one of these types means
// updating its number here.
static_assert(sizeof(CompassFakeFire) == 24);
static_assert(sizeof(CompassVehicle) == 32);
static_assert(sizeof(CompassTurret) == 36);
static_assert(sizeof(CompassArtillery) == 20);
static_assert(sizeof(CompassGuidedMissile) == 32);
static_assert(sizeof(CompassObituary) == 12);

// Unpacks 6 bits of client number, two 9-bit offsets and 8 bits of yaw. Offsets count in steps of
// 4 from -1020: 0 gives -1020, 255 gives 0 and 511 gives 1024. The yaw byte is signed with 360 /
// 256 degrees a step, so 64 gives 90 and -128 gives -180.
CompassPlayerInfo CG_CompassDecodePlayerInfo(int32_t packed)
{
    const uint32_t bits = static_cast<uint32_t>(packed);
    CompassPlayerInfo info;
    info.clientNum = static_cast<int>(bits & 0x3F);
    info.offset[0] = static_cast<float>(static_cast<int>((bits >> 6) & 0x1FF) * 4 - 1020);
    info.offset[1] = static_cast<float>(static_cast<int>((bits >> 15) & 0x1FF) * 4 - 1020);
    info.yaw = static_cast<float>(static_cast<int8_t>(bits >> 24)) * 1.40625f;
    return info;
}

// The sizes are taken from the arrays themselves, so each entry covers the records of all local
// clients together.
void CG_CompassTrackMemory()
{
    track_static_alloc(s_compassActors, sizeof(s_compassActors), "s_compassActors", kMemTrackCategory);
    track_static_alloc(s_compassFakeFire, sizeof(s_compassFakeFire), "s_compassFakeFire", kMemTrackCategory);
    track_static_alloc(s_compassVehicles, sizeof(s_compassVehicles), "s_compassVehicles", kMemTrackCategory);
    track_static_alloc(s_compassDogs, sizeof(s_compassDogs), "s_compassDogs", kMemTrackCategory);
    track_static_alloc(s_compassTurrets, sizeof(s_compassTurrets), "s_compassTurrets", kMemTrackCategory);
    track_static_alloc(s_compassArtillery, sizeof(s_compassArtillery), "s_compassArtillery", kMemTrackCategory);
    track_static_alloc(s_compassGuidedMissiles, sizeof(s_compassGuidedMissiles), "s_compassGuidedMissiles",
                       kMemTrackCategory);
    track_static_alloc(s_compassObituary, sizeof(s_compassObituary), "s_compassObituary", kMemTrackCategory);
}

// Resets all local clients at once, not just one, so it suits a moment when no client needs its
// compass history.
void CG_CompassClearIcons()
{
    std::memset(s_compassActors, 0, sizeof(s_compassActors));
    std::memset(s_compassFakeFire, 0, sizeof(s_compassFakeFire));
    std::memset(s_compassVehicles, 0, sizeof(s_compassVehicles));
    std::memset(s_compassHelicopters, 0, sizeof(s_compassHelicopters));
    std::memset(s_compassDogs, 0, sizeof(s_compassDogs));
    std::memset(s_compassTurrets, 0, sizeof(s_compassTurrets));
    std::memset(s_compassArtillery, 0, sizeof(s_compassArtillery));
    std::memset(s_compassGuidedMissiles, 0, sizeof(s_compassGuidedMissiles));
    std::memset(s_compassObituary, 0, sizeof(s_compassObituary));
    std::memset(s_radar, 0, sizeof(s_radar));
    std::memset(s_vehicleRadarPingTime, 0, sizeof(s_vehicleRadarPingTime));
    // Must follow the memset: 0 passes the range test in SnapshotEntity as an entity number, and
    // only -1 says that there is no scrambler.
    for (CompassRadarState &radar : s_radar)
        radar.nearestEnemyScrambler = -1;
    std::memset(s_lastDogUpdate, 0, sizeof(s_lastDogUpdate));
    std::memset(s_lastTurretUpdate, 0, sizeof(s_lastTurretUpdate));
}

namespace {
// A time of the compass that lies after the given time never happened.
void ClearAfter(int32_t &value, int time)
{
    if (value > time)
        value = 0;
}
} // namespace

// Brings the records in line after time has jumped back. With time 5000, a value of 5200 becomes 0
// and 4800 stays. End times go through the same test, so a mark still due to run at 5000 ends.
// Positions, owners and the sweep fractions are left alone.
void CG_CompassClearTimesAfter(int localClientNum, int time)
{
    if (!ValidLocal(localClientNum))
        return;
    for (CompassActor &actor : s_compassActors[localClientNum]) {
        for (int32_t *value : {&actor.lastUpdate, &actor.staticImageTime, &actor.lastStaticImageUpdate,
                               &actor.pingTime, &actor.firedUntil, &actor.eventPositionUntil, &actor.eventUntil,
                               &actor.talkingUntil, &actor.sensorTrackedUntil})
            ClearAfter(*value, time);
    }
    for (auto &owner : s_compassFakeFire[localClientNum]) {
        for (CompassFakeFire &fire : owner)
            ClearAfter(fire.visibleUntil, time);
    }
    for (CompassVehicle &vehicle : s_compassVehicles[localClientNum])
        ClearAfter(vehicle.lastUpdate, time);
    for (CompassHelicopter &helicopter : s_compassHelicopters[localClientNum])
        ClearAfter(helicopter.lastUpdate, time);
    for (CompassDog &dog : s_compassDogs[localClientNum])
        ClearAfter(dog.lastUpdate, time);
    for (CompassTurret &turret : s_compassTurrets[localClientNum]) {
        ClearAfter(turret.lastUpdate, time);
        ClearAfter(turret.pingTime, time);
    }
    for (CompassArtillery &artillery : s_compassArtillery[localClientNum])
        ClearAfter(artillery.time, time);
    for (CompassGuidedMissile &missile : s_compassGuidedMissiles[localClientNum])
        ClearAfter(missile.lastUpdate, time);
    for (CompassObituary &obituary : s_compassObituary[localClientNum])
        ClearAfter(obituary.time, time);
    for (CompassFriendlyScrambler &scrambler : s_radar[localClientNum].friendlyScramblers)
        ClearAfter(scrambler.time, time);
    for (int &ping : s_vehicleRadarPingTime[localClientNum])
        ClearAfter(ping, time);
    ClearAfter(s_lastDogUpdate[localClientNum], time);
    ClearAfter(s_lastTurretUpdate[localClientNum], time);
}

// Points into the live table, so the contents change with the next update; null for a number out
// of range.
const CompassActor *CG_CompassGetActor(int localClientNum, int clientNum)
{
    return ValidLocal(localClientNum) && ValidClient(clientNum) ? &s_compassActors[localClientNum][clientNum] : nullptr;
}

// Returns the first of CG_COMPASS_VEHICLES records, in no useful order. Records with entityNum 0
// are unused, and old ones stay until their slot is needed, so a reader has to look at lastUpdate.
const CompassVehicle *CG_CompassGetVehicles(int localClientNum)
{
    return ValidLocal(localClientNum) ? s_compassVehicles[localClientNum] : nullptr;
}

const CompassDog *CG_CompassGetDogs(int localClientNum)
{
    return ValidLocal(localClientNum) ? s_compassDogs[localClientNum] : nullptr;
}

const CompassTurret *CG_CompassGetTurrets(int localClientNum)
{
    return ValidLocal(localClientNum) ? s_compassTurrets[localClientNum] : nullptr;
}

const CompassHelicopter *CG_CompassGetHelicopters(int localClientNum)
{
    return ValidLocal(localClientNum) ? s_compassHelicopters[localClientNum] : nullptr;
}

const CompassGuidedMissile *CG_CompassGetGuidedMissiles(int localClientNum)
{
    return ValidLocal(localClientNum) ? s_compassGuidedMissiles[localClientNum] : nullptr;
}

// The first of the owner's CG_COMPASS_FAKE_FIRE records; visibleUntil tells whether one still
// counts.
const CompassFakeFire *CG_CompassGetFakeFire(int localClientNum, int ownerNum)
{
    return ValidLocal(localClientNum) && ValidClient(ownerNum) ? s_compassFakeFire[localClientNum][ownerNum] : nullptr;
}

const CompassArtillery *CG_CompassGetArtillery(int localClientNum)
{
    return ValidLocal(localClientNum) ? s_compassArtillery[localClientNum] : nullptr;
}

const CompassObituary *CG_CompassGetObituary(int localClientNum, int clientNum)
{
    return ValidLocal(localClientNum) && ValidClient(clientNum) ? &s_compassObituary[localClientNum][clientNum]
                                                                : nullptr;
}

// Finds the record's index first, because the ping time is kept beside the records and not in
// them. An entity without a record gives 0, the same as one that was never pinged.
int CG_CompassGetVehicleRadarPingTime(int localClientNum, int entityNum)
{
    if (!ValidLocal(localClientNum))
        return 0;
    for (int i = 0; i < CG_COMPASS_VEHICLES; ++i) {
        if (s_compassVehicles[localClientNum][i].entityNum == entityNum)
            return s_vehicleRadarPingTime[localClientNum][i];
    }
    return 0;
}

// Unlike the record getters this one is not const: the caller gets the shared state itself, and
// changes to it affect the next sweep.
CompassRadarState *CG_CompassGetRadarState(int localClientNum)
{
    return ValidLocal(localClientNum) ? &s_radar[localClientNum] : nullptr;
}

// Advances both sweeps by the frame time, then pings what lies between the old and new fractions.
// Call it once per frame: a second call would move the sweeps on by the same frame time again.
void CG_CompassUpdateRadar(int localClientNum)
{
    CgameGlobals *cg = CompassGlobals(localClientNum);
    if (!cg || !CG_GetHudGlobals(localClientNum))
        return;
    CompassRadarState &radar = s_radar[localClientNum];
    // Saved before the fractions change, since the passes below need both ends of the step.
    const float prevSweep = radar.radarSweep;
    const float prevLocal = radar.localRadarSweep;
    const player_state_t &ps = cg->predictedPlayerState;
    const float frameMsec = static_cast<float>(cg->frametime);
    if (!ps.spyplaneTypeEnabled && !ps.satelliteTypeEnabled) {
        radar.radarSweep = 0.0f;
    } else {
        // The satellite's mode takes precedence when both are active; a mode of 2 selects the fast
        // period.
        radar.radarMode = ps.satelliteTypeEnabled ? ps.satelliteTypeEnabled : ps.spyplaneTypeEnabled;
        const float period = radar.radarMode == 2 ? CG_DvarFloat("compassRadarUpdateFastTime", 2.0f)
                                                  : CG_DvarFloat("compassRadarUpdateTime", 4.0f);
        // A frame of 50 msec with the default 4 seconds adds 50 / 4000 = 0.0125, so a pass takes
        // 80 frames; the fast period of 2 seconds doubles the step.
        radar.radarSweep = Frac(radar.radarSweep + frameMsec / (period * 1000.0f));
    }
    if (!radar.localRadarOn) {
        // A radar that is switched on again starts its ring from the centre.
        radar.localRadarSweep = 0.0f;
    } else {
        radar.localRadarSweep =
            Frac(radar.localRadarSweep + frameMsec / (CG_DvarFloat("compassLocalRadarUpdateTime", 2.25f) * 1000.0f));
        SweepActors(localClientNum, prevSweep, radar.radarSweep, prevLocal, radar.localRadarSweep);
    }
    if (ps.spyplaneTypeEnabled)
        SweepAll(localClientNum, prevSweep, radar.radarSweep, prevLocal, radar.localRadarSweep);
    if (radar.localRadarOn)
        SweepAll(localClientNum, prevSweep, radar.radarSweep, prevLocal, radar.localRadarSweep);
}

// Updates actors from the player entities of the next snapshot, then from the packed player.
// Nothing happens while the local client is a spectator or has no valid client info.
void CG_CompassUpdateActors(int localClientNum)
{
    CgameGlobals *cg = CompassGlobals(localClientNum);
    if (!cg || !CG_GetHudGlobals(localClientNum))
        return;
    const int self = LocalClientNumber(cg);
    if (!ValidClient(self) || !cg->clientinfo[self].infoValid || cg->clientinfo[self].team == kTeamSpectator)
        return;
    const snapshot_t *snap = cg->nextSnap;
    if (!snap)
        return;
    // The count is capped at the array's size before it is used as a loop bound.
    const int count = snap->numEntities < SNAPSHOT_MAX_ENTITIES ? snap->numEntities : SNAPSHOT_MAX_ENTITIES;
    for (int i = 0; i < count; ++i) {
        const entity_state_t &es = snap->entities[i];
        // Entity numbers below the client limit belong to players, so this picks them out and also
        // bounds the index into clientinfo.
        if (es.number < 0 || es.number >= MaxClients(localClientNum) || !cg->clientinfo[es.number].infoValid)
            continue;
        UpdateSnapshotPlayer(localClientNum, cg, es);
    }
    // Runs after the snapshot entities, so for a client present in both, the packed position is
    // the one that remains.
    UpdateInfoPlayer(localClientNum, cg);
}

void CG_CompassUpdateEnemyScrambler(int localClientNum)
{
    CgameGlobals *cg = CompassGlobals(localClientNum);
    if (!cg)
        return;
    CompassRadarState &radar = s_radar[localClientNum];
    // Cleared first, so every early return below leaves no interference behind.
    radar.enemyScramblerAmount = 0.0f;
    const centity_t *cent = SnapshotEntity(localClientNum, radar.nearestEnemyScrambler);
    if (!cent)
        return;
    int32_t team;
    int32_t owner;
    TeamAndOwner(cent, &team, &owner);
    const int localTeam = LocalTeam(cg);
    // On team 0 there are no allies, so the owner decides: the player's own scrambler does not
    // count, anyone else's does.
    const bool enemy = team != localTeam || (team == kTeamFree && owner != LocalClientNumber(cg));
    if (!enemy)
        return;
    const float d2 = Vec3DistanceSq(cent->pose.origin, cg->predictedPlayerState.origin);
    if (d2 > 1000000.0f)
        return;
    // Full strength within 500 units, falling to 0 at 1000, in proportion to the squared distance.
    // At 750 units it is 1 - (562500 - 250000) * 1.3333e-6, about 0.58. The cap is needed nearer
    // than 500, and the return above keeps the result from going below 0.
    radar.enemyScramblerAmount = std::fmin(1.0f, 1.0f - (d2 - 250000.0f) * 1.3333333e-6f);
}

// Sorts an entity by type into the matching pool. Entities of other types are ignored, and players
// arrive through CG_CompassUpdateActors instead.
void CG_CompassAddEntity(int localClientNum, const centity_t *cent)
{
    const int entityNum = cent->nextState.number;
    switch (cent->nextState.eType) {
    case ET_PLANE:
    case ET_SCRIPTMOVER:
        CG_CompassAddVehicle(localClientNum, entityNum);
        break;
    case ET_VEHICLE:
        CG_CompassAddVehicle(localClientNum, entityNum);
        CG_CompassUpdateVehicleDriver(localClientNum, entityNum);
        break;
    case ET_HELICOPTER:
        CG_CompassAddHelicopter(localClientNum, entityNum);
        break;
    case ET_MISSILE:
        CG_CompassAddGuidedMissile(localClientNum, cent);
        break;
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        CG_CompassAddDog(localClientNum, entityNum);
        break;
    case ET_TURRET:
        CG_CompassAddTurret(localClientNum, entityNum);
        break;
    default:
        break;
    }
}

// A vehicle of the snapshot, or a client-only entity in use that the scripts put on the radar.
const centity_t *CompassVehicleEntity(int localClientNum, int entityNum)
{
    // Negative numbers take this path too and are rejected in SnapshotEntity.
    if (entityNum < CG_MAX_SNAPSHOT_ENTITIES)
        return SnapshotEntity(localClientNum, entityNum);
    // Client-only entities are numbered after the snapshot ones, so the offset is removed before
    // asking whether the slot is in use.
    if (entityNum >= CG_MAX_ENTITIES || !CG_FakeEntInUse(localClientNum, entityNum - CG_MAX_SNAPSHOT_ENTITIES))
        return nullptr;
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    return (cent->flags & CSCR_CENT_FLAG_COMPASS_ICON) ? cent : nullptr;
}

// Applies the display rules, then claims or refreshes the entity's record. An entity turned away
// by a rule is not removed: its record stops being updated and grows old.
void CG_CompassAddVehicle(int localClientNum, int entityNum)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    const centity_t *cent = cg ? CompassVehicleEntity(localClientNum, entityNum) : nullptr;
    if (!cent)
        return;
    const int type = cent->nextState.eType;
    // A script mover counts only when the scripts put it on the radar as a plane.
    const bool fakePlane = type == ET_SCRIPTMOVER && (cent->flags & CSCR_CENT_FLAG_COMPASS_ICON);
    if (type != ET_VEHICLE && type != ET_PLANE && !fakePlane)
        return;
    if (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_NODRAW)
        return;
    // May be null, in which case the vehicle counts as having neither compass flag.
    const VehicleDef *def = CG_GetVehicleDef(cent);
    int32_t team;
    int32_t owner;
    TeamAndOwner(cent, &team, &owner);
    // A fake plane has no vehicle definition: the scripts' flag stands for its compass flags.
    if (!fakePlane && !(def && def->addToCompassEnemy) && team != LocalTeam(cg))
        return;
    // A vehicle whose definition keeps it off the compass is still recorded while the local player
    // rides in it.
    if (!fakePlane && !(def && def->addToCompass)) {
        const int self = LocalClientNumber(cg);
        const bool riding = (static_cast<uint32_t>(cg->predictedPlayerState.eFlags) & EF_VEHICLE) &&
                            ValidClient(self) && cg->clientinfo[self].infoValid &&
                            cg->clientinfo[self].attachedVehEntNum == entityNum;
        if (!riding)
            return;
    }
    CompassVehicle *records = s_compassVehicles[localClientNum];
    // Has to be asked before FindSlot, which writes the entity's number into the slot and would
    // make any vehicle look known. Without the reset below, a new vehicle would inherit the ping
    // time of the slot's last owner.
    const bool known = std::any_of(records, records + CG_COMPASS_VEHICLES,
                                   [entityNum](const CompassVehicle &r) { return r.entityNum == entityNum; });
    CompassVehicle *vehicle = FindSlot(s_compassVehicles[localClientNum], entityNum);
    if (!known)
        s_vehicleRadarPingTime[localClientNum][vehicle - records] = 0;
    vehicle->lastUpdate = cg->time;
    StorePose(cent, vehicle->origin, &vehicle->yaw);
    if (def && def->type == kTank) {
        // The gun's yaw is relative to the hull, with 32767 standing for 180 degrees. A hull at
        // 170 with the gun turned by 30 gives 200, which normalizes to -160.
        const float gunYaw = vehicle->yaw + static_cast<float>(cent->nextState.lerp.u.vehicle.gunYaw) * (180.0f / 32767.0f);
        vehicle->gunYaw = AngleNormalize180(gunYaw);
    }
    vehicle->team = team;
    vehicle->owner = owner;
}

// Has no team or visibility rule: a helicopter in the snapshot is recorded with its team and
// owner, which leaves the choice to the reader.
void CG_CompassAddHelicopter(int localClientNum, int entityNum)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    const centity_t *cent = cg ? SnapshotEntity(localClientNum, entityNum) : nullptr;
    if (!cent)
        return;
    CompassHelicopter *heli = FindSlot(s_compassHelicopters[localClientNum], entityNum);
    heli->lastUpdate = cg->time;
    StorePose(cent, heli->origin, &heli->yaw);
    TeamAndOwner(cent, &heli->team, &heli->owner);
}

// Stands in for the driver's own player entity by placing the driver's actor at the vehicle. The
// local player and spectators are left out.
void CG_CompassUpdateVehicleDriver(int localClientNum, int entityNum)
{
    CgameGlobals *cg = CompassGlobals(localClientNum);
    const centity_t *cent = cg ? SnapshotEntity(localClientNum, entityNum) : nullptr;
    if (!cent || cent->nextState.eType != ET_VEHICLE)
        return;
    const int driver = VehicleDriver(cg, localClientNum, entityNum);
    if (driver < 0 || driver == LocalClientNumber(cg) || cg->clientinfo[driver].team == kTeamSpectator)
        return;
    CompassActor *actor = &s_compassActors[localClientNum][driver];
    // Set before UpdateActor, so its recency tests pass even for a driver who was not seen on foot
    // lately.
    actor->lastUpdate = cg->time;
    RefreshActorInfo(cg, actor, driver);
    actor->flags |= COMPASS_ACTOR_FLAG_VEHICLE;
    if (actor->flags & COMPASS_ACTOR_FLAG_ENEMY) {
        UpdateActor(localClientNum, actor, cent->pose.origin, driver);
        // Overwrites any old place that the pings in UpdateActor copied, so an enemy driver's mark
        // sits on the vehicle.
        actor->pingOrigin[0] = cent->pose.origin[0];
        actor->pingOrigin[1] = cent->pose.origin[1];
    }
}

void CG_CompassAddGuidedMissile(int localClientNum, const centity_t *missile)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    if (!cg || !missile || cg->inKillCam || missile->nextState.eType != ET_MISSILE)
        return;
    // The server decides through this flag whether a missile may appear at all; the weapon tests
    // below then narrow it to one guided kind.
    if (!(static_cast<uint32_t>(missile->nextState.lerp.eFlags) & EF_MINIMAP_VISIBLE))
        return;
    const WeaponDef *weapDef = BG_GetWeaponDef(missile->nextState.weapon);
    if (!weapDef || weapDef->guidedMissileType != kGuidedDrone || weapDef->weaponClass != kWeaponClassRocketLauncher)
        return;
    int32_t team;
    int32_t owner;
    TeamAndOwner(missile, &team, &owner);
    // The owner is unpacked from network data; a missile without a valid client as owner gets no
    // record.
    if (!ValidClient(owner))
        return;
    CompassGuidedMissile *record = FindSlot(s_compassGuidedMissiles[localClientNum], missile->nextState.number);
    record->lastUpdate = cg->time;
    StorePose(missile, record->origin, &record->yaw);
    // Constant, because the weapon test above lets no other kind through.
    record->isDrone = 1;
    record->team = team;
    record->owner = owner;
}

void CG_CompassAddDog(int localClientNum, int entityNum)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    const centity_t *cent = cg ? SnapshotEntity(localClientNum, entityNum) : nullptr;
    if (!cent)
        return;
    CompassDog *dog = FindWipedSlot(s_compassDogs[localClientNum], &s_lastDogUpdate[localClientNum], cg->time, entityNum);
    dog->lastUpdate = cg->time;
    StorePose(cent, dog->origin, &dog->yaw);
    // Packed differently from other entities: two bits of team, then the owner. A value of 13
    // gives team 1 and owner 3.
    const int team = cent->nextState.lerp.u.actor.team;
    dog->team = team & 3;
    dog->owner = team >> 2;
}

void CG_CompassAddTurret(int localClientNum, int entityNum)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    const centity_t *cent = cg ? SnapshotEntity(localClientNum, entityNum) : nullptr;
    if (!cent || !(static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_MINIMAP_VISIBLE))
        return;
    CompassTurret *turret =
        FindWipedSlot(s_compassTurrets[localClientNum], &s_lastTurretUpdate[localClientNum], cg->time, entityNum);
    turret->lastUpdate = cg->time;
    StorePose(cent, turret->origin, &turret->yaw);
    const int flags = cent->nextState.lerp.u.turret.flags;
    // Unless bit 8 is set, the gun's yaw is added to the base's: 300 + 100 wraps to 40. With the
    // bit set, the yaw from StorePose stands.
    if (!(flags & 8))
        turret->yaw = AngleNormalize360(cent->nextState.lerp.u.turret.gunAngles[1] + cent->pose.angles[1]);
    turret->turretFlag = (flags & 4) ? 1 : 0;
    TeamAndOwner(cent, &turret->team, &turret->owner);
}

void CG_CompassAddArtillery(int localClientNum, const float *position)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    if (!cg)
        return;
    CompassArtillery *records = s_compassArtillery[localClientNum];
    CompassArtillery *slot = nullptr;
    for (int i = 0; i < CG_COMPASS_ARTILLERY && !slot; ++i) {
        // Takes the first record older than 5000 msec and stops there. If all are younger, the
        // oldest is replaced, so a new strike is always recorded.
        if (cg->time - records[i].time > kArtilleryMaxAge)
            slot = &records[i];
    }
    if (!slot) {
        slot = &records[0];
        for (int i = 1; i < CG_COMPASS_ARTILLERY; ++i) {
            if (records[i].time < slot->time)
                slot = &records[i];
        }
    }
    slot->time = cg->time;
    slot->trueOrigin[0] = position[0];
    slot->trueOrigin[1] = position[1];
    // The shift is rolled once and stored, so the shown mark stays put instead of jumping whenever
    // it is drawn. The true place is kept beside it.
    slot->shownOrigin[0] = position[0] + static_cast<float>(RandomIntRange(-kArtilleryDisplacement, kArtilleryDisplacement));
    slot->shownOrigin[1] = position[1] + static_cast<float>(RandomIntRange(-kArtilleryDisplacement, kArtilleryDisplacement));
}

// Marks a client for an event such as a shot, for the given time. Allies get just the event times,
// while an enemy is also moved and pinged, unless hardcore mode hides it.
void CG_CompassPingActor(int localClientNum, int clientNum, const float *position, int duration, bool keepPosition)
{
    CgameGlobals *cg = CompassGlobals(localClientNum);
    if (!cg || !ValidClient(clientNum) || cg->clientinfo[clientNum].team == kTeamSpectator)
        return;
    CompassActor *actor = &s_compassActors[localClientNum][clientNum];
    const bool enemy = IsEnemyTeam(LocalTeam(cg), cg->clientinfo[clientNum].team);
    if (enemy && HardcoreHides(cg))
        return;
    const int now = cg->time;
    if (!keepPosition)
        actor->eventPositionUntil = now + duration;
    // Sets the enemy flag that UpdateActor is about to read.
    RefreshActorInfo(cg, actor, clientNum);
    actor->eventUntil = now + duration;
    if (enemy) {
        UpdateActor(localClientNum, actor, position, clientNum);
        // Comes after UpdateActor, whose pings copy the former origin; the event's own place must
        // win. With keepPosition the place is left as UpdateActor made it.
        if (!keepPosition) {
            actor->pingOrigin[0] = position[0];
            actor->pingOrigin[1] = position[1];
        }
    }
}

void CG_CompassPlayerFired(int localClientNum, const centity_t *player, const float *position, int duration,
                           bool keepPosition)
{
    if (!player || player->nextState.eType == ET_PLAYER_CORPSE)
        return;
    if (player->nextState.eType != ET_PLAYER || !ValidClient(player->nextState.number))
        return;
    CG_CompassPingActor(localClientNum, player->nextState.number, position, duration, keepPosition);
}

void CG_CompassVehicleFired(int localClientNum, const centity_t *vehicle, const float *position, int duration)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    if (!cg || !vehicle || vehicle->nextState.eType == ET_VEHICLE_CORPSE)
        return;
    if (vehicle->nextState.eType != ET_HELICOPTER && vehicle->nextState.eType != ET_VEHICLE)
        return;
    // A shot from a vehicle is credited to its driver. With nobody driving, or with the local
    // player at the wheel, there is nothing to mark.
    const int driver = VehicleDriver(cg, localClientNum, vehicle->nextState.number);
    if (driver >= 0 && driver != LocalClientNumber(cg))
        CG_CompassPingActor(localClientNum, driver, position, duration, false);
}

void CG_CompassTurretFired(int localClientNum, const centity_t *turret, const float *, int duration)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    if (!cg || !turret)
        return;
    // Uses FindSlot without the wipe, so a shot does not clear the pool or restart its pause. The
    // position argument is ignored, as the origin comes from CG_CompassAddTurret.
    CompassTurret *record = FindSlot(s_compassTurrets[localClientNum], turret->nextState.number);
    TeamAndOwner(turret, &record->team, &record->owner);
    record->isEnemy = IsEnemyTeam(LocalTeam(cg), record->team) ? 1 : 0;
    if (record->isEnemy && HardcoreHides(cg))
        return;
    // Lies ahead of the present by the duration, whereas a sweep stamps the current time.
    record->pingTime = cg->time + duration;
}

// An ordinary sensor hit pings once at the stored origin, while an explosion starts a tracking
// period that UpdateActor then serves. In both cases the perk against motion sensors protects, as
// last copied into the actor.
void CG_CompassSensorGrenadePing(int localClientNum, int clientNum, int time, bool explosion)
{
    // The client number comes from the network.
    if (!CompassGlobals(localClientNum) || !ValidClient(clientNum))
        return;
    CompassActor *actor = &s_compassActors[localClientNum][clientNum];
    if (!explosion) {
        SatellitePing(actor, time, kPerkNoMotionSensor);
        return;
    }
    // The period counts from the given time and not from the current frame. With the dvar's
    // default of 0 it ends as it begins.
    if (!ActorHasPerk(actor, kPerkNoMotionSensor))
        actor->sensorTrackedUntil = time + CG_DvarInt("cg_sensorGrenadeExplosionTrackTimeMs", 0);
}

void CG_CompassAddFakeFire(int localClientNum, int ownerNum, int entityNum, const float *position,
                           const float *direction, int duration)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    // The owner comes from the network.
    if (!cg || !ValidClient(ownerNum))
        return;
    const int ownerTeam = cg->clientinfo[ownerNum].team;
    if (ownerTeam == kTeamSpectator)
        return;
    const int localTeam = LocalTeam(cg);
    // IsEnemyTeam would call the local player an enemy in free-for-all, so the owner is compared
    // here too and the player's own decoy stays friendly.
    const bool enemy =
        ownerTeam != localTeam || (ownerTeam == kTeamFree && localTeam == kTeamFree && ownerNum != LocalClientNumber(cg));
    if (enemy && HardcoreHides(cg))
        return;
    CompassFakeFire *records = s_compassFakeFire[localClientNum][ownerNum];
    CompassFakeFire *slot = nullptr;
    for (int i = 0; i < CG_COMPASS_FAKE_FIRE && !slot; ++i) {
        // A device that fires again renews its own record, so one decoy does not use up all of its
        // owner's slots.
        if (records[i].entityNum == entityNum)
            slot = &records[i];
    }
    if (!slot) {
        slot = &records[0];
        for (int i = 1; i < CG_COMPASS_FAKE_FIRE; ++i) {
            // Otherwise the record that ends first is replaced; unused ones have an end time of 0
            // and go first.
            if (records[i].visibleUntil < slot->visibleUntil)
                slot = &records[i];
        }
    }
    slot->entityNum = entityNum;
    slot->visibleUntil = cg->time + duration;
    slot->isEnemy = enemy ? 1 : 0;
    slot->origin[0] = position[0];
    slot->origin[1] = position[1];
    vec3_t angles;
    Vec3ToAngles(direction, angles);
    slot->yaw = angles[1];
    // Remembers whether the satellite was active at the moment of the shot, since that may change
    // while the mark is still visible.
    slot->duringSatellite = cg->predictedPlayerState.satelliteTypeEnabled != 0 ? 1 : 0;
}

void CG_CompassAddObituary(int localClientNum, int victim)
{
    const CgameGlobals *cg = CompassGlobals(localClientNum);
    if (!cg || cg->inKillCam || !ValidClient(victim))
        return;
    const centity_t *cent = CG_GetEntity(localClientNum, victim);
    // One record per victim, so a later death replaces the earlier one. The place is copied now,
    // because the entity moves on when the player returns.
    s_compassObituary[localClientNum][victim] = {{cent->pose.origin[0], cent->pose.origin[1]}, cg->time};
}

// The sweep fraction is not touched here: CG_CompassUpdateRadar sets it to 0 while the radar is
// off, and moving the centre during a pass keeps the ring's radius.
void CG_CompassSetLocalRadarPosition(int localClientNum, bool on, float x, float y)
{
    if (!ValidLocal(localClientNum))
        return;
    CompassRadarState &radar = s_radar[localClientNum];
    radar.localRadarOn = on ? 1 : 0;
    radar.localRadarCentre[0] = x;
    radar.localRadarCentre[1] = y;
}

// Stores the number unchecked; CG_CompassUpdateEnemyScrambler looks the entity up in each call and
// copes with one that is gone.
void CG_CompassSetNearestEnemyScrambler(int localClientNum, int entityNum)
{
    if (ValidLocal(localClientNum))
        s_radar[localClientNum].nearestEnemyScrambler = entityNum;
}

void CG_CompassClearNearestEnemyScrambler(int localClientNum)
{
    CG_CompassSetNearestEnemyScrambler(localClientNum, -1);
}

void CG_CompassAddFriendlyScrambler(int localClientNum, float x, float y, int id)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !ValidLocal(localClientNum))
        return;
    CompassFriendlyScrambler *records = s_radar[localClientNum].friendlyScramblers;
    CompassFriendlyScrambler *slot = &records[0];
    for (int i = 1; i < CG_COMPASS_FRIENDLY_SCRAMBLERS; ++i) {
        // The lowest time wins: removed and unused records have 0 and are taken first, then the
        // oldest scrambler gives way.
        if (records[i].time < slot->time)
            slot = &records[i];
    }
    *slot = {{x, y}, cg->time, id};
}

void CG_CompassRemoveFriendlyScrambler(int localClientNum, int id)
{
    if (!ValidLocal(localClientNum))
        return;
    for (CompassFriendlyScrambler &record : s_radar[localClientNum].friendlyScramblers) {
        if (record.id == id) {
            // A time of 0 both marks the record as empty and puts it first in line for the next
            // scrambler; its coordinates stay behind, so a reader must go by the time.
            record.time = 0;
            record.id = 0;
            return;
        }
    }
}

void CG_CompassRemoveAllFriendlyScramblers(int localClientNum)
{
    if (!ValidLocal(localClientNum))
        return;
    for (CompassFriendlyScrambler &record : s_radar[localClientNum].friendlyScramblers) {
        record.time = 0;
        record.id = 0;
    }
}
