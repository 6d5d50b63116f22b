#pragma once
// Packet analysis of the snapshot writers: the analysis type of the record being written, the
// quick packet inspection's lines (sv_debugPacketContentsQuick) with the snapshot's bit total,
// and the client archive switch. None of it changes a message.
struct SnapshotWriteInfo;
struct NetFieldDescriptor;

enum : int {
    ANALYZE_DATATYPE_COUNT = 38,
};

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
// The line of one entity's write (bits written, sv_debugPacketContentsQuick above 0, not archived).
void SV_ProfileEntity(int entityType, int number, int bits, bool archived, const NetFieldDescriptor *descriptor);
// The line of one section of a player-state write (sv_debugPacketContentsQuick above 0 outside
// archive writes); its bits join the snapshot's total.
void SV_ProfilePlayerStateSection(const SnapshotWriteInfo *info, PlayerStateSection section, int bits);
// Adds bits to the snapshot's total of the quick packet inspection.
void SV_ProfileAddSnapshotBits(int bits);
// The total since the last take, and a fresh total.
int SV_ProfileTakeSnapshotBits();
// The value of sv_debugPacketContentsQuick (0..2).
int SV_DebugPacketContentsQuick();
// Whether the server keeps the archive of the clients' predictions (sv_clientArchive).
bool SV_IsClientArchiveKept();
// Name of a profile data type 0..37.
const char *SV_AnalyzeDataTypeName(int type);
