#pragma once
// The engine fields of client entities that client scripts read and write (an entity, a point
// and the field name), the dispatch from the script system's field ids to them, and the client
// script classes with their field names.
#include <cstdint>

#include "cgame/cg_local.h"

struct cent_field_t;
using CentFieldGetter = void (*)(centity_t *cent, const cent_field_t *field);
using CentFieldSetter = void (*)(centity_t *cent, const cent_field_t *field);

// A field row: the value at the byte offset by its generic type unless a getter or a setter
// reads or writes it.
struct cent_field_t {
    const char *name;
    uint32_t canonicalId; // 0: no canonical number
    int32_t ofs;
    int32_t size;
    int32_t type;
    CentFieldSetter setter;
    CentFieldGetter getter;
};
static_assert(sizeof(cent_field_t) == 28);

enum : unsigned int {
    // A field id: the table in bits 13..15, the row below.
    CENTFIELD_MASK = 0xE000,
    CENTFIELD_ROW_MASK = 0x1FFF,
    CENTFIELD_COMMON = 0,
    CENTFIELD_SENTIENT = 0x2000,
    CENTFIELD_ACTOR = 0x4000,
    CENTFIELD_CLIENT = 0x6000,
    CENTFIELD_VEHICLE = 0x8000,
};

// The script system's native field access of the client instance, by class: pushes the field
// (or nothing); the setter answers whether an engine field took the value.
void CScr_GetObjectField(unsigned int classnum, int entnum, int clientNum, unsigned int offset);
bool CScr_SetObjectField(unsigned int classnum, int entnum, int clientNum, unsigned int offset);
void CScr_GetEntityField(int entnum, int clientNum, unsigned int offset);
bool CScr_SetEntityField(int entnum, int clientNum, unsigned int offset);

// The common entity row of a key (names compare without regard to case); null for none.
const cent_field_t *CScr_FindEntityField(const char *name);

// The class objects of the client instance and the entity field names, when the client scripts
// load; released at the client game's shutdown.
void CScr_InitClassesAndFields();
void CScr_FreeClassMaps();
