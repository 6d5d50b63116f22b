#include "server/sv_services_world.h"

#include "game/g_local.h"

svEntity_t sv_svEntities[MAX_GENTITIES];
SvGameEntityLinkFields sv_gameEntityLinkFields[MAX_GENTITIES];

void SV_LinkEntity(game_entity_t *ent)
{
    for (int i = 0; i < 3; ++i) {
        ent->r.absmin[i] = ent->r.currentOrigin[i] + ent->r.mins[i];
        ent->r.absmax[i] = ent->r.currentOrigin[i] + ent->r.maxs[i];
    }
    ent->r.linked = 1;
}

void SV_UnlinkEntity(game_entity_t *ent)
{
    ent->r.linked = 0;
}

bool SV_EntityHasClipModel(const game_entity_t *ent)
{
    return false;
}

bool SV_EntityClipModelTouchesBox(const vec3_t mins, const vec3_t maxs, const game_entity_t *ent)
{
    return false;
}
