#pragma once
// Sentients: the part of a player, an actor or a vehicle that AI reasons about. One record of the
// level's pool of 72 per such entity, pointing back at it.
#include <cstdint>

#include "game/g_local.h"

struct path_node_t;

enum : int {
    SENTIENT_TEAM_SPECTATOR = 9,
    SENTIENT_REMEMBERED_ENTITIES = 4,
};

struct sentient_t {
    game_entity_t *ent;
    int32_t eTeam;
    EntHandle scriptOwner;
    int32_t iThreatBias;
    int32_t iThreatBiasGroupIndex;
    uint8_t bIgnoreMe;
    uint8_t bIgnoreAll;
    uint8_t bIgnoreForFriendlyFire;
    uint8_t bForceNearestNodeCheck;
    vec3_t spawnOrigin;
    float maxVisibleDist;
    float surprisedByMeDistSq;
    int32_t iEnemyNotifyTime;
    int32_t attackerCount;
    EntHandle lastAttacker;
    EntHandle syncedMeleeTarget;
    EntHandle targetEnt;
    EntHandle scriptTargetEnt;
    uint16_t scriptTargetTag;
    float entityTargetThreat;
    int32_t rememberedEntities[SENTIENT_REMEMBERED_ENTITIES];
    float attackerAccuracy;
    uint8_t bIgnoreRandomBulletDamage;
    uint8_t turretInvulnerability;
    path_node_t *pClaimedNode;
    path_node_t *pPrevClaimedNode;
    path_node_t *pNearestNode;
    uint8_t bNearestNodeValid;
    uint8_t bNearestNodeBad;
    vec3_t vNearestNodeCheckPos;
    uint8_t inuse;
    int32_t iNextFacingCheckTime;
    uint8_t inMeleeCharge;
    vec3_t vThinkOrigin; // the owner's origin at its last think: whether it moved
};

extern sentient_t g_sentients[MAX_SENTIENTS];

// The level's pool, handed to level.sentients at game start.
sentient_t *G_GetSentients();

// Map start: every record free.
void Sentient_InitAll();
// The first free record, bound to the entity (team spectator); null, printed, when all are in use.
sentient_t *Sentient_Alloc(game_entity_t *ent);
// Gives the record back: the actors' pile-ups on its entity, its enemy and claim, the handles it
// holds and the others' view of it.
void Sentient_Free(sentient_t *sentient);
// Takes the sentient out of every other sentient's view: enemy dropped, claim released, team 9.
void Sentient_Dissociate(sentient_t *sentient);
// The sentient's enemy: set, or dropped with null.
void Sentient_SetEnemy(sentient_t *self, game_entity_t *enemy);
// Whether the entity moved since the last call; true once a second (staggered by entity number)
// after a move, so that the caller drops the cached nearest node.
bool Sentient_NoteMoved(sentient_t *self, bool moved);
void Sentient_InvalidateNearestNode(sentient_t *self);
// Where the sentient sees from: an actor's eyes, a player's view, the middle of a vehicle's box.
void Sentient_GetEyePosition(const sentient_t *sentient, vec3_t out);
// The team the sentient sees and is seen as (0..9).
void Sentient_SetTeam(sentient_t *sentient, int team);
// The sentient's iteration by team mask (bit t for team t; team 0 always matches).
sentient_t *Sentient_FirstOnTeams(int teamMask);
sentient_t *Sentient_NextOnTeams(sentient_t *prev, int teamMask);

// Holds the node (none: gives the held one up at once); the previous one is remembered.
void Sentient_ClaimNode(sentient_t *self, path_node_t *node);
// Leaves the held node, marking it invalid for the sentient's team for five seconds.
void Sentient_GiveUpNode(sentient_t *self, path_node_t *node);
// Takes over the node that the other (an actor) holds.
void Sentient_TakeClaimedNode(sentient_t *self, const sentient_t *other);
// The cached node nearest to the sentient, searched again when invalid (or a player moved 100 units).
path_node_t *Sentient_NearestNode(sentient_t *self);
