/*
 * Turns the server's target strings into per-client records and hands the live table out
 * read-only. One routine parses a single string into the slot its index selects, and another runs
 * it over the whole range. The table begins zeroed, where entity number 0 looks like a real
 * target, so clear it or parse the full range before reading it.
 */
#include "cgame_mp/cg_vehicle_hud.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "client/cl_gamestate.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "universal/q_shared.h"
#include "universal/info_string.h"

namespace {

CgTarget s_targets[MAX_LOCAL_CLIENTS][MAX_TARGETS];

// An empty value takes the fallback, while text that is not a number becomes 0.
int IntOr(const char *value, int fallback)
{
    return value[0] ? std::atoi(value) : fallback;
}

// Three finite floats, or (0, 0, 0).
void ParseOffset(const char *value, float *offset)
{
    offset[0] = offset[1] = offset[2] = 0.0f;
    // Read into a scratch array first, so a short or non-finite value such as "1 2" leaves no
    // half-written offset.
    float read[3];
    if (std::sscanf(value, "%f %f %f", &read[0], &read[1], &read[2]) != 3)
        return;
    for (const float v : read) {
        if (!std::isfinite(v))
            return;
    }
    offset[0] = read[0];
    offset[1] = read[1];
    offset[2] = read[2];
}

} // namespace

int CG_ParseTargetConfigString(int localClientNum, int configStringIndex)
{
    // The slot is the distance from the first target string: config string 365 fills slot 5.
    const int targetIndex = configStringIndex - CG_TARGET_CONFIG_STRINGS;
    if (targetIndex < 0 || targetIndex >= MAX_TARGETS) {
        Com_Error(ERR_DROP, "targetIndex doesn't index MAX_TARGETS\n\t%i not in [0, %i)", targetIndex, MAX_TARGETS);
        return 0;
    }
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return 0;
    CgTarget &target = s_targets[localClientNum][targetIndex];
    char text[1024];
    CL_GetConfigString(configStringIndex, text, sizeof(text));
    if (!text[0]) {
        // An empty string frees the slot by its entity number alone. The other fields keep their
        // last values, and the flags returned are those.
        target.entityNum = ENTITYNUM_NONE;
        return target.flags;
    }
    // Entity numbers from the server outside the entities count as no target.
    const int entity = IntOr(Info_ValueForKey(text, "ent"), ENTITYNUM_NONE);
    target.entityNum = entity >= 0 && entity < ENTITYNUM_NONE ? entity : ENTITYNUM_NONE;
    ParseOffset(Info_ValueForKey(text, "offs"), target.offset);
    target.materialIndex = IntOr(Info_ValueForKey(text, "mat"), -1);
    target.offscreenMaterialIndex = IntOr(Info_ValueForKey(text, "offmat"), -1);
    target.flags = IntOr(Info_ValueForKey(text, "flags"), 0);
    return target.flags;
}

void CG_ParseAllTargetConfigStrings(int localClientNum)
{
    for (int i = 0; i < MAX_TARGETS; ++i)
        CG_ParseTargetConfigString(localClientNum, CG_TARGET_CONFIG_STRINGS + i);
}

const CgTarget *CG_GetTargets(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return nullptr;
    return s_targets[localClientNum];
}

void CG_ClearTargets(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    for (CgTarget &target : s_targets[localClientNum])
        target = {ENTITYNUM_NONE, {0.0f, 0.0f, 0.0f}, -1, -1, 0};
}
