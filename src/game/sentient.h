#pragma once
// Sentients: the part of a player, an actor or a vehicle that AI reasons about. One record of the
// level's pool of 72 per such entity, pointing back at it.
#include <cstdint>

#include "game/g_local.h"

struct path_node_t;
struct path_hull_t;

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
    int32_t meleeAttackSpots[4]; // the dogs holding the attack spots around it (entity numbers, 0 free)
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
// Its owner died: enemy dropped, claim released, and the others forget it (its team is kept).
void Sentient_Died(sentient_t *sentient);
// The sentient's enemy: set, or dropped with null; the attacker counts follow. With notify the
// delayed enemy event goes out when due and the entity gets "enemy"; with remember an actor
// dropping its enemy looks at its threats again at once. The new enemy's entity number (1023
// for none).
int Sentient_SetEnemy(sentient_t *self, game_entity_t *enemy, bool notify = false, bool remember = false);
// The entity scripts want the sentient to target, with its weight against the threats (0..1) and
// a tag to aim at (a script string, 0 for none); at weight 1 it becomes the enemy at once.
void Sentient_SetScriptTarget(sentient_t *self, game_entity_t *target, float weight, unsigned int tag);
// The scripted target dropped, and the enemy with it when that is the one.
void Sentient_ClearScriptTarget(sentient_t *self);
// The other sentient left play (it is a spectator now): self forgets it.
void Sentient_OtherRemoved(sentient_t *self, const sentient_t *other, int otherOldTeam);
// Whether the cached nearest node should be searched again: checked once a second (staggered by
// entity number), then due when a check was asked for (force asks), or the cache has no node or
// one without a connected link.
bool Sentient_NearestNodeCheckDue(sentient_t *self, bool force);
void Sentient_InvalidateNearestNode(sentient_t *self);
// Where the sentient sees from: an actor's eyes, a player's view, the middle of a vehicle's box.
void Sentient_GetEyePosition(const sentient_t *sentient, vec3_t out);
void Sentient_GetOrigin(const sentient_t *sentient, vec3_t out);
// The middle of the body: 24 above an actor's origin, 35 above a player's, a vehicle's box middle.
void Sentient_GetCenter(const sentient_t *sentient, vec3_t out);
// The head: an actor's eyes, a vehicle's origin, a player's eyes.
void Sentient_GetHeadPosition(const sentient_t *sentient, vec3_t out);
// Where others aim at and hear the sentient: an actor's eyes, 0.7 of a player's view height above
// its origin, a vehicle's eye position.
void Sentient_GetAimPoint(const sentient_t *sentient, vec3_t out);
void Sentient_GetVelocity(const sentient_t *sentient, vec3_t out);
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
// At most every 2.45 s: the free cover nodes close in front of the held node that face it are
// kept from the sentient's team for 2.5 s.
void Sentient_UpdateClaimedNodeFacing(sentient_t *self);
// The cached node nearest to the sentient, searched again when invalid (or a player moved 100 units).
path_node_t *Sentient_NearestNode(sentient_t *self);
// With a hull that has flags set, the node nearest to the entity inside it (uncached).
path_node_t *Sentient_NearestNodeInHull(sentient_t *self, const path_hull_t *hull);
