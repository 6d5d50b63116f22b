#pragma once
// A player's model instance: the model list (body, held weapon, stowed weapon with its attachment
// models, attached head and gear), rebuilt only when what it is made of changed, and the bones the
// weapons hide. The models and the instance come from the side's bgs hooks, so both sides share it.
#include "bgame/bg_state.h"

struct DObj;
struct DObjModel;

enum : int {
    BG_MAX_PLAYER_MODELS = 32,
};

void BG_UpdatePlayerDObj(int localClient, DObj *dobj, entity_state_t *es, clientinfo_t *ci, int attachFlags);
// The add-weapon-models hook of both sides: the weapon's stowed world model at count with its
// attachment models after it; outIndex gets the weapon model's index. Returns the new count.
int BG_AttachWeaponModels(DObjModel *models, int count, const entity_state_t *es, riotshield_model_t *shield,
                          Weapon weapon, int *outIndex);
int BG_AddWeaponAttachmentModels(Weapon weapon, DObjModel *models, int start, unsigned int defaultBone,
                                 riotshield_model_t *shield, int parentModel, bool skipSlot6);
// The drawn weapon of a player's model list: none on a turret, in a weapons-disabling vehicle's
// front seats and for a corpse.
Weapon BG_GetPlayerModelWeapon(const entity_state_t *es);
