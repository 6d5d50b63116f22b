/*
 * Turns the bit counts that the snapshot writers report into quick-print lines, and leaves the
 * messages themselves alone. Entity lines show a number, a type and the field table's name, while
 * player-state sections print their size and also add it to one running total.
 * SV_ProfileTakeSnapshotBits hands that total out and starts the next count at 0. Archive writes
 * print nothing and add nothing through these two paths.
 */
#include "server/sv_snapshot_profile.h"

#include "cgame/cg_quickprint.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg_netfields.h"
#include "qcommon/net_fields.h"
#include "universal/assertive.h"

// Indexed directly by the type number, so a new type needs its name at the matching position as
// well as a higher count.
static const char *const s_analyzeDataTypeNames[] = {
    "General Entity", "Player Entity", "Corpse Entity", "Item Entity", "Missle Entity", "Invisible Entity",
    "Script Mover Entity", "Sound Blend Entity", "FX Entity", "Loop FX Entity", "Primary Light Entity",
    "Turret Entity", "Helicopter", "Plane", "Vehicle", "Vehicle Corpse", "Actor", "Actor Spawner", "Actor Corpse",
    "Streamer Hint", "Zbarrier", "Temp Entity", "Archived Entity", "Match State", "Client State", "Player State",
    "Actor State", "Hud Elem", "Baselines", "Glass", "Perf", "Server Cmd", "VOIP Upload", "VOIP Download",
    "Demo Upload", "Client Upload", "Ping", "Packets",
};
static_assert(sizeof(s_analyzeDataTypeNames) / sizeof(s_analyzeDataTypeNames[0]) == ANALYZE_DATATYPE_COUNT);

// The lines of the player-state sections, in PlayerStateSection order.
static const char *const s_sectionFormats[] = {
    "PlayerState delta fields %i bits\n",    "PlayerState delta stats %i bits\n",
    "PlayerState delta weapons %i bits\n",   "PlayerState delta pool ammo %i bits\n",
    "PlayerState delta clip ammo %i bits\n", "Objectives %d bits\n",
    "Hudelems Total %d bits\n",
};
// A new last section without its format line stops the build here instead of reading past the
// table.
static_assert(sizeof(s_sectionFormats) / sizeof(s_sectionFormats[0]) == PS_SECTION_HUDELEMS + 1);

static int s_snapshotBits;

void SV_SetSnapshotProfileType(SnapshotWriteInfo *info, int type, bool archived)
{
    ASSERT(info);
    ASSERT(type >= 0 && type < ANALYZE_DATATYPE_COUNT);
    info->profileType = type;
    info->profileArchived = archived;
}

void SV_ProfileEntity(int entityType, int number, int bits, bool archived, const NetFieldDescriptor *descriptor)
{
    // An entity that took no bits gets no line.
    if (!bits || archived || SV_DebugPacketContentsQuick() <= 0)
        return;
    QuickPrint_Printf("Entity %d '%s':%d %s\n", number, SV_AnalyzeDataTypeName(entityType), entityType,
                      descriptor && descriptor->name ? descriptor->name : "");
}

void SV_ProfilePlayerStateSection(const SnapshotWriteInfo *info, PlayerStateSection section, int bits)
{
    ASSERT(section >= PS_SECTION_FIELDS && section <= PS_SECTION_HUDELEMS);
    if (info->archived || SV_DebugPacketContentsQuick() <= 0)
        return;
    QuickPrint_Printf(s_sectionFormats[section], bits);
    SV_ProfileAddSnapshotBits(bits);
}

void SV_ProfileAddSnapshotBits(int bits)
{
    s_snapshotBits += bits;
}

int SV_ProfileTakeSnapshotBits()
{
    const int bits = s_snapshotBits;
    s_snapshotBits = 0;
    return bits;
}

int SV_DebugPacketContentsQuick()
{
    // The static lookup is kept between calls. A dvar that is not found reads as 0, which switches
    // the lines off.
    static DvarLookup s_quick{"sv_debugPacketContentsQuick"};
    const dvar_t *quick = Dvar_FindCached(&s_quick);
    return quick ? Dvar_GetInt(quick) : 0;
}

bool SV_IsClientArchiveKept()
{
    // The pointer test covers a dvar that does not exist yet: the archive then counts as not kept.
    return sv_clientArchive && Dvar_GetBool(sv_clientArchive);
}

const char *SV_AnalyzeDataTypeName(int type)
{
    if (type < 0 || type >= ANALYZE_DATATYPE_COUNT)
        return "";
    return s_analyzeDataTypeNames[type];
}
