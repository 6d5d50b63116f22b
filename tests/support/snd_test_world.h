#pragma once
// A client world for the sound occlusion: a floor (solid below z = floor) and one wall, a box of
// the given bounds, loaded as the client's collision map while installed.
struct SndTestWorld {
    float floorZ = -1000.0f;
    float wallMins[3] = {0.0f, 0.0f, 0.0f};
    float wallMaxs[3] = {0.0f, 0.0f, 0.0f};
};

// Loads the world as the map until SndWorld_Remove (or the next install).
void SndWorld_Install(const SndTestWorld &world);
void SndWorld_Remove();
