#pragma once
// The player state: everything movement, weapons and the HUD need of one player, run by the
// server's movement and the client's prediction alike and delta-coded into every snapshot
// sent to that player. Member names are those of the player-state net fields.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "game/g_hudelem.h"
#include "game/g_objective.h"
#include "universal/q_shared.h"

enum : int {
    MAX_PLAYER_STATS = 4,
    MAX_HELD_WEAPONS = 15,
    MAX_PS_EVENTS = 4,
    MAX_ACTION_SLOTS = 4,
};

// The vehicle a player drives through player movement; entity 1023 when none.
struct PlayerVehicleState {
    vec3_t origin;
    vec3_t angles;
    vec3_t velocity;
    vec3_t angVelocity;
    vec2_t tilt;
    vec2_t tiltVelocity;
    float targetHeightDelta;
    float lastGroundHeight;
    int32_t entity;
    int32_t flags;
};
static_assert(sizeof(PlayerVehicleState) == 80);

struct SprintState {
    int32_t sprintButtonUpRequired;
    int32_t sprintDelay;
    int32_t lastSprintStart;
    int32_t lastSprintEnd;
    int32_t sprintStartMaxLength;
    int32_t sprintDuration;
    int32_t sprintCooldown;
};

struct MantleState {
    float yaw;
    int32_t timer;
    int32_t transIndex;
    int32_t flags;
};

// One of the weapons a player carries; weapon 0 marks an empty slot.
struct PlayerHeldWeapon {
    Weapon weapon;
    uint32_t options;
    float heat;
    int32_t fuelTime;
    int32_t zoomStep;
    uint8_t overheated;
    uint8_t needsRechamber;
    uint8_t raisedBefore;
    uint8_t dualMagSide;
    // Set by the server game; not networked.
    uint8_t pickupBlocked;
    uint8_t modelVariant;
};
static_assert(sizeof(PlayerHeldWeapon) == 28);

struct PlayerHudElems {
    hudelem_t current[MAX_HUDELEMS];
    hudelem_t archival[MAX_HUDELEMS];
};

struct player_state_t {
    // Movement.
    int32_t commandTime;
    int32_t pm_type;
    int32_t bobCycle;
    int32_t pm_flags;
    uint64_t weapFlags;
    int32_t otherFlags;
    int32_t pm_time;
    vec3_t origin;
    vec3_t velocity;
    int32_t gravity;
    int32_t speed;
    int32_t foliageSoundTime;
    float leanf;
    vec3_t delta_angles;
    int32_t groundEntityNum;
    int32_t moverEntityNum;
    int32_t moverTimestamp;
    int32_t groundSurfaceType;
    vec3_t vLadderVec;
    int32_t jumpTime;
    float jumpOriginZ;
    int32_t slideTime;
    int32_t moveType;
    int32_t legsTimer;
    int32_t torsoTimer;
    int16_t legsAnim;
    int16_t torsoAnim;
    int32_t legsAnimDuration;
    // Length of the current torso animation; not networked.
    int32_t torsoAnimDuration;
    int32_t damageTimer;
    int32_t damageDuration;
    int32_t dmgDirection;
    int32_t dmgType;
    int32_t damageEvent;
    int32_t damageYaw;
    int32_t damagePitch;
    int32_t damageCount;
    int32_t movementDir;
    int32_t eFlags;
    int32_t eFlags2;
    PlayerVehicleState vehicleState;
    int32_t clientNum;
    int32_t viewmodelIndex;
    vec3_t viewangles;
    int32_t viewHeightTarget;
    float viewHeightCurrent;
    int32_t viewHeightLerpTime;
    int32_t viewHeightLerpTarget;
    int32_t viewHeightLerpDown;
    vec2_t viewAngleClampBase;
    vec2_t viewAngleClampRange;
    int32_t deathYaw;
    float proneDirection;
    float proneDirectionPitch;
    float proneTorsoPitch;
    float fTorsoPitch;
    float fWaistPitch;
    int32_t lastDtpEnd;
    int16_t viewlocked_entNum;
    int32_t viewlocked;
    int32_t vehiclePos;
    int32_t vehicleType;
    int32_t linkFlags;
    vec3_t linkAngles;
    SprintState sprintState;
    MantleState mantleState;
    float moveSpeedScaleMultiplier;
    int32_t scriptedAnim;
    int32_t scriptedAnimEndTime;
    int32_t meleeChargeEnt;
    int32_t meleeChargeDist;
    int32_t meleeChargeTime;
    uint32_t perks[2];
    int32_t shellshockIndex;
    int32_t shellshockTime;
    int32_t shellshockDuration;
    int32_t waterLevel;
    uint8_t mountAvailable;
    vec3_t mountOrigin;
    float mountYaw;

    // Event rings: counters count modulo 256, the slot of an event is its number modulo 4.
    int16_t predictableEventSequence;
    int16_t predictableEventSequenceOld;
    int32_t predictableEvents[MAX_PS_EVENTS];
    uint32_t predictableEventParms[MAX_PS_EVENTS];
    int16_t unpredictableEventSequence;
    int16_t unpredictableEventSequenceOld;
    int32_t unpredictableEvents[MAX_PS_EVENTS];
    uint32_t unpredictableEventParms[MAX_PS_EVENTS];

    // Weapons.
    Weapon weapon;
    Weapon offHandWeapon;
    Weapon meleeWeapon;
    Weapon lastWeaponAltModeSwitch;
    Weapon stowedWeapon;
    Weapon lastStandPrevWeapon;
    int32_t inventoryWeapon;
    int32_t weaponstate;
    int32_t weaponstateLeft;
    int32_t weaponTime;
    int32_t weaponTimeLeft;
    int32_t weaponDelay;
    int32_t weaponDelayLeft;
    uint32_t weaponShotCount;
    uint32_t weaponShotCountLeft;
    int32_t weaponIdleTime;
    int32_t grenadeTimeLeft;
    int32_t throwBackGrenadeOwner;
    int32_t throwBackGrenadeTimeLeft;
    int32_t weaponRestrictKickTime;
    float fWeaponPosFrac;
    int32_t adsDelayTime;
    int32_t spreadOverride;
    int32_t spreadOverrideState;
    float weaponSpinLerp;
    float aimSpreadScale;
    float holdBreathScale;
    int32_t holdBreathTimer;
    int32_t chargeShotTimer;
    uint32_t chargeShotLevel;
    int32_t shotsFiredFromChamber;
    float quickScopeScale;
    int32_t quickScopeTimer;
    int32_t weapAnim;
    int32_t weapAnimLeft;
    int32_t introShotsFired;
    int32_t adsZoomSelect;
    int32_t adsPrevZoomSelect;
    int32_t adsPrevZoomSelectTime;
    uint8_t adsZoomLatchState;
    // Set by movement while the weapon machine runs for the left gun; not networked.
    uint8_t leftGunPass;
    int32_t weapLockFlags;
    int32_t weapLockedEntnum;
    int32_t offhandPrimary;
    int32_t offhandSecondary;
    // The range an airburst weapon's shot bursts at, set by the command; not networked.
    int32_t airburstDistance;

    // Hints, slots, view and client-side effects.
    int32_t cursorHint;
    int32_t cursorHintString;
    int32_t cursorHintEntIndex;
    int32_t cursorHintWeapon;
    int32_t corpseIndex;
    int32_t actionSlotType[MAX_ACTION_SLOTS];
    int32_t actionSlotParam[MAX_ACTION_SLOTS];
    int32_t killCamEntity;
    int32_t killCamTargetEntity;
    uint8_t bThirdPerson;
    int32_t renderOptions;
    int32_t momentum;
    int32_t spyplaneTypeEnabled;
    int32_t satelliteTypeEnabled;
    int32_t deltaTime;
    uint32_t clientFields;
    uint32_t clientFields2;
    uint32_t clientFields3;
    uint32_t entityStateClientFields;
    float dofNearStart;
    float dofNearEnd;
    float dofFarStart;
    float dofFarEnd;
    float dofNearBlur;
    float dofFarBlur;
    float dofViewmodelStart;
    float dofViewmodelEnd;
    int32_t artilleryInboundIconLocation;
    int32_t locationSelectionInfo;
    int32_t locationSelectionType;
    int32_t poisoned;
    int16_t wiiumoteAimX;
    int16_t wiiumoteAimY;
    uint8_t wiiuControllerType;
    uint8_t vehicleDefIndex;
    float visionSetLerpRatio;
    int32_t iCompassPlayerInfo;
    int32_t vehicleAnimBoneIndex;
    int32_t vehicleAnimStage;
    int32_t vehicleEntryPoint;
    // The player entity's loop sound and its fade, taken at the end of each server frame and put
    // back into the entity state with the rest of it; not networked.
    int32_t loopSound;
    int32_t loopSoundFade;

    // The sections sent after the net fields.
    int32_t stats[MAX_PLAYER_STATS];
    PlayerHeldWeapon heldWeapons[MAX_HELD_WEAPONS];
    int32_t ammoNotInClip[MAX_HELD_WEAPONS];
    int32_t ammoInClip[MAX_HELD_WEAPONS];
    objective_t objective[MAX_OBJECTIVES];
    PlayerHudElems hud;
};
static_assert(sizeof(player_state_t) == 10716);
