#pragma once
// The positions of the tags asked most of player models ("j_head", "j_helmet", "tag_flash"), kept
// per player as offsets from the entity's origin and looked up again only when older than asked.
#include "cgame/cg_local.h"

// The time of the position returned, 0 on failure. Only "j_head", "j_helmet" and "tag_flash" are
// cached; any other tag is a drop error.
int CachedTag_GetTagPos(centity_t *ent, unsigned int tag, vec3_t out, int maxAge, bool force);
int CachedTag_NoCache_GetTagPos(centity_t *ent, unsigned int tag, vec3_t out);
void CG_AllocTagCaches(int localClientNum);
void CG_FreeTagCaches(int localClientNum);
