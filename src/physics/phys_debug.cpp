#include "physics/phys_debug.h"

#include "bgame/bg_movers.h"
#include "cgame/cg_services_cmd.h"
#include "cgame/cg_services_entities.h"
#include "game/g_heli_flight.h"
#include "game/g_local.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_path.h"

namespace {

enum : int {
    VEHICLE_DEBUG_HEIGHT_LOCK = 4,
    TRACE_TOOL_PATCHES_AND_MOVERS = 10,
    TRACE_TOOL_MOVER_INFOS = 11,
};

const vec4_t kPatchColor = {0.0f, 0.75f, 0.0f, 1.0f};

const unsigned int kRenderMasks[PHYS_DEBUG_RENDER_MASKS] = {
    0xFFFFFFFFu, // "All"
    0x02818011u, // "Player"
    0x00010000u, // "PlayerClip Only"
    0x00000211u, // "Vehicle"
    0x02800491u, // "Helicopter"
    0x02820011u, // "AI Collision"
    0x02809803u, // "AI Sight"
    0x0280E833u, // "Weapon"
    0x01000000u, // "Mantle"
    0x0280EC93u, // "Physics"
    0x00803003u, // "Aim Assist"
    0x00807821u, // "Spawn Visibility"
};

struct PatchDraw {
    const float *origin;
};

void DrawPatchBrush(uint16_t brush, void *context)
{
    if (brush >= cm.info.numBrushes)
        return;
    phys_debug_draw_hull_wire(&cm.info.brushes[brush], static_cast<PatchDraw *>(context)->origin, kPatchColor, true);
}

void DrawHeightLockPatches()
{
    for (int i = 0; i < num_heli_height_lock_patches; ++i) {
        const heli_height_lock_patch_t &patch = heli_height_lock_patches[i];
        if (!patch.enabled || patch.model < 0 || static_cast<uint32_t>(patch.model) >= cm.numSubModels)
            continue;
        const CollisionLeaf &leaf = cm.cmodels[patch.model].leaf;
        if (!leaf.leafBrushNode)
            continue;
        PatchDraw draw = {patch.origin};
        gjk_brush_tree_visit(&cm.info.leafbrushNodes[leaf.leafBrushNode], DrawPatchBrush, &draw);
    }
}

void PrintHistory(const char *label, int index, const PosHistory &history)
{
    Com_Printf(CON_CHANNEL_PHYS, "%s index: %d\n", label, index);
    for (const PosHistorySample &sample : history.samples)
        Com_Printf(CON_CHANNEL_PHYS, "%d (%6.2f,%6.2f,%6.2f)\n", sample.time, sample.origin[0], sample.origin[1],
                   sample.origin[2]);
}

// Every mover's position history, once: the tool switches itself off.
void PrintMoverInfos()
{
    Com_Printf(CON_CHANNEL_PHYS, "\n++++++++++++ MOVER INFOS ++++++++++++\n");
    for (int i = 0; i < level.num_entities; ++i) {
        const game_entity_t *ent = &g_entities[i];
        const PosHistory *history = ent->r.inuse ? BG_FindServerPositionHistory(ent) : nullptr;
        if (history)
            PrintHistory("sv_mover", i, *history);
    }
    Dvar_SetIntFromSource(debug_trace, 0, DVAR_SOURCE_INTERNAL);
}

} // namespace

unsigned int Phys_DebugRenderMaskToContents(int mask)
{
    // The value is console input: past the table it renders everything.
    if (static_cast<unsigned>(mask) >= static_cast<unsigned>(PHYS_DEBUG_RENDER_MASKS))
        return 0xFFFFFFFFu;
    return kRenderMasks[mask];
}

void Phys_DebugTraceTool(int tool, const vec3_t start, const vec3_t end)
{
    if (tool == TRACE_TOOL_PATCHES_AND_MOVERS)
        DrawHeightLockPatches();
    if (tool == TRACE_TOOL_PATCHES_AND_MOVERS || tool == TRACE_TOOL_MOVER_INFOS)
        PrintMoverInfos();
}

void Phys_DebugFrame()
{
    if (g_vehicleDebug && Dvar_GetInt(g_vehicleDebug) == VEHICLE_DEBUG_HEIGHT_LOCK)
        DrawHeightLockPatches();
    // The view's displays and tools need the client game's view.
    vec3_t start;
    vec3_t forward;
    if (!CG_GetLocalClientGlobals(0) || !CG_GetViewOriginAndForward(0, start, forward))
        return;
    vec3_t end;
    Vec3Mad(start, static_cast<float>(PHYS_DEBUG_TRACE_LENGTH), forward, end);
    if (debug_trace && Dvar_GetInt(debug_trace))
        Phys_DebugTraceTool(Dvar_GetInt(debug_trace), start, end);
}
