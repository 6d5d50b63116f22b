/*
 * Holds the name tables of the player animation script and the lookups between names and numbers.
 * The position of a name in its table is its value, and BG_IndexForString turns a script token
 * into that position, filling in name hashes as it goes, while BG_GetConditionString goes the
 * other way through animConditionsTable. The weapon names are not fixed:
 * BG_ResetPlayerAnimTypeNames has to fill them before tokens can match. The remaining functions
 * reach the loaded animations through the shared game state and report script errors with file and
 * line.
 */
#include "bgame/bg_animscript.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bgame/bg_state.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_load.h"
#include "qcommon/com_error.h"
#include "universal/q_parse.h"
#include "universal/memtrack.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

namespace {

enum : int32_t {
    // Marks a hash not yet computed; BG_IndexForString replaces it on first use.
    ANIM_NAME_HASH_UNSET = -1,
};

// The hash cannot be written in the initializer, as it comes from a function call, so each row
// starts unset.
#define ANIM_NAME(text) {text, ANIM_NAME_HASH_UNSET}

// As in the other tables here, the position is the value and a null string ends the list.
// Inserting a name in the middle renumbers those behind it, and leaving out the end row would let
// searches run past the array.
anim_name_t animWeaponClassStr[] = {
    ANIM_NAME("RIFLE"), ANIM_NAME("MG"), ANIM_NAME("SMG"), ANIM_NAME("SPREAD"), ANIM_NAME("PISTOL"),
    ANIM_NAME("GRENADE"), ANIM_NAME("ROCKETLAUNCHER"), ANIM_NAME("TURRET"), ANIM_NAME("NON-PLAYER"), ANIM_NAME("GAS"),
    ANIM_NAME("ITEM"), ANIM_NAME("MELEE"), ANIM_NAME("KILLSTREAK_ALT_STORED_WEAPON"), ANIM_NAME("PISTOL_SPREAD"),
    {nullptr, 0},
};
// The placeholder holds position 0, so that MG42 has the value 1.
anim_name_t animConditionMountedStr[] = {ANIM_NAME("** UNUSED **"), ANIM_NAME("MG42"), {nullptr, 0}};
anim_name_t animMoveStatusStr[] = {ANIM_NAME("STATIONARY"), ANIM_NAME("WALK"), ANIM_NAME("RUN"), {nullptr, 0}};
anim_name_t animPrevDirectionStr[] = {ANIM_NAME("NONE"), ANIM_NAME("FORWARD"), ANIM_NAME("BACKWARD"), ANIM_NAME("LEFT"), ANIM_NAME("RIGHT"), {nullptr, 0}};
anim_name_t animDirectionStr[] = {ANIM_NAME("NONE"), ANIM_NAME("FORWARD"), ANIM_NAME("BACKWARD"), ANIM_NAME("LEFT"), ANIM_NAME("RIGHT"), {nullptr, 0}};
anim_name_t animDmgDirectionStr[] = {ANIM_NAME("NONE"), ANIM_NAME("FRONT"), ANIM_NAME("BACK"), ANIM_NAME("LEFT"), ANIM_NAME("RIGHT"), {nullptr, 0}};
anim_name_t animDmgTypeStr[] = {
    ANIM_NAME("NORMAL"), ANIM_NAME("NORMAL_SHOTGUN"), ANIM_NAME("EXPLOSIVE"), ANIM_NAME("MELEE"), ANIM_NAME("MELEEBASH"),
    ANIM_NAME("HEADSHOT"), ANIM_NAME("FIRE"), ANIM_NAME("SUICIDE"), ANIM_NAME("GAS"), {nullptr, 0},
};
anim_name_t animStanceStr[] = {ANIM_NAME("STAND"), ANIM_NAME("CROUCH"), ANIM_NAME("PRONE"), {nullptr, 0}};
anim_name_t animWeaponPositionStr[] = {ANIM_NAME("HIP"), ANIM_NAME("ADS"), ANIM_NAME("RAISED"), {nullptr, 0}};
// No condition reads the strafe states; the table is kept with the others.
anim_name_t animStrafeStateStr[] = {ANIM_NAME("NOT"), ANIM_NAME("LEFT"), ANIM_NAME("RIGHT"), {nullptr, 0}};
anim_name_t animSlopeStateStr[] = {ANIM_NAME("NONE"), ANIM_NAME("UP"), ANIM_NAME("DOWN"), {nullptr, 0}};
anim_name_t animPerkStateStr[] = {
    ANIM_NAME("** UNUSED **"), ANIM_NAME("LASTSTAND"), ANIM_NAME("GRENADEDEATH"), ANIM_NAME("FASTMANTLE"),
    ANIM_NAME("TURNED"), ANIM_NAME("FEMALE"), {nullptr, 0},
};
anim_name_t animAttachmentStateStr[] = {ANIM_NAME("** UNUSED **"), ANIM_NAME("BAYONET"), {nullptr, 0}};
anim_name_t animVehicleEntryPosStr[] = {ANIM_NAME("SIDE_LEFT"), ANIM_NAME("SIDE_RIGHT"), ANIM_NAME("REAR"), {nullptr, 0}};

// Compares without regard to case. The cast to unsigned char is needed because tolower is
// undefined for negative char values.
bool AnimNameEquals(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // True only if both strings ended together, so "RUN" does not match "RUN_TO_IDLE".
    return *a == *b;
}

} // namespace

anim_name_t animStateStr[2] = {ANIM_NAME("COMBAT"), {nullptr, 0}};
// One entry longer than the number of move types, for the null row that ends it.
anim_name_t animMoveTypesStr[NUM_ANIM_MOVETYPES + 1] = {
    ANIM_NAME("** UNUSED **"), ANIM_NAME("IDLE"), ANIM_NAME("SHUFFLE"), ANIM_NAME("WALK"), ANIM_NAME("RUN"),
    ANIM_NAME("CLIMBUP"), ANIM_NAME("CLIMBDOWN"), ANIM_NAME("SPRINT"), ANIM_NAME("MANTLE_ROOT"), ANIM_NAME("MANTLE_UP_57"),
    ANIM_NAME("MANTLE_UP_51"), ANIM_NAME("MANTLE_UP_45"), ANIM_NAME("MANTLE_UP_39"), ANIM_NAME("MANTLE_UP_33"),
    ANIM_NAME("MANTLE_UP_27"), ANIM_NAME("MANTLE_UP_21"), ANIM_NAME("MANTLE_OVER_HIGH"), ANIM_NAME("MANTLE_OVER_MID"),
    ANIM_NAME("MANTLE_OVER_LOW"), ANIM_NAME("TURNRIGHT"), ANIM_NAME("TURNLEFT"), ANIM_NAME("STUMBLE"),
    ANIM_NAME("STUMBLE_WALK"), ANIM_NAME("STUMBLE_SPRINT"), ANIM_NAME("SWIM"), ANIM_NAME("DTP_MOVE"),
    ANIM_NAME("SLIDE_MOVE"), {nullptr, 0},
};
anim_name_t animEventTypesStr[NUM_ANIM_EVENTTYPES + 1] = {
    ANIM_NAME("** UNUSED **"), ANIM_NAME("DEATH"), ANIM_NAME("FIREWEAPON"), ANIM_NAME("JUMP"), ANIM_NAME("LAND"),
    ANIM_NAME("DROPWEAPON"), ANIM_NAME("RAISEWEAPON"), ANIM_NAME("FIRSTRAISEWEAPON"), ANIM_NAME("RELOAD"),
    ANIM_NAME("CROUCH_TO_PRONE"), ANIM_NAME("PRONE_TO_CROUCH"), ANIM_NAME("STAND_TO_CROUCH"), ANIM_NAME("CROUCH_TO_STAND"),
    ANIM_NAME("PRONE_TO_STAND"), ANIM_NAME("PRONE_TO_SPRINT"), ANIM_NAME("RUN_TO_IDLE"), ANIM_NAME("MELEEATTACK"),
    ANIM_NAME("MELEELEFT"), ANIM_NAME("KNIFE_MELEE"), ANIM_NAME("KNIFE_MELEE_CHARGE"), ANIM_NAME("FLINCH"),
    ANIM_NAME("SHELLSHOCK"), ANIM_NAME("VEHICLE_ENTRY"), ANIM_NAME("VEHICLE_CHANGE_SEAT"), ANIM_NAME("VEHICLE_EXIT"),
    ANIM_NAME("SCRIPTEVENT"), ANIM_NAME("DTP_TAKEOFF"), ANIM_NAME("DTP_LAND"), ANIM_NAME("STAND_TO_LASTSTAND"),
    ANIM_NAME("CROUCH_TO_LASTSTAND"), ANIM_NAME("PRONE_TO_LASTSTAND"), ANIM_NAME("LASTSTAND_TO_STAND"),
    ANIM_NAME("LASTSTAND_TO_CROUCH"), ANIM_NAME("LASTSTAND_TO_PRONE"), ANIM_NAME("FLARED"),
    ANIM_NAME("LASTSTAND_SUICIDE"), ANIM_NAME("PRIME_GRENADE"), {nullptr, 0},
};
anim_name_t animBodyPartsStr[5] = {ANIM_NAME("** UNUSED **"), ANIM_NAME("LEGS"), ANIM_NAME("TORSO"), ANIM_NAME("BOTH"), {nullptr, 0}};
anim_name_t animVehicleAnimTypeStr[3] = {ANIM_NAME("DEFAULT"), ANIM_NAME("TANK"), {nullptr, 0}};
anim_name_t animVehicleSeatStr[12] = {
    ANIM_NAME("DRIVER"), ANIM_NAME("GUNNER1"), ANIM_NAME("GUNNER2"), ANIM_NAME("GUNNER3"), ANIM_NAME("GUNNER4"),
    ANIM_NAME("PASSENGER1"), ANIM_NAME("PASSENGER2"), ANIM_NAME("PASSENGER3"), ANIM_NAME("PASSENGER4"),
    ANIM_NAME("PASSENGER5"), ANIM_NAME("PASSENGER6"), {nullptr, 0},
};
// Empty at start, since static storage is zeroed and a null string ends a table. The extra entry
// keeps an end row even when each name slot is in use.
anim_name_t weaponStrings[ANIM_WEAPON_STRINGS_COUNT + 1];
// Filled by the script's #ADD_VEHICLE lines.
anim_name_t animVehicleNameStr[17];

// Runs parallel to animConditionsTable: row n names the condition whose type and values stand in
// row n there. A new condition needs a row at the same place in both.
anim_name_t animConditionsStr[NUM_ANIM_CONDITIONS + 1] = {
    ANIM_NAME("PLAYERANIMTYPE"), ANIM_NAME("WEAPONCLASS"), ANIM_NAME("NEXTPLAYERANIMTYPE"), ANIM_NAME("NEXTWEAPONCLASS"),
    ANIM_NAME("MOUNTED"), ANIM_NAME("MOVESTATUS"), ANIM_NAME("PREVDIRECTION"), ANIM_NAME("DIRECTION"),
    ANIM_NAME("DMGDIRECTION"), ANIM_NAME("DMGTYPE"), ANIM_NAME("STANCE"), ANIM_NAME("UNDERHAND"), ANIM_NAME("FIRING"),
    ANIM_NAME("WEAPON_POSITION"), ANIM_NAME("SLOPE"), ANIM_NAME("PERK"), ANIM_NAME("ATTACHMENT"),
    ANIM_NAME("RIOTSHIELDNEXT"), ANIM_NAME("VEHICLE_NAME"), ANIM_NAME("VEHICLE_SEAT_TO"), ANIM_NAME("VEHICLE_SEAT_FROM"),
    ANIM_NAME("VEHICLE_ANIM_STAGE"), ANIM_NAME("VEHICLE_ENTRY_POS"), ANIM_NAME("EVENT"), ANIM_NAME("CAC"),
    {nullptr, 0},
};

// Gives each condition its type and, where it has named values, the table of those names. A null
// table means that the value has no names to look up, as with flags and the event hash. The
// current and next weapon conditions share their tables, and so do the two vehicle seat ones.
anim_cond_def_t animConditionsTable[NUM_ANIM_CONDITIONS] = {
    {ANIM_CONDTYPE_BITFLAGS, weaponStrings},
    {ANIM_CONDTYPE_BITFLAGS, animWeaponClassStr},
    {ANIM_CONDTYPE_BITFLAGS, weaponStrings},
    {ANIM_CONDTYPE_BITFLAGS, animWeaponClassStr},
    {ANIM_CONDTYPE_VALUE, animConditionMountedStr},
    {ANIM_CONDTYPE_BITFLAGS, animMoveStatusStr},
    {ANIM_CONDTYPE_VALUE, animPrevDirectionStr},
    {ANIM_CONDTYPE_VALUE, animDirectionStr},
    {ANIM_CONDTYPE_VALUE, animDmgDirectionStr},
    {ANIM_CONDTYPE_VALUE, animDmgTypeStr},
    {ANIM_CONDTYPE_VALUE, animStanceStr},
    {ANIM_CONDTYPE_FLAG, nullptr},
    {ANIM_CONDTYPE_FLAG, nullptr},
    {ANIM_CONDTYPE_VALUE, animWeaponPositionStr},
    {ANIM_CONDTYPE_VALUE, animSlopeStateStr},
    {ANIM_CONDTYPE_BITFLAGS, animPerkStateStr},
    {ANIM_CONDTYPE_VALUE, animAttachmentStateStr},
    {ANIM_CONDTYPE_FLAG, nullptr},
    {ANIM_CONDTYPE_VALUE, animVehicleNameStr},
    {ANIM_CONDTYPE_BITFLAGS, animVehicleSeatStr},
    {ANIM_CONDTYPE_BITFLAGS, animVehicleSeatStr},
    {ANIM_CONDTYPE_VALUE, nullptr},
    {ANIM_CONDTYPE_VALUE, animVehicleEntryPosStr},
    {ANIM_CONDTYPE_HASH, nullptr},
    {ANIM_CONDTYPE_FLAG, nullptr},
};

anim_data_t *BG_GetServerAnimData()
{
    // The server's record lives for the process.
    static anim_data_t s_serverAnimData;
    return &s_serverAnimData;
}

// Needs bgs to be set, but may itself return null when no animation data is attached;
// BG_GetAnimationForIndex checks for that.
anim_data_t *BG_GetAnimData()
{
    ASSERT(bgs);
    return bgs->animData;
}

// Returns the position of the first match, ignoring case, or -1. It stores hashes into the table
// while searching, so the table must be writable. Pass quiet when a missing name is acceptable;
// otherwise it is raised as a script error.
int BG_IndexForString(const char *token, anim_name_t *table, bool quiet)
{
    const int32_t hash = BG_AnimNameHash(token);
    for (int i = 0; table[i].string; ++i) {
        if (table[i].hash == ANIM_NAME_HASH_UNSET)
            table[i].hash = BG_AnimNameHash(table[i].string);
        // The hash rejects most rows cheaply; the text is still compared because two names can
        // share a hash.
        if (table[i].hash == hash && AnimNameEquals(table[i].string, token))
            return i;
    }
    if (!quiet)
        BG_AnimParseError("BG_IndexForString: unknown token '%s'", token);
    return -1;
}

// Stores the pointer, not a copy, so the name has to outlive the table entry. The index stops one
// short of the last row, which must stay null to end the table.
void BG_SetPlayerAnimTypeName(int index, const char *name)
{
    ASSERT(index >= 0 && index < ANIM_WEAPON_STRINGS_COUNT);
    weaponStrings[index].string = name;
    weaponStrings[index].hash = BG_AnimNameHash(name);
}

void BG_ResetPlayerAnimTypeNames()
{
    // Clears the end row as well as the names. Without this, a shorter list of names would leave
    // old ones behind it that still match.
    for (anim_name_t &row : weaponStrings)
        row = {nullptr, 0};
    // Bounded by both counts, so surplus names are left out instead of overrunning the table.
    for (int i = 0; i < g_playerAnimTypeNamesCount && i < ANIM_WEAPON_STRINGS_COUNT; ++i)
        BG_SetPlayerAnimTypeName(i, BG_GetPlayerAnimTypeName(i));
}

// Accepts an index with or without the toggle bit. An index out of range or absent data raises
// ERR_DROP, and the return below relies on that call not coming back.
const player_anim_t *BG_GetAnimationForIndex(int client, unsigned int index)
{
    const anim_data_t *data = BG_GetAnimData();
    // Must precede the range test, which would otherwise reject a valid index that carries the
    // bit.
    index &= ~static_cast<unsigned int>(ANIM_TOGGLEBIT);
    if (!data || index >= static_cast<unsigned int>(data->animScriptData.numAnimations))
        Com_Error(ERR_DROP, "BG_GetAnimationForIndex: index out of bounds");
    return &data->animScriptData.animations[index];
}

bool BG_AnimIsCrouched(int client, unsigned int index)
{
    // Stance bits follow the positions in animStanceStr: CROUCH is 1, so its bit is 1 << 1, or
    // 0x2.
    return (BG_GetAnimationForIndex(client, index)->stanceBits & 0x2) != 0;
}

bool BG_AnimIsProne(int client, unsigned int index)
{
    // PRONE is position 2, which gives 1 << 2, or 0x4.
    return (BG_GetAnimationForIndex(client, index)->stanceBits & 0x4) != 0;
}

bool BG_AnimIsKnifeMelee(int client, unsigned int index)
{
    return (BG_GetAnimationForIndex(client, index)->flags & ANIMFL_KNIFE_MELEE) != 0;
}

// Answers false for any argument, so no animation hides the weapon through this call.
bool BG_AnimHidesWeapon(int)
{
    return false;
}

// Turns one value of a condition into text. For the bit flag conditions, too, the value is a
// position and not a mask: value 1 of the stance condition is "CROUCH". A position beyond the
// names, or a negative one, gives an empty string, and a condition without names asserts and gives
// null.
const char *BG_GetConditionString(int value, int condition)
{
    switch (condition) {
    case ANIM_COND_UNDERHAND:
    case ANIM_COND_FIRING:
    case ANIM_COND_RIOTSHIELDNEXT:
    case ANIM_COND_CAC:
        return value ? "true" : "false";
    case ANIM_COND_EVENT: {
        // Ten characters and the terminator fit in 16. The buffer is shared, so the text is valid
        // only until the next event value is converted; copy it to keep two.
        static char buffer[16];
        snprintf(buffer, sizeof(buffer), "0x%08x", static_cast<unsigned int>(value));
        return buffer;
    }
    case ANIM_COND_VEHICLE_ANIM_STAGE:
        ASSERT_MSG(false, "BG_GetConditionString: unhandled case: %d", condition);
        return nullptr;
    default:
        break;
    }
    // The bounds are tested before the table is indexed, and the null test covers conditions
    // without names that the switch did not handle.
    if (condition < 0 || condition >= NUM_ANIM_CONDITIONS || !animConditionsTable[condition].values) {
        ASSERT_MSG(false, "BG_GetConditionString: unhandled case: %d", condition);
        return nullptr;
    }
    const anim_name_t *values = animConditionsTable[condition].values;
    // Walks the names instead of indexing directly, because the table carries no length and a
    // value that is too large must stop at the end row.
    for (int i = 0; values[i].string; ++i)
        if (i == value)
            return values[i].string;
    return "";
}

// Reports the tables to the memory tracker under one label, which is set first. The sizes come
// from sizeof on the arrays themselves, so this has to stay where the full definitions are
// visible; on a pointer it would give the pointer's size.
void BG_RegisterAnimTables()
{
    track_set_source_label("bg_animscript");
    BG_AnimScript_RegisterDefineTables();
    track_static_alloc(weaponStrings, sizeof(weaponStrings), "weaponStrings", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animStateStr, sizeof(animStateStr), "animStateStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animMoveTypesStr, sizeof(animMoveTypesStr), "animMoveTypesStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animEventTypesStr, sizeof(animEventTypesStr), "animEventTypesStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animBodyPartsStr, sizeof(animBodyPartsStr), "animBodyPartsStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animConditionMountedStr, sizeof(animConditionMountedStr), "animConditionMountedStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animWeaponClassStr, sizeof(animWeaponClassStr), "animWeaponClassStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animWeaponPositionStr, sizeof(animWeaponPositionStr), "animWeaponPositionStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animStrafeStateStr, sizeof(animStrafeStateStr), "animStrafeStateStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animSlopeStateStr, sizeof(animSlopeStateStr), "animSlopeStateStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animPerkStateStr, sizeof(animPerkStateStr), "animPerkStateStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animAttachmentStateStr, sizeof(animAttachmentStateStr), "animAttachmentStateStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animConditionsStr, sizeof(animConditionsStr), "animConditionsStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animConditionsTable, sizeof(animConditionsTable), "animConditionsTable", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animVehicleSeatStr, sizeof(animVehicleSeatStr), "animVehicleSeatStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animVehicleEntryPosStr, sizeof(animVehicleEntryPosStr), "animVehicleEntryPosStr", TRACK_CLIENT_ANIMSCRIPT);
    track_static_alloc(animVehicleAnimTypeStr, sizeof(animVehicleAnimTypeStr), "animVehicleAnimTypeStr", TRACK_CLIENT_ANIMSCRIPT);
}

// Formats the message and raises it as ERR_DROP, with the script's name and line if a file is
// being read. Text beyond 1023 characters is cut off.
void BG_AnimParseError(const char *format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    const char *file = BG_GetAnimScriptFileName();
    // The finished message goes through %s and not as the format, so a percent sign in a script
    // token is printed and not interpreted.
    if (file)
        Com_Error(ERR_DROP, "\x15%s: (%s, line %i)", message, file, Com_GetCurrentParseLine() + 1);
    else
        Com_Error(ERR_DROP, "\x15%s", message);
}
