#pragma once
// Automatic fire as heard from other shooters. Fire events arrive at the snapshot rate, slower and
// less even than the weapon fires, so each event pings a simulation that replays the shot at the
// weapon's own interval until the pings stop. Simulated shots wait one frame in a queue where a
// nearer shot of the same weapon from about the same direction masks the farther one.
#include <cstdint>

#include "bgame/bg_weapon_value.h"

enum : int {
    CG_AUTO_SIMS = 64,
    CG_PENDING_SHOTS = 64,
    CG_AUTO_SIM_SILENCE_MS = 200,
};

// One shot to be heard.
struct WeaponShotSound {
    int32_t localClientNum;
    // CG_MakeSoundEntHandle of the shooter; bit 20 is the listener (kill camera) flag.
    int32_t soundEnt;
    Weapon weapon;
    float origin[3];
    float direction[3];
    // Script string of the tag fired from; 0 for none.
    uint32_t flashTag;
    // Shots of a fake-fire burst; read only for fake fire.
    int32_t shotLimit;
    uint8_t isPlayer;
    uint8_t firstPerson;
    uint8_t leftHand;
    uint8_t lastShot;
    uint8_t turretClass;
    uint8_t rateOfFirePerk;
    uint8_t fakeFire;
    uint8_t burstFirstShot;
};
static_assert(sizeof(WeaponShotSound) == 52);

struct AutoFireSim {
    WeaponShotSound shot;
    int32_t silenceTime;
    int32_t timeSinceShot;
    int32_t fireInterval;
    uint16_t burstShots;
    uint16_t pings;
    int32_t used;
    int32_t fireNow;
};

// Refreshes the simulation of the shot's shooter, weapon and tag, or starts one; with every
// simulation busy the shot is played at once after a warning on the sound channel.
void CG_SndPingAutoSim(const WeaponShotSound &shot);
// Ends every simulation of that sound-entity handle.
void CG_StopAutoSims(uint32_t soundEnt);
// Once a client-game frame: advances the simulations, queues their due shots, masks the queue and
// plays what the previous frame queued.
void CG_UpdateAutoSims();
// Ends every simulation and drops every queued shot.
void CG_ClearAutoSims();

// The shot of the shooter's weapon from origin along direction, with the turret-class flag of the
// weapon's class; the caller sets the rest.
WeaponShotSound CG_MakeShotSound(int localClientNum, uint32_t soundEnt, Weapon weapon, const float origin[3],
                                 const float direction[3]);

// How a fire event's shot is heard: through a simulation for other shooters' automatic weapons,
// else at once.
void CG_WeaponFireSingle(int localClientNum, uint32_t soundEnt, Weapon weapon, bool isPlayer, bool firstPerson,
                         bool leftHand, bool lastShot, const float origin[3], const float direction[3],
                         uint32_t flashTag, bool rateOfFirePerk, bool scripted, bool burstFirstShot);

// A simulated shot waiting a frame in the queue.
struct CgPendingShot {
    int32_t stamp; // 0 = free
    WeaponShotSound shot;
};

extern AutoFireSim cg_autoSims[CG_AUTO_SIMS];
extern CgPendingShot cg_pendingShots[CG_PENDING_SHOTS];
