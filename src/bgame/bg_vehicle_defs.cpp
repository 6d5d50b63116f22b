/*
 * Loads vehicle definitions, checks them and keeps the list that the game indexes. A definition
 * comes either from the asset database or from a text file whose key/value pairs are written into
 * the record through one field table of keys, offsets and kinds. That same table drives the string
 * defaults and the check, which puts the default back wherever a float or enumerated value is not
 * one the physics vehicle can take. Text goes through in a fixed order: defaults, parse,
 * conversion of the mantle angles from degrees to cosines, then the check, whose defaults are
 * converted as well. Sound aliases, key numbers and graphs are worked out from the stored names in
 * a separate step, which has to run again if those names change.
 */
#include "bgame/bg_vehicle_defs.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "bgame/bg_perks.h"
#include "client/cl_keys.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_graph_float.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "sound/snd_banks.h"
#include "universal/assertive.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/com_vector.h"
#include "universal/info_string.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "zk/physics/include/rigid_body.h"

// The slots from 0 to bg_numVehicleDefs - 1 are the ones in use, filled in the order of the
// BG_AddVehicleDef calls, and the index into this array is the number by which a definition is
// known. The array holds pointers only; the records belong to the allocator or asset database they
// came from.
VehicleDef *bg_vehicleDefs[MAX_VEHICLE_DEFS];
// Both the count of definitions and the next free slot, so it has to change together with the
// array.
int bg_numVehicleDefs;

// Keys in record order; maxSpeed and accel each fill a motion field and one of the physics block.
const cspField_t s_vehicleFields[VEHICLE_DEF_FIELD_COUNT] = {
    {"type", offsetof(VehicleDef, type), VFT_TYPE},
    {"remoteControl", offsetof(VehicleDef, remoteControl), CSPFT_QBOOLEAN},
    {"bulletDamage", offsetof(VehicleDef, bulletDamage), CSPFT_QBOOLEAN},
    {"armorPiercingDamage", offsetof(VehicleDef, armorPiercingDamage), CSPFT_QBOOLEAN},
    {"grenadeDamage", offsetof(VehicleDef, grenadeDamage), CSPFT_QBOOLEAN},
    {"projectileDamage", offsetof(VehicleDef, projectileDamage), CSPFT_QBOOLEAN},
    {"projectileSplashDamage", offsetof(VehicleDef, projectileSplashDamage), CSPFT_QBOOLEAN},
    {"heavyExplosiveDamage", offsetof(VehicleDef, heavyExplosiveDamage), CSPFT_QBOOLEAN},
    {"cameraMode", offsetof(VehicleDef, cameraMode), VFT_CAMERAMODE},
    {"autoRecenterOnAccel", offsetof(VehicleDef, autoRecenterOnAccel), CSPFT_QBOOLEAN},
    {"thirdPersonDriver", offsetof(VehicleDef, thirdPersonDriver), CSPFT_QBOOLEAN},
    {"thirdPersonUseVehicleRoll", offsetof(VehicleDef, thirdPersonUseVehicleRoll), CSPFT_QBOOLEAN},
    {"thirdPersonCameraPitchVehicleRelative", offsetof(VehicleDef, thirdPersonCameraPitchVehicleRelative), CSPFT_QBOOLEAN},
    {"thirdPersonCameraHeightWorldRelative", offsetof(VehicleDef, thirdPersonCameraHeightWorldRelative), CSPFT_QBOOLEAN},
    {"thirdPersonCameraRange", offsetof(VehicleDef, thirdPersonCameraRange), CSPFT_FLOAT},
    {"thirdPersonCameraMinPitchClamp", offsetof(VehicleDef, thirdPersonCameraMinPitchClamp), CSPFT_FLOAT},
    {"thirdPersonCameraMaxPitchClamp", offsetof(VehicleDef, thirdPersonCameraMaxPitchClamp), CSPFT_FLOAT},
    {"thirdPersonCameraHeightMin", offsetof(VehicleDef, thirdPersonCameraHeightMin), CSPFT_FLOAT},
    {"thirdPersonCameraHeight", offsetof(VehicleDef, thirdPersonCameraHeight), CSPFT_FLOAT},
    {"thirdPersonCameraPitchMin", offsetof(VehicleDef, thirdPersonCameraPitchMin), CSPFT_FLOAT},
    {"thirdPersonCameraPitch", offsetof(VehicleDef, thirdPersonCameraPitch), CSPFT_FLOAT},
    {"cameraAlwaysAutoCenter", offsetof(VehicleDef, cameraAlwaysAutoCenter), CSPFT_QBOOLEAN},
    {"cameraAutoCenterLerpRate", offsetof(VehicleDef, cameraAutoCenterLerpRate), CSPFT_FLOAT},
    {"cameraAutoCenterMaxLerpRate", offsetof(VehicleDef, cameraAutoCenterMaxLerpRate), CSPFT_FLOAT},
    {"thirdPersonCameraSpringDistance", offsetof(VehicleDef, thirdPersonCameraSpringDistance), CSPFT_FLOAT},
    {"thirdPersonCameraSpringTime", offsetof(VehicleDef, thirdPersonCameraSpringTime), CSPFT_FLOAT},
    {"thirdPersonCameraHandbrakeTurnRateInc", offsetof(VehicleDef, thirdPersonCameraHandbrakeTurnRateInc), CSPFT_FLOAT},
    {"cameraFOV", offsetof(VehicleDef, cameraFOV), CSPFT_FLOAT},
    {"cameraRollFraction", offsetof(VehicleDef, cameraRollFraction), CSPFT_FLOAT},
    {"tagPlayerOffsetX", offsetof(VehicleDef, tagPlayerOffset[0]), CSPFT_FLOAT},
    {"tagPlayerOffsetY", offsetof(VehicleDef, tagPlayerOffset[1]), CSPFT_FLOAT},
    {"tagPlayerOffsetZ", offsetof(VehicleDef, tagPlayerOffset[2]), CSPFT_FLOAT},
    {"killcamCollision", offsetof(VehicleDef, killcamCollision), CSPFT_QBOOLEAN},
    {"killcamDist", offsetof(VehicleDef, killcamDist), CSPFT_FLOAT},
    {"killcamZDist", offsetof(VehicleDef, killcamZDist), CSPFT_FLOAT},
    {"killcamMinDist", offsetof(VehicleDef, killcamMinDist), CSPFT_FLOAT},
    {"killcamZTargetOffset", offsetof(VehicleDef, killcamZTargetOffset), CSPFT_FLOAT},
    {"killcamFOV", offsetof(VehicleDef, killcamFOV), CSPFT_FLOAT},
    {"killcamNearBlur", offsetof(VehicleDef, killcamNearBlur), CSPFT_FLOAT},
    {"killcamNearBlurStart", offsetof(VehicleDef, killcamNearBlurStart), CSPFT_FLOAT},
    {"killcamNearBlurEnd", offsetof(VehicleDef, killcamNearBlurEnd), CSPFT_FLOAT},
    {"killcamFarBlur", offsetof(VehicleDef, killcamFarBlur), CSPFT_FLOAT},
    {"killcamFarBlurStart", offsetof(VehicleDef, killcamFarBlurStart), CSPFT_FLOAT},
    {"killcamFarBlurEnd", offsetof(VehicleDef, killcamFarBlurEnd), CSPFT_FLOAT},
    {"isDrivable", offsetof(VehicleDef, isDrivable), CSPFT_QBOOLEAN},
    {"numberOfSeats", offsetof(VehicleDef, numberOfSeats), CSPFT_INT},
    {"numberOfGunners", offsetof(VehicleDef, numberOfGunners), CSPFT_INT},
    {"seatSwitchOrder1", offsetof(VehicleDef, seatSwitchOrder[0]), CSPFT_INT},
    {"seatSwitchOrder2", offsetof(VehicleDef, seatSwitchOrder[1]), CSPFT_INT},
    {"seatSwitchOrder3", offsetof(VehicleDef, seatSwitchOrder[2]), CSPFT_INT},
    {"seatSwitchOrder4", offsetof(VehicleDef, seatSwitchOrder[3]), CSPFT_INT},
    {"seatSwitchOrder5", offsetof(VehicleDef, seatSwitchOrder[4]), CSPFT_INT},
    {"seatSwitchOrder6", offsetof(VehicleDef, seatSwitchOrder[5]), CSPFT_INT},
    {"seatSwitchOrder7", offsetof(VehicleDef, seatSwitchOrder[6]), CSPFT_INT},
    {"seatSwitchOrder8", offsetof(VehicleDef, seatSwitchOrder[7]), CSPFT_INT},
    {"seatSwitchOrder9", offsetof(VehicleDef, seatSwitchOrder[8]), CSPFT_INT},
    {"seatSwitchOrder10", offsetof(VehicleDef, seatSwitchOrder[9]), CSPFT_INT},
    {"seatSwitchOrder11", offsetof(VehicleDef, seatSwitchOrder[10]), CSPFT_INT},
    {"driverControlledGunPos", offsetof(VehicleDef, driverControlledGunPos), CSPFT_INT},
    {"enterRadiusDriver", offsetof(VehicleDef, enterRadiusDriver), CSPFT_FLOAT},
    {"enterRadiusGunner1", offsetof(VehicleDef, enterRadiusGunner[0]), CSPFT_FLOAT},
    {"enterRadiusGunner2", offsetof(VehicleDef, enterRadiusGunner[1]), CSPFT_FLOAT},
    {"enterRadiusGunner3", offsetof(VehicleDef, enterRadiusGunner[2]), CSPFT_FLOAT},
    {"enterRadiusGunner4", offsetof(VehicleDef, enterRadiusGunner[3]), CSPFT_FLOAT},
    {"texureScrollScale", offsetof(VehicleDef, texureScrollScale), CSPFT_FLOAT},
    {"wheelRotRate", offsetof(VehicleDef, wheelRotRate), CSPFT_FLOAT},
    {"extraWheelRotScale", offsetof(VehicleDef, extraWheelRotScale), CSPFT_FLOAT},
    {"wheelChildTakesSteerYaw", offsetof(VehicleDef, wheelChildTakesSteerYaw), CSPFT_QBOOLEAN},
    {"maxSpeed", offsetof(VehicleDef, maxSpeed), VFT_MPH_TO_INCHES_PER_SEC},
    {"maxSpeedVertical", offsetof(VehicleDef, maxSpeedVertical), VFT_MPH_TO_INCHES_PER_SEC},
    {"accel", offsetof(VehicleDef, accel), VFT_MPH_TO_INCHES_PER_SEC},
    {"accelVertical", offsetof(VehicleDef, accelVertical), VFT_MPH_TO_INCHES_PER_SEC},
    {"rotRate", offsetof(VehicleDef, rotRate), CSPFT_FLOAT},
    {"rotAccel", offsetof(VehicleDef, rotAccel), CSPFT_FLOAT},
    {"maxBodyPitch", offsetof(VehicleDef, maxBodyPitch), CSPFT_FLOAT},
    {"maxBodyRoll", offsetof(VehicleDef, maxBodyRoll), CSPFT_FLOAT},
    {"collisionDamage", offsetof(VehicleDef, collisionDamage), CSPFT_FLOAT},
    {"collisionSpeed", offsetof(VehicleDef, collisionSpeed), VFT_MPH_TO_INCHES_PER_SEC},
    {"suspensionTravel", offsetof(VehicleDef, suspensionTravel), CSPFT_FLOAT},
    {"heliCollisionScalar", offsetof(VehicleDef, heliCollisionScalar), CSPFT_FLOAT},
    {"viewPitchOffset", offsetof(VehicleDef, viewPitchOffset), CSPFT_FLOAT},
    {"viewInfluence", offsetof(VehicleDef, viewInfluence), CSPFT_FLOAT},
    {"tiltFromAccelerationPitch", offsetof(VehicleDef, tiltFromAccelerationPitch), CSPFT_FLOAT},
    {"tiltFromAccelerationRoll", offsetof(VehicleDef, tiltFromAccelerationRoll), CSPFT_FLOAT},
    {"tiltFromDecelerationPitch", offsetof(VehicleDef, tiltFromDecelerationPitch), CSPFT_FLOAT},
    {"tiltFromDecelerationRoll", offsetof(VehicleDef, tiltFromDecelerationRoll), CSPFT_FLOAT},
    {"tiltFromVelocityPitch", offsetof(VehicleDef, tiltFromVelocityPitch), CSPFT_FLOAT},
    {"tiltFromVelocityRoll", offsetof(VehicleDef, tiltFromVelocityRoll), CSPFT_FLOAT},
    {"tiltSpeedPitch", offsetof(VehicleDef, tiltSpeedPitch), CSPFT_FLOAT},
    {"tiltSpeedRoll", offsetof(VehicleDef, tiltSpeedRoll), CSPFT_FLOAT},
    {"turretWeapon", offsetof(VehicleDef, turretWeapon), CSPFT_STRING},
    {"turretHorizSpanLeft", offsetof(VehicleDef, turretHorizSpanLeft), CSPFT_FLOAT},
    {"turretHorizSpanRight", offsetof(VehicleDef, turretHorizSpanRight), CSPFT_FLOAT},
    {"turretVertSpanUp", offsetof(VehicleDef, turretVertSpanUp), CSPFT_FLOAT},
    {"turretVertSpanDown", offsetof(VehicleDef, turretVertSpanDown), CSPFT_FLOAT},
    {"turretHorizResistLeft", offsetof(VehicleDef, turretHorizResistLeft), CSPFT_FLOAT},
    {"turretHorizResistRight", offsetof(VehicleDef, turretHorizResistRight), CSPFT_FLOAT},
    {"turretVertResistUp", offsetof(VehicleDef, turretVertResistUp), CSPFT_FLOAT},
    {"turretVertResistDown", offsetof(VehicleDef, turretVertResistDown), CSPFT_FLOAT},
    {"turretRotRate", offsetof(VehicleDef, turretRotRate), CSPFT_FLOAT},
    {"turretClampPlayerView", offsetof(VehicleDef, turretClampPlayerView), CSPFT_QBOOLEAN},
    {"turretLockTurretToPlayerView", offsetof(VehicleDef, turretLockTurretToPlayerView), CSPFT_QBOOLEAN},
    {"gunnerWeapon", offsetof(VehicleDef, gunnerWeapon[0]), CSPFT_STRING},
    {"gunnerWeapon1", offsetof(VehicleDef, gunnerWeapon[1]), CSPFT_STRING},
    {"gunnerWeapon2", offsetof(VehicleDef, gunnerWeapon[2]), CSPFT_STRING},
    {"gunnerWeapon3", offsetof(VehicleDef, gunnerWeapon[3]), CSPFT_STRING},
    {"gunnerRotRate", offsetof(VehicleDef, gunnerRotRate), CSPFT_FLOAT},
    {"passenger1HorizSpanLeft", offsetof(VehicleDef, passengerView[0].horizSpanLeft), CSPFT_FLOAT},
    {"passenger1HorizSpanRight", offsetof(VehicleDef, passengerView[0].horizSpanRight), CSPFT_FLOAT},
    {"passenger1VertSpanUp", offsetof(VehicleDef, passengerView[0].vertSpanUp), CSPFT_FLOAT},
    {"passenger1VertSpanDown", offsetof(VehicleDef, passengerView[0].vertSpanDown), CSPFT_FLOAT},
    {"passenger2HorizSpanLeft", offsetof(VehicleDef, passengerView[1].horizSpanLeft), CSPFT_FLOAT},
    {"passenger2HorizSpanRight", offsetof(VehicleDef, passengerView[1].horizSpanRight), CSPFT_FLOAT},
    {"passenger2VertSpanUp", offsetof(VehicleDef, passengerView[1].vertSpanUp), CSPFT_FLOAT},
    {"passenger2VertSpanDown", offsetof(VehicleDef, passengerView[1].vertSpanDown), CSPFT_FLOAT},
    {"passenger3HorizSpanLeft", offsetof(VehicleDef, passengerView[2].horizSpanLeft), CSPFT_FLOAT},
    {"passenger3HorizSpanRight", offsetof(VehicleDef, passengerView[2].horizSpanRight), CSPFT_FLOAT},
    {"passenger3VertSpanUp", offsetof(VehicleDef, passengerView[2].vertSpanUp), CSPFT_FLOAT},
    {"passenger3VertSpanDown", offsetof(VehicleDef, passengerView[2].vertSpanDown), CSPFT_FLOAT},
    {"passenger4HorizSpanLeft", offsetof(VehicleDef, passengerView[3].horizSpanLeft), CSPFT_FLOAT},
    {"passenger4HorizSpanRight", offsetof(VehicleDef, passengerView[3].horizSpanRight), CSPFT_FLOAT},
    {"passenger4VertSpanUp", offsetof(VehicleDef, passengerView[3].vertSpanUp), CSPFT_FLOAT},
    {"passenger4VertSpanDown", offsetof(VehicleDef, passengerView[3].vertSpanDown), CSPFT_FLOAT},
    {"passenger5HorizSpanLeft", offsetof(VehicleDef, passengerView[4].horizSpanLeft), CSPFT_FLOAT},
    {"passenger5HorizSpanRight", offsetof(VehicleDef, passengerView[4].horizSpanRight), CSPFT_FLOAT},
    {"passenger5VertSpanUp", offsetof(VehicleDef, passengerView[4].vertSpanUp), CSPFT_FLOAT},
    {"passenger5VertSpanDown", offsetof(VehicleDef, passengerView[4].vertSpanDown), CSPFT_FLOAT},
    {"passenger6HorizSpanLeft", offsetof(VehicleDef, passengerView[5].horizSpanLeft), CSPFT_FLOAT},
    {"passenger6HorizSpanRight", offsetof(VehicleDef, passengerView[5].horizSpanRight), CSPFT_FLOAT},
    {"passenger6VertSpanUp", offsetof(VehicleDef, passengerView[5].vertSpanUp), CSPFT_FLOAT},
    {"passenger6VertSpanDown", offsetof(VehicleDef, passengerView[5].vertSpanDown), CSPFT_FLOAT},
    {"turretSpinSnd", offsetof(VehicleDef, turretSpinSnd), CSPFT_STRING},
    {"turretStopSnd", offsetof(VehicleDef, turretStopSnd), CSPFT_STRING},
    {"wheelRoadNoiseSnd", offsetof(VehicleDef, wheelRoadNoiseSnd), CSPFT_STRING},
    {"wheelSlidingSnd", offsetof(VehicleDef, wheelSlidingSnd), CSPFT_STRING},
    {"wheelPeelingOutSnd", offsetof(VehicleDef, wheelPeelingOutSnd), CSPFT_STRING},
    {"skidSpeedMin", offsetof(VehicleDef, skidSpeedMin), CSPFT_FLOAT},
    {"skidSpeedMax", offsetof(VehicleDef, skidSpeedMax), CSPFT_FLOAT},
    {"futzSnd", offsetof(VehicleDef, futzSnd), CSPFT_STRING},
    {"futzBlend", offsetof(VehicleDef, futzBlend), CSPFT_FLOAT},
    {"animType", offsetof(VehicleDef, animType), CSPFT_INT},
    {"animSet", offsetof(VehicleDef, animSet), CSPFT_STRING},
    {"scriptedAnimationEntry", offsetof(VehicleDef, scriptedAnimationEntry), CSPFT_QBOOLEAN},
    {"mantleAngleFront", offsetof(VehicleDef, mantleAngleFront), CSPFT_FLOAT},
    {"mantleAngleBack", offsetof(VehicleDef, mantleAngleBack), CSPFT_FLOAT},
    {"mantleAngleLeft", offsetof(VehicleDef, mantleAngleLeft), CSPFT_FLOAT},
    {"mantleAngleRight", offsetof(VehicleDef, mantleAngleRight), CSPFT_FLOAT},
    {"extraWheelLeft1", offsetof(VehicleDef, extraWheelLeft1), CSPFT_SCRIPT_STRING},
    {"extraWheelRight1", offsetof(VehicleDef, extraWheelRight1), CSPFT_SCRIPT_STRING},
    {"extraWheelLeft2", offsetof(VehicleDef, extraWheelLeft2), CSPFT_SCRIPT_STRING},
    {"extraWheelRight2", offsetof(VehicleDef, extraWheelRight2), CSPFT_SCRIPT_STRING},
    {"driverHideTag1", offsetof(VehicleDef, driverHideTag1), CSPFT_SCRIPT_STRING},
    {"mod0", offsetof(VehicleDef, attachmentModels[0]), CSPFT_XMODEL},
    {"mod1", offsetof(VehicleDef, attachmentModels[1]), CSPFT_XMODEL},
    {"mod2", offsetof(VehicleDef, attachmentModels[2]), CSPFT_XMODEL},
    {"mod3", offsetof(VehicleDef, attachmentModels[3]), CSPFT_XMODEL},
    {"tag0", offsetof(VehicleDef, attachmentTags[0]), CSPFT_SCRIPT_STRING},
    {"tag1", offsetof(VehicleDef, attachmentTags[1]), CSPFT_SCRIPT_STRING},
    {"tag2", offsetof(VehicleDef, attachmentTags[2]), CSPFT_SCRIPT_STRING},
    {"tag3", offsetof(VehicleDef, attachmentTags[3]), CSPFT_SCRIPT_STRING},
    {"dmod0", offsetof(VehicleDef, deathAttachmentModels[0]), CSPFT_XMODEL},
    {"dmod1", offsetof(VehicleDef, deathAttachmentModels[1]), CSPFT_XMODEL},
    {"dmod2", offsetof(VehicleDef, deathAttachmentModels[2]), CSPFT_XMODEL},
    {"dmod3", offsetof(VehicleDef, deathAttachmentModels[3]), CSPFT_XMODEL},
    {"dtag0", offsetof(VehicleDef, deathAttachmentTags[0]), CSPFT_SCRIPT_STRING},
    {"dtag1", offsetof(VehicleDef, deathAttachmentTags[1]), CSPFT_SCRIPT_STRING},
    {"dtag2", offsetof(VehicleDef, deathAttachmentTags[2]), CSPFT_SCRIPT_STRING},
    {"dtag3", offsetof(VehicleDef, deathAttachmentTags[3]), CSPFT_SCRIPT_STRING},
    {"tracerOffsetForward", offsetof(VehicleDef, tracerOffsetForward), CSPFT_FLOAT},
    {"tracerOffsetUp", offsetof(VehicleDef, tracerOffsetUp), CSPFT_FLOAT},
    {"worldModel", offsetof(VehicleDef, worldModel), CSPFT_XMODEL},
    {"viewModel", offsetof(VehicleDef, viewModel), CSPFT_XMODEL},
    {"deathModel", offsetof(VehicleDef, deathModel), CSPFT_XMODEL},
    {"enemyModel", offsetof(VehicleDef, enemyModel), CSPFT_XMODEL},
    {"modelSwapDelay", offsetof(VehicleDef, modelSwapDelay), CSPFT_FLOAT},
    {"exhaustFx", offsetof(VehicleDef, exhaustFx), CSPFT_FX},
    {"oneExhaust", offsetof(VehicleDef, oneExhaust), CSPFT_QBOOLEAN},
    {"treadFxDefault", offsetof(VehicleDef, treadFx[0]), CSPFT_FX},
    {"treadFxBark", offsetof(VehicleDef, treadFx[1]), CSPFT_FX},
    {"treadFxBrick", offsetof(VehicleDef, treadFx[2]), CSPFT_FX},
    {"treadFxCarpet", offsetof(VehicleDef, treadFx[3]), CSPFT_FX},
    {"treadFxCloth", offsetof(VehicleDef, treadFx[4]), CSPFT_FX},
    {"treadFxConcrete", offsetof(VehicleDef, treadFx[5]), CSPFT_FX},
    {"treadFxDirt", offsetof(VehicleDef, treadFx[6]), CSPFT_FX},
    {"treadFxFlesh", offsetof(VehicleDef, treadFx[7]), CSPFT_FX},
    {"treadFxFoliage", offsetof(VehicleDef, treadFx[8]), CSPFT_FX},
    {"treadFxGlass", offsetof(VehicleDef, treadFx[9]), CSPFT_FX},
    {"treadFxGrass", offsetof(VehicleDef, treadFx[10]), CSPFT_FX},
    {"treadFxGravel", offsetof(VehicleDef, treadFx[11]), CSPFT_FX},
    {"treadFxIce", offsetof(VehicleDef, treadFx[12]), CSPFT_FX},
    {"treadFxMetal", offsetof(VehicleDef, treadFx[13]), CSPFT_FX},
    {"treadFxMud", offsetof(VehicleDef, treadFx[14]), CSPFT_FX},
    {"treadFxPaper", offsetof(VehicleDef, treadFx[15]), CSPFT_FX},
    {"treadFxPlaster", offsetof(VehicleDef, treadFx[16]), CSPFT_FX},
    {"treadFxRock", offsetof(VehicleDef, treadFx[17]), CSPFT_FX},
    {"treadFxSand", offsetof(VehicleDef, treadFx[18]), CSPFT_FX},
    {"treadFxSnow", offsetof(VehicleDef, treadFx[19]), CSPFT_FX},
    {"treadFxWater", offsetof(VehicleDef, treadFx[20]), CSPFT_FX},
    {"treadFxWood", offsetof(VehicleDef, treadFx[21]), CSPFT_FX},
    {"treadFxAsphalt", offsetof(VehicleDef, treadFx[22]), CSPFT_FX},
    {"treadFxCeramic", offsetof(VehicleDef, treadFx[23]), CSPFT_FX},
    {"treadFxPlastic", offsetof(VehicleDef, treadFx[24]), CSPFT_FX},
    {"treadFxRubber", offsetof(VehicleDef, treadFx[25]), CSPFT_FX},
    {"treadFxCushion", offsetof(VehicleDef, treadFx[26]), CSPFT_FX},
    {"treadFxFruit", offsetof(VehicleDef, treadFx[27]), CSPFT_FX},
    {"treadFxPaintedMetal", offsetof(VehicleDef, treadFx[28]), CSPFT_FX},
    {"deathFxName", offsetof(VehicleDef, deathFx), CSPFT_FX},
    {"deathFxTag", offsetof(VehicleDef, deathFxTag), CSPFT_SCRIPT_STRING},
    {"deathFxSound", offsetof(VehicleDef, deathFxSound), CSPFT_STRING},
    {"lightFxName1", offsetof(VehicleDef, lightFx[0]), CSPFT_FX},
    {"lightFxName2", offsetof(VehicleDef, lightFx[1]), CSPFT_FX},
    {"lightFxName3", offsetof(VehicleDef, lightFx[2]), CSPFT_FX},
    {"lightFxName4", offsetof(VehicleDef, lightFx[3]), CSPFT_FX},
    {"lightFxTag1", offsetof(VehicleDef, lightFxTag[0]), CSPFT_SCRIPT_STRING},
    {"lightFxTag2", offsetof(VehicleDef, lightFxTag[1]), CSPFT_SCRIPT_STRING},
    {"lightFxTag3", offsetof(VehicleDef, lightFxTag[2]), CSPFT_SCRIPT_STRING},
    {"lightFxTag4", offsetof(VehicleDef, lightFxTag[3]), CSPFT_SCRIPT_STRING},
    {"FriendlyLightFxName", offsetof(VehicleDef, friendlyLightFx), CSPFT_FX},
    {"FriendlyLightFxTag", offsetof(VehicleDef, friendlyLightFxTag), CSPFT_SCRIPT_STRING},
    {"EnemyLightFxName", offsetof(VehicleDef, enemyLightFx), CSPFT_FX},
    {"EnemyLightFxTag", offsetof(VehicleDef, enemyLightFxTag), CSPFT_SCRIPT_STRING},
    {"radiusDamageMin", offsetof(VehicleDef, radiusDamageMin), CSPFT_FLOAT},
    {"radiusDamageMax", offsetof(VehicleDef, radiusDamageMax), CSPFT_FLOAT},
    {"radiusDamageRadius", offsetof(VehicleDef, radiusDamageRadius), CSPFT_FLOAT},
    {"shootShock", offsetof(VehicleDef, shootShock), CSPFT_STRING},
    {"shootRumble", offsetof(VehicleDef, shootRumble), CSPFT_STRING},
    {"deathQuakeScale", offsetof(VehicleDef, deathQuakeScale), CSPFT_FLOAT},
    {"deathQuakeDuration", offsetof(VehicleDef, deathQuakeDuration), CSPFT_FLOAT},
    {"deathQuakeRadius", offsetof(VehicleDef, deathQuakeRadius), CSPFT_FLOAT},
    {"rumbleType", offsetof(VehicleDef, rumbleType), CSPFT_STRING},
    {"rumbleScale", offsetof(VehicleDef, rumbleScale), CSPFT_FLOAT},
    {"rumbleDuration", offsetof(VehicleDef, rumbleDuration), CSPFT_FLOAT},
    {"rumbleRadius", offsetof(VehicleDef, rumbleRadius), CSPFT_FLOAT},
    {"rumbleBaseTime", offsetof(VehicleDef, rumbleBaseTime), CSPFT_FLOAT},
    {"rumbleAdditionalTime", offsetof(VehicleDef, rumbleAdditionalTime), CSPFT_FLOAT},
    {"healthDefault", offsetof(VehicleDef, healthDefault), CSPFT_INT},
    {"healthMin", offsetof(VehicleDef, healthMin), CSPFT_INT},
    {"healthMax", offsetof(VehicleDef, healthMax), CSPFT_INT},
    {"team", offsetof(VehicleDef, team), VFT_TEAM},
    {"boostAccelMultiplier", offsetof(VehicleDef, boostAccelMultiplier), CSPFT_INT},
    {"boostDuration", offsetof(VehicleDef, boostDuration), CSPFT_FLOAT},
    {"boostSpeedIncrease", offsetof(VehicleDef, boostSpeedIncrease), CSPFT_FLOAT},
    {"addToCompass", offsetof(VehicleDef, addToCompass), CSPFT_QBOOLEAN},
    {"addToCompassEnemy", offsetof(VehicleDef, addToCompassEnemy), CSPFT_QBOOLEAN},
    {"compassIcon", offsetof(VehicleDef, compassIcon), CSPFT_STRING},
    {"gasButton", offsetof(VehicleDef, buttons[0].text), CSPFT_STRING},
    {"reverseBrakeButton", offsetof(VehicleDef, buttons[1].text), CSPFT_STRING},
    {"handBrakeButton", offsetof(VehicleDef, buttons[2].text), CSPFT_STRING},
    {"attackButton", offsetof(VehicleDef, buttons[3].text), CSPFT_STRING},
    {"attackSecondaryButton", offsetof(VehicleDef, buttons[4].text), CSPFT_STRING},
    {"boostButton", offsetof(VehicleDef, buttons[5].text), CSPFT_STRING},
    {"moveUpButton", offsetof(VehicleDef, buttons[6].text), CSPFT_STRING},
    {"moveDownButton", offsetof(VehicleDef, buttons[7].text), CSPFT_STRING},
    {"switchSeatButton", offsetof(VehicleDef, buttons[8].text), CSPFT_STRING},
    {"steerGraph", offsetof(VehicleDef, steerGraph.name), CSPFT_STRING},
    {"accelGraph", offsetof(VehicleDef, accelGraph.name), CSPFT_STRING},
    {"isNitrous", offsetof(VehicleDef, isNitrous), CSPFT_QBOOLEAN},
    {"isFourWheelSteering", offsetof(VehicleDef, isFourWheelSteering), CSPFT_QBOOLEAN},
    {"useCollmap", offsetof(VehicleDef, useCollmap), CSPFT_QBOOLEAN},
    {"radius", offsetof(VehicleDef, radius), CSPFT_FLOAT},
    {"minHeight", offsetof(VehicleDef, minHeight), CSPFT_FLOAT},
    {"maxHeight", offsetof(VehicleDef, maxHeight), CSPFT_FLOAT},
    {"max_fric_tilt_angle", offsetof(VehicleDef, maxFricTiltAngle), CSPFT_FLOAT},
    {"max_fric_tilt", offsetof(VehicleDef, maxFricTilt), CSPFT_FLOAT},
    {"noDirectionalDamage", offsetof(VehicleDef, noDirectionalDamage), CSPFT_QBOOLEAN},
    {"fakeBodyStabilizer", offsetof(VehicleDef, fakeBodyStabilizer), CSPFT_QBOOLEAN},
    {"vehHelicopterBoundsRadius", offsetof(VehicleDef, vehHelicopterBoundsRadius), CSPFT_FLOAT},
    {"vehHelicopterDecelerationFwd", offsetof(VehicleDef, vehHelicopterDecelerationFwd), CSPFT_FLOAT},
    {"vehHelicopterDecelerationSide", offsetof(VehicleDef, vehHelicopterDecelerationSide), CSPFT_FLOAT},
    {"vehHelicopterDecelerationUp", offsetof(VehicleDef, vehHelicopterDecelerationUp), CSPFT_FLOAT},
    {"vehHelicopterTiltFromControllerAxes", offsetof(VehicleDef, vehHelicopterTiltFromControllerAxes), CSPFT_FLOAT},
    {"vehHelicopterTiltFromFwdAndYaw", offsetof(VehicleDef, vehHelicopterTiltFromFwdAndYaw), CSPFT_FLOAT},
    {"vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt", offsetof(VehicleDef, vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt), CSPFT_FLOAT},
    {"vehHelicopterTiltMomentum", offsetof(VehicleDef, vehHelicopterTiltMomentum), CSPFT_FLOAT},
    {"vehHelicopterQuadRotor", offsetof(VehicleDef, vehHelicopterQuadRotor), CSPFT_QBOOLEAN},
    {"vehHelicopterAccelTwardsView", offsetof(VehicleDef, vehHelicopterAccelTwardsView), CSPFT_QBOOLEAN},
    {"maxRotorArmMovementAngle", offsetof(VehicleDef, maxRotorArmMovementAngle), CSPFT_FLOAT},
    {"maxRotorArmRotationAngle", offsetof(VehicleDef, maxRotorArmRotationAngle), CSPFT_FLOAT},
    {"vehHelicopterMaintainHeight", offsetof(VehicleDef, vehHelicopterMaintainHeight), CSPFT_QBOOLEAN},
    {"vehHelicopterMaintainMaxHeight", offsetof(VehicleDef, vehHelicopterMaintainMaxHeight), CSPFT_QBOOLEAN},
    {"vehHelicopterMaintainHeightLimit", offsetof(VehicleDef, vehHelicopterMaintainHeightLimit), CSPFT_FLOAT},
    {"vehHelicopterMaintainHeightAccel", offsetof(VehicleDef, vehHelicopterMaintainHeightAccel), CSPFT_FLOAT},
    {"vehHelicopterMaintainHeightMinimum", offsetof(VehicleDef, vehHelicopterMaintainHeightMinimum), CSPFT_FLOAT},
    {"vehHelicopterMaintainHeightMaximum", offsetof(VehicleDef, vehHelicopterMaintainHeightMaximum), CSPFT_FLOAT},
    {"vehHelicopterMaintainCeilingMinimum", offsetof(VehicleDef, vehHelicopterMaintainCeilingMinimum), CSPFT_FLOAT},
    {"joltVehicle", offsetof(VehicleDef, joltVehicle), CSPFT_QBOOLEAN},
    {"joltVehicleDriver", offsetof(VehicleDef, joltVehicleDriver), CSPFT_QBOOLEAN},
    {"joltMaxTime", offsetof(VehicleDef, joltMaxTime), CSPFT_FLOAT},
    {"joltTime", offsetof(VehicleDef, joltTime), CSPFT_FLOAT},
    {"joltWaves", offsetof(VehicleDef, joltWaves), CSPFT_FLOAT},
    {"joltIntensity", offsetof(VehicleDef, joltIntensity), CSPFT_FLOAT},
    {"maxSpeed", offsetof(VehicleDef, nitrousVehParams.maxSpeed), VFT_MPH_TO_INCHES_PER_SEC},
    {"accel", offsetof(VehicleDef, nitrousVehParams.accel), VFT_MPH_TO_INCHES_PER_SEC},
    {"nitrous_reverse_scale", offsetof(VehicleDef, nitrousVehParams.reverseScale), CSPFT_FLOAT},
    {"nitrous_steer_angle_max", offsetof(VehicleDef, nitrousVehParams.steerAngleMax), CSPFT_FLOAT},
    {"nitrous_steer_angle_speed_scale", offsetof(VehicleDef, nitrousVehParams.steerAngleSpeedScale), CSPFT_FLOAT},
    {"nitrous_steer_speed", offsetof(VehicleDef, nitrousVehParams.steerSpeed), CSPFT_FLOAT},
    {"nitrous_wheel_radius", offsetof(VehicleDef, nitrousVehParams.wheelRadius), CSPFT_FLOAT},
    {"nitrous_susp_spring_k", offsetof(VehicleDef, nitrousVehParams.suspSpringK), CSPFT_FLOAT},
    {"nitrous_susp_damp_k", offsetof(VehicleDef, nitrousVehParams.suspDampK), CSPFT_FLOAT},
    {"nitrous_susp_adj", offsetof(VehicleDef, nitrousVehParams.suspAdj), CSPFT_FLOAT},
    {"nitrous_susp_hard_limit", offsetof(VehicleDef, nitrousVehParams.suspHardLimit), CSPFT_FLOAT},
    {"nitrous_susp_min_height", offsetof(VehicleDef, nitrousVehParams.suspMinHeight), CSPFT_FLOAT},
    {"nitrous_tire_fric_fwd", offsetof(VehicleDef, nitrousVehParams.tireFricFwd), CSPFT_FLOAT},
    {"nitrous_tire_fric_side", offsetof(VehicleDef, nitrousVehParams.tireFricSide), CSPFT_FLOAT},
    {"nitrous_tire_fric_brake", offsetof(VehicleDef, nitrousVehParams.tireFricBrake), CSPFT_FLOAT},
    {"nitrous_tire_fric_hand_brake", offsetof(VehicleDef, nitrousVehParams.tireFricHandBrake), CSPFT_FLOAT},
    {"nitrous_body_mass", offsetof(VehicleDef, nitrousVehParams.bodyMass), VFT_POUNDS_TO_GAME_MASS},
    {"nitrous_roll_stability", offsetof(VehicleDef, nitrousVehParams.rollStability), CSPFT_FLOAT},
    {"nitrous_pitch_stability", offsetof(VehicleDef, nitrousVehParams.pitchStability), CSPFT_FLOAT},
    {"nitrous_roll_resistance", offsetof(VehicleDef, nitrousVehParams.rollResistance), CSPFT_FLOAT},
    {"nitrous_yaw_resistance", offsetof(VehicleDef, nitrousVehParams.yawResistance), CSPFT_FLOAT},
    {"nitrous_upright_strength", offsetof(VehicleDef, nitrousVehParams.uprightStrength), CSPFT_FLOAT},
    {"nitrous_tilt_fakey", offsetof(VehicleDef, nitrousVehParams.tiltFakey), CSPFT_FLOAT},
    {"nitrous_peel_out_max_speed", offsetof(VehicleDef, nitrousVehParams.peelOutMaxSpeed), CSPFT_FLOAT},
    {"nitrous_tire_damp_coast", offsetof(VehicleDef, nitrousVehParams.tireDampCoast), CSPFT_FLOAT},
    {"nitrous_tire_damp_brake", offsetof(VehicleDef, nitrousVehParams.tireDampBrake), CSPFT_FLOAT},
    {"nitrous_tire_damp_hand", offsetof(VehicleDef, nitrousVehParams.tireDampHand), CSPFT_FLOAT},
    {"autoHandbrakeMinSpeed", offsetof(VehicleDef, nitrousVehParams.autoHandbrakeMinSpeed), VFT_MPH_TO_INCHES_PER_SEC},
    {"nitrous_traction_type", offsetof(VehicleDef, nitrousVehParams.tractionType), VFT_TRACTION_TYPE},
    {"nitrous_bbox_min_x", offsetof(VehicleDef, nitrousVehParams.bboxMin[0]), CSPFT_FLOAT},
    {"nitrous_bbox_min_y", offsetof(VehicleDef, nitrousVehParams.bboxMin[1]), CSPFT_FLOAT},
    {"nitrous_bbox_min_z", offsetof(VehicleDef, nitrousVehParams.bboxMin[2]), CSPFT_FLOAT},
    {"nitrous_bbox_max_x", offsetof(VehicleDef, nitrousVehParams.bboxMax[0]), CSPFT_FLOAT},
    {"nitrous_bbox_max_y", offsetof(VehicleDef, nitrousVehParams.bboxMax[1]), CSPFT_FLOAT},
    {"nitrous_bbox_max_z", offsetof(VehicleDef, nitrousVehParams.bboxMax[2]), CSPFT_FLOAT},
    {"nitrous_mass_center_offset_x", offsetof(VehicleDef, nitrousVehParams.massCenterOffset[0]), CSPFT_FLOAT},
    {"nitrous_mass_center_offset_y", offsetof(VehicleDef, nitrousVehParams.massCenterOffset[1]), CSPFT_FLOAT},
    {"nitrous_mass_center_offset_z", offsetof(VehicleDef, nitrousVehParams.massCenterOffset[2]), CSPFT_FLOAT},
    {"nitrous_buoyancybox_min_x", offsetof(VehicleDef, nitrousVehParams.buoyancyBoxMin[0]), CSPFT_FLOAT},
    {"nitrous_buoyancybox_min_y", offsetof(VehicleDef, nitrousVehParams.buoyancyBoxMin[1]), CSPFT_FLOAT},
    {"nitrous_buoyancybox_min_z", offsetof(VehicleDef, nitrousVehParams.buoyancyBoxMin[2]), CSPFT_FLOAT},
    {"nitrous_buoyancybox_max_x", offsetof(VehicleDef, nitrousVehParams.buoyancyBoxMax[0]), CSPFT_FLOAT},
    {"nitrous_buoyancybox_max_y", offsetof(VehicleDef, nitrousVehParams.buoyancyBoxMax[1]), CSPFT_FLOAT},
    {"nitrous_buoyancybox_max_z", offsetof(VehicleDef, nitrousVehParams.buoyancyBoxMax[2]), CSPFT_FLOAT},
    {"nitrous_water_speed_max", offsetof(VehicleDef, nitrousVehParams.waterSpeedMax), VFT_MPH_TO_INCHES_PER_SEC},
    {"nitrous_water_accel_max", offsetof(VehicleDef, nitrousVehParams.waterAccelMax), CSPFT_FLOAT},
    {"nitrous_water_turn_accel", offsetof(VehicleDef, nitrousVehParams.waterTurnAccel), CSPFT_FLOAT},
    {"nitrous_water_turn_speed_max", offsetof(VehicleDef, nitrousVehParams.waterTurnSpeedMax), CSPFT_FLOAT},
    {"nitrous_boat_ebrake_power", offsetof(VehicleDef, nitrousVehParams.boatEbrakePower), CSPFT_FLOAT},
    {"nitrous_boat_motor_offset_x", offsetof(VehicleDef, nitrousVehParams.boatMotorOffset[0]), CSPFT_FLOAT},
    {"nitrous_boat_motor_offset_y", offsetof(VehicleDef, nitrousVehParams.boatMotorOffset[1]), CSPFT_FLOAT},
    {"nitrous_boat_motor_offset_z", offsetof(VehicleDef, nitrousVehParams.boatMotorOffset[2]), CSPFT_FLOAT},
    {"nitrous_boat_speed_rise", offsetof(VehicleDef, nitrousVehParams.boatSpeedRise), CSPFT_FLOAT},
    {"nitrous_boat_speed_tilt", offsetof(VehicleDef, nitrousVehParams.boatSpeedTilt), CSPFT_FLOAT},
    {"nitrous_boat_side_fric", offsetof(VehicleDef, nitrousVehParams.boatSideFric), CSPFT_FLOAT},
    {"nitrous_boat_forward_fric", offsetof(VehicleDef, nitrousVehParams.boatForwardFric), CSPFT_FLOAT},
    {"nitrous_boat_vertical_fric", offsetof(VehicleDef, nitrousVehParams.boatVerticalFric), CSPFT_FLOAT},
    {"nitrous_jump_force", offsetof(VehicleDef, nitrousVehParams.jumpForce), CSPFT_FLOAT},
    {"nitrous_tire_fric_side_max", offsetof(VehicleDef, nitrousVehParams.tireFricSideMax), CSPFT_FLOAT},
    {"nitrous_drive_on_walls", offsetof(VehicleDef, nitrousVehParams.driveOnWalls), CSPFT_BOOL},
    {"nitrous_linear_drag_scale", offsetof(VehicleDef, nitrousVehParams.linearDragScale), CSPFT_FLOAT},
    {"nitrous_angular_drag_scale", offsetof(VehicleDef, nitrousVehParams.angularDragScale), CSPFT_FLOAT},
    {"p_driveby_sound_radius", offsetof(VehicleDef, pDriveBySoundRadius), CSPFT_FLOAT},
    {"s_driveby_sound_radius", offsetof(VehicleDef, sDriveBySoundRadius), CSPFT_FLOAT},
    {"p_drive_by_sound_apex0", offsetof(VehicleDef, driveBySounds[0].apex), CSPFT_INT},
    {"p_drive_by_sound_name0", offsetof(VehicleDef, driveBySounds[0].name), CSPFT_STRING},
    {"p_drive_by_sound_apex1", offsetof(VehicleDef, driveBySounds[1].apex), CSPFT_INT},
    {"p_drive_by_sound_name1", offsetof(VehicleDef, driveBySounds[1].name), CSPFT_STRING},
    {"p_drive_by_sound_apex2", offsetof(VehicleDef, driveBySounds[2].apex), CSPFT_INT},
    {"p_drive_by_sound_name2", offsetof(VehicleDef, driveBySounds[2].name), CSPFT_STRING},
    {"p_drive_by_sound_apex3", offsetof(VehicleDef, driveBySounds[3].apex), CSPFT_INT},
    {"p_drive_by_sound_name3", offsetof(VehicleDef, driveBySounds[3].name), CSPFT_STRING},
    {"p_drive_by_sound_apex4", offsetof(VehicleDef, driveBySounds[4].apex), CSPFT_INT},
    {"p_drive_by_sound_name4", offsetof(VehicleDef, driveBySounds[4].name), CSPFT_STRING},
    {"p_drive_by_sound_apex5", offsetof(VehicleDef, driveBySounds[5].apex), CSPFT_INT},
    {"p_drive_by_sound_name5", offsetof(VehicleDef, driveBySounds[5].name), CSPFT_STRING},
    {"p_drive_by_sound_apex6", offsetof(VehicleDef, driveBySounds[6].apex), CSPFT_INT},
    {"p_drive_by_sound_name6", offsetof(VehicleDef, driveBySounds[6].name), CSPFT_STRING},
    {"p_drive_by_sound_apex7", offsetof(VehicleDef, driveBySounds[7].apex), CSPFT_INT},
    {"p_drive_by_sound_name7", offsetof(VehicleDef, driveBySounds[7].name), CSPFT_STRING},
    {"p_drive_by_sound_apex8", offsetof(VehicleDef, driveBySounds[8].apex), CSPFT_INT},
    {"p_drive_by_sound_name8", offsetof(VehicleDef, driveBySounds[8].name), CSPFT_STRING},
    {"p_drive_by_sound_apex9", offsetof(VehicleDef, driveBySounds[9].apex), CSPFT_INT},
    {"p_drive_by_sound_name9", offsetof(VehicleDef, driveBySounds[9].name), CSPFT_STRING},
    {"p_drive_by_sound_apex10", offsetof(VehicleDef, driveBySounds[10].apex), CSPFT_INT},
    {"p_drive_by_sound_name10", offsetof(VehicleDef, driveBySounds[10].name), CSPFT_STRING},
    {"p_drive_by_sound_apex11", offsetof(VehicleDef, driveBySounds[11].apex), CSPFT_INT},
    {"p_drive_by_sound_name11", offsetof(VehicleDef, driveBySounds[11].name), CSPFT_STRING},
    {"p_drive_by_sound_apex12", offsetof(VehicleDef, driveBySounds[12].apex), CSPFT_INT},
    {"p_drive_by_sound_name12", offsetof(VehicleDef, driveBySounds[12].name), CSPFT_STRING},
    {"p_drive_by_sound_apex13", offsetof(VehicleDef, driveBySounds[13].apex), CSPFT_INT},
    {"p_drive_by_sound_name13", offsetof(VehicleDef, driveBySounds[13].name), CSPFT_STRING},
    {"p_drive_by_sound_apex14", offsetof(VehicleDef, driveBySounds[14].apex), CSPFT_INT},
    {"p_drive_by_sound_name14", offsetof(VehicleDef, driveBySounds[14].name), CSPFT_STRING},
    {"p_drive_by_sound_apex15", offsetof(VehicleDef, driveBySounds[15].apex), CSPFT_INT},
    {"p_drive_by_sound_name15", offsetof(VehicleDef, driveBySounds[15].name), CSPFT_STRING},
    {"p_drive_by_sound_apex16", offsetof(VehicleDef, driveBySounds[16].apex), CSPFT_INT},
    {"p_drive_by_sound_name16", offsetof(VehicleDef, driveBySounds[16].name), CSPFT_STRING},
    {"p_drive_by_sound_apex17", offsetof(VehicleDef, driveBySounds[17].apex), CSPFT_INT},
    {"p_drive_by_sound_name17", offsetof(VehicleDef, driveBySounds[17].name), CSPFT_STRING},
    {"p_drive_by_sound_apex18", offsetof(VehicleDef, driveBySounds[18].apex), CSPFT_INT},
    {"p_drive_by_sound_name18", offsetof(VehicleDef, driveBySounds[18].name), CSPFT_STRING},
    {"p_drive_by_sound_apex19", offsetof(VehicleDef, driveBySounds[19].apex), CSPFT_INT},
    {"p_drive_by_sound_name19", offsetof(VehicleDef, driveBySounds[19].name), CSPFT_STRING},
    {"s_drive_by_sound_apex0", offsetof(VehicleDef, driveBySounds[20].apex), CSPFT_INT},
    {"s_drive_by_sound_name0", offsetof(VehicleDef, driveBySounds[20].name), CSPFT_STRING},
    {"s_drive_by_sound_apex1", offsetof(VehicleDef, driveBySounds[21].apex), CSPFT_INT},
    {"s_drive_by_sound_name1", offsetof(VehicleDef, driveBySounds[21].name), CSPFT_STRING},
    {"s_drive_by_sound_apex2", offsetof(VehicleDef, driveBySounds[22].apex), CSPFT_INT},
    {"s_drive_by_sound_name2", offsetof(VehicleDef, driveBySounds[22].name), CSPFT_STRING},
    {"s_drive_by_sound_apex3", offsetof(VehicleDef, driveBySounds[23].apex), CSPFT_INT},
    {"s_drive_by_sound_name3", offsetof(VehicleDef, driveBySounds[23].name), CSPFT_STRING},
    {"s_drive_by_sound_apex4", offsetof(VehicleDef, driveBySounds[24].apex), CSPFT_INT},
    {"s_drive_by_sound_name4", offsetof(VehicleDef, driveBySounds[24].name), CSPFT_STRING},
    {"s_drive_by_sound_apex5", offsetof(VehicleDef, driveBySounds[25].apex), CSPFT_INT},
    {"s_drive_by_sound_name5", offsetof(VehicleDef, driveBySounds[25].name), CSPFT_STRING},
    {"s_drive_by_sound_apex6", offsetof(VehicleDef, driveBySounds[26].apex), CSPFT_INT},
    {"s_drive_by_sound_name6", offsetof(VehicleDef, driveBySounds[26].name), CSPFT_STRING},
    {"s_drive_by_sound_apex7", offsetof(VehicleDef, driveBySounds[27].apex), CSPFT_INT},
    {"s_drive_by_sound_name7", offsetof(VehicleDef, driveBySounds[27].name), CSPFT_STRING},
    {"s_drive_by_sound_apex8", offsetof(VehicleDef, driveBySounds[28].apex), CSPFT_INT},
    {"s_drive_by_sound_name8", offsetof(VehicleDef, driveBySounds[28].name), CSPFT_STRING},
    {"s_drive_by_sound_apex9", offsetof(VehicleDef, driveBySounds[29].apex), CSPFT_INT},
    {"s_drive_by_sound_name9", offsetof(VehicleDef, driveBySounds[29].name), CSPFT_STRING},
    {"s_drive_by_sound_apex10", offsetof(VehicleDef, driveBySounds[30].apex), CSPFT_INT},
    {"s_drive_by_sound_name10", offsetof(VehicleDef, driveBySounds[30].name), CSPFT_STRING},
    {"s_drive_by_sound_apex11", offsetof(VehicleDef, driveBySounds[31].apex), CSPFT_INT},
    {"s_drive_by_sound_name11", offsetof(VehicleDef, driveBySounds[31].name), CSPFT_STRING},
    {"s_drive_by_sound_apex12", offsetof(VehicleDef, driveBySounds[32].apex), CSPFT_INT},
    {"s_drive_by_sound_name12", offsetof(VehicleDef, driveBySounds[32].name), CSPFT_STRING},
    {"s_drive_by_sound_apex13", offsetof(VehicleDef, driveBySounds[33].apex), CSPFT_INT},
    {"s_drive_by_sound_name13", offsetof(VehicleDef, driveBySounds[33].name), CSPFT_STRING},
    {"s_drive_by_sound_apex14", offsetof(VehicleDef, driveBySounds[34].apex), CSPFT_INT},
    {"s_drive_by_sound_name14", offsetof(VehicleDef, driveBySounds[34].name), CSPFT_STRING},
    {"s_drive_by_sound_apex15", offsetof(VehicleDef, driveBySounds[35].apex), CSPFT_INT},
    {"s_drive_by_sound_name15", offsetof(VehicleDef, driveBySounds[35].name), CSPFT_STRING},
    {"s_drive_by_sound_apex16", offsetof(VehicleDef, driveBySounds[36].apex), CSPFT_INT},
    {"s_drive_by_sound_name16", offsetof(VehicleDef, driveBySounds[36].name), CSPFT_STRING},
    {"s_drive_by_sound_apex17", offsetof(VehicleDef, driveBySounds[37].apex), CSPFT_INT},
    {"s_drive_by_sound_name17", offsetof(VehicleDef, driveBySounds[37].name), CSPFT_STRING},
    {"s_drive_by_sound_apex18", offsetof(VehicleDef, driveBySounds[38].apex), CSPFT_INT},
    {"s_drive_by_sound_name18", offsetof(VehicleDef, driveBySounds[38].name), CSPFT_STRING},
    {"s_drive_by_sound_apex19", offsetof(VehicleDef, driveBySounds[39].apex), CSPFT_INT},
    {"s_drive_by_sound_name19", offsetof(VehicleDef, driveBySounds[39].name), CSPFT_STRING},
    {"doFootSteps", offsetof(VehicleDef, doFootSteps), CSPFT_BOOL},
    {"isSentient", offsetof(VehicleDef, isSentient), CSPFT_BOOL},
    {"idleRpms", offsetof(VehicleDef, engine.idleRpms), CSPFT_FLOAT},
    {"maxRpms", offsetof(VehicleDef, engine.maxRpms), CSPFT_FLOAT},
    {"maxTorque", offsetof(VehicleDef, engine.maxTorque), CSPFT_FLOAT},
    {"brakingCoeff", offsetof(VehicleDef, engine.brakingCoeff), CSPFT_FLOAT},
    {"onLoadFadeInStart", offsetof(VehicleDef, engine.onLoadFadeInStart), CSPFT_FLOAT},
    {"onLoadFadeInEnd", offsetof(VehicleDef, engine.onLoadFadeInEnd), CSPFT_FLOAT},
    {"offLoadFadeOutStart", offsetof(VehicleDef, engine.offLoadFadeOutStart), CSPFT_FLOAT},
    {"offLoadFadeOutEnd", offsetof(VehicleDef, engine.offLoadFadeOutEnd), CSPFT_FLOAT},
    {"loadScale", offsetof(VehicleDef, engine.loadScale), CSPFT_FLOAT},
    {"loadSmooting", offsetof(VehicleDef, engine.loadSmooting), CSPFT_FLOAT},
    {"throttleLag", offsetof(VehicleDef, engine.throttleLag), CSPFT_FLOAT},
    {"pitchScale", offsetof(VehicleDef, engine.pitchScale), CSPFT_FLOAT},
    {"on_engsnd_name0", offsetof(VehicleDef, engine.onload[0].name), CSPFT_STRING},
    {"on_engsnd_fade_in_start0", offsetof(VehicleDef, engine.onload[0].fadeInStart), CSPFT_FLOAT},
    {"on_engsnd_fade_in_end0", offsetof(VehicleDef, engine.onload[0].fadeInEnd), CSPFT_FLOAT},
    {"on_engsnd_fade_out_start0", offsetof(VehicleDef, engine.onload[0].fadeOutStart), CSPFT_FLOAT},
    {"on_engsnd_fade_out_end0", offsetof(VehicleDef, engine.onload[0].fadeOutEnd), CSPFT_FLOAT},
    {"on_engsnd_pitch_ref0", offsetof(VehicleDef, engine.onload[0].pitchRef), CSPFT_FLOAT},
    {"on_engsnd_name1", offsetof(VehicleDef, engine.onload[1].name), CSPFT_STRING},
    {"on_engsnd_fade_in_start1", offsetof(VehicleDef, engine.onload[1].fadeInStart), CSPFT_FLOAT},
    {"on_engsnd_fade_in_end1", offsetof(VehicleDef, engine.onload[1].fadeInEnd), CSPFT_FLOAT},
    {"on_engsnd_fade_out_start1", offsetof(VehicleDef, engine.onload[1].fadeOutStart), CSPFT_FLOAT},
    {"on_engsnd_fade_out_end1", offsetof(VehicleDef, engine.onload[1].fadeOutEnd), CSPFT_FLOAT},
    {"on_engsnd_pitch_ref1", offsetof(VehicleDef, engine.onload[1].pitchRef), CSPFT_FLOAT},
    {"on_engsnd_name2", offsetof(VehicleDef, engine.onload[2].name), CSPFT_STRING},
    {"on_engsnd_fade_in_start2", offsetof(VehicleDef, engine.onload[2].fadeInStart), CSPFT_FLOAT},
    {"on_engsnd_fade_in_end2", offsetof(VehicleDef, engine.onload[2].fadeInEnd), CSPFT_FLOAT},
    {"on_engsnd_fade_out_start2", offsetof(VehicleDef, engine.onload[2].fadeOutStart), CSPFT_FLOAT},
    {"on_engsnd_fade_out_end2", offsetof(VehicleDef, engine.onload[2].fadeOutEnd), CSPFT_FLOAT},
    {"on_engsnd_pitch_ref2", offsetof(VehicleDef, engine.onload[2].pitchRef), CSPFT_FLOAT},
    {"on_engsnd_name3", offsetof(VehicleDef, engine.onload[3].name), CSPFT_STRING},
    {"on_engsnd_fade_in_start3", offsetof(VehicleDef, engine.onload[3].fadeInStart), CSPFT_FLOAT},
    {"on_engsnd_fade_in_end3", offsetof(VehicleDef, engine.onload[3].fadeInEnd), CSPFT_FLOAT},
    {"on_engsnd_fade_out_start3", offsetof(VehicleDef, engine.onload[3].fadeOutStart), CSPFT_FLOAT},
    {"on_engsnd_fade_out_end3", offsetof(VehicleDef, engine.onload[3].fadeOutEnd), CSPFT_FLOAT},
    {"on_engsnd_pitch_ref3", offsetof(VehicleDef, engine.onload[3].pitchRef), CSPFT_FLOAT},
    {"on_engsnd_name4", offsetof(VehicleDef, engine.onload[4].name), CSPFT_STRING},
    {"on_engsnd_fade_in_start4", offsetof(VehicleDef, engine.onload[4].fadeInStart), CSPFT_FLOAT},
    {"on_engsnd_fade_in_end4", offsetof(VehicleDef, engine.onload[4].fadeInEnd), CSPFT_FLOAT},
    {"on_engsnd_fade_out_start4", offsetof(VehicleDef, engine.onload[4].fadeOutStart), CSPFT_FLOAT},
    {"on_engsnd_fade_out_end4", offsetof(VehicleDef, engine.onload[4].fadeOutEnd), CSPFT_FLOAT},
    {"on_engsnd_pitch_ref4", offsetof(VehicleDef, engine.onload[4].pitchRef), CSPFT_FLOAT},
    {"off_engsnd_name0", offsetof(VehicleDef, engine.offload[0].name), CSPFT_STRING},
    {"off_engsnd_fade_in_start0", offsetof(VehicleDef, engine.offload[0].fadeInStart), CSPFT_FLOAT},
    {"off_engsnd_fade_in_end0", offsetof(VehicleDef, engine.offload[0].fadeInEnd), CSPFT_FLOAT},
    {"off_engsnd_fade_out_start0", offsetof(VehicleDef, engine.offload[0].fadeOutStart), CSPFT_FLOAT},
    {"off_engsnd_fade_out_end0", offsetof(VehicleDef, engine.offload[0].fadeOutEnd), CSPFT_FLOAT},
    {"off_engsnd_pitch_ref0", offsetof(VehicleDef, engine.offload[0].pitchRef), CSPFT_FLOAT},
    {"off_engsnd_name1", offsetof(VehicleDef, engine.offload[1].name), CSPFT_STRING},
    {"off_engsnd_fade_in_start1", offsetof(VehicleDef, engine.offload[1].fadeInStart), CSPFT_FLOAT},
    {"off_engsnd_fade_in_end1", offsetof(VehicleDef, engine.offload[1].fadeInEnd), CSPFT_FLOAT},
    {"off_engsnd_fade_out_start1", offsetof(VehicleDef, engine.offload[1].fadeOutStart), CSPFT_FLOAT},
    {"off_engsnd_fade_out_end1", offsetof(VehicleDef, engine.offload[1].fadeOutEnd), CSPFT_FLOAT},
    {"off_engsnd_pitch_ref1", offsetof(VehicleDef, engine.offload[1].pitchRef), CSPFT_FLOAT},
    {"off_engsnd_name2", offsetof(VehicleDef, engine.offload[2].name), CSPFT_STRING},
    {"off_engsnd_fade_in_start2", offsetof(VehicleDef, engine.offload[2].fadeInStart), CSPFT_FLOAT},
    {"off_engsnd_fade_in_end2", offsetof(VehicleDef, engine.offload[2].fadeInEnd), CSPFT_FLOAT},
    {"off_engsnd_fade_out_start2", offsetof(VehicleDef, engine.offload[2].fadeOutStart), CSPFT_FLOAT},
    {"off_engsnd_fade_out_end2", offsetof(VehicleDef, engine.offload[2].fadeOutEnd), CSPFT_FLOAT},
    {"off_engsnd_pitch_ref2", offsetof(VehicleDef, engine.offload[2].pitchRef), CSPFT_FLOAT},
    {"off_engsnd_name3", offsetof(VehicleDef, engine.offload[3].name), CSPFT_STRING},
    {"off_engsnd_fade_in_start3", offsetof(VehicleDef, engine.offload[3].fadeInStart), CSPFT_FLOAT},
    {"off_engsnd_fade_in_end3", offsetof(VehicleDef, engine.offload[3].fadeInEnd), CSPFT_FLOAT},
    {"off_engsnd_fade_out_start3", offsetof(VehicleDef, engine.offload[3].fadeOutStart), CSPFT_FLOAT},
    {"off_engsnd_fade_out_end3", offsetof(VehicleDef, engine.offload[3].fadeOutEnd), CSPFT_FLOAT},
    {"off_engsnd_pitch_ref3", offsetof(VehicleDef, engine.offload[3].pitchRef), CSPFT_FLOAT},
    {"off_engsnd_name4", offsetof(VehicleDef, engine.offload[4].name), CSPFT_STRING},
    {"off_engsnd_fade_in_start4", offsetof(VehicleDef, engine.offload[4].fadeInStart), CSPFT_FLOAT},
    {"off_engsnd_fade_in_end4", offsetof(VehicleDef, engine.offload[4].fadeInEnd), CSPFT_FLOAT},
    {"off_engsnd_fade_out_start4", offsetof(VehicleDef, engine.offload[4].fadeOutStart), CSPFT_FLOAT},
    {"off_engsnd_fade_out_end4", offsetof(VehicleDef, engine.offload[4].fadeOutEnd), CSPFT_FLOAT},
    {"off_engsnd_pitch_ref4", offsetof(VehicleDef, engine.offload[4].pitchRef), CSPFT_FLOAT},
    {"numGears", offsetof(VehicleDef, engine.numGears), CSPFT_INT},
    {"loopLastGear", offsetof(VehicleDef, engine.loopLastGear), CSPFT_BOOL},
    {"gear_min_rpm0", offsetof(VehicleDef, engine.gears[0].minRPM), CSPFT_FLOAT},
    {"gear_max_rpm0", offsetof(VehicleDef, engine.gears[0].maxRPM), CSPFT_FLOAT},
    {"gear_ratio0", offsetof(VehicleDef, engine.gears[0].ratio), CSPFT_FLOAT},
    {"gear_min_rpm1", offsetof(VehicleDef, engine.gears[1].minRPM), CSPFT_FLOAT},
    {"gear_max_rpm1", offsetof(VehicleDef, engine.gears[1].maxRPM), CSPFT_FLOAT},
    {"gear_ratio1", offsetof(VehicleDef, engine.gears[1].ratio), CSPFT_FLOAT},
    {"gear_min_rpm2", offsetof(VehicleDef, engine.gears[2].minRPM), CSPFT_FLOAT},
    {"gear_max_rpm2", offsetof(VehicleDef, engine.gears[2].maxRPM), CSPFT_FLOAT},
    {"gear_ratio2", offsetof(VehicleDef, engine.gears[2].ratio), CSPFT_FLOAT},
    {"gear_min_rpm3", offsetof(VehicleDef, engine.gears[3].minRPM), CSPFT_FLOAT},
    {"gear_max_rpm3", offsetof(VehicleDef, engine.gears[3].maxRPM), CSPFT_FLOAT},
    {"gear_ratio3", offsetof(VehicleDef, engine.gears[3].ratio), CSPFT_FLOAT},
    {"gear_min_rpm4", offsetof(VehicleDef, engine.gears[4].minRPM), CSPFT_FLOAT},
    {"gear_max_rpm4", offsetof(VehicleDef, engine.gears[4].maxRPM), CSPFT_FLOAT},
    {"gear_ratio4", offsetof(VehicleDef, engine.gears[4].ratio), CSPFT_FLOAT},
    {"gear_min_rpm5", offsetof(VehicleDef, engine.gears[5].minRPM), CSPFT_FLOAT},
    {"gear_max_rpm5", offsetof(VehicleDef, engine.gears[5].maxRPM), CSPFT_FLOAT},
    {"gear_ratio5", offsetof(VehicleDef, engine.gears[5].ratio), CSPFT_FLOAT},
    {"gear_min_rpm6", offsetof(VehicleDef, engine.gears[6].minRPM), CSPFT_FLOAT},
    {"gear_max_rpm6", offsetof(VehicleDef, engine.gears[6].maxRPM), CSPFT_FLOAT},
    {"gear_ratio6", offsetof(VehicleDef, engine.gears[6].ratio), CSPFT_FLOAT},
    {"gear_min_rpm7", offsetof(VehicleDef, engine.gears[7].minRPM), CSPFT_FLOAT},
    {"gear_max_rpm7", offsetof(VehicleDef, engine.gears[7].maxRPM), CSPFT_FLOAT},
    {"gear_ratio7", offsetof(VehicleDef, engine.gears[7].ratio), CSPFT_FLOAT},
    {"gear_min_rpm8", offsetof(VehicleDef, engine.gears[8].minRPM), CSPFT_FLOAT},
    {"gear_max_rpm8", offsetof(VehicleDef, engine.gears[8].maxRPM), CSPFT_FLOAT},
    {"gear_ratio8", offsetof(VehicleDef, engine.gears[8].ratio), CSPFT_FLOAT},
    {"gear_min_rpm9", offsetof(VehicleDef, engine.gears[9].minRPM), CSPFT_FLOAT},
    {"gear_max_rpm9", offsetof(VehicleDef, engine.gears[9].maxRPM), CSPFT_FLOAT},
    {"gear_ratio9", offsetof(VehicleDef, engine.gears[9].ratio), CSPFT_FLOAT},
    {"antenna1SpringK", offsetof(VehicleDef, antenna[0].springK), CSPFT_FLOAT},
    {"antenna1Damp", offsetof(VehicleDef, antenna[0].damp), CSPFT_FLOAT},
    {"antenna1Length", offsetof(VehicleDef, antenna[0].length), CSPFT_FLOAT},
    {"antenna1Gravity", offsetof(VehicleDef, antenna[0].gravity), CSPFT_FLOAT},
    {"antenna2SpringK", offsetof(VehicleDef, antenna[1].springK), CSPFT_FLOAT},
    {"antenna2Damp", offsetof(VehicleDef, antenna[1].damp), CSPFT_FLOAT},
    {"antenna2Length", offsetof(VehicleDef, antenna[1].length), CSPFT_FLOAT},
    {"antenna2Gravity", offsetof(VehicleDef, antenna[1].gravity), CSPFT_FLOAT},
    {"csvInclude", offsetof(VehicleDef, csvInclude), CSPFT_STRING},
    {"customFloat0", offsetof(VehicleDef, customFloat0), CSPFT_FLOAT},
    {"customFloat1", offsetof(VehicleDef, customFloat1), CSPFT_FLOAT},
    {"customFloat2", offsetof(VehicleDef, customFloat2), CSPFT_FLOAT},
    {"customBool0", offsetof(VehicleDef, customBool0), CSPFT_BOOL},
    {"customBool1", offsetof(VehicleDef, customBool1), CSPFT_BOOL},
    {"customBool2", offsetof(VehicleDef, customBool2), CSPFT_BOOL},
};

// Texts copied while a file parses go to the allocator of the definition being loaded.
static VehicleDefAllocFn s_vehicleTextAlloc;

// Turns a definition's number back into its record. The count is the bound, not the array size, so
// a number left from before BG_ClearVehicleDefs gives null until that many definitions have been
// added again.
VehicleDef *BG_GetVehicleDef(int index)
{
    // Negative numbers are tested apart because the index is signed: -1 would pass the upper test
    // and read before the array.
    if (index < 0 || index >= bg_numVehicleDefs)
        return nullptr;
    // The pointer is the shared record itself, so a change made through it is seen by every holder
    // of the same definition.
    return bg_vehicleDefs[index];
}

// Appends a definition and returns its number. Names are not compared, so adding the same record
// twice gives it two numbers; a caller that wants one number for each vehicle has to look for it
// first.
int BG_AddVehicleDef(VehicleDef *def)
{
    // A null entry could not be told apart from the null that BG_GetVehicleDef returns for a bad
    // index.
    ASSERT(def);
    // The test comes before the store because slot MAX_VEHICLE_DEFS lies past the end of the
    // array. An ERR_DROP error leaves this function without returning, so the store below is not
    // reached when the list is full.
    if (bg_numVehicleDefs >= MAX_VEHICLE_DEFS)
        Com_Error(ERR_DROP, "Too many vehicle definitions, %i is the limit (loading %s)", MAX_VEHICLE_DEFS, def->name);
    // The record is not copied, so it has to live for as long as it stays in the list.
    bg_vehicleDefs[bg_numVehicleDefs] = def;
    // The old count is returned and then raised: the first definition added gets 0, the second 1.
    return bg_numVehicleDefs++;
}

// Empties the list for a new set of definitions. The records are not released here, and numbers
// handed out earlier no longer mean anything afterwards.
void BG_ClearVehicleDefs()
{
    // Clearing the slots as well as the count leaves no old pointer behind for code that reads the
    // array directly.
    std::memset(bg_vehicleDefs, 0, sizeof(bg_vehicleDefs));
    // With the count at 0 each index is refused by BG_GetVehicleDef, and the next definition added
    // takes number 0.
    bg_numVehicleDefs = 0;
}

// The allocator passed as a VehicleDefAllocFn when definitions load during play. It serves the
// record, its copied texts and the file cache's entry, so that all of them share one lifetime.
void *VehicleDefPrecache(int size)
{
    // Hunk memory is not given back piece by piece, which is why the loading code has no path that
    // frees a record or a text.
    return Hunk_Alloc(size, "VehicleDefPrecache", TRACK_MISC);
}

// Picks the source of a definition: the asset database when fast files are in use, otherwise the
// text file. Both ways end in BG_CheckVehicleDef, the file's way inside BG_ParseVehicleFileBuffer.
// The result can be null, and it is not added to bg_vehicleDefs here; that takes a separate
// BG_AddVehicleDef call.
VehicleDef *BG_LoadVehicleDef(const char *name)
{
    // The file path does its own check while parsing, so it returns straight away and the check
    // below serves assets only.
    if (!Dvar_GetBool(useFastFile))
        return BG_LoadVehicleDefFromFile(name, VehicleDefPrecache);
    // An asset's values reach the physics vehicle as a file's do.
    VehicleDef *def = DB_FindXAssetHeader(ASSET_TYPE_VEHICLEDEF, name, true, -1).vehicleDef;
    // The lookup's result is tested first because the check reads and writes the record. Values
    // that fail are replaced in the asset itself, so a second load of the same asset finds them
    // already replaced and prints no further warning for them.
    if (def)
        BG_CheckVehicleDef(name, def);
    // An asset's mantle angles are not converted here. The degrees-to-cosine step belongs to text
    // input, and running it on a value that already is a cosine would spoil it.
    return def;
}

// Loads a definition from its text file once and hands out the same record after that. The name is
// the cache key, so two different spellings of a name can lead to two records.
VehicleDef *BG_LoadVehicleDefFromFile(const char *name, VehicleDefAllocFn alloc)
{
    // An empty name could not form a file path, and BG_ParseVehicleFile returns null for it
    // without printing anything.
    ASSERT(name && name[0]);
    // On a hit the file is not read again and alloc is not used, so the record keeps the memory it
    // was first given. Changes made to it since, for example by BG_UpdateVehicleDefFromString, are
    // still in it.
    if (auto *cached = static_cast<VehicleDef *>(Hunk_FindDataForFile(FILE_DATA_VEHICLE_DEF, name)))
        return cached;
    // This call prints the reason when it fails on the path, the file, its header, its size or its
    // pairs, so nothing is printed here.
    VehicleDef *def = BG_ParseVehicleFile(name, alloc);
    // A failure is not stored in the cache, so the next request for the name tries the file again.
    if (!def)
        return nullptr;
    // The record takes the name that the cache returns, not the caller's pointer, which may point
    // at a temporary buffer. Until this line def->name is null, because the field table has no key
    // for it and the defaults clear the record.
    def->name = Hunk_SetDataForFile(FILE_DATA_VEHICLE_DEF, name, def, alloc);
    // From here on the record is found by the cache, so later loads of this name reach the same
    // pointer.
    return def;
}

// The string callback of the parser: gives a text field its own copy, since the value passed in
// sits in a buffer that does not outlive the parse. The text that the field held before is left
// where it is.
static void BG_CopyVehicleText(const char **field, const char *value)
{
    // Empty and null values both become an empty string without an allocation, which keeps the
    // rule set by BG_InitVehicleDefDefaults that a string field is not null.
    if (!value || !*value) {
        *field = "";
        // Such a field points at a literal, so a string field must not be written through or
        // freed.
        return;
    }
    // One byte more than the length, for the terminator: a text of 5 characters takes 6 bytes.
    const int size = static_cast<int>(std::strlen(value)) + 1;
    // The allocator comes from the file-level pointer because the callback's parameters have no
    // room for one. It is set only while BG_ParseVehicleText runs, so this function must not be
    // called outside a parse.
    char *copy = static_cast<char *>(s_vehicleTextAlloc(size));
    // The size counts the terminator, so the copy is already ended and needs no extra write.
    std::memcpy(copy, value, size);
    *field = copy;
}

// The parser's callback for the kinds that belong to vehicles, such as speeds in miles per hour
// and names of types. The shared parser knows a record only as bytes, so this adapts its call to
// the function that takes a VehicleDef.
static bool BG_ParseVehicleSpecialField(uint8_t *record, const char *value, int fieldType, int offset)
{
    // The result is passed on unchanged, so a kind that the vehicle code cannot handle is reported
    // to the parser as it stands.
    return BG_ParseVehicleFieldKind(reinterpret_cast<VehicleDef *>(record), value, fieldType, offset);
}

// Turns a full angle in degrees into the cosine of its half: 90 gives cos(45) = 0.7071, 60 gives
// cos(30) = 0.8660 and 0 gives 1. Between 0 and 360 a wider angle gives a smaller number, so
// comparisons with the stored value run opposite to comparisons of angles.
static float BG_MantleAngleCosine(float degrees)
{
    // Half the angle is taken first and then brought to radians, as std::cos expects. An infinite
    // or NaN angle gives NaN, which the later check finds and replaces.
    return std::cos(degrees * 0.5f * (static_cast<float>(M_PI) / 180.0f));
}

// Replaces the four mantle angles with their cosines in place. The same fields hold degrees before
// this call and cosines after it, so each text value must pass through exactly once. With before
// null all four are converted, as after a full load; otherwise only those that differ from before,
// as after an update.
static void BG_ConvertMantleAngles(VehicleDef *def, const float before[4])
{
    // The order front, back, left, right has to match the order in which
    // BG_UpdateVehicleDefFromString fills its before array, because the two are compared index by
    // index.
    float *angles[4] = {&def->mantleAngleFront, &def->mantleAngleBack, &def->mantleAngleLeft, &def->mantleAngleRight};
    // Each angle is judged by itself, so an update may set one and leave the other three alone.
    for (int i = 0; i < 4; ++i) {
        // A value equal to the saved one is still the old cosine. Say front holds 0.7071 and the
        // update gives only a new back angle of 60: front is skipped, while back becomes 0.8660.
        // Converting front again would take the cosine of about a third of a degree and store
        // nearly 1.
        if (!before || *angles[i] != before[i])
            *angles[i] = BG_MantleAngleCosine(*angles[i]);
    }
}

// ---------------------------------------------------------------------------------------------
// Values the physics vehicle cannot take

// What a definition holds before its file sets anything: a refused value takes its place.
static const VehicleDef &BG_VehicleDefDefaults()
{
    // Built on the first call and kept, so later checks compare against one ready record. The
    // lambda lets the object be const although it needs several steps to fill, and the language
    // runs the initialiser of a local static once even if threads race for it.
    static const VehicleDef defaults = [] {
        // The record starts without values, so the defaults call has to come before anything reads
        // it.
        VehicleDef def;
        // The same function prepares a record before its file is parsed, so a refused value ends
        // up as if its key had not been in the file.
        BG_InitVehicleDefDefaults(&def);
        // The check runs on records whose mantle angles are already cosines, so the defaults have
        // to be cosines too. The unset angle 0 becomes cos(0) = 1 here; without this step a
        // refused angle would be replaced by 0, the cosine for 180 degrees.
        BG_ConvertMantleAngles(&def, nullptr);
        return def;
    }();
    // Callers get a reference to the shared record and read single fields out of it by offset; the
    // const keeps them from changing it.
    return defaults;
}

// What the physics vehicle builds its body from, divides by or multiplies into its forces: every
// value of the nitrous block, and the definition's own values it reads, stay below a million in
// size, so that no product of two overflows. Some have a tighter range: the physics library's
// least mass, a wheel the drive's spin (speed / radius) stays finite for, a spring and a damper
// above 0, lengths (body box, centre of mass, wheel and suspension, the wheels' stability arms,
// the boat's motor) within half the largest physics object of the vehicle's origin, and tyre
// frictions and the side friction's cap (0 for none) that the friction rows take.
struct VehicleValueRange {
    // Byte position of the field inside VehicleDef, the same number as iOffset in the field table.
    // Ranges are matched by position and not by key, because the keys maxSpeed and accel each name
    // two fields.
    size_t offset;
    // The lower bound, in the stored unit. Speeds and the body mass are converted while parsing,
    // so their bounds apply to the converted number and not to the one written in the file.
    float least;
    // Tells whether the lower bound itself is allowed. A tyre friction may be exactly 0, but a
    // spring of 0 is refused, although both have 0 as their bound.
    bool leastIncluded;
    // A value equal to this bound is refused: a tyre friction of 999.9 passes and 1000 does not.
    float most; // excluded
};

// Two values below this multiply to less than 1e12, far under the largest float of about 3.4e38,
// so there is room for further factors.
#define VEHICLE_MAGNITUDE 1000000.0f
// Bound for lengths measured from the vehicle's origin. Offsets use it on both sides, so they lie
// strictly between -5000 and 5000.
#define VEHICLE_REACH 5000.0f
// Upper bound for the four tyre frictions. The cap on the side friction is not one of them and
// uses the general magnitude.
#define VEHICLE_FRICTION 1000.0f
// Gives the position inside the whole VehicleDef and not inside the physics block, so that it can
// be compared with the field table's offsets. It also takes array elements, such as bboxMin[0].
#define VEHICLE_PHYS_OFFSET(member) offsetof(VehicleDef, nitrousVehParams.member)

// Only fields that need a range of their own are listed. Other floats of the nitrous block fall
// back to the general magnitude in BG_VehicleFloatValid, and floats outside the block only have to
// be finite. A field of the definition itself that the physics vehicle starts to read therefore
// needs an entry here. The default of a listed field should lie inside its range, because the
// default is written in without a check of its own.
static const VehicleValueRange s_vehicleValueRanges[] = {
    {VEHICLE_PHYS_OFFSET(bodyMass), PHYS_MIN_MASS, false, VEHICLE_MAGNITUDE},
    {VEHICLE_PHYS_OFFSET(wheelRadius), 0.1f, true, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(suspSpringK), 0.0f, false, VEHICLE_MAGNITUDE},
    {VEHICLE_PHYS_OFFSET(suspDampK), 0.0f, false, VEHICLE_MAGNITUDE},
    {VEHICLE_PHYS_OFFSET(suspAdj), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(suspHardLimit), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(rollStability), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(pitchStability), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(tireFricFwd), 0.0f, true, VEHICLE_FRICTION},
    {VEHICLE_PHYS_OFFSET(tireFricSide), 0.0f, true, VEHICLE_FRICTION},
    {VEHICLE_PHYS_OFFSET(tireFricBrake), 0.0f, true, VEHICLE_FRICTION},
    {VEHICLE_PHYS_OFFSET(tireFricHandBrake), 0.0f, true, VEHICLE_FRICTION},
    {VEHICLE_PHYS_OFFSET(tireFricSideMax), 0.0f, true, VEHICLE_MAGNITUDE},
    {VEHICLE_PHYS_OFFSET(bboxMin[0]), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(bboxMin[1]), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(bboxMin[2]), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(bboxMax[0]), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(bboxMax[1]), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(bboxMax[2]), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(massCenterOffset[0]), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(massCenterOffset[1]), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(massCenterOffset[2]), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(boatMotorOffset[0]), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(boatMotorOffset[1]), -VEHICLE_REACH, false, VEHICLE_REACH},
    {VEHICLE_PHYS_OFFSET(boatMotorOffset[2]), -VEHICLE_REACH, false, VEHICLE_REACH},
    {offsetof(VehicleDef, maxSpeed), -VEHICLE_MAGNITUDE, false, VEHICLE_MAGNITUDE},
    {offsetof(VehicleDef, accel), -VEHICLE_MAGNITUDE, false, VEHICLE_MAGNITUDE},
    {offsetof(VehicleDef, rotRate), -VEHICLE_MAGNITUDE, false, VEHICLE_MAGNITUDE},
    {offsetof(VehicleDef, rotAccel), -VEHICLE_MAGNITUDE, false, VEHICLE_MAGNITUDE},
    {offsetof(VehicleDef, boostDuration), -VEHICLE_MAGNITUDE, false, VEHICLE_MAGNITUDE},
    {offsetof(VehicleDef, boostSpeedIncrease), -VEHICLE_MAGNITUDE, false, VEHICLE_MAGNITUDE},
    {offsetof(VehicleDef, maxFricTiltAngle), -VEHICLE_MAGNITUDE, false, VEHICLE_MAGNITUDE},
    {offsetof(VehicleDef, maxFricTilt), -VEHICLE_MAGNITUDE, false, VEHICLE_MAGNITUDE},
    {offsetof(VehicleDef, skidSpeedMin), -VEHICLE_MAGNITUDE, false, VEHICLE_MAGNITUDE},
    {offsetof(VehicleDef, skidSpeedMax), -VEHICLE_MAGNITUDE, false, VEHICLE_MAGNITUDE},
};

// Names the kinds whose field is stored as a float. The last two differ from CSPFT_FLOAT only in
// the conversion done while parsing. A new kind that stores a float has to be added here, or the
// value check passes over its fields.
static bool BG_IsVehicleFloatKind(int kind)
{
    // CSPFT_INT and the two boolean kinds are left out on purpose, since their bytes read as a
    // float would mean nothing.
    return kind == CSPFT_FLOAT || kind == VFT_MPH_TO_INCHES_PER_SEC || kind == VFT_POUNDS_TO_GAME_MASS;
}

// Tells whether a field lies in the embedded physics block, whose floats are bounded even when
// they have no entry in the range table.
static bool BG_IsNitrousField(size_t offset)
{
    // Taken from offsetof, so the test follows the block if members are added before it in
    // VehicleDef.
    const size_t block = offsetof(VehicleDef, nitrousVehParams);
    // The end is excluded: the first field after the block has an offset of exactly block +
    // sizeof(VehiclePhysDef) and does not belong to it.
    return offset >= block && offset < block + sizeof(VehiclePhysDef);
}

// Every float must be a finite number, and those the physics vehicle reads inside their range.
static bool BG_VehicleFloatValid(size_t offset, float value)
{
    // This comes first because a float outside the block with no listed range would otherwise be
    // accepted whatever it holds, NaN and infinity included.
    if (!std::isfinite(value))
        return false;
    // A plain search through a few dozen entries; it runs for each float field when a definition
    // is loaded or updated, not per frame.
    for (const VehicleValueRange &range : s_vehicleValueRanges) {
        // The first entry for an offset decides, so a second one for the same field would have no
        // effect. For example, a wheel radius of 0.1 passes because its least value is included,
        // while a spring constant of 0 fails because its least value is not.
        if (range.offset == offset)
            return (range.leastIncluded ? value >= range.least : value > range.least) && value < range.most;
    }
    // Reached when no range is listed. A finite camera field of 2000000 passes, since it lies
    // outside the block, while the same number in the block's peelOutMaxSpeed is refused. The
    // general magnitude is excluded on both sides, as in the table.
    return !BG_IsNitrousField(offset) || std::fabs(value) < VEHICLE_MAGNITUDE;
}

// Keys that fill two fields (maxSpeed, accel) are reported once.
static bool BG_VehicleKeyReported(int index)
{
    // Looks only at entries before this one, so the first field with a key answers false and the
    // later ones true. The first maxSpeed is the motion field and the second the physics one;
    // their limits are the same, so one file value passes or fails for both and a single warning
    // covers it.
    for (int i = 0; i < index; ++i) {
        // Keys are compared with case, unlike offsets, which differ between the two fields of a
        // shared key.
        if (!std::strcmp(s_vehicleFields[i].szName, s_vehicleFields[index].szName))
            return true;
    }
    // This only decides about the message. The refused value itself is replaced in both fields.
    return false;
}

// An enumerated field holds what the file's names give: a vehicle type, camera mode or traction
// type of the tables, no team, allies or axis; or the default. Other fields have no entries.
static int BG_VehicleKindCount(int kind)
{
    // The result is one more than the highest number allowed, because values count up from 0. The
    // answer 0 doubles as "not enumerated", and BG_CheckVehicleValues uses it as its condition.
    switch (kind) {
    // A new enumerated kind needs a case here and its width in BG_VehicleKindSize; without the
    // case its fields are passed over.
    case VFT_TYPE:
        return VEH_TYPE_COUNT;
    case VFT_CAMERAMODE:
        return VEH_CAMERA_MODE_COUNT;
    case VFT_TRACTION_TYPE:
        return VEH_TRACTION_TYPE_COUNT;
    // There is no separate count for teams here, so the highest one plus one is used, which keeps
    // VEH_TEAM_AXIS itself allowed.
    case VFT_TEAM:
        return VEH_TEAM_AXIS + 1;
    // Strings, models, effects, plain integers and booleans end up here and are not checked by
    // value.
    default:
        return 0;
    }
}

// The type and the camera mode are 16 bits wide, traction and team 32.
static size_t BG_VehicleKindSize(int kind)
{
    // The width matters for the write as much as for the read: four bytes written to a 16-bit
    // field would also change the two bytes after it.
    return kind == VFT_TYPE || kind == VFT_CAMERAMODE ? sizeof(int16_t) : sizeof(int32_t);
}

// Reads an enumerated field of either width into one type, so that the check can compare it with
// its range and with the default in a single way.
static int32_t BG_ReadVehicleKind(const uint8_t *at, size_t size)
{
    // The size comes from BG_VehicleKindSize, which gives 2 or 4; any other size would be read as
    // 4 bytes.
    if (size == sizeof(int16_t)) {
        // Signed, so that stored bytes FF FF are read as -1 and then refused as below 0, instead
        // of as 65535.
        int16_t value;
        // Copying bytes avoids reading the record through a pointer of another type, which the
        // language does not allow in general.
        std::memcpy(&value, at, sizeof(value));
        // Widening to 32 bits keeps the sign.
        return value;
    }
    // Reached for the team and the traction type.
    int32_t value;
    // The address is a byte pointer, so the copy makes no assumption about its alignment.
    std::memcpy(&value, at, sizeof(value));
    // No range test is made here; the caller compares the number with the count for its kind.
    return value;
}

// Every float and every enumerated value as a file's text can give it; one that is not takes the
// default, with one line.
static void BG_CheckVehicleValues(const char *name, VehicleDef *def)
{
    // Both records are walked as bytes because the table describes a field only by its offset and
    // kind.
    uint8_t *record = reinterpret_cast<uint8_t *>(def);
    // The defaults have the same layout, so one offset finds a field in both.
    const uint8_t *defaults = reinterpret_cast<const uint8_t *>(&BG_VehicleDefDefaults());
    // Follows the table's order, so the warnings for one vehicle appear in that order, and a key
    // shared by two fields meets its first field first.
    for (int i = 0; i < VEHICLE_DEF_FIELD_COUNT; ++i) {
        const cspField_t &field = s_vehicleFields[i];
        // The kind decides how many bytes at this place belong to the field, so nothing is read
        // until the kind is known.
        uint8_t *at = record + field.iOffset;
        const uint8_t *fallback = defaults + field.iOffset;
        // The float kinds and the enumerated kinds do not overlap, so a field takes at most one of
        // the two branches, and the remaining kinds take neither.
        if (BG_IsVehicleFloatKind(field.iFieldType)) {
            float value;
            // The value is copied out so that the message can still show what was refused after
            // the field has been overwritten.
            std::memcpy(&value, at, sizeof(value));
            // A valid value is left untouched, bit for bit; nothing is clamped. A value just past
            // its limit becomes the default and not the limit.
            if (BG_VehicleFloatValid(static_cast<size_t>(field.iOffset), value))
                continue;
            // Only the message depends on this test. The field is replaced below whether or not
            // the key has been reported.
            if (!BG_VehicleKeyReported(i))
                Com_PrintWarning(CON_CHANNEL_PHYS, "WARNING: vehicle %s: %s %g is not valid, the default is used\n",
                                 name, field.szName, value);
            // Writes the default already in its stored form, with units converted and mantle
            // angles as cosines, so no further step is needed.
            std::memcpy(at, fallback, sizeof(value));
        } else if (const int count = BG_VehicleKindCount(field.iFieldType)) {
            // The same size is used to read the field, to read its default and to write the
            // default back.
            const size_t size = BG_VehicleKindSize(field.iFieldType);
            const int32_t value = BG_ReadVehicleKind(at, size);
            // The default is accepted even if it lies outside the names' range. Without the second
            // test such a field would be reported on each load and then set to the value it
            // already had.
            if ((value >= 0 && value < count) || value == BG_ReadVehicleKind(fallback, size))
                continue;
            Com_PrintWarning(CON_CHANNEL_PHYS, "WARNING: vehicle %s: %s %d is not valid, the default is used\n", name,
                             field.szName, value);
            // Copies only the field's own width, 2 bytes for a type or camera mode and 4 for
            // traction or team.
            std::memcpy(at, fallback, size);
        }
    }
}

// A body box of the block's own (its min x not 0) has its min below its max on every axis;
// else the box is cleared and the model's collision bounds are used.
static void BG_CheckVehicleBodyBox(const char *name, VehiclePhysDef *params)
{
    // A min x of 0 is the mark for "no box given", which is also what the defaults hold, so the
    // other five numbers are not looked at then. It follows that a box of its own cannot start at
    // exactly x = 0.
    if (params->bboxMin[0] == 0.0f)
        return;
    // Each axis has to pass, since one reversed axis is enough to make the box useless as a body.
    for (int axis = 0; axis < 3; ++axis) {
        // Equal ends fail too, because a box without thickness has no volume. With min z 10 and
        // max z 10 the test is false and the whole box is given up.
        if (params->bboxMin[axis] < params->bboxMax[axis])
            continue;
        Com_PrintWarning(CON_CHANNEL_PHYS,
                         "WARNING: vehicle %s: the nitrous body box is not valid, the model's bounds are used\n", name);
        // Both corners are cleared, not just the bad axis. The zero in min x is what marks the box
        // as not given, so a later check of the same record returns at the top and does not warn
        // again.
        Vec3Set(params->bboxMin, 0.0f, 0.0f, 0.0f);
        Vec3Set(params->bboxMax, 0.0f, 0.0f, 0.0f);
        // The box is already gone after the first bad axis, so testing the others would only
        // repeat the message.
        return;
    }
}

// Makes a definition fit for the physics vehicle by changing it in place; there is no result, as
// each bad value has a replacement. The record must already hold stored units and cosines, not the
// raw numbers of a file. Running it again on a checked record changes nothing.
void BG_CheckVehicleDef(const char *name, VehicleDef *def)
{
    // Single values come first, because the box test relies on finite numbers. A min x of NaN, for
    // instance, is replaced by the default 0 here, and the next step then takes the box as not
    // given.
    BG_CheckVehicleValues(name, def);
    // This looks at how the numbers relate to each other, which the check of one field at a time
    // cannot see: a min of 50 and a max of -50 are each within range.
    BG_CheckVehicleBodyBox(name, &def->nitrousVehParams);
}

// Runs the shared parser over key/value text with the vehicle's table and callbacks. It writes
// straight into def and touches only the fields whose keys appear, which is why the same function
// serves both a whole file and a small update. Defaults, mantle conversion and checks are left to
// the callers.
static bool BG_ParseVehicleText(VehicleDef *def, const char *text, VehicleDefAllocFn alloc)
{
    // Hands the allocator to BG_CopyVehicleText, which has no parameter for it. As there is one
    // such pointer for the whole program, two parses must not run at the same time.
    s_vehicleTextAlloc = alloc;
    // The result is kept instead of returned at once, so that the allocator is cleared on failure
    // as well as on success.
    const bool parsed = ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(def), s_vehicleFields,
                                                  VEHICLE_DEF_FIELD_COUNT, text, VFT_IGNORED + 1,
                                                  BG_ParseVehicleSpecialField, BG_CopyVehicleText);
    // Cleared so that a text copy outside a parse fails at the call and does not take memory from
    // an allocator that was meant for another definition.
    s_vehicleTextAlloc = nullptr;
    // False stops a file load in BG_ParseVehicleFileBuffer, while an update goes on to check the
    // record and then passes the result to its caller.
    return parsed;
}

// Applies key/value text to a definition already in use. Fields without a key in the text keep
// their values. The derived handles are not refreshed here, so new sound names, button texts or
// graph names take effect only after BG_SetupVehicleDefHandles.
bool BG_UpdateVehicleDefFromString(VehicleDef *def, const char *text)
{
    // The name is null on a record that did not get one from BG_LoadVehicleDefFromFile, and
    // printing a null string is undefined. The name is used for messages only.
    const char *name = def->name ? def->name : "";
    // Tested before the parse, so a refused text leaves the definition exactly as it was.
    if (!Info_PairsFit(text)) {
        Com_PrintError(CON_CHANNEL_PHYS, "ERROR: vehicle update [%s] is not valid\n", name);
        return false;
    }
    // The record holds cosines now, and the text may bring degrees for some of the angles. These
    // copies are the only way to tell the two apart afterwards, so they have to be taken before
    // the parse.
    const float before[4] = {def->mantleAngleFront, def->mantleAngleBack, def->mantleAngleLeft, def->mantleAngleRight};
    // Texts set by an update come from the hunk, whichever allocator the record itself came from.
    const bool parsed = BG_ParseVehicleText(def, text, VehicleDefPrecache);
    // Only angles that differ from their saved values are converted. A new left angle of 120
    // becomes cos(60) = 0.5, while the other three keep their cosines.
    if (parsed)
        BG_ConvertMantleAngles(def, before);
    // Run even when the parse failed, because the parser writes into the record directly and some
    // fields may have changed before it stopped. It comes after the conversion, as the check works
    // on cosines.
    BG_CheckVehicleDef(name, def);
    // Reports the parse alone. Values that the check replaced lead to warnings, not to a false
    // result.
    return parsed;
}

// Turns the bytes of a vehicle file into a new record. All tests on the text come before the
// allocation, so a refused file costs no memory. The name is used for messages only and is not
// stored; that is up to BG_LoadVehicleDefFromFile. Returns null on failure.
VehicleDef *BG_ParseVehicleFileBuffer(const char *name, const char *data, int fileLength, VehicleDefAllocFn alloc)
{
    // The length is tested first so that the comparison does not look at bytes beyond those given.
    // An empty file, or one cut off inside the header, fails here.
    if (fileLength < VEHICLE_FILE_HEADER_LENGTH || std::strncmp(data, "VEHICLEFILE", VEHICLE_FILE_HEADER_LENGTH)) {
        Com_PrintError(CON_CHANNEL_PHYS, "ERROR: file [%s] is not a vehicle file\n", name);
        return nullptr;
    }
    // The header is not followed by a separator that would need skipping here; the pairs begin
    // directly after it. The result is 0 for a file with only the header.
    const int bodyLength = fileLength - VEHICLE_FILE_HEADER_LENGTH;
    // The limit itself is refused, because the buffer needs one byte for the terminator: the
    // longest body is VEHICLE_FILE_BODY_LIMIT - 1 bytes. This also has to come before the copy,
    // which trusts the length.
    if (bodyLength >= VEHICLE_FILE_BODY_LIMIT) {
        Com_PrintError(CON_CHANNEL_PHYS, "ERROR: vehicle file [%s] is to big\n", name);
        return nullptr;
    }
    // A local copy is needed since data is const and carries no terminator of its own, while the
    // info functions read up to a zero byte.
    char text[VEHICLE_FILE_BODY_LIMIT];
    // Leaves the header out, so the text starts with the first pair.
    std::memcpy(text, data + VEHICLE_FILE_HEADER_LENGTH, bodyLength);
    // Within the buffer thanks to the limit test above. A zero byte earlier in the file would end
    // the text there.
    text[bodyLength] = 0;
    // A key or value longer than the info reader takes would drop the level.
    if (!Info_Validate(text) || !Info_PairsFit(text)) {
        Com_PrintError(CON_CHANNEL_PHYS, "ERROR: vehicle file [%s] is not valid\n", name);
        return nullptr;
    }
    // Left until the text has been accepted, because an allocator only hands out memory and
    // nothing here could give the record back.
    auto *def = static_cast<VehicleDef *>(alloc(sizeof(VehicleDef)));
    // The allocator is not relied on for zeroed memory. This must come before the parse, or the
    // defaults would wipe out the file's values.
    BG_InitVehicleDefDefaults(def);
    // A failed parse ends the load, so a partly filled record does not reach the caller or the
    // cache.
    if (!BG_ParseVehicleText(def, text, alloc))
        return nullptr;
    // Null means that all four angles are in degrees, both those from the file and those left at
    // the default. An angle the file does not set goes from 0 to 1, the same as in the record of
    // defaults.
    BG_ConvertMantleAngles(def, nullptr);
    // The last step, so the caller receives stored units, cosines and values within their ranges.
    BG_CheckVehicleDef(name, def);
    return def;
}

// Finds and reads a vehicle's text file and passes its bytes to BG_ParseVehicleFileBuffer. It does
// not look in the cache or store anything there, so calling it directly makes a new record each
// time.
VehicleDef *BG_ParseVehicleFile(const char *name, VehicleDefAllocFn alloc)
{
    // An empty name fails without a message; otherwise the path would name the folder itself.
    if (!name[0])
        return nullptr;
    // The folder prefix takes 9 characters and the terminator 1, which leaves room for a name of
    // up to 54.
    char path[64];
    const int pathLength = I_snprintf(path, sizeof(path), "vehicles/%s", name);
    // Covers both ways a formatting function may report a text that does not fit, a negative
    // result or the length it would have needed. Opening a shortened path could load some other
    // file.
    if (pathLength < 0 || pathLength >= static_cast<int>(sizeof(path))) {
        Com_PrintError(CON_CHANNEL_PHYS, "ERROR: filename '%s' too long\n", path);
        return nullptr;
    }
    fileHandle_t f;
    // The length comes back along with the handle, and a negative one is taken as not found. A
    // length of 0 is a file that exists and is refused later for its header.
    const int fileLength = FS_FOpenFileRead(path, &f);
    if (fileLength < 0) {
        // Returning here without a close is right, since no file was opened.
        Com_PrintError(CON_CHANNEL_PHYS, "ERROR: vehicle file '%s' not found\n", name);
        return nullptr;
    }
    // Past the limit only the header is read: the buffer parse refuses the size.
    static char data[VEHICLE_FILE_HEADER_LENGTH + VEHICLE_FILE_BODY_LIMIT];
    // The largest file read whole has VEHICLE_FILE_HEADER_LENGTH + VEHICLE_FILE_BODY_LIMIT - 1
    // bytes, which matches the longest body the parse accepts. A file one byte longer already
    // takes the other path and is then refused for its size.
    const int toRead = fileLength < static_cast<int>(sizeof(data)) ? fileLength : VEHICLE_FILE_HEADER_LENGTH;
    // A file of length 0 is not read at all, and its count of 0 equals toRead, so it goes on to
    // the ordinary call below.
    const int read = toRead > 0 ? FS_Read(data, toRead, f) : 0;
    // Closed before the parse, so none of the parse's ways out has to deal with the handle.
    FS_FCloseFile(f);
    // On a short read only the bytes that arrived are passed on. The buffer is static and may
    // still hold the tail of an earlier file, which the smaller length keeps out. A negative count
    // from a failed read becomes 0 and is refused as having no header.
    if (read < toRead)
        return BG_ParseVehicleFileBuffer(name, data, read > 0 ? read : 0, alloc);
    // The real length is passed even when only the header was read. For such a file the size test
    // ends the parse before anything past the header is looked at, and the message then names the
    // size as the cause.
    return BG_ParseVehicleFileBuffer(name, data, fileLength, alloc);
}

// Fills a record with what a file's keys are laid over. BG_VehicleDefDefaults uses it too, so
// changing a default here also changes what a refused value is replaced with. The mantle angles
// are still degrees after this call.
void BG_InitVehicleDefDefaults(VehicleDef *def)
{
    // Leaves the numbers at 0 and the models, effects, graphs and name null. That includes the
    // definition's own maxSpeed and accel, while their namesakes in the physics block get other
    // defaults below.
    std::memset(def, 0, sizeof(*def));
    // Going through the table means that a new string key gets its empty default without a change
    // here.
    for (const cspField_t &field : s_vehicleFields) {
        // String fields point at an empty text so that readers need no null test. Script strings
        // are a different kind, stored as numbers and not pointers, so writing a pointer there
        // would overrun them; they stay 0.
        if (field.iFieldType == CSPFT_STRING)
            *reinterpret_cast<const char **>(reinterpret_cast<uint8_t *>(def) + field.iOffset) = "";
    }
    // Has to come after the clear above, which covers the physics block as well.
    BG_InitVehiclePhysDefDefaults(&def->nitrousVehParams);
}

// Gives the physics block its starting values, already in the units it is stored in and not those
// of the file. They also stand in for refused values, so each one has to satisfy the range check
// itself.
void BG_InitVehiclePhysDefDefaults(VehiclePhysDef *params)
{
    // Members not set below stay 0. Among them are both boxes, which makes the model's bounds the
    // default body, and the hand brake and side limit frictions, whose ranges include 0.
    std::memset(params, 0, sizeof(*params));
    VehiclePhysDef &phys = *params;
    // In inches per second, which is 62.5 miles per hour. The definition's own maxSpeed stays 0,
    // so without the key in the file the two speeds differ.
    phys.maxSpeed = 1100.0f;
    // Stored in inches per second like the speed above, whereas the file's accel key is written in
    // miles per hour.
    phys.accel = 300.0f;
    phys.reverseScale = 0.8f;
    phys.steerAngleMax = 0.6f;
    phys.steerAngleSpeedScale = 1.0f;
    phys.steerSpeed = 5.0f;
    // Must not be 0: the wheel's spin is its speed divided by this radius.
    phys.wheelRadius = 15.0f;
    // Spring and damper both have to be above 0 to pass the range check, so neither can be left to
    // the clear above.
    phys.suspSpringK = 20.0f;
    phys.suspDampK = 1.0f;
    phys.suspAdj = 10.0f;
    // A length, like the adjustment above it, and so held to VEHICLE_REACH and not to the general
    // magnitude.
    phys.suspHardLimit = 23.0f;
    // Not in the range table, so only the general magnitude limits it, although it is a height.
    phys.suspMinHeight = -100.0f;
    phys.tireFricFwd = 2.5f;
    phys.tireFricSide = 2.3f;
    phys.tireFricBrake = 2.3f;
    // In the game's mass unit; the file's key is given in pounds and converted while parsing.
    phys.bodyMass = 1.0f;
    phys.rollStability = 10.0f;
    phys.rollResistance = 50.0f;
    phys.uprightStrength = 50.0f;
    phys.tiltFakey = 0.25f;
    phys.peelOutMaxSpeed = 150.0f;
    phys.tireDampCoast = 10.0f;
    phys.tireDampBrake = 100.0f;
    // Much larger than the other two tyre dampers, yet still below the general magnitude that
    // applies to it.
    phys.tireDampHand = 10000.0f;
    // A number from the traction type table, written directly. Reordering that table would change
    // which type a vehicle gets when its file does not name one.
    phys.tractionType = 2;
    // Only the third component is raised; the other two stay 0.
    phys.massCenterOffset[2] = 20.0f;
    phys.boatEbrakePower = 1.5f;
}

// Gives 0 for a field without a sound, so 0 means "no sound" in the alias fields and the lookup is
// not called for null or empty names.
static uint32_t BG_VehicleSoundAlias(const char *name)
{
    return name && name[0] ? SND_GetAliasId(name) : 0;
}

// Turns the name of a key or button, as written in a vehicle file, into its number. The key lookup
// wants a local client, so the primary one is used.
int BG_VehicleButtonKeynum(const char *text)
{
    // A dedicated server that loads definitions may have no primary client set.
    const int localClientNum = Com_LocalClients_IsPrimarySet() ? Com_LocalClients_GetPrimary() : 0;
    // The number belongs to the client chosen above. If another client becomes primary later, the
    // numbers stored in a definition are not updated by themselves.
    return Key_StringToKeynum(localClientNum, text);
}

// Gives the graph for a name from the file, or null if there is none, so users of steerGraph and
// accelGraph have to expect null.
static GraphFloat *BG_VehicleGraph(const char *name)
{
    if (!name || !name[0])
        return nullptr;
    // The folder is added here, so a file gives only the bare name: "steer" is registered as
    // "vehicle/steer". The path is built in a temporary buffer shared with other callers of va, so
    // it must not be kept.
    return GraphFloat_Register(va("vehicle/%s", name));
}

// Works out the values that code uses at run time from the names in the record. None of the
// loading functions in this code calls it, so whoever loads or updates a definition has to do so
// before the aliases, key numbers and graphs are used. It can be run again, since each result is
// simply overwritten.
void BG_SetupVehicleDefHandles(VehicleDef *def)
{
    def->turretSpinSndAlias = BG_VehicleSoundAlias(def->turretSpinSnd);
    def->turretStopSndAlias = BG_VehicleSoundAlias(def->turretStopSnd);
    // Covers each entry of the array, including buttons whose text is empty.
    for (VehicleNamedValue &button : def->buttons)
        button.value = BG_VehicleButtonKeynum(button.text);
    // The name stays next to the pointer, so the graph can be found again when this function is
    // run another time.
    def->steerGraph.graph = BG_VehicleGraph(def->steerGraph.name);
    def->accelGraph.graph = BG_VehicleGraph(def->accelGraph.name);
    // One array holds both groups of the file's drive-by sounds: the keys starting with p_ fill
    // entries 0 to 19 and those starting with s_ entries 20 to 39, so a single loop serves both.
    for (VehicleDriveBySound &sound : def->driveBySounds)
        sound.alias = BG_VehicleSoundAlias(sound.name);
    // The two engine sound lists have the same length, so they can share an index.
    for (int i = 0; i < VEH_ENGINE_SOUNDS; ++i) {
        def->engine.onload[i].alias = BG_VehicleSoundAlias(def->engine.onload[i].name);
        // An unused entry has an empty name and gets alias 0, so the lists may be only partly
        // filled.
        def->engine.offload[i].alias = BG_VehicleSoundAlias(def->engine.offload[i].name);
    }
}

// True when the vehicle is wider than it is tall, judged by its radius and its two heights. Radius
// 40 with heights 0 to 60 gives 80 > 60, a sphere; radius 30 with the same heights gives 60 > 60,
// which is false.
bool BG_VehicleUsesSphereBounds(const VehicleDef *def)
{
    // The radius has to be above 0 first. A definition without one would otherwise count as a
    // sphere as soon as its max height lay below its min height.
    return def->radius > 0.0f && 2.0f * def->radius > def->maxHeight - def->minHeight;
}

// Two separate reasons lead to the same kind of collision: the definition asks for its collision
// map, or its bounds are a sphere. A change to the sphere rule therefore changes the result here
// too.
bool BG_VehicleUsesGjkCollision(const VehicleDef *def)
{
    return def->useCollmap || BG_VehicleUsesSphereBounds(def);
}

// Reports the size of the field table to the memory tracking, which otherwise counts what is
// allocated at run time.
void BG_TrackVehicleFields()
{
    // The cast is there because the tracking function takes a pointer that is not const; the table
    // itself must stay unchanged, as it is a const object.
    track_static_alloc(const_cast<cspField_t *>(s_vehicleFields), sizeof(s_vehicleFields), "s_vehicleFields",
                       TRACK_MISC);
}

// Gives the model tag of a seat as a script string number. Seat 0 is the driver, 1 to 4 the
// gunners and 5 to 10 the passengers, so seat 7 gives "tag_passenger3". The first passenger's tag
// has no number, which is why the names cannot be built from the seat.
uint16_t BG_GetVehicleSeatTag(int seat)
{
    // The position in this list is the seat number used elsewhere, so the order must not change
    // and a new seat belongs at the end.
    static const char *const seatTags[VEHICLE_SEAT_COUNT] = {
        "tag_driver",     "tag_gunner1",    "tag_gunner2",    "tag_gunner3",    "tag_gunner4",   "tag_passenger",
        "tag_passenger2", "tag_passenger3", "tag_passenger4", "tag_passenger5", "tag_passenger6",
    };
    // The seat is used as an index directly below, and this is the only range test, so callers
    // have to pass a valid seat.
    ASSERT(seat >= 0 && seat < VEHICLE_SEAT_COUNT);
    // The name is only looked up and not added to the string table, so this takes no reference
    // that would have to be released. The number is cut to 16 bits, the width of the return type.
    return static_cast<uint16_t>(SL_FindString(seatTags[seat]));
}
