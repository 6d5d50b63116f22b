#pragma once
// Damage to the server's destructibles: direct hits, radius damage and burning move pieces
// through their stages, tell script and the vehicle what broke, and send clients every piece's
// stage in a hit event.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "game/g_local.h"

struct DestructibleDef;

enum : int {
    DESTRUCTIBLE_MAX_DAMAGE_DEPTH = 20,
    DESTRUCTIBLE_DAMAGE_RECORD_SLOTS = 32,
    // The excluded piece the entry points pass: no piece has this index's children to spare.
    DESTRUCTIBLE_NO_EXCLUDED_PIECE = 5,
};

// The last damage dealt, for the debug overlay.
struct DestructibleDamageRecord {
    int entNum;
    struct {
        int16_t piece;
        int16_t damage;
    } slots[DESTRUCTIBLE_DAMAGE_RECORD_SLOTS];
};

void Destructible_RegisterDvars();

// Lowers one piece's health and passes the damage on to its children and parent; true when any
// piece changed stage.
bool DamagePiece(game_entity_t *ent, int pieceIndex, int damage, const vec3_t point, const vec3_t dir, int mod,
                 bool propagate, int excludedPiece, game_entity_t *attacker, int depth, Weapon weapon);

// A hit on the entity's model: the damage the entity itself takes (0 when none).
int Destructible_Damage(game_entity_t *target, game_entity_t *attacker, const vec3_t dir, const vec3_t point,
                        int damage, int mod, int modelIndex, unsigned int hitBone, Weapon weapon);

// An explosion near the entity: the damage left for the entity itself.
float Destructible_RadiusDamage(game_entity_t *ent, const vec3_t origin, float maxDamage, float minDamage,
                                float radius, int mod, game_entity_t *attacker, Weapon weapon);

void Destructible_BulletHitEvent(game_entity_t *ent, const vec3_t point, const vec3_t dir, int mod);
void Destructible_ExplosionHitEvent(game_entity_t *ent, const vec3_t point, float radius, int mod);

const DestructibleDamageRecord &Destructible_LastDamage();
// The record starts over for the entity (every slot -1); each piece damaged fills the next free
// slot. The client's own damage to its destructibles keeps the same record.
void Destructible_ResetDamageRecord(int entNum);
void Destructible_RecordDamage(int piece, int damage);

// Damage other than splash stops in the first later stage that only explosions get past (the
// health is lowered to just above it); false when the piece's current stage is such a stage.
// Shared by the server's and the client's pieces.
bool Destructible_ClipToExplosiveOnlyStage(const DestructibleDef *def, int piece, int oldStage, int *health, int mod);
