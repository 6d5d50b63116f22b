#pragma once
// What the effect update meets in tests: a level floor loaded as the collision map for colliding
// elements, and client entities placed by the test that can leave the snapshot.
#include "support/cg_world_fixture.h"

// The collision map while it lives: solid below height z. Load it after the workers have started,
// so that every worker's trace context is made for it.
class FxFloorWorld {
public:
    explicit FxFloorWorld(float z = 0.0f);
    ~FxFloorWorld();
    FxFloorWorld(const FxFloorWorld &) = delete;
    FxFloorWorld &operator=(const FxFloorWorld &) = delete;
    // The main thread's trace stamp, which every world trace on it advances.
    static int MainTraceStamp();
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
