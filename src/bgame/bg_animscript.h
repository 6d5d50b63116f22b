#pragma once
// The player animation script of one side: the player animations, the compiled rules that the
// script's conditions select, the name tables that give the script its vocabulary, and the
// per-client condition words that movement refreshes every step.
#include <cstdint>

#include "bgame/bg_namehash.h"
#include "bgame/bg_weapon_value.h"

struct XAnim_s;
struct pmove_t;
struct player_state_t;
struct clientinfo_t;
struct entity_state_t;

enum : int {
    MAX_MODEL_ANIMATIONS = 1024,
    MAX_ANIMSCRIPT_ITEMS_PER_MODEL = 2128,
    MAX_ANIMSCRIPT_ITEMS = 128,
    MAX_ANIMSCRIPT_ANIMCOMMANDS = 8,
    MAX_ANIM_RULE_CONDITIONS = 4,
    NUM_ANIM_STATES = 1,
    NUM_ANIM_MOVETYPES = 27,
    NUM_ANIM_EVENTTYPES = 37,
    NUM_ANIM_CONDITIONS = 25,
    ANIM_WEAPON_STRINGS_COUNT = 256,
    ANIM_SPEED_STORAGE_COUNT = 62,
    ANIM_STATE_COMBAT = 0,
    // Events of the animation script.
    ANIM_ET_FIREWEAPON = 2,
    ANIM_ET_JUMP = 3,
    // Body parts of an animation command.
    ANIM_BP_LEGS = 1,
    ANIM_BP_TORSO = 2,
    ANIM_BP_BOTH = 3,
    // Set over the animation index of legsAnim and torsoAnim: flips whenever an animation is set.
    ANIM_TOGGLEBIT = 0x400,
    ANIM_ET_DEATH = 1,
    ANIM_ET_RELOAD = 8,
    // Condition types.
    ANIM_CONDTYPE_BITFLAGS = 0,
    ANIM_CONDTYPE_VALUE = 1,
    ANIM_CONDTYPE_FLAG = 2,
    ANIM_CONDTYPE_HASH = 3,
};

// The conditions, in table order.
enum animScriptCondition_t : int {
    ANIM_COND_PLAYERANIMTYPE = 0,
    ANIM_COND_WEAPONCLASS = 1,
    ANIM_COND_NEXTPLAYERANIMTYPE = 2,
    ANIM_COND_NEXTWEAPONCLASS = 3,
    ANIM_COND_MOUNTED = 4,
    ANIM_COND_MOVESTATUS = 5,
    ANIM_COND_PREVDIRECTION = 6,
    ANIM_COND_DIRECTION = 7,
    ANIM_COND_DMGDIRECTION = 8,
    ANIM_COND_DMGTYPE = 9,
    ANIM_COND_STANCE = 10,
    ANIM_COND_UNDERHAND = 11,
    ANIM_COND_FIRING = 12,
    ANIM_COND_WEAPON_POSITION = 13,
    ANIM_COND_SLOPE = 14,
    ANIM_COND_PERK = 15,
    ANIM_COND_ATTACHMENT = 16,
    ANIM_COND_RIOTSHIELDNEXT = 17,
    ANIM_COND_VEHICLE_NAME = 18,
    ANIM_COND_VEHICLE_SEAT_TO = 19,
    ANIM_COND_VEHICLE_SEAT_FROM = 20,
    ANIM_COND_VEHICLE_ANIM_STAGE = 21,
    ANIM_COND_VEHICLE_ENTRY_POS = 22,
    ANIM_COND_EVENT = 23,
    ANIM_COND_CAC = 24,
};

// player_anim_t::flags.
enum : uint32_t {
    ANIMFL_BLEND = 0x1,
    ANIMFL_CLIMB = 0x2,
    ANIMFL_TURRET = 0x4,
    ANIMFL_FIREWEAPON = 0x8,
    ANIMFL_STRAFE_LEFT = 0x10,
    ANIMFL_STRAFE_RIGHT = 0x20,
    ANIMFL_BACKWARD = 0x40,
    ANIMFL_FORWARD = 0x80,
    ANIMFL_DEATH = 0x100,
    ANIMFL_LOOPING = 0x200,
    ANIMFL_KNIFE_MELEE = 0x400,
    ANIMFL_SCRIPTEVENT = 0x800,
    ANIMFL_LONG_DURATION = 0x1000,
    ANIMFL_UNUSED = 0x2000,
    ANIMFL_WEAPON_TIME_SCALE = 0x4000,
    ANIMFL_WEAPON_DELAY_SCALE = 0x8000,
    ANIMFL_GRENADE = 0x10000,
    ANIMFL_SLOPE_UP = 0x20000,
    ANIMFL_SLOPE_DOWN = 0x40000,
    ANIMFL_DMG_LEFT = 0x80000,
    ANIMFL_DMG_RIGHT = 0x100000,
    ANIMFL_DMG_BACK = 0x200000,
    ANIMFL_DMG_FRONT = 0x400000,
    ANIMFL_CROUCH = 0x800000,
    ANIMFL_PRONE = 0x1000000,
    ANIMFL_WALK = 0x2000000,
    ANIMFL_RUN = 0x4000000,
    ANIMFL_MOVEMENT_INTERRUPT = 0x8000000,
    ANIMFL_RELOAD = 0x10000000,
    ANIMFL_RELOAD_INTERRUPT = 0x20000000,
};

// One command of an animation script rule: two body-part animations, a sound and an attach tag.
struct anim_rule_cmd_t {
    uint16_t bodyPart[2];
    uint16_t animIndex[2];
    uint16_t duration[2];
    uint32_t soundAlias;
    uint16_t tagName;
    uint16_t flags;
};

struct player_anim_t {
    char name[64];
    int32_t blendTime;
    int32_t blendOutTime;
    float forceAnimRate;
    float moveSpeed;
    float rotSpeed;
    int32_t duration;
    uint32_t nameHash;
    uint32_t flags;
    uint64_t moveTypes;
    uint32_t stanceBits;
    uint32_t animNotifyFlags;
};

struct anim_rule_cond_t {
    int32_t index;
    int32_t value;
};

struct anim_rule_t {
    int32_t numConditions;
    anim_rule_cond_t conditions[MAX_ANIM_RULE_CONDITIONS];
    int32_t numCommands;
    anim_rule_cmd_t commands[MAX_ANIMSCRIPT_ANIMCOMMANDS];
};

struct anim_rule_set_t {
    int32_t numRules;
    anim_rule_t *rules[MAX_ANIMSCRIPT_ITEMS];
};

struct anim_script_data_t {
    player_anim_t animations[MAX_MODEL_ANIMATIONS];
    int32_t numAnimations;
    anim_rule_set_t scriptAnims[NUM_ANIM_STATES][NUM_ANIM_MOVETYPES];
    anim_rule_set_t scriptCannedAnims[NUM_ANIM_STATES][NUM_ANIM_MOVETYPES];
    anim_rule_set_t scriptStateChange[NUM_ANIM_STATES][NUM_ANIM_STATES];
    anim_rule_set_t scriptEvents[NUM_ANIM_EVENTTYPES];
    anim_rule_t scriptItems[MAX_ANIMSCRIPT_ITEMS_PER_MODEL];
    int32_t numScriptItems;
};

struct anim_data_t {
    anim_script_data_t animScriptData;
    XAnim_s *animList;
    // The tree references of "main", "torso" and "legs", and their indices in the list.
    uint32_t rootAnimRef;
    uint32_t torsoAnimRef;
    uint32_t legsAnimRef;
    uint16_t rootAnimIndex;
    uint16_t torsoAnimIndex;
    uint16_t legsAnimIndex;
    uint32_t (*findSound)(const char *name);
    void (*playSound)(int clientNum, uint32_t soundHandle);
};

// One animation name the load pass collected, with its reference in the player anim tree.
struct load_anim_t {
    uint32_t anim;
    int32_t nameHash;
    char name[64];
};

struct anim_name_t {
    const char *string;
    int32_t hash;
};

struct anim_cond_def_t {
    int32_t type;
    anim_name_t *values;
};

extern anim_name_t animConditionsStr[NUM_ANIM_CONDITIONS + 1];
extern anim_cond_def_t animConditionsTable[NUM_ANIM_CONDITIONS];
extern anim_name_t animMoveTypesStr[NUM_ANIM_MOVETYPES + 1];
extern anim_name_t animEventTypesStr[NUM_ANIM_EVENTTYPES + 1];
extern anim_name_t animBodyPartsStr[5];
extern anim_name_t animStateStr[2];
extern anim_name_t animVehicleAnimTypeStr[3];
extern anim_name_t animVehicleSeatStr[12];
extern anim_name_t weaponStrings[ANIM_WEAPON_STRINGS_COUNT + 1];
extern anim_name_t animVehicleNameStr[17];

// The server side's animation data record.
anim_data_t *BG_GetServerAnimData();
// The side's animation data (bgs must be set).
anim_data_t *BG_GetAnimData();

int BG_IndexForString(const char *token, anim_name_t *table, bool quiet);
void BG_SetPlayerAnimTypeName(int index, const char *name);
void BG_ResetPlayerAnimTypeNames();
void BG_RegisterAnimTables();
// Raises the drop error of a bad script, naming the file and line while a script is parsed.
void BG_AnimParseError(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The script being parsed, or null.
const char *BG_GetAnimScriptFileName();

// Script loading: the load pass (a load list given) collects the animation names, the build pass
// (none) compiles the rules. The text is parsed as the file fileName.
void BG_AnimParseAnimScriptText(const char *text, const char *fileName, const char *mapName, anim_data_t *animData,
                                load_anim_t *loadList, int *loadCount);
// The file of the session's mode, loaded as raw text and parsed.
void BG_AnimParseAnimScript(const char *mapName, anim_data_t *animData, load_anim_t *loadList, int *loadCount);
int BG_AnimationIndexForString(const char *name);
// Copies text with its terminator at *position of the buffer and gives where it was put.
const char *BG_CopyStringIntoBuffer(const char *text, char *buffer, int size, int *position);
// The load pass with the player anim tree's build, then the animation table and the build pass.
void BG_LoadPlayerAnimScript(const char *mapName, bool online);
void BG_BuildPlayerAnims(const char *mapName);
// Clears every animation's notify flags; on a client side (anim user 0) the animations the RELOAD
// event's commands play get notify flag 1.
void BG_MarkReloadAnims(anim_script_data_t *script, int animUser);
// Fills the animation table from the player anim tree's list and the load pass's records.
void BG_FillPlayerAnimations(const XAnim_s *anims, const load_anim_t *loads, int loadCount, anim_script_data_t *script);
int BG_AnimVehicleIndexForName(const char *name);
const char *BG_GetConditionString(int value, int condition);
const player_anim_t *BG_GetAnimationForIndex(int client, unsigned int index);
bool BG_AnimIsCrouched(int client, unsigned int index);
bool BG_AnimIsProne(int client, unsigned int index);
bool BG_AnimIsKnifeMelee(int client, unsigned int index);
// No flag of the animation table hides the weapon: no torso animation does.
bool BG_AnimHidesWeapon(int torsoAnim);

// Conditions and playback.
void BG_UpdatePlayerConditions(pmove_t *pm);
int BG_RunAnimScriptEvent(pmove_t *pm, int event, int isContinue, int force, int32_t *seed);
// 1 when a legs or whole-body animation of the move type started, 0 when a command ran without
// starting one, -1 when no rule matched.
int BG_PlayMoveTypeAnim(pmove_t *pm, int state, int moveType, int force);
// The command the script would run for an event, or null.
const anim_rule_cmd_t *BG_PickEventCommand(const player_state_t *ps, int event, int32_t *seed);
// Sets the animation of one body part (ANIM_BP_LEGS, ANIM_BP_TORSO or ANIM_BP_BOTH).
void BG_StartBodyPartAnim(player_state_t *ps, int animIndex, int bodyPart, int duration, int setTimer, int isContinue,
                          int force);

void BG_SetConditionFlag(int client, int condition, int bit);
void BG_SetConditionValue(int client, int condition, int value);
int BG_GetConditionRaw(const clientinfo_t *ci, int condition);
int BG_GetConditionFlagIndex(int condition, const clientinfo_t *ci);
// The name of the player's MOVESTATUS value, for debug prints.
const char *BG_GetMoveStatusName(const player_state_t *ps);
bool BG_ConditionsMatch(const clientinfo_t *ci, const anim_rule_t *rule);
const anim_rule_t *BG_FindMatchingRule(int client, const anim_rule_set_t *script);
int BG_RunAnimCommand(player_state_t *ps, const anim_rule_cmd_t *command, int setTimer, int isContinue, int force);
void BG_UpdateConditionsFromEntityState(const entity_state_t *es, clientinfo_t *ci);
Weapon BG_GetAnimWeapon(const pmove_t *pm);
Weapon BG_GetNextAnimWeapon(const pmove_t *pm);
void BG_SetEntityAnimRate(int handle, float rate);
float BG_GetEntityAnimRate(int handle);
void BG_SetClientAnimRate(int handle, float rate);
float BG_GetClientAnimRate(int handle);
void BG_ResetAnimSpeeds();

// Registers the script loader's define texts with memory tracking at start-up.
void BG_AnimScript_RegisterStaticBuffers();
// The loader's define tables, registered with the animation tables (the define texts are counted
// at start-up).
void BG_AnimScript_RegisterDefineTables();
