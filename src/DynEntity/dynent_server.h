#pragma once
// The server's dynamic entities: each map-placed one stays at its placement in the two server
// collision worlds while it is active, so that traces stop at it; bullets and explosions count
// down its health, and the server takes it out of its collision once the clients would knock it
// away or destroy it. The server never simulates, moves or re-activates one.
#include "universal/q_shared.h"

enum : int {
    DYNENT_EXPLODE_CONTENTS = 0x802011,
};

void DynEntSv_InitEntities();
bool DynEntSv_ShouldCullForSplitscreen();
void DynEntSv_EntityDamage(int dynEntId, int drawType, const vec3_t hitPos, const vec3_t hitDir, int damage,
                           bool isRadiusDamage);
void DynEntSv_RadiusDamage(const vec3_t origin, float radius, float coneAngleCos, const vec3_t coneDirection,
                           float innerDamage, float outerDamage);
// The linked entities of a draw type in the box, the nearest "dynEnt_explodeMaxEnts" when more;
// list holds DYNENT_MAX_COUNT ids.
int DynEntSv_GetExplosionEntities(const vec3_t origin, const vec3_t mins, const vec3_t maxs, uint16_t *list,
                                  int drawType);
