#pragma once
// Server services the delta writers use: the snapshot-profile type of the record being written,
// the quick packet inspection of the snapshot statistics and the client archive switch.
struct SnapshotWriteInfo;
struct NetFieldDescriptor;

// The player-state sections whose bits the snapshot statistics report.
enum PlayerStateSection : int {
    PS_SECTION_FIELDS = 0,
    PS_SECTION_STATS = 1,
    PS_SECTION_WEAPONS = 2,
    PS_SECTION_AMMO = 3,
    PS_SECTION_AMMOCLIP = 4,
    PS_SECTION_OBJECTIVES = 5,
    PS_SECTION_HUDELEMS = 6,
};

// Stores the profile data type (0..37) and the archived flag in the write context.
void SV_SetSnapshotProfileType(SnapshotWriteInfo *info, int type, bool archived);
// Reports the bits written for one entity (printed with sv_debugPacketContentsQuick above 0).
void SV_ProfileEntity(int entityType, int number, int bits, bool archived, const NetFieldDescriptor *descriptor);
// Reports the bits of one section of a player-state write (printed with
// sv_debugPacketContentsQuick above 0 outside archive writes).
void SV_ProfilePlayerStateSection(const SnapshotWriteInfo *info, PlayerStateSection section, int bits);
// Adds bits to the running total of the quick packet inspection.
void SV_ProfileAddSnapshotBits(int bits);
// The value of sv_debugPacketContentsQuick (0..2).
int SV_DebugPacketContentsQuick();
// Whether the server keeps the archive of the clients' predictions (sv_clientArchive).
bool SV_IsClientArchiveKept();
// Name of a profile data type 0..37.
const char *SV_AnalyzeDataTypeName(int type);
