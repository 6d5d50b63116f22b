#pragma once
// The riot shield on the server: planting the carried shield (it becomes a dropped shield item
// under the planted cover only its owner sees), the shield model on the player's hand or back,
// and the test for a planted shield.
struct game_entity_t;

enum : int {
    // Set in the player state's otherFlags while the player carries a shield model.
    OTHER_FLAG_RIOTSHIELD = 0x80,
};

// A script mover flagged as a planted shield.
bool G_EntityIsDeployedRiotshield(const game_entity_t *ent);
// Turns the owner's shield in hand into the item lying under the planted shield entity; the
// item, or null when the owner has no shield in hand.
game_entity_t *G_DeployRiotShield(game_entity_t *owner, game_entity_t *shield);
// Re-attaches the shield model that matches the player's weapons: carried on the left hand when in
// hand, else stowed on the back when held; the tag used, 0 without a shield.
unsigned int G_RefreshRiotShieldAttachment(game_entity_t *player);
