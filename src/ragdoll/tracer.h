#pragma once
// Tracer definitions: the streak drawn along a bullet's path, loaded from the asset database
// with fast files and otherwise from "tracer/<name>" text files, and updated in place by the
// asset editor's live link.
#include "bgame/bg_weapon_value.h"
#include "ragdoll/tracer_def.h"

enum : int {
    TRACER_TYPE_LASER = 0,
    TRACER_TYPE_SMOKE = 1,
    TRACER_FIELD_TYPE = 18,
    TRACER_FILE_BUFFER_SIZE = 20480,
};

// The definition of that name; null when it cannot be found or loaded.
TracerDef *Tracer_Register(const char *name);
// Allocates, parses and validates "tracer/<name>"; null on failure or for an empty name.
TracerDef *Tracer_LoadFile(const char *name);
// Parses a tracer file of length bytes (identifier and text; data holds them, or the first
// 20,486 of a longer file) into the definition, with the warnings naming path; false when the
// file is refused. The loader's own step, callable on a buffer in memory.
bool Tracer_ParseFileBuffer(const char *path, const char *data, int length, TracerDef *tracer);
// Re-parses key/value text into the loaded tracer of that name; false when none is loaded or the
// text does not parse.
bool Tracer_UpdateFromString(const char *name, const char *text);

struct FxBeam;
struct centity_t;
struct localTracer_t;
struct localEntity_t;

// True on the shot of the shooter that shows a tracer: every drawInterval-th, counted per entity.
bool Tracer_ShouldDraw(int localClientNum, Weapon weapon, centity_t *shooter);
// The counting step of Tracer_ShouldDraw for the tracer the shooter's side uses.
bool Tracer_CountShot(centity_t *shooter, const TracerDef *def);
// The tracer's local entity from start to end (none for 5 units or less); shooter may be null.
localEntity_t *Tracer_Spawn(int localClientNum, const float start[3], const float end[3], centity_t *shooter,
                            Weapon weapon);
// The spawn with the definition chosen.
localEntity_t *Tracer_Launch(int localClientNum, const float start[3], const float end[3], centity_t *shooter,
                             Weapon weapon, const TracerDef *def);
void Tracer_ApplyOverride(const centity_t *shooter, localTracer_t *tracer, int localClientNum, Weapon weapon);
// The beam of the tracer's visible part; view flag bit 0 is the thermal view, fade 0 to 1. False
// when the width comes to nothing.
bool Tracer_BuildBeam(const float start[3], const float end[3], const localTracer_t *tracer, int viewFlags,
                      float fade, bool smoke, FxBeam *beam);
void Tracer_DrawBeam(const float start[3], const float end[3], const localTracer_t *tracer, int viewFlags,
                     float fade, bool smoke);
