#pragma once
// A client world for the sound occlusion: a floor (the plane z = floor, solid below) and one
// wall, a box of the given bounds. It answers the hinted line test the sound system asks of the
// client world and counts the traces.
struct SndTestWorld {
    float floorZ = -1000.0f;
    float wallMins[3] = {0.0f, 0.0f, 0.0f};
    float wallMaxs[3] = {0.0f, 0.0f, 0.0f};
};

// Installs the world in place of the client's until SndWorld_Remove.
void SndWorld_Install(const SndTestWorld &world);
void SndWorld_Remove();
int SndWorld_TraceCount();
void SndWorld_ResetTraceCount();
