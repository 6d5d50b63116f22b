#pragma once
// Vehicle files: "VEHICLEFILE" and an info string of key/value pairs, with the three kinds of
// definition the movement tests drive (wheeled, tank, helicopter).
#include <string>
#include <utility>
#include <vector>

using VehicleFileFields = std::vector<std::pair<std::string, std::string>>;

// The file's bytes.
std::string VehicleFileText(const VehicleFileFields &fields);
// The fields with each change's key given its value (appended when the fields lack the key).
VehicleFileFields VehicleFileWith(VehicleFileFields fields, const VehicleFileFields &changes);
// A body of exactly length bytes after the header (a valid info string padded with one long value).
std::string VehicleFileOfBodyLength(size_t length);

// Every field kind the loader knows, enumerations in mixed case.
VehicleFileFields VehicleFileEveryKind();
// A "4 wheel" car: 10 mph top speed, four wheels at the corners of its box.
VehicleFileFields VehicleFileWheeled();
VehicleFileFields VehicleFileTank();
VehicleFileFields VehicleFileHelicopter();
