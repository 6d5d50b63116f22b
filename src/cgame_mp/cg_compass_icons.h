#pragma once
// The records the compass icons are drawn from (other players, vehicles, helicopters, missiles,
// dogs, turrets, fake fire, artillery, deaths, scramblers) and the reveals that ping enemies on
// them: the radar sweep, the satellite, the local radar ring, sensor grenades, footsteps, firing
// and events.
#include <cstdint>

struct centity_t;
struct cg_client_info_t;
struct CgameGlobals;

enum : int {
    CG_COMPASS_ACTORS = 18,
    CG_COMPASS_VEHICLES = 16,
    CG_COMPASS_HELICOPTERS = 8,
    CG_COMPASS_MISSILES = 18,
    CG_COMPASS_DOGS = 8,
    CG_COMPASS_TURRETS = 32,
    CG_COMPASS_FAKE_FIRE = 8,
    CG_COMPASS_ARTILLERY = 6,
    CG_COMPASS_FRIENDLY_SCRAMBLERS = 16,
    // How long a player stays worth pinging after the last sight of it.
    CG_COMPASS_SEEN_MSEC = 1500,
    CG_COMPASS_FIRE_REVEAL_MSEC = 3000,
};

enum : uint8_t {
    COMPASS_ACTOR_FLAG_INFO = 0x1,
    COMPASS_ACTOR_FLAG_JAMMER = 0x2,
    COMPASS_ACTOR_FLAG_VEHICLE = 0x4,
    COMPASS_ACTOR_FLAG_ENEMY = 0x8,
};

struct CompassActor {
    int32_t lastUpdate;
    float origin[2];
    float originYaw;
    float pingOrigin[2];
    float pingYaw;
    float staticImageOrigin[2];
    int32_t staticImageTime;
    int32_t lastStaticImageUpdate;
    int32_t pingTime;
    int32_t firedUntil;
    int32_t eventPositionUntil;
    int32_t eventUntil;
    int32_t talkingUntil;
    uint32_t perks[2];
    uint8_t flags;
    int32_t sensorTrackedUntil;
};

struct CompassVehicle {
    int32_t entityNum;
    int32_t lastUpdate;
    float origin[2];
    float yaw;
    float gunYaw;
    int32_t team;
    int32_t owner;
};

struct CompassHelicopter {
    int32_t entityNum;
    int32_t lastUpdate;
    float origin[2];
    float yaw;
    int32_t team;
    int32_t owner;
};

struct CompassGuidedMissile {
    int32_t entityNum;
    int32_t lastUpdate;
    float origin[2];
    float yaw;
    uint8_t isDrone;
    int32_t team;
    int32_t owner;
};

struct CompassDog {
    int32_t entityNum;
    int32_t lastUpdate;
    float origin[2];
    float yaw;
    int32_t team;
    int32_t owner;
};

struct CompassTurret {
    int32_t entityNum;
    int32_t lastUpdate;
    int32_t pingTime;
    float origin[2];
    float yaw;
    int32_t team;
    int32_t owner;
    uint8_t isEnemy;
    uint8_t turretFlag;
};

struct CompassFakeFire {
    float origin[2];
    float yaw;
    int32_t entityNum;
    int32_t visibleUntil;
    uint8_t isEnemy;
    uint8_t duringSatellite;
};

struct CompassArtillery {
    float shownOrigin[2];
    float trueOrigin[2];
    int32_t time;
};

struct CompassObituary {
    float origin[2];
    int32_t time;
};

struct CompassFriendlyScrambler {
    float origin[2];
    int32_t time;
    int32_t id;
};

// The radar and scrambler state of a local client.
struct CompassRadarState {
    float radarSweep;
    int32_t radarMode;
    uint8_t localRadarOn;
    float localRadarCentre[2];
    float localRadarSweep;
    // Entity number of the nearest enemy scrambler, -1 for none.
    int32_t nearestEnemyScrambler;
    float enemyScramblerAmount;
    CompassFriendlyScrambler friendlyScramblers[CG_COMPASS_FRIENDLY_SCRAMBLERS];
};

// iCompassPlayerInfo: bits 0-5 a client (0 for none), 6-14 and 15-23 offsets (value * 4 - 1020),
// 24-31 a signed yaw in units of 1.40625 degrees.
struct CompassPlayerInfo {
    int clientNum;
    float offset[2];
    float yaw;
};
CompassPlayerInfo CG_CompassDecodePlayerInfo(int32_t packed);

void CG_CompassTrackMemory();
void CG_CompassClearIcons();
// After a jump back in a film: every compass time later than time is cleared.
void CG_CompassClearTimesAfter(int localClientNum, int time);

// The records of a local client (tests and the drawing read them).
const CompassActor *CG_CompassGetActor(int localClientNum, int clientNum);
const CompassVehicle *CG_CompassGetVehicles(int localClientNum);
const CompassDog *CG_CompassGetDogs(int localClientNum);
const CompassTurret *CG_CompassGetTurrets(int localClientNum);
const CompassHelicopter *CG_CompassGetHelicopters(int localClientNum);
const CompassGuidedMissile *CG_CompassGetGuidedMissiles(int localClientNum);
const CompassFakeFire *CG_CompassGetFakeFire(int localClientNum, int ownerNum);
const CompassArtillery *CG_CompassGetArtillery(int localClientNum);
const CompassObituary *CG_CompassGetObituary(int localClientNum, int clientNum);
// When the radar last swept the vehicle, 0 for never or no record.
int CG_CompassGetVehicleRadarPingTime(int localClientNum, int entityNum);
CompassRadarState *CG_CompassGetRadarState(int localClientNum);

// Per frame.
void CG_CompassUpdateRadar(int localClientNum);
void CG_CompassUpdateActors(int localClientNum);
void CG_CompassUpdateEnemyScrambler(int localClientNum);

// Entity feeds. CG_CompassAddEntity hands an entity of the entity pass to the feed of its type.
void CG_CompassAddEntity(int localClientNum, const centity_t *cent);
void CG_CompassAddVehicle(int localClientNum, int entityNum);
void CG_CompassAddHelicopter(int localClientNum, int entityNum);
void CG_CompassUpdateVehicleDriver(int localClientNum, int entityNum);
void CG_CompassAddGuidedMissile(int localClientNum, const centity_t *missile);
void CG_CompassAddDog(int localClientNum, int entityNum);
void CG_CompassAddTurret(int localClientNum, int entityNum);
void CG_CompassAddArtillery(int localClientNum, const float *position);

// Event feeds.
void CG_CompassPingActor(int localClientNum, int clientNum, const float *position, int duration, bool keepPosition);
void CG_CompassPlayerFired(int localClientNum, const centity_t *player, const float *position, int duration,
                           bool keepPosition);
void CG_CompassVehicleFired(int localClientNum, const centity_t *vehicle, const float *position, int duration);
void CG_CompassTurretFired(int localClientNum, const centity_t *turret, const float *position, int duration);
void CG_CompassSensorGrenadePing(int localClientNum, int clientNum, int time, bool explosion);
void CG_CompassAddFakeFire(int localClientNum, int ownerNum, int entityNum, const float *position,
                           const float *direction, int duration);
void CG_CompassAddObituary(int localClientNum, int victim);

// Local radar (client script).
void CG_CompassSetLocalRadarPosition(int localClientNum, bool on, float x, float y);

// Scramblers (client script).
void CG_CompassSetNearestEnemyScrambler(int localClientNum, int entityNum);
void CG_CompassClearNearestEnemyScrambler(int localClientNum);
void CG_CompassAddFriendlyScrambler(int localClientNum, float x, float y, int id);
void CG_CompassRemoveFriendlyScrambler(int localClientNum, int id);
void CG_CompassRemoveAllFriendlyScramblers(int localClientNum);
