#pragma once
// What the HUD, the menus, the weapon code, client scripts and the client's voice relay ask the
// client game about players: teams and their names, perks, life state, whether a player is in
// view, and whether our voice may go to a player.
#include <cstdint>

struct centity_t;
struct cg_client_info_t;
struct SessionData;

enum : int {
    CG_PERK_COUNT = 63,
    CG_PERK_BULLET_FLINCH = 5,
    CG_PERK_IMMUNE_MMS = 33,
    CG_PERK_IMMUNE_NV_THERMAL = 34,
    CG_PERK_LOUD_ENEMIES = 38,
};

// Voice talk flags of the match state.
enum : int {
    TALK_EVERYONE_HEARS_EVERYONE = 1,
    TALK_DEAD_HEAR_DEAD = 2,
    TALK_TEAM_HEARS_TEAM = 4,
    TALK_DEAD_TEAMMATE_HEARS_ALIVE = 8,
    TALK_DEAD_HEAR_ALIVE = 16,
    TALK_DEAD_TALK_TO_VICTIMS = 32,
    TALK_TALK_TO_KILLER = 64,
};

// A kill younger than this lets the killer and the victim talk.
constexpr int CG_KILL_VOICE_WINDOW_MSEC = 2000;

// A client number of 18 or more (from the network) has no perk.
bool CG_ClientHasPerk(int localClientNum, int clientNum, int perkIndex);
void CG_GetClientPerks(int localClientNum, int clientNum, uint32_t out[2]);

const char *CG_GetTeamName(int teamIndex);
const char *CG_GetOpposingTeamName(int team);
const char *CG_GetLocalPlayerTeamName(int localClientNum);
const char *CG_GetLocalPlayerOpposingTeamName(int localClientNum);
// While a script's extra camera or an extra-camera weapon's view is shown.
bool CG_IsExtraCamActive(int localClientNum);

// The valid client info of a client once the connection is primed; null otherwise.
cg_client_info_t *CG_GetActiveClientInfo(int localClientNum, int clientNum);
bool CG_IsLocalPlayerDead(int localClientNum);
int CG_GetLocalPlayerAmmoInClip(int localClientNum);
bool CG_IsPlayerInView(int localClientNum, const centity_t *cent);

// Whether our voice goes to a session slot: the lobby's rules before the game is primed (and in
// demo playback), the match's talk flags and kill relations after.
bool CG_ShouldSendVoiceTo(const SessionData *session, int localClientNum, int player);
// Set by the voice filter when a kill relation let the last voice through.
bool CG_VoiceAllowedByKillRelation(int localClientNum);
