#pragma once
// The searches the path targets run over a loaded graph: between nodes the input names, each
// search one record of the input picking the variant (the actors' A* and its plane, blocking
// plane, visible-node, seeing-node, closest and get-close variants, the bots' search), the ends
// given or looked up by position, path flags, a unit's size and one float for the variant;
// smoothing runs with every generated path of a multiplayer map. Ends are looked up, lookaheads
// started and flying paths settled only where the map's collision is loaded.
#include <cstdint>
#include <cstring>

#include "fuzz_harness.h"
#include "game/actor.h"
#include "game/actor_dvars.h"
#include "game/actor_navigation.h"
#include "game/g_local.h"
#include "game/path_find.h"
#include "game/path_query.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "server/sv_init.h"

namespace fuzz_path {

enum : uint8_t {
    SEARCH_NEGOTIATIONS = 0x1,
    SEARCH_SPECIAL_NEGOTIATIONS = 0x2,
    SEARCH_CHOKE_POINTS = 0x4,
    SEARCH_DOUBLE_WIDE = 0x8,
    SEARCH_FLYING = 0x10,
    SEARCH_LOOK_UP_ENDS = 0x20,
    SEARCH_ONLY = 0x40,
};

struct SearchRecord {
    uint8_t variant;
    uint8_t flags;
    uint16_t from;
    uint16_t to;
    uint8_t team;
    uint8_t randomPercent;
    float width;
    float height;
    float value;
};
static_assert(sizeof(SearchRecord) == 20);

constexpr size_t kMaxSearches = 16;

// The dvars the searches read, the multiplayer map name that keeps smoothing data and the game's
// entities that traces pass.
inline void InitSearches()
{
    SV_SetGameData(g_entities, MAX_GENTITY_COUNT, sizeof(game_entity_t), g_clients, sizeof(game_client_t), nullptr,
                   0);
    Actor_RegisterDvars();
    Dvar_SetFloat(Dvar_FindByName("ai_showFailedPaths"), 0.0f);
    sv_mapname = Dvar_FindByName("mapname") ? Dvar_FindByName("mapname")
                                            : Dvar_RegisterString("mapname", "mp_fuzz", 0, "fuzz");
    Dvar_SetString(sv_mapname, "mp_fuzz");
}

inline path_node_t *NodeOf(uint16_t index)
{
    return &g_pathData.nodes[index % g_pathData.nodeCount];
}

inline void RunSearch(const SearchRecord &s, path_t *path, bool withCollision)
{
    Path_Clear(path);
    Path_Init(path);
    path->iRandomPercent = s.randomPercent % 101;
    path->owner = 0;
    if (!withCollision)
        path->fLookaheadAmount = 0.0f;
    if (s.flags & SEARCH_DOUBLE_WIDE)
        path->flags |= PATH_DOUBLE_WIDE;
    if ((s.flags & SEARCH_FLYING) && withCollision)
        path->flags |= PATH_FLYING;
    if (s.flags & SEARCH_ONLY)
        path->flags |= PATH_SEARCH_ONLY;
    path_node_t *from = NodeOf(s.from);
    path_node_t *to = NodeOf(s.to);
    const bool lookUp = (s.flags & SEARCH_LOOK_UP_ENDS) && withCollision;
    vec3_t start;
    vec3_t goal;
    Vec3Copy(from->constant.origin, start);
    Vec3Copy(to->constant.origin, goal);
    if (lookUp) {
        // Positions near the nodes, as an actor stands beside its node.
        start[0] += s.value;
        goal[1] += s.value;
    }
    PathFindInput input = {};
    input.pPath = path;
    input.vStartPos = start;
    input.vGoalPos = goal;
    input.pNodeFrom = lookUp ? nullptr : from;
    input.pNodeTo = lookUp ? nullptr : to;
    input.bAllowNegotiationLinks = (s.flags & SEARCH_NEGOTIATIONS) != 0;
    input.bAllowSpecialNegotiationLinks = (s.flags & SEARCH_SPECIAL_NEGOTIATIONS) != 0;
    input.bUseChokePoints = (s.flags & SEARCH_CHOKE_POINTS) != 0;
    input.searchEntNum = ENTITYNUM_NONE;
    input.eTeam = s.team % 10;
    input.fWidth = s.width;
    input.fHeight = s.height;
    const bool endsKnown = !lookUp || (Path_FindEndNodes(&input) && input.pNodeFrom && input.pNodeTo);
    switch (s.variant % 9) {
    case 0:
        Path_FindPath(&input);
        break;
    case 1:
        Bot_FindPath(&input);
        break;
    case 2:
        if (endsKnown)
            Path_FindPathGetCloseAsPossible(&input);
        break;
    case 3:
        Path_NearestNodeTowardPoint(input.eTeam, from, goal);
        break;
    case 4: {
        const float normal[2] = {s.width, s.height};
        Path_FindPathNearPlane(&input, normal, s.value);
        break;
    }
    case 5: {
        BlockPlanes planes = {};
        planes.normal[0][0] = s.width;
        planes.normal[0][1] = s.height;
        planes.offset[0] = s.value;
        planes.count = 1;
        Path_FindPathNotCrossingPlanes(&input, &planes);
        break;
    }
    case 6: {
        actor_goal_t area = {};
        Vec3Copy(goal, area.pos);
        area.radius = s.value;
        area.height = s.height;
        Path_FindPathToVisibleNode(&input, &area, s.value * s.value);
        break;
    }
    case 7: {
        sentient_t other = {};
        other.eTeam = input.eTeam;
        sentient_info_t info = {};
        Vec3Copy(start, info.vLastKnownPos);
        info.pLastKnownNode = static_cast<int32_t>(reinterpret_cast<uintptr_t>(from));
        Path_FindNodeSeeingNode(to, &other, &info);
        break;
    }
    default: {
        path_query_result_t found[PATH_NEAREST_NODES];
        const int typeMask = static_cast<int>(static_cast<uint32_t>(s.from) << 16 | s.to);
        Path_NodesInCylinder(goal, (s.flags & 1) ? start : nullptr, s.value, s.height, found, PATH_NEAREST_NODES,
                             typeMask, 0);
        break;
    }
    }
}

// Each record of the part one search; the path's negotiation user is given back at the end.
inline void RunSearches(const FuzzBytes &part, bool withCollision)
{
    if (!g_pathData.nodeCount)
        return;
    static path_t path;
    Path_Init(&path);
    const size_t count = part.size() / sizeof(SearchRecord);
    for (size_t i = 0; i < count && i < kMaxSearches; ++i) {
        SearchRecord record;
        std::memcpy(&record, part.data() + i * sizeof(record), sizeof(record));
        RunSearch(record, &path, withCollision);
    }
    Path_Clear(&path);
}

inline FuzzBytes SearchBytes(const std::vector<SearchRecord> &records)
{
    FuzzBytes bytes(records.size() * sizeof(SearchRecord));
    if (!records.empty())
        std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}

// A search of each variant from node 0 to the last node, plus looked-up ends and a search-only
// path.
inline FuzzBytes SeedSearches(uint16_t last)
{
    std::vector<SearchRecord> records;
    for (uint8_t v = 0; v < 9; ++v)
        records.push_back({v, SEARCH_NEGOTIATIONS, 0, last, 1, 0, 1.0f, 0.0f, 200.0f});
    records.push_back({0, SEARCH_LOOK_UP_ENDS | SEARCH_CHOKE_POINTS, 0, last, 2, 50, 47.0f, 51.0f, 4.0f});
    records.push_back({1, SEARCH_ONLY, last, 0, 3, 0, 0.0f, 0.0f, 0.0f});
    return SearchBytes(records);
}

} // namespace fuzz_path
