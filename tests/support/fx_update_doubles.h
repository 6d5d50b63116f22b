#pragma once
// Stand-ins the effect update meets in tests: a level floor for colliding elements, and client
// entities placed by the test that can leave the snapshot.
#include <atomic>

#include "support/cg_world_fixture.h"

struct TraceResults;

// A floor plane at height z under every element trace while it lives; traces are counted.
class FxFloorTrace {
public:
    explicit FxFloorTrace(float z = 0.0f);
    ~FxFloorTrace();
    FxFloorTrace(const FxFloorTrace &) = delete;
    FxFloorTrace &operator=(const FxFloorTrace &) = delete;
    int TraceCount() const { return s_traces.load(); }

private:
    static void Trace(TraceResults *results, const float start[3], const float end[3], const float mins[3],
                      const float maxs[3], int contentMask);
    static float s_floorZ;
    static std::atomic<int> s_traces;
};

// Client entities in the snapshot with an origin and angles, in the client game's world.
class FxFakeEntities {
public:
    FxFakeEntities();
    ~FxFakeEntities();
    FxFakeEntities(const FxFakeEntities &) = delete;
    FxFakeEntities &operator=(const FxFakeEntities &) = delete;
    void Place(int entnum, float x, float y, float z, float yawDegrees = 0.0f);
    // The entity leaves the snapshot.
    void Remove(int entnum);

private:
    CgWorldFixture m_world;
};

// One client frame of the effects at msec with every update batch and the spot light run on the
// calling thread.
void FxTest_RunFrame(int msec);
