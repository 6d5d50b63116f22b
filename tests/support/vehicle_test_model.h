#pragma once
// A vehicle model for the physics vehicle tests, built in memory and, when asked, served by the
// loose model lookup under its name (which takes the hunk): the root "tag_origin", one bone per wheel tag given (base pose at the
// given point, no rotation), and a physics collision map of one box. Build it inside the test's
// string pool and destroy it before the pool is checked.
#include <string>
#include <utility>
#include <vector>

#include "xanim/xmodel.h"
#include "support/xmodel_in_memory.h"

struct VehicleTestWheel {
    std::string tag;
    float x, y, z;
};

class VehicleTestModel {
public:
    static constexpr const char *kName = "test_vehicle";

    VehicleTestModel(const std::vector<VehicleTestWheel> &wheels, const float boxCentre[3], const float boxHalf[3],
                     bool served = false, const char *name = kName);
    VehicleTestModel(const VehicleTestModel &) = delete;
    VehicleTestModel &operator=(const VehicleTestModel &) = delete;
    XModel *Get() { return m_model.Get(); }
    // The record itself, for a test that adds hit-trace surfaces before the vehicle spawns.
    InMemoryModel &Model() { return m_model; }

    // Four wheels at (+-20, +-12, 0) under a box of half size (26, 16, 8) centred 16 up.
    static std::vector<VehicleTestWheel> FourWheels();
    static constexpr float kBoxCentre[3] = {0.0f, 0.0f, 16.0f};
    static constexpr float kBoxHalf[3] = {26.0f, 16.0f, 8.0f};

private:
    InMemoryModel m_model;
    CollmapGeom m_geom;
    CollmapGeomList m_collmap;
    CollmapGeomList *m_collmaps[1];
};

// The vehicle file keys of a small nitrous car for that model: 4 wheels of radius 6, springs
// that hold its mass above the wheels, the tyre forces acting near its centre of mass (so that it
// neither pitches nor rolls over), rear-wheel drive.
std::vector<std::pair<std::string, std::string>> VehicleFileNitrousCar();
