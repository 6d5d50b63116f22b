/*
 * Turns per-AI-type text definitions into tables of animation states and uses them to resolve and
 * play the animation an entity's networked state asks for. Precaching claims a definition slot and
 * ties an AI type index to it; loading then parses the text into shared scratch tables and copies
 * the result into memory from the caller's allocator. Lookups go from the entity's AI type to its
 * definition, then by state and substate index to an animation. Precache must come before load,
 * since parsing needs the slot's name and anims, and freeing resets the whole table at once.
 */
#include "bgame/bg_animstate_defs.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_animscript.h"
#include "bgame/bg_item_touch.h"
#include "bgame/bg_random.h"
#include "bgame/bg_state.h"
#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/com_sessionmode.h"
#include "universal/assertive.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

enum : int {
    TOKEN_CHARS = 1024,
    MAX_QPATH_CHARS = 64,
    NOTIFY_TYPE_END = 2,
};

constexpr float STATE_BLEND_SECONDS = 0.2f;

AnimStateDef s_animStateDefs[MAX_ANIMSTATEDEFS];
// Indexed by AI type and pointing into s_animStateDefs, so several indices may share one
// definition. Both tables have to be cleared together, or these pointers would outlive the records
// they name.
AnimStateDef *s_entityAnimStateDefs[MAX_AITYPES];

// The parse's scratch tables; what they intern is released unless the load takes it over.
struct ScratchState {
    AnimState state;
    AnimSubState subStates[MAX_ANIMSUBSTATES];
};
// There is one scratch table for the process, and each ScratchScope wipes it on entry. Two scopes
// must therefore never overlap: the inner one would erase the string ids the outer one still has
// to release.
ScratchState s_scratch[MAX_ANIMSTATES];

// References the loaded definitions hold on "done", the default notify every state shares.
int s_doneRefs;

// Drops the references one state owns: its name, its own notify and its substate aliases. Zero ids
// are skipped, so a state abandoned halfway through parsing can be passed in as it stands.
void ReleaseStateStrings(const AnimState &state, const AnimSubState *subStates, unsigned int done)
{
    if (state.name)
        SL_RemoveRefToString(state.name);
    // A notify equal to the default holds no reference of its own; releasing it here would drop
    // the shared one once per state.
    if (state.notify && state.notify != done)
        SL_RemoveRefToString(state.notify);
    for (int i = 0; i < state.size; ++i)
        if (subStates[i].alias)
            SL_RemoveRefToString(subStates[i].alias);
}

// Owns the strings interned during one parse. Leaving the scope releases them unless kept was set,
// in which case the loaded definition has taken them over.
struct ScratchScope {
    int count = 0;
    unsigned int done = 0;
    bool kept = false;
    ScratchScope()
    {
        // One reference covers the whole parse however many states use the default: five states
        // without a notify of their own still hold a single reference to "done".
        done = SL_GetString("done", 0);
        for (ScratchState &s : s_scratch) {
            std::memset(&s, 0, sizeof(s));
            s.state.notify = static_cast<uint16_t>(done);
        }
    }
    ~ScratchScope()
    {
        // The reference to "done" passes to the loaded definition, and the counter remembers that
        // BG_FreeAnimStateDefs owes one release for it.
        if (kept) {
            ++s_doneRefs;
            return;
        }
        SL_RemoveRefToString(done);
        // Only entries below count were handed out by ParseStateDeclaration; the rest hold nothing
        // but the default notify.
        for (int i = 0; i < count; ++i)
            ReleaseStateStrings(s_scratch[i].state, s_scratch[i].subStates, done);
    }
};

struct ParseState {
    const char *text;
    const char *path;
    const AnimStateDef *def;
    ScratchScope *scratch;
    char token[TOKEN_CHARS];
};

void ParseError(const ParseState &ps, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Callers rely on this not returning: ParseFlags, for one, dereferences its flag pointer right
// after reporting that it is null.
void ParseError(const ParseState &ps, const char *format, ...)
{
    char message[TOKEN_CHARS];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    Com_Error(ERR_DROP, "\x15%s: (file %s, line %i)", message, ps.path, Com_GetCurrentParseLine() + 1);
}

// The next token lower-cased; false at the end of the text (or of the line when it may not cross).
bool NextToken(ParseState &ps, bool crossLines)
{
    // Com_Parse and Com_ParseOnLine advance ps.text themselves, so each call continues where the
    // last one stopped.
    const char *token = crossLines ? Com_Parse(&ps.text) : Com_ParseOnLine(&ps.text);
    if (!token || !*token)
        return false;
    // The token is copied because it must be lower-cased, which is why words passed to Is and
    // names in s_flags have to be written in lower case. Anything past 1023 characters is cut to
    // leave room for the terminator.
    int i = 0;
    for (; token[i] && i < TOKEN_CHARS - 1; ++i)
        ps.token[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(token[i])));
    ps.token[i] = 0;
    return true;
}

bool Is(const ParseState &ps, const char *word)
{
    return !std::strcmp(ps.token, word);
}

const char *StateName(const AnimState *state)
{
    return SL_ConvertToString(state->name);
}

void ParseNotify(ParseState &ps, AnimState *state);

// A flag either sets bits through value or reads further tokens through parse. "notify" has value
// 0, so OR-ing it in changes nothing and its parser does the work.
struct FlagRow {
    const char *name;
    uint8_t value;
    void (*parse)(ParseState &ps, AnimState *state);
};

const FlagRow s_flags[] = {
    {"restart", ANIMSTATE_FLAG_RESTART, nullptr},
    {"aliased", ANIMSTATE_FLAG_ALIASED, nullptr},
    {"notify", 0, ParseNotify},
    {"missing_legs", ANIMSTATE_FLAG_MISSING_LEGS, nullptr},
};

const FlagRow *FindFlag(const char *name)
{
    for (const FlagRow &row : s_flags)
        if (!std::strcmp(row.name, name))
            return &row;
    return nullptr;
}

// Flag names are reserved words: a state or notify called "restart" is refused.
void RefusePropertyName(const ParseState &ps)
{
    if (FindFlag(ps.token))
        ParseError(ps, "BG_AnimStateDef_Parse: invalid %s '%s', cannot be the same as a property name", "state name",
                   ps.token);
}

// Reads the notify name, which must be on the same line as the keyword, and makes it the state's
// own string.
void ParseNotify(ParseState &ps, AnimState *state)
{
    if (!NextToken(ps, false))
        ParseError(ps, "unexpected line break or end of file while parsing %s", "notify declaration");
    if (Is(ps, "{"))
        ParseError(ps, "BG_AnimStateDef_Parse: for state name '%s', notify was used, but no notify string was specified",
                   StateName(state));
    if (!I_stricmp(ps.token, "done"))
        return;
    RefusePropertyName(ps);
    // With two notify flags on one state the second wins, so the first string's reference is given
    // back before its id is overwritten.
    if (state->notify != ps.scratch->done)
        SL_RemoveRefToString(state->notify);
    state->notify = static_cast<uint16_t>(SL_GetString(ps.token, 0));
}

void NextDeclarationToken(ParseState &ps)
{
    if (!NextToken(ps, true))
        ParseError(ps, "BG_AnimStateDef_Parse: unexpected line break or end of file while parsing %s",
                   "state declaration");
}

// Consumes flags up to the opening brace and leaves that brace as the current token, which
// ParseStateDeclaration then checks for. For "walk : restart aliased {" both bits are set and the
// loop stops at "{".
void ParseFlags(ParseState &ps, AnimState *state)
{
    NextDeclarationToken(ps);
    if (Is(ps, "{"))
        ParseError(ps, "BG_AnimStateDef_Parse: for state name '%s', ':' flag prefix was used, but no flags were specified",
                   StateName(state));
    while (!Is(ps, "{")) {
        const FlagRow *flag = FindFlag(ps.token);
        if (!flag)
            ParseError(ps, "BG_AnimStateDef_Parse: for state name '%s', '%s' is not a valid flag name", StateName(state),
                       ps.token);
        state->flags |= flag->value;
        if (flag->parse)
            flag->parse(ps, state);
        NextDeclarationToken(ps);
    }
}

AnimState *ParseStateDeclaration(ParseState &ps)
{
    if (Is(ps, ":") || Is(ps, "{"))
        ParseError(ps, "BG_AnimStateDef_Parse: state declaration missing a name");
    if (ps.scratch->count == MAX_ANIMSTATES)
        ParseError(ps, "BG_AnimStateDef_Parse: MAX_ANIMSTATES exceeded (%d)", MAX_ANIMSTATES);
    RefusePropertyName(ps);
    // The slot is counted before its name is interned, so the scope's cleanup covers this state
    // from the first string it owns.
    AnimState *state = &s_scratch[ps.scratch->count++].state;
    state->name = static_cast<uint16_t>(SL_GetString(ps.token, 0));
    NextDeclarationToken(ps);
    if (Is(ps, ":"))
        ParseFlags(ps, state);
    if (!Is(ps, "{"))
        ParseError(ps, "BG_AnimStateDef_Parse: state '%s' missing declaration", StateName(state));
    return state;
}

// Fills one substate from the current token. In an aliased state that token is the alias and the
// anim follows on the same line; otherwise the token is the anim itself.
void ParseSubState(ParseState &ps, AnimState *state, AnimSubState *subState)
{
    if (state->size == MAX_ANIMSUBSTATES)
        ParseError(ps, "BG_AnimStateDef_Parse: MAX_ANIMSUBSTATES exceeded (%d) in state '%s'", MAX_ANIMSUBSTATES,
                   StateName(state));
    if (state->flags & ANIMSTATE_FLAG_ALIASED) {
        subState->alias = static_cast<uint16_t>(SL_GetString(ps.token, 0));
        ++state->size; // the alias is released with the state from here on
        if (!NextToken(ps, false))
            ParseError(ps, "unexpected line break or end of file while parsing %s", "aliased substate declaration");
        if (Is(ps, "}"))
            ParseError(ps, "BG_AnimStateDef_Parse: state '%s' has aliased subState '%s' with no matching anim",
                       StateName(state), SL_ConvertToString(subState->alias));
    } else {
        ++state->size;
    }
    // The lookup runs in the definition's own anims, so def->anims must be set before parsing
    // starts. The name has already been lower-cased by NextToken.
    const int anim = XAnimFindLeafByName(ps.def->anims, ps.token);
    if (anim < 0)
        ParseError(ps,
                   "BG_AnimStateDef_Parse: state '%s' has subState with anim '%s' that was not found in its animtree. "
                   "A reconvert of aitypes using this animtree is probably required.",
                   StateName(state), ps.token);
    subState->animIndex = static_cast<uint16_t>(anim);
}

void ParseSubStates(ParseState &ps, ScratchState *scratch)
{
    AnimState *state = &scratch->state;
    for (;;) {
        if (!NextToken(ps, true))
            ParseError(ps, "BG_AnimStateDef_Parse: unexpected end of file while parsing substates");
        if (Is(ps, "}")) {
            // Empty states are refused, so a loaded state has at least one substate and a random
            // pick from it has a non-empty range.
            if (!state->size)
                ParseError(ps, "BG_AnimStateDef_Parse: state '%s' has no subStates", StateName(state));
            return;
        }
        // The address is taken with the old size, before ParseSubState raises it: with size 2 the
        // entry filled is index 2. At the limit the pointer is one past the array, and
        // ParseSubState checks the size before using it.
        ParseSubState(ps, state, &scratch->subStates[state->size]);
    }
}

// Ties the end of the parse session to scope exit, so ParseInto needs no closing call after its
// loop.
struct ParseSessionScope {
    explicit ParseSessionScope(const char *name) { Com_BeginParseSession(name); }
    ~ParseSessionScope() { Com_EndParseSession(); }
};

// Reads states until the text runs out, leaving them in s_scratch with scratch->count as their
// number. The definition itself is only read, for its anims.
void ParseInto(AnimStateDef *def, const char *text, const char *path, ScratchScope *scratch)
{
    ParseSessionScope session("BG_AnimStateDef_Parse");
    ParseState ps{text, path, def, scratch, {}};
    while (NextToken(ps, true)) {
        ParseStateDeclaration(ps);
        ParseSubStates(ps, &s_scratch[scratch->count - 1]);
    }
}

void CopyScratch(AnimStateDefAllocFn alloc, AnimStateDef *def, ScratchScope *scratch)
{
    def->size = static_cast<uint16_t>(scratch->count);
    // An empty file still gets room for one state. The pointer has to be non-null because
    // BG_LoadAnimStateDefs takes null states to mean not loaded yet.
    def->states = static_cast<AnimState *>(alloc(static_cast<int>(sizeof(AnimState)) * (scratch->count ? scratch->count : 1)));
    for (int i = 0; i < scratch->count; ++i) {
        const ScratchState &from = s_scratch[i];
        AnimState *to = &def->states[i];
        *to = from.state;
        // The struct copy above brought over the scratch state's null pointer, so each state gets
        // its own array here, sized to the substates it really has.
        to->subStates = static_cast<AnimSubState *>(alloc(static_cast<int>(sizeof(AnimSubState)) * from.state.size));
        std::memcpy(to->subStates, from.subStates, sizeof(AnimSubState) * from.state.size);
    }
    // The copied ids carry the scratch references with them; no new ones are taken. Without this
    // flag the scope would release strings the definition still uses.
    scratch->kept = true;
}

void ParseFile(AnimStateDef *def, ScratchScope *scratch)
{
    char path[MAX_QPATH_CHARS];
    std::snprintf(path, sizeof(path), "animstatedefs/%s.asd", SL_ConvertToString(def->aiType));
    const char *text = Com_LoadRawTextFile(path);
    if (!text)
        Com_Error(ERR_DROP, "\x15" "Couldn't load AnimStateDef %s\n", path);
    // Unloads the text when the function is left. The parsed states hold string ids and anim
    // indices, not pointers into the text.
    struct TextScope {
        const char *text;
        ~TextScope() { Com_UnloadRawTextFile(text); }
    } textScope{text};
    ParseInto(def, text, path, scratch);
}

struct StateIndices {
    int state;
    int subState;
};

// The toggle bit shares the word with the state index and must be masked off before indexing.
// BG_AnimStateDef_Update compares the raw word instead, with the bit still in it.
StateIndices IndicesOf(const entity_state_t *es)
{
    return {es->un2.animState.state & ~ANIM_STATE_TOGGLEBIT, es->un2.animState.subState};
}

const AnimState *CurrentState(const entity_state_t *es)
{
    const AnimStateDef *def = BG_AnimStateDef_Get(es);
    const int state = IndicesOf(es).state;
    ASSERT_MSG(state < def->size, "(state) = %i", state);
    return &def->states[state];
}

} // namespace

// Binds an AI type index to a definition slot, reusing one that has the same name and the same
// anims. The same name with different anims gets a slot of its own, since anim indices only make
// sense within one set. Nothing is parsed here.
int BG_PrecacheAnimStateDef(int aiTypeIndex, XAnim_s *anims, const char *aiTypeName)
{
    // Script input: refused like a full table, never a write past the table or a cut path.
    if (aiTypeIndex < 0 || aiTypeIndex >= MAX_AITYPES)
        Com_Error(ERR_DROP, "BG_PrecacheAnimStateDef: aiType index %d not in [0, %d)\n", aiTypeIndex, MAX_AITYPES);
    // The sizeof counts the 18 fixed path characters and the terminator, 19 in all. A 44-character
    // name gives 63 and passes; 45 gives 64 and is refused.
    if (!aiTypeName || std::strlen(aiTypeName) + sizeof("animstatedefs/.asd") >= MAX_QPATH_CHARS)
        Com_Error(ERR_DROP, "BG_PrecacheAnimStateDef: aiType name longer than %d characters\n",
                  ANIMSTATEDEF_MAX_NAME_CHARS);
    // Looks the name up without interning it. Zero means the string does not exist yet, so no slot
    // can already carry it.
    const unsigned int existing = SL_FindString(aiTypeName);
    AnimStateDef *slot = nullptr;
    for (AnimStateDef &def : s_animStateDefs) {
        if (def.aiType && existing && def.aiType == existing && def.anims == anims) {
            slot = &def;
            break;
        }
    }
    // Takes the first free slot, which keeps used slots packed at the front. The slot holds its
    // own reference to the name, released in BG_FreeAnimStateDefs.
    for (int i = 0; !slot && i < MAX_ANIMSTATEDEFS; ++i) {
        if (s_animStateDefs[i].aiType)
            continue;
        slot = &s_animStateDefs[i];
        slot->anims = anims;
        slot->aiType = static_cast<uint16_t>(SL_GetString(aiTypeName, 0));
    }
    if (!slot)
        Com_Error(ERR_DROP, "BG_PrecacheAnimStateDef: Exceeded max number of animStateDefs (%d)\n", MAX_ANIMSTATEDEFS);
    s_entityAnimStateDefs[aiTypeIndex] = slot;
    return aiTypeIndex;
}

void BG_LoadAnimStateDefs(AnimStateDefAllocFn animStateDefAlloc)
{
    ASSERT(animStateDefAlloc);
    for (AnimStateDef &def : s_animStateDefs) {
        // Slots fill from the front and are only emptied all together, so the first free one marks
        // the end.
        if (!def.aiType)
            return;
        // The table is the process's: a record the other side loaded stays as it is.
        if (def.states)
            continue;
        BG_AnimStateDef_Load(animStateDefAlloc, &def);
    }
}

void BG_AnimStateDef_Load(AnimStateDefAllocFn alloc, AnimStateDef *def)
{
    ScratchScope scratch;
    ParseFile(def, &scratch);
    CopyScratch(alloc, def, &scratch);
}

// Checks the definition's file without loading it: the scratch is never kept, so its strings are
// released on return and def stays unchanged.
void BG_AnimStateDef_Parse(AnimStateDef *def)
{
    ScratchScope scratch;
    ParseFile(def, &scratch);
}

// The same check on text already in memory. The path is used only in error messages.
void BG_AnimStateDef_ParseBuffer(AnimStateDef *def, const char *text, const char *path)
{
    ScratchScope scratch;
    ParseInto(def, text, path, &scratch);
}

// Gives back the string references and forgets the records. The state arrays came from the
// caller's allocator and are not freed here, but they must still be readable when this runs.
void BG_FreeAnimStateDefs()
{
    // Finding the string adds no reference. The id is needed first so that ReleaseStateStrings can
    // leave the default notify alone.
    const unsigned int done = SL_FindString("done");
    for (AnimStateDef &def : s_animStateDefs) {
        if (!def.aiType)
            continue;
        SL_RemoveRefToString(def.aiType);
        // A slot that was precached but never loaded has null states and only its name to release.
        for (int i = 0; def.states && i < def.size; ++i)
            ReleaseStateStrings(def.states[i], def.states[i].subStates, done);
    }
    // One release for each kept load, not for each state. After three loads this runs three times.
    for (; s_doneRefs > 0; --s_doneRefs)
        SL_RemoveRefToString(done);
    std::memset(s_animStateDefs, 0, sizeof(s_animStateDefs));
    std::memset(s_entityAnimStateDefs, 0, sizeof(s_entityAnimStateDefs));
}

// Returns null for an index out of range or never precached, whereas BG_AnimStateDef_Get asserts
// that a definition exists.
AnimStateDef *BG_GetAnimStateDefForAiType(int aiTypeIndex)
{
    if (aiTypeIndex < 0 || aiTypeIndex >= MAX_AITYPES)
        return nullptr;
    return s_entityAnimStateDefs[aiTypeIndex];
}

AnimStateDef *BG_AnimStateDef_Get(const entity_state_t *es)
{
    ASSERT(es);
    // The mask leaves 0 to 255, so only the upper bound needs testing before the table is read.
    const int index = es->lerp.u.actor.aiType & 0xFF;
    AnimStateDef *def = index < MAX_AITYPES ? s_entityAnimStateDefs[index] : nullptr;
    ASSERT(def);
    return def;
}

XAnim_s *BG_AnimStateDef_GetAnimsForEntity(const entity_state_t *es)
{
    return BG_AnimStateDef_Get(es)->anims;
}

unsigned int BG_AnimStateDef_GetAiType(const entity_state_t *es)
{
    return BG_AnimStateDef_Get(es)->aiType;
}

// Answers without asserting, even when the AI type has no definition or it is not loaded. Use it
// before the getters that assert their indices.
bool BG_AnimStateDef_IsValidState(const entity_state_t *es)
{
    const int index = es->lerp.u.actor.aiType & 0xFF;
    const AnimStateDef *def = index < MAX_AITYPES ? s_entityAnimStateDefs[index] : nullptr;
    if (!def || !def->states)
        return false;
    const StateIndices at = IndicesOf(es);
    return at.state < def->size && at.subState < def->states[at.state].size;
}

int BG_AnimStateDef_GetAnimIndex(const entity_state_t *es)
{
    const AnimState *state = CurrentState(es);
    const int subState = IndicesOf(es).subState;
    ASSERT(subState < state->size);
    return state->subStates[subState].animIndex;
}

bool BG_AnimStateDef_HasFlag(const entity_state_t *es, uint8_t flag)
{
    return (CurrentState(es)->flags & flag) != 0;
}

bool BG_AnimStateDef_IsMissingLegs(const entity_state_t *es)
{
    return BG_AnimStateDef_HasFlag(es, ANIMSTATE_FLAG_MISSING_LEGS);
}

unsigned int BG_AnimStateDef_GetNotify(const entity_state_t *es)
{
    return CurrentState(es)->notify;
}

unsigned int BG_AnimStateDef_GetStateName(const entity_state_t *es)
{
    return CurrentState(es)->name;
}

int BG_AnimStateDef_GetSubState(const entity_state_t *es)
{
    const AnimState *state = CurrentState(es);
    const int subState = IndicesOf(es).subState;
    ASSERT(subState < state->size);
    return subState;
}

float BG_AnimStateDef_GetCurrentAnimTime(const entity_state_t *es, const XAnimTree_s *tree)
{
    const AnimStateDef *def = BG_AnimStateDef_Get(es);
    const StateIndices at = IndicesOf(es);
    ASSERT(at.state < def->size);
    ASSERT(at.subState < def->states[at.state].size);
    const int anim = BG_AnimStateDef_GetAnimIndex(es);
    if (!XAnimHasTime(def->anims, static_cast<unsigned>(anim)))
        Com_PrintError(CON_CHANNEL_ERROR,
                       "BG_AnimStateDef_GetCurrentAnimTime: XAnimHasTime() failed for the animIndex %d in aiType '%s', "
                       "state '%s', subState #%d\n",
                       anim, SL_ConvertToString(def->aiType), SL_ConvertToString(def->states[at.state].name),
                       at.subState);
    return XAnimGetTime(tree, static_cast<unsigned>(anim));
}

// Returns 1 and writes the anim index on success; on an index error it returns the code and leaves
// the output untouched.
int BG_AnimStateDef_GetAnimAt(const entity_state_t *es, int stateIndex, int subStateIndex, int *animIndex)
{
    ASSERT(animIndex);
    const AnimStateDef *def = BG_AnimStateDef_Get(es);
    if (stateIndex < 0 || stateIndex >= def->size)
        return ANIMSTATE_ERR_STATE_INDEX;
    const AnimState &state = def->states[stateIndex];
    if (subStateIndex < 0 || subStateIndex >= state.size)
        return ANIMSTATE_ERR_SUBSTATE_INDEX;
    *animIndex = state.subStates[subStateIndex].animIndex;
    return 1;
}

int BG_AnimStateDef_FindState(const entity_state_t *es, unsigned int name)
{
    const AnimStateDef *def = BG_AnimStateDef_Get(es);
    for (int i = 0; i < def->size; ++i)
        if (def->states[i].name == name)
            return i;
    return ANIMSTATE_ERR_STATE_NOT_FOUND;
}

// Passes FindState's negative error code straight through, so callers must test the sign before
// using the result as a count.
int BG_AnimStateDef_GetSubStateCount(const entity_state_t *es, unsigned int name)
{
    const int state = BG_AnimStateDef_FindState(es, name);
    return state < 0 ? state : BG_AnimStateDef_Get(es)->states[state].size;
}

// Picks a substate index in one of three ways: a random one among those sharing the alias, a
// random one of all when the index is -1, or the given index once checked. A non-zero alias takes
// precedence over subStateIndex.
int BG_AnimStateDef_ChooseSubState(const entity_state_t *es, int stateIndex, unsigned int alias, int subStateIndex,
                                   int32_t *pHoldrand)
{
    const AnimStateDef *def = BG_AnimStateDef_Get(es);
    if (stateIndex < 0 || stateIndex >= def->size)
        return ANIMSTATE_ERR_STATE_INDEX;
    const AnimState &state = def->states[stateIndex];
    if (alias) {
        int matches[MAX_ANIMSUBSTATES];
        int count = 0;
        for (int i = 0; i < state.size; ++i)
            if (state.subStates[i].alias == alias)
                matches[count++] = i;
        if (!count)
            return ANIMSTATE_ERR_ALIAS_NOT_FOUND;
        // The draw is over positions in matches, not substates. If substates 1 and 4 carry the
        // alias, count is 2 and a draw of 1 returns 4.
        return matches[BG_RandomIntRange(0, count, pHoldrand)];
    }
    if (subStateIndex == -1) {
        ASSERT(pHoldrand);
        subStateIndex = BG_RandomIntRange(0, state.size, pHoldrand);
    }
    return subStateIndex >= 0 && subStateIndex < state.size ? subStateIndex : ANIMSTATE_ERR_SUBSTATE_INDEX;
}

// The indices are used unchecked, so the entity's state must already be known to be valid.
void BG_AnimStateDef_GetNames(const entity_state_t *es, unsigned int *aiType, unsigned int *stateName,
                              unsigned int *alias)
{
    const AnimStateDef *def = BG_AnimStateDef_Get(es);
    const StateIndices at = IndicesOf(es);
    *aiType = def->aiType;
    const AnimState &state = def->states[at.state];
    *stateName = state.name;
    *alias = state.subStates[at.subState].alias;
}

// Starts the entity's current animation on its model and records the applied word. An early return
// leaves applied as it was, so nothing is marked as played when there is no model or valid state.
void BG_AnimStateDef_PlayAnim(const entity_state_t *es, int localClient, AnimStateApplied *applied, int stateWord)
{
    BG_AssertServerOrMainThread();
    ASSERT(bgs);
    DObj *obj = bgs->getDObj ? bgs->getDObj(es->number, localClient) : nullptr;
    // A state the definition lacks plays nothing.
    if (!obj || !BG_AnimStateDef_IsValidState(es))
        return;
    XAnimTree_s *tree = DObjGetTree(obj);
    const int anim = BG_AnimStateDef_GetAnimIndex(es);
    bool restart = BG_AnimStateDef_HasFlag(es, ANIMSTATE_FLAG_RESTART);
    float blend = STATE_BLEND_SECONDS;
    float start = Demo_TakeAnimTime(es->number);
    float rate = 1.0f;
    if (Com_SessionMode_IsZombiesGame() && es->number >= 0 && es->number < ANIM_SPEED_STORAGE_COUNT)
        rate = BG_GetClientAnimRate(es->number);
    // Faster playback shortens the blend in proportion: rate 2 gives 0.1 seconds, rate 0.5 gives
    // 0.4. A rate of zero keeps the default and avoids the division.
    if (rate > 0.0f)
        blend = STATE_BLEND_SECONDS / rate;
    // A non-negative start time means playback resumes partway through, so the pose must appear at
    // once: no blend, and a forced restart. A negative value leaves the normal blend in place.
    if (start >= 0.0f) {
        blend = 0.0f;
        restart = true;
        // The end of a looped anim is the same point as its beginning, so 1.0 becomes 0.
        if (start >= 1.0f && XAnimIsLooped(XAnimGetAnims(tree), static_cast<unsigned>(anim)))
            start = 0.0f;
    }
    // Old goals are cleared before the new one is set; in the other order the new anim's goal
    // would be cleared as well.
    XAnimClearTreeGoalWeights(tree, 0, blend, es->number);
    XAnimSetGoalWeightFull(obj, static_cast<unsigned>(anim), 1.0f, blend, rate, BG_AnimStateDef_GetNotify(es),
                           NOTIFY_TYPE_END, restart, es->number);
    // The time is set last, after the forced restart above, so the restart cannot overwrite it.
    if (start >= 0.0f)
        XAnimSetTime(tree, static_cast<unsigned>(anim), start, es->number);
    *applied = {1, stateWord};
}

void BG_AnimStateDef_Update(int localClient, const entity_state_t *es, AnimStateInfo *info)
{
    // The whole word, toggle bit included, is compared and later stored, so a change in that bit
    // alone still makes the word differ from the stored one.
    const int word = es->un2.animState.state;
    if (BG_AnimStateNeedsApply(info->tree, &info->applied, word))
        BG_AnimStateDef_PlayAnim(es, localClient, &info->applied, word);
}
