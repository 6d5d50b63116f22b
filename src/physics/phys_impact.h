#pragma once
// The impact sounds of physics objects: one sound alias per unordered pair of effect surface
// types, and the console variables that govern impact effects.
#include <cstdint>

struct dvar_t;

enum : int {
    EFFECT_SURF_TYPE_COUNT = 8,
    NUM_EFFECT_SURF_TYPE_PAIRS = 36,
};

extern const char *const g_effectSurfTypeNames[EFFECT_SURF_TYPE_COUNT];

// Both orders of a pair share one entry.
int Phys_EffectSurfTypePairIndex(int type1, int type2);
// Fills the table with the sound aliases loaded now.
void Phys_EffectsInit();
void Phys_EffectsRegisterDvars();
bool Phys_ImpactFxEnabled();
// The alias id of the pair; 0 when neither name has an alias.
uint32_t Phys_ImpactSoundAlias(int type1, int type2);

extern const dvar_t *phys_impact_intensity_limit;
extern const dvar_t *phys_impact_distance_cutoff;
extern const dvar_t *phys_impact_fx;
