#pragma once
// What the entity events ask of the client, ragdoll, physics-vehicle, renderer and note-track
// parts of the client game before those are built. Each stand-in only counts its calls (by name),
// so that an event's reaction can be followed; the answers are those of a client with nothing
// loaded.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_local.h"
#include "cgame/cg_rumble.h"

struct FxEffectDef;

// The calls made to the stand-ins below since the last reset, by function name.
int CG_EventStandInCalls(const char *name);
// The argument text of the newest call of a stand-in; empty when it was not called.
const char *CG_EventStandInLastArgs(const char *name);
void CG_ResetEventStandIns();

// Client: one word of the client's input record (respawn passes 0).
void CL_SetInputWord(int localClientNum, int value);

// Ragdolls.
void Ragdoll_Launch(int ragdollHandle, const float *impulse, int eventParm);

// Note tracks: the bone of a footstep note in the footstep bone table (false when the table has
// none).
bool CG_FindFootstepNoteBone(unsigned int noteId, int *bone);

// The event's weapon on a surface: the impact effect and sound (null for none), defined with the bullet impacts.
void CG_GetWeaponImpactEffects(Weapon weapon, int surfType, const FxEffectDef **fx, const char **sound);
