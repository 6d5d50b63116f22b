#pragma once
// The world the crosshair scan and the names trace through: an open map where entities stand as
// solid bodies in the client game's collision tree, and smoke as a sight blocker of the effects
// system. Everything placed goes when the fixture ends.
#include <optional>
#include <vector>

#include "support/bsp_writer.h"
#include "universal/q_shared.h"

class NameWorld {
public:
    NameWorld();
    ~NameWorld();
    NameWorld(const NameWorld &) = delete;
    NameWorld &operator=(const NameWorld &) = delete;

    // The entity stands where its pose is, a body 2 units deep and wide, 40 below and 90 above
    // its origin (its front face one unit short of the origin along +x).
    void Stand(int entityNum);
    void Leave(int entityNum);
    // Smoke of that visibility, radius 50, at the point (for the next frame's traces).
    void Smoke(const vec3_t at, float visibility);

    // The solid bits of such a body, for snapshot entities the client game links itself.
    static int BodySolid();

private:
    BspLoadScope m_map;
    std::vector<int> m_standing;
    bool m_effects = false;
};
