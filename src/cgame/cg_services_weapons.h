#pragma once
// What the weapon code asks of subsystems not built yet: the server's render-option checks (now
// the weapon options' own), impact effects, the local player's aim trace, and a few renderer,
// client and view queries the weapon options need.
#include "cgame/cg_view_queries.h"
#include <cstdint>

#include "bgame/bg_weapons.h"
#include "cgame/cg_bullet_aim.h"
#include "universal/q_shared.h"

struct FxEffectDef;

// The impact effect and sound alias id of a weapon impact type (1 to 5) on a surface type; the
// dedicated server loads no impact tables, so there is neither.
void CG_GetWeaponImpactEffects(int impactType, int surfaceType, const FxEffectDef **effect, unsigned int *soundId);

// The names the server's "NextPlayerRenderOption" calls: CG_IsWeaponRenderOptionsValid and
// CG_PrintWeaponRenderOptions.
bool CG_WeaponOptionsSuitWeapon(uint32_t options, Weapon weapon);
void CG_PrepareWeaponOptionMaterials(uint32_t options, Weapon weapon);

// The renderer's LOD scale and bias of a kind applied to a distance; a dedicated server draws
// nothing, so its LOD parameters leave the distance as it is.
float R_ScaleLodDist(float distance, int kind);
// The client console print; a dedicated server has no client console, so the text goes to the
// channel of the engine's console.
void CL_ConsolePrint(int localClientNum, int channel, const char *text, int duration, int pixelWidth, int flags);
