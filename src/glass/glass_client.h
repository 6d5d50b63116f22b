#pragma once
// The client's breakable glass: one record per pane of the map, holding the state the server's
// glass block last gave it, and the reader of that block.
#include <cstdint>

#include "universal/q_shared.h"

struct GlassPane;
struct msg_t;

struct GlassClient {
    const GlassPane *pane;
    // Bits 0-3 the state; GLASS_INVALID until the first game state.
    uint32_t stateWord;
    // Set when the pane shatters: the intact brush is drawn until the shards take over.
    uint8_t shatteredFrame;
    void *outlines;
    void *shards;
    uint8_t shardsHeld;
};

struct GlassesClient {
    GlassClient *glasses;
    uint32_t numGlasses;
    void *renderer;
    uint32_t reserved;
};

// Reads one glass block and applies each pane state it carries. A block that does not fit the
// client's panes (count, index, state or end marker) prints why and marks the message overflowed
// and fully read; panes applied before that keep their states.
void GlassCl_ParseSnapshot(GlassesClient *glasses, msg_t *msg, bool fromGamestate);
// A full block of the client's own states for a recorded demo; shattered panes carry no hit.
void GlassCl_WriteDemoSnapshot(const GlassesClient *glasses, msg_t *msg);
