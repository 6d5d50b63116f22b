/*
 * Draws debug boxes for entities at the end of a game frame, as the g_entinfo mode asks.
 * G_DrawEntityInfo reads the mode and the view origin, then passes either one chosen entity or the
 * entities in range to DrawEntity. That function looks up the entinfo callback by the entity's
 * handler index, and the three public drawers have the signature of such a callback. No state is
 * kept between frames.
 */
#include "game/g_entinfo.h"

#include "client/cl_cgame.h"
#include "client/cl_debug.h"
#include "game/actor_debug.h"
#include "game/actor_dvars.h"
#include "game/g_debug_draw.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "qcommon/dvar.h"
#include "clientscript/scr_stringlist.h"
#include "universal/com_vector.h"

#include <cstring>

namespace {

bool IsAllEntsMode(int mode)
{
    return mode == ENTINFO_ALL_LINES || mode == ENTINFO_ALL_GOALS || mode == ENTINFO_SCRIPT_MODELS;
}

void DrawEntity(game_entity_t *ent, const float *view)
{
    if (!ent->r.inuse)
        return;
    // A handler without an entinfo callback draws nothing.
    if (const auto entinfo = entityHandlers[ent->handler].entinfo)
        entinfo(ent, view);
}

constexpr float kSpawnPointColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kItemColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr float kVehicleColor[4] = {0.0f, 0.5f, 1.0f, 1.0f};
// Where a player stands on a spawn point.
constexpr vec3_t kSpawnPointMins = {-15.0f, -15.0f, 0.0f};
constexpr vec3_t kSpawnPointMaxs = {15.0f, 15.0f, 70.0f};

bool IsSpawnPoint(const game_entity_t *ent)
{
    if (!ent->classname)
        return false;
    const char *name = SL_ConvertToString(ent->classname);
    // Matches anywhere in the name. Both tests are needed, because "_uspawn" does not contain
    // "_spawn".
    return std::strstr(name, "_spawn") || std::strstr(name, "_uspawn");
}

void DrawBounds(const game_entity_t *ent, const float *color)
{
    // Only the yaw is passed on, so the box stays upright when the entity pitches or rolls.
    G_DebugBox(ent->r.currentOrigin, ent->r.mins, ent->r.maxs, ent->r.currentAngles[1], color, 1, 0);
}

} // namespace

void G_EntInfo(game_entity_t *ent, const float *)
{
    if (IsSpawnPoint(ent))
        G_DebugBox(ent->r.currentOrigin, kSpawnPointMins, kSpawnPointMaxs, ent->r.currentAngles[1],
                   kSpawnPointColor, 1, 0);
}

void G_ItemEntInfo(game_entity_t *ent, const float *)
{
    DrawBounds(ent, kItemColor);
}

void G_VehicleEntInfo(game_entity_t *ent, const float *viewerOrigin)
{
    G_EntInfo(ent, viewerOrigin);
    DrawBounds(ent, kVehicleColor);
}

// A dedicated server has no view to trace along, so the selected-entity modes draw the entity that
// "ai_debugEntIndex" names.
void G_DrawEntityInfo()
{
    const int mode = Dvar_GetInt(g_entinfo);
    if (mode == ENTINFO_OFF)
        return;
    vec3_t view;
    CL_GetSceneViewOrigin(view);
    if (!IsAllEntsMode(mode)) {
        // An index outside the entities in play, such as a negative one, draws nothing.
        const int selected = Dvar_GetInt(ai_debugEntIndex);
        if (selected >= 0 && selected < level.num_entities)
            DrawEntity(&g_entities[selected], view);
        return;
    }
    const float maxDist = Dvar_GetFloat(g_entinfo_maxdist);
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        // With a limit of 1000, an entity 1000 units away is still drawn. Slots not in use get
        // this far too and are dropped by DrawEntity.
        if (maxDist > 0.0f && Vec3Distance(view, ent->r.currentOrigin) > maxDist)
            continue;
        DrawEntity(ent, view);
    }
}
