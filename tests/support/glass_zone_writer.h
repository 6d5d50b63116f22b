#pragma once
// The map's breakable glass set as a fast file carries it: a Glasses asset whose panes each bring
// their own glass type record (name and maximum health), with no outline, materials, sounds or
// effects.
#include <cstdint>
#include <string>
#include <vector>

#include "support/fastfile_writer.h"

struct GlassZonePane {
    int32_t brushModel;
    float origin[3];
    float absmin[3];
    float absmax[3];
    int32_t maxHealth;
};

// Two panes of brush model 1 (the room map's crate) 120 apart at y = 60, 32 wide and 32 high, of
// health 100: pane 0 at (60, 60, 0), pane 1 at (-60, 60, 0); each faces along y.
std::vector<GlassZonePane> GlassZone_TwoPanes();
ZoneAsset ZoneAsset_Glasses(const std::string &name, const std::vector<GlassZonePane> &panes);
