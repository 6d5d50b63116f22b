#pragma once
// Destructible definitions: the "destructibledef" asset from fast files, or read from its text
// files ("destructibledef/%s" and the piece files "destructiblepiece/%s") and cached on the hunk.
#include "physics/phys_destructible.h"

typedef void *(*DestructibleAllocFn)(int size);

// Hunk file-data kind of definitions read from text.
enum : int {
    FILE_DATA_KIND_DESTRUCTIBLE = 10,
    DESTRUCTIBLE_MAX_PIECES = 32,
};

// Stage flags.
enum : uint32_t {
    DESTRUCTIBLE_STAGE_EXPLOSIVE_DAMAGE_ONLY = 0x1,
    DESTRUCTIBLE_STAGE_PARENT_DAMAGE = 0x2,
    DESTRUCTIBLE_STAGE_PHYSICS_PARENT = 0x4,
    DESTRUCTIBLE_STAGE_MELEE_DAMAGE = 0x8,
};

// The longest texts after the header words.
#define DESTRUCTIBLE_DEF_MAX_TEXT 40959
#define DESTRUCTIBLE_PIECE_MAX_TEXT 20479

// The definition of that name, or null. Fast files ask the asset database; otherwise the cache,
// then the file.
DestructibleDef *DestructibleDef_Register(const char *name);

// Reads and checks the definition file; null (with a printed reason) when it cannot be used.
DestructibleDef *DestructibleDef_Load(const char *name, DestructibleAllocFn alloc);

// Reads one piece file into piece (zero-filled first); true when every field parsed.
bool DestructiblePiece_Load(const char *name, DestructiblePiece *piece);

// The text after the definition file's header (terminated, at most DESTRUCTIBLE_DEF_MAX_TEXT
// bytes) as the loader parses it; path names the file in messages.
DestructibleDef *DestructibleDef_ParseText(const char *path, const char *text, DestructibleAllocFn alloc);

// The text after a piece file's header, as DestructiblePiece_Load parses it.
bool DestructiblePiece_ParseText(const char *path, const char *text, DestructiblePiece *piece);

// The loose-file allocator: permanent hunk memory.
void *CM_Hunk_AllocDestructible(int size);

// Whether a destructible definition of that name exists and lives on the client only.
bool G_IsClientSideDestructibleDef(const char *name);
