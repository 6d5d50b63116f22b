#include "game/actor_senses.h"

#include "game/actor.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"

namespace {

constexpr int ACTOR_SIGHT_CONTENTS = 0x2821011;

} // namespace

bool Actor_CanSeePointFrom(actor_t *self, const vec3_t from, const vec3_t target, float maxDistSq, int)
{
    const float distSq = Vec3DistanceSq(from, target);
    if ((maxDistSq != 0.0f && distSq > maxDistSq) || distSq > self->sight.maxsightdistsqrd)
        return false;
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, ACTOR_SIGHT_CONTENTS);
    IgnoreEntity pass;
    SV_SetupTracePassEntity(&pass, self->ent->s.number);
    params.ignoreEntity = &pass;
    int hit = 0;
    SV_SightTracePoint(&hit, from, target, &params);
    return !hit;
}
