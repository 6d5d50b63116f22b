/*
 * Hands threats over as plain records in an array the caller owns, and splits a grenade throw into
 * a start call, Bot_ThrowGrenade, and a follow-up call, Bot_UpdateGrenadeThrow, joined by state
 * kept in the bot.
 */
#pragma once
// Bot senses and the physical side of their combat: the sorted enemies in front of a bot, sight
// checks, predicted positions, the view-kick spring and aimed grenade tosses.
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_user_cmd.h"
#include "universal/q_shared.h"

struct bot_t;
struct game_entity_t;
struct server_client_t;

enum : int {
    // Bot_GetThreats cuts a larger max down to this.
    BOT_MAX_THREATS = 1024,
};

struct bot_threat_t {
    game_entity_t *ent;
    // The view's forward vector dotted with the horizontal direction to ent: 1 is dead ahead with
    // a level view, 0 to the side, negative behind.
    float facing;
    // Squared 3D distance, so 55 units reads as 3025.
    float distSq;
};

int Bot_GetThreats(bot_t *bot, float threshold, bot_threat_t *threats, int max);
int Bot_FindThreats(server_client_t *cl, float threshold, bot_threat_t *threats, int max);
bool Bot_IsThreatClient(const bot_t *bot, const server_client_t *cl, int team);
bool Bot_IsFacingEnemy(const bot_t *bot, const game_entity_t *candidate, float *facing, float *distSq,
                       float threshold);
bool Bot_CompareThreats(const bot_threat_t &a, const bot_threat_t &b);
bool Bot_SightCheck(const vec3_t eye, const vec3_t point, int botEntNum, int targetEntNum);
bool Bot_SightTracePassed(server_client_t *cl, const game_entity_t *target, const vec3_t point);
void Bot_PredictPosition(const game_entity_t *ent, vec3_t out, int frames);
void Bot_KickAngles(bot_t *bot);
void Bot_ApplyWeaponKick(int clientNum, const vec3_t kickVelocity);
// Lowers target by the bot's view height in place, so pass a copy if the point is needed
// afterwards.
bool Bot_ThrowGrenade(server_client_t *cl, vec3_t target, Weapon weapon);
bool Bot_GetGrenadeTossDir(bot_t *bot, const vec3_t target, Weapon weapon, vec3_t dir);
bool Bot_SolveGrenadeToss(bot_t *bot, const vec3_t start, const vec3_t delta, float t1, float t2, Weapon weapon,
                          vec3_t dir);
bool Bot_CheckGrenadeLaunch(const vec3_t start, const vec3_t dir, const vec3_t target, float t, Weapon weapon);
bool Bot_TraceGrenadeArc(const vec3_t start, const vec3_t velocity, const vec3_t target, float t, Weapon weapon);
bool Bot_UpdateGrenadeThrow(bot_t *bot, user_cmd_t *cmd);
