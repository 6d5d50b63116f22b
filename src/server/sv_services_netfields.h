#pragma once
// Server services the delta writers use: the snapshot-profile type of the record being written
// and the per-entity profile print.
struct SnapshotWriteInfo;
struct NetFieldDescriptor;

// Stores the profile data type (0..37) and the archived flag in the write context.
void SV_SetSnapshotProfileType(SnapshotWriteInfo *info, int type, bool archived);
// Reports the bits written for one entity (printed with sv_debugPacketContentsQuick above 0).
void SV_ProfileEntity(int entityType, int number, int bits, bool archived, const NetFieldDescriptor *descriptor);
// Name of a profile data type 0..37.
const char *SV_AnalyzeDataTypeName(int type);
