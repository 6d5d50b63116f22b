/*
 * Gives scripts access to ownership, teams, trigger restrictions, turret settings, tag positions
 * and related entity data. Trigger methods pass through a shared class check before they write the
 * restriction fields that the use code reads. Owner and team setters pack both values into one
 * networked word, each helper keeping the other's part, and turret and missile methods write
 * further copies that must agree with it. Tag lookups share a single remembered matrix, valid for
 * one entity, tag and frame, which G_ClearTagCache drops. The LUI functions turn script arguments
 * into one command text for sending.
 */
#include "game/g_scr_entity_team.h"

#include <cstring>

#include "bgame/bg_animscript.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_bot.h"
#include "game/g_cmds.h"
#include "game/g_corpse.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/g_scr_main.h"
#include "game/g_scr_turret.h"
#include "game/g_scr_use.h"
#include "game/g_spawn.h"
#include "game/g_team.h"
#include "game/g_use.h"
#include "game/g_utils.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_spawn.h"
#include "game/sentient.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "server/sv_game.h"
#include "turret/turret.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"
#include "xanim/xmodel_utils.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// Bounds the cached name. A tag name of 64 or more characters is stored cut short, never compares
// equal, and is simply looked up again each time.
constexpr int kTagNameSize = 64;
constexpr int kHintStringSize = 1024;
constexpr int kZombieFriendNameSize = 16;

// The position in this table is the number sent with the face event, so the order is part of the
// protocol: "face_casual" is 0 and "face_death" is 11. The table must fill all FACE_STATE_COUNT
// entries, since the search compares every one.
const char *const s_faceStates[FACE_STATE_COUNT] = {
    "face_casual",       "face_alert",       "face_cqb",   "face_running", "face_shoot_single", "face_shoot_burst",
    "face_melee",        "face_react",       "face_talk",  "face_talk_long", "face_pain",       "face_death",
};

// The one tag lookup remembered: a second lookup of the same tag of the same entity in the same
// frame reads no model. The name is kept as text so the cache holds no string reference.
struct TagCache {
    // With -1 for time and entity, a fresh cache matches no real entity, so no separate valid flag
    // is needed.
    int time = -1;
    int entnum = -1;
    char name[kTagNameSize] = {};
    // Rows 0 to 2 are the tag's axes and row 3 is its position, which is how the two tag methods
    // read it.
    mat4x3_t matrix = {};
};
// One slot shared by all tag lookups; a lookup of another tag overwrites it.
TagCache s_tagCache;

const char *ClassName(const game_entity_t *ent)
{
    return ent->classname ? SL_ConvertToString(ent->classname) : "";
}

bool IsClass(const game_entity_t *ent, uint16_t name)
{
    // Class names are interned script strings, so equal ids mean equal names and no text is
    // compared.
    return ent->classname == name;
}

bool IsPlayerOrActor(const game_entity_t *ent)
{
    return ent->s.eType == ET_PLAYER || ent->s.eType == ET_ACTOR;
}

// The five trigger classes the use test honours restrictions on, each refused with its method's
// message (which names the five classes).
void RequireRestrictableTrigger(const game_entity_t *ent, const char *format)
{
    // G_IsUseTrigger decides; the text only explains a refusal. The format must hold exactly five
    // string places, one for each class name passed below.
    if (G_IsUseTrigger(ent))
        return;
    Scr_Errorf(kInst, format, "trigger_use", "trigger_use_touch", "trigger_radius", "trigger_box",
               "trigger_radius_use");
}

// Formatted twice. The first pass fills in the method name and turns each doubled percent into a
// single one; the second pass, in RequireRestrictableTrigger, fills the five class names. With
// single percents the first pass would look for arguments that are not there.
constexpr const char *kTriggerTypesCommas = "%s: trigger entity must be of type %%s, %%s, %%s, %%s or %%s";
constexpr const char *kTriggerTypesOrs = "%s: trigger entity must be of type %%s or %%s or %%s or %%s or %%s";

game_entity_t *RestrictableTrigger(scr_entref_t entref, const char *method)
{
    game_entity_t *trigger = GScr_GetEntityForMethod(entref);
    // The message is built on every call, even when the check passes, because the helper takes a
    // finished format.
    RequireRestrictableTrigger(trigger, va(kTriggerTypesCommas, method));
    return trigger;
}

// The claimer of the claim methods and the trigger of argument 0.
struct ClaimArgs {
    game_entity_t *claimer;
    game_entity_t *trigger;
};

// The claimer is checked before the trigger argument is read, so a wrong self is reported first.
// Both pointers in the result have then been through their checks.
ClaimArgs Claim(scr_entref_t entref, const char *method, const char *claimerError)
{
    game_entity_t *claimer = GScr_GetEntityForMethod(entref);
    if (!claimer->client)
        Scr_Error(kInst, claimerError, false);
    game_entity_t *trigger = GScr_GetEntity(0);
    RequireRestrictableTrigger(trigger, va(kTriggerTypesOrs, method));
    return {claimer, trigger};
}

// A trigger holds one team and one flag that says how to read it: 0 admits that team, 1 shuts it
// out. Both are written together, so the later of the two script methods replaces the earlier one.
void SetTriggerTeam(scr_entref_t entref, const char *method, uint8_t exclude)
{
    game_entity_t *trigger = RestrictableTrigger(entref, method);
    trigger->triggerTeam = static_cast<uint8_t>(Scr_GetTeam(kInst, 0));
    trigger->trigger.excludeTeam = exclude;
}

void SetFactionTeam(game_entity_t *ent, int team)
{
    uint16_t &faction = ent->s.lerp.faction.teamAndOwnerIndex;
    // Swaps the team bits and keeps the owner bits above them. The team is masked so that an out
    // of range value cannot spill into the owner.
    faction = static_cast<uint16_t>((faction & ~FACTION_TEAM_MASK) | (team & FACTION_TEAM_MASK));
}

void SetFactionOwner(game_entity_t *ent, int ownerClient)
{
    uint16_t &faction = ent->s.lerp.faction.teamAndOwnerIndex;
    // The reverse case: the team bits stay and the old owner is dropped whole. Owner and team can
    // therefore be set in either order.
    faction = static_cast<uint16_t>((faction & FACTION_TEAM_MASK) | (ownerClient << FACTION_OWNER_SHIFT));
}

// The self of setowner and setteam: any entity that is no player or actor.
game_entity_t *NonSentientSelf(scr_entref_t entref, const char *error)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Players and actors are refused here; their team lives in the session or the sentient, as
    // TeamOfEntity shows.
    if (IsPlayerOrActor(ent))
        Scr_Error(kInst, error, false);
    return ent;
}

// A turret arc limit from a script angle: negated or not, and never on the wrong side of 0.
float ArcLimit(float value, bool negate)
{
    const float limit = negate ? -value : value;
    // A script passes arcs as positive angles. For a negated side 45 becomes -45, while -45 would
    // become 45 and is held at 0; for the other side -10 is held at 0.
    return negate ? std::min(limit, 0.0f) : std::max(limit, 0.0f);
}

TurretInfo *ArcTurret(scr_entref_t entref)
{
    return G_TurretOfEntityShort(GScr_GetEntityForMethod(entref));
}

// The world matrix of the tag named by argument 0 (lower case), through the cache.
const mat4x3_t &TagMatrix(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Tag names are compared and looked up in lower case, so the case a script uses makes no
    // difference.
    const unsigned int tag = Scr_GetConstLowercaseString(kInst, 0);
    const char *tagName = SL_ConvertToString(tag);
    // All three parts must match. Within one frame a repeated lookup returns the first result even
    // if the entity has moved since; whoever needs the new pose must clear the cache first.
    if (s_tagCache.entnum == ent->s.number && s_tagCache.time == level.time &&
        !std::strcmp(s_tagCache.name, tagName))
        return s_tagCache.matrix;
    if (!SV_EntityHasDObj(ent))
        Scr_ObjectErrorf(kInst, "entity has no model defined (classname '%s')", ClassName(ent));
    // Filled locally and copied only after success, so a failed lookup cannot leave a half-written
    // matrix under a matching key.
    mat4x3_t matrix;
    if (!G_DObjGetWorldTagMatrix(ent, tag, matrix)) {
        // The model's parts are printed before the error is raised, to show which tags do exist.
        SV_DObjDumpInfo(ent);
        const char *model = ent->model ? SL_ConvertToString(G_ModelName(ent->model)) : "";
        Scr_ParamErrorf(kInst, 0, "tag '%s' does not exist in model '%s' (or any attached submodels)", tagName, model);
    }
    s_tagCache.entnum = ent->s.number;
    s_tagCache.time = level.time;
    I_strlcpy(s_tagCache.name, tagName, sizeof(s_tagCache.name));
    std::memcpy(s_tagCache.matrix, matrix, sizeof(matrix));
    // A reference into the shared slot, good until the next lookup or clear. Callers take what
    // they need from it at once.
    return s_tagCache.matrix;
}

// The team getteam reports for the entity's type.
int TeamOfEntity(const game_entity_t *ent)
{
    // Each kind keeps its team in a different place. Kinds without a case answer TEAM_FREE, even
    // if setteam has written a team into their faction word, which is not read here.
    switch (ent->s.eType) {
    case ET_PLAYER:
        // A player or actor entity may lack its client or sentient; it then counts as free rather
        // than being an error.
        return ent->client ? ent->client->sess.cs.team : TEAM_FREE;
    case ET_MISSILE:
        return ent->missile.ownerTeam;
    case ET_VEHICLE:
        return VEH_GetOccupantsTeam(ent);
    case ET_ACTOR:
        return ent->sentient ? ent->sentient->eTeam : TEAM_FREE;
    default:
        return TEAM_FREE;
    }
}

// The script's number of an animation tree, 0 when scripts have none for it.
unsigned int ScriptTreeIndex(const XAnim_s *anims)
{
    // Script tree numbers start at 1 and run without a gap up to the first null, which ends the
    // loop. That leaves 0 free to mean not found.
    for (unsigned int index = 1; const XAnim_s *tree = Scr_GetAnims(kInst, index); ++index) {
        if (tree == anims)
            return index;
    }
    return 0;
}

} // namespace

int G_LUIEventIndex(const char *name)
{
    const int index =
        G_FindConfigstringIndex(name, CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS, false, nullptr);
    // Index 0 is the lookup's answer for an unknown name, so an event must be precached before a
    // script can send it.
    if (!index)
        Scr_Errorf(kInst, "Error sending LUI notify event: LUI event name %s is not precached.", name);
    return index;
}

// Builds "D event count values". With an event at index 37, a count of 2 and the values 10 and 20,
// the text is "D 37 2 10 20". Argument 0 is the event, argument 1 the count, and the values
// follow.
void G_LUINotifyCommandText(char *text, int size)
{
    const int args = static_cast<int>(Scr_GetNumParam(kInst));
    // An undefined event is allowed and is sent as index 0, which no precached name has.
    const int event = Scr_GetType(kInst, 0) == VAR_UNDEFINED ? 0 : G_LUIEventIndex(Scr_GetIString(kInst, 0));
    const int params = Scr_GetOptionalInt(kInst, 1, 0);
    // The count must equal the arguments after the first two: four arguments go with a count of 2.
    // With the event alone the check is skipped and the count is 0. The check also rules out a
    // negative count whenever one is given.
    if (args >= 2 && args != params + 2)
        Scr_Errorf(kInst, "Argument and parameter count mismatch. args: %d paramters: %d", args, params + 2);
    // The running end of the text; each append continues from it and is limited by the buffer
    // size.
    int length = 0;
    I_snprintfAppend(text, size, &length, "%c %d %d", 'D', event, params);
    for (int i = 2; i < args; ++i) {
        int value = 0;
        // A localized string travels as its index, so the receiver sees integers only and must
        // know from the event which of them are strings.
        if (Scr_GetType(kInst, i) == VAR_LOCALIZED_STRING)
            value = G_LUIEventIndex(Scr_GetIString(kInst, i));
        else if (Scr_GetType(kInst, i) == VAR_INTEGER)
            value = Scr_GetInt(kInst, i);
        else
            Scr_Error(kInst, "GScr_LUINotifyEvent: Expected Istrings or integers only.", false);
        I_snprintfAppend(text, size, &length, " %d", value);
    }
}

void ScrCmd_LUINotifyEventToSpectators(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->client)
        Scr_Error(kInst, "LUINotifyEvent: entity must be a player entity", false);
    char text[LUI_NOTIFY_COMMAND_SIZE];
    G_LUINotifyCommandText(text, sizeof(text));
    // The player's number chooses whose spectators get the text. It is sent as ignorable, unlike
    // the reliable commands for lasting view changes.
    G_SendToFollowingSpectators(ent->s.number, SV_CMD_CAN_IGNORE, text);
}

void G_ClearTagCache()
{
    // Puts the -1 keys back, so the next lookup reads the model. Needed whenever a pose changes
    // within a frame or level.time could repeat, as the key knows nothing of either.
    s_tagCache = TagCache{};
}

void ScrCmd_GetCorpseAnim(scr_entref_t entref)
{
    const game_entity_t *corpse = GScr_GetEntityForMethod(entref);
    if (corpse->s.eType != ET_PLAYER_CORPSE)
        Scr_Error(kInst, "Only valid on player corpses", false);
    const int slot = G_GetPlayerCorpseIndex(corpse, "GScr_GetCorpseAnim");
    // Without a corpse slot, or further down without a script tree for it, no value is added.
    if (slot < 0)
        return;
    const unsigned int tree = ScriptTreeIndex(XAnimGetAnims(g_playerCorpseInfo[slot].clientInfo.pXAnimTree));
    if (!tree)
        return;
    // A script animation holds the tree number in the upper 16 bits and the animation in the
    // lower: tree 2 with animation 5 gives 0x20005. The toggle bit only marks a restart of the
    // animation and must not end up in its number.
    Scr_AddAnim(kInst, (tree << 16) | (corpse->s.un2.anim.legsAnim & ~ANIM_TOGGLEBIT));
}

void ScrCmd_GetTagOrigin(scr_entref_t entref)
{
    Scr_AddVector(kInst, TagMatrix(entref)[3]);
}

void ScrCmd_GetTagAngles(scr_entref_t entref)
{
    const mat4x3_t &matrix = TagMatrix(entref);
    vec3_t angles;
    // Uses the three axis rows of the matrix; the position in row 3 plays no part.
    AxisToAngles(matrix, angles);
    Scr_AddVector(kInst, angles);
}

void ScrCmd_LocalToWorldCoords(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    vec3_t local;
    Scr_GetVector(kInst, 0, local);
    vec3_t axis[3];
    AnglesToAxis(ent->r.currentAngles, axis);
    vec3_t world;
    // Walks the local offset along the entity's own axes from its origin. At (100, 0, 0) with yaw
    // 90, the local point (50, 0, 0) lands at (100, 50, 0). worldtolocalcoords turns that back.
    for (int i = 0; i < 3; ++i)
        world[i] = ent->r.currentOrigin[i] + local[0] * axis[0][i] + local[1] * axis[1][i] + local[2] * axis[2][i];
    Scr_AddVector(kInst, world);
}

void ScrCmd_SetRightArc(scr_entref_t entref)
{
    // Yaw grows to the left, so the right limit is the minimum and is stored as zero or less: 60
    // becomes -60.
    ArcTurret(entref)->arcMinYaw = ArcLimit(Scr_GetFloat(kInst, 0), true);
}

void ScrCmd_SetLeftArc(scr_entref_t entref)
{
    // The left limit is the maximum yaw and keeps its sign; a negative angle closes that side at
    // 0.
    ArcTurret(entref)->arcMaxYaw = ArcLimit(Scr_GetFloat(kInst, 0), false);
}

void ScrCmd_SetTopArc(scr_entref_t entref)
{
    // Pitch grows downward, so the top limit is the negated one.
    ArcTurret(entref)->arcMinPitch = ArcLimit(Scr_GetFloat(kInst, 0), true);
}

void ScrCmd_SetBottomArc(scr_entref_t entref)
{
    // The bottom limit is the maximum pitch, stored as zero or more.
    ArcTurret(entref)->arcMaxPitch = ArcLimit(Scr_GetFloat(kInst, 0), false);
}

void ScrCmd_SendFaceEvent(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const char *state = Scr_GetString(kInst, 0);
    for (int i = 0; i < FACE_STATE_COUNT; ++i) {
        // The comparison is case sensitive, unlike that of the turret types. A match sends its
        // table position, so "face_pain" goes out as 10.
        if (!std::strcmp(s_faceStates[i], state)) {
            G_AddEntityEvent(ent, EV_FACE_EVENT, static_cast<unsigned int>(i));
            return;
        }
    }
    // A wrong name is printed and the script runs on; no event is sent.
    Com_PrintError(CON_CHANNEL_ANIM, "Invalid face state specified by script\n");
}

void ScrCmd_SetTurretType(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    TurretInfo *info = G_TurretOfEntity(ent);
    const char *type = Scr_GetString(kInst, 0);
    // The three types exclude each other in the server's flags, so the old one is cleared before
    // the new one is set. Other flags of the turret stay.
    info->flags &= ~(TURRET_TYPE_MICROWAVE | TURRET_TYPE_TOW | TURRET_TYPE_SENTRY);
    int &netFlags = ent->s.lerp.u.turret.flags;
    netFlags &= ~(TURRET_NET_SENTRY | TURRET_NET_TOW);
    if (!I_stricmp(type, "sentry")) {
        info->flags |= TURRET_TYPE_SENTRY;
        netFlags |= TURRET_NET_SENTRY;
    } else if (!I_stricmp(type, "tow")) {
        info->flags |= TURRET_TYPE_TOW;
        netFlags |= TURRET_NET_TOW;
    } else if (!I_stricmp(type, "microwave")) {
        info->flags |= TURRET_TYPE_MICROWAVE;
        netFlags |= TURRET_NET_MICROWAVE;
    } else {
        // The old type bits are already gone at this point, so an unknown name does not leave the
        // previous type in the server's flags.
        Scr_Errorf(kInst, "%s, Unknown turret type.", type);
    }
}

void ScrCmd_GetTeam(scr_entref_t entref)
{
    Scr_AddTeam(kInst, TeamOfEntity(GScr_GetEntityForMethod(entref)));
}

// Limits a use trigger to players with one perk. A perk with index 6 is stored as 7, and a later
// call replaces the requirement; PERK_NONE lifts it.
void ScrCmd_SetPerkForTrigger(scr_entref_t entref)
{
    game_entity_t *trigger = RestrictableTrigger(entref, "setperkfortrigger");
    const char *name = Scr_GetString(kInst, 0);
    const int perk = BG_GetPerkIndexForName(name);
    if (perk > PERK_INDEX_LIMIT)
        Scr_Errorf(kInst, "setperkfortrigger: perk index '%d' is out of bounds for perk '%s'", perk, name);
    // The use code keeps the perk as index + 1, 0 requiring none.
    trigger->trigger.requiredPerk = static_cast<uint8_t>(perk == PERK_NONE ? 0 : perk + 1);
}

void ScrCmd_SetIgnoreEntForTrigger(scr_entref_t entref)
{
    game_entity_t *trigger = GScr_GetEntityForMethod(entref);
    if (!IsClass(trigger, scr_const.trigger_radius_use))
        Scr_Errorf(kInst, "setignoreentfortrigger: trigger entity must be of type %s", "trigger_radius_use");
    // The field's meaning depends on the kind of entity: here it is the one to ignore, on a turret
    // it is the owner.
    trigger->s.otherEntityNum = static_cast<int16_t>(GScr_GetEntity(0)->s.number);
}

void ScrCmd_ClientClaimTrigger(scr_entref_t entref)
{
    const ClaimArgs claim = Claim(entref, "clientclaimtrigger", "clientclaimtrigger: claimer must be a client.");
    // The use code keeps the claimer as client number + 1, 0 for unclaimed.
    const uint8_t claimer = static_cast<uint8_t>(claim.claimer->s.number + 1);
    uint8_t &claimant = claim.trigger->trigger.claimant;
    // First come, first served: client 0 is stored as 1, and client 4 calling afterwards changes
    // nothing and gets no error. A repeated claim by the holder is harmless.
    if (!claimant || claimant == claimer)
        claimant = claimer;
}

void ScrCmd_ClientReleaseTrigger(scr_entref_t entref)
{
    const ClaimArgs claim = Claim(entref, "clientreleasetrigger", "clientreleasetrigger: releaser must be a client.");
    uint8_t &claimant = claim.trigger->trigger.claimant;
    // Only the holder can release. A call by another client leaves the claim in place without an
    // error.
    if (claimant == claim.claimer->s.number + 1)
        claimant = 0;
}

void ScrCmd_ReleaseClaimedTrigger(scr_entref_t entref)
{
    game_entity_t *trigger = GScr_GetEntityForMethod(entref);
    if (!IsClass(trigger, scr_const.trigger_use) && !IsClass(trigger, scr_const.trigger_use_touch))
        Scr_Errorf(kInst, "releaseclaimedtrigger: trigger entity must be of type %s or %s", "trigger_use",
                   "trigger_use_touch");
    // Clears the claim whoever holds it, with no client involved. Just two trigger classes are
    // accepted here, not the five of the claim methods.
    trigger->trigger.claimant = 0;
}

void ScrCmd_SetTeamForTrigger(scr_entref_t entref)
{
    SetTriggerTeam(entref, "setteamfortrigger", 0);
}

void ScrCmd_SetExcludeTeamForTrigger(scr_entref_t entref)
{
    SetTriggerTeam(entref, "setexcludeteamfortrigger", 1);
}

void ScrCmd_IsTestClient(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->client)
        Scr_Error(kInst, "istestclient: entity must be a player entity", false);
    Scr_AddBool(kInst, SV_IsTestClient(ent->s.number));
}

void ScrCmd_SetOwner(scr_entref_t entref)
{
    game_entity_t *ent = NonSentientSelf(entref, "SetOwner can not be used for players or actors");
    // Writes the owner part of the faction word only; missiles and turrets have their own methods
    // because they keep further copies.
    SetFactionOwner(ent, GScr_GetEntity(0)->s.number);
}

void ScrCmd_SetMissileOwner(scr_entref_t entref)
{
    game_entity_t *missile = GScr_GetEntityForMethod(entref);
    if (missile->s.eType != ET_MISSILE)
        Scr_Error(kInst, "SetMissileOwner called on non-missile ent", false);
    game_entity_t *owner = GScr_GetEntity(0);
    // The owner is kept in three places: the networked faction word, the client number in the
    // missile's state, and the server's entity handle. The faction team bits and the missile's
    // ownerTeam are not touched, so getteam answers as before.
    SetFactionOwner(missile, owner->s.number);
    missile->s.lerp.u.missile.parentClientNum = owner->s.clientNum;
    missile->r.ownerNum.setEnt(owner);
}

void ScrCmd_SetTurretOwner(scr_entref_t entref)
{
    game_entity_t *turret = NonSentientSelf(entref, "SetTurretOwner can not be used for players or actors");
    // The turret words of the entity state mean something else on any other kind.
    G_TurretOfEntity(turret);
    const game_entity_t *owner = GScr_GetEntity(0);
    SetFactionOwner(turret, owner->s.number);
    turret->s.lerp.u.turret.ownerNum = owner->s.number;
    const int previous = turret->s.otherEntityNum;
    // Replacing another owner only prints a warning; the new one is stored all the same. An
    // unowned turret or the same owner again stays quiet.
    if (previous != ENTITYNUM_NONE && previous != owner->s.number)
        Com_Printf(CON_CHANNEL_PLAYERWEAP,
                   "WARNING: turret owner ent has been set while there was already another owner ( %i => %i )\n",
                   previous, owner->s.number);
    turret->s.otherEntityNum = static_cast<int16_t>(owner->s.number);
}

void ScrCmd_SetTeam(scr_entref_t entref)
{
    game_entity_t *ent = NonSentientSelf(entref, "SetTeam can not be used for players or actors");
    SetFactionTeam(ent, Scr_GetTeam(kInst, 0));
}

void ScrCmd_SetTurretTeam(scr_entref_t entref)
{
    game_entity_t *turret = GScr_GetEntityForMethod(entref);
    TurretInfo *info = G_TurretOfEntity(turret);
    const int team = Scr_GetTeam(kInst, 0);
    // The team is stored twice, in the server's turret data and in the networked word. setteam
    // would change only the second and leave the two apart.
    info->team = team;
    SetFactionTeam(turret, team);
}

void ScrCmd_MakeUsable(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // A vehicle has its own usable switch. Other entities get the use bit added to their contents,
    // and the rest of the mask stays.
    if (ent->s.eType == ET_VEHICLE)
        VEH_SetUsable(ent, true);
    else
        ent->r.contents |= CONTENTS_USE;
    // A mover's team shares the byte of its killcam field of view.
    if (ent->s.eType == ET_SCRIPTMOVER && Scr_GetNumParam(kInst) > 0)
        ent->s.un2.moverState.fov = static_cast<uint8_t>(Scr_GetTeam(kInst, 0));
}

void ScrCmd_SetFOVForKillcam(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent->s.eType != ET_SCRIPTMOVER)
        Scr_Error(kInst, "The SetFOVForKillcam command only works on script mover entities.\n", false);
    const int fov = Scr_GetInt(kInst, 0);
    // Checked before the value is narrowed to a byte, where 300 would turn into 44. On success it
    // replaces a team makeusable may have stored in the same byte.
    if (fov < 0 || fov > KILLCAM_FOV_MAX)
        Scr_Error(kInst, "The SetFOVForKillcam fov valid range is [0,120].\n", false);
    ent->s.un2.moverState.fov = static_cast<uint8_t>(fov);
}

void ScrCmd_SetReviveHintString(scr_entref_t entref)
{
    game_entity_t *trigger = GScr_GetEntityForMethod(entref);
    // Remembered because these two classes also take a team further down, while the two use
    // classes do not.
    const bool radiusOrBox = IsClass(trigger, scr_const.trigger_radius) || IsClass(trigger, scr_const.trigger_box);
    if (!radiusOrBox && !IsClass(trigger, scr_const.trigger_use) && !IsClass(trigger, scr_const.trigger_use_touch))
        Scr_Error(kInst,
                  "The setReviveHintString command only works on trigger_use, trigger_use_touch, trigger_radius or "
                  "trigger_box entities.\n",
                  false);
    // An empty string removes the hint and returns early, leaving the trigger's team as it was.
    if (Scr_GetType(kInst, 0) == VAR_STRING && !*Scr_GetString(kInst, 0)) {
        trigger->s.un1 = HINTSTRING_NONE;
        return;
    }
    if (radiusOrBox) {
        // Reset first, so a call without a team lifts the restriction of an earlier call. This is
        // the same field setteamfortrigger writes.
        trigger->triggerTeam = 0;
        if (Scr_GetNumParam(kInst) > 1)
            trigger->triggerTeam = static_cast<uint8_t>(Scr_GetTeam(kInst, 1));
    }
    char text[kHintStringSize];
    Scr_ConstructMessageString(0, 0, "Hint String", text, sizeof(text));
    // The state carries an index to the text, not the text itself, in a single byte.
    trigger->s.un1 = static_cast<uint8_t>(G_HintStringIndexOrError(text));
}

void ScrCmd_SetZombieShrink(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Outside the zombies mode the call does nothing and the argument is not read. The byte
    // written below is the one triggers use for their hint string.
    if (!Com_SessionMode_IsZombiesGame())
        return;
    ent->s.un1 = static_cast<uint8_t>(Scr_GetInt(kInst, 0));
}

void ScrCmd_SetZombieName(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->actor)
        Scr_Errorf(kInst, "SetZombieName must be called on an AI, not on a '%s'", ClassName(ent));
    Scr_GetString(kInst, 0);
    // A name is drawn from the allowed list, which moves on; neither it nor the argument is
    // applied to the actor.
    if (Dvar_IsOnByName("r_zombieNameAllowFriendsList")) {
        char friendName[kZombieFriendNameSize];
        Bot_PickFriendName(Com_LocalClients_GetPrimaryControllerIndex(), friendName, sizeof(friendName));
    } else if (Dvar_IsOnByName("r_zombieNameAllowDevList")) {
        Bot_NextZombieName();
    }
}

void ScrCmd_GetPregameClass(scr_entref_t entref)
{
    GScr_GetEntityForMethod(entref);
}

void GScr_SpawnPlane()
{
    const game_entity_t *owner = GScr_GetEntity(0);
    if (!owner->client)
        Scr_ParamError(kInst, 0, "Owner entity is not a player");
    // All arguments are read before G_Spawn, so an error in one of them cannot leave a half-made
    // entity behind.
    const unsigned int classname = Scr_GetConstString(kInst, 1);
    vec3_t origin;
    Scr_GetVector(kInst, 2, origin);
    const int spawnflags = Scr_GetOptionalInt(kInst, 3, 0);
    game_entity_t *plane = G_Spawn();
    // Set through Scr_SetString rather than by assignment, so that the string's reference count
    // follows the field.
    Scr_SetString(&plane->classname, classname);
    G_SetEntityOrigin(plane, origin);
    plane->spawnflags = spawnflags;
    plane->s.eType = ET_PLANE;
    // Owner and team are packed in one go, since a new plane has no earlier value to keep.
    plane->s.lerp.faction.teamAndOwnerIndex = static_cast<uint16_t>(
        (owner->client->sess.cs.team & FACTION_TEAM_MASK) | (owner->s.number << FACTION_OWNER_SHIFT));
    if (!G_CallSpawnEntity(plane)) {
        // The slot is given back before the error is raised. The message uses the class name
        // argument, not the freed entity's field.
        G_FreeEntity(plane);
        Scr_Errorf(kInst, "unable to spawn \"%s\" entity", SL_ConvertToString(classname));
    }
    GScr_AddEntity(plane);
}

void GScr_GetNumParts()
{
    // Works from a model name alone; the answer is one more than the highest index getpartname
    // accepts.
    Scr_AddInt(kInst, XModelNumBones(SV_XModelGet(Scr_GetString(kInst, 0))));
}

void GScr_GetPartName()
{
    const XModel *model = SV_XModelGet(Scr_GetString(kInst, 0));
    const int bones = XModelNumBones(model);
    const int index = Scr_GetInt(kInst, 1);
    // A model with 20 bones accepts 0 to 19. The check must precede the read, as the index goes
    // straight into the bone name array.
    if (index < 0 || index >= bones)
        Scr_ParamErrorf(kInst, 1, "index out of range (0 - %d)", bones - 1);
    const unsigned int name = XModelGetBoneNames(model)[index];
    // A zero string id means the bone has no name, which is blamed on the model argument rather
    // than on the index.
    if (!name)
        Scr_ParamError(kInst, 0, "bad model");
    Scr_AddConstString(kInst, name);
}
