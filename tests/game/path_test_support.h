#pragma once
// A started game on the path test map: four node entities along a lane (64 units apart, 8 above
// the floor) and a lump 40 chaining them; fixtures derived from it give other nodes or lumps.
#include <string>
#include <utility>
#include <vector>

#include "game/g_spawnvars.h"
#include "qcommon/dvar.h"
#include "server/sv_init.h"
#include "game/g_test_support.h"
#include "support/path_test_map.h"
#include "support/print_mark.h"
#include "universal/assertive.h"

// A spawn-variable block of the pairs, as the entity parser leaves it.
struct TestSpawnVars {
    SpawnVar vars = {};
    explicit TestSpawnVars(const std::vector<std::pair<const char *, const char *>> &pairs)
    {
        vars.spawnVarsValid = true;
        for (const auto &[key, value] : pairs) {
            vars.spawnVars[vars.numSpawnVars][0] = key;
            vars.spawnVars[vars.numSpawnVars][1] = value;
            ++vars.numSpawnVars;
        }
    }
};

inline std::vector<PathTestNode> LaneNodes(int n)
{
    std::vector<PathTestNode> nodes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        nodes[static_cast<size_t>(i)].origin[0] = 64.0f * static_cast<float>(i);
        nodes[static_cast<size_t>(i)].origin[2] = 8.0f;
    }
    return nodes;
}

// The map's name as the server keeps it (multiplayer maps, "mp_", keep smoothing data); set for
// a suite and put back after it.
struct PathTestMapName {
    static inline const dvar_t *saved = nullptr;
    static inline std::string before;
    static void Set(const char *name)
    {
        saved = sv_mapname;
        if (!sv_mapname)
            sv_mapname = Dvar_FindByName("mapname") ? Dvar_FindByName("mapname")
                                                    : Dvar_RegisterString("mapname", "", 0, "test");
        before = Dvar_GetString(sv_mapname);
        Dvar_SetString(sv_mapname, name);
    }
    static void Restore()
    {
        Dvar_SetString(sv_mapname, before.c_str());
        sv_mapname = saved;
    }
};

class PathMapTest : public GameTest {
protected:
    static void SetUpTestSuite()
    {
        GameTest::SetUpTestSuite();
        PathTestMapName::Set("mp_paths");
    }
    static void TearDownTestSuite() { PathTestMapName::Restore(); }
    std::vector<uint8_t> BuildMap() const override
    {
        const std::vector<uint8_t> lump = Lump();
        return PathTestMap_Build(PathTestMap_EntityText(Nodes()), lump.empty() ? nullptr : &lump);
    }
    // Maps and lumps of bad data start too: a failed assertion ends the test binary, not a count.
    void SetUp() override
    {
        Assert_SetHandler(nullptr);
        PrintMark_Set();
        GameTest::SetUp();
    }
    virtual std::vector<PathTestNode> Nodes() const { return LaneNodes(4); }
    virtual std::vector<uint8_t> Lump() const { return PathLump_Build(PathLump_Chain(4, 64.0f)); }
};

