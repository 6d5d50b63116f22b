/*
 * Keeps the server's state of dynamic entities: it activates and links them at start, and takes
 * them out again when damage breaks them. Radius damage runs once per draw type, gathers
 * candidates from the collision world through a box query, narrows them by distance and cone, and
 * passes a falloff damage to the single-entity path. An entity's active flag and its link in the
 * collision world are set and dropped together, and the damage code asserts on that flag.
 */
#include "DynEntity/dynent_server.h"

#include <algorithm>
#include <cmath>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_coll.h"
#include "DynEntity/dynent_dvars.h"
#include "qcommon/cm_local.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"

namespace {

bool DynEnt_HasConstraint(const DynEntityDef *def)
{
    for (int16_t slot : def->physConstraints) {
        if (slot != DYNENT_CONSTRAINT_EMPTY)
            return true;
    }
    return false;
}

// The box around the local bounds turned by the placement and moved to its origin.
void DynEnt_PlacedBounds(const DynEntityDef *def, vec3_t mins, vec3_t maxs)
{
    vec3_t localMins;
    vec3_t localMaxs;
    DynEnt_GetEntityBounds(def, localMins, localMaxs);
    DynEnt_PlacedBox(localMins, localMaxs, def->quat, def->origin, mins, maxs);
}

void DynEntSv_InitEntity(int id, int drawType)
{
    const int collType = DynEntGetServerCollType(drawType);
    const DynEntityDef *def = DynEnt_GetEntityDef(id, drawType);
    DynEntityServer *server = DynEnt_GetServerEntity(id, drawType);
    DynEntityColl *coll = DynEnt_GetEntityColl(collType, id);
    server->flags = DYNENT_SV_ACTIVE;
    server->health = def->health;
    // The sector links are reset before linking, so nothing left from an earlier run is carried
    // into the freshly cleared collision world.
    coll->sector = 0;
    coll->nextEntInSector = 0;
    // Splitscreen culling would drop every even id among the models that are unconstrained and do
    // not start awake. The last test returns false in this program, so the branch is not taken.
    if (drawType == DYNENT_DRAW_MODEL && !(id & 1) && !DynEnt_HasConstraint(def) &&
        !(def->flags & DYNENT_FLAG_START_AWAKE) && DynEntSv_ShouldCullForSplitscreen()) {
        server->flags = 0;
        DynEnt_UnlinkEntity(collType, id);
        return;
    }
    // Models must have an xModel and the other draw type must have none; a mismatch means the id
    // was looked up under the wrong draw type.
    ASSERT(drawType == DYNENT_DRAW_MODEL ? def->xModel != nullptr : def->xModel == nullptr);
    vec3_t mins;
    vec3_t maxs;
    DynEnt_PlacedBounds(def, mins, maxs);
    DynEnt_LinkEntity(collType, id, mins, maxs);
}

int DynEnt_ExplodeMaxEnts()
{
    return Dvar_GetInt(dynEnt_explodeMaxEnts);
}

} // namespace

bool DynEntSv_ShouldCullForSplitscreen()
{
    // This program never plays split screen, so the setting alone culls nothing.
    constexpr bool kSplitscreenPlay = false;
    return kSplitscreenPlay && Dvar_GetBool(dynEnt_shouldCullEntitiesForSplitscreen);
}

void DynEntSv_InitEntities()
{
    for (int drawType = DYNENT_DRAW_MODEL; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        const int collType = DynEntGetServerCollType(drawType);
        // Clearing has to come before the loop, or it would throw away the links the loop makes.
        DynEnt_ClearCollWorld(collType);
        for (int id = 0; id < cm.dynEntCount[collType]; ++id)
            DynEntSv_InitEntity(id, drawType);
    }
}

// The two unnamed vectors are ignored, which is why the radius path can pass nullptr for one of
// them.
void DynEntSv_EntityDamage(int dynEntId, int drawType, const vec3_t, const vec3_t, int damage, bool isRadiusDamage)
{
    ASSERT(dynEntId != DYNENT_ID_INVALID);
    ASSERT_MSG(damage >= 0, "(damage) = %i", damage);
    const DynEntityDef *def = DynEnt_GetEntityDef(dynEntId, drawType);
    if ((isRadiusDamage && (def->flags & DYNENT_FLAG_NO_RADIUS_DAMAGE)) || (def->flags & DYNENT_FLAG_NO_DAMAGE))
        return;
    DynEntityServer *server = DynEnt_GetServerEntity(dynEntId, drawType);
    server->health -= damage;
    // Only the destruct type is protected by its health. At health 50, a hit of 30 leaves 20 and
    // it stays; a second 30 gives -10 and it goes. Other types go on the first hit that gets past
    // the flags above.
    if (def->type == DYNENT_TYPE_DESTRUCT && server->health > 0)
        return;
    ASSERT_MSG(server->flags & DYNENT_SV_ACTIVE, "(dynEntServer->flags & (1 << 0))");
    server->flags &= ~DYNENT_SV_ACTIVE;
    DynEnt_UnlinkEntity(DynEntGetServerCollType(drawType), dynEntId);
}

// The list must have room for DYNENT_MAX_COUNT ids, because the area query may fill that many
// before the limit is applied.
int DynEntSv_GetExplosionEntities(const vec3_t origin, const vec3_t mins, const vec3_t maxs, uint16_t *list,
                                  int drawType)
{
    ASSERT(list);
    const int collType = DynEntGetServerCollType(drawType);
    const int count = DynEntSv_AreaEntities(collType, mins, maxs, DYNENT_EXPLODE_CONTENTS, DYNENT_MAX_COUNT, list);
    const int maxEnts = DynEnt_ExplodeMaxEnts();
    // Within the limit the ids stay in query order; sorting is done only when some must be
    // dropped.
    if (count <= maxEnts)
        return count;
    struct Candidate {
        float distSq;
        uint16_t id;
    };
    Candidate candidates[DYNENT_MAX_COUNT];
    for (int i = 0; i < count; ++i) {
        ASSERT_MSG(DynEnt_GetServerEntity(list[i], drawType)->flags & DYNENT_SV_ACTIVE,
                   "(dynEntServer->flags & (1 << 0))");
        candidates[i] = {DynEnt_EntityDistSq(DynEnt_GetEntityColl(collType, list[i]), origin), list[i]};
    }
    // Nearest first, so the cut keeps the closest entities: with 5 found and a limit of 3, the two
    // farthest are left out. Squared distance gives the same order without a square root.
    std::sort(candidates, candidates + count,
              [](const Candidate &a, const Candidate &b) { return a.distSq < b.distSq; });
    for (int i = 0; i < maxEnts; ++i)
        list[i] = candidates[i].id;
    return maxEnts;
}

void DynEntSv_RadiusDamage(const vec3_t origin, float radius, float coneAngleCos, const vec3_t coneDirection,
                           float innerDamage, float outerDamage)
{
    ASSERT(radius >= 0.0f);
    const float r = radius * Dvar_GetFloat(dynEnt_damageRadiusScale);
    // A zero radius reaches nothing, and leaving here also keeps the falloff below from dividing
    // by zero.
    if (r == 0.0f)
        return;
    // The query box is deliberately wider than the sphere, by the square root of two: r 100
    // searches 141.4 units each way. The distance test in the loop makes the real cut.
    const float reach = r * 1.4142135f;
    const vec3_t mins = {origin[0] - reach, origin[1] - reach, origin[2] - reach};
    const vec3_t maxs = {origin[0] + reach, origin[1] + reach, origin[2] + reach};
    for (int drawType = DYNENT_DRAW_MODEL; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        uint16_t list[DYNENT_MAX_COUNT];
        // The ids are copied to a local list, so unlinking an entity during the loop does not
        // disturb the walk. The entity limit applies to each draw type separately.
        const int count = DynEntSv_GetExplosionEntities(origin, mins, maxs, list, drawType);
        const int collType = DynEntGetServerCollType(drawType);
        for (int i = 0; i < count; ++i) {
            const float distSq = DynEnt_EntityDistSq(DynEnt_GetEntityColl(collType, list[i]), origin);
            // Written as a negated less-than so that a NaN distance is skipped as well.
            if (!(distSq < r * r))
                continue;
            const DynEntityDef *def = DynEnt_GetEntityDef(list[i], drawType);
            if (!DynEnt_IsInCone(def, nullptr, origin, coneAngleCos, coneDirection))
                continue;
            // Damage falls linearly from innerDamage at the origin to outerDamage at the edge.
            // With r 200, distance 100, inner 100 and outer 20 it is 0.5 * 80 + 20 = 60. The cast
            // drops any fraction.
            const int damage =
                static_cast<int>((1.0f - std::sqrt(distSq) / r) * (innerDamage - outerDamage) + outerDamage);
            // Scripts may ask for negative damage: it heals nothing here.
            if (damage < 0)
                continue;
            DynEntSv_EntityDamage(list[i], drawType, def->origin, nullptr, damage, true);
        }
    }
}
