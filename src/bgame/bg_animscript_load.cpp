/*
 * Turns the text of a player animation script into rule sets by running one parser twice.
 * BG_LoadPlayerAnimScript runs the load pass, which gathers animation names in s_loadAnims, has
 * them resolved and fetches the tree's list. BG_BuildPlayerAnims must follow: it fills the
 * animation table from that list, parses the script again so that names become table indices, then
 * marks the reload animations. ParseScriptText hands tokens to the parser of the current section.
 * These parsers share s_parse, which each parse clears first, so only one script can be parsed at
 * a time.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_animscript.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_state.h"
#include "qcommon/com_error.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/com_sessionmode.h"
#include "clientscript/scr_animtree.h"
#include "demo/demo.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "xanim/xanim.h"
#include "universal/assertive.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// The event and move type numbers are rows of animEventTypesStr and animMoveTypesStr, because the
// parser stores the looked-up row. Reordering either table means changing these values and the
// bare ranges in DeriveFlags.
enum : int {
    MAX_ANIM_DEFINES = 16,
    MAX_ANIM_VEHICLES = 16,
    ANIM_VEHICLE_NAME_SIZE = 24,
    DEFINE_STRINGS_SIZE = 10000,
    MAX_BRACE_DEPTH = 3,
    ANIM_ET_SCRIPTEVENT = 25,
    ANIM_ET_DROPWEAPON = 5,
    ANIM_ET_RAISEWEAPON = 6,
    ANIM_ET_KNIFE_MELEE = 18,
    ANIM_ET_KNIFE_MELEE_CHARGE = 19,
    ANIM_MT_IDLE_TYPE = 1,
    ANIM_MT_WALK_TYPE = 3,
    ANIM_MT_RUN_TYPE = 4,
};

// The order must match s_sectionNames, because SectionOf returns the row of the matching name as
// the section.
enum animScriptSection_t : int {
    SECTION_DEFINES,
    SECTION_ANIMATIONS,
    SECTION_CANNED_ANIMATIONS,
    SECTION_STATECHANGES,
    SECTION_EVENTS,
    SECTION_FORCELOAD,
    SECTION_COUNT,
};

const char *const s_sectionNames[SECTION_COUNT] = {"defines", "animations", "canned_animations", "statechanges", "events", "forceload"};

struct AnimVehicle {
    char name[ANIM_VEHICLE_NAME_SIZE];
    int animType;
    // Bit 0 is the driver, bits 1 to 4 the gunners and bits 5 to 10 the passengers. One driver,
    // two gunners and three passengers give 0x01 | 0x06 | 0xE0 = 0xE7.
    uint32_t seats;
};

// Working state of one parse. It is not cleared at the end, so the vehicles stay readable until
// the next parse begins; BG_AnimVehicleIndexForName and the name pointers in animVehicleNameStr
// rely on that.
struct AnimParseState {
    const char *fileName;
    const char *mapName;
    anim_data_t *data;
    // Null in the build pass, which is how IsLoadPass tells the passes apart.
    load_anim_t *loadList;
    int *loadCount;
    const char *text;
    // A condition holds at most MAX_ANIM_DEFINES - 1 defines: the row after the last ends a lookup.
    anim_name_t defineStr[NUM_ANIM_CONDITIONS][MAX_ANIM_DEFINES];
    // The value mask of the define in the same row of defineStr.
    uint32_t defineBits[NUM_ANIM_CONDITIONS][MAX_ANIM_DEFINES];
    int numDefines[NUM_ANIM_CONDITIONS];
    char defineStrings[DEFINE_STRINGS_SIZE];
    // First free byte of defineStrings, where the names that defineStr points to lie end to end.
    int defineStringsPos;
    AnimVehicle vehicles[MAX_ANIM_VEHICLES];
    int numVehicles;
    bool inVehicleLoop;
    int vehicleIndex;
    // Text position just after #FOR_ALL_VEHICLES. There is one mark, so vehicle loops cannot be
    // nested.
    com_parse_mark_t loopMark;
    // Move type of the latest block in the animations section; it stays 0 in the other sections,
    // canned animations included.
    int moveType;
    // Event of the latest event block, or -1 outside the events section.
    int event;
    // Boils the MOVESTATUS mask of the current rule down to 2, 1 or 0, which DeriveFlags turns
    // into the run flag, the walk flag or neither.
    int moveStatusSummary;
    int section;
    int depth;
    // Index of the header read at each depth, or -1 when none is waiting for its brace. The extra
    // entry lets a forceload brace at depth 3 be recorded before OpenBrace rejects it.
    int indexAtDepth[MAX_BRACE_DEPTH + 1];
    anim_rule_set_t *currentScript;
    // Points into scriptItems, so command lines are added to the stored rule and not to a copy.
    anim_rule_t *currentRule;
};

AnimParseState s_parse;
// Set only while BG_AnimParseAnimScriptText runs. The pointer is borrowed, so the caller's file
// name must outlive the parse.
const char *s_animScriptFile;

bool IsLoadPass()
{
    return s_parse.loadList != nullptr;
}

const char *NextToken()
{
    // An empty token stands for the end of the text, and the loops that read across lines stop on
    // it.
    const char *token = Com_Parse(&s_parse.text);
    return s_parse.text || *token ? token : "";
}

const char *NextTokenOnLine()
{
    // A null text pointer means the text has run out. The guard makes that look like the end of a
    // line, so callers need only one test.
    if (!s_parse.text)
        return "";
    return Com_ParseOnLine(&s_parse.text);
}

bool Is(const char *token, const char *word)
{
    return !I_stricmp(token, word);
}

int DefineIndex(int condition, const char *name)
{
    // The lookup is quiet because a word that is no define is next tried as one of the condition's
    // own values.
    return s_parse.numDefines[condition] ? BG_IndexForString(name, s_parse.defineStr[condition], true) : -1;
}

void ResetParseState(const char *fileName, const char *mapName, anim_data_t *data, load_anim_t *loadList, int *loadCount)
{
    // Has to come before the assignments below, which it would wipe. Zero is a valid row for the
    // vehicle, the event and the depth indices, so these are then set to -1 to mean none.
    memset(&s_parse, 0, sizeof(s_parse));
    s_parse.fileName = fileName;
    s_parse.mapName = mapName;
    s_parse.data = data;
    s_parse.loadList = loadList;
    s_parse.loadCount = loadCount;
    s_parse.vehicleIndex = -1;
    s_parse.event = -1;
    for (int &index : s_parse.indexAtDepth)
        index = -1;
    // The rows point at names inside s_parse.vehicles, which was just zeroed, so they are dropped
    // with them.
    for (anim_name_t &row : animVehicleNameStr)
        row = {nullptr, 0};
    // Event sets are emptied once per parse and not when an event block opens, so several blocks
    // of one event add up. A #FOR_ALL_VEHICLES loop around event blocks needs this, as it opens
    // the same event again for each vehicle.
    for (anim_rule_set_t &set : data->animScriptData.scriptEvents)
        set.numRules = 0;
    BG_ResetPlayerAnimTypeNames();
    BG_ResetAnimSpeeds();
}

// ---- bit lists and condition lines ----

uint32_t WordBits(int condition, const char *word)
{
    if (Is(word, "all"))
        return 0xFFFFFFFFu;
    // A define hides a value of the same name, because it is looked up first.
    const int define = DefineIndex(condition, word);
    if (define >= 0)
        return s_parse.defineBits[condition][define];
    const int index = BG_IndexForString(word, animConditionsTable[condition].values, false);
    // Row 3 gives 0x8. The mask has 32 bits, so a row above 31 adds nothing.
    return index >= 0 && index < 32 ? 1u << index : 0;
}

void ApplyWord(int condition, const char *word, bool subtract, uint32_t *result)
{
    const uint32_t bits = WordBits(condition, word);
    if (subtract) {
        // Subtracting from an empty mask starts from all bits, so a list that opens with MINUS
        // means everything except the word: with word bits of 0x2 the result is 0xFFFFFFFD.
        if (!*result)
            *result = 0xFFFFFFFFu;
        *result &= ~bits;
    } else {
        *result |= bits;
    }
}

// Reads the value list of one condition into a mask, up to a comma or the end of the line. Names
// may hold spaces, so tokens are joined in word until AND, MINUS, NOT, a comma or the line's end
// closes the name. With a = 0x2 and b = 0x4, "a AND b" gives 0x6 and "all MINUS a AND b" gives
// 0xFFFFFFF9.
uint32_t ParseConditionBits(int condition)
{
    uint32_t result = 0;
    // Stays set once MINUS or NOT was read, so words after a following AND are subtracted too.
    bool subtract = false;
    char word[64] = "";
    for (;;) {
        const char *token = NextTokenOnLine();
        bool last = !*token;
        char copy[MAX_TOKEN_CHARS];
        I_strlcpy(copy, token, static_cast<int>(sizeof(copy)));
        const size_t length = strlen(copy);
        bool endsList = length && copy[length - 1] == ',';
        // The comma that ends the list arrives as the last character of a word and must be cut off
        // before the lookup.
        if (endsList)
            copy[length - 1] = 0;
        if (Is(copy, "none")) {
            result |= 1;
            if (endsList)
                return result;
            continue;
        }
        const bool minus = Is(copy, "MINUS") || Is(copy, "NOT");
        const bool andWord = Is(copy, "AND");
        if (!last && !minus && !andWord) {
            if (*word)
                I_strncat(word, sizeof(word), " ");
            I_strncat(word, sizeof(word), copy);
            if (!endsList)
                continue;
        }
        if (!*word) {
            // A leading MINUS or NOT has no word to apply yet and only switches to subtraction.
            if (minus) {
                subtract = true;
                continue;
            }
            if (andWord)
                BG_AnimParseError("BG_ParseConditionBits: unexpected '%s'", copy);
            BG_AnimParseError("BG_ParseConditionBits: unexpected end of condition");
        }
        // The word is applied before subtract changes: in "a MINUS b" the name a is still added
        // when MINUS is reached.
        ApplyWord(condition, word, subtract, &result);
        word[0] = 0;
        if (minus)
            subtract = true;
        if (last || endsList)
            return result;
    }
}

int ParseConditionValue(int condition)
{
    const char *token = NextTokenOnLine();
    if (!*token)
        BG_AnimParseError("BG_ParseConditions: expected condition value, found end of line");
    char copy[MAX_TOKEN_CHARS];
    I_strlcpy(copy, token, static_cast<int>(sizeof(copy)));
    const size_t length = strlen(copy);
    if (length && copy[length - 1] == ',')
        copy[length - 1] = 0;
    const anim_cond_def_t &def = animConditionsTable[condition];
    // A hash condition keeps only the hash of the name. There is no table to check it against, so
    // any name is accepted.
    if (def.type == ANIM_CONDTYPE_HASH)
        return BG_AnimNameHash(copy);
    // Without a value table the text is read as a number; atoi gives 0 for text that does not
    // start with one.
    if (!def.values)
        return atoi(copy);
    if (Is(copy, "%vehicle_name")) {
        if (!s_parse.inVehicleLoop)
            BG_AnimParseError("BG_ParseConditions: %%vehicle_name found outside of #FOR_ALL_VEHICLES loop");
        // The loop index is also the vehicle's row in animVehicleNameStr, because AddAnimVehicle
        // fills both arrays at the same index.
        return s_parse.vehicleIndex;
    }
    return BG_IndexForString(copy, def.values, false);
}

// The line's first token was read already.
void ParseConditions(anim_rule_t *rule, const char *first)
{
    // Cleared for each rule line, so that commands see the summary of their own rule and not that
    // of an earlier one.
    s_parse.moveStatusSummary = 0;
    rule->numConditions = 0;
    char firstCopy[MAX_TOKEN_CHARS];
    I_strlcpy(firstCopy, first, static_cast<int>(sizeof(firstCopy)));
    for (const char *token = firstCopy;; token = NextTokenOnLine()) {
        if (!*token)
            break;
        // Returns with the conditions read so far. A lone default leaves none, which the check
        // after the loop would otherwise reject.
        if (Is(token, "default"))
            return;
        if (rule->numConditions >= MAX_ANIM_RULE_CONDITIONS)
            BG_AnimParseError("BG_ParseConditions: exceeded maximum conditions (%i)", MAX_ANIM_RULE_CONDITIONS);
        // A value list stops at its comma, so the token here is the name of the next condition.
        const int condition = BG_IndexForString(token, animConditionsStr, false);
        anim_rule_cond_t &cond = rule->conditions[rule->numConditions++];
        cond.index = condition;
        switch (animConditionsTable[condition].type) {
        case ANIM_CONDTYPE_BITFLAGS:
            cond.value = static_cast<int32_t>(ParseConditionBits(condition));
            break;
        case ANIM_CONDTYPE_FLAG:
            cond.value = 1;
            break;
        default:
            cond.value = ParseConditionValue(condition);
            break;
        }
        // Bit 2 wins over bit 1: a mask of 0x6 gives 2, 0x2 gives 1 and 0x1 gives 0.
        if (condition == ANIM_COND_MOVESTATUS)
            s_parse.moveStatusSummary = (cond.value & 4) ? 2 : ((cond.value & 2) ? 1 : 0);
    }
    if (!rule->numConditions)
        BG_AnimParseError("BG_ParseConditions: no conditions found");
}

// ---- command lines ----

int ParseAnimationName(char *name, int size)
{
    // Joins the pieces of a name written with plus signs, such as a + %vehicle_name + b, and
    // returns its index. That index is a row of the load list in the load pass and a row of the
    // animation table in the build pass.
    name[0] = 0;
    for (;;) {
        const char *token = NextTokenOnLine();
        if (!*token)
            break;
        if (Is(token, "%vehicle_name")) {
            if (!s_parse.inVehicleLoop)
                BG_AnimParseError("BG_ParseCommands: %%vehicle_name variable used outside #FOR_ALL_VEHICLES loop");
            if (s_parse.vehicleIndex < 0 || s_parse.vehicleIndex >= s_parse.numVehicles)
                BG_AnimParseError("BG_StringForIndex: index out of range (%i, max is %i)", s_parse.vehicleIndex, s_parse.numVehicles);
            token = s_parse.vehicles[s_parse.vehicleIndex].name;
        }
        // Leaves room for the terminator: with the size of 64 that ParseCommandLine passes, a name
        // has at most 63 characters, as many as the name fields of both tables can hold.
        if (strlen(name) + strlen(token) >= static_cast<size_t>(size))
            BG_AnimParseError("BG_ParseCommands: animation name too long");
        I_strncat(name, size, token);
        const char *peek = NextTokenOnLine();
        // A token other than a plus sign belongs to the parameters or to the next body part, so it
        // is put back. At the end of the line there is nothing to put back.
        if (strcmp(peek, "+") != 0) {
            if (*peek)
                UngetToken();
            break;
        }
    }
    if (!*name)
        BG_AnimParseError("BG_ParseCommands: expected animation");
    return BG_AnimationIndexForString(name);
}

// Gives null in the load pass, where an index is a row of the load list and not of the animation
// table. Callers still read every token then and only skip the writes, which keeps both passes in
// step with the text.
player_anim_t *BuildAnim(int index)
{
    return IsLoadPass() || index < 0 ? nullptr : &s_parse.data->animScriptData.animations[index];
}

// A part parameter; false when the token is not one (it ends the part).
bool ParsePartParameter(const char *token, anim_rule_cmd_t *command, int part)
{
    // Most settings go to the animation's single table entry and so apply wherever the script
    // plays it. Only the duration, the attach tag and the throw_grenade and turn_to_turret flags
    // stay with this command.
    player_anim_t *anim = BuildAnim(command->animIndex[part]);
    auto needNumber = [](const char *error) {
        const char *value = NextTokenOnLine();
        if (!*value)
            BG_AnimParseError("%s", error);
        return value;
    };
    auto setFlag = [&](uint32_t flag) {
        if (anim)
            anim->flags |= flag;
    };
    const uint32_t scaleFlags = ANIMFL_WEAPON_TIME_SCALE | ANIMFL_WEAPON_DELAY_SCALE;
    if (Is(token, "duration")) {
        command->duration[part] = static_cast<uint16_t>(atoi(needNumber("BG_ParseCommands: expected duration value")));
    } else if (Is(token, "turretanim")) {
        if (command->bodyPart[part] != ANIM_BP_BOTH)
            BG_AnimParseError("BG_ParseCommands: Turret animations can only be played on the 'both' body part");
        setFlag(ANIMFL_TURRET);
    } else if (Is(token, "blendtime")) {
        const int value = atoi(needNumber("BG_ParseCommands: expected blendtime value"));
        if (anim)
            anim->blendTime = value;
    } else if (Is(token, "blendouttime")) {
        const int value = atoi(needNumber("BG_ParseCommands: expected blendtime value"));
        if (anim)
            anim->blendOutTime = value;
    } else if (Is(token, "attach")) {
        const char *tag = NextTokenOnLine();
        if (!*tag)
            BG_AnimParseError("BG_ParseCommands: expected attach tag name");
        command->tagName = static_cast<uint16_t>(SL_GetString(tag, 0));
    } else if (Is(token, "turn_to_turret")) {
        command->flags |= 2;
    } else if (Is(token, "throw_grenade")) {
        command->flags |= 1;
    } else if (Is(token, "grenadeAnim")) {
        setFlag(ANIMFL_GRENADE);
    } else if (Is(token, "allowMovementInterrupt")) {
        setFlag(ANIMFL_MOVEMENT_INTERRUPT);
    } else if (Is(token, "allowReloadInterrupt")) {
        setFlag(ANIMFL_RELOAD_INTERRUPT);
    } else if (Is(token, "weaponTimeScale") || Is(token, "weaponDelayScale")) {
        const bool time = Is(token, "weaponTimeScale");
        // The two weapon scales and animrate exclude each other. A rate of -1 means none was set,
        // as BG_FillPlayerAnimations stores it. Since the entry is shared, two separate commands
        // for one animation can conflict too. The load pass has no entry to test, so a conflict
        // shows up only in the build pass.
        if (anim && (anim->forceAnimRate != -1.0f || (anim->flags & (time ? ANIMFL_WEAPON_DELAY_SCALE : ANIMFL_WEAPON_TIME_SCALE))))
            BG_AnimParseError(time ? "ERROR: You cannot set weaponTimeScale along with either animRate or weaponDelayScale\n"
                                   : "ERROR: You cannot set weaponDelayScale along with either animRate or weaponTimeScale\n");
        setFlag(time ? ANIMFL_WEAPON_TIME_SCALE : ANIMFL_WEAPON_DELAY_SCALE);
    } else if (Is(token, "animrate")) {
        const float rate = static_cast<float>(atof(needNumber("BG_ParseCommands: expected animrate value")));
        if (anim && (anim->flags & scaleFlags))
            BG_AnimParseError("ERROR: You cannot set animRate along with either weaponDelayScale or weaponTimeScale\n");
        if (anim)
            anim->forceAnimRate = rate;
    } else {
        // No error is raised here, as the token may be the second body part or a sound;
        // ParseCommandLine decides.
        return false;
    }
    return true;
}

// Flags a build pass derives for an animation a command plays.
void DeriveFlags(const anim_rule_t *rule, const anim_rule_cmd_t *command, int part)
{
    // Runs after the part's own parameters, so its values win: a blendtime written for a fire
    // weapon event is replaced by 30.
    player_anim_t *anim = BuildAnim(command->animIndex[part]);
    if (!anim)
        return;
    const int moveType = s_parse.moveType;
    const int event = s_parse.event;
    const int bodyPart = command->bodyPart[part];
    // Event 0 is left out, while -1, the value outside the events section, passes.
    if ((bodyPart == ANIM_BP_LEGS || bodyPart == ANIM_BP_BOTH) && event != 0) {
        anim->stanceBits |= 1;
        // Move type 4 sets bit 0x10. Outside the animations section the move type is 0, so bit 0
        // is set there.
        anim->moveTypes |= 1ull << moveType;
        if (s_parse.moveStatusSummary == 2)
            anim->flags |= ANIMFL_RUN;
        else if (s_parse.moveStatusSummary == 1)
            anim->flags |= ANIMFL_WALK;
        if ((moveType == 5 || moveType == 6) && anim->moveSpeed != 0.0f)
            anim->flags |= ANIMFL_CLIMB;
        // Values are compared as row numbers: direction 3 gives ANIMFL_STRAFE_LEFT, and 0 or a
        // value past the table adds nothing. Stance 0 removes the crouch and prone flags that an
        // earlier rule gave the same animation, so the order of rules in the script matters.
        for (int i = 0; i < rule->numConditions; ++i) {
            const anim_rule_cond_t &c = rule->conditions[i];
            static const uint32_t directionFlags[5] = {0, ANIMFL_FORWARD, ANIMFL_BACKWARD, ANIMFL_STRAFE_LEFT, ANIMFL_STRAFE_RIGHT};
            static const uint32_t damageFlags[5] = {0, ANIMFL_DMG_FRONT, ANIMFL_DMG_BACK, ANIMFL_DMG_LEFT, ANIMFL_DMG_RIGHT};
            if (c.index == ANIM_COND_DIRECTION && c.value >= 0 && c.value < 5)
                anim->flags |= directionFlags[c.value];
            else if (c.index == ANIM_COND_SLOPE && (c.value == 1 || c.value == 2))
                anim->flags |= c.value == 1 ? ANIMFL_SLOPE_UP : ANIMFL_SLOPE_DOWN;
            else if (c.index == ANIM_COND_DMGDIRECTION && c.value >= 0 && c.value < 5)
                anim->flags |= damageFlags[c.value];
            else if (c.index == ANIM_COND_STANCE && c.value == 1)
                anim->flags |= ANIMFL_CROUCH;
            else if (c.index == ANIM_COND_STANCE && c.value == 2)
                anim->flags |= ANIMFL_PRONE;
            else if (c.index == ANIM_COND_STANCE && c.value == 0)
                anim->flags &= ~(ANIMFL_CROUCH | ANIMFL_PRONE);
        }
    }
    // Drops the speed that FillLeaf measured from the animation's motion. The entry is shared, so
    // the zero also holds where other rules play this animation.
    if (moveType == ANIM_MT_IDLE_TYPE || event == ANIM_ET_SCRIPTEVENT)
        anim->moveSpeed = 0.0f;
    if (moveType == ANIM_MT_RUN_TYPE)
        anim->flags |= ANIMFL_RUN;
    else if (moveType == ANIM_MT_WALK_TYPE)
        anim->flags |= ANIMFL_WALK;
    // The last branch is reached only when the event is none of those tested before it. The -1 of
    // the animation sections is such a case, which is how its move type range comes to apply.
    if (event == ANIM_ET_FIREWEAPON) {
        anim->flags |= ANIMFL_FIREWEAPON;
        anim->blendTime = 30;
    } else if (event == ANIM_ET_KNIFE_MELEE || event == ANIM_ET_KNIFE_MELEE_CHARGE) {
        anim->flags |= ANIMFL_KNIFE_MELEE;
    } else if (event == ANIM_ET_DEATH) {
        anim->moveSpeed = 0.0f;
        anim->rotSpeed = 0.0f;
        anim->flags |= ANIMFL_DEATH;
    } else if (event == ANIM_ET_RELOAD) {
        anim->moveSpeed = 0.0f;
        anim->flags |= ANIMFL_RELOAD;
    } else {
        if ((moveType >= 9 && moveType <= 18) || (event >= 22 && event <= 24)) {
            anim->moveSpeed = 0.0f;
            anim->rotSpeed = 0.0f;
        }
        if (event == ANIM_ET_SCRIPTEVENT)
            anim->flags |= ANIMFL_SCRIPTEVENT;
        if (event == ANIM_ET_DROPWEAPON || event == ANIM_ET_RAISEWEAPON)
            anim->flags |= ANIMFL_RELOAD_INTERRUPT;
        // The dvar is read while the script is built, so changing it later does not alter flags
        // already set.
        if (event >= 9 && event <= 14 && Dvar_GetInt(bg_playerAnimStanceAllowMovementInteruptTime) >= 1)
            anim->flags |= ANIMFL_MOVEMENT_INTERRUPT;
    }
}

void ParseCommandSound(anim_rule_cmd_t *command)
{
    const char *alias = NextTokenOnLine();
    if (!*alias)
        BG_AnimParseError("BG_ParseCommands: expected sound");
    if (strstr(alias, ".wav"))
        BG_AnimParseError("BG_ParseCommands: wav files not supported, only sound scripts");
    // The side may have no sound lookup; the command then gets alias 0.
    command->soundAlias = s_parse.data->findSound ? s_parse.data->findSound(alias) : 0;
}

// Parses one line of a rule's block: up to two body parts, each with an animation and its
// parameters, then any sounds. A line with only a sound works too, because the part loop ends at
// the first token that names no body part.
void ParseCommandLine(anim_rule_t *rule, const char *first)
{
    if (rule->numCommands >= MAX_ANIMSCRIPT_ANIMCOMMANDS)
        BG_AnimParseError("BG_ParseCommands: exceeded maximum number of animations (%i)", MAX_ANIMSCRIPT_ANIMCOMMANDS);
    anim_rule_cmd_t *command = &rule->commands[rule->numCommands++];
    memset(command, 0, sizeof(*command));
    const char *token = first;
    for (int part = 0; part < 2 && *token; ++part) {
        const int bodyPart = BG_IndexForString(token, animBodyPartsStr, true);
        if (bodyPart <= 0)
            break;
        command->bodyPart[part] = static_cast<uint16_t>(bodyPart);
        char name[MAX_TOKEN_CHARS];
        const int animIndex = ParseAnimationName(name, 64);
        command->animIndex[part] = static_cast<uint16_t>(animIndex < 0 ? 0 : animIndex);
        if (const player_anim_t *anim = BuildAnim(animIndex)) {
            command->duration[part] = static_cast<uint16_t>(anim->duration);
            // The command stores the duration in 16 bits. A duration of 70000 ms becomes 4464, no
            // longer equals the original, and so the animation is flagged as long.
            if (command->duration[part] != anim->duration)
                BuildAnim(animIndex)->flags |= ANIMFL_LONG_DURATION;
        }
        // Stops on the first token that is not a parameter and keeps it, so that the next turn can
        // test it as a body part or the last loop as a sound.
        for (token = NextTokenOnLine(); *token && ParsePartParameter(token, command, part); token = NextTokenOnLine()) {
        }
        DeriveFlags(rule, command, part);
        // An animation on both parts leaves nothing for a second one to play on.
        if (bodyPart == ANIM_BP_BOTH)
            break;
    }
    for (; *token; token = NextTokenOnLine()) {
        if (Is(token, "sound"))
            ParseCommandSound(command);
        else
            BG_AnimParseError("BG_ParseCommands: unknown parameter '%s'", token);
    }
}

// ---- defines ----

void ParseDefineSet()
{
    // The names are copied because they are still needed after further tokens have been read.
    char conditionName[MAX_TOKEN_CHARS];
    I_strlcpy(conditionName, NextTokenOnLine(), static_cast<int>(sizeof(conditionName)));
    if (!*conditionName)
        BG_AnimParseError("BG_AnimParseAnimScript: expected condition type string");
    const int condition = BG_IndexForString(conditionName, animConditionsStr, false);
    // A define stands for a mask of values, so only a condition that is matched by mask can have
    // one.
    if (animConditionsTable[condition].type != ANIM_CONDTYPE_BITFLAGS)
        BG_AnimParseError("BG_AnimParseAnimScript: can not make a define of type '%s'", conditionName);
    char defineName[MAX_TOKEN_CHARS];
    I_strlcpy(defineName, NextTokenOnLine(), static_cast<int>(sizeof(defineName)));
    if (!*defineName)
        BG_AnimParseError("BG_AnimParseAnimScript: expected condition define string");
    const char *equals = NextTokenOnLine();
    if (!*equals)
        BG_AnimParseError("BG_AnimParseAnimScript: expected '=', found end of line");
    if (strcmp(equals, "="))
        BG_AnimParseError("BG_AnimParseAnimScript: expected '=', found '%s'", equals);
    // A lookup needs an empty row to end the defines of a condition.
    if (s_parse.numDefines[condition] >= MAX_ANIM_DEFINES - 1)
        BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum defines for '%s' (%i)", conditionName, MAX_ANIM_DEFINES - 1);
    const int row = s_parse.numDefines[condition]++;
    s_parse.defineStr[condition][row] = {BG_CopyStringIntoBuffer(defineName, s_parse.defineStrings, DEFINE_STRINGS_SIZE, &s_parse.defineStringsPos), BG_AnimNameHash(defineName)};
    // The list may use earlier defines of the same condition, since WordBits looks among them
    // first.
    s_parse.defineBits[condition][row] = ParseConditionBits(condition);
}

void SkipTo(const char *end, const char *error)
{
    // Nesting is not counted: the first matching word ends the skip. A skipped #IF block therefore
    // ends at the nearest #END_IF.
    for (;;) {
        const char *token = NextToken();
        if (!*token)
            BG_AnimParseError("%s", error);
        if (Is(token, end))
            return;
    }
}

void ParseDefineIf()
{
    char conditional[MAX_TOKEN_CHARS];
    I_strlcpy(conditional, NextTokenOnLine(), static_cast<int>(sizeof(conditional)));
    const char *value = NextTokenOnLine();
    if (!*conditional || !*value)
        BG_AnimParseError("BG_AnimParseAnimScript: expected #IF <conditional> <value>");
    bool holds = false;
    if (Is(conditional, "vehicle_anim_type")) {
        if (s_parse.vehicleIndex < 0 || s_parse.vehicleIndex >= s_parse.numVehicles)
            BG_AnimParseError("BG_AnimParseAnimScript: #IF vehicle_anim_type without a current vehicle");
        const AnimVehicle &vehicle = s_parse.vehicles[s_parse.vehicleIndex];
        if (vehicle.animType < 0 || vehicle.animType > 1)
            BG_AnimParseError("BG_AnimParseAnimScript: unknown vehicle type for %s", vehicle.name);
        holds = Is(animVehicleAnimTypeStr[vehicle.animType].string, value);
    } else if (Is(conditional, "level_name")) {
        const char *map = s_parse.mapName ? s_parse.mapName : "";
        // The script names maps without their folder, so a map name of mp/example matches
        // level_name example.
        if (!I_strnicmp(map, "mp/", 3))
            map += 3;
        // The line may list several maps and one match is enough. Reading goes on to the end of
        // the line even after a match, so no map name is left over to be taken for a defines
        // token.
        for (; *value; value = NextTokenOnLine())
            holds = holds || Is(value, map);
    } else {
        BG_AnimParseError("BG_AnimParseAnimScript: unknown pre-processor conditional (%s)", conditional);
    }
    // When the test holds, parsing simply goes on. The #END_IF then reaches ParseDefinesToken,
    // which ignores words it does not know.
    if (!holds)
        SkipTo("#END_IF", "BG_AnimParseAnimScript: expected #END_IF, reached end of file");
}

void AddAnimVehicle(const char *name, int animType, int drivers, int gunners, int passengers)
{
    // The first entry of a name stands; a repeat is dropped without changing its type or seats.
    if (BG_AnimVehicleIndexForName(name) >= 0)
        return;
    if (s_parse.numVehicles >= MAX_ANIM_VEHICLES)
        BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum vehicles (%i)", MAX_ANIM_VEHICLES);
    AnimVehicle &vehicle = s_parse.vehicles[s_parse.numVehicles];
    I_strlcpy(vehicle.name, name, static_cast<int>(sizeof(vehicle.name)));
    vehicle.animType = animType;
    vehicle.seats = drivers > 0 ? 1u : 0u;
    // Gunners past the fourth and passengers past the sixth get no bit, which keeps the seat
    // groups from overlapping.
    for (int i = 0; i < gunners && 1 + i < 5; ++i)
        vehicle.seats |= 1u << (1 + i);
    for (int i = 0; i < passengers && 5 + i < 11; ++i)
        vehicle.seats |= 1u << (5 + i);
    // The row borrows the name stored in s_parse, so that entry must stay in place. The table has
    // one row more than there can be vehicles, which leaves an empty row at its end.
    animVehicleNameStr[s_parse.numVehicles] = {vehicle.name, BG_AnimNameHash(vehicle.name)};
    ++s_parse.numVehicles;
}

void ParseAddVehicle()
{
    char name[MAX_TOKEN_CHARS];
    I_strlcpy(name, NextTokenOnLine(), static_cast<int>(sizeof(name)));
    const char *type = NextTokenOnLine();
    if (!*name || !*type)
        BG_AnimParseError("BG_AnimParseAnimScript: expected #ADD_VEHICLE <vehicle_name> <default/tank>");
    // Names of up to 23 characters pass, so the copy in AddAnimVehicle is never cut short.
    if (strlen(name) >= ANIM_VEHICLE_NAME_SIZE)
        BG_AnimParseError("BG_AnimParseAnimScript: vehicle name '%s' is too long", name);
    const int animType = BG_IndexForString(type, animVehicleAnimTypeStr, false);
    int seats[3] = {0, 0, 0};
    for (const char *word = NextTokenOnLine(); *word; word = NextTokenOnLine()) {
        const char *const kinds[3] = {"drivers", "gunners", "passengers"};
        int kind = 0;
        while (kind < 3 && !Is(word, kinds[kind]))
            ++kind;
        // An unknown seat word is only reported and the rest of the line is still read, while a
        // known one without a count raises the parse error.
        if (kind == 3) {
            Com_Printf(CON_CHANNEL_ERROR, "BG_AnimParseAnimScript: unknown token (%s) in #ADD_VEHICLE command\n", word);
            continue;
        }
        const char *count = NextTokenOnLine();
        if (!*count)
            BG_AnimParseError("BG_AnimParseAnimScript: missing index for seat type");
        seats[kind] = atoi(count);
    }
    AddAnimVehicle(name, animType, seats[0], seats[1], seats[2]);
}

void ParseDefinesToken(const char *token)
{
    if (Is(token, "set"))
        ParseDefineSet();
    else if (Is(token, "#IF"))
        ParseDefineIf();
    else if (Is(token, "#ADD_VEHICLE"))
        ParseAddVehicle();
}

// ---- rule lines and blocks ----

// A rule inside a vehicle loop is kept only for the loop vehicle's seats.
bool RuleFitsLoopVehicle(const anim_rule_t *rule)
{
    if (!s_parse.inVehicleLoop)
        return true;
    const uint32_t seats = s_parse.vehicles[s_parse.vehicleIndex].seats;
    for (int i = 0; i < rule->numConditions; ++i) {
        const anim_rule_cond_t &c = rule->conditions[i];
        // A seat condition fits when its mask shares a bit with the vehicle's seats: against 0xE7,
        // 0x2 fits and 0x10 does not. Zero and negative values pass untested; a mask of all bits
        // is -1 here.
        if ((c.index == ANIM_COND_VEHICLE_SEAT_FROM || c.index == ANIM_COND_VEHICLE_SEAT_TO) && c.value > 0 &&
            !(static_cast<uint32_t>(c.value) & seats))
            return false;
    }
    return true;
}

void ParseRuleLine(const char *first)
{
    // The line is read from its first token on: the token must stand in the text as it was read,
    // which a quoted one does not.
    const char *at = Com_GetLastTokenStart();
    if (!at || std::strncmp(at, first, std::strlen(first)))
        BG_AnimParseError("BG_AnimParseAnimScript: internal error");
    // Built on the stack first, so that a rule dropped for the loop vehicle takes no slot in the
    // shared pool.
    anim_rule_t rule;
    memset(&rule, 0, sizeof(rule));
    ParseConditions(&rule, first);
    if (!RuleFitsLoopVehicle(&rule)) {
        // Swallows the rule's whole block, both braces included, so the depth stays as it was.
        SkipTo("}", "BG_AnimParseAnimScript: unexpected end of file");
        s_parse.currentRule = nullptr;
        return;
    }
    anim_rule_set_t *script = s_parse.currentScript;
    if (!script)
        BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", "rule");
    if (script->numRules >= MAX_ANIMSCRIPT_ITEMS)
        BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum items per script (%i)", MAX_ANIMSCRIPT_ITEMS);
    anim_script_data_t &data = s_parse.data->animScriptData;
    if (data.numScriptItems >= MAX_ANIMSCRIPT_ITEMS_PER_MODEL)
        BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum global items (%i)", MAX_ANIMSCRIPT_ITEMS_PER_MODEL);
    // The rule set and currentRule keep pointers to the slot, so pool entries must not be moved
    // once handed out.
    anim_rule_t *slot = &data.scriptItems[data.numScriptItems++];
    *slot = rule;
    script->rules[script->numRules++] = slot;
    s_parse.currentRule = slot;
}

void CommandLines()
{
    // Each turn handles one line: NextToken may step to a new line, and ParseCommandLine reads
    // what is left of it. The closing brace is put back so that ParseScriptText meets it and
    // CloseBrace can lower the depth.
    for (;;) {
        const char *token = NextToken();
        if (!*token)
            return;
        if (!strcmp(token, "}")) {
            UngetToken();
            return;
        }
        if (!s_parse.currentRule)
            BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
        ParseCommandLine(s_parse.currentRule, token);
    }
}

void BeginVehicleLoop()
{
    // Set after the loop word has been read, so returning to the mark replays only the body.
    Com_ParseSetMark(&s_parse.text, &s_parse.loopMark);
    s_parse.inVehicleLoop = true;
    s_parse.vehicleIndex = 0;
    // Without vehicles the body would still be parsed once, with no entry behind %vehicle_name, so
    // it is skipped up to its end word.
    if (s_parse.numVehicles == 0) {
        s_parse.inVehicleLoop = false;
        SkipTo("#END_FOR_ALL_VEHICLES", "BG_AnimParseAnimScript: expected #END_FOR_ALL_VEHICLES, reached end of file");
    }
}

void EndVehicleLoop()
{
    if (!s_parse.inVehicleLoop)
        return;
    // With three vehicles the index runs from 0 to 2 and the body is read three times; the step to
    // 3 ends the loop.
    if (++s_parse.vehicleIndex < s_parse.numVehicles) {
        Com_ParseReturnToMark(&s_parse.text, &s_parse.loopMark);
        return;
    }
    s_parse.inVehicleLoop = false;
    s_parse.vehicleIndex = 0;
}

void OpenBrace(const char *token)
{
    // A header must have been read at this depth. Its index is set at that time and cleared by
    // CloseBrace, so one header opens one block.
    if (s_parse.depth >= MAX_BRACE_DEPTH || s_parse.indexAtDepth[s_parse.depth] < 0)
        BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
    ++s_parse.depth;
}

void CloseBrace(const char *token)
{
    if (s_parse.depth <= 0)
        BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
    --s_parse.depth;
    s_parse.indexAtDepth[s_parse.depth] = -1;
    // Animations nest one level deeper (state, move type, rule) than events and state changes
    // (header, rule). The block that owns the rule set is therefore left at depth 1 in the former
    // and at depth 0 in the latter.
    if (s_parse.depth == 0 || (s_parse.depth == 1 && (s_parse.section == SECTION_ANIMATIONS || s_parse.section == SECTION_CANNED_ANIMATIONS)))
        s_parse.currentRule = nullptr;
    if ((s_parse.section == SECTION_ANIMATIONS || s_parse.section == SECTION_CANNED_ANIMATIONS) ? s_parse.depth == 1
                                                                                               : s_parse.depth == 0)
        s_parse.currentScript = nullptr;
}

void ExpectOpenBrace()
{
    const char *token = NextToken();
    if (strcmp(token, "{"))
        BG_AnimParseError("BG_AnimParseAnimScript: expected '{'");
    OpenBrace(token);
}

void ParseAnimationsToken(const char *token)
{
    const bool canned = s_parse.section == SECTION_CANNED_ANIMATIONS;
    // Depth 0 expects a state, depth 1 a move type, depth 2 a rule or a vehicle loop word, and
    // depth 3 command lines.
    switch (s_parse.depth) {
    case 0: {
        if (!Is(token, "state"))
            BG_AnimParseError("BG_AnimParseAnimScript: expected 'state'");
        const char *state = NextToken();
        if (!*state)
            BG_AnimParseError("BG_AnimParseAnimScript: expected state type");
        s_parse.indexAtDepth[0] = BG_IndexForString(state, animStateStr, false);
        ExpectOpenBrace();
        break;
    }
    case 1: {
        const int moveType = BG_IndexForString(token, animMoveTypesStr, false);
        s_parse.indexAtDepth[1] = moveType;
        anim_script_data_t &data = s_parse.data->animScriptData;
        anim_rule_set_t *set = canned ? &data.scriptCannedAnims[s_parse.indexAtDepth[0]][moveType]
                                      : &data.scriptAnims[s_parse.indexAtDepth[0]][moveType];
        // Rules from the load pass must go, because their commands hold load list rows instead of
        // table rows. It also means that a second block for the same state and move type replaces
        // the first.
        set->numRules = 0;
        s_parse.currentScript = set;
        if (!canned)
            s_parse.moveType = moveType;
        break;
    }
    case 2:
        if (Is(token, "#FOR_ALL_VEHICLES")) {
            BeginVehicleLoop();
        } else if (Is(token, "#END_FOR_ALL_VEHICLES")) {
            EndVehicleLoop();
        } else {
            ParseRuleLine(token);
            // The 0 only marks that a header was read, so that OpenBrace accepts the coming brace;
            // the rule itself is in currentRule.
            s_parse.indexAtDepth[2] = 0;
        }
        break;
    default:
        // CommandLines reads its own first token, so this one is handed back.
        UngetToken();
        CommandLines();
        break;
    }
}

// Inside a block: a rule line at depth 1, its command lines below it.
void RuleOrCommands(const char *token)
{
    if (s_parse.depth == 1) {
        ParseRuleLine(token);
        s_parse.indexAtDepth[1] = 0;
        return;
    }
    UngetToken();
    CommandLines();
}

void ParseStateChangesToken(const char *token)
{
    if (s_parse.depth == 0) {
        if (!Is(token, "statechange"))
            BG_AnimParseError("BG_AnimParseAnimScript: expected 'statechange', got '%s'", token);
        const char *from = NextToken();
        if (!*from)
            BG_AnimParseError("BG_AnimParseAnimScript: expected <state type>");
        const int fromIndex = BG_IndexForString(from, animStateStr, false);
        const char *to = NextToken();
        if (!*to)
            BG_AnimParseError("BG_AnimParseAnimScript: expected <state type>");
        const int toIndex = BG_IndexForString(to, animStateStr, false);
        anim_rule_set_t *set = &s_parse.data->animScriptData.scriptStateChange[fromIndex][toIndex];
        set->numRules = 0;
        s_parse.currentScript = set;
        // Any index that is not negative would let the brace open; the set was already picked from
        // both states.
        s_parse.indexAtDepth[0] = fromIndex;
        ExpectOpenBrace();
    } else {
        RuleOrCommands(token);
    }
}

void ParseEventsToken(const char *token)
{
    if (s_parse.depth == 0) {
        if (Is(token, "#FOR_ALL_VEHICLES")) {
            BeginVehicleLoop();
            return;
        }
        if (Is(token, "#END_FOR_ALL_VEHICLES")) {
            EndVehicleLoop();
            return;
        }
        const int event = BG_IndexForString(token, animEventTypesStr, false);
        // The set keeps the rules of earlier blocks of this event, since only ResetParseState
        // empties it.
        s_parse.currentScript = &s_parse.data->animScriptData.scriptEvents[event];
        s_parse.event = event;
        s_parse.indexAtDepth[0] = event;
        ExpectOpenBrace();
    } else {
        RuleOrCommands(token);
    }
}

void ParseForceloadToken(const char *token)
{
    if (s_parse.depth >= MAX_BRACE_DEPTH)
        BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
    if (!*token)
        BG_AnimParseError("BG_AnimParseAnimScript: expected animation");
    // The index is not needed. In the load pass the call adds the name to the list, so that it is
    // resolved even if no rule plays it; in the build pass it only checks that the name is in the
    // table.
    BG_AnimationIndexForString(token);
}

void ParseSectionToken(const char *token)
{
    switch (s_parse.section) {
    case SECTION_DEFINES:
        ParseDefinesToken(token);
        break;
    case SECTION_ANIMATIONS:
    case SECTION_CANNED_ANIMATIONS:
        ParseAnimationsToken(token);
        break;
    case SECTION_STATECHANGES:
        ParseStateChangesToken(token);
        break;
    case SECTION_EVENTS:
        ParseEventsToken(token);
        break;
    case SECTION_FORCELOAD:
        ParseForceloadToken(token);
        break;
    default:
        BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
    }
}

int SectionOf(const char *token)
{
    for (int i = 0; i < SECTION_COUNT; ++i)
        if (Is(token, s_sectionNames[i]))
            return i;
    return -1;
}

void ParseScriptText()
{
    // No section is open yet, so a word before the first section name ends in the default case of
    // ParseSectionToken as an error.
    s_parse.section = -1;
    for (;;) {
        const char *token = NextToken();
        if (!*token)
            break;
        if (!strcmp(token, "/*")) {
            SkipTo("*/", "BG_AnimParseAnimScript: unexpected end of file in a comment");
            continue;
        }
        // Tested before braces and entries, so a section name that turns up here inside an open
        // block is an error.
        const int section = SectionOf(token);
        if (section >= 0) {
            if (s_parse.depth != 0)
                BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
            s_parse.section = section;
            // Otherwise the last move type or event would carry over into the flags that
            // DeriveFlags sets in the next section.
            s_parse.moveType = 0;
            s_parse.event = -1;
            s_parse.currentScript = nullptr;
            continue;
        }
        if (!strcmp(token, "{")) {
            // Forceload lists have no headers, so the index is set here to let OpenBrace accept
            // the brace.
            if (s_parse.section == SECTION_FORCELOAD)
                s_parse.indexAtDepth[s_parse.depth] = 0;
            OpenBrace(token);
            continue;
        }
        if (!strcmp(token, "}")) {
            CloseBrace(token);
            continue;
        }
        ParseSectionToken(token);
    }
    if (s_parse.depth != 0)
        BG_AnimParseError("BG_AnimParseAnimScript: unexpected end of file");
}

} // namespace

const char *BG_CopyStringIntoBuffer(const char *text, char *buffer, int size, int *position)
{
    const int length = static_cast<int>(strlen(text));
    // The sum includes the terminator, and the last byte of the buffer stays free: at position
    // 9990 of 10000, 8 characters fit and 9 are refused.
    if (*position + length + 1 >= size)
        BG_AnimParseError("BG_CopyStringIntoBuffer: out of buffer space");
    char *out = buffer + *position;
    memcpy(out, text, static_cast<size_t>(length) + 1);
    *position += length + 1;
    return out;
}

const char *BG_GetAnimScriptFileName()
{
    return s_animScriptFile;
}

int BG_AnimVehicleIndexForName(const char *name)
{
    // Searches the vehicles of the latest parse, whether it is still running or has ended, and
    // ignores case.
    for (int i = 0; i < s_parse.numVehicles; ++i)
        if (!I_stricmp(s_parse.vehicles[i].name, name))
            return i;
    return -1;
}

int BG_AnimationIndexForString(const char *name)
{
    const int32_t hash = BG_AnimNameHash(name);
    if (IsLoadPass()) {
        // Each name is collected once, whatever its case. Comparing hashes first spares most text
        // compares.
        for (int i = 0; i < *s_parse.loadCount; ++i)
            if (s_parse.loadList[i].nameHash == hash && !I_stricmp(s_parse.loadList[i].name, name))
                return i;
        if (*s_parse.loadCount >= MAX_MODEL_ANIMATIONS)
            BG_AnimParseError("BG_AnimationIndexForString: exceeded maximum player animations (%i)", MAX_MODEL_ANIMATIONS);
        if (strlen(name) >= sizeof(s_parse.loadList[0].name))
            BG_AnimParseError("BG_AnimationIndexForString: animation name '%s' is too long", name);
        load_anim_t &row = s_parse.loadList[(*s_parse.loadCount)++];
        // Filled in by BG_LoadPlayerAnimScript once the whole script has been read.
        row.anim = 0;
        row.nameHash = hash;
        I_strlcpy(row.name, name, static_cast<int>(sizeof(row.name)));
        return *s_parse.loadCount - 1;
    }
    const anim_script_data_t &data = s_parse.data->animScriptData;
    for (int i = 0; i < data.numAnimations; ++i)
        if (static_cast<int32_t>(data.animations[i].nameHash) == hash && !I_stricmp(data.animations[i].name, name))
            return i;
    // In the build pass the names must already be in the table, so one that the tree's list did
    // not supply raises the error.
    BG_AnimParseError("BG_AnimationIndexForString: unknown player animation '%s'", name);
    return -1;
}

void BG_AnimParseAnimScriptText(const char *text, const char *fileName, const char *mapName, anim_data_t *animData,
                                load_anim_t *loadList, int *loadCount)
{
    ResetParseState(fileName, mapName, animData, loadList, loadCount);
    s_parse.text = text;
    s_animScriptFile = fileName;
    Com_BeginParseSession("BG_AnimParseAnimScript");
    // The destructor runs when the function is left, so the session ends and the file name is
    // withdrawn only after the last token has been handled.
    struct SessionScope {
        ~SessionScope()
        {
            Com_EndParseSession();
            s_animScriptFile = nullptr;
        }
    } scope;
    ParseScriptText();
}

namespace {

struct AnimScriptFiles {
    const char *script;
    const char *tree;
};

// The script and tree of the session's mode; a played zombies demo keeps the files of its version.
AnimScriptFiles ModeAnimScriptFiles()
{
    if (!Com_SessionMode_IsZombiesGame())
        return {"mp/playeranim.script", "multiplayer"};
    // Versions below 4 take the first pair, version 4 takes the second, and from 5 on the current
    // files are used. The order matters, because a version below 4 would also pass the second
    // test.
    if (Demo_IsPlaying() && !Demo_IsVersionAtLeast(4))
        return {"zm/playeranim_v1.script", "zombie_player_v1"};
    if (Demo_IsPlaying() && !Demo_IsVersionAtLeast(5))
        return {"zm/playeranim_v2.script", "zombie_player_v2"};
    return {"zm/playeranim.script", "zombie_player"};
}

} // namespace

void BG_AnimParseAnimScript(const char *mapName, anim_data_t *animData, load_anim_t *loadList, int *loadCount)
{
    const char *fileName = ModeAnimScriptFiles().script;
    // The text is loaded anew for each pass. The parser reads straight from it, so TextScope
    // releases it only after the parse.
    const char *text = Com_LoadRawTextFile(fileName);
    if (!text)
        Com_Error(ERR_DROP, "\x15" "Couldn't load player animation script %s\n", fileName);
    struct TextScope {
        const char *text;
        ~TextScope() { Com_UnloadRawTextFile(text); }
    } scope{text};
    BG_AnimParseAnimScriptText(text, fileName, mapName, animData, loadList, loadCount);
}

namespace {

// Gives null for an animation that the script does not name. A reference of 0x00030005 matches
// index 5.
const load_anim_t *FindLoadRecord(const load_anim_t *loads, int loadCount, unsigned int treeIndex)
{
    // A resolved reference carries its tree's number above the anim's index in that tree.
    for (int i = 0; i < loadCount; ++i)
        if ((loads[i].anim & 0xFFFFu) == treeIndex)
            return &loads[i];
    return nullptr;
}

float TurnNoteValue(const XAnim_s *anims, unsigned int index)
{
    // The first "turn" note counts. Without parts or such a note the result is 0, and FillLeaf
    // then stores a turning speed of 0.
    const XAnimParts *parts = anims->entries[index].u.parts;
    for (int i = 0; parts && i < parts->notifyCount; ++i)
        if (!I_stricmp(SL_ConvertToString(parts->notify[i].name), "turn"))
            return parts->notify[i].time;
    return 0.0f;
}

const char kListSeparator[] = "\n===========================================================\n";

// With anim_debugSpeeds on: how a leaf's root motion compares with the speed it plays at.
void PrintAnimSpeed(const player_anim_t *anim, float length, float distance)
{
    // The length must not be zero, which FillLeaf ensures. An animation that covers at most one
    // unit per second gets no playback percentage.
    if (distance / length <= 1.0f) {
        Com_Printf(CON_CHANNEL_ANIM, "Anim '%s' moves %f units over %fms\n", anim->name, distance, length * 1000.0f);
        return;
    }
    const dvar_t *speedDvar = Dvar_FindVar("g_speed");
    float reference = speedDvar ? static_cast<float>(Dvar_GetInt(speedDvar)) : 190.0f;
    const char *kind = "run";
    // The first word that matches picks the scale, so crouch wins over walk. With g_speed at 190,
    // a crouch animation that moves 247 units in one second is reported at 50%: 190 * 0.65 =
    // 123.5, and 123.5 / 247 = 0.5.
    if (I_stristr(anim->name, "crouch")) {
        reference *= 0.65f;
        kind = "crouch";
    } else if (I_stristr(anim->name, "prone")) {
        reference *= 0.15f;
        kind = "prone";
    } else if (I_stristr(anim->name, "walk")) {
        reference *= 0.4f;
        kind = "walk";
    } else if (I_stristr(anim->name, "fast")) {
        reference *= Dvar_GetFloat(player_sprintSpeedScale);
        kind = "fast";
    }
    const float speed = distance / length;
    Com_Printf(CON_CHANNEL_ANIM,
               "Anim '%s' moves %f units over %ims (%f units/s), will play back at %.1f%% speed when player moves at full %s speed (%.0f units/sec)\n",
               anim->name, distance, static_cast<int>(length * 1000.0f), speed, reference / speed * 100.0f, kind, reference);
}

void FillLeaf(const XAnim_s *anims, unsigned int index, player_anim_t *anim)
{
    I_strlcpy(anim->name, XAnimGetAnimName(anims, index), static_cast<int>(sizeof(anim->name)));
    anim->nameHash = static_cast<uint32_t>(BG_AnimNameHash(anim->name));
    const float length = XAnimGetLength(anims, index);
    // A length of zero has to be kept away from the divisions below. Such an animation gets the
    // same 500 ms that short ones are raised to.
    if (length == 0.0f) {
        anim->duration = 500;
        anim->moveSpeed = 0.0f;
    } else {
        anim->duration = static_cast<int>(length * 1000.0f);
        float rot[2];
        vec3_t d;
        XAnimGetRelDelta(anims, index, rot, d, 0.0f, 1.0f);
        const float planar = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        // Height counts only where it outweighs the level motion: a move of (100, 0, 10) gives
        // 100, while (10, 0, 100) fails the test 10 > 80 and gives its full length, about 100.5.
        const float distance = d[0] + d[1] > 0.8f * d[2] ? planar : Vec3Length(d);
        anim->moveSpeed = distance / length;
        if (Dvar_GetBool(anim_debugSpeeds) && distance != 0.0f)
            PrintAnimSpeed(anim, length, distance);
        anim->rotSpeed = TurnNoteValue(anims, index) / length;
        // Raised only after the speeds were worked out from the true length: 40 units in 0.2 s
        // stay 200 units per second although the duration becomes 500.
        if (anim->duration < 500)
            anim->duration = 500;
    }
    if (XAnimIsLooped(anims, index))
        anim->flags |= ANIMFL_LOOPING;
}


// The tree the animation names are looked up in, whatever the demo version.
const char *PlayerAnimTreeName()
{
    return Com_SessionMode_IsZombiesGame() ? "zombie_player" : "multiplayer";
}

// Kept from BG_LoadPlayerAnimScript to BG_BuildPlayerAnims, which matches the resolved references
// against the tree's list.
load_anim_t s_loadAnims[MAX_MODEL_ANIMATIONS];
int s_loadAnimCount;

} // namespace

void BG_MarkReloadAnims(anim_script_data_t *script, int animUser)
{
    for (int i = 0; i < script->numAnimations; ++i)
        script->animations[i].animNotifyFlags = 0;
    if (animUser != 0)
        return;
    // Needs the rules of the build pass, whose indices are table rows. A body part of 0 means the
    // slot is unused; its index is 0 as well, so without that test the root would be marked.
    const anim_rule_set_t &reload = script->scriptEvents[ANIM_ET_RELOAD];
    for (int r = 0; r < reload.numRules; ++r)
        for (int c = 0; c < reload.rules[r]->numCommands; ++c)
            for (int part = 0; part < 2; ++part)
                if (reload.rules[r]->commands[c].bodyPart[part])
                    script->animations[reload.rules[r]->commands[c].animIndex[part]].animNotifyFlags = 1;
}

// Gives every animation in the tree's list the table row of the same index, so the indices stored
// in commands are tree indices. It must run before the build pass, which finds names in this table
// and adds settings that a later fill would partly overwrite.
void BG_FillPlayerAnimations(const XAnim_s *anims, const load_anim_t *loads, int loadCount, anim_script_data_t *script)
{
    const unsigned int count = anims->size;
    // The tree comes from the map's data: a list too long for the table refuses the map.
    if (count >= MAX_MODEL_ANIMATIONS)
        BG_AnimParseError("BG_BuildPlayerAnims: too many player animations (%u)", count);
    script->numAnimations = static_cast<int>(count);
    const bool list = Dvar_GetBool(animScript_listAnims);
    if (list)
        Com_Printf(CON_CHANNEL_ANIM, "%sListing playeranim.script animations...\n\n", kListSeparator);
    player_anim_t &root = script->animations[0];
    I_strlcpy(root.name, "root", static_cast<int>(sizeof(root.name)));
    root.nameHash = 0;
    root.flags |= ANIMFL_BLEND | ANIMFL_UNUSED;
    for (unsigned int i = 1; i < count; ++i) {
        player_anim_t *anim = &script->animations[i];
        const load_anim_t *load = FindLoadRecord(loads, loadCount, i);
        if (!load) {
            // An animation the script does not name still keeps its row, since leaving it out
            // would shift the indices behind it.
            anim->flags |= ANIMFL_UNUSED;
            I_strlcpy(anim->name, "unused", static_cast<int>(sizeof(anim->name)));
            anim->nameHash = 0;
            continue;
        }
        if (anim->blendTime == 0)
            anim->blendTime = -1;
        anim->blendOutTime = -1;
        anim->forceAnimRate = -1.0f;
        if (XAnimIsLeaf(anims, i)) {
            FillLeaf(anims, i, anim);
            if (list)
                Com_Printf(CON_CHANNEL_ANIM, "%s\n", anim->name);
        } else {
            anim->flags |= ANIMFL_BLEND;
            // A node with children takes its name from the load record. Only leaves are measured,
            // so its speeds and duration are zero.
            I_strlcpy(anim->name, load->name, static_cast<int>(sizeof(anim->name)));
            anim->nameHash = static_cast<uint32_t>(load->nameHash);
            anim->moveSpeed = 0.0f;
            anim->rotSpeed = 0.0f;
            anim->duration = 0;
        }
    }
    if (list)
        Com_Printf(CON_CHANNEL_ANIM, "\n%i total player anims.\n%s", script->numAnimations, kListSeparator);
}

void BG_LoadPlayerAnimScript(const char *mapName, bool online)
{
    anim_data_t *data = BG_GetAnimData();
    const int user = bgs->animUser;
    const char *tree = PlayerAnimTreeName();
    s_loadAnimCount = 0;
    Scr_FindAnim(SCRIPTINSTANCE_SERVER, tree, "main", &data->rootAnimRef, user);
    Scr_FindAnim(SCRIPTINSTANCE_SERVER, tree, "torso", &data->torsoAnimRef, user);
    Scr_FindAnim(SCRIPTINSTANCE_SERVER, tree, "legs", &data->legsAnimRef, user);
    BG_AnimParseAnimScript(mapName, data, s_loadAnims, &s_loadAnimCount);
    // Runs after the parse, because only then is the list of names complete.
    for (int i = 0; i < s_loadAnimCount; ++i)
        Scr_FindAnim(SCRIPTINSTANCE_SERVER, tree, s_loadAnims[i].name, &s_loadAnims[i].anim, user);
    // While a server runs in this process, only the server state counts as the server side;
    // without one, any caller does.
    const bool serverSide = !sv_running || !Dvar_GetBool(sv_running) || BG_IsServerState();
    Scr_PrecacheAnimTrees(SCRIPTINSTANCE_SERVER, bgs->animTreeAlloc, user, online && Com_SessionMode_IsOnlineGame() && serverSide);
    const char *modeTree = ModeAnimScriptFiles().tree;
    data->animList = Scr_FindAnimTree(SCRIPTINSTANCE_SERVER, modeTree);
    if (!data->animList)
        Com_Error(ERR_DROP, "\x15" "Could not find animation tree '%s'", modeTree);
    // Taken only after the trees are precached. The cast drops the tree number above the low 16
    // bits: 0x00030005 becomes 5.
    data->rootAnimIndex = static_cast<uint16_t>(data->rootAnimRef);
    data->torsoAnimIndex = static_cast<uint16_t>(data->torsoAnimRef);
    data->legsAnimIndex = static_cast<uint16_t>(data->legsAnimRef);
}

void BG_BuildPlayerAnims(const char *mapName)
{
    anim_data_t *data = BG_GetAnimData();
    Scr_EndLoadAnimTrees(SCRIPTINSTANCE_SERVER);
    BG_FillPlayerAnimations(data->animList, s_loadAnims, s_loadAnimCount, &data->animScriptData);
    // The null load list makes this the build pass. It needs the table filled by the call before
    // it, and BG_MarkReloadAnims needs the rules it compiles.
    BG_AnimParseAnimScript(mapName, data, nullptr, nullptr);
    BG_MarkReloadAnims(&data->animScriptData, bgs->animUser);
}

void BG_AnimScript_RegisterDefineTables()
{
    // The arrays are members of the static s_parse, so their addresses hold for the whole run and
    // no script has to be parsed first.
    track_static_alloc(s_parse.numDefines, sizeof(s_parse.numDefines), "numDefines", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(s_parse.defineStr, sizeof(s_parse.defineStr), "defineStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(s_parse.defineBits, sizeof(s_parse.defineBits), "defineBits", TRACK_CLIENT_ANIMSCRIPT);
}

void BG_AnimScript_RegisterStaticBuffers()
{
    track_static_alloc(s_parse.defineStrings, sizeof(s_parse.defineStrings), "defineStrings", TRACK_MISC);
}
