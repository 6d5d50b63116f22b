#pragma once
// Connection diagnostics: the lagometer (frame interpolation offsets and snapshot pings), the
// entity-count, server-bandwidth and kill-camera data graphs. Samples live in 128-entry rings
// indexed by a frame counter and a snapshot counter. Main thread.

struct CgameGlobals;
struct snapshot_t;

enum : int { CG_LAG_SAMPLES = 128 };

struct CgLagSamples {
    int frameCount;
    int frameOffsets[CG_LAG_SAMPLES];
    int snapshotCount;
    int snapshotFlags[CG_LAG_SAMPLES];
    int snapshotPings[CG_LAG_SAMPLES];
    int entityCounts[CG_LAG_SAMPLES][3];
    int bandwidth[CG_LAG_SAMPLES];
    int killcam[CG_LAG_SAMPLES];
};
// The rings and their counters; zero at process start.
extern CgLagSamples cg_lagSamples;

// offset[frame] = game time minus the latest snapshot's time; the frame counter advances.
void CG_PushLagFrameSample(const CgameGlobals *cgameGlob);
// The snapshot's flags and ping, or ping -1 for a dropped snapshot (null); the counter advances.
void CG_PushLagSnapshotSample(const snapshot_t *snapshot);
// Values the snapshot parser stores for the snapshot being read.
void CG_SetLagBandwidthSample(int value);
void CG_SetLagEntityCountSample(int a, int b, int c);
void CG_SetLagKillcamSample(int value);

void CG_DrawLagGraph(int localClientNum);
void CG_DrawEntityCountGraph(int localClientNum);
void CG_DrawBandwidthGraph(int localClientNum);
void CG_DrawKillcamDataGraph(int localClientNum);
