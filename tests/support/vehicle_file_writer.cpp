/*
 * Builds the text of vehicle definitions from ordered lists of key and value pairs. The last four
 * functions return ready-made lists, VehicleFileWith changes entries of such a list, and
 * VehicleFileText joins the result behind the header word. VehicleFileOfBodyLength takes no list
 * and is driven by size alone.
 */
#include "support/vehicle_file_writer.h"

std::string VehicleFileText(const VehicleFileFields &fields)
{
    std::string text = "VEHICLEFILE";
    for (const auto &[key, value] : fields)
        text += "\\" + key + "\\" + value;
    return text;
}

VehicleFileFields VehicleFileWith(VehicleFileFields fields, const VehicleFileFields &changes)
{
    // Each change is searched for in the list as changed so far. A key given twice in changes is
    // therefore appended once and then overwritten, so its last value wins. The list was taken by
    // value, so the caller's own stays as it was.
    for (const auto &[key, value] : changes) {
        bool found = false;
        for (auto &field : fields) {
            if (field.first == key) {
                field.second = value;
                found = true;
            }
        }
        if (!found)
            fields.emplace_back(key, value);
    }
    return fields;
}

std::string VehicleFileOfBodyLength(size_t length)
{
    // Short pairs: the info-string reader refuses values of 8 KiB.
    std::string body = "\\type\\tank";
    // A filler pair is 105 characters plus the digits of i, so stopping within 200 of the target
    // cannot overshoot it. For length 1000 the body grows from 10 by 106 a pair and stops after
    // eight pairs at 858; the key below brings it to 870 and the last value takes the remaining
    // 130.
    for (int i = 0; body.size() + 200 < length; ++i)
        body += "\\pad" + std::to_string(i) + "\\" + std::string(100, 'x');
    body += "\\csvInclude\\";
    // The subtraction is unsigned, so length must be at least 22, the size of the two fixed
    // pieces; at exactly 22 the last value is empty.
    body.append(length - body.size(), 'x');
    return "VEHICLEFILE" + body;
}

VehicleFileFields VehicleFileEveryKind()
{
    return {
        {"type", "HeliCopter"},        {"cameraMode", "CHASE"},       {"remoteControl", "1"},
        {"numberOfSeats", "4"},        {"cameraFOV", "65.5"},         {"maxSpeed", "10"},
        {"turretWeapon", "gun_mp"},    {"driverHideTag1", "TAG_Hide"}, {"exhaustFx", "vehicle/exhaust"},
        {"nitrous_body_mass", "2000"}, {"nitrous_traction_type", "traction_type_front"},
        {"team", "AXIS"},              {"doFootSteps", "1"},          {"mantleAngleFront", "90"},
        {"gasButton", "0x4a"},         {"reverseBrakeButton", "x"},   {"handBrakeButton", "nokey"},
        {"mod0", ""},
    };
}

VehicleFileFields VehicleFileWheeled()
{
    return {
        {"type", "4 wheel"}, {"maxSpeed", "10"}, {"accel", "5"}, {"rotRate", "90"},
        {"thirdPersonCameraRange", "40"}, {"thirdPersonCameraHeightMin", "0"}, {"thirdPersonCameraHeight", "30"},
        {"nitrous_tire_fric_brake", "2"}, {"suspensionTravel", "8"},
    };
}

VehicleFileFields VehicleFileTank()
{
    VehicleFileFields fields = VehicleFileWheeled();
    // Replaces the type by position, so the wheeled list must keep its type entry first.
    fields[0] = {"type", "tank"};
    return fields;
}

VehicleFileFields VehicleFileHelicopter()
{
    return {
        {"type", "helicopter"},
        {"maxSpeed", "50"},
        {"maxSpeedVertical", "20"},
        {"accel", "25"},
        {"accelVertical", "10"},
        {"rotRate", "90"},
        {"rotAccel", "180"},
        {"maxBodyPitch", "20"},
        {"maxBodyRoll", "20"},
        {"tiltSpeedPitch", "4"},
        {"tiltSpeedRoll", "4"},
        {"tiltFromAccelerationPitch", "1"},
        {"tiltFromDecelerationPitch", "1"},
        {"vehHelicopterBoundsRadius", "30"},
        {"vehHelicopterDecelerationFwd", "1"},
        {"vehHelicopterDecelerationSide", "1"},
        {"vehHelicopterDecelerationUp", "1"},
        {"vehHelicopterTiltMomentum", "0.5"},
        {"vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt", "1"},
    };
}
