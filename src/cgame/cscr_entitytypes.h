#pragma once
// The actor types a level names through its map entities ("actor_<type>"): one record per type,
// numbered in order of first appearance, with the type's client scripts; and the footstep tables
// the client's footstep code reads.
#include <cstdint>

struct FootstepTable;
struct FootstepFXTable;
struct XAnimTree_s;
struct ZBarrier;

enum : int {
    CSCR_MAX_ACTOR_TYPES = 255,
    CSCR_ACTOR_TYPE_RECORD_SIZE = 68,
    CSCR_FOOTSTEP_TABLES = 6,
    CSCR_MAX_ZBARRIER_TYPES = 255,
    CSCR_ZBARRIER_PIECES = 6,
};

// One actor type's client scripts, in the layout a listen server's shared record gives them (the
// bytes after the client's own are the server's). The client keeps its own records: this
// program's server records its types in another form.
struct CScrActorTypeScript {
    uint8_t aiTypeIndex;
    uint8_t clientAiTypeIndex;
    const char *main;
    const char *precache;
    uint8_t precached;
    uint8_t serverData[CSCR_ACTOR_TYPE_RECORD_SIZE - 13];
};
static_assert(sizeof(CScrActorTypeScript) == CSCR_ACTOR_TYPE_RECORD_SIZE);

struct CScrFootstepTables {
    // "default_1st_person", "default_3rd_person", their quiet forms, the loud third person and
    // "default_ai", in that order.
    FootstepTable *tables[CSCR_FOOTSTEP_TABLES];
    FootstepFXTable *effects;
    FootstepTable *dog;
};

// One zombie barrier type of the level ("zbarrier_<type>"): its client number (from 1), its
// asset and one animation tree per piece (animation 1 the piece's first, 2 its second).
struct CScrZBarrierType {
    uint8_t clientIndex;
    ZBarrier *zbarrier;
    XAnimTree_s *pieceTrees[CSCR_ZBARRIER_PIECES];
};

// The type name of every map entity of an "actor_" class, in map order (a type once per entity).
void CScr_ForEachMapActorType(void (*visit)(const char *typeName));
// Inside the client scripts' load: the records of the map's actor types and their scripts.
void CScr_LoadEntityScripts();
// Runs each type's precache once for the map's actors; reset lets every type run it again.
void CScr_RunEntityTypePrecache(bool reset);
void CScr_LoadFootstepTables();
// The type by its client number (1 on); null for none.
const CScrActorTypeScript *CScr_GetActorTypeScript(int clientAiTypeIndex);
const CScrFootstepTables &CScr_GetFootstepTables();
// The level's barrier types in order of first appearance, with their animation trees.
void CScr_SetupClientZBarrierIndices();
// The barrier type by its client number (1 on); null for none.
const CScrZBarrierType *CScr_GetZBarrierType(int clientIndex);
// Forgets the types and tables (their records went with the hunk or the zones).
void CScr_ClearEntityTypes();
