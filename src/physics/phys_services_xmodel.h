#pragma once
// The loose-file loaders of physics presets and constraint sets that loose models call. No
// physics info file is read before the physics integration exists, so both report the name as
// missing.

struct PhysConstraints;
struct PhysPreset;

typedef void *(*PhysInfoAllocFn)(int size);

PhysPreset *PhysPreset_Load(const char *name, PhysInfoAllocFn alloc);
PhysConstraints *PhysConstraints_Load(const char *name, PhysInfoAllocFn alloc);
