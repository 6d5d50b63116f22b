/*
 * Fixes the byte layout of a vehicle's tuning record, with VehicleDef as the root that embeds the
 * physics, engine, gear, sound and antenna blocks. Stored records and the loader share this
 * layout, so the order, width and array length of the members are part of the format. The
 * assertions pin sizes and chosen offsets, and they hold only where a pointer takes four bytes.
 * Several members come in pairs, a name as text and the pointer, index or number that goes with
 * it.
 */
#pragma once
// The vehicle definition: the tuning record of one kind of vehicle, as fast files store it
// (32-bit layout) and as the vehicle-file loader fills it. Member names are the vehicle file's keys.
#include <cstddef>
#include <cstdint>

// Only pointers to these types are stored, so declarations are enough and the record's size does
// not depend on theirs.
struct FxEffectDef;
struct GraphFloat;
struct Material;
struct XModel;

// Several unrelated groups share this enum, so equal values are normal: 4 is a vehicle type, a
// camera mode and an array length. The constants used as array lengths are part of the stored
// layout; raising VEH_GUNNERS to 5 would shift whatever follows enterRadiusGunner.
enum : int {
    VEH_TYPE_4_WHEEL = 0,
    VEH_TYPE_MOTORCYCLE = 1,
    VEH_TYPE_TANK = 2,
    VEH_TYPE_PLANE = 3,
    VEH_TYPE_BOAT = 4,
    VEH_TYPE_ARTILLERY = 5,
    VEH_TYPE_HELICOPTER = 6,
    // One past the last type, so valid types run from 0 to 6.
    VEH_TYPE_COUNT = 7,
    VEH_CAMERA_MODE_HORSE = 4,
    VEH_CAMERA_MODE_COUNT = 8,
    VEH_TRACTION_TYPE_COUNT = 3,
    VEH_TEAM_ALLIES = 1,
    VEH_TEAM_AXIS = 2,
    VEH_SEAT_SWITCH_ORDERS = 11,
    VEH_GUNNERS = 4,
    VEH_PASSENGERS = 6,
    VEH_MODEL_SLOTS = 4,
    VEH_TREAD_FX = 32,
    VEH_LIGHT_FX = 4,
    VEH_CONTROL_BUTTONS = 9,
    VEH_DRIVEBY_SOUNDS = 40,
    VEH_ENGINE_SOUNDS = 5,
    VEH_GEARS = 10,
};

// A text and the value it resolves to (a button's key number).
struct VehicleNamedValue {
    const char *text;
    int32_t value;
};
// Two members of four bytes each. With 64-bit pointers the size would be 16 with padding, and the
// build stops here instead of misreading stored records.
static_assert(sizeof(VehicleNamedValue) == 8);

// Pairs a graph's name with the pointer to the graph itself; VehicleDef holds one for steering and
// one for acceleration.
struct VehicleGraph {
    const char *name;
    GraphFloat *graph;
};
static_assert(sizeof(VehicleGraph) == 8);

// Four floats, 16 bytes. The six views in VehicleDef take 96 bytes, from offset 440 to 536.
struct VehiclePassengerView {
    float horizSpanLeft;
    float horizSpanRight;
    float vertSpanUp;
    float vertSpanDown;
};

// The block the physics vehicle reads.
struct VehiclePhysDef {
    float maxSpeed;
    float accel;
    float reverseScale;
    float steerAngleMax;
    float steerAngleSpeedScale;
    float steerSpeed;
    float wheelRadius;
    float suspSpringK;
    float suspDampK;
    float suspAdj;
    float suspHardLimit;
    float suspMinHeight;
    float tireFricFwd;
    float tireFricSide;
    float tireFricBrake;
    float tireFricHandBrake;
    float bodyMass;
    float rollStability;
    float pitchStability;
    float rollResistance;
    float yawResistance;
    float uprightStrength;
    float tiltFakey;
    float peelOutMaxSpeed;
    float tireDampCoast;
    float tireDampBrake;
    float tireDampHand;
    float autoHandbrakeMinSpeed;
    // Follows 28 floats and so sits at offset 112, directly before the pointer that is asserted at
    // 116.
    int32_t tractionType;
    const char *unusedName; // no key; the zone stream carries a text here
    // Five vectors of three floats follow one another here, 60 bytes from offset 120 to 180.
    float bboxMin[3];
    float bboxMax[3];
    float massCenterOffset[3];
    float buoyancyBoxMin[3];
    float buoyancyBoxMax[3];
    float waterSpeedMax;
    float waterAccelMax;
    float waterTurnAccel;
    float waterTurnSpeedMax;
    float boatEbrakePower;
    float boatMotorOffset[3];
    float boatSpeedRise;
    float boatSpeedTilt;
    float boatSideFric;
    float boatForwardFric;
    float boatVerticalFric;
    float jumpForce;
    float tireFricSideMax;
    // A single byte at offset 240. The three bytes of pad written out after it bring the next
    // float to 244, where the alignment would put it anyway.
    uint8_t driveOnWalls;
    uint8_t pad[3];
    float linearDragScale;
    float angularDragScale;
};
static_assert(sizeof(VehiclePhysDef) == 252);
// Pins the one pointer among plain numbers: a member added or dropped before it fails here even if
// the total size is made to fit again.
static_assert(offsetof(VehiclePhysDef, unusedName) == 116);

// Keeps both the sound's name and a numeric alias. Forty of these take 480 bytes, from offset 1600
// to 2080 of VehicleDef.
struct VehicleDriveBySound {
    int32_t apex;
    const char *name;
    uint32_t alias;
};
static_assert(sizeof(VehicleDriveBySound) == 12);

// One layer of engine sound, with a fade-in range, a fade-out range and a reference for pitch.
// Five layers take 140 bytes, the distance between onload and offload in VehicleEngine.
struct VehicleEngineSound {
    const char *name;
    uint32_t alias;
    float fadeInStart;
    float fadeInEnd;
    float fadeOutStart;
    float fadeOutEnd;
    float pitchRef;
};
static_assert(sizeof(VehicleEngineSound) == 28);

// Three floats, 12 bytes; the ten gears fill the last 120 bytes of VehicleEngine.
struct VehicleGear {
    float minRPM;
    float maxRPM;
    float ratio;
};

// Twelve floats fill the first 48 bytes, then come the two sets of five sound layers, one for the
// engine under load and one for it off load, and the gear table from offset 336.
struct VehicleEngine {
    float idleRpms;
    float maxRpms;
    float maxTorque;
    float brakingCoeff;
    float onLoadFadeInStart;
    float onLoadFadeInEnd;
    float offLoadFadeOutStart;
    float offLoadFadeOutEnd;
    float loadScale;
    float loadSmooting;
    float throttleLag;
    float pitchScale;
    VehicleEngineSound onload[VEH_ENGINE_SOUNDS];
    VehicleEngineSound offload[VEH_ENGINE_SOUNDS];
    // gears has ten places, so a count above VEH_GEARS would lead a loop past the end of the
    // array.
    int32_t numGears;
    uint8_t loopLastGear;
    uint8_t pad[3];
    VehicleGear gears[VEH_GEARS];
};
static_assert(sizeof(VehicleEngine) == 456);
static_assert(offsetof(VehicleEngine, onload) == 48 && offsetof(VehicleEngine, offload) == 188);

// Sixteen bytes each; the two in VehicleDef fill the gap between engine and csvInclude.
struct VehicleAntenna {
    float springK;
    float damp;
    float length;
    float gravity;
};

// The whole record, 2604 bytes. Most yes-or-no settings are four-byte integers, but some near the
// end are single bytes, so the width of a new or changed member has to be checked against the
// stored form. Members narrower than four bytes may be followed by alignment padding that the
// declaration does not show.
struct VehicleDef {
    const char *name;
    // Two bytes at offset 4. Two bytes of padding follow, which puts remoteControl at 8;
    // cameraMode is padded in the same way before offset 40.
    int16_t type;
    int32_t remoteControl;
    int32_t bulletDamage;
    int32_t armorPiercingDamage;
    int32_t grenadeDamage;
    int32_t projectileDamage;
    int32_t projectileSplashDamage;
    int32_t heavyExplosiveDamage;
    int16_t cameraMode;
    int32_t autoRecenterOnAccel;
    int32_t thirdPersonDriver;
    int32_t thirdPersonUseVehicleRoll;
    int32_t thirdPersonCameraPitchVehicleRelative;
    int32_t thirdPersonCameraHeightWorldRelative;
    float thirdPersonCameraRange;
    float thirdPersonCameraMinPitchClamp;
    float thirdPersonCameraMaxPitchClamp;
    float thirdPersonCameraHeightMin;
    float thirdPersonCameraHeight;
    float thirdPersonCameraPitchMin;
    float thirdPersonCameraPitch;
    int32_t cameraAlwaysAutoCenter;
    float cameraAutoCenterLerpRate;
    float cameraAutoCenterMaxLerpRate;
    float thirdPersonCameraSpringDistance;
    float thirdPersonCameraSpringTime;
    float thirdPersonCameraHandbrakeTurnRateInc;
    float cameraFOV;
    float cameraRollFraction;
    float tagPlayerOffset[3];
    int32_t killcamCollision;
    float killcamDist;
    float killcamZDist;
    float killcamMinDist;
    float killcamZTargetOffset;
    float killcamFOV;
    float killcamNearBlur;
    float killcamNearBlurStart;
    float killcamNearBlurEnd;
    float killcamFarBlur;
    float killcamFarBlurStart;
    float killcamFarBlurEnd;
    int32_t isDrivable;
    int32_t numberOfSeats;
    int32_t numberOfGunners;
    // Eleven integers, 44 bytes from offset 192 to 236.
    int32_t seatSwitchOrder[VEH_SEAT_SWITCH_ORDERS];
    int32_t driverControlledGunPos;
    float enterRadiusDriver;
    float enterRadiusGunner[VEH_GUNNERS];
    float texureScrollScale;
    float wheelRotRate;
    float extraWheelRotScale;
    int32_t wheelChildTakesSteerYaw;
    float maxSpeed;
    float maxSpeedVertical;
    float accel;
    float accelVertical;
    float rotRate;
    float rotAccel;
    float maxBodyPitch;
    float maxBodyRoll;
    float collisionDamage;
    float collisionSpeed;
    float suspensionTravel;
    float heliCollisionScalar;
    float viewPitchOffset;
    float viewInfluence;
    float tiltFromAccelerationPitch;
    float tiltFromAccelerationRoll;
    float tiltFromDecelerationPitch;
    float tiltFromDecelerationRoll;
    float tiltFromVelocityPitch;
    float tiltFromVelocityRoll;
    float tiltSpeedPitch;
    float tiltSpeedRoll;
    const char *turretWeapon;
    float turretHorizSpanLeft;
    float turretHorizSpanRight;
    float turretVertSpanUp;
    float turretVertSpanDown;
    float turretHorizResistLeft;
    float turretHorizResistRight;
    float turretVertResistUp;
    float turretVertResistDown;
    float turretRotRate;
    int32_t turretClampPlayerView;
    int32_t turretLockTurretToPlayerView;
    // Names first, then a 16-bit index for each gunner: 16 bytes of pointers and 8 of indices,
    // with no padding before gunnerRotRate.
    const char *gunnerWeapon[VEH_GUNNERS];
    int16_t gunnerWeaponIndex[VEH_GUNNERS];
    float gunnerRotRate;
    VehiclePassengerView passengerView[VEH_PASSENGERS];
    // The number in the name is the offset of the block, as with reserved2082 and reserved2595.
    // Its 128 bytes carry the record from 536 to turretSpinSnd at 664.
    uint8_t reserved536[128]; // unused by the loaders; keeps the stored layout
    const char *turretSpinSnd;
    const char *turretStopSnd;
    uint32_t turretSpinSndAlias;
    uint32_t turretStopSndAlias;
    const char *wheelRoadNoiseSnd;
    const char *wheelSlidingSnd;
    const char *wheelPeelingOutSnd;
    float skidSpeedMin;
    float skidSpeedMax;
    const char *futzSnd;
    float futzBlend;
    int32_t animType;
    const char *animSet;
    int32_t scriptedAnimationEntry;
    float mantleAngleFront;
    float mantleAngleBack;
    float mantleAngleLeft;
    float mantleAngleRight;
    // Five 16-bit tags take ten bytes, and two bytes of padding align the pointers that follow at
    // 748.
    uint16_t extraWheelLeft1;
    uint16_t extraWheelRight1;
    uint16_t extraWheelLeft2;
    uint16_t extraWheelRight2;
    uint16_t driverHideTag1;
    // Models and tags are parallel arrays over the same four slots, so an index into one belongs
    // to the same index in the other. The death attachments repeat the pattern.
    XModel *attachmentModels[VEH_MODEL_SLOTS];
    uint16_t attachmentTags[VEH_MODEL_SLOTS];
    XModel *deathAttachmentModels[VEH_MODEL_SLOTS];
    uint16_t deathAttachmentTags[VEH_MODEL_SLOTS];
    float tracerOffsetForward;
    float tracerOffsetUp;
    XModel *worldModel;
    XModel *viewModel;
    XModel *deathModel;
    XModel *enemyModel;
    float modelSwapDelay;
    FxEffectDef *exhaustFx;
    int32_t oneExhaust;
    // Thirty-two pointers, 128 bytes from offset 832 to 960.
    FxEffectDef *treadFx[VEH_TREAD_FX];
    FxEffectDef *deathFx;
    // A 16-bit tag at 964, followed by two bytes of padding before the sound's name at 968.
    uint16_t deathFxTag;
    const char *deathFxSound;
    FxEffectDef *lightFx[VEH_LIGHT_FX];
    uint16_t lightFxTag[VEH_LIGHT_FX];
    FxEffectDef *friendlyLightFx;
    uint16_t friendlyLightFxTag;
    FxEffectDef *enemyLightFx;
    uint16_t enemyLightFxTag;
    float radiusDamageMin;
    float radiusDamageMax;
    float radiusDamageRadius;
    const char *shootShock;
    const char *shootRumble;
    float deathQuakeScale;
    float deathQuakeDuration;
    float deathQuakeRadius;
    const char *rumbleType;
    float rumbleScale;
    float rumbleDuration;
    float rumbleRadius;
    float rumbleBaseTime;
    float rumbleAdditionalTime;
    int32_t healthDefault;
    int32_t healthMin;
    int32_t healthMax;
    int32_t team;
    int32_t boostAccelMultiplier;
    float boostDuration;
    float boostSpeedIncrease;
    int32_t addToCompass;
    int32_t addToCompassEnemy;
    const char *compassIcon;
    Material *compassIconMaterial;
    // gas, reverse/brake, hand brake, attack, secondary attack, boost, up, down, switch seat
    VehicleNamedValue buttons[VEH_CONTROL_BUTTONS];
    // The nine buttons before this take 72 bytes, which places the two graphs at 1184 and 1192.
    VehicleGraph steerGraph;
    VehicleGraph accelGraph;
    int32_t isNitrous;
    int32_t isFourWheelSteering;
    int32_t useCollmap;
    float radius;
    float minHeight;
    float maxHeight;
    float maxFricTiltAngle;
    float maxFricTilt;
    int32_t noDirectionalDamage;
    int32_t fakeBodyStabilizer;
    float vehHelicopterBoundsRadius;
    float vehHelicopterDecelerationFwd;
    float vehHelicopterDecelerationSide;
    float vehHelicopterDecelerationUp;
    float vehHelicopterTiltFromControllerAxes;
    float vehHelicopterTiltFromFwdAndYaw;
    float vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt;
    float vehHelicopterTiltMomentum;
    int32_t vehHelicopterQuadRotor;
    int32_t vehHelicopterAccelTwardsView;
    float maxRotorArmMovementAngle;
    float maxRotorArmRotationAngle;
    int32_t vehHelicopterMaintainHeight;
    int32_t vehHelicopterMaintainMaxHeight;
    float vehHelicopterMaintainHeightLimit;
    float vehHelicopterMaintainHeightAccel;
    float vehHelicopterMaintainHeightMinimum;
    float vehHelicopterMaintainHeightMaximum;
    float vehHelicopterMaintainCeilingMinimum;
    int32_t joltVehicle;
    int32_t joltVehicleDriver;
    float joltMaxTime;
    float joltTime;
    float joltWaves;
    float joltIntensity;
    // A complete physics block stored in place, not through a pointer: 252 bytes from offset 1340
    // to 1592. A change to VehiclePhysDef therefore moves the rest of this record too.
    VehiclePhysDef nitrousVehParams;
    float pDriveBySoundRadius;
    float sDriveBySoundRadius;
    VehicleDriveBySound driveBySounds[VEH_DRIVEBY_SOUNDS];
    uint8_t doFootSteps;
    uint8_t isSentient;
    // With the two single-byte flags before it, this makes eight bytes and brings engine to offset
    // 2088.
    uint8_t reserved2082[6];
    VehicleEngine engine;
    VehicleAntenna antenna[2];
    const char *csvInclude;
    float customFloat0;
    float customFloat1;
    float customFloat2;
    uint8_t customBool0;
    uint8_t customBool1;
    uint8_t customBool2;
    // Fills the record from 2595 to 2604, a multiple of four, so no hidden padding is added at the
    // end.
    uint8_t reserved2595[9];
};
// The total alone would not reveal two members exchanged or two errors that cancel out, so the
// assertions below also check offsets, many of them at pointers and next to 16-bit members. Update
// them only together with the stored format.
static_assert(sizeof(VehicleDef) == 2604);
static_assert(offsetof(VehicleDef, remoteControl) == 8 && offsetof(VehicleDef, cameraMode) == 36);
static_assert(offsetof(VehicleDef, turretWeapon) == 364 && offsetof(VehicleDef, gunnerWeapon) == 412);
static_assert(offsetof(VehicleDef, turretSpinSnd) == 664 && offsetof(VehicleDef, wheelRoadNoiseSnd) == 680);
static_assert(offsetof(VehicleDef, futzSnd) == 700 && offsetof(VehicleDef, animSet) == 712);
static_assert(offsetof(VehicleDef, extraWheelLeft1) == 736 && offsetof(VehicleDef, driverHideTag1) == 744);
static_assert(offsetof(VehicleDef, attachmentModels) == 748 && offsetof(VehicleDef, attachmentTags) == 764);
static_assert(offsetof(VehicleDef, deathAttachmentModels) == 772 && offsetof(VehicleDef, deathAttachmentTags) == 788);
static_assert(offsetof(VehicleDef, worldModel) == 804 && offsetof(VehicleDef, exhaustFx) == 824);
static_assert(offsetof(VehicleDef, treadFx) == 832 && offsetof(VehicleDef, deathFx) == 960);
static_assert(offsetof(VehicleDef, deathFxTag) == 964 && offsetof(VehicleDef, deathFxSound) == 968);
static_assert(offsetof(VehicleDef, lightFx) == 972 && offsetof(VehicleDef, lightFxTag) == 988);
static_assert(offsetof(VehicleDef, friendlyLightFx) == 996 && offsetof(VehicleDef, friendlyLightFxTag) == 1000);
static_assert(offsetof(VehicleDef, enemyLightFx) == 1004 && offsetof(VehicleDef, enemyLightFxTag) == 1008);
static_assert(offsetof(VehicleDef, radiusDamageMin) == 1012 && offsetof(VehicleDef, shootShock) == 1024);
static_assert(offsetof(VehicleDef, shootRumble) == 1028 && offsetof(VehicleDef, rumbleType) == 1044);
static_assert(offsetof(VehicleDef, rumbleScale) == 1048 && offsetof(VehicleDef, healthDefault) == 1068);
static_assert(offsetof(VehicleDef, compassIcon) == 1104 && offsetof(VehicleDef, compassIconMaterial) == 1108);
static_assert(offsetof(VehicleDef, buttons) == 1112 && offsetof(VehicleDef, accelGraph) == 1192);
static_assert(offsetof(VehicleDef, isNitrous) == 1200 && offsetof(VehicleDef, nitrousVehParams) == 1340);
static_assert(offsetof(VehicleDef, driveBySounds) == 1600 && offsetof(VehicleDef, engine) == 2088);
// Two antennas of 16 bytes account for the 32 bytes between these offsets.
static_assert(offsetof(VehicleDef, antenna) == 2544 && offsetof(VehicleDef, csvInclude) == 2576);
