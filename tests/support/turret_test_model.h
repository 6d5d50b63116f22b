#pragma once
// A turret model for the game tests, served by the loose model lookup under its name: the root
// "tag_origin", "tag_aim" 40 units up, "tag_flash" 30 units ahead of the aim bone and "tag_butt"
// 20 units behind it, and "tag_aim_pitch" on the aim bone and
// "tag_player" where the butt is. Build it inside the test's string pool and destroy it before the pool is
// checked.
#include "support/xmodel_in_memory.h"

class TurretTestModel {
public:
    static constexpr const char *kName = "test_turret_model";
    static constexpr float kAimHeight = 40.0f;
    static constexpr float kFlashAhead = 30.0f;
    static constexpr float kButtBehind = 20.0f;

    TurretTestModel();
    TurretTestModel(const TurretTestModel &) = delete;
    TurretTestModel &operator=(const TurretTestModel &) = delete;

private:
    InMemoryModel m_model;
};
