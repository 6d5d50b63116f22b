#pragma once
// The level assets of a map zone, written from the records the loose BSP road leaves in memory
// (cm and comWorld after BspLoadScope::LoadMap): the collision map with its map entities, and
// the common world with its primary lights. Every pointer the loader follows is written inline,
// or as an offset into the arrays written before it where a record shares them (brush sides,
// planes, brush vertices); pointers the loader does not follow are written null.
#include <string>

#include "support/fastfile_writer.h"

struct ClipMap;
struct ComWorld;

// The map entities: their name and entity text (the NUL is added).
ZoneAsset ZoneAsset_MapEnts(const std::string &name, const std::string &entityText);
// The collision map; its map entities follow inline. The dynamic entities, static models,
// constraints and ropes are left out (the loose sample map has none). The map's arrays are read
// when the zone stream is built: build it while the map is still loaded.
ZoneAsset ZoneAsset_ClipMap(const ClipMap &map, const ZoneAsset &mapEnts);
ZoneAsset ZoneAsset_ComWorld(const ComWorld &world);
