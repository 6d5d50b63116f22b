/*
 * Turns a player's movement event into a noise for actors: G_BroadcastClientEventNoise has
 * G_ClientEventNoise classify it, then sends it from the player's aim point to the enemy teams.
 */
#include "game/g_client_think_noise.h"

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "game/actor_events.h"
#include "game/g_enthandle.h"
#include "game/sentient.h"

namespace {

enum : int {
    PMF_QUIET_MOVE = 1 << 1,
    BUTTON_QUIET_MOVE = 20,
};

bool IsMovementNoiseEvent(int event)
{
    return event == EV_FOOTSTEP_SPRINT || event == EV_FOOTSTEP_RUN || event == EV_FOOTSTEP_WALK ||
           event == EV_JUMP || (event >= EV_LANDING_DEFAULT && event <= EV_LANDING_RIOTSHIELD);
}

} // namespace

int G_ClientEventNoise(const game_entity_t *ent, int event)
{
    if (!IsMovementNoiseEvent(event))
        return AI_NOISE_NONE;
    const game_client_t *client = ent->client;
    const player_state_t *ps = &client->ps;
    // Any one of the three, the movement flag, the held button or the perk, silences the event,
    // landings included.
    if ((ps->pm_flags & PMF_QUIET_MOVE) || (client->buttons & (1ull << BUTTON_QUIET_MOVE)) ||
        PM_PlayerOrWeaponHasPerk(ps, BG_GetPerkIndexForName("specialty_quieter")))
        return AI_NOISE_NONE;
    return event == EV_FOOTSTEP_WALK ? AI_NOISE_FOOTSTEP_LITE : AI_NOISE_FOOTSTEP;
}

void G_BroadcastClientEventNoise(game_entity_t *ent, int event)
{
    const int kind = G_ClientEventNoise(ent, event);
    // Team and aim point both come from the sentient, so an entity without one makes no noise
    // here.
    if (kind == AI_NOISE_NONE || !ent->sentient)
        return;
    vec3_t point;
    Sentient_GetAimPoint(ent->sentient, point);
    Actor_BroadcastPointEvent(ent, kind, Sentient_EnemyTeamMask(ent->sentient->eTeam), point, 0.0f);
}
