#pragma once
// Screen-space warnings around the crosshair: live grenades near the local player, red damage
// direction markers and the red damage flash. The grenade list is rebuilt every frame: cleared at
// the frame start, filled by the entity pass and drawn by the 2-D pass. Main thread.
#include <cstdint>

#include "universal/q_shared.h"

struct Material;
struct WeaponDef;
struct centity_t;

constexpr int CG_MAX_GRENADE_INDICATORS = 32;

struct CgGrenadeIndicator {
    vec3_t origin;
    float rangeAlpha; // 1 - range factor
    float fadeIn;     // 0..1
    const Material *material;
};

// The damage flash: it shows until endTime; isolatedRate is used while tu_isolateDamageFlash is set.
struct CgDamageFlash {
    int32_t endTime;
    float rate;
    float isolatedRate;
};

void CG_ClearGrenadeIndicators(int localClientNum);
// Appends one grenade with its range factor (0 = not shown, else 0.001..1) and fade-in; false when
// it is not shown or the list already holds CG_MAX_GRENADE_INDICATORS grenades.
bool CG_AddGrenadeIndicatorEntry(int localClientNum, const vec3_t origin, float rangeFactor, float fadeIn,
                                 const Material *material);
int CG_GetGrenadeIndicatorCount(int localClientNum);
const CgGrenadeIndicator *CG_GetGrenadeIndicators(int localClientNum);

// How far into its range a grenade at delta from the player lies: 0 when out of range (or range
// is 0), below the player by more than maxHeight, or above by more than aboveLimit (a negative
// limit: no limit above); else squared distance / squared range clamped to [0.001, 1].
float CG_GrenadeIndicatorRangeFactor(const vec3_t delta, float range, float maxHeight, float aboveLimit);
// The indicator range of a grenade: the flash range for flash bangs (explosion type 2) and other
// types not always shown; for frag-like types (0, 6, 7) or always-shown weapons 0 in hardcore,
// else the weapon's own indicator radius when set, else the frag range raised to the explosion's
// outer radius (0 while the frag range is 0).
float CG_GrenadeIndicatorRange(int explosionType, bool alwaysShow, bool hardcore, float indicatorRadius,
                               float outerRadius, float fragRange, float flashRange);
// The range factor of a grenade entity of weapon weapDef from the reference origin.
float CG_GetGrenadeIndicatorRangeFactor(int localClientNum, const centity_t *grenade, const WeaponDef *weapDef);
// Offers one missile entity of the frame: a live grenade near the player that it can hurt gets an
// entry; true when it did.
bool CG_AddGrenadeIndicator(int localClientNum, const centity_t *cent);
// The grenades' reference origin: the predicted player origin, or the origin of the entity the
// player rides or looks through.
void CG_GetGrenadeIndicatorOrigin(int localClientNum, vec3_t out);
void CG_DrawGrenadeIndicators(int localClientNum);

// Brightness of a damage marker elapsed ms into a record of duration ms: full until half the
// duration, then linear to black at its end; -1 when the record is not drawn (elapsed not in
// (0, duration)).
float CG_DamageIndicatorBrightness(int elapsed, int duration);
bool CG_ShouldDrawDamageIndicators(int localClientNum);
void CG_DrawDamageDirectionIndicators(int localClientNum);

// The flash's alpha at now: min(|(end - now) x rate x 0.002|, 5) x 0.2 x 0.7; 0 at or after end.
float CG_DamageFlashAlpha(int endTime, int now, float rate);
CgDamageFlash *CG_GetDamageFlash(int localClientNum);
void CG_DrawDamageFlash(int localClientNum);

// Owner draw 199, zombies only: revive markers over teammates being revived (white) or bleeding
// out (yellow to red as the bleed-out runs), with an edge pointer while off screen.
void CG_DrawTeammateStatusMarkers(int localClientNum);
