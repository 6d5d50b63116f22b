/*
 * Runs the console command that lists, deletes, prints or changes actors picked by number, team or
 * name. The action word is resolved first, then the target; the matching actors are gathered
 * before the first one is acted on. A field is looked up in three tables, for the actor, its
 * sentient and its entity, and the table stays with the row because it decides both the base
 * address and the rules for storing. Printing and setting differ just by the number of words
 * given.
 */
#include "game/actor_cmd.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "game/g_csindex.h"
#include "game/g_spawn.h"
#include "game/g_team.h"
#include "game/g_utils.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "game/sentient_fields.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

namespace {

constexpr conChannel_t kChannel = CON_CHANNEL_DONT_FILTER;

// The counts include the command word itself: "ai all health" has 3 words and prints, a fourth
// sets a single value, and a vector needs 6.
enum : int {
    AI_MAX_ENTITY_NUMBER = 1023,
    ARG_TARGET = 1,
    ARG_ACTION = 2,
    ARG_VALUE = 3,
    ARGS_PRINT = 3,
    ARGS_SET_ONE = 4,
    ARGS_SET_VECTOR = 6,
};

} // namespace

// Rows hold offsets into sentient_t here and into game_entity_t in EF, so a row has meaning only
// with its own table's base from BaseForFields. Size and offset come from the member itself and
// follow changes to the struct.
#define SF(name, member, type, setter) \
    {name, offsetof(sentient_t, member), sizeof(sentient_t::member), type, 0, setter, nullptr, nullptr}
#define EF(name, member, type, setter) \
    {name, offsetof(game_entity_t, member), sizeof(game_entity_t::member), type, 0, setter, nullptr, nullptr}
// Put in the setter column, this marks rows the console may print but not write.
#define RO Actor_ReadOnlyField
// clang-format off
const actor_field_t aiSentientFields[] = {
    SF("threatbias", iThreatBias, AF_INT, nullptr),
    SF("node", pClaimedNode, AF_PATHNODE, RO),
    SF("prevnode", pPrevClaimedNode, AF_PATHNODE, RO),
    SF("enemy", targetEnt, AF_ENTHANDLE, RO),
    SF("scriptenemy", scriptTargetEnt, AF_ENTHANDLE, RO),
    SF("scriptenemytag", scriptTargetTag, AF_STRING, RO),
    SF("syncedmeleetarget", syncedMeleeTarget, AF_ENTHANDLE, nullptr),
    SF("ignoreme", bIgnoreMe, AF_BYTE, nullptr),
    SF("ignoreall", bIgnoreAll, AF_BYTE, nullptr),
    SF("maxvisibledist", maxVisibleDist, AF_FLOAT, nullptr),
    SF("surprisedbymedistsq", surprisedByMeDistSq, AF_FLOAT, nullptr),
    SF("ignoreforfriendlyfire", bIgnoreForFriendlyFire, AF_BYTE, nullptr),
    {nullptr, 0, 0, AF_INT, 0, nullptr, nullptr, nullptr},
};

// The row with a null name ends the table for the loops that walk it, so it must stay last.
const actor_field_t aiEntityFields[] = {
    EF("health", health, AF_INT, nullptr),
    EF("maxhealth", maxhealth, AF_INT, nullptr),
    EF("targetname", targetname, AF_STRING, nullptr),
    EF("classname", classname, AF_STRING, RO),
    EF("spawnflags", spawnflags, AF_INT, nullptr),
    EF("model", model, AF_MODEL, RO),
    {nullptr, 0, 0, AF_INT, 0, nullptr, nullptr, nullptr},
};
// clang-format on
#undef RO
#undef EF
#undef SF

// Picks the object by the table's address, so callers must pass the table's start, not a row
// within it. An unknown table asserts and gives null.
uint8_t *BaseForFields(actor_t *actor, const actor_field_t *table)
{
    if (table == aifields)
        return reinterpret_cast<uint8_t *>(actor);
    if (table == aiSentientFields)
        return reinterpret_cast<uint8_t *>(actor->sentient);
    if (table == aiEntityFields)
        return reinterpret_cast<uint8_t *>(actor->ent);
    ASSERT_MSG(false, "BaseForFields: invalid fields[]");
    return nullptr;
}

namespace {

// Also the search order: if a name stands in two tables, FindField returns the row of the earlier
// one. A new table needs a case in BaseForFields too.
const actor_field_t *const s_tables[] = {aifields, aiSentientFields, aiEntityFields};

struct FieldRef {
    const actor_field_t *table;
    const actor_field_t *field;
};

// The actors the target word picks.
struct Selection {
    enum Kind { NUMBER, ALL, TEAM, CLASSNAME, TARGETNAME } kind;
    bool invert;
    int entnum;
    // Set for TEAM alone, as entnum is for NUMBER.
    int teamMask;
    // Points into the command's argument, past a leading '!', and is not a copy.
    const char *word;
};

void PrintUsage()
{
    Com_Printf(kChannel, "^5USAGE: ai (!)target field (value), or ai (!) target [list/delete]\n");
    Com_Printf(kChannel, "^5target can be an entity number, a targetname, an entity classname,\n"
                         "    'all', 'axis', 'allies', or 'neutral'\n");
    Com_Printf(kChannel, "^5if ! immediately precedes target, it uses AI that don't match target\n");
    Com_Printf(kChannel, "^5field can be one of:\n");
    // Built from the tables, so a new row shows up in the help without further work; its type must
    // have a name.
    for (const actor_field_t *table : s_tables) {
        for (const actor_field_t *field = table; field->name; ++field) {
            const char *typeName = Actor_FieldTypeName(field->type);
            ASSERT_MSG(typeName, "Cmd_AI_f: unhandled field type %i\n", field->type);
            Com_Printf(kChannel, "^5  %-20s: %s\n", field->name, typeName);
        }
    }
}

// Ignores case, unlike the "list" and "delete" words, which are compared exactly before this is
// called.
bool FindField(const char *name, FieldRef *out)
{
    for (const actor_field_t *table : s_tables) {
        for (const actor_field_t *field = table; field->name; ++field) {
            if (!I_stricmp(field->name, name)) {
                *out = {table, field};
                return true;
            }
        }
    }
    return false;
}

// A word of an optional '-' and digits only; a value beyond int saturates.
bool ParseNumber(const char *word, int *out)
{
    // An empty word or a lone '-' has no digits and is not a number.
    const char *digits = word[0] == '-' ? word + 1 : word;
    if (!*digits)
        return false;
    // The whole word must be digits, so "12abc" stays a name instead of becoming entity 12.
    for (const char *c = digits; *c; ++c) {
        // The cast matters: isdigit is undefined for negative values, which a plain char above 127
        // can have.
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return false;
    }
    // strtoll sets errno on failure but does not reset it on success, so an old ERANGE would be
    // mistaken for a new one.
    errno = 0;
    const long long value = std::strtoll(word, nullptr, 10);
    // "99999999999" fits a long long but not an int and becomes INT_MAX, which the caller's range
    // check then refuses; a plain cast could have wrapped it to a valid entity number.
    if (errno == ERANGE || value > INT_MAX)
        *out = value < 0 ? INT_MIN : INT_MAX;
    else
        *out = value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return true;
}

// The team words pick the game's team numbers (TEAM_AXIS, TEAM_ALLIES).
bool ParseSelection(const char *arg, Selection *out)
{
    *out = {};
    out->invert = arg[0] == '!';
    const char *word = out->invert ? arg + 1 : arg;
    out->word = word;
    // Numbers are tried first, so a targetname made of digits alone cannot be picked by name.
    if (ParseNumber(word, &out->entnum)) {
        out->kind = Selection::NUMBER;
        // Must come before the lookup below, which indexes g_entities with this value.
        if (out->entnum < 0 || out->entnum > AI_MAX_ENTITY_NUMBER) {
            PrintUsage();
            Com_PrintError(kChannel, "%i is not a valid entity number\n", out->entnum);
            return false;
        }
        // Applies with '!' as well: "!5" needs entity 5 to be an actor, though it then selects the
        // others.
        if (!g_entities[out->entnum].actor) {
            PrintUsage();
            Com_PrintError(kChannel, "entity number %i is not an actor\n", out->entnum);
            return false;
        }
    } else if (!std::strcmp(word, "all")) {
        out->kind = Selection::ALL;
    } else if (!std::strcmp(word, "axis") || !std::strcmp(word, "allies")) {
        out->kind = Selection::TEAM;
        out->teamMask = 1 << (!std::strcmp(word, "axis") ? TEAM_AXIS : TEAM_ALLIES);
    } else {
        // I_strnicmp gives 0 for equal text, so a word starting with "actor_", in either case, is
        // a classname and the rest are targetnames. A name that no actor has is not reported; with
        // '!' it selects the whole list.
        out->kind = I_strnicmp(word, "actor_", 6) ? Selection::TARGETNAME : Selection::CLASSNAME;
    }
    return true;
}

// An unset name, 0, matches no word, so an inverted selection includes actors without a
// targetname. Classnames are compared without case, targetnames exactly.
bool MatchesName(unsigned int name, const char *word, bool ignoreCase)
{
    if (!name)
        return false;
    const char *text = SL_ConvertToString(name);
    return ignoreCase ? !I_stricmp(text, word) : !std::strcmp(text, word);
}

bool IsSelected(const Selection &sel, const actor_t *actor)
{
    const game_entity_t *ent = actor->ent;
    bool match = false;
    switch (sel.kind) {
    case Selection::NUMBER:
        match = ent->s.number == sel.entnum;
        break;
    case Selection::ALL:
        match = true;
        break;
    case Selection::TEAM:
        match = ((1 << actor->sentient->eTeam) & sel.teamMask) != 0;
        break;
    case Selection::CLASSNAME:
        match = MatchesName(ent->classname, sel.word, true);
        break;
    case Selection::TARGETNAME:
        match = MatchesName(ent->targetname, sel.word, false);
        break;
    }
    // Inequality does the inversion: without '!' the match stands, with it a match becomes false
    // and a miss true.
    return match != sel.invert;
}

void ListActor(const actor_t *actor)
{
    const game_entity_t *ent = actor->ent;
    // The team and classname are printed without a check, so they must exist; the targetname is
    // optional and tested below.
    ASSERT(ent && ent->classname && actor->sentient);
    Com_Printf(kChannel, "ent %i (%-7s) %-24s", ent->s.number, Sentient_NameForTeam(actor->sentient->eTeam),
               SL_ConvertToString(ent->classname));
    if (ent->targetname)
        Com_Printf(kChannel, " targetname %s", SL_ConvertToString(ent->targetname));
    Com_Printf(kChannel, "\n");
}

const char *NameOrUndefined(unsigned int name)
{
    return name ? SL_ConvertToString(name) : "<undefined>";
}

void PrintEntityRef(int entnum, const char *name, const game_entity_t *ref)
{
    if (!ref)
        Com_Printf(kChannel, "ent %i: %s = (null)\n", entnum, name);
    else
        Com_Printf(kChannel, "ent %i: %s = %i (targetname %s)\n", entnum, name, ref->s.number,
                   NameOrUndefined(ref->targetname));
}

// Reads the raw bytes at the row's offset according to its type; the actor's own rows get their
// text from helpers shared with the field code.
void PrintField(actor_t *actor, const FieldRef &ref)
{
    const actor_field_t *field = ref.field;
    const uint8_t *base = BaseForFields(actor, ref.table);
    const uint8_t *at = base + field->ofs;
    const int entnum = actor->ent->s.number;
    switch (field->type) {
    // The three widths share one path, since the helpers take the row and so know its size and
    // type.
    case AF_INT:
    case AF_SHORT:
    case AF_BYTE:
        // Shown as seconds through its own helper, hence the float format in place of the integer
        // one.
        if (ref.table == aifields && !std::strcmp(field->name, "pacifistwait"))
            Com_Printf(kChannel, "ent %i: %s = %g\n", entnum, field->name, Actor_PacifistWaitSeconds(actor));
        else
            Com_Printf(kChannel, "ent %i: %s = %i\n", entnum, field->name,
                       ref.table == aifields ? Actor_FieldIntText(actor, field) : Actor_FieldIntValue(base, field));
        break;
    case AF_FLOAT: {
        float value;
        // Copied out because the address is a plain byte pointer; memcpy reads it without breaking
        // aliasing or alignment rules. The cases below do the same.
        std::memcpy(&value, at, sizeof(value));
        Com_Printf(kChannel, "ent %i: %s = %g\n", entnum, field->name, value);
        break;
    }
    case AF_STRING: {
        // Script strings are stored as 16-bit ids, where 0 means undefined and is not converted.
        uint16_t value;
        std::memcpy(&value, at, sizeof(value));
        const char *text = ref.table == aifields ? Actor_FieldStringText(actor, field)
                                                 : (value ? SL_ConvertToString(value) : nullptr);
        Com_Printf(kChannel, "ent %i: %s = %s\n", entnum, field->name, text ? text : "<undefined>");
        break;
    }
    case AF_MODEL: {
        // The member holds a model index, which G_ModelName turns into a string id before the text
        // can be printed.
        uint16_t model;
        std::memcpy(&model, at, sizeof(model));
        Com_Printf(kChannel, "ent %i: %s = %s\n", entnum, field->name,
                   model ? SL_ConvertToString(G_ModelName(model)) : "<undefined>");
        break;
    }
    case AF_VECTOR: {
        float v[3];
        std::memcpy(v, at, sizeof(v));
        Com_Printf(kChannel, "ent %i: %s = %g %g %g\n", entnum, field->name, v[0], v[1], v[2]);
        break;
    }
    case AF_ENTHANDLE:
    case AF_SENTIENTHANDLE: {
        // Used in place, and isDefined is asked before ent, so an empty handle prints as (null).
        const EntHandle *handle = reinterpret_cast<const EntHandle *>(at);
        PrintEntityRef(entnum, field->name, handle->isDefined() ? handle->ent() : nullptr);
        break;
    }
    case AF_PATHNODE: {
        const path_node_t *node;
        std::memcpy(&node, at, sizeof(node));
        if (node)
            Com_Printf(kChannel, "ent %i: %s = node %i\n", entnum, field->name, Path_ConvertNodeToIndex(node));
        else
            Com_Printf(kChannel, "ent %i: %s = (null)\n", entnum, field->name);
        break;
    }
    // Known but without a printed form; the empty case keeps it out of the assert below.
    case AF_ACTORGROUP:
        break;
    default:
        ASSERT_MSG(false, "Cmd_AI_f: unhandled field type %i for %s\n", field->type, field->name);
        break;
    }
}

// The words from the value on as a number or vector row's value: numbers as the console reads them.
ActorFieldValue ConsoleValue(const actor_field_t *field)
{
    ActorFieldValue value;
    // The components are words 3, 4 and 5. SetField has already checked that six words were given.
    if (field->type == AF_VECTOR) {
        for (int i = 0; i < 3; ++i)
            value.vector[i] = static_cast<float>(std::atof(SV_Cmd_Argv(ARG_VALUE + i)));
        return value;
    }
    const char *word = SV_Cmd_Argv(ARG_VALUE);
    value.number = static_cast<float>(std::atof(word));
    // Parsed again from the word, not taken from the float, which cannot hold every int: 16777217
    // would come out as 16777216. Text that is no number gives 0 in both.
    value.integer = std::atoi(word);
    return value;
}

// The actor's own rows take the rules scripts write them with; the named ones take the index.
void SetNumberField(actor_t *actor, const FieldRef &ref)
{
    const actor_field_t *field = ref.field;
    // Named values are given by index here; an index the setter refuses is reported and changes
    // nothing further.
    if (ref.table == aifields && Actor_IsNamedIntField(field)) {
        const char *arg = SV_Cmd_Argv(ARG_VALUE);
        if (!Actor_SetNamedIntField(actor, field, std::atoi(arg)))
            Com_PrintError(kChannel, "%s", Actor_UnknownNameError(field, arg));
        return;
    }
    const ActorFieldValue value = ConsoleValue(field);
    // The actor's rows go through the store that applies their rules; sentient and entity rows are
    // written plainly at their own base.
    Actor_PrintFieldError(kChannel, (ref.table == aifields ? Actor_StoreFieldValue(actor, field, value)
                                                           : Actor_StorePlainValue(BaseForFields(actor, ref.table), field, value))
                                        .text);
}

// Runs once per selected actor, so a refusal or a usage text is repeated for each one.
void SetField(actor_t *actor, const FieldRef &ref, int argc)
{
    const actor_field_t *field = ref.field;
    // Tested before the type and the word count, so a read-only row is reported as such however
    // many words follow.
    if (Actor_FieldIsReadOnly(field)) {
        Com_PrintError(kChannel, "%s is read-only\n", field->name);
        return;
    }
    switch (field->type) {
    case AF_INT:
    case AF_SHORT:
    case AF_BYTE:
    case AF_FLOAT:
        // The count must fit exactly: "ai all health 5 6" has five words and prints the usage
        // instead of dropping the last.
        if (argc != ARGS_SET_ONE)
            PrintUsage();
        else
            SetNumberField(actor, ref);
        break;
    case AF_VECTOR:
        if (argc != ARGS_SET_VECTOR)
            PrintUsage();
        else
            SetNumberField(actor, ref);
        break;
    // Strings, models and references cannot be made from a console word here, so they are refused
    // by type, even in rows without a read-only setter.
    case AF_STRING:
    case AF_ENTITY:
    case AF_ENTHANDLE:
    case AF_ACTOR:
    case AF_SENTIENT:
    case AF_SENTIENTHANDLE:
    case AF_CLIENT:
    case AF_PATHNODE:
    case AF_ACTORGROUP:
    case AF_MODEL:
        Com_PrintError(kChannel, "cannot set from console\n");
        break;
    default:
        ASSERT_MSG(false, "Cmd_AI_f: unhandled field type %i for %s\n", field->type, field->name);
        break;
    }
}

enum class Action { LIST, DELETE, FIELD };

// The ref is empty for LIST and DELETE, so those branches must not read it.
void RunOnActor(actor_t *actor, Action action, const FieldRef &ref, int argc)
{
    switch (action) {
    case Action::LIST:
        ListActor(actor);
        break;
    case Action::DELETE:
        // The game scripts decide what deleting does; without them the actor stays.
        G_ScriptDeleteEntity(actor->ent);
        break;
    case Action::FIELD:
        // Cmd_AI_f has refused fewer than three words, so what is left here is at least one value
        // to set.
        if (argc == ARGS_PRINT)
            PrintField(actor, ref);
        else
            SetField(actor, ref, argc);
        break;
    }
}

} // namespace

void Cmd_AI_f()
{
    const int argc = SV_CmdArgCount();
    if (argc < 3) {
        PrintUsage();
        return;
    }
    // Resolved before the target, so a wrong field name is reported without looking at any actor.
    // "list" and "delete" come before the field search and would hide fields with those names.
    const char *actionWord = SV_Cmd_Argv(ARG_ACTION);
    Action action = Action::FIELD;
    FieldRef ref = {};
    if (!std::strcmp(actionWord, "list")) {
        action = Action::LIST;
    } else if (!std::strcmp(actionWord, "delete")) {
        action = Action::DELETE;
    } else if (!FindField(actionWord, &ref)) {
        PrintUsage();
        Com_PrintError(kChannel, "%s is not an actor or entity field\n", actionWord);
        return;
    }
    Selection sel;
    if (!ParseSelection(SV_Cmd_Argv(ARG_TARGET), &sel))
        return;
    // Chosen first: a delete frees actors from the pool being walked, and the delete script may
    // free others of the chosen before their turn.
    struct Chosen {
        actor_t *actor;
        // Kept to recognise the actor later, because its pool slot may be freed and used again in
        // the meantime.
        const game_entity_t *ent;
    } chosen[MAX_ACTORS];
    int count = 0;
    for (actor_t *actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1)) {
        if (IsSelected(sel, actor))
            chosen[count++] = {actor, actor->ent};
    }
    for (int i = 0; i < count; ++i) {
        actor_t *actor = chosen[i].actor;
        // The slot must be in use, still belong to the same entity, and that entity must point
        // back to it. If deleting the first actor also frees the third, the third is skipped, as
        // is a slot since given to another entity.
        if ((actor->flags & ACTOR_FLAG_INUSE) && actor->ent == chosen[i].ent && chosen[i].ent->actor == actor)
            RunOnActor(actor, action, ref, argc);
    }
}
