/*
 * Reads state map texts and uses them to rewrite a material's two words of render state bits. A
 * text holds ten named states in a fixed order, each a list of rules with conditions on the source
 * bits and values to write. Parsing collects one state's rules in a scratch list, then stores them
 * in memory from Material_Alloc. StateMap_Find loads a map on first use and keeps it in a hash
 * table until StateMap_ResetCache. StateMap_Apply then picks the first matching rule of each
 * state. The field tables drive both the conditions and the values, so one change there affects
 * both.
 */
#include "gfx_d3d/r_statemap.h"

#include <cstring>

#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_material_text.h"
#include "gfx_d3d/r_utils.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// One spelling allowed in the text, compared case-sensitively, and the number it stands for.
struct StateValue {
    const char *name;
    uint32_t value; // before the field's shift
};

// Places a field within the two state words; word is 0 or 1 and indexes every two-element mask and
// value array below.
struct StateField {
    int word;
    int shift;
    uint32_t mask; // in place
    const StateValue *values;
    int valueCount;
};

// Expands to two arguments, the table and its length, for the end of a Field() call.
#define VALUES(table) table, static_cast<int>(sizeof(table) / sizeof(table[0]))

const StateValue kBlend[] = {{"Zero", 1},        {"One", 2},       {"SrcColor", 3},     {"InvSrcColor", 4},
                             {"SrcAlpha", 5},    {"InvSrcAlpha", 6}, {"DestAlpha", 7},  {"InvDestAlpha", 8},
                             {"DestColor", 9},   {"InvDestColor", 10}};
const StateValue kBlendOp[] = {{"Disable", 0}, {"Add", 1}, {"Subtract", 2}, {"RevSubtract", 3}, {"Min", 4}, {"Max", 5}};
// "GT0" is encoded as zero; a condition on it still works because the mask makes the field's bits
// be compared with zero.
const StateValue kAlphaTest[] = {{"Always", 1}, {"GE128", 2}, {"GT0", 0}};
const StateValue kCull[] = {{"None", 1}, {"Back", 2}, {"Front", 3}};
const StateValue kEnable[] = {{"Enable", 1}, {"Disable", 0}};
const StateValue kDepthTest[] = {{"Disable", 1}, {"Less", 2}, {"LessEqual", 6}, {"Equal", 4}, {"Always", 0}};
// "On" and "Off" are second spellings of "Enable" and "Disable".
const StateValue kDepthWrite[] = {{"Enable", 1}, {"Disable", 0}, {"On", 1}, {"Off", 0}};
const StateValue kPolygonOffset[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"shadowmap", 3}};
const StateValue kStencil[] = {{"Disable", 0}, {"OneSided", 1}, {"TwoSided", 3}};
const StateValue kStencilOp[] = {{"Keep", 0},   {"Zero", 1},   {"Replace", 2}, {"IncrSat", 3},
                                 {"DecrSat", 4}, {"Invert", 5}, {"Incr", 6},    {"Decr", 7}};
const StateValue kStencilFunc[] = {{"Never", 0},   {"Less", 1},     {"Equal", 2},        {"LessEqual", 3},
                                   {"Greater", 4}, {"NotEqual", 5}, {"GreaterEqual", 6}, {"Always", 7}};

// The mask is already shifted: 3 bits at shift 8 give 0x700. Table values are shifted later, by
// FindValue.
constexpr StateField Field(int word, int shift, int bits, const StateValue *values, int count)
{
    return {word, shift, ((1u << bits) - 1) << shift, values, count};
}

// The fields must not overlap within a word. Word 1 is fully covered; bits 13, 29 and 30 of word 0
// belong to no field and pass through StateMap_Apply unchanged.
const StateField kSrcBlend = Field(0, 0, 4, VALUES(kBlend));
const StateField kDestBlend = Field(0, 4, 4, VALUES(kBlend));
const StateField kBlendOpField = Field(0, 8, 3, VALUES(kBlendOp));
const StateField kAlphaTestField = Field(0, 11, 2, VALUES(kAlphaTest));
const StateField kCullField = Field(0, 14, 2, VALUES(kCull));
const StateField kSrcBlendAlpha = Field(0, 16, 4, VALUES(kBlend));
const StateField kDestBlendAlpha = Field(0, 20, 4, VALUES(kBlend));
const StateField kBlendOpAlpha = Field(0, 24, 3, VALUES(kBlendOp));
const StateField kColorWriteRgb = Field(0, 27, 1, VALUES(kEnable));
const StateField kColorWriteAlpha = Field(0, 28, 1, VALUES(kEnable));
const StateField kWireframe = Field(0, 31, 1, VALUES(kEnable));
const StateField kDepthWriteField = Field(1, 0, 1, VALUES(kDepthWrite));
const StateField kDepthTestField = Field(1, 1, 3, VALUES(kDepthTest));
const StateField kPolygonOffsetField = Field(1, 4, 2, VALUES(kPolygonOffset));
const StateField kStencilField = Field(1, 6, 2, VALUES(kStencil));
const StateField kStencilFrontPass = Field(1, 8, 3, VALUES(kStencilOp));
const StateField kStencilFrontFail = Field(1, 11, 3, VALUES(kStencilOp));
const StateField kStencilFrontZFail = Field(1, 14, 3, VALUES(kStencilOp));
const StateField kStencilFrontFunc = Field(1, 17, 3, VALUES(kStencilFunc));
const StateField kStencilBackPass = Field(1, 20, 3, VALUES(kStencilOp));
const StateField kStencilBackFail = Field(1, 23, 3, VALUES(kStencilOp));
const StateField kStencilBackZFail = Field(1, 26, 3, VALUES(kStencilOp));
const StateField kStencilBackFunc = Field(1, 29, 3, VALUES(kStencilFunc));

struct SourceGroup {
    const char *name;
    const StateField *field;
};

// The names allowed on the left of "==". ParseState also uses them to tell a condition from a
// value, so a value must not share a name with a group. Wireframe has no entry and can only be
// written, not tested.
const SourceGroup s_stateMapSrcBitGroup[] = {
    {"mtlAlphaTest", &kAlphaTestField},
    {"mtlBlendOp", &kBlendOpField},
    {"mtlSrcBlend", &kSrcBlend},
    {"mtlDestBlend", &kDestBlend},
    {"mtlBlendOpAlpha", &kBlendOpAlpha},
    {"mtlSrcBlendAlpha", &kSrcBlendAlpha},
    {"mtlDestBlendAlpha", &kDestBlendAlpha},
    {"mtlCullFace", &kCullField},
    {"mtlColorWriteRgb", &kColorWriteRgb},
    {"mtlColorWriteAlpha", &kColorWriteAlpha},
    {"mtlDepthTest", &kDepthTestField},
    {"mtlDepthWrite", &kDepthWriteField},
    {"mtlPolygonOffset", &kPolygonOffsetField},
    {"mtlStencil", &kStencilField},
    {"mtlStencilFuncFront", &kStencilFrontFunc},
    {"mtlStencilOpFrontPass", &kStencilFrontPass},
    {"mtlStencilOpFrontFail", &kStencilFrontFail},
    {"mtlStencilOpFrontZFail", &kStencilFrontZFail},
    {"mtlStencilFuncBack", &kStencilBackFunc},
    {"mtlStencilOpBackPass", &kStencilBackPass},
    {"mtlStencilOpBackFail", &kStencilBackFail},
    {"mtlStencilOpBackZFail", &kStencilBackZFail},
};

// One value position in a state's value list: the field it writes and the bits cleared before
// writing.
struct StateEntry {
    const StateField *field;
    uint32_t clearMask; // the field's bits, or more
};

// A state block of the text; its entries are in the order in which the values must be written. The
// array holds nine because "stencil" needs that many.
struct StateGroup {
    const char *name;
    StateEntry entries[9];
    int entryCount;
};

// The order is part of the format: ParseState expects the blocks in this sequence, and the
// position is the index into ruleSet.
const StateGroup s_stateGroups[STATEMAP_STATE_COUNT] = {
    {"alphaTest", {{&kAlphaTestField, kAlphaTestField.mask}}, 1},
    {"blendFunc", {{&kBlendOpField, kBlendOpField.mask}, {&kSrcBlend, 0x70F}, {&kDestBlend, 0x7F0}}, 3},
    {"separateAlphaBlendFunc",
     {{&kBlendOpAlpha, kBlendOpAlpha.mask}, {&kSrcBlendAlpha, kSrcBlendAlpha.mask},
      {&kDestBlendAlpha, kDestBlendAlpha.mask}},
     3},
    {"cullFace", {{&kCullField, kCullField.mask}}, 1},
    {"depthTest", {{&kDepthTestField, kDepthTestField.mask}}, 1},
    {"depthWrite", {{&kDepthWriteField, kDepthWriteField.mask}}, 1},
    {"colorWrite", {{&kColorWriteRgb, kColorWriteRgb.mask}, {&kColorWriteAlpha, kColorWriteAlpha.mask}}, 2},
    {"polygonOffset", {{&kPolygonOffsetField, kPolygonOffsetField.mask}}, 1},
    {"stencil",
     {{&kStencilField, kStencilField.mask},
      {&kStencilFrontFunc, kStencilFrontFunc.mask},
      {&kStencilFrontPass, kStencilFrontPass.mask},
      {&kStencilFrontFail, kStencilFrontFail.mask},
      {&kStencilFrontZFail, kStencilFrontZFail.mask},
      {&kStencilBackFunc, kStencilBackFunc.mask},
      {&kStencilBackPass, kStencilBackPass.mask},
      {&kStencilBackFail, kStencilBackFail.mask},
      {&kStencilBackZFail, kStencilBackZFail.mask}},
     9},
    {"wireframe", {{&kWireframe, kWireframe.mask}}, 1},
};

// Open-addressed table with linear probing. Indices wrap with a bit mask, so its size must be a
// power of two.
MaterialStateMap *s_stateMapHash[STATEMAP_HASH_SIZE];

// Rules of one state while it is read.
struct RuleList {
    // While rules sit here, stateBitsKeep holds the bits to clear; StoreRules inverts it.
    GfxStateBitsRule rules[STATEMAP_MAX_RULES];
    int count;
    // Condition lists still waiting for their value list.
    int pendingFirst;
};

// Gives the value already shifted into place: "LessEqual" for the depth test is 6 << 1, or 12. On
// failure *value is left untouched.
bool FindValue(const StateField &field, const char *name, uint32_t *value)
{
    for (int i = 0; i < field.valueCount; ++i) {
        if (!strcmp(field.values[i].name, name)) {
            *value = field.values[i].value << field.shift;
            return true;
        }
    }
    return false;
}

// Null means that the token is no condition group, which ParseState takes as the start of a value
// list.
const StateField *FindSourceGroup(const char *name)
{
    for (const SourceGroup &group : s_stateMapSrcBitGroup) {
        if (!strcmp(group.name, name))
            return group.field;
    }
    return nullptr;
}

// One condition: group "==" value, ORed into the rule.
bool ParseCondition(const char **text, const char *groupName, GfxStateBitsRule *rule)
{
    const StateField *field = FindSourceGroup(groupName);
    if (!field || !MatchToken(text, "==", 1))
        return false;
    const char *valueName = Com_Parse(text);
    uint32_t value;
    if (!FindValue(*field, valueName, &value)) {
        Com_ParsePrintError("%s is not a valid state value\n", valueName);
        return false;
    }
    // ORing lets conditions on several fields share one rule. "mtlDepthTest == LessEqual" adds 0xE
    // to the mask and 0xC to the value of word 1.
    rule->stateBitsMask[field->word] |= field->mask;
    rule->stateBitsValue[field->word] |= value;
    return true;
}

// "default" ":" or conditions joined by "&&" and ended by ":"; the first token is read.
bool ParseConditionList(const char **text, const char *first, const char *stateName, RuleList *list)
{
    // Checked before the next slot is touched, since the rule is built in place in the array.
    if (list->count >= STATEMAP_MAX_RULES) {
        Com_ParsePrintError("state %s has more than %i rules\n", stateName, STATEMAP_MAX_RULES);
        return false;
    }
    GfxStateBitsRule *rule = &list->rules[list->count];
    std::memset(rule, 0, sizeof(*rule));
    // "default" leaves mask and value zero, which matches any state. As the first match wins,
    // rules after it in the same state are not reached.
    if (!strcmp(first, "default")) {
        if (!MatchToken(text, ":", 1))
            return false;
    } else {
        if (!ParseCondition(text, first, rule))
            return false;
        for (;;) {
            const char *token = Com_Parse(text);
            if (!strcmp(token, ":"))
                break;
            if (strcmp(token, "&&")) {
                Com_ParsePrintError("expected ':' or '&&', found '%s'\n", token);
                return false;
            }
            char group[MATERIAL_TEXT_MAX_TOKEN];
            I_strlcpy(group, Com_Parse(text), sizeof(group));
            if (!ParseCondition(text, group, rule)) {
                Com_ParsePrintError("failed parsing conditional after '&&'\n");
                return false;
            }
        }
    }
    // Counted only once the whole list has parsed, so a failed one never becomes part of the list.
    ++list->count;
    return true;
}

// A value token; one that starts with '-' takes the following token with it.
void ParseValueToken(const char **text, char *out, int size)
{
    const char *token = Com_Parse(text);
    if (token[0] != '-') {
        I_strlcpy(out, token, size);
        return;
    }
    // The first token is copied because Com_Parse may reuse its buffer for the second. A "-"
    // followed by "1" becomes "-1".
    char sign[MATERIAL_TEXT_MAX_TOKEN];
    I_strlcpy(sign, token, sizeof(sign));
    I_snprintf(out, size, "%s%s", sign, Com_Parse(text));
}

// The value list of the pending condition lists; the first token is read.
bool ParseValueList(const char **text, const char *first, const StateGroup &state, RuleList *list)
{
    // Nothing is pending when a value list comes first in a block or directly follows another one.
    if (list->pendingFirst == list->count) {
        Com_ParsePrintError("missing rule condition for state %s\n", state.name);
        return false;
    }
    uint32_t set[2] = {};
    uint32_t clear[2] = {};
    // "passthrough" leaves both words of set and clear at zero, so the rule later keeps every bit.
    if (strcmp(first, "passthrough")) {
        // The token already read is the first value; it is put back so that the loop reads all
        // values the same way.
        UngetToken();
        for (int i = 0; i < state.entryCount; ++i) {
            if (i && !MatchToken(text, ",", 1))
                return false;
            char name[MATERIAL_TEXT_MAX_TOKEN * 2];
            ParseValueToken(text, name, sizeof(name));
            const StateEntry &entry = state.entries[i];
            uint32_t value;
            if (!FindValue(*entry.field, name, &value)) {
                Com_ParsePrintError("%s is not a valid state value\n", name);
                return false;
            }
            // For blendFunc, "Add, SrcAlpha, InvSrcAlpha" gives 0x100 | 0x5 | 0x60, so set is
            // 0x165 and clear is 0x7FF.
            set[entry.field->word] |= value;
            clear[entry.field->word] |= entry.clearMask;
        }
    }
    if (!MatchToken(text, ";", 1))
        return false;
    // Several condition lists in a row may share one value list: each rule added since the last
    // value list gets the same bits.
    for (int r = list->pendingFirst; r < list->count; ++r) {
        for (int w = 0; w < 2; ++w) {
            list->rules[r].stateBitsSet[w] = set[w];
            list->rules[r].stateBitsKeep[w] = clear[w];
        }
    }
    list->pendingFirst = list->count;
    return true;
}

// Copies the scratch rules into a block sized for just the rules in use, so the list can be reused
// for the next state.
GfxStateMapRuleSet *StoreRules(const RuleList &list)
{
    const int size = static_cast<int>(offsetof(GfxStateMapRuleSet, rules) + sizeof(GfxStateBitsRule) * list.count);
    auto *set = static_cast<GfxStateMapRuleSet *>(Material_Alloc(size));
    set->ruleCount = static_cast<uint32_t>(list.count);
    for (int r = 0; r < list.count; ++r) {
        set->rules[r] = list.rules[r];
        // Turns the bits to clear into the mask StateMap_Apply ANDs with: 0x7FF becomes
        // 0xFFFFF800, and a passthrough's 0 becomes all ones.
        for (uint32_t &keep : set->rules[r].stateBitsKeep)
            keep = ~keep;
    }
    return set;
}

// Reads one whole block, from its name to the closing brace, and returns null on any error. The
// list is only scratch space and is emptied here.
GfxStateMapRuleSet *ParseState(const char **text, const StateGroup &state, RuleList *list)
{
    if (!MatchToken(text, state.name, 1) || !MatchToken(text, "{", 1))
        return nullptr;
    list->count = 0;
    list->pendingFirst = 0;
    for (;;) {
        char token[MATERIAL_TEXT_MAX_TOKEN];
        I_strlcpy(token, Com_Parse(text), sizeof(token));
        // A null cursor or an empty token means the text ended before the closing brace.
        if (!*text || !token[0]) {
            Com_ParsePrintError("unexpected end-of-file\n");
            return nullptr;
        }
        if (!strcmp(token, "}"))
            break;
        const bool condition = !strcmp(token, "default") || FindSourceGroup(token);
        if (condition ? !ParseConditionList(text, token, state.name, list)
                      : !ParseValueList(text, token, state, list))
            return nullptr;
    }
    // Conditions without a value list after them would otherwise be stored as rules that change
    // nothing.
    if (list->pendingFirst != list->count) {
        Com_ParsePrintError("missing value for state %s\n", state.name);
        return nullptr;
    }
    // An empty block is refused, since StateMap_Apply needs a match in every state.
    if (!list->count) {
        Com_ParsePrintError("no entries for state %s: you may want to do 'default: passthrough;'\n", state.name);
        return nullptr;
    }
    return StoreRules(*list);
}

// Returns the slot that holds the name, or else the first free one on its probe path; -1 means the
// table is full and lacks the name. Clearing a single slot would cut the path to entries behind
// it, so the table is emptied only as a whole.
int StateMapSlot(const char *name)
{
    int slot = static_cast<int>(R_HashRegistryName(name) & (STATEMAP_HASH_SIZE - 1));
    for (int tries = 0; tries < STATEMAP_HASH_SIZE; ++tries) {
        if (!s_stateMapHash[slot] || !strcmp(s_stateMapHash[slot]->name, name))
            return slot;
        slot = (slot + 1) & (STATEMAP_HASH_SIZE - 1);
    }
    return -1;
}

} // namespace

// Returns a map only if all states parse; the first bad one ends the loop and gives null. The text
// is not kept: rules hold plain bits and the name is copied.
MaterialStateMap *StateMap_LoadFromText(const char *name, const char *path, const char *text)
{
    MaterialTextSession session(path, text, false);
    if (!session.Ok())
        return nullptr;
    const size_t nameSize = strlen(name) + 1;
    // One allocation holds the map and, right behind it, its name with the terminating zero.
    auto *stateMap = static_cast<MaterialStateMap *>(Material_Alloc(static_cast<int>(sizeof(MaterialStateMap) + nameSize)));
    char *storedName = reinterpret_cast<char *>(stateMap + 1);
    memcpy(storedName, name, nameSize);
    stateMap->name = storedName;
    static RuleList s_rules; // main thread only; too large for the stack
    const char *cursor = text;
    bool ok = true;
    for (int i = 0; i < STATEMAP_STATE_COUNT && ok; ++i) {
        stateMap->ruleSet[i] = ParseState(&cursor, s_stateGroups[i], &s_rules);
        ok = stateMap->ruleSet[i] != nullptr;
    }
    return ok ? stateMap : nullptr;
}

MaterialStateMap *StateMap_Load(const char *name)
{
    char path[MAX_QPATH * 2];
    I_snprintf(path, sizeof(path), "statemaps/%s.sm", name);
    void *file = nullptr;
    if (FS_ReadFile(path, &file) < 0) {
        Com_ParsePrintError("Couldn't open statemap '%s'\n", path);
        return nullptr;
    }
    MaterialStateMap *stateMap = StateMap_LoadFromText(name, path, static_cast<const char *>(file));
    // May be freed at once, whether parsing worked or not, as the map keeps no pointer into the
    // text.
    FS_FreeFile(file);
    return stateMap;
}

// Returns the cached map, loading it if needed, or null on failure.
MaterialStateMap *StateMap_Find(const char *name)
{
    Material_DropReleasedRecords();
    const int slot = StateMapSlot(name);
    if (slot < 0) {
        // The cache is sized for the content; a map beyond it fails its pass instead of asserting.
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: Increase the size of the state map hash table ('%s')\n", name);
        return nullptr;
    }
    // A failed load stores null, so the slot stays free and the next call for that name tries the
    // file again.
    if (!s_stateMapHash[slot])
        s_stateMapHash[slot] = StateMap_Load(name);
    return s_stateMapHash[slot];
}

// Conditions are tested against source while changes gather in out, so one state's result can't
// affect another's match. For that reason out must not be the same array as source.
void StateMap_Apply(const Material *material, uint16_t stateFlags, const MaterialStateMap *stateMap,
                    const uint32_t source[2], uint32_t out[2])
{
    out[0] = source[0];
    out[1] = source[1];
    for (int i = 0; i < STATEMAP_STATE_COUNT; ++i) {
        const GfxStateMapRuleSet *set = stateMap->ruleSet[i];
        const GfxStateBitsRule *match = nullptr;
        // The order in the text decides: the search stops at the first rule that matches. A null
        // set has no match and ends in the error below.
        for (uint32_t r = 0; set && r < set->ruleCount && !match; ++r) {
            const GfxStateBitsRule &rule = set->rules[r];
            if ((source[0] & rule.stateBitsMask[0]) == rule.stateBitsValue[0] &&
                (source[1] & rule.stateBitsMask[1]) == rule.stateBitsValue[1])
                match = &rule;
        }
        if (!match) {
            // The material file's state is data: the level load stops, the process does not.
            Com_Error(ERR_DROP, "No rule in stateMap '%s' rule set %i matched the current material state for material '%s'",
                      stateMap->name, i, material && material->info.name ? material->info.name : "");
            return;
        }
        for (int w = 0; w < 2; ++w)
            out[w] = (out[w] & match->stateBitsKeep[w]) | match->stateBitsSet[w];
    }
    const uint32_t dest = (out[0] & GFXS0_DSTBLEND_RGB_MASK) >> GFXS0_DSTBLEND_RGB_SHIFT;
    // Adds the lowest polygon offset bit when flag 0x800 is set and the final destination blend is
    // neither 0 nor zero blending. It runs after all states, so an offset chosen by the map is
    // respected.
    if ((stateFlags & 0x800) && dest != 0 && dest != GFXS_BLEND_ZERO && !(out[1] & GFXS1_POLYGON_OFFSET_MASK))
        out[1] |= 1u << GFXS1_POLYGON_OFFSET_SHIFT;
}

// Forgets the maps without freeing them; the next StateMap_Find reads each file again.
void StateMap_ResetCache()
{
    std::memset(s_stateMapHash, 0, sizeof(s_stateMapHash));
}
