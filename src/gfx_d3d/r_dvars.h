#pragma once
// The renderer's dvars: every handle in a global of the dvar's name, registered once a process by
// R_RegisterDvars, and the small readers that add rules to their values.
#include "qcommon/dvar.h"

#define R_DVAR_HANDLE(name) extern const dvar_t *name;
#include "gfx_d3d/r_dvar_list.h"

enum : int {
    R_MAX_WORKER_THREAD_DVARS = 8,
};
extern const dvar_t *r_smp_worker_thread[R_MAX_WORKER_THREAD_DVARS];

// The values of r_showReflectionProbeSelection: the probes of drawn surfaces and models, or how
// the points of entities choose theirs.
enum : int {
    R_PROBE_SELECTION_OFF = 0,
    R_PROBE_SELECTION_SURFACES = 1,
    R_PROBE_SELECTION_ENTS = 2,
};

void R_RegisterDvars();
// True and cleared when the dvar was modified.
bool R_CheckDvarModified(const dvar_t *dvar);
// r_znear clamped to [1, 4].
float R_GetZNear();
// r_znear_depthhack, at least 0.1.
float R_GetZNearDepthHack();

// Values handed in from outside the frame (a tool connection) for the dvars of one family.
enum : int {
    R_PENDING_DVAR_NONE = 0,
    R_PENDING_DVAR_FOG = 1,
    R_PENDING_DVAR_COLOR_RANGES = 2,
    R_PENDING_DVAR_COLOR_LEVELS = 3,
    R_PENDING_DVAR_EXPOSURE = 4,
    R_PENDING_DVAR_VALUES = 14,
};
struct GfxPendingDvarWrite {
    int kind;
    float values[R_PENDING_DVAR_VALUES][4];
};
extern GfxPendingDvarWrite g_pendingDvarWrite;
// Each writes its family when the slot holds its kind, then empties the slot.
void R_ApplyPendingFogDvars();
void R_ApplyPendingExposureDvars();
void R_ApplyPendingColorLevelDvars();
void R_ApplyPendingColorRangeDvars();
