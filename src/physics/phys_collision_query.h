#pragma once
// The game's answer to the physics library's terrain query: the world brushes and partitions, the
// sleeping dynamic entities (as pieces that wake when touched), the entities that move by script
// or animation (through their auto rigid bodies), the standing glass, the user boxes and the
// players' and actors' kinematic bodies along a moving group's path, as environment records of
// the step. Each piece keeps one entry across steps, so its geometry id stays while it is queried
// in every step.
#include "zk/physics/include/collision/broad_phase.h"

class standard_query : public broad_phase_terrain_query_callback {
public:
    void query(const terrain_query *query, terrain_query_result *result) override;
};

// Query collision flags.
enum : uint32_t {
    PHYS_QUERY_WORLD = 0x001,
    PHYS_QUERY_ENTITIES = 0x002,
    PHYS_QUERY_DYNENTS = 0x004,
    PHYS_QUERY_ALL_DYNENTS = 0x008,
    PHYS_QUERY_NO_DYNENTS = 0x010,
    PHYS_QUERY_FULL_MASK = 0x020,
    PHYS_QUERY_GLASS = 0x040,
    PHYS_QUERY_USER_BODIES = 0x100,
};

// The collision kinds of the records (a record's m_contents).
enum : uint32_t {
    COLLISION_KIND_WORLD = 1, // world pieces and user boxes
    COLLISION_KIND_ENTITY = 2,
    COLLISION_KIND_DYNENT = 4,
    COLLISION_KIND_GLASS = 64,
    COLLISION_KIND_ACTOR = 128, // an actor that is no dog
};

// The contents mask a query's collision flags select.
uint32_t phys_query_contents_mask(uint32_t flags);
// The id of a world piece's entry; 0 when it has none.
uint32_t phys_collision_entry_id(const void *piece);
// Frees every entry; the physics memory they come from goes next.
void phys_collision_entries_release();
