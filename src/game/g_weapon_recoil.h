#pragma once
// The recoil of a player's shots on the server: each fire event the movement step raised kicks
// the view by the shared recoil of the weapon, from the client's stored recoil values.
#include <cstdint>

#include "universal/q_shared.h"

struct game_client_t;

// What the server keeps of a client's recoil between shots.
struct WeaponRecoilState {
    float recoilReduction;
    int32_t lastKickTime;
    float gunKick[2]; // pitch, yaw
    vec3_t viewKick;  // the last shot's kick of the view angles
};

// On the fire events (EV_FIRE_WEAPON and its last-shot and left-hand forms, and the mounted
// turret's) turns the client's view by the shot's kick; other events pass unchanged.
void G_ApplyWeaponRecoilEvent(game_client_t *client, int event);
// The same for each event a movement step added since oldEventSequence.
void G_ApplyWeaponRecoilEvents(game_client_t *client, int oldEventSequence);
// The weapon view's gun-kick spring runs on gunKick between shots.
WeaponRecoilState *G_GetWeaponRecoilState(int clientNum);
void G_ClearWeaponRecoilStates();
