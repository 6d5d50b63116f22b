#pragma once
// The physics preset lookup the config-string parser uses.

struct PhysPreset;

// The preset of that name; null when no such preset is loaded.
PhysPreset *PhysPresetPrecache(const char *name);
