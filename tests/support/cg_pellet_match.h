#pragma once
// The comparison of a shot the server fired with the client game's simulation of it: the
// server's impact events against the impact sounds the client's pellets played.
#include <vector>

#include "bgame/bg_weapon_value.h"
#include "support/cg_bullet_fixture.h"

// A server impact event: its origin (the hit point cut to whole units toward zero) and surface.
struct CgServerImpact {
    float position[3];
    int surfType;
};

// Expects one impact sound per server impact, in pellet order, at the server's hit point and of
// the server surface's sound for the weapon, and the server's hits all apart.
void CgExpectPelletsMatchServer(const CgImpactRecorder &recorder, const std::vector<CgServerImpact> &server,
                                Weapon weapon);
