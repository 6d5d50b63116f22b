#include "game/sentient.h"

#include <cstring>

#include "game/actor.h"
#include "game/g_enthandle.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

sentient_t g_sentients[MAX_SENTIENTS];

enum : int {
    SENTIENT_DEFAULT_VISIBLE_DIST = 8192,
    SENTIENT_MOVE_NOTE_PERIOD = 1000,
    SENTIENT_MOVE_NOTE_STAGGER = 50,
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
