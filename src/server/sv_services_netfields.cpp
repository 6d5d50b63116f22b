#include "server/sv_services_netfields.h"

#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg_netfields.h"
#include "universal/assertive.h"

static const char *const s_analyzeDataTypeNames[] = {
    "General Entity", "Player Entity", "Corpse Entity", "Item Entity", "Missle Entity", "Invisible Entity",
    "Script Mover Entity", "Sound Blend Entity", "FX Entity", "Loop FX Entity", "Primary Light Entity",
    "Turret Entity", "Helicopter", "Plane", "Vehicle", "Vehicle Corpse", "Actor", "Actor Spawner", "Actor Corpse",
    "Streamer Hint", "Zbarrier", "Temp Entity", "Archived Entity", "Match State", "Client State", "Player State",
    "Actor State", "Hud Elem", "Baselines", "Glass", "Perf", "Server Cmd", "VOIP Upload", "VOIP Download",
    "Demo Upload", "Client Upload", "Ping", "Packets",
};
static_assert(sizeof(s_analyzeDataTypeNames) / sizeof(s_analyzeDataTypeNames[0]) == 38);

void SV_SetSnapshotProfileType(SnapshotWriteInfo *info, int type, bool archived)
{
    ASSERT(info);
    ASSERT(type >= 0 && type < 38);
    info->profileType = type;
    info->profileArchived = archived;
}

void SV_ProfileEntity(int entityType, int number, int bits, bool archived, const NetFieldDescriptor *descriptor)
{
    // The quick packet inspection is a debug display of the running server, whose dvar the
    // server registers with its snapshot code; until then nothing is shown.
}

void SV_ProfilePlayerStateSection(const SnapshotWriteInfo *info, PlayerStateSection section, int bits)
{
    // Like the entity profile: shown by the running server's snapshot statistics only.
}

void SV_ProfileAddSnapshotBits(int bits)
{
    // The running total belongs to the snapshot statistics of the running server.
}

int SV_DebugPacketContentsQuick()
{
    // Registered by the server's snapshot code; off until then.
    const dvar_t *quick = Dvar_FindVar("sv_debugPacketContentsQuick");
    return quick ? Dvar_GetInt(quick) : 0;
}

bool SV_IsClientArchiveKept()
{
    return sv_clientArchive && Dvar_GetBool(sv_clientArchive);
}

const char *SV_AnalyzeDataTypeName(int type)
{
    if (type < 0 || type >= 38)
        return "";
    return s_analyzeDataTypeNames[type];
}
