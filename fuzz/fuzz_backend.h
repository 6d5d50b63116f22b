#pragma once
// The back end over the null device, for targets whose use draws: renderer dvars registered,
// materials read from the run-time registry, a 640x480 frame buffer and the frame's dynamic
// vertex and index buffers in the given frame data.
struct GfxBackEndData;
struct Material;

void Fuzz_StartNullBackEnd(GfxBackEndData *data);
// An unlit material of one pass, found by its name from then on.
Material *Fuzz_AddUnlitMaterial(const char *name);
