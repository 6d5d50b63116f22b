#pragma once
// The turret and vehicle blocks of a client entity's pose: what the turret and vehicle handlers
// write each frame for the bone controllers (angles as 16-bit fractions of a turn, bone indices
// with 254 for none).
#include <cmath>
#include <cstdint>

enum : int {
    CG_POSE_ROTORS = 4,
    // Bone slots of the vehicle block.
    CG_VB_WHEEL0 = 0,      // six wheel tags
    CG_VB_EXTRA_WHEEL0 = 6, // four extra wheels
    CG_VB_BARREL_RECOIL = 10,
    CG_VB_BODY = 11,
    CG_VB_TURRET = 12,
    CG_VB_BARREL = 13,
    CG_VB_PLAYER = 14,
    CG_VB_GUNNER_BARREL0 = 15, // four
    CG_VB_GUNNER_TURRET0 = 19, // four
    CG_VB_ANTENNA0 = 23,       // two
    CG_VB_MINIGUN = 25,
    CG_VB_STEERING_WHEEL = 26,
    CG_VB_BONES = 27,
    CG_POSE_HIDDEN_WORDS = 5,
};

struct ClientEntityPoseTurret {
    float aimPitch;
    float aimYaw;
    float viewRoll;
    uint8_t playerUsing;
    float spinAngle;
    float spinFraction;
    // "tag_aim", "tag_aim_animated", "tag_flash", "tag_spin"
    uint8_t bones[4];
    float barrelRoll;
    float pivotOffset;
    float barrelOffset;
    // "tag_aim_pitch", "tag_weapon"
    uint8_t bones2[2];
};

struct CgPoseRotor {
    float angle;
    float speed;
    int16_t yaw;
    uint8_t bone;
    uint8_t blur;
};

struct ClientEntityPoseVehicle {
    int16_t turretPitch;
    int16_t turretYaw;
    int16_t gunnerAngles[4][2];
    int16_t prevGunnerAngles[4][2];
    int16_t steerYaw;
    int16_t wheelSpin;
    int16_t bodyRoll;
    int16_t throttle;
    float bounce;
    CgPoseRotor rotors[CG_POSE_ROTORS];
    uint8_t bones[CG_VB_BONES];
    float wheelHeight[6];
    int16_t antennaAngles[2][2];
    int16_t minigunAngle;
    // Bones of the model instance hidden this frame.
    uint32_t hidden[CG_POSE_HIDDEN_WORDS];
};

// Degrees as a 16-bit fraction of a turn (wrapping), and back.
inline int16_t CG_AngleToShort(float degrees)
{
    const float scaled = std::nearbyint(degrees * 182.0389f);
    if (!std::isfinite(scaled) || std::fabs(scaled) > 1.0e9f)
        return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(scaled) & 0xFFFF));
}
// A quarter turn (16384) is exactly 90 degrees.
inline float CG_ShortToAngle(int16_t value)
{
    return static_cast<float>(value) * (360.0f / 65536.0f);
}
