// Built-in functions of the HUD and in-game menus about the local player: its named fields, team
// facts, weapon and aiming state, kill-streak location selection, spectating, the time left and
// the intermission. They read the client game of the local client; without one they answer 0 or
// the empty text.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "cgame/cg_weapon_queries.h"
#include "cgame_mp/cg_names_mp.h"
#include "cgame/cg_player_queries.h"
#include "bgame/bg_factions.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_scrn.h"
#include "client/client.h"
#include "qcommon/dvar.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "cgame_mp/cg_menu_state_mp.h"
#include "cgame/cg_visionsets.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "bgame/bg_weapon_value.h"
#include "client/cl_rank.h"
#include "universal/q_shared.h"

namespace {

// CLIENT_COUNT bounds both client numbers and the walk through the score order, and TEAM_COUNT
// bounds the index into teamScores. Both are exclusive upper limits, so the valid clients are 0 to
// 17 and the valid teams 0 to 9.
enum : int {
    CLIENT_COUNT = 18,
    TEAM_COUNT = 10,
    TEAM_ALLIES_NUM = 1,
    TEAM_AXIS_NUM = 2,
    TEAM_THREE_NUM = 3,
    TEAM_SPECTATOR_NUM = 9,
    WEAPON_CLASS_GUIDED = 6,
    PM_INTERMISSION = 6,
    // The player-state flag of steering a guided weapon without a linked entity.
    EF_STEERING_GUIDED = 0x40000,
    // Both ends are inclusive: from weaponstate 22 up to and including 29, Expr_GetCurrentWeapon
    // names the alternate weapon instead of the held one.
    WEAPON_STATE_ALT_FIRST = 22,
    WEAPON_STATE_ALT_LAST = 29,
    // Buffer sizes handed to ClientName, terminator included. Both must stay at or below the 64
    // bytes of its local buffer to take full effect.
    NAME_SIZE = 38,
    TAG_SIZE = 32,
};

// The result can be null, so a caller must test it, or test IsActive, before reading a field.
const CgameGlobals *ClientGame(int localClientNum)
{
    return CG_GetLocalClientGlobals(localClientNum);
}

// The client game's state exists once the client is active.
bool IsActive(int localClientNum)
{
    // A true result also promises that ClientGame is not null. Expr_TimeLeft and Expr_GetTime rely
    // on this when they read cgameGlob without a test of their own.
    return CL_GetLocalClientConnectionState(localClientNum) >= CA_ACTIVE && ClientGame(localClientNum);
}

// Points at the predicted player state inside the client game, not at the one in a snapshot.
// Expr_IsIntermission reads the snapshot's copy instead.
const player_state_t *PlayerState(int localClientNum)
{
    const CgameGlobals *cgameGlob = ClientGame(localClientNum);
    return cgameGlob ? &cgameGlob->predictedPlayerState : nullptr;
}

const cg_client_info_t *ValidClientInfo(const CgameGlobals *cgameGlob, int clientNum)
{
    return Expression_ValidClientInfo(cgameGlob, clientNum);
}

// The range test comes first so that an out-of-range number is not handed to BG_GetTeamName; -1 or
// 10 gives the empty text.
const char *TeamEnumName(int team)
{
    return team >= 0 && team < TEAM_COUNT ? BG_GetTeamName(team) : "";
}

// The local player's place: from its position in the score order, players with the same score
// share a place; 1 when it has no entry.
int LocalPlace(const CgameGlobals *cgameGlob, int clientNum)
{
    // The smaller of the two counts limits the walk to 18 entries, however large numScores is.
    const int count = cgameGlob->numScores < CLIENT_COUNT ? cgameGlob->numScores : CLIENT_COUNT;
    for (int i = 0; i < count; ++i) {
        if (cgameGlob->sortedClients[i] != clientNum)
            continue;
        // If the local player has no valid info there is no score to compare, the loop below does
        // not run and the place is simply the position plus one.
        const cg_client_info_t *own = ValidClientInfo(cgameGlob, clientNum);
        int place = i + 1;
        // Walks upward while the score stays equal. With scores 50, 40, 40, 30 and the local
        // player at index 2, place starts at 3, index 1 has the same 40 and lowers it to 2, and
        // index 0 differs and ends the loop, so the answer is 2. This needs sortedClients to keep
        // equal scores next to each other.
        for (int j = i - 1; j >= 0 && own; --j) {
            const cg_client_info_t *other = ValidClientInfo(cgameGlob, cgameGlob->sortedClients[j]);
            // A neighbour without valid info ends the run of equal scores just as a different
            // score does.
            if (!other || other->score != own->score)
                break;
            place = j + 1;
        }
        return place;
    }
    return 1;
}

// Hashes the lower-case form of the name, so field names match in any letter case: "a" and "A"
// both give 5381 * 33 + 97 = 177670. The sum wraps at 32 bits, which is well defined for an
// unsigned type. The cast to unsigned char keeps tolower within its allowed argument range for
// characters above 127.
uint32_t FieldHash(const char *name)
{
    uint32_t hash = 5381;
    for (const char *c = name; *c; ++c)
        hash = hash * 33 + static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(*c)));
    return hash;
}

// The position in this table is the field number used by the case labels of PlayerTextField and
// PlayerIntField. Positions 0 to 9 yield text and 10 to 18 yield ints, so inserting or moving a
// name means renumbering those cases and both constants below.
const char *const kPlayerFields[] = {"name",  "localname", "teamname", "otherteamname",   "rank",
                                     "clan",  "tag",       "rankicon", "currentteamname", "xuid",
                                     "dead",  "clipAmmo",  "nightvision", "number",       "score",
                                     "deaths", "kills",    "place",    "ping"};
enum : int { PLAYER_FIELD_COUNT = 19, PLAYER_FIELD_FIRST_INT = 10 };

int PlayerFieldIndex(const char *name)
{
    // The hashes of the table are computed on the first call and kept for later ones. The flag is
    // set after the loop, once each entry is filled.
    static uint32_t s_hashes[PLAYER_FIELD_COUNT];
    static bool s_hashed;
    if (!s_hashed) {
        for (int i = 0; i < PLAYER_FIELD_COUNT; ++i)
            s_hashes[i] = FieldHash(kPlayerFields[i]);
        s_hashed = true;
    }
    // Matching is by hash alone, without comparing the text afterwards, so the names in
    // kPlayerFields must have distinct hashes. "Score" and "score" both find position 14; a name
    // whose hash is not in the table gives -1, which Expr_Player reports as an error.
    const uint32_t hash = FieldHash(name);
    for (int i = 0; i < PLAYER_FIELD_COUNT; ++i) {
        if (s_hashes[i] == hash)
            return i;
    }
    return -1;
}

const char *ClientName(int localClientNum, int clientNum, bool withClanTag, int size)
{
    // This buffer ends with the function, so the result has to be the pointer from
    // Expression_TempText; returning the array itself would leave a dangling pointer.
    char name[64] = {};
    // The client number is checked before the lookup is made, and the size passed on is capped at
    // 64 so that it cannot exceed the buffer. A failed lookup gives the empty text, not null.
    if (clientNum < 0 || clientNum >= CLIENT_COUNT ||
        !CL_GetClientName(localClientNum, clientNum, name, size < 64 ? size : 64, withClanTag))
        return "";
    return Expression_TempText(name);
}

// The text fields (positions 0 to 9).
const char *PlayerTextField(int localClientNum, int field)
{
    const CgameGlobals *cgameGlob = ClientGame(localClientNum);
    if (!cgameGlob)
        return "";
    // Two client numbers are in play: shown belongs to the predicted player state, own is the
    // local client itself, and they can differ. Here "name" follows shown, while "localname",
    // "rank", "clan", "tag", "rankicon", "currentteamname" and "xuid" follow own.
    const int shown = cgameGlob->predictedPlayerState.clientNum;
    const int own = cgameGlob->clientNum;
    const cg_client_info_t *info = ValidClientInfo(cgameGlob, own);
    switch (field) {
    case 0:
        return ClientName(localClientNum, shown, true, NAME_SIZE);
    case 1:
        return ClientName(localClientNum, own, true, NAME_SIZE);
    case 2:
        return CG_GetLocalPlayerTeamName(localClientNum);
    case 3:
        return CG_GetLocalPlayerOpposingTeamName(localClientNum);
    case 4:
        return info ? CL_GetRankData(info->rank, 14) : "";
    case 5:
        // An empty abbreviation gives empty text rather than a bare pair of brackets.
        if (!info || !info->clanAbbrev[0])
            return "";
        // The precision in the format reads at most four characters, so "ABCDE" is shown as
        // "[ABCD]" and a full four-character field needs no terminator.
        return Expression_TempText(va("[%.4s]", info->clanAbbrev));
    case 6:
        return ClientName(localClientNum, own, false, TAG_SIZE);
    case 7: {
        const char *icon = info ? CL_GetRankIconName(info->rank, info->prestige) : nullptr;
        return icon ? Expression_TempText(icon) : "";
    }
    case 8:
        return info ? TeamEnumName(info->team) : "";
    case 9:
        if (own < 0 || own >= CLIENT_COUNT || !info)
            return "";
        // The cast makes the argument match the format, since a variadic call does not convert it.
        // The id is pushed as decimal text, not as an int operand.
        return Expression_TempText(va("%lld", static_cast<long long>(info->xuid)));
    default:
        return "";
    }
}

int PlayerIntField(int localClientNum, int field)
{
    const CgameGlobals *cgameGlob = ClientGame(localClientNum);
    if (!cgameGlob)
        return 0;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const int own = cgameGlob->clientNum;
    const cg_client_info_t *info = ValidClientInfo(cgameGlob, own);
    // The labels continue the numbering of kPlayerFields, so the first int field is 10, not 0.
    switch (field) {
    case 10:
        return CG_IsLocalPlayerDead(localClientNum) ? 1 : 0;
    case 11:
        // Counts the clip of the held weapon, even while the player is switching and ShownWeapon
        // would already name the next one.
        return BG_GetAmmoInClip(&ps, ps.weapon);
    case 12:
        return CG_IsNightVisionOn(localClientNum) ? 1 : 0;
    case 13:
        return own;
    case 14:
        return info ? info->score : 0;
    case 15:
        return info ? info->deaths : 0;
    case 16: {
        // Kills are read for the client of the predicted player state, unlike score, deaths and
        // ping, which are read for the local client's own number.
        const cg_client_info_t *shown = ValidClientInfo(cgameGlob, ps.clientNum);
        return shown ? shown->kills : 0;
    }
    case 17:
        return LocalPlace(cgameGlob, own);
    case 18:
        return info ? info->ping : 0;
    default:
        return 0;
    }
}

// The local player's team; 0 while its client info is not valid.
int LocalTeam(int localClientNum)
{
    const CgameGlobals *cgameGlob = ClientGame(localClientNum);
    const cg_client_info_t *info = cgameGlob ? ValidClientInfo(cgameGlob, cgameGlob->clientNum) : nullptr;
    return info ? info->team : 0;
}

// Allies and axis swap, so 1 gives 2 and 2 gives 1, and spectators stay 9. Other teams, team three
// included, have no single opponent here and give 0.
int OtherTeamOf(int team)
{
    switch (team) {
    case TEAM_ALLIES_NUM:
        return TEAM_AXIS_NUM;
    case TEAM_AXIS_NUM:
        return TEAM_ALLIES_NUM;
    case TEAM_SPECTATOR_NUM:
        return TEAM_SPECTATOR_NUM;
    default:
        return 0;
    }
}

// The free-for-all team the server game gives the local player ("ffateam": none 0, axis 1,
// allies 2, team3 3); any other value, or no valid client info, is none.
const char *FfaTeamName(int localClientNum)
{
    const CgameGlobals *cgameGlob = ClientGame(localClientNum);
    const cg_client_info_t *info = cgameGlob ? ValidClientInfo(cgameGlob, cgameGlob->clientNum) : nullptr;
    // These numbers are not the TEAM_ constants above: ffaTeam 1 is the axis, whereas
    // TEAM_ALLIES_NUM is 1. Do not pass ffaTeam to TeamEnumName or use it as an index into
    // teamScores.
    switch (info ? info->ffaTeam : 0) {
    case 1:
        return "TEAM_AXIS";
    case 2:
        return "TEAM_ALLIES";
    case 3:
        return "TEAM_THREE";
    default:
        return "TEAM_SPECTATOR";
    }
}

// Each of the three sides has its own field, so the team number selects one by hand. Spectators,
// team 0 and a missing client game give 0.
int TeamHasMeat(const CgameGlobals *cgameGlob, int team)
{
    if (!cgameGlob)
        return 0;
    switch (team) {
    case 1:
        return cgameGlob->sideHasMeat1;
    case 2:
        return cgameGlob->sideHasMeat2;
    case 3:
        return cgameGlob->sideHasMeat3;
    default:
        return 0;
    }
}

// Shared body of the five team handlers, which differ in the team number they pass. It takes the
// field name from the stack and pushes one result on each path, int 0 for a bad operand or an
// unknown field. The type of the result depends on the field: "name" and "ffaname" push text, the
// others an int.
void TeamField(int localClientNum, OperandStack *stack, int team)
{
    const char *field = "";
    if (!Expression_PopString(stack, &field, "Must use a string as the name of a team field, not a %s\n")) {
        Expression_PushInt(stack, 0);
        return;
    }
    const CgameGlobals *cgameGlob = ClientGame(localClientNum);
    // Guards the index into teamScores. The other fields do not need it, as their helpers handle
    // an out-of-range team themselves or do not use it as an index.
    const bool valid = team >= 0 && team < TEAM_COUNT;
    if (!I_stricmp(field, "score")) {
        const int score = cgameGlob && valid ? cgameGlob->teamScores[team] : 0;
        Expression_Trace("team(%i)( %s ) = %i\n", team, field, score);
        Expression_PushInt(stack, score);
    } else if (!I_stricmp(field, "name")) {
        const char *name = TeamEnumName(team);
        Expression_Trace("team(%i)( %s ) = %s\n", team, field, name);
        Expression_PushString(stack, name);
    } else if (!I_stricmp(field, "index")) {
        Expression_Trace("team(%i)( %s ) = %i\n", team, field, team);
        Expression_PushInt(stack, team);
    } else if (!I_stricmp(field, "ffaname")) {
        // The team argument plays no part here: the name comes from the local player's own info,
        // so it is the same whichever team handler asked.
        const char *name = FfaTeamName(localClientNum);
        Expression_Trace("team(%i)( %s ) = %s\n", team, field, name);
        Expression_PushString(stack, name);
    } else if (!I_stricmp(field, "hasmeat")) {
        const int meat = TeamHasMeat(cgameGlob, team);
        Expression_Trace("team(%i)( %s ) = %i\n", team, field, meat);
        Expression_PushInt(stack, meat);
    } else {
        Expression_Error("Unknown team field '%s'\n", field);
        Expression_PushInt(stack, 0);
    }
}

// The weapon the HUD shows: the one being switched to when the player holds it, else the held one.
Weapon ShownWeapon(int localClientNum, const player_state_t &ps)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // weaponSelect is the client's own choice and may name a weapon that the player no longer has,
    // so it is used only after BG_PlayerHasWeapon confirms it. Until the switch is complete the
    // result can differ from ps.weapon.
    const Weapon next = cgameGlob ? cgameGlob->weaponSelect : Weapon{0};
    if (BG_PlayerHasWeapon(&ps, next))
        return next;
    return ps.weapon;
}

const char *WeaponFullName(Weapon weapon)
{
    char name[256];
    BG_GetWeaponName(weapon, name, sizeof(name));
    return Expression_TempText(name);
}

// The kind sits in the low four bits and the higher bits are masked off: 0x23 gives kind 3. Kind 0
// is also the answer without a player state, so a handler cannot use 0 as a kind of its own.
int LocationSelectionKind(const player_state_t *ps)
{
    return ps ? (ps->locationSelectionInfo & 0xF) : 0;
}

// The spectator bits the server game writes into the player's otherFlags: following another
// client, allowed to cycle through players, allowed to look freely.
enum : uint32_t {
    PF_FOLLOWING = 0x2,
    PF_CAN_CYCLE = 0x8,
    PF_CAN_FREELOOK = 0x10,
};

// Without a player state no bit is set, which makes each spectator handler answer 0 without a test
// of its own.
uint32_t SpectatorFlags(int localClientNum)
{
    const player_state_t *ps = PlayerState(localClientNum);
    return ps ? static_cast<uint32_t>(ps->otherFlags) : 0;
}

// One inch is 0.0254 metres, so 100 inches give 2.54. The parameter is a whole number, so a
// fraction is already lost when the caller converts its distance.
float InchesToMeters(uint32_t inches)
{
    return static_cast<float>(inches) * 0.0254f;
}

} // namespace

EXPRESSION_HANDLER(Expr_Player)
{
    // The operand is popped raw so that its type can be named in the error message. A handler must
    // leave one result on the stack on every path: a wrong operand type leaves empty text here, an
    // unknown field name leaves int 0.
    Operand name;
    Expression_PopOperand(stack, &name, nullptr);
    if (name.dataType != VAL_STRING) {
        Expression_Error("Must use a string as the name of a player field, not a %s\n",
                         Expression_TypeName(name.dataType));
        Expression_PushString(stack, "");
        return;
    }
    const char *fieldName = name.internals.stringVal;
    const int field = PlayerFieldIndex(fieldName);
    if (field < 0) {
        Expression_Error("Unknown player field '%s'\n", fieldName);
        Expression_PushInt(stack, 0);
        return;
    }
    // Positions below 10 are text and the rest are ints. The two helpers must not be swapped,
    // since each answers only its own range and falls to its default for the other.
    if (field < PLAYER_FIELD_FIRST_INT) {
        const char *text = PlayerTextField(localClientNum, field);
        Expression_Trace("player( %s ) = %s\n", fieldName, text);
        Expression_PushString(stack, text);
        return;
    }
    const int value = PlayerIntField(localClientNum, field);
    Expression_Trace("player( %s ) = %i\n", fieldName, value);
    Expression_PushInt(stack, value);
}

EXPRESSION_HANDLER(Expr_Team)
{
    TeamField(localClientNum, stack, LocalTeam(localClientNum));
}

EXPRESSION_HANDLER(Expr_OtherTeam)
{
    // A local player on the allies reads the fields of the axis and the other way round. Without
    // valid client info LocalTeam gives 0, and 0 stays 0.
    TeamField(localClientNum, stack, OtherTeamOf(LocalTeam(localClientNum)));
}

EXPRESSION_HANDLER(Expr_MarinesField)
{
    TeamField(localClientNum, stack, TEAM_ALLIES_NUM);
}

EXPRESSION_HANDLER(Expr_OpForField)
{
    TeamField(localClientNum, stack, TEAM_AXIS_NUM);
}

EXPRESSION_HANDLER(Expr_Team3Field)
{
    TeamField(localClientNum, stack, TEAM_THREE_NUM);
}

EXPRESSION_HANDLER(Expr_IsDualWield)
{
    const player_state_t *ps = PlayerState(localClientNum);
    // Asks about the weapon being switched to, so the HUD changes as soon as the switch is chosen.
    // Expr_IsFuelWeapon does the same, while Expr_IsAirburstWeapon asks about the held weapon.
    Expression_PushInt(stack, ps && BG_IsDualWieldWeapon(ShownWeapon(localClientNum, *ps)) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsFuelWeapon)
{
    const player_state_t *ps = PlayerState(localClientNum);
    const WeaponDef *def = ps ? BG_GetWeaponDef(ShownWeapon(localClientNum, *ps)) : nullptr;
    Expression_PushInt(stack, def && def->fuelTankWeapon ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetCurrentWeapon)
{
    const player_state_t *ps = PlayerState(localClientNum);
    if (!ps) {
        Expression_PushString(stack, "");
        return;
    }
    // Starts from the held weapon, not from ShownWeapon, and replaces it by its alternate form
    // while weaponstate is within 22 to 29.
    Weapon weapon = ps->weapon;
    if (ps->weaponstate >= WEAPON_STATE_ALT_FIRST && ps->weaponstate <= WEAPON_STATE_ALT_LAST)
        weapon = BG_GetAltWeapon(weapon);
    Expression_PushString(stack, WeaponFullName(weapon));
}

EXPRESSION_HANDLER(Expr_GetTurretWeapon)
{
    const player_state_t *ps = PlayerState(localClientNum);
    if (!ps) {
        Expression_PushString(stack, "");
        return;
    }
    const Weapon weapon = CG_GetPlayerViewWeapon(ps, localClientNum);
    // The trace prints just the low byte of the weapon data; the name pushed below is looked up
    // from the whole value.
    Expression_Trace("GetTurretWeapon() = %i\n", static_cast<int>(weapon.weaponData & 0xFF));
    Expression_PushString(stack, WeaponFullName(weapon));
}

EXPRESSION_HANDLER(Expr_Flashbanged)
{
    const bool flashed = CG_IsFlashbanged(localClientNum) || CG_ShouldShowFlashbangEffect(localClientNum);
    Expression_PushTracedInt(stack, "flashbanged() = %i\n", flashed ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_Scoped)
{
    // IsActive comes first, so the overlay is not queried before the client is active.
    const bool scoped = IsActive(localClientNum) && CG_IsAdsOverlayShown(localClientNum);
    Expression_PushTracedInt(stack, "scoped() = %i\n", scoped ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_InKillCam)
{
    const CgameGlobals *cgameGlob = ClientGame(localClientNum);
    // The stored value is pushed as it is, not reduced to 0 or 1 as in most handlers here.
    Expression_PushTracedInt(stack, "InKillcam() = %i\n", cgameGlob ? cgameGlob->inKillCam : 0);
}

// The weapon class of the entity the player is linked to (its view-locked entity), -1 for none.
static int LinkedEntityWeaponClass(int localClientNum, const player_state_t &ps)
{
    // Negative numbers and everything from ENTITYNUM_NONE up mean no linked entity; the test must
    // come before CG_GetEntity, which is given the number as an index.
    if (ps.viewlocked_entNum < 0 || ps.viewlocked_entNum >= ENTITYNUM_NONE)
        return -1;
    const centity_t *cent = CG_GetEntity(localClientNum, ps.viewlocked_entNum);
    const WeaponDef *def = cent ? BG_GetWeaponDef(cent->nextState.weapon) : nullptr;
    return def ? def->weaponClass : -1;
}

EXPRESSION_HANDLER(Expr_IsInGuidedMissile)
{
    const CgameGlobals *cgameGlob = ClientGame(localClientNum);
    int guided = 0;
    if (cgameGlob) {
        const player_state_t &ps = cgameGlob->predictedPlayerState;
        const WeaponDef *held = BG_GetWeaponDef(ps.weapon);
        // Holding a guided weapon counts only once the position fraction reaches 0.95, so 0.94 is
        // still 0. This route applies on and off a turret. The second route depends on EF_TURRET:
        // off a turret it is the steering flag, on a turret it is the weapon class of the linked
        // entity, and the steering flag is then not looked at.
        const bool holdsGuided = held && held->weaponClass == WEAPON_CLASS_GUIDED && ps.fWeaponPosFrac >= 0.95f;
        // On a turret the linked entity is the turret the player uses.
        if ((ps.eFlags & EF_TURRET) == 0)
            guided = holdsGuided || (ps.eFlags & EF_STEERING_GUIDED);
        else
            guided = holdsGuided || LinkedEntityWeaponClass(localClientNum, ps) == WEAPON_CLASS_GUIDED;
    }
    Expression_PushTracedInt(stack, "isInGuidedMissile() = %i\n", guided ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetCrosshairTraceMeters)
{
    const cg_crosshair_target_t *target = ClientGame(localClientNum) ? CG_GetCrosshairTarget(localClientNum) : nullptr;
    // The cast drops the fraction of an inch before the conversion, so a distance of 100.9 is
    // shown as 2.54 metres. Without a target the answer is 0.
    const float meters = target ? InchesToMeters(static_cast<uint32_t>(target->traceDistance)) : 0.0f;
    Expression_Trace("GetCrosshairTraceMeters() = %f\n", meters);
    Expression_PushFloat(stack, meters);
}

EXPRESSION_HANDLER(Expr_IsAirburstWeapon)
{
    const player_state_t *ps = PlayerState(localClientNum);
    const WeaponDef *def = ps ? BG_GetWeaponDef(ps->weapon) : nullptr;
    // Bit 0x4 of the menu state forces the answer to 0 even when the held weapon is an airburst
    // weapon.
    const bool airburst = def && def->airburstWeapon && !(g_cgMenuState.weaponStateFlags & 0x4);
    Expression_PushTracedInt(stack, "IsAirburstWeapon() = %i\n", airburst ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetAirburstMeters)
{
    // The distance the client game lased last: the player state's copy lasts only while the
    // command that carried it is predicted.
    const CgAirburstState *airburst = ClientGame(localClientNum) ? CG_GetAirburstState(localClientNum) : nullptr;
    const float meters = airburst ? InchesToMeters(airburst->lasedDistance) : 0.0f;
    Expression_Trace("GetAirburstMeters() = %f\n", meters);
    Expression_PushFloat(stack, meters);
}

EXPRESSION_HANDLER(Expr_IsWeaponLockStarted)
{
    const player_state_t *ps = PlayerState(localClientNum);
    // Bit 0x1 marks a started lock and bit 0x2, tested in Expr_IsWeaponLockSet, a completed one.
    // The bit alone is not enough, a target entity must be recorded too. The two handlers are
    // independent, so both can answer 1 at once.
    const bool started = ps && (ps->weapLockFlags & 0x1) && ps->weapLockedEntnum != ENTITYNUM_NONE;
    Expression_PushTracedInt(stack, "isWeaponLockStarted() = %i\n", started ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsWeaponLockSet)
{
    const player_state_t *ps = PlayerState(localClientNum);
    const bool set = ps && (ps->weapLockFlags & 0x2) && ps->weapLockedEntnum != ENTITYNUM_NONE;
    Expression_PushTracedInt(stack, "isWeaponLockSet() = %i\n", set ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsSelectingLocationalKillStreak)
{
    const player_state_t *ps = PlayerState(localClientNum);
    // The whole word must be nonzero and its low four bits must not all be set. 0x13 gives 1 and
    // 0x1F gives 0. 0x10 gives 1 as well, though its kind is 0 and none of the handlers for a
    // single kind answers 1.
    const bool selecting = ps && ps->locationSelectionInfo && (ps->locationSelectionInfo & 0xF) != 0xF;
    Expression_PushTracedInt(stack, "IsSelectingLocationalKillstreak() = %i\n", selecting ? 1 : 0);
}

// Defines one handler per kind, each comparing the same low four bits, so at most one of them
// answers 1 at a time. The trace text must hold exactly one int conversion, and kind must not be
// 0, which also stands for a missing player state.
#define LOCATION_KIND_HANDLER(name, kind, trace)                                                       \
    EXPRESSION_HANDLER(name)                                                                           \
    {                                                                                                  \
        Expression_PushTracedInt(stack, trace, LocationSelectionKind(PlayerState(localClientNum)) == (kind)); \
    }

LOCATION_KIND_HANDLER(Expr_IsSelectingArtillery, 1, "IsSelectingArtillery() = %i\n")
LOCATION_KIND_HANDLER(Expr_IsSelectingAirstrike, 2, "IsSelectingAirstrike() = %i\n")
LOCATION_KIND_HANDLER(Expr_IsSelectingMortar, 3, "IsSelectingMortar() = %i\n")
LOCATION_KIND_HANDLER(Expr_IsSelectingNapalm, 4, "IsSelectingNapalm() = %i\n")
LOCATION_KIND_HANDLER(Expr_IsSelectingComlink, 5, "IsSelectingComlink() = %i\n")

EXPRESSION_HANDLER(Expr_SelectingLocation)
{
    const dvar_t *forced = Dvar_FindByName("forceFullScreenMap");
    const player_state_t *ps = PlayerState(localClientNum);
    // The dvar alone is enough, even without a client game. Otherwise a nonzero selection word
    // counts, including one whose low bits are 0xF, which Expr_IsSelectingLocationalKillStreak
    // rejects, as long as disconnectWord is 0.
    const bool selecting = (forced && Dvar_GetBool(forced)) ||
                           (ps && ps->locationSelectionInfo && !g_cgMenuState.disconnectWord);
    Expression_PushTracedInt(stack, "selecting_location() = %i\n", selecting ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_ScoreboardVisible)
{
    Expression_PushTracedInt(stack, "scoreboard_visible() = %i\n", CG_IsPopupMenuActive(localClientNum) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsIntermission)
{
    const CgameGlobals *cgameGlob = ClientGame(localClientNum);
    // Reads the movement type that the server sent in the snapshot, not the predicted one. The
    // snapshot pointer can still be null when the client game exists, hence its own test.
    const bool intermission = cgameGlob && cgameGlob->snap && cgameGlob->snap->ps.pm_type == PM_INTERMISSION;
    Expression_PushTracedInt(stack, "isIntermission() = %i\n", intermission ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_SpectatingClient)
{
    // Any one of the three bits is enough: together they form the mask 0x1A, so a player who may
    // cycle but follows nobody, 0x8, also answers 1.
    Expression_PushInt(stack, (SpectatorFlags(localClientNum) & (PF_FOLLOWING | PF_CAN_CYCLE | PF_CAN_FREELOOK)) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_CanSpecCycle)
{
    Expression_PushInt(stack, (SpectatorFlags(localClientNum) & PF_CAN_CYCLE) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_CanSpecFree)
{
    Expression_PushInt(stack, (SpectatorFlags(localClientNum) & PF_CAN_FREELOOK) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsExtraCamActive)
{
    Expression_PushInt(stack, CG_IsExtraCamActive(localClientNum) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsExtraCamStatic)
{
    const CgameGlobals *cgameGlob = ClientGame(localClientNum);
    bool fixed = false;
    if (cgameGlob) {
        // There are two independent ways to be fixed: the flag of the scripted camera, which
        // counts even when no extra camera is active, or an active extra camera whose player state
        // lacks the flag that lets it move.
        fixed = (cgameGlob->scrCam.flags & CG_SCRCAM_FIXED) ||
                (CG_IsExtraCamActive(localClientNum) && !(cgameGlob->predictedPlayerState.eFlags2 & EF2_EXTRACAM_MOVES));
    }
    Expression_PushInt(stack, fixed ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_InVehicle)
{
    const player_state_t *ps = PlayerState(localClientNum);
    const dvar_t *disable = Dvar_FindByName("player_disableWeaponsOnVehicle");
    // Being in a vehicle is not sufficient: the dvar must exist and be on as well, so with weapons
    // allowed in vehicles the answer is 0.
    Expression_PushInt(stack, ps && (ps->eFlags & EF_VEHICLE) && disable && Dvar_GetBool(disable) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_TimeLeft)
{
    const CgameGlobals *cgameGlob = ClientGame(localClientNum);
    // The game's end time is the server's config string 12, kept by the client game.
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    // IsActive must stay first, as it is what guarantees that cgameGlob can be read for nextSnap.
    const bool active = IsActive(localClientNum) && cgameGlob->nextSnap && cgs;
    // End time minus the time of the next snapshot: an end of 600000 at server time 540000 leaves
    // 60000. The difference is not clamped, so it turns negative once the end time has passed.
    Expression_PushInt(stack, active ? cgs->configString12 - cgameGlob->nextSnap->serverTime : 0);
}

EXPRESSION_HANDLER(Expr_GetTime)
{
    const CgameGlobals *cgameGlob = ClientGame(localClientNum);
    // The same order matters here as in Expr_TimeLeft. The clock is the next snapshot's server
    // time, so the value advances with snapshots rather than with each frame.
    const bool active = IsActive(localClientNum) && cgameGlob->nextSnap;
    Expression_PushInt(stack, active ? cgameGlob->nextSnap->serverTime : 0);
}

EXPRESSION_HANDLER(Expr_GametypeDescription)
{
    Expression_PushString(stack, IsActive(localClientNum) ? CG_ScoreboardGetObjectiveText(localClientNum) : "");
}

EXPRESSION_HANDLER(Expr_GetIndexIntoMatchScoreboard)
{
    const int row = CG_ScoreboardFindLocalPlayer(localClientNum, Expression_Controller(localClientNum));
    // A negative row, for a player who is not listed, becomes 0, so a menu can use the answer as
    // an index but cannot tell this case from the first row.
    Expression_PushInt(stack, row >= 0 ? row : 0);
}
