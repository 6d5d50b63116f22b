// Area queries and capsule traces among 1,792 client entities filed in the collision tree,
// beside a scan of every entity with the same tests.

#include <vector>

#include <benchmark/benchmark.h>

#include "../support/stdout_silenced.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_trace.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/dvar.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"
#include "universal/com_vector.h"

namespace {

// Times two kinds of collision lookup, an area query and a moving capsule trace, each through the
// tree and through a plain loop over the entities. Both benchmarks build a BenchWorld, which loads
// a map and links crates at seeded random positions, then step through the shared list from
// Queries() and wrap at its end. The benchmark argument picks the path: 1 for the tree, 0 for the
// scan. The scans read each entity's bounds directly, so all linking must be finished before the
// first query.
constexpr float kWorldHalf = 8192.0f;
constexpr int kQueries = 4096;
constexpr int kMask = 1;

struct Query {
    BspVec3 start;
    BspVec3 end;
};

// Built on the first call and shared afterwards. The fixed seed gives the tree and the scan the
// same 4,096 queries in the same order, which their counters need to be comparable.
const std::vector<Query> &Queries()
{
    static const std::vector<Query> queries = [] {
        BspRandom random(0xC6E17u);
        std::vector<Query> out(kQueries);
        for (Query &q : out) {
            q.start = {random.Range(-8000, 8000), random.Range(-8000, 8000), random.Range(0, 64)};
            for (int i = 0; i < 2; ++i)
                q.end[i] = q.start[i] + random.Range(-512, 512);
            q.end[2] = q.start[2] + random.Range(-16, 16);
        }
        return out;
    }();
    return queries;
}

// The room map widened to the world above, with every client entity a crate somewhere in it.
class BenchWorld {
public:
    BenchWorld()
    {
        EngineEnv_InitCore();
        if (!Dvar_FindByName("useFastFile"))
            Dvar_RegisterBool("useFastFile", false, 0, "bench");
        BspMapBuilder map = BspMapBuilder::Room();
        // The world bounds have to contain the crates placed below, whose origins reach 8000 in x
        // and y; 8192 leaves 192 units of margin.
        Vec3Set(map.models[0].mins, -kWorldHalf, -kWorldHalf, -16.0f);
        Vec3Set(map.models[0].maxs, kWorldHalf, kWorldHalf, 144.0f);
        {
            StdoutSilenced silence;
            m_scope.LoadMap(map.Write());
        }
        // The records come first, as the steps below work on client 0's entities. The tree is
        // cleared before the loop, since clearing it later would drop the links.
        CG_AllocLocalClientRecords();
        CG_ClearEntityCollWorld(0);
        CG_SetCollTreeLocalClient(0);
        BspRandom random(0x1792u);
        for (int e = 0; e < CG_COLL_NODES; ++e) {
            centity_t *cent = CG_GetEntity(0, e);
            cent->nextState.number = e;
            cent->nextState.eType = ET_GENERAL;
            cent->nextState.solid = CG_SOLID_BMODEL;
            cent->nextState.index = 1;
            Vec3Set(cent->pose.origin, random.Range(-8000, 8000), random.Range(-8000, 8000), 0.0f);
            // Linked last, once model, solidity and origin are set, since an entity is filed by
            // where it lies.
            CG_LinkEntity(0, e);
        }
    }
    // This body runs before m_scope is destroyed, so the client records are freed while the map
    // scope still exists.
    ~BenchWorld() { CG_FreeLocalClientRecords(); }

private:
    BspLoadScope m_scope;
};

// Gives the box that spans both query points, sorting each axis by itself: start x 100 and end x
// -50 give mins -50 and maxs 100.
void QueryBox(const Query &q, vec3_t mins, vec3_t maxs)
{
    for (int i = 0; i < 3; ++i) {
        mins[i] = q.start[i] < q.end[i] ? q.start[i] : q.end[i];
        maxs[i] = q.start[i] < q.end[i] ? q.end[i] : q.start[i];
    }
}

int BruteForceArea(const vec3_t mins, const vec3_t maxs, int *list, int maxCount)
{
    int count = 0;
    for (int e = 0; e < CG_COLL_NODES && count < maxCount; ++e) {
        const centity_t *cent = CG_GetEntity(0, e);
        // An entity without a sector is not filed in the tree, so it is left out here too.
        if (!CG_GetCollNode(0, e)->sector || !(CG_GetEntityContents(cent) & kMask))
            continue;
        bool touches = true;
        for (int i = 0; i < 3; ++i)
            touches = touches && mins[i] <= cent->pose.absMax[i] && cent->pose.absMin[i] <= maxs[i];
        if (touches)
            list[count++] = e;
    }
    return count;
}

// The world, then every snapshot entity's brush model, keeping strictly nearer hits.
void BruteForceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                       const vec3_t end)
{
    CM_BoxTrace(results, start, end, mins, maxs, kMask, nullptr);
    // A trace blocked at its very start cannot be beaten by a nearer hit, so the entities are
    // skipped.
    if (results->fraction == 0.0f)
        return;
    TraceExtents extents;
    Vec3Copy(start, extents.start);
    Vec3Copy(end, extents.end);
    CM_CalcTraceExtents(&extents);
    for (int e = 0; e < CG_MAX_SNAPSHOT_ENTITIES; ++e) {
        const centity_t *cent = CG_GetEntity(0, e);
        vec3_t boxMins, boxMaxs;
        // Growing the entity's box by the capsule's extents lets the trace be tested as a line:
        // with mins x -15 and maxs x 15, a box from 100 to 130 becomes 85 to 145.
        Vec3Add(cent->pose.absMin, mins, boxMins);
        Vec3Add(cent->pose.absMax, maxs, boxMaxs);
        // Passing the current fraction drops entities that could only be hit farther along than
        // the best hit so far.
        if (!CM_TraceBox(&extents, boxMins, boxMaxs, results->fraction))
            continue;
        CM_TransformedBoxTraceInternal(results, start, end, mins, maxs, cent->nextState.index, kMask,
                                       cent->pose.origin, cent->pose.angles);
    }
}

void BM_CgAreaEntities(benchmark::State &state)
{
    const BenchWorld world;
    const std::vector<Query> &queries = Queries();
    std::vector<int> list(CG_COLL_NODES);
    size_t next = 0;
    int64_t found = 0;
    for (auto _ : state) {
        vec3_t mins, maxs;
        QueryBox(queries[next], mins, maxs);
        next = (next + 1) % queries.size();
        found += state.range(0) ? CG_AreaEntities(mins, maxs, list.data(), CG_COLL_NODES, kMask)
                                : BruteForceArea(mins, maxs, list.data(), CG_COLL_NODES);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    // The mean number of entities per query, so runs with different iteration counts can be
    // compared.
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CgAreaEntities)->ArgName("tree")->Arg(1)->Arg(0);

void BM_CgTraceCapsule(benchmark::State &state)
{
    const BenchWorld world;
    const std::vector<Query> &queries = Queries();
    const vec3_t mins = {-15, -15, 0}, maxs = {15, 15, 72};
    size_t next = 0;
    int hits = 0;
    for (auto _ : state) {
        const Query &q = queries[next];
        next = (next + 1) % queries.size();
        TraceResults results;
        if (state.range(0))
            CG_TraceCapsule(&results, q.start.data(), mins, maxs, q.end.data(), ENTITYNUM_NONE, kMask);
        else
            BruteForceCapsule(&results, q.start.data(), mins, maxs, q.end.data());
        hits += results.fraction < 1.0f;
        benchmark::DoNotOptimize(results);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CgTraceCapsule)->ArgName("tree")->Arg(1)->Arg(0);

} // namespace
