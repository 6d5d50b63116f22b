#pragma once
// Memory tracking: a named account of every static buffer, zone block, hunk, user-hunk and
// physical allocation, running totals per category, and the "meminfo" report.
#include <cstdint>

// Memory-tracking categories (the number every allocator and registration takes).
enum : int {
    TRACK_DEBUG = 0,
    TRACK_HUNK = 1,
    TRACK_BINARIES = 2,
    TRACK_MISC_SWAP = 3,
    TRACK_DELIMITER1 = 4,
    TRACK_AI = 5,
    TRACK_AI_NODES = 6,
    TRACK_SCRIPT = 7,
    TRACK_SCRIPT_DEBUG = 8,
    TRACK_FX = 9,
    TRACK_GLASS = 10,
    TRACK_NETWORK_ENTITY = 11,
    TRACK_MISC = 12,
    TRACK_FASTFILE = 13,
    TRACK_ANIMATION = 14,
    TRACK_ANIMATION_CACHE = 15,
    TRACK_WORLD_GLOBALS = 16,
    TRACK_SOUND_GLOBALS = 17,
    TRACK_CLIENT_ANIMSCRIPT = 18,
    TRACK_SOUND = 19,
    TRACK_DELIMITER2 = 20,
    TRACK_RENDERER_GLOBALS = 21,
    TRACK_RENDERER_IMAGES = 22,
    TRACK_RENDERER_WORLD = 23,
    TRACK_RENDERER_MODELS = 24,
    TRACK_RENDERER_MISC = 25,
    TRACK_RENDERER_SIEGE = 26,
    TRACK_CINEMATICS = 27,
    TRACK_DELIMITER3 = 28,
    TRACK_COLLISION_MISC = 29,
    TRACK_COLLISION_BRUSH = 30,
    TRACK_COLLISION_MODEL_TRI = 31,
    TRACK_COLLISION_TERRAIN = 32,
    TRACK_PHYSICS = 33,
    TRACK_MAP_ENTS = 34,
    TRACK_TEMP = 35,
    TRACK_DELIMITER4 = 36,
    TRACK_LOCALIZATION = 37,
    TRACK_FLAME = 38,
    TRACK_UI = 39,
    TRACK_ZK_RESERVE = 40,
    TRACK_ZMEM = 41,
    TRACK_FIREMANAGER = 42,
    TRACK_PROFILE = 43,
    TRACK_CLIENT = 44,
    TRACK_RECORDER = 45,
    TRACK_RSTREAM = 46,
    TRACK_STREAM = 47,
    TRACK_EXTRA_STREAM = 48,
    TRACK_GEO_STREAM = 49,
    TRACK_DDL = 50,
    TRACK_ONLINE = 51,
    TRACK_EMBLEM = 52,
    TRACK_VEHICLE_DEF = 53,
    TRACK_THREAD_LOCAL = 54,
    TRACK_MINSPEC_IMAGES = 55,
    TRACK_DELIMITER5 = 56,
    TRACK_DELIMITER6 = 57,
    BIT_COUNT = 58,
    TRACK_COUNT = BIT_COUNT,
};

// Report names of the categories, indexed by number ("debug", "hunk", ...).
extern const char *const g_mem_track_type_names[TRACK_COUNT];

// Allocator kinds (`usage` of a row).
enum : uint8_t {
    TRACK_USAGE_STATIC = 0,
    TRACK_USAGE_VSTATIC = 1,
    TRACK_USAGE_MALLOC = 2,
    TRACK_USAGE_HUNK = 3,
    TRACK_USAGE_BUILTIN = 4,
    TRACK_USAGE_IMAGE = 5,
    TRACK_USAGE_TEMP = 6,
    TRACK_USAGE_PHYSICAL = 7,
    TRACK_USAGE_USERHUNK = 8,
    TRACK_USAGE_COUNT = 9,
};
extern const char *const g_mem_track_usage_names[TRACK_USAGE_COUNT];

enum : int {
    TRACK_LOCATION_MRAM = 0,
    TRACK_LOCATION_LRAM = 1,
    TRACK_LOCATION_COUNT = 2,
};

// Modules for the leak check.
enum : int {
    TRACK_MODULE_EXE = 0,
    TRACK_MODULE_CGAME = 1,
    TRACK_MODULE_GAME = 2,
    TRACK_MODULE_RENDERER = 3,
    TRACK_MODULE_COUNT = 4,
};

struct mem_track_t {
    char name[128];
    const char *filename;
    int32_t size[TRACK_LOCATION_COUNT];
    int32_t pos;
    uint8_t type;
    uint8_t usage;
    uint8_t reserved[6]; // keeps the row at its original 152 bytes
};
static_assert(sizeof(mem_track_t) == 152);

// Header of a live zone block: its row, its module and the links of the live list.
struct mem_track_node_t {
    mem_track_t data;
    int32_t module;
    mem_track_node_t *prev;
    mem_track_node_t *next;
};
static_assert(sizeof(mem_track_node_t) == 164);

struct MemInfo {
    int32_t key;
    int32_t highestSize;
    int32_t sizeAtHighWater;
    int32_t highWater;
    int32_t lowestSize;
    mem_track_t info;
    int32_t count;
};

struct TrackTotals {
    int32_t total[TRACK_LOCATION_COUNT];
    int32_t currentTotal;
    int32_t minPcTotal;
    int32_t typeTotal[TRACK_COUNT][TRACK_LOCATION_COUNT];
};

enum : int {
    TRACK_STATICS_MAX = 2048,
    TRACK_USERHUNK_MAX = 256,
    TRACK_HUNK_MAX = 524288,
    TRACK_HUNKLOW_MAX = 65536,
    TRACK_MEMINFO_MAX = 1500,
};

// The tables (read by tests and the report; changed only through the calls below).
extern mem_track_t g_staticsMemTrack[TRACK_STATICS_MAX];
extern int g_staticsMemTrackCount;
extern mem_track_t g_userhunk_track[TRACK_USERHUNK_MAX];
extern int g_userhunk_track_count;
extern mem_track_t g_hunk_track[TRACK_HUNK_MAX];
extern int g_hunk_track_count;
extern mem_track_t g_hunklow_track[TRACK_HUNKLOW_MAX];
extern int g_hunklow_track_count;
extern MemInfo g_mallocMemInfoArray[TRACK_MEMINFO_MAX];
extern int g_mallocMemInfoCount;
extern MemInfo g_tempMemInfoArray[TRACK_MEMINFO_MAX];
extern int g_tempMemInfoCount;
extern MemInfo g_tempHighMemInfoArray[TRACK_MEMINFO_MAX];
extern int g_tempHighMemInfoCount;
extern MemInfo g_physicalMemInfoArray[TRACK_MEMINFO_MAX];
extern int g_physicalMemInfoCount;

// Start-up
void track_init();
void track_static_alloc(void *buffer, int size, const char *name, int type);
void track_static_alloc_internal(void *buffer, int size, const char *name, int type);
// The source label given to static rows; the grouped registration routines set their modules' labels.
void track_set_source_label(const char *label);

// Zone blocks: ptr is the caller's address, the header of headerSize bytes lies right before it.
void track_z_alloc(int size, const char *name, int type, void *ptr, int module, int headerSize);
void track_z_free(int type, void *ptr, int headerSize);
void track_virtual_alloc(int size, int type);

// Hunk
void track_set_hunk_size(int size);
void track_hunk_alloc(int size, int pos, const char *name, int type);
void track_hunklow_alloc(int size, int pos, const char *name, int type);
void track_hunk_clear_to(int mark);
void track_hunklow_clear_to(int mark);
void track_temp_alloc(int size, int totalUse, int key, const char *name);
void track_temp_free(int size, int key, const char *name);
void track_temp_clear(int key);
void track_temp_high_alloc(int size, int totalUse, int key, const char *name);
void track_temp_high_free(int size, int key, const char *name);
void track_temp_high_clear(int key);
void track_temp_reset();

// User hunks
void track_userhunk_alloc(int size, void *ptr, const char *name, int type);
void track_userhunk_free(void *ptr);
void track_userhunk_free_range(void *start, int size);

// Physical memory: a negative size is a release.
void track_physical_alloc(int size, const char *name, int type, int location);
void track_fold_physical(const char *name, int type);

// Reports and queries
void track_PrintInfo();
void track_PrintAllInfo();
void track_GetInfo(TrackTotals *info);
// Takes a category's bytes out of the running totals (the client game's at its shutdown); an
// unknown category changes nothing.
void MemTrack_ResetCategory(int category);
// One category's line of the report: its name and its megabytes in each memory.
void track_PrintCategory(int category);
void track_CheckLeaks(int module);
void track_Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Subtotal membership of a category.
bool track_IsCurrentTotalType(int type);
bool track_IsMinPcTotalType(int type);

// Static-buffer registration routines that track_init runs once, in this order, with the source
// label set to the module's name. Each module that owns static buffers defines its routine; a
// module without one gets the empty default.
void TRACK_scr_memorytree();
void TRACK_scr_debugger();
void TRACK_scr_evaluate();
void TRACK_scr_variable();
void TRACK_scr_compiler();
void TRACK_scr_parser();
void TRACK_scr_animtree();
void TRACK_scr_stringlist();
void TRACK_scr_vm();
void TRACK_net_chan();
void TRACK_xmodel();
void TRACK_sv_main();
void TRACK_cm_load();
void TRACK_cm_showcollision();
void TRACK_cm_world();
void TRACK_cmd();
void TRACK_com_files();
void TRACK_com_math();
void TRACK_fx_draw();
void TRACK_fx_random();
void TRACK_fx_marks();
void TRACK_fx_system();
void TRACK_dvar();
void TRACK_dvar_cmds();
void TRACK_msg();
void TRACK_q_parse();
void TRACK_win_common();
void TRACK_win_syscon();
void TRACK_win_net();
void TRACK_g_vehicle_path();
void TRACK_gamerprofile();
void TRACK_q_shared();
void TRACK_common();
void TRACK_dobj_management();
void TRACK_files();
void TRACK_memtrack();
void TRACK_com_memory();
void TRACK_sv_init();
void TRACK_zutil();
void TRACK_memfile();
void TRACK_devgui();
void TRACK_win_gamepad();
void TRACK_assertive();
void TRACK_db_registry();
void TRACK_com_profilemapload();
void TRACK_profileMem();
void TRACK_missile_attractors();
void TRACK_DynEntityCollWorld();
void TRACK_ragdoll();
// Grouped routines: they set the labels of their own modules ("cg_main", "g_main", "ui_main",
// "r_bsp_load_obj" and their neighbours) with track_set_source_label.
void TRACK_cgame();
void TRACK_ui();
void TRACK_renderer();
