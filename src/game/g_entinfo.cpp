#include "game/g_entinfo.h"

#include "client/cl_cgame.h"
#include "client/cl_debug.h"
#include "game/actor_debug.h"
#include "game/actor_dvars.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"

namespace {

bool IsAllEntsMode(int mode)
{
    return mode == ENTINFO_ALL_LINES || mode == ENTINFO_ALL_GOALS || mode == ENTINFO_SCRIPT_MODELS;
}

void DrawEntity(game_entity_t *ent, const float *view)
{
    if (!ent->r.inuse)
        return;
    if (const auto entinfo = entityHandlers[ent->handler].entinfo)
        entinfo(ent, view);
}

} // namespace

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
        const int selected = Dvar_GetInt(ai_debugEntIndex);
        if (selected >= 0 && selected < level.num_entities)
            DrawEntity(&g_entities[selected], view);
        return;
    }
    const float maxDist = Dvar_GetFloat(g_entinfo_maxdist);
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (maxDist > 0.0f && Vec3Distance(view, ent->r.currentOrigin) > maxDist)
            continue;
        DrawEntity(ent, view);
    }
}
