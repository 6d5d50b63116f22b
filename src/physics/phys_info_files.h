#pragma once
// Physics presets and constraint sets read from their info files ("physic/%s" and
// "physconstraints/%s") when assets do not come from fast files, cached on the hunk by name, and
// the by-name preset lookup of the config-string parser.

struct PhysConstraints;
struct PhysPreset;

typedef void *(*PhysInfoAllocFn)(int size);

// Hunk file-data kinds of loaded presets and constraint sets.
enum : int {
    FILE_DATA_KIND_PHYS_PRESET = 8,
    FILE_DATA_KIND_PHYS_CONSTRAINTS = 9,
};

// The longest text after a file's header word.
#define PHYS_INFO_FILE_MAX_TEXT 20479

// Constraint types, as the type keys name them.
enum : int {
    PHYS_INFO_CONSTRAINT_NONE = 0,
    PHYS_INFO_CONSTRAINT_POINT = 1,
    PHYS_INFO_CONSTRAINT_DISTANCE = 2,
    PHYS_INFO_CONSTRAINT_HINGE = 3,
    PHYS_INFO_CONSTRAINT_JOINT = 4,
    PHYS_INFO_CONSTRAINT_ACTUATOR = 5,
    PHYS_INFO_CONSTRAINT_FAKE_SHAKE = 6,
    PHYS_INFO_CONSTRAINT_LAUNCH = 7,
    PHYS_INFO_CONSTRAINT_ROPE = 8,
    PHYS_INFO_CONSTRAINT_LIGHT = 9,
    PHYS_INFO_CONSTRAINT_TYPE_COUNT = 10,
};

// The cached preset or constraint set of that name, else read from its file and cached; null
// (with a printed reason) when it cannot be read. A null allocator only looks in the cache.
PhysPreset *PhysPreset_Load(const char *name, PhysInfoAllocFn alloc);
PhysConstraints *PhysConstraints_Load(const char *name, PhysInfoAllocFn alloc);

// The preset a config-string field names: the asset with fast files, else the loose file on
// the hunk.
PhysPreset *PhysPreset_FindByName(const char *name);

// The developer link's update of a constraint set asset from its info text.
void PhysConstraints_UpdateFromString(const char *name, const char *text);

// The text after a file's header word (terminated, at most PHYS_INFO_FILE_MAX_TEXT bytes), as
// the loaders parse it; path names the file in messages. Null when the text is refused.
PhysPreset *PhysPreset_ParseText(const char *path, const char *text, PhysInfoAllocFn alloc);
PhysConstraints *PhysConstraints_ParseText(const char *path, const char *text, PhysInfoAllocFn alloc);
