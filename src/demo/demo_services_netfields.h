#pragma once
// The field lists of the playing demo's version, which the delta readers use during playback.
struct NetFieldDescriptor;

// Raise Com_Error while no demo plays (a dedicated server plays none).
const NetFieldDescriptor *Demo_GetStateFieldList(int entityType);
const NetFieldDescriptor *Demo_GetFieldList(int fieldType);
