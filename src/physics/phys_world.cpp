/*
 * Owns the life of the physics world, its clock and its stepping, along with the surface contact
 * table and the list of physics objects. Phys_Init builds memory, task manager, physics system and
 * broad phase in that order, and Phys_Shutdown takes them down again in reverse. Phys_RunToTime
 * turns a new clock time into a clamped step; the library cuts that into sub-steps and calls
 * Phys_SubstepCallback before each one for wheels and collision. Object updates, vehicle epilogue
 * and deferred activations follow under the same critical section, then ragdolls and xdolls are
 * updated outside it. Other threads come in through Phys_Lock, which waits for a running step to
 * end.
 */
#include "physics/phys_world.h"

#include <atomic>
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cgame/cg_main.h"
#include "client/client.h"
#include "gfx_d3d/r_debug.h"
#include "physics/phys_debug.h"
#include "physics/phys_debug_draw.h"
#include "demo/demo.h"
#include "physics/phys_colgeom_visitor.h"
#include "physics/phys_geom_ids.h"
#include "physics/phys_hull.h"
#include "physics/phys_impact.h"
#include "physics/phys_auto_activate.h"
#include "physics/phys_auto_rigid_body.h"
#include "physics/phys_nitrous_client.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_wheel_collision.h"
#include "physics/phys_objects.h"
#include "physics/phys_collision_stage.h"
#include "physics/xdoll.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "ragdoll/ragdoll.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"
#include "win32/win_shared.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"
#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/physics/include/phys_task_manager.h"
#include "zk/physics/include/physics_system.h"
#include "zk/zk_system.h"

// Backing store of the library's allocator. It is null outside the span from Phys_Init to
// Phys_Shutdown, and is freed only after everything built on it is gone.
void *G_PHYSICS_TOTAL_MEMORY_BUFFER;
static bool physInited;

bool Phys_IsInited()
{
    return physInited;
}

// Written by the main loop, read by the server thread after its game frame.
static std::atomic<int> s_physicsTime{0};
// The clock before the current update, kept so that the elapsed time can be taken as a difference.
static int s_previousPhysicsTime;

// Statistics of the stepping; nothing reads them back.
static uint64_t s_runToTimeCalls;
static int64_t s_runToTimeStartTick;
static int64_t s_runToTimeTicks;

static phys_free_list<phys_user_data> s_physUserDataList;
// Borrowed pointers into the object list; null marks a free slot.
static phys_user_data *s_userRigidBodies[PHYS_USER_RIGID_BODY_SLOTS];

// Set while render_bpi_env_collision asks for drawing this process cannot do.
static bool s_envCollisionRefused;

// The longest step one frame takes, seconds, and the longest sub-step of the world.
#define PHYS_MAX_FRAME_SECONDS 0.1f
#define PHYS_MAX_SUB_STEP_SECONDS 0.05f
#define PHYS_SOLVER_ITERATIONS 8
// The same tenth of a second as PHYS_MAX_FRAME_SECONDS, applied to whole milliseconds. Both limits
// act on a frame, so raising just one has no effect.
#define PHYS_MAX_FRAME_MSEC 100

// ---------------------------------------------------------------------------------------------
// Console variables

static const char *const s_debugRenderMaskNames[] = {
    "All", "Player", "PlayerClip Only", "Vehicle", "Helicopter", "AI Collision", "AI Sight",
    "Weapon", "Mantle", "Physics", "Aim Assist", "Spawn Visibility", nullptr,
};

const dvar_t *phys_gravity;
const dvar_t *phys_gravity_dir;
const dvar_t *phys_vehicleGravityMultiplier;
const dvar_t *phys_vehicleDamageFroceScale;
const dvar_t *phys_vehicleWheelEntityCollision;
const dvar_t *phys_maxFloatTime;
const dvar_t *phys_buoyancyDistanceCutoff;
const dvar_t *phys_piecesSpawnDistanceCutoff;
const dvar_t *phys_buoyancyFloatHeightOffset;
const dvar_t *phys_buoyancy;
const dvar_t *phys_ragdoll_buoyancy;
const dvar_t *phys_disableEntsAndDynEntsCollision;
const dvar_t *debug_trace;
const dvar_t *debug_litBrushes;
const dvar_t *debugRenderMask;
const dvar_t *debugRenderCollisionDistance;
const dvar_t *enable_moving_paths;
const dvar_t *enable_new_prone_check;
const dvar_t *tu8_script_mover_workaround;

// Each macro fills a different member of the value or limits, so a row must use the one that
// matches its type column.
#define PHYS_FLOAT(v) DvarValue{.value = (v)}
#define PHYS_BOOL(v) DvarValue{.enabled = (v)}
#define PHYS_INT(v) DvarValue{.integer = (v)}
#define PHYS_FLOATS(lo, hi) DvarLimits{.value = {(lo), (hi)}}
#define PHYS_INTS(lo, hi) DvarLimits{.integer = {(lo), (hi)}}
#define PHYS_NONE DvarLimits{}

// A row gives name, type, default, limits, flags, help text and the pointer that receives the
// dvar. The count 12 for debugRenderMask leaves out the closing null of its name list and must
// follow any change to that list.
static const EngineDvarRow s_physDvars[] = {
    {"phys_gravity", DVAR_TYPE_FLOAT, PHYS_FLOAT(-800.0f), PHYS_FLOATS(-FLT_MAX, FLT_MAX), 0x1000, "Physics gravity in units/sec^2.", &phys_gravity},
    {"phys_gravity_dir", DVAR_TYPE_FLOAT_3, DvarValue{.vector = {0.0f, 0.0f, 1.0f, 0.0f}}, PHYS_FLOATS(-1.0f, 1.0f), 0x1000, "Sets the gravity direction.", &phys_gravity_dir},
    {"phys_vehicleGravityMultiplier", DVAR_TYPE_FLOAT, PHYS_FLOAT(1.0f), PHYS_FLOATS(0.5f, 2.0f), 0x1000, "Physics gravity multiplier for vehicles.", &phys_vehicleGravityMultiplier},
    {"phys_vehicleDamageFroceScale", DVAR_TYPE_FLOAT, PHYS_FLOAT(0.3f), PHYS_FLOATS(0.0f, 10.0f), 0x1000, "Physics vehicle damamge force scale.", &phys_vehicleDamageFroceScale},
    {"phys_vehicleWheelEntityCollision", DVAR_TYPE_BOOL, PHYS_BOOL(true), PHYS_NONE, 0x1000, "Enable to turn on vehicle wheel entity collision.", &phys_vehicleWheelEntityCollision},
    {"phys_maxFloatTime", DVAR_TYPE_INT, PHYS_INT(30000), PHYS_INTS(1000, 2147483647), 0x1000, "Maximum time objects can float (in ms)", &phys_maxFloatTime},
    {"phys_buoyancyDistanceCutoff", DVAR_TYPE_FLOAT, PHYS_FLOAT(2500.0f), PHYS_FLOATS(0.0f, FLT_MAX), 0x1000, "Objects that are too far will sink.", &phys_buoyancyDistanceCutoff},
    {"phys_piecesSpawnDistanceCutoff", DVAR_TYPE_FLOAT, PHYS_FLOAT(1000.0f), PHYS_FLOATS(0.0f, FLT_MAX), 0x1000, "Determine how far we can spawn destructible pieces.", &phys_piecesSpawnDistanceCutoff},
    {"phys_buoyancyFloatHeightOffset", DVAR_TYPE_FLOAT, PHYS_FLOAT(-2.0f), PHYS_FLOATS(-100.0f, 100.0f), 0x1000, "Adjust the height that buoyant physics objects float", &phys_buoyancyFloatHeightOffset},
    {"phys_buoyancy", DVAR_TYPE_BOOL, PHYS_BOOL(false), PHYS_NONE, 0x1000, "Used to turn on/off buoyancy", &phys_buoyancy},
    {"phys_ragdoll_buoyancy", DVAR_TYPE_BOOL, PHYS_BOOL(false), PHYS_NONE, 0x1000, "Used to turn on/off the buoyancy for he ragdolls", &phys_ragdoll_buoyancy},
    {"phys_disableEntsAndDynEntsCollision", DVAR_TYPE_BOOL, PHYS_BOOL(false), PHYS_NONE, 0x1000, "Disable rigid body collision with dyn ents and regular entities as an optimization.  Vehicles do not apply.", &phys_disableEntsAndDynEntsCollision},
    {"debug_trace", DVAR_TYPE_INT, PHYS_INT(0), PHYS_INTS(0, 2147483647), 0, "Does a trace and draws the hit point", &debug_trace},
    {"debug_litBrushes", DVAR_TYPE_BOOL, PHYS_BOOL(true), PHYS_NONE, 0, "Use fake lighting when drawing the collision brushes", &debug_litBrushes},
    {"debugRenderMask", DVAR_TYPE_ENUM, PHYS_INT(0), DvarLimits{.enumeration = {12, const_cast<const char **>(s_debugRenderMaskNames)}}, 0x80, "Mask for collision rendering", &debugRenderMask},
    {"debugRenderCollisionDistance", DVAR_TYPE_FLOAT, PHYS_FLOAT(800.0f), PHYS_FLOATS(100.0f, 2000.0f), 0x80, "Distance to render debug brushes and patches", &debugRenderCollisionDistance},
    {"enable_moving_paths", DVAR_TYPE_INT, PHYS_INT(1), PHYS_INTS(0, 1), 0, "enable moving paths", &enable_moving_paths},
    {"enable_new_prone_check", DVAR_TYPE_INT, PHYS_INT(0), PHYS_INTS(0, 1), 0x80, "enable new prone check", &enable_new_prone_check},
    {"tu8_script_mover_workaround", DVAR_TYPE_BOOL, PHYS_BOOL(true), PHYS_NONE, 0x20000, "If true, don't allow non-moving platform entities to have their origin/angles reset", &tu8_script_mover_workaround},
};

static void Phys_RegisterDvars()
{
    for (const EngineDvarRow &row : s_physDvars)
        Dvar_RegisterRow(row);
}

// ---------------------------------------------------------------------------------------------
// Surface-type contact table

int Phys_SurfaceTypePairIndex(int a, int b)
{
    // Pairs are stored once, as a triangle: the larger type picks the row and the smaller the
    // column. Types 3 and 1 give 1 + 3 * 4 / 2 = 7 in either order, so N types need N * (N + 1) /
    // 2 entries.
    return a >= b ? b + a * (a + 1) / 2 : a + b * (b + 1) / 2;
}

static phys_surface_type_pair *Phys_SurfaceTypePairs()
{
    // The table belongs to the broad phase, so there is none while G_BPM is null, and pointers
    // into it end with the broad phase.
    return G_BPM ? static_cast<phys_surface_type_pair *>(G_BPM->m_surface_type_pairs) : nullptr;
}

const phys_surface_type_pair *Phys_GetSurfaceTypePair(int a, int b)
{
    phys_surface_type_pair *pairs = Phys_SurfaceTypePairs();
    return pairs ? &pairs[Phys_SurfaceTypePairIndex(a, b)] : nullptr;
}

void phys_set_surface_pair_info(int a, int b, const phys_surface_type_pair &entry)
{
    phys_surface_type_pair *pairs = Phys_SurfaceTypePairs();
    PHYS_ASSERT(pairs, "G_BPM->g_surface_type_info_database");
    if (pairs)
        pairs[Phys_SurfaceTypePairIndex(a, b)] = entry;
}

static void Phys_InitSurfaceTypePairs()
{
    // The broad phase holds the table as untyped memory with its own entry size; a mismatch would
    // put every index past 0 at the wrong place.
    static_assert(sizeof(phys_surface_type_pair) == BROAD_PHASE_SURFACE_TYPE_INFO_SIZE);
    ASSERT(Phys_SurfaceTypePairs() != nullptr);
    phys_set_surface_pair_info(PHYS_SURFACE_TYPE_OBJECT, PHYS_SURFACE_TYPE_OBJECT, {0.4f, 0.1f, 0, true});
    phys_set_surface_pair_info(PHYS_SURFACE_TYPE_OBJECT, PHYS_SURFACE_TYPE_OBJECT2, {0.5f, 0.1f, 0, true});
    phys_set_surface_pair_info(PHYS_SURFACE_TYPE_OBJECT2, PHYS_SURFACE_TYPE_OBJECT2, {0.5f, 0.1f, 0, true});
    // Against the world, the friction and restitution come from the world's surface type alone,
    // the same for both object types.
    for (int i = 0; i < PHYS_SURFACE_TYPE_WORLD_COUNT; ++i) {
        const phys_surface_type_pair world = {Phys_SurfaceTypeFriction(i), Phys_SurfaceTypeRestitution(i), 1, false};
        phys_set_surface_pair_info(PHYS_SURFACE_TYPE_OBJECT, i, world);
        phys_set_surface_pair_info(PHYS_SURFACE_TYPE_OBJECT2, i, world);
    }
}

// ---------------------------------------------------------------------------------------------
// The physics object list

phys_user_data *Phys_ObjListAdd()
{
    phys_user_data *userData = s_physUserDataList.create(true, "phys_free_list error: out of memory.");
    // An entry can be a reused one, so it is cleared to give every new object zeroed fields and
    // null pointers.
    if (userData)
        memset(userData, 0, sizeof(*userData));
    return userData;
}

void Phys_ObjListRemove(phys_user_data *userData)
{
    // The user rigid body slots are not touched here. A record that has one must also leave
    // through Phys_UserRigidBodyListRemove, or the slot would keep pointing at a freed entry.
    s_physUserDataList.destroy(userData);
}

int Phys_ObjListCount()
{
    return s_physUserDataList.get_count();
}

int Phys_ObjListPeak()
{
    return s_physUserDataList.get_peak_count();
}

phys_user_data *Phys_ObjListFirst()
{
    return s_physUserDataList.first();
}

phys_user_data *Phys_ObjListNext(const phys_user_data *userData)
{
    // Reads the link from the given record, so a loop that frees records has to fetch the next one
    // first.
    return s_physUserDataList.next(userData);
}

int Phys_ObjListTableIndex(const phys_user_data *userData)
{
    return phys_free_list<phys_user_data>::ptr_list_index(userData);
}

void Phys_UserRigidBodyListAdd(phys_user_data *userData)
{
    // Takes the first free slot. When none is free the list stays as it is, and adding a record
    // twice takes two slots.
    for (phys_user_data *&slot : s_userRigidBodies) {
        if (!slot) {
            slot = userData;
            return;
        }
    }
}

void Phys_UserRigidBodyListRemove(phys_user_data *userData)
{
    // Runs through all slots without stopping at a match, so a record held twice is gone after one
    // call.
    for (phys_user_data *&slot : s_userRigidBodies) {
        if (slot == userData)
            slot = nullptr;
    }
}

phys_user_data *Phys_UserRigidBodyListGet(int slot)
{
    ASSERT(slot >= 0 && slot < PHYS_USER_RIGID_BODY_SLOTS);
    // Null for a free slot, which callers walking the slots must expect, since removals leave
    // gaps.
    return s_userRigidBodies[slot];
}

// ---------------------------------------------------------------------------------------------
// Start-up

enum : uint32_t {
    PHYS_PAIR_FILTER_A = 0x04,
    PHYS_PAIR_FILTER_B = 0x40,
    PHYS_PAIR_FILTER_SAME = 0x400,
};

bool Phys_BroadPhasePairFilter(broad_phase_base *a, broad_phase_base *b)
{
    // Gives false for filter A against filter B in either order, and for two bodies that carry
    // just the SAME bit. Two bodies with only A pass: 0x04 against 0x04 gives true, 0x04 against
    // 0x40 false.
    const uint32_t fa = a->m_pair_filter_flags, fb = b->m_pair_filter_flags;
    if (fa & PHYS_PAIR_FILTER_B)
        return !(fb & PHYS_PAIR_FILTER_A);
    if (fa & PHYS_PAIR_FILTER_A)
        return !(fb & PHYS_PAIR_FILTER_B);
    return !((fa & PHYS_PAIR_FILTER_SAME) && (fb & PHYS_PAIR_FILTER_SAME));
}

void Phys_InitBroadPhase()
{
    broad_phase_settings settings;
    broad_phase_settings_clear(&settings);
    settings.m_max_num_cached_pairs = 2048;
    settings.m_max_num_active_pairs = 2048;
    settings.m_max_num_surface_types = PHYS_SURFACE_TYPE_COUNT;
    // Has to come before the surface pairs are filled, because their table is reached through
    // G_BPM.
    broad_phase_init(&settings, Phys_BroadPhasePairFilter);
    phys_set_pre_step_callback(Phys_SubstepCallback);
    Phys_CollisionInit();
    Phys_InitSurfaceTypePairs();
}

void Phys_ShutdownBroadPhase()
{
    Phys_CollisionShutdown();
    broad_phase_shutdown();
    // Lets the notice be printed again after a restart.
    s_envCollisionRefused = false;
}

void Phys_Init()
{
    // The clock restarts on every call, even when the world already exists, so the next step is
    // measured from 0.
    s_physicsTime.store(0);
    s_previousPhysicsTime = 0;
    // A later start rebuilds the impact sounds from the aliases loaded by then.
    Phys_EffectsInit();
    // From here on the work is done once per world; a repeated call keeps the existing world and
    // its objects.
    if (physInited)
        return;
    physInited = true;
    Phys_RegisterDvars();
    Phys_EffectsRegisterDvars();
    ASSERT(G_PHYSICS_TOTAL_MEMORY_BUFFER == NULL);
    G_PHYSICS_TOTAL_MEMORY_BUFFER = zkAlloc(PHYS_TOTAL_MEMORY_BUFFER_SIZE, 16, 0);
    // The allocator must have its buffer before the task manager, the system and the broad phase
    // are created.
    phys_mem_init(G_PHYSICS_TOTAL_MEMORY_BUFFER, PHYS_TOTAL_MEMORY_BUFFER_SIZE);
    phys_task_manager_init();
    phys_system_create();
    // The library splits longer steps by this limit: a frame of 0.1 s becomes at least two
    // sub-steps.
    phys_set_max_delta_t(PHYS_MAX_SUB_STEP_SECONDS);
    phys_set_first_pass_iterations(PHYS_SOLVER_ITERATIONS);
    Phys_InitBroadPhase();
    R_SetDebugBrushesAndPatchesCallback(phys_debug_draw_collision_store);
}

void Phys_Shutdown()
{
    // Makes a second shutdown, or one without a start, do nothing.
    if (!physInited)
        return;
    // Everything that may hold bodies or geometry goes first, while the broad phase and the
    // physics system still exist to release them.
    Phys_HullCacheClear();
    XDoll_FreeAll();
    NitrousVehicle::remove_all();
    phys_auto_rigid_bodies_clear();
    s_physUserDataList.teardown();
    // The slots point into the list just torn down, so they are emptied with it.
    memset(s_userRigidBodies, 0, sizeof(s_userRigidBodies));
    Phys_ShutdownBroadPhase();
    phys_system_destroy();
    phys_task_manager_shutdown();
    phys_mem_shutdown();
    // Comes after phys_mem_shutdown, as the allocator works inside this block. The pointer is then
    // nulled for the assertion in the next Phys_Init.
    zkFree(G_PHYSICS_TOTAL_MEMORY_BUFFER);
    G_PHYSICS_TOTAL_MEMORY_BUFFER = nullptr;
    physInited = false;
    s_physicsTime.store(0);
    s_previousPhysicsTime = 0;
}

// ---------------------------------------------------------------------------------------------
// Stepping

// The environment collision drawing needs a local client's view, which this process never has:
// say so once while the dvar asks for it, rather than dropping the level from inside the step.
static void Phys_RenderEnvCollision()
{
    if (Dvar_GetInt(render_bpi_env_collision) <= 0) {
        // Turning the dvar off arms the message again, so the next request is answered once more.
        s_envCollisionRefused = false;
        return;
    }
    if (s_envCollisionRefused)
        return;
    s_envCollisionRefused = true;
    Com_Printf(CON_CHANNEL_PHYS, "render_bpi_env_collision: no local client to draw for\n");
}

// Every contact with the points the collision pass of this sub-step gave it.
static void Phys_DrawContacts()
{
    for (const rbc_contact *contact = phys_get_first_rbc_contact(); contact; contact = phys_get_next_rbc_contact(contact))
        phys_debug_draw_contacts(contact);
}

void Phys_SubstepCallback()
{
    if (!G_BPM)
        return;
    // Wheels are traced first, so the constraints have their ground for the coming solve of this
    // same sub-step.
    phys_run_wheel_collision_task();
    broad_phase_update();
    if (Dvar_GetBool(phys_drawcontacts))
        Phys_DrawContacts();
    Phys_RenderEnvCollision();
    // Stays last: the contact drawing above reads points that came from this sub-step's collision
    // pass.
    broad_phase_release_collision_memory();
}

// Every object's geometry where the step left it.
static void Phys_DrawCollisionObjects()
{
    for (const phys_user_data *userData = Phys_ObjListFirst(); userData; userData = Phys_ObjListNext(userData))
        phys_debug_draw_geom_list(userData);
}

// One frame of the world under the physics step section: at most a tenth of a second, cut by
// the library into sub-steps of at most 50 ms.
static void Phys_FrameAdvance(float seconds)
{
    PIXBeginNamedEvent(0, "update 1");
    Phys_DebugFrame();
    Phys_HullCacheSweep();
    PIXEndNamedEvent();
    // Held until the end of the frame. Threads in Phys_Lock wait on this same section, so they see
    // the world before or after a step and not in the middle of one.
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_JOB);
    Phys_FlushGjkCachesAfterIdWrap();
    const float dt = seconds < PHYS_MAX_FRAME_SECONDS ? seconds : PHYS_MAX_FRAME_SECONDS;
    // Prologue and epilogue bracket the step and get the same capped dt as phys_run.
    NitrousVehicle::frame_prolog(dt);
    PIXBeginNamedEvent(0, "phys_frame_advance");
    phys_run(dt);
    PIXEndNamedEvent();
    // The next record is read after the update of the current one, so the update must not free the
    // record it is given.
    for (phys_user_data *userData = Phys_ObjListFirst(); userData; userData = Phys_ObjListNext(userData))
        Phys_ObjPostStepUpdate(userData, dt);
    if (Dvar_GetBool(phys_drawCollisionObj))
        Phys_DrawCollisionObjects();
    PIXBeginNamedEvent(0, "update 2");
    NitrousVehicle_DrawDebugAll();
    NitrousVehicle::frame_epilog(dt);
    // Runs after the object loop and the vehicle epilogue but still inside the section, so
    // activations change the world between steps while other threads are kept out.
    Phys_RunDeferredActivations();
    PIXEndNamedEvent();
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_JOB);
}

// A paused demo, or one waiting for its snapshots to reset, keeps the world still.
static bool Phys_DemoHoldsWorld()
{
    return Demo_IsPlaying() && (Demo_IsPaused() || Demo_IsWorldReset());
}

static int Phys_ClampFrameMsec(int msec)
{
    // A clock that went backwards still gives a small forward step: -500 becomes 1, 16 stays 16,
    // 250 becomes 100.
    return msec < 1 ? 1 : msec > PHYS_MAX_FRAME_MSEC ? PHYS_MAX_FRAME_MSEC : msec;
}

// The msec the ragdolls and xdolls are updated with: clamped when the world stepped, the raw
// difference when a demo held it, 0 when time did not move.
static int Phys_AdvanceWorld(int time)
{
    s_previousPhysicsTime = s_physicsTime.load();
    int msec = time - s_previousPhysicsTime;
    if (msec == 0)
        return 0;
    // Frames run before the client start-up made the world (engine frames in tests) keep the
    // time only.
    if (physInited) {
        PIXBeginNamedEvent(0, "auto_rigid_body");
        // Happens before the demo check, so auto rigid bodies are updated even while a demo holds
        // the world.
        phys_auto_rigid_bodies_update();
        PIXEndNamedEvent();
        if (!Phys_DemoHoldsWorld()) {
            msec = Phys_ClampFrameMsec(msec);
            Phys_FrameAdvance(static_cast<float>(msec) * 0.001f);
        }
    }
    // Stores the full target time even when the step was clamped, so lost time is not caught up.
    // Going from 1000 to 1250 steps 100 ms, and the next frame counts from 1250. Until this store
    // Phys_GetTime answers with the old time.
    s_physicsTime.store(time);
    return msec;
}

void Phys_RunToTime(int time)
{
    ++s_runToTimeCalls;
    s_runToTimeStartTick = Sys_GetPerformanceCounter();
    PIXBeginNamedEvent(0, PIXEventName("Physics update (obj=%d)", Phys_ObjListCount()));
    const int msec = Phys_AdvanceWorld(time);
    s_runToTimeTicks += Sys_GetPerformanceCounter() - s_runToTimeStartTick;
    PIXBeginNamedEvent(0, "Ragdoll_Update/XDoll_Update");
    // Follows the world step, so ragdolls are updated against bodies already moved. It is called
    // for an elapsed time of 0 as well, and when no world exists yet.
    Ragdoll_Update(msec);
    XDoll_Update(msec);
    PIXEndNamedEvent();
    PIXEndNamedEvent();
}

bool Phys_ClientFrameOwnsWorld()
{
    // The null check on the globals comes first, and Phys_RunClientFrame relies on it when it
    // reads their time.
    return CG_GetLocalClientGlobals(0) && CL_LocalClient_IsCGameInitialized(0) && CL_LocalClient_IsActive(0) &&
           CL_GetLocalClientConnectionState(0) >= CA_CONNECTING;
}

// The client game's clock steps the world only while it owns it; the main frame then leaves it
// alone, so one frame steps the one world once.
void Phys_RunClientFrame()
{
    if (Phys_ClientFrameOwnsWorld())
        Phys_RunToTime(CG_GetLocalClientGlobals(0)->time);
}

int Phys_GetTime()
{
    return s_physicsTime.load();
}

// ---------------------------------------------------------------------------------------------
// The physics lock

void Phys_Lock()
{
    if (!Sys_IsMainThread()) {
        // The main thread holds section 4 for a whole step; help its workers finish meanwhile.
        while (!Sys_TryEnterCriticalSection(CRITSECT_PHYSICS_JOB))
            Sys_WaitPhysicsWorkerCmds();
    }
    // Second in the order for other threads, after the job section. The main thread takes this one
    // alone. Keeping one order on all threads avoids a deadlock between the two sections.
    Sys_EnterCriticalSection(CRITSECT_PHYSICS);
}

void Phys_Unlock()
{
    // Releases in the reverse order of Phys_Lock. It must run on the thread that locked, since the
    // same main-thread test decides whether the job section is held.
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS);
    if (!Sys_IsMainThread())
        Sys_LeaveCriticalSection(CRITSECT_PHYSICS_JOB);
}

void Phys_Print(const char *fmt, ...)
{
    // Tested before any formatting, so quiet runs pay just for the dvar read.
    if (!Dvar_GetBool(phys_verbose))
        return;
    char text[512];
    va_list args;
    va_start(args, fmt);
    // Longer messages are cut to 511 characters plus the terminator.
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    Com_Printf(CON_CHANNEL_PHYS, "(%s): %s\n", Sys_GetCurrentThreadName(), text);
}

void Phys_NotifySweptBox(const vec3_t, const vec3_t, const vec3_t, const vec3_t, int)
{
}

void Phys_UpdateSweptGeomCache(colgeom_visitor_t *visitor, const vec3_t start, const vec3_t end, const vec3_t mins,
                               const vec3_t maxs, int contents)
{
    vec3_t boxMins, boxMaxs;
    // Bounds the box over its whole path, one axis at a time, with one unit to spare on both
    // sides. With mins -16, maxs 16 and a move from 0 to 100, the axis spans -17 to 117. Working
    // from the centre also covers boxes not centred on the origin: mins 0 and maxs 72 at rest at 0
    // give -1 to 73.
    for (int i = 0; i < 3; ++i) {
        const float centre = (mins[i] + maxs[i]) * 0.5f;
        const float half = maxs[i] - centre;
        const float a = start[i] + centre, b = end[i] + centre;
        boxMins[i] = (a < b ? a : b) - half - 1.0f;
        boxMaxs[i] = (a > b ? a : b) + half + 1.0f;
    }
    const vec3_t margin = {70.0f, 70.0f, 20.0f};
    visitor->update_box(boxMins, boxMaxs, contents, margin);
}
