#pragma once
// The one physics world of the process: its memory, broad phase, console variables, stepping to
// the game time every main-thread frame, and the physics lock other threads take before they
// touch physics objects.
#include <cstdint>

#include "universal/q_shared.h"

struct broad_phase_base;
struct dvar_t;
struct phys_user_data;
class colgeom_visitor_t;

// The physics memory block handed whole to the physics library.
#define PHYS_TOTAL_MEMORY_BUFFER_SIZE 0x380000

extern void *G_PHYSICS_TOTAL_MEMORY_BUFFER;

// Surface types of the broad phase's contact table: the 32 world types (surface flags >> 20),
// then the type every physics object carries and a second body class.
enum : int {
    PHYS_SURFACE_TYPE_WORLD_COUNT = 32,
    PHYS_SURFACE_TYPE_OBJECT = 32,
    PHYS_SURFACE_TYPE_OBJECT2 = 33,
    PHYS_SURFACE_TYPE_COUNT = 35,
};

// One entry of the contact table, per unordered pair of surface types.
struct phys_surface_type_pair {
    float friction;
    float bounce;
    int32_t word;
    bool flag;
};
static_assert(sizeof(phys_surface_type_pair) == 16);

// The table entry of types (a, b), in either order; null before the world exists.
const phys_surface_type_pair *Phys_GetSurfaceTypePair(int a, int b);
int Phys_SurfaceTypePairIndex(int a, int b);
// Stores the entry of types (a, b); the broad phase must have its table.
void phys_set_surface_pair_info(int a, int b, const phys_surface_type_pair &entry);

// Registered by Phys_Init.
extern const dvar_t *phys_gravity;
extern const dvar_t *phys_gravity_dir;
extern const dvar_t *phys_vehicleGravityMultiplier;
extern const dvar_t *phys_vehicleDamageFroceScale;
extern const dvar_t *phys_vehicleWheelEntityCollision;
extern const dvar_t *phys_maxFloatTime;
extern const dvar_t *phys_buoyancyDistanceCutoff;
extern const dvar_t *phys_piecesSpawnDistanceCutoff;
extern const dvar_t *phys_buoyancyFloatHeightOffset;
extern const dvar_t *phys_buoyancy;
extern const dvar_t *phys_ragdoll_buoyancy;
extern const dvar_t *phys_disableEntsAndDynEntsCollision;
extern const dvar_t *debug_trace;
extern const dvar_t *debug_litBrushes;
extern const dvar_t *debugRenderMask;
extern const dvar_t *debugRenderCollisionDistance;
extern const dvar_t *enable_moving_paths;
extern const dvar_t *enable_new_prone_check;
extern const dvar_t *tu8_script_mover_workaround;

// Whether Phys_Init has set the world up.
bool Phys_IsInited();
// Sets the physics world up once; every call sets both physics times back to 0.
void Phys_Init();
// Returns the world, its broad phase, the library's memory and its task manager, so that
// Phys_Init can run again and the process ends clean.
void Phys_Shutdown();
// The broad phase with the game's pair filter, surface table, sub-step callback, terrain query
// and contact callback, over a created system; and its removal.
void Phys_InitBroadPhase();
void Phys_ShutdownBroadPhase();
// Advances the world to the given game time (milliseconds): a step of the time passed, clamped
// to 1..100 ms, then the ragdolls and xdolls. Main thread only.
void Phys_RunToTime(int time);
// Whether the client game's frame steps the world: its records exist and are initialised, and
// local client 0 is active and connecting or connected. The main frame steps it otherwise.
bool Phys_ClientFrameOwnsWorld();
// The client game's frame hook, on the first active local client: steps the world to the client
// game's time while the client frame owns it.
void Phys_RunClientFrame();
// The time the physics world has been run to.
int Phys_GetTime();

// Critical section 4 (off the main thread), then 3.
void Phys_Lock();
void Phys_Unlock();

// The verbose line "(thread): text" on the physics channel while phys_verbose is set.
void Phys_Print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The physics object list: records in the physics slot pool, newest first, the first 256 also in
// a pointer table. Add gives a zeroed record, or null when the pool has no slot left.
phys_user_data *Phys_ObjListAdd();
void Phys_ObjListRemove(phys_user_data *userData);
int Phys_ObjListCount();
// The most records the list held at once since it was last emptied at shutdown.
int Phys_ObjListPeak();
phys_user_data *Phys_ObjListFirst();
phys_user_data *Phys_ObjListNext(const phys_user_data *userData);
// The record's pointer-table index, -1 when the table was full when it was added.
int Phys_ObjListTableIndex(const phys_user_data *userData);

// The 16 user rigid bodies of players and actors; a seventeenth simply is not listed.
enum : int {
    PHYS_USER_RIGID_BODY_SLOTS = 16,
};
void Phys_UserRigidBodyListAdd(phys_user_data *userData);
void Phys_UserRigidBodyListRemove(phys_user_data *userData);
phys_user_data *Phys_UserRigidBodyListGet(int slot);

// The broad phase's pair filter over the owners' pair-filter words.
bool Phys_BroadPhasePairFilter(broad_phase_base *a, broad_phase_base *b);
// The library's per-sub-step callback.
void Phys_SubstepCallback();

// The box a mover's sweep from start to end with bounds mins..maxs covers, one unit larger all
// round, handed to the visitor's update_box with the margin (70, 70, 20).
void Phys_UpdateSweptGeomCache(colgeom_visitor_t *visitor, const vec3_t start, const vec3_t end, const vec3_t mins,
                               const vec3_t maxs, int contents);
// Movement hands every player trace's swept box to the physics world before the trace. The world
// keeps no box cache of its own for players (each query gathers its geometry), so nothing is
// kept; movement relies on no result.
void Phys_NotifySweptBox(const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs, int contentMask);
