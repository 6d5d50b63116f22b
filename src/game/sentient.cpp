#include "game/sentient.h"

#include <cstring>

#include "game/actor.h"
#include "game/g_enthandle.h"
#include "game/path_claims.h"
#include "game/path_query.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

sentient_t g_sentients[MAX_SENTIENTS];

enum : int {
    SENTIENT_DEFAULT_VISIBLE_DIST = 8192,
    SENTIENT_MOVE_NOTE_PERIOD = 1000,
    SENTIENT_MOVE_NOTE_STAGGER = 50,
    SENTIENT_GIVE_UP_TIME = 5000,
    SENTIENT_PLAYER_NODE_RECHECK_SQ = 100 * 100,
};

constexpr float ACTOR_EYE_HEIGHT = 64.0f;

sentient_t *G_GetSentients()
{
    return g_sentients;
}

void Sentient_InitAll()
{
    for (sentient_t &sentient : g_sentients)
        sentient.inuse = 0;
}

sentient_t *Sentient_Alloc(game_entity_t *ent)
{
    ASSERT(ent->r.inuse);
    for (sentient_t &sentient : g_sentients) {
        if (sentient.inuse)
            continue;
        std::memset(&sentient, 0, sizeof(sentient));
        sentient.ent = ent;
        sentient.inuse = 1;
        sentient.eTeam = SENTIENT_TEAM_SPECTATOR;
        sentient.maxVisibleDist = SENTIENT_DEFAULT_VISIBLE_DIST;
        sentient.attackerAccuracy = 1.0f;
        Vec3Copy(ent->r.currentOrigin, sentient.spawnOrigin);
        ent->sentient = &sentient;
        return &sentient;
    }
    Com_DPrintf(CON_CHANNEL_SERVER, "Sentient allocation failed\n");
    return nullptr;
}

void Sentient_SetEnemy(sentient_t *self, game_entity_t *enemy)
{
    if (self->targetEnt.isDefined()) {
        if (sentient_t *old = self->targetEnt.ent()->sentient)
            --old->attackerCount;
    }
    self->targetEnt.setEnt(enemy);
    if (enemy && enemy->sentient)
        ++enemy->sentient->attackerCount;
}

void Sentient_Dissociate(sentient_t *sentient)
{
    Sentient_SetEnemy(sentient, nullptr);
    if (sentient->pClaimedNode && sentient->pClaimedNode->dynamic.pOwner == sentient)
        Path_RelinquishNodeNow(sentient);
    sentient->pClaimedNode = nullptr;
    sentient->eTeam = SENTIENT_TEAM_SPECTATOR;
    const int entnum = sentient->ent->s.number;
    for (sentient_t &other : g_sentients) {
        if (!other.inuse || &other == sentient)
            continue;
        for (int32_t &remembered : other.rememberedEntities) {
            if (remembered == entnum)
                remembered = 0;
        }
        if (other.ent && other.ent->actor)
            Actor_ClearSentientInfo(other.ent->actor, sentient);
    }
}

void Sentient_Free(sentient_t *sentient)
{
    ASSERT(sentient >= g_sentients && sentient < g_sentients + MAX_SENTIENTS);
    ASSERT(sentient->inuse);
    game_entity_t *ent = sentient->ent;
    ASSERT(!ent->actor);
    Actor_ClearPileUpsOn(ent);
    Sentient_Dissociate(sentient);
    ent->sentient = nullptr;
    sentient->scriptOwner.setEnt(nullptr);
    sentient->lastAttacker.setEnt(nullptr);
    sentient->syncedMeleeTarget.setEnt(nullptr);
    sentient->scriptTargetEnt.setEnt(nullptr);
    EntHandle_FreeSentient(sentient);
    std::memset(sentient, 0xF0, sizeof(*sentient));
    sentient->inuse = 0;
}

bool Sentient_NoteMoved(sentient_t *self, bool moved)
{
    if (moved)
        self->bForceNearestNodeCheck = 1;
    if (!self->bForceNearestNodeCheck)
        return false;
    const int phase = (self->ent->s.number * SENTIENT_MOVE_NOTE_STAGGER) % SENTIENT_MOVE_NOTE_PERIOD;
    if ((level.time % SENTIENT_MOVE_NOTE_PERIOD) / SENTIENT_MOVE_NOTE_STAGGER != phase / SENTIENT_MOVE_NOTE_STAGGER)
        return false;
    self->bForceNearestNodeCheck = 0;
    return true;
}

void Sentient_InvalidateNearestNode(sentient_t *self)
{
    self->bNearestNodeValid = 0;
}

void Sentient_GetEyePosition(const sentient_t *sentient, vec3_t out)
{
    const game_entity_t *ent = sentient->ent;
    ASSERT(ent->actor || ent->client || ent->vehicle);
    Vec3Copy(ent->r.currentOrigin, out);
    if (ent->actor) {
        out[2] += ACTOR_EYE_HEIGHT;
    } else if (ent->client) {
        Vec3Copy(ent->client->ps.origin, out);
        out[2] += ent->client->ps.viewHeightCurrent;
    } else {
        out[2] += (ent->r.mins[2] + ent->r.maxs[2]) * 0.5f;
    }
}

void Sentient_SetTeam(sentient_t *sentient, int team)
{
    ASSERT(team >= 0 && team < TEAM_NUM_TEAMS);
    sentient->eTeam = team;
}

static bool Sentient_OnTeams(const sentient_t *sentient, int teamMask)
{
    return sentient->inuse && (!sentient->eTeam || (teamMask & (1 << sentient->eTeam)));
}

sentient_t *Sentient_NextOnTeams(sentient_t *prev, int teamMask)
{
    for (sentient_t *s = prev ? prev + 1 : g_sentients; s < g_sentients + MAX_SENTIENTS; ++s) {
        if (Sentient_OnTeams(s, teamMask))
            return s;
    }
    return nullptr;
}

sentient_t *Sentient_FirstOnTeams(int teamMask)
{
    return Sentient_NextOnTeams(nullptr, teamMask);
}

void Sentient_ClaimNode(sentient_t *self, path_node_t *node)
{
    if (node == self->pClaimedNode)
        return;
    self->pPrevClaimedNode = self->pClaimedNode;
    if (self->pClaimedNode)
        Path_RelinquishNodeNow(self);
    if (!node)
        return;
    if ((node->constant.spawnflags & PNF_PRIORITY) && node->dynamic.iFreeTime >= level.time)
        Path_ClaimNode(node, self);
    else
        Path_AssignNode(node, self);
}

void Sentient_GiveUpNode(sentient_t *self, path_node_t *node)
{
    ASSERT(node == self->pClaimedNode);
    Path_MarkNodeInvalidForTeam(node, self->eTeam, SENTIENT_GIVE_UP_TIME);
    ASSERT(!Path_IsNodeClaimedBy(node, self));
}

void Sentient_TakeClaimedNode(sentient_t *self, const sentient_t *other)
{
    ASSERT(other->ent && other->ent->actor);
    if (other->pClaimedNode)
        Path_ClaimNode(other->pClaimedNode, self);
}

// The candidate nearest in 3-D to the point: the fallback when none could be reached.
static path_node_t *Sentient_NearestCandidate(const vec3_t point, const path_query_result_t *candidates, int count)
{
    path_node_t *nearest = nullptr;
    float nearestSq = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float *o = candidates[i].node->constant.origin;
        const float distSq = (o[0] - point[0]) * (o[0] - point[0]) + (o[1] - point[1]) * (o[1] - point[1]) +
                             (o[2] - point[2]) * (o[2] - point[2]);
        if (!nearest || distSq < nearestSq) {
            nearest = candidates[i].node;
            nearestSq = distSq;
        }
    }
    return nearest;
}

// One search: the node found (bad 0), else the nearest candidate (bad 1); false without candidates.
static bool Sentient_SearchNearestNode(sentient_t *self, const vec3_t origin, float radius)
{
    const path_nearest_params_t params = {-2, radius, false, ENTITYNUM_NONE, 0.0f, 0.0f, 0};
    int count = 0;
    if (path_node_t *node = Path_NearestNode(origin, g_nearestNodes, PATH_NEAREST_NODES, params, &count)) {
        self->pNearestNode = node;
        self->bNearestNodeBad = 0;
        return true;
    }
    if (!count)
        return false;
    self->pNearestNode = Sentient_NearestCandidate(origin, g_nearestNodes, count);
    self->bNearestNodeBad = 1;
    return true;
}

path_node_t *Sentient_NearestNode(sentient_t *self)
{
    const float *origin = self->ent->r.currentOrigin;
    if (self->bNearestNodeValid && self->ent->client) {
        const float dx = origin[0] - self->vNearestNodeCheckPos[0];
        const float dy = origin[1] - self->vNearestNodeCheckPos[1];
        const float dz = origin[2] - self->vNearestNodeCheckPos[2];
        if (dx * dx + dy * dy + dz * dz > static_cast<float>(SENTIENT_PLAYER_NODE_RECHECK_SQ)) {
            self->bNearestNodeValid = 0;
            self->pNearestNode = nullptr;
        }
    }
    if (self->bNearestNodeValid)
        return self->pNearestNode;
    if (!Sentient_SearchNearestNode(self, origin, 192.0f)) {
        self->bNearestNodeBad = 1;
        if (self->ent->client)
            Sentient_SearchNearestNode(self, origin, 512.0f);
    }
    self->bNearestNodeValid = 1;
    Vec3Copy(origin, self->vNearestNodeCheckPos);
    return self->pNearestNode;
}
