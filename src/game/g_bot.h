#pragma once
// Multiplayer bots: test clients whose user command the game builds every server frame. The
// record of each bot slot, its life cycle, the per-frame think, the bot dvars and the name pools.
#include <cstddef>
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "bgame/bg_user_cmd.h"
#include "game/actor_navigation.h"
#include "qcommon/dvar.h"
#include "universal/q_shared.h"

struct game_entity_t;
struct path_node_t;
struct player_state_t;
struct server_client_t;
struct MemoryFile;

enum : int {
    MAX_BOTS = 18,
    BOT_GOAL_SLOTS = 4,
    GOAL_PRIORITY_MAX = 5,
    BOT_NAME_SIZE = 32,
};

// Requests of the scripts and the navigation, in bot_t::flags.
enum : uint16_t {
    BOT_FLAG_ADS = 0x0001,
    BOT_FLAG_ALLOW_ATTACK = 0x0002,
    BOT_FLAG_MELEE = 0x0004,
    BOT_FLAG_NEGOTIATION_JUMP = 0x0010,
    BOT_FLAG_LOOK_AT = 0x0080,
    BOT_FLAG_FIRE_ONCE = 0x1000,
    BOT_FLAG_THROW_FRAG = 0x2000,
    BOT_FLAG_THROW_SPECIAL = 0x4000,
    BOT_FLAG_JUMP = 0x8000,
};

// Buttons a bot presses or releases (first word unless named for the second).
constexpr uint32_t BOT_BUTTON_USE = 0x04000000u;
constexpr uint32_t BOT_BUTTON_JUMP = 0x00200000u;
constexpr uint32_t BOT_BUTTON_STANCE_CLEAR = 0x00080000u;
constexpr uint32_t BOT_BUTTON_FRAG = 0x00020000u;
constexpr uint32_t BOT_BUTTON_SECONDARY_OFFHAND = 0x00010000u;
constexpr uint32_t BOT_BUTTON2_DIVE_TO_PRONE = 0x00080000u;

struct bot_goal_t {
    vec3_t pos;
    path_node_t *node;
    float radius;
    int32_t time;
    uint16_t name; // script string; also the notify that reports on the goal
    int32_t priority; // 0: empty
};

struct bot_aim_t {
    float targetPitch;
    float targetYaw;
    float smoothedPitch;
    float smoothedYaw;
    float viewPitch;
    float viewYaw;
    float yawRate;
    float pitchRate;
};

struct bot_t {
    game_entity_t *ent;
    bot_goal_t goals[BOT_GOAL_SLOTS];
    Weapon grenadeWeapon;
    vec3_t grenadeTarget;
    int32_t nextGrenadeTime;
    bot_aim_t aim;
    path_t path;
    int32_t pathEntNum;
    vec3_t lookAt;
    path_node_t *failsafeNode;
    Weapon wantedWeapon;
    int32_t stance; // 0 stand, 1 crouch, 2 prone
    int32_t useUntilTime;
    int32_t nextFireTime;
    vec3_t kickAngles;
    vec3_t kickVelocity;
    uint16_t flags;
};

// Registered by Bot_RegisterDvars; null before.
extern const dvar_t *bot_AllowMovement;
extern const dvar_t *bot_ForceStand;
extern const dvar_t *bot_ForceCrouch;
extern const dvar_t *bot_ForceProne;
extern const dvar_t *bot_ForceFire;
extern const dvar_t *bot_PressAttackBtn;
extern const dvar_t *bot_PressMeleeBtn;
extern const dvar_t *bot_IgnoreHumans;
extern const dvar_t *bot_ForceYaw;
extern const dvar_t *bot_enemies;
extern const dvar_t *bot_YawSpeed;
extern const dvar_t *bot_SprintDistance;
extern const dvar_t *bot_AllowGrenades;
extern const dvar_t *bot_MinFireTime;
extern const dvar_t *bot_MaxFireTime;

void Bot_RegisterDvars();

// The level's bot records (the game start hands them to the level).
bot_t *G_GetBots();
bot_t *Bot_GetRecord(int clientNum);
// The player state of the bot's entity.
player_state_t *Bot_GetPlayerState(const bot_t *bot);
void Bot_InitAll();
// Claims released, path cleared, zero-filled; the entity stays.
void Bot_ResetRecord(bot_t *bot);
void Bot_ClientReset(int clientNum);
// The server's bot pass: the command of this server frame for a test client.
void G_BotThink(server_client_t *cl, user_cmd_t *cmd);
// A reloaded history state: each test client's name, then its record as saved. False (and a
// printed refusal) for a state too short for the records it must hold.
bool Bot_LoadState(MemoryFile *memFile);

// Name pools.
const char *Bot_NextName();
const char *Bot_NextZombieName();
bool Bot_PickFriendName(int controller, char *buffer, size_t size);
server_client_t *Bot_FindByName(const char *name);
void Bot_RenameIfNameTaken(const char *name);

void Bot_SetStance(int clientNum, unsigned int stance);
// Scales x and y by the reciprocal of their length; z stays.
void Vec2NormalizeFast(vec3_t v);

// Registers the bot records with memory tracking at start-up.
void Bot_RegisterStaticBuffers();
