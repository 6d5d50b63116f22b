/*
 * Keeps a table of depths by penetration type and surface type, and steps a bullet past the
 * surface it hit. The load functions run the parse once, guarded by a flag that the clear function
 * resets along with the table. Depth lookups read the table and answer 0 for pairs outside it, so
 * a query made before loading gives 0 as well. The caller hands a depth to
 * BG_AdvanceBulletThroughSurface, which rewrites the bullet's start and ignored entity in place.
 */
#include "bgame/bg_penetration.h"

#include <cstring>

#include "qcommon/cm_traceresults.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/com_configstrings.h"
#include "universal/com_largelocal.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr int kPenetrationKeySize = 256;
// Below this cosine a bullet skims a world surface instead of going through it.
constexpr float kGrazeCosine = 0.125f;
// Equals 1 / 0.125, so at the graze threshold this step joins the depth / cosine step without a
// jump.
constexpr float kGrazeDepthScale = 8.0f;

float s_penetrationDepthTable[PENETRATE_TYPE_COUNT][SURF_TYPE_COUNT];
bool s_penetrationTablesLoaded;

// Slot 0 is null because parsing starts at PENETRATE_TYPE_SMALL; starting at 0 would format a null
// name.
const char *const s_penetrationRowNames[PENETRATE_TYPE_COUNT] = {nullptr, "small", "medium", "large"};

const char *const s_impactTypeNames[] = {
    "default",
    "bullet_small",
    "bullet_large",
    "bullet_ap",
    "bullet_xtreme",
    "shotgun",
    "grenade_bounce",
    "grenade_explode",
    "rifle_grenade",
    "rocket_explode",
    "rocket_explode_xtreme",
    "projectile_dud",
    "mortar_shell",
    "tank_shell",
    "bolt",
    "blade",
};

// The 32 keys "<row>_<surface>" of one row, each read as a float.
void BG_ParsePenetrationRow(const char *text, const char *rowName, float *row)
{
    // The fields hold pointers into keys, so both arrays must stay alive until the parse below
    // returns.
    char keys[SURF_TYPE_COUNT][kPenetrationKeySize];
    cspField_t fields[SURF_TYPE_COUNT];
    for (int i = 0; i < SURF_TYPE_COUNT; ++i) {
        const char *surfaceName = Com_SurfaceTypeToName(i);
        const int length = I_snprintf(keys[i], kPenetrationKeySize, "%s_%s", rowName, surfaceName);
        if (length < 0)
            Com_Error(ERR_DROP,
                      "\x15"
                      "Bullet penetration table param name [%s_%s] is to long.\n",
                      rowName, surfaceName);
        // Offset i * sizeof(float) makes the value for surface i land in row[i].
        fields[i] = {keys[i], static_cast<int32_t>(i * sizeof(float)), CSPFT_FLOAT};
    }
    if (!ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(row), fields, SURF_TYPE_COUNT, text,
                                   CSPFT_NUM_BASE_FIELD_TYPES, nullptr, nullptr))
        Com_Error(ERR_DROP, "\x15" "Error parsing bullet penetration table [%s].\n", text);
}

} // namespace

void BG_LoadPenetrationTables()
{
    if (s_penetrationTablesLoaded)
        return;
    LargeLocal buffer(INFO_STRING_FILE_BUFFER_SIZE);
    const char *text = Com_LoadInfoString("info/bullet_penetration_mp", "bullet penetration table",
                                          "BULLET_PEN_TABLE", static_cast<char *>(buffer.GetBuf()));
    BG_LoadPenetrationTablesFromText(text);
}

void BG_LoadPenetrationTablesFromText(const char *text)
{
    if (s_penetrationTablesLoaded)
        return;
    BG_ParsePenetrationTable(text);
    // Set after the parse, so a parse that is abandoned leaves the next load free to try again.
    s_penetrationTablesLoaded = true;
}

void BG_ParsePenetrationTable(const char *text)
{
    std::memset(s_penetrationDepthTable, 0, sizeof(s_penetrationDepthTable));
    for (int type = PENETRATE_TYPE_SMALL; type < PENETRATE_TYPE_COUNT; ++type)
        BG_ParsePenetrationRow(text, s_penetrationRowNames[type], s_penetrationDepthTable[type]);
}

void BG_ClearPenetrationTables()
{
    std::memset(s_penetrationDepthTable, 0, sizeof(s_penetrationDepthTable));
    s_penetrationTablesLoaded = false;
}

float BG_GetPenetrationDepth(int penetrateType, int surfaceType)
{
    ASSERT(penetrateType != PENETRATE_TYPE_NONE);
    if (penetrateType < 0 || penetrateType >= PENETRATE_TYPE_COUNT)
        return 0.0f;
    if (surfaceType <= SURF_TYPE_DEFAULT || surfaceType >= SURF_TYPE_COUNT)
        return 0.0f;
    return s_penetrationDepthTable[penetrateType][surfaceType];
}

float BG_GetSurfacePenetrationDepth(int penetrateType, int surfaceType)
{
    if (penetrateType <= PENETRATE_TYPE_NONE || penetrateType >= PENETRATE_TYPE_COUNT)
        return 0.0f;
    return BG_GetPenetrationDepth(penetrateType, surfaceType);
}

bool BG_AdvanceBulletThroughSurface(BulletFireParams *bp, const BulletTraceResults *br, float depth)
{
    ASSERT(bp);
    ASSERT(br);
    ASSERT(br->trace.hitType != TRACE_HITTYPE_NONE);
    // Glass and dynamic entities are passed through as the world: their hit id names no entity.
    const int hitEntNum = Trace_GetEntityHitId(&br->trace);
    bp->ignoreEntIndex = hitEntNum;
    // An entity is passed by ignoring its index, so the start can stay at the hit point; without
    // depth it stays there too.
    if (hitEntNum != ENTITYNUM_WORLD || depth <= 0.0f) {
        Vec3Copy(br->hitPos, bp->start);
        return true;
    }
    // The normal faces the incoming bullet, so the negated dot is 1 head-on and near 0 when
    // skimming.
    const float cosine = -Vec3Dot(br->trace.normal, bp->dir);
    if (cosine < kGrazeCosine) {
        Vec3Mad(br->hitPos, depth * kGrazeDepthScale, bp->dir, bp->start);
        return false;
    }
    // Dividing by the cosine turns depth into travel along dir: depth 10 at cosine 0.5 moves 20
    // units.
    Vec3Mad(br->hitPos, depth / cosine, bp->dir, bp->start);
    return true;
}

const char *BG_GetImpactTypeName(int impactType)
{
    constexpr int count = static_cast<int>(sizeof(s_impactTypeNames) / sizeof(s_impactTypeNames[0]));
    // Index 0 and out-of-range values share "default".
    if (impactType < 1 || impactType >= count)
        return s_impactTypeNames[0];
    return s_impactTypeNames[impactType];
}
