#pragma once
// Gumps: swappable zones (kind 0x200000) a running level loads into four public slots. Gump
// zones have no memory of their own: each of the eight zone blocks has one heap divided into
// equal internal slots, a gump loads into one internal slot and is unloaded by flushing its
// public slot. Public slots that ask for the same gump share one internal slot.
#include "database/db_stream.h"

enum : int {
    DB_GUMP_PUBLIC_SLOTS = 4,
    DB_GUMP_INTERNAL_SLOTS = 4,
    // Gump zones always get this much temp block.
    DB_GUMP_MIN_TEMP_SIZE = 1024,
};

// The gump dvars "gump_name0".."gump_name3" and "restore_gump_name" (registry start-up).
void DB_RegisterGumpDvars();

void DB_LoadGump(const char *name, int publicSlot, bool sync);
void DB_FlushGump(int publicSlot);
void DB_FlushAllGumps();

// A gump is being loaded (set by DB_LoadGump, cleared once the batch is linked).
bool DB_IsGumpLoading();
// A flush is unloading gump zones.
bool DB_IsGumpFlushing();

// The block's memory in the current work slot (the zone memory of a gump zone).
void *DB_AllocGumpMemory(int size, int block, int location, int allocType, const char *zoneName, int zoneFlags);
void DB_FreeGumpMemory(void *data, int block, int zoneFlags);
uint32_t DB_GetGumpSlotSize(int block);
// The zone's first block lies in the slot an unload frees: the flushed slot during a flush,
// else the work slot.
bool DB_IsGumpZoneInCurrentSlot(const XZoneMemory *mem);
// Frees a gump zone's blocks back into the internal slot they lie in.
void DB_FreeGumpZoneMemory(const char *zoneName, XZoneMemory *mem, int zoneFlags);
const char *DB_GetGumpNameForSlotBits(int bits);
int DB_ChooseGumpSlot(int publicSlot);
void DB_BeginGumpAlloc(const char *zoneName, int allocType);
void DB_EndGumpAlloc();
void DB_GumpPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Internal slots the heaps are divided into, and the sum of the eight blocks' slot sizes.
int DB_GetGumpSlotCount();
int DB_GetGumpSlotSizeTotal();
