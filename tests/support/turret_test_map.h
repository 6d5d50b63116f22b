#pragma once
// The turret fixture map: a floor at height 0 and four 16-unit-thick wall tops across lanes of
// y, 20, 30, 40 and 41 units high, their faces at x = 100; and two "misc_turret" entities of the
// turret test weapon, one facing +x with the turret test model and one facing -x.
#include <cstdint>
#include <vector>

inline constexpr float kTurretMapLedgeFace = 100.0f;
inline constexpr float kTurretMapLedgeThickness = 16.0f;
inline constexpr float kTurretMapLedgeHeights[4] = {20.0f, 30.0f, 40.0f, 41.0f};
inline constexpr float kTurretMapLaneY[4] = {-300.0f, -100.0f, 100.0f, 300.0f};
inline constexpr float kTurretMapTurretOrigin[3] = {-200.0f, 0.0f, 0.0f};
inline constexpr char kTurretMapWeapon[] = "test_turret_mp";
// The first turret's model (the turret test model's name).
inline constexpr char kTurretMapModel[] = "test_turret_model";

// Without turrets the map has only the world (for a game whose weapons come after its start).
std::vector<uint8_t> TurretTestMap_Build(bool turrets = true);
