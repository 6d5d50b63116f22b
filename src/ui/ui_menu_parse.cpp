/*
 * Turns menu source text into MenuDef and ItemDef records and gathers the menus in one MenuList.
 * UI_BeginMenuLoad clears the shared s_load record, then each source runs through
 * UI_ParseMenuSource, which hands menudef blocks to Menu_Parse. Blocks are read word by word: a
 * hash finds the row of a keyword, and its handler takes the arguments, nested braces included,
 * from the same token source. Both keyword hashes must be built before the first parse. The
 * scratch state is static, so one load runs at a time, and the next one overwrites the list
 * returned before. With fast files on, the asset database supplies the list instead.
 */
#include "ui/ui_menu_parse.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "database/db_registry.h"
#include "game/g_dvars.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "ui/ui_expressions.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"
#include "ui/ui_precomp.h"
#include "universal/assertive.h"
#include "universal/com_eval.h"
#include "universal/com_filters.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/menu_placement.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// Includes the closing zero, so a menu list file may have at most 32767 bytes.
constexpr int kMenuListBufferSize = 32768;
constexpr int kCommandTextSize = 5120;
// Counts stack entries, not just nesting: every elseif or else of an open chain holds an entry
// too.
constexpr int kMaxConditionDepth = 64;
constexpr int kMaxBracketDepth = 16;
// Must stay a power of two, because KeywordHash_Key reduces the hash with a mask of this size
// minus one.
constexpr int kKeywordHashSize = 1024;
// Each seed must give every row of its table a slot of its own. After a change to the keywords,
// the check in KeywordHash_Build reports a seed that fits the new table.
constexpr int kMenuKeywordSeed = 128;
constexpr int kItemKeywordSeed = 378;

// Handed to both kinds of source load; the null pointer ends the list.
const char *const kMenuDefines[] = {"PC", nullptr};

// One load: asset globals, the list being built and the scratch arrays of the menu in parse.
struct MenuLoadRecord {
    MenuLoadAssets assets;
    MenuList menuList;
    // Holds the items of one menu at a time. The next menu starts again at index 0, so Menu_Parse
    // copies the pointers out before it finishes.
    ItemDef *items[MAX_ITEMDEFS_PER_MENU];
    // Backs menuList.menus for the whole load, so the list points into this record and not into
    // separate memory.
    MenuDef *menus[MAX_MENUDEFS_PER_LIST];
};

MenuLoadRecord s_load;
char s_menuBuf[kMenuListBufferSize];

struct MenuKeyword {
    const char *keyword;
    bool (*func)(MenuDef *menu, int handle);
};

const MenuKeyword *s_menuParseKeywordHash[kKeywordHashSize];

// The condition stack of an event script in parse.
struct ConditionEntry {
    ExpressionStatement exp;
    // The result the expression must have for the text to run: 1 in the branch being read, 0 for a
    // branch once an elseif or else has followed it. An else entry has 0 from the start.
    uint8_t wanted;
    // Nesting depth, counted from 1. The branches of one if chain share it, which lets
    // ConditionStack_PopLevel drop them together.
    int32_t level;
    // Different for each branch in a script, while chainId is the same for the if, elseif and else
    // of one chain.
    int32_t blockId;
    int32_t chainId;
    int32_t kind;
};

struct ConditionStack {
    ConditionEntry entries[kMaxConditionDepth];
    int size;
};

// Shared by all event scripts. Menu_ParseEventScript clears it first, so entries left by a script
// that failed midway do not leak into the next one.
ConditionStack g_conditionStack;

} // namespace

// Keyword hashes

static int KeywordHash_Key(const char *keyword, int seed)
{
    // Each letter is weighted by its position, so words with the same letters in another order
    // normally differ, and lower case makes the lookup ignore case. For "exp" with seed 128:
    // 101*128 + 120*129 + 112*130 = 42968; adding 42968 >> 8 = 167 gives 43135, and the mask
    // leaves slot 127.
    int hash = 0;
    for (int i = 0; keyword[i]; ++i)
        hash += std::tolower(static_cast<unsigned char>(keyword[i])) * (seed + i);
    return (hash + (hash >> 8)) & (kKeywordHashSize - 1);
}

// A seed is valid when no two rows fall into the same slot. KeywordHash_Find looks at a single
// row, so with a shared slot the later keyword could not be found.
template <class Row> static bool KeywordHash_IsValidSeed(const Row *table, int count, int seed)
{
    bool used[kKeywordHashSize] = {};
    for (int i = 0; i < count; ++i) {
        const int key = KeywordHash_Key(table[i].keyword, seed);
        if (used[key])
            return false;
        used[key] = true;
    }
    return true;
}

// Finds a seed that fits a changed table, to report with the failed check.
template <class Row> static int KeywordHash_PickSeed(const Row *table, int count)
{
    for (int seed = 0; seed < 65536; ++seed) {
        if (KeywordHash_IsValidSeed(table, count, seed))
            return seed;
    }
    ASSERT_MSG(false, "no keyword seed below 65536 fits the table");
    return 0;
}

template <class Row> static void KeywordHash_Build(const Row **hash, const Row *table, int count, int seed)
{
    if (!KeywordHash_IsValidSeed(table, count, seed))
        ASSERT_MSG(false, "(KeywordHash_PickSeed( array, count )) = %i", KeywordHash_PickSeed(table, count));
    // hash points to the first element, so the size is one pointer times the slot count. Empty
    // slots must be null, as KeywordHash_Find takes null for an unknown word.
    std::memset(hash, 0, sizeof(*hash) * kKeywordHashSize);
    for (int i = 0; i < count; ++i) {
        const int key = KeywordHash_Key(table[i].keyword, seed);
        // The first row to reach a slot keeps it.
        if (!hash[key])
            hash[key] = &table[i];
    }
}

template <class Row> static const Row *KeywordHash_Find(const Row **hash, const char *token, int seed)
{
    const Row *row = hash[KeywordHash_Key(token, seed)];
    // An unknown word can land in a used slot, so the spelling is compared as well. The compare
    // ignores case, just as the key does.
    return row && !I_stricmp(row->keyword, token) ? row : nullptr;
}

// Messages

void Menu_PrintError(int handle, const char *fmt, ...)
{
    char text[4096];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    // Starts empty, so that the message has a valid string even if the lookup leaves the name
    // alone.
    char name[MAX_SOURCE_PATH] = "";
    int line = 0;
    Source_GetFileAndLine(handle, name, sizeof(name), &line);
    Com_PrintError(CON_CHANNEL_UI, "Menu load error: %s, line %d: %s\n", name, line, text);
}

// Value forms

static bool PC_BracketExpression(int handle, EvalValue *result)
{
    // Static and used again by each call, so it is cleared first; otherwise operands of the last
    // bracket would mix with this one.
    static Eval s_eval;
    std::memset(&s_eval, 0, sizeof(s_eval));
    SourceToken token;
    try {
        // The caller has already consumed the opening bracket, so it is pushed here by hand and
        // the depth starts at 1. For "(2 * (3 + 1))" the depth goes 1, 2, 1, 0, and the token
        // after the last bracket stays unread.
        if (!Eval_PushOperator(&s_eval, EVAL_OP_LPAREN)) {
            Menu_PrintError(handle, "error evaluating expression\n");
            return false;
        }
        int depth = 1;
        while (depth > 0) {
            if (!Source_ReadToken(handle, &token)) {
                Menu_PrintError(handle, "error evaluating expression\n");
                return false;
            }
            bool ok;
            // Numbers keep their kind, integer or float, because PC_Number_Parse later checks the
            // type of the result against the type of the field.
            if (token.type == TOKEN_NUMBER) {
                ok = (token.subtype & NUMBER_FLOAT) ? Eval_PushNumber(&s_eval, token.floatvalue)
                                                    : Eval_PushInteger(&s_eval, token.intvalue);
            } else {
                EvalOperator op;
                if (!Eval_ParseOperator(token.string, &op)) {
                    Menu_PrintError(handle, "expected operator but found %s\n", token.string);
                    return false;
                }
                // The first bracket counts as well, so 16 open brackets are accepted and the 17th
                // is refused.
                if (op == EVAL_OP_LPAREN && ++depth > kMaxBracketDepth) {
                    Menu_PrintError(handle, "too much recursive macro expansion\n");
                    return false;
                }
                if (op == EVAL_OP_RPAREN)
                    --depth;
                ok = Eval_PushOperator(&s_eval, op);
            }
            if (!ok) {
                Menu_PrintError(handle, "error evaluating expression\n");
                return false;
            }
        }
        // An empty bracket has no operand, which the finish alone would read as 0.
        if (Eval_OperandCountMismatch(&s_eval)) {
            Menu_PrintError(handle, "error evaluating expression\n");
            return false;
        }
        *result = Eval_Finish(&s_eval);
    } catch (const char *) {
        Menu_PrintError(handle, "error evaluating expression\n");
        return false;
    }
    return true;
}

// Shared by the integer and float readers. Only the pointer chosen by the integer flag is written,
// so the other one may be null. On failure an error is printed and the output keeps its old value.
static bool PC_Number_Parse(int handle, bool integer, int *intValue, float *floatValue)
{
    SourceToken token;
    const char *kind = integer ? "integer" : "float";
    if (!Source_ReadToken(handle, &token)) {
        Menu_PrintError(handle, "expected %s but found %s\n", kind, "end of file");
        return false;
    }
    // A bracket starts a computed value; without one, a single literal with an optional minus is
    // read.
    if (token.type == TOKEN_PUNCTUATION && token.subtype == P_PARENTHESESOPEN) {
        EvalValue value;
        if (!PC_BracketExpression(handle, &value))
            return false;
        // The types must match both ways: a float field refuses a bracket whose result is an
        // integer. Plain literals are not checked like this, since a number token carries both an
        // intvalue and a floatvalue.
        if (integer != (value.type == EVAL_VALUE_INT)) {
            Menu_PrintError(handle, "expected %s but found %s\n", kind, "an expression of another type");
            return false;
        }
        if (integer) {
            *intValue = value.u.intValue;
        } else {
            // The result is computed in a wider type. The bound of 3.0e38 lies below the largest
            // float, about 3.4e38, so the cast below cannot overflow.
            if (!std::isfinite(value.u.floatValue) || std::fabs(value.u.floatValue) > 3.0e38) {
                Menu_PrintError(handle, "expected %s but found %s\n", kind, "a value out of range");
                return false;
            }
            *floatValue = static_cast<float>(value.u.floatValue);
        }
        return true;
    }
    // The minus arrives as a token of its own, so "-5" takes two reads. A bracket after the minus
    // is not a number token and is refused.
    bool negative = false;
    if (token.type == TOKEN_PUNCTUATION && token.subtype == P_SUB) {
        negative = true;
        if (!Source_ReadToken(handle, &token)) {
            Menu_PrintError(handle, "expected %s but found %s\n", kind, "end of file");
            return false;
        }
    }
    if (token.type != TOKEN_NUMBER || !std::isfinite(token.floatvalue)) {
        Menu_PrintError(handle, "expected %s but found %s\n", kind, token.string);
        return false;
    }
    // The integer is negated as unsigned, because negating the lowest int would be a signed
    // overflow. For 5, 0u - 5 gives 4294967291, which converts back to -5.
    if (integer)
        *intValue = negative ? static_cast<int>(0u - static_cast<uint32_t>(token.intvalue)) : token.intvalue;
    else
        *floatValue = negative ? -token.floatvalue : token.floatvalue;
    return true;
}

bool PC_Int_Parse(int handle, int *value)
{
    return PC_Number_Parse(handle, true, value, nullptr);
}

bool PC_Float_Parse(int handle, float *value)
{
    return PC_Number_Parse(handle, false, nullptr, value);
}

// Reads an integer that may be missing. Any other token is pushed back for the next reader, and
// the result is 0, so a caller cannot tell a missing value from a written 0.
int PC_OptionalInt(int handle)
{
    SourceToken token;
    if (!Source_ReadToken(handle, &token))
        return 0;
    if (token.type == TOKEN_NUMBER)
        return token.intvalue;
    Source_UnreadToken(handle);
    return 0;
}

// Takes exactly four floats and does not clamp them. If a later one fails, the earlier components
// have already been overwritten.
bool PC_Color_Parse(int handle, float *color)
{
    for (int i = 0; i < 4; ++i) {
        if (!PC_Float_Parse(handle, &color[i]))
            return false;
    }
    return true;
}

bool PC_Rect_Parse(int handle, rectDef *rect)
{
    // Only these four numbers are required. The up to four integers after them are optional, and
    // once a keyword follows, each remaining read sees that same pushed-back token and gives 0.
    if (!PC_Float_Parse(handle, &rect->x) || !PC_Float_Parse(handle, &rect->y) || !PC_Float_Parse(handle, &rect->w) ||
        !PC_Float_Parse(handle, &rect->h))
        return false;
    // Placement modes index the screen-placement table: keep them inside it.
    const int horz = PC_OptionalInt(handle);
    const int vert = PC_OptionalInt(handle);
    rect->horzAlign = horz >= 0 && horz <= 10 ? horz : 0;
    rect->vertAlign = vert >= 0 && vert <= 10 ? vert : 0;
    // The reference point says which part of the rect x names: 0 the left edge, 1 the center, 2
    // the right edge. With x 320 and w 200, 1 stores 220 and 2 stores 120. Another value is
    // reported, but the rect is still accepted with x unchanged.
    const int horzRef = PC_OptionalInt(handle);
    if (horzRef == 1)
        rect->x -= rect->w * 0.5f;
    else if (horzRef == 2)
        rect->x -= rect->w;
    else if (horzRef != 0)
        Menu_PrintError(handle, "invalid horizontal reference point\n");
    // Works like the horizontal one, with y and h: 0 is the top edge, 1 the middle, 2 the bottom
    // edge.
    const int vertRef = PC_OptionalInt(handle);
    if (vertRef == 1)
        rect->y -= rect->h * 0.5f;
    else if (vertRef == 2)
        rect->y -= rect->h;
    else if (vertRef != 0)
        Menu_PrintError(handle, "invalid vertical reference point\n");
    return true;
}

bool PC_String_Parse(int handle, const char **out)
{
    // Any kind of token is accepted, so a bare word or a number works as well as a quoted string.
    SourceToken token;
    if (!Source_ReadToken(handle, &token))
        return false;
    *out = String_Alloc(token.string);
    return true;
}

// Appends one token the way command texts are written back; false when it does not fit.
static bool Menu_AppendCommandToken(char *text, int *used, const SourceToken *token)
{
    // Marked strings are dropped from the text without an error.
    if (token->type == TOKEN_MARKED_STRING)
        return true;
    // Quotes were removed by the tokenizer and are put back here, so that a string with spaces is
    // still one argument when the command text is read later.
    const bool quoted = token->type == TOKEN_STRING || token->type == TOKEN_LITERAL;
    // A minus gets no space after it, so the tokens "-" and "5" are written as "-5 " and remain
    // one number.
    const bool glued = token->type == TOKEN_PUNCTUATION && token->subtype == P_SUB;
    const int room = kCommandTextSize - *used;
    const int n = quoted ? std::snprintf(text + *used, static_cast<size_t>(room), "\"%s\" ", token->string)
                         : std::snprintf(text + *used, static_cast<size_t>(room), glued ? "%s" : "%s ", token->string);
    // snprintf returns the length it wanted to write without the closing zero, so n equal to room
    // already means a cut. With 5 bytes left, "abc " fits and "abcd " does not. On failure used
    // stays the same, but the cut token is left in the text.
    if (n < 0 || n >= room)
        return false;
    *used += n;
    return true;
}

static void Menu_CommandTooLong(const char *text)
{
    Com_PrintError(CON_CHANNEL_SYSTEM, "action block too long that starts with: %s\n", text);
}

// Reads a braced action into one flat text, so "{ play "click" ; }" becomes play "click" ; with a
// space after each token. The first closing brace ends it; conditions are handled by
// Menu_ParseEventScript instead. The output is written only on success.
bool PC_Script_Parse(int handle, const char **out)
{
    // Static because of its size and reused by each call; the finished text leaves it through
    // String_Alloc.
    static char s_text[kCommandTextSize];
    SourceToken token;
    if (!Source_ReadToken(handle, &token) || token.type != TOKEN_PUNCTUATION || token.subtype != P_BRACEOPEN)
        return false;
    int used = 0;
    s_text[0] = 0;
    for (;;) {
        if (!Source_ReadToken(handle, &token))
            return false;
        if (token.type == TOKEN_PUNCTUATION && token.subtype == P_BRACECLOSE)
            break;
        if (!Menu_AppendCommandToken(s_text, &used, &token)) {
            Menu_CommandTooLong(s_text);
            return false;
        }
    }
    *out = String_Alloc(s_text);
    return true;
}

// Expressions read from the menu source are moved onto the hunk with the menus.
bool Menu_ReadExpression(int handle, ExpressionStatement *out)
{
    ExpressionStatement compiled{};
    if (!Expression_ParseFromSource(handle, &compiled)) {
        // The record is released on failure too, as a parse that stops midway may already have
        // filled part of it.
        Com_FreeExpressionRecord(&compiled);
        return false;
    }
    // The size is taken from the compiled program first, so that a single UI_Alloc block can hold
    // the whole copy.
    const int size = Expression_ProgramSize(compiled.entries, compiled.numEntries);
    ExpressionEntry *entries = Expression_CopyProgram(compiled.entries, compiled.numEntries, UI_Alloc(size, 4));
    out->filename = const_cast<char *>(String_Alloc(compiled.filename));
    out->line = compiled.line;
    out->numEntries = compiled.numEntries;
    out->entries = entries;
    // Must come last, since the filename, line and entries above are still read from this record.
    Com_FreeExpressionRecord(&compiled);
    return true;
}

// Event scripts

static void ConditionStack_Clear()
{
    g_conditionStack.size = 0;
}

static bool ConditionStack_Push(const ConditionEntry &entry)
{
    // A chain of one if and 63 elseifs fills the stack just as 64 nested ifs do.
    if (g_conditionStack.size >= kMaxConditionDepth) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Condition parsing encountered a stack overflow. Too many nested ifs?\n");
        return false;
    }
    g_conditionStack.entries[g_conditionStack.size++] = entry;
    return true;
}

// The pointer goes straight into the fixed array, so it stays usable across a push, but after a
// pop it may name an entry that is no longer in use.
static ConditionEntry *ConditionStack_Top()
{
    return g_conditionStack.size ? &g_conditionStack.entries[g_conditionStack.size - 1] : nullptr;
}

// Removes the entries of the top level.
static bool ConditionStack_PopLevel()
{
    ConditionEntry *top = ConditionStack_Top();
    if (!top) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Condition parsing encountered a stack error.\n");
        return false;
    }
    // The entries of one chain lie next to each other at the top and share a level, so an if with
    // its elseif and else goes in one call while the enclosing levels stay.
    const int level = top->level;
    while (g_conditionStack.size && g_conditionStack.entries[g_conditionStack.size - 1].level == level)
        g_conditionStack.size--;
    return true;
}

// The script as built so far: a linked list of finished segments in source order, and the text of
// the segment still being collected. The last pointer allows appending without a walk.
struct ScriptBuild {
    MenuEventHandler *first;
    MenuEventHandler *last;
    char text[kCommandTextSize];
    int used;
};

// The text so far becomes a segment under the stack as it is; empty plain text adds nothing.
static void Script_AddSegment(ScriptBuild *build)
{
    const ConditionEntry *top = ConditionStack_Top();
    // Under a condition a segment is added even without text. Segments of nested blocks record
    // only the ids and wanted results of the enclosing conditions, so the enclosing expression
    // itself has to be carried by a segment of its own block.
    if (!top && !build->used)
        return;
    MenuEventHandler *segment = static_cast<MenuEventHandler *>(UI_Alloc(sizeof(MenuEventHandler), 4));
    std::memset(segment, 0, sizeof(*segment));
    segment->text = build->used ? String_Alloc(build->text) : nullptr;
    if (top) {
        MenuValueList *lastValue = nullptr;
        // The top entry is left out, because its data goes into the segment itself below. The list
        // holds the other conditions, outermost first.
        for (int i = 0; i + 1 < g_conditionStack.size; ++i) {
            const ConditionEntry &entry = g_conditionStack.entries[i];
            // An else has no expression to test. The branches before it are on the stack with
            // wanted 0, and these say the same.
            if (entry.kind == EVENT_SEGMENT_ELSE)
                continue;
            MenuValueList *value = static_cast<MenuValueList *>(UI_Alloc(sizeof(MenuValueList), 4));
            std::memset(value, 0, sizeof(*value));
            value->wanted = entry.wanted;
            value->chainId = entry.chainId;
            value->blockId = entry.blockId;
            if (lastValue)
                lastValue->next = value;
            else
                segment->values = value;
            lastValue = value;
        }
        // Copies the statement, not its program: two segments of the same block, such as the text
        // before and after a nested if, point to the same entries.
        segment->exp = top->exp;
        segment->kind = top->kind;
        segment->wanted = top->wanted;
        segment->blockId = top->blockId;
        segment->chainId = top->chainId;
    }
    if (build->last)
        build->last->next = segment;
    else
        build->first = segment;
    build->last = segment;
    // The buffer must be emptied here, or the next segment would repeat this text.
    build->used = 0;
    build->text[0] = 0;
}

static bool Script_ExpectBrace(int handle, const char *word)
{
    SourceToken token;
    if (!Source_ReadToken(handle, &token) || token.type != TOKEN_PUNCTUATION || token.subtype != P_BRACEOPEN) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Expected '{' after '%s'.\n", word);
        return false;
    }
    return true;
}

// Splits a script into segments, each with its text and the conditions it depends on. For "{ if
// (a) { x; } else { y; } z; }" the result is x in block 1 of chain 1 with wanted 1, y in block 2
// of chain 1 as an else whose value list needs block 1 to be 0, and z without a condition. An
// empty script succeeds with a null list. On failure the output is untouched, and the segments
// allocated so far are abandoned.
bool Menu_ParseEventScript(int handle, MenuEventHandler **out)
{
    // Static because it holds the whole text buffer; cleared at the start of each script.
    static ScriptBuild s_build;
    ScriptBuild *build = &s_build;
    std::memset(build, 0, sizeof(*build));
    ConditionStack_Clear();
    SourceToken token;
    if (!Source_ReadToken(handle, &token) || token.type != TOKEN_PUNCTUATION || token.subtype != P_BRACEOPEN)
        return false;
    int nextBlockId = 1;
    int nextChainId = 1;
    // True where a command may begin: at the start, after a semicolon and after a brace. Only
    // there are if, elseif and else taken as conditions; as later words of a command they are
    // plain text.
    bool commandStart = true;
    // Set when a block has closed and an else or elseif was seen next. It proves to the branch
    // code below that its word directly follows a closed block.
    bool afterClose = false;
    for (;;) {
        if (!Source_ReadToken(handle, &token)) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "Malformed condition structure. Are all brackets well placed?\n");
            return false;
        }
        const bool isName = token.type == TOKEN_NAME;
        if (token.type == TOKEN_PUNCTUATION && token.subtype == P_BRACECLOSE) {
            // Has to run before the stack changes, while the top entry still describes the block
            // that is closing.
            Script_AddSegment(build);
            // With no open condition, this brace closes the script itself.
            if (!ConditionStack_Top())
                break;
            SourceToken next;
            // The word after the brace decides whether the chain goes on, so it is peeked at and
            // pushed back; the next round of the loop reads it again.
            const bool haveNext = Source_ReadToken(handle, &next) != 0;
            const bool chained =
                haveNext && next.type == TOKEN_NAME && (!std::strcmp(next.string, "else") || !std::strcmp(next.string, "elseif"));
            if (haveNext)
                Source_UnreadToken(handle);
            if (chained) {
                const ConditionEntry *top = ConditionStack_Top();
                // An else ends its chain, so a further else or elseif after it is refused.
                if (top->kind == EVENT_SEGMENT_ELSE || !top->wanted) {
                    Com_PrintError(CON_CHANNEL_SYSTEM, "Misplaced '%s'.\n", next.string);
                    return false;
                }
                // The closed branch stays on the stack, since the next branch depends on its
                // result. Without a following branch the whole chain is popped instead.
                afterClose = true;
            } else if (!ConditionStack_PopLevel()) {
                Com_PrintError(CON_CHANNEL_SYSTEM,
                               "Condition stack encountered an error while popping nested if levels.\n");
                return false;
            }
            commandStart = true;
            continue;
        }
        if (commandStart && isName && !std::strcmp(token.string, "if")) {
            // Flushes the text before the if under the outer conditions; after the push below it
            // would count as part of the new block.
            Script_AddSegment(build);
            ConditionEntry entry{};
            if (!Menu_ReadExpression(handle, &entry.exp)) {
                Com_PrintError(CON_CHANNEL_SYSTEM, "Could not read condition expression.\n");
                return false;
            }
            if (!Script_ExpectBrace(handle, "if"))
                return false;
            const ConditionEntry *top = ConditionStack_Top();
            entry.wanted = 1;
            entry.level = top ? top->level + 1 : 1;
            entry.blockId = nextBlockId++;
            entry.chainId = nextChainId++;
            entry.kind = EVENT_SEGMENT_IF;
            if (!ConditionStack_Push(entry)) {
                Com_PrintError(CON_CHANNEL_SYSTEM, "Could not push onto condition stack.\n");
                return false;
            }
            afterClose = false;
            continue;
        }
        if (commandStart && isName && (!std::strcmp(token.string, "elseif") || !std::strcmp(token.string, "else"))) {
            const bool isElse = !std::strcmp(token.string, "else");
            ConditionEntry *top = ConditionStack_Top();
            if (!afterClose || !top) {
                Com_PrintError(CON_CHANNEL_SYSTEM, "Misplaced '%s'.\n", token.string);
                return false;
            }
            afterClose = false;
            // The next branch can only run if this one did not, so the entry now asks for a false
            // result. In "if (a) {} elseif (b) {}" the stack then holds a with 0 below b with 1.
            top->wanted = 0;
            ConditionEntry entry{};
            if (!isElse && !Menu_ReadExpression(handle, &entry.exp)) {
                Com_PrintError(CON_CHANNEL_SYSTEM, "Could not read condition expression.\n");
                return false;
            }
            if (!Script_ExpectBrace(handle, isElse ? "else" : "elseif"))
                return false;
            entry.wanted = isElse ? 0 : 1;
            // Level and chain id come from the branch before, while the block id is new; this
            // keeps the chain together for the pop and for the value lists.
            entry.level = top->level;
            entry.blockId = nextBlockId++;
            entry.chainId = top->chainId;
            entry.kind = isElse ? EVENT_SEGMENT_ELSE : EVENT_SEGMENT_ELSEIF;
            if (!ConditionStack_Push(entry)) {
                Com_PrintError(CON_CHANNEL_SYSTEM, "Could not push onto condition stack.\n");
                return false;
            }
            continue;
        }
        afterClose = false;
        if (!Menu_AppendCommandToken(build->text, &build->used, &token)) {
            Menu_CommandTooLong(build->text);
            return false;
        }
        // Only a semicolon ends a command here, so in "exec if ;" the word if is text.
        commandStart = token.type == TOKEN_PUNCTUATION && token.subtype == P_SEMICOLON;
    }
    *out = build->first;
    return true;
}

// New sets go to the front, so the handler parsed last comes first in the list. Nothing looks for
// an earlier set of the same name: repeating an event in the source gives two sets.
void Menu_AddEventHandler(MenuEventHandlerSet **list, const char *name, MenuEventHandler *script)
{
    MenuEventHandlerSet *set = static_cast<MenuEventHandlerSet *>(UI_Alloc(sizeof(MenuEventHandlerSet), 4));
    set->eventName = String_Alloc(name);
    set->eventHandlers = script;
    set->next = *list;
    *list = set;
}

void Menu_AddKeyHandler(ItemKeyHandler **list, int key, MenuEventHandler *script)
{
    ItemKeyHandler *handler = static_cast<ItemKeyHandler *>(UI_Alloc(sizeof(ItemKeyHandler), 4));
    handler->key = key;
    handler->action = script;
    // Added at the front, so a key bound twice keeps both handlers, with the later one first.
    handler->next = *list;
    *list = handler;
}

Material *Menu_RegisterMaterial(const char *name, int imageTrack)
{
    // The name is lowered and limited to 63 characters before it is registered, so its case in the
    // menu source does not matter. An empty name means no material and gives null.
    char lowered[64];
    std::snprintf(lowered, sizeof(lowered), "%s", name);
    for (char *p = lowered; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (!lowered[0])
        return nullptr;
    return Material_Register(lowered, imageTrack, false, 0);
}

// Shared value forms of menus and items

bool Menu_ParseByte(int handle, uint8_t *out)
{
    // Read as an int first, so that 256 is refused here instead of becoming 0 in the byte.
    int value;
    if (!PC_Int_Parse(handle, &value))
        return false;
    if (value < 0 || value > 255) {
        Menu_PrintError(handle, "expect int value between 0 and 255, but got '%d'\n", value);
        return false;
    }
    *out = static_cast<uint8_t>(value);
    return true;
}

bool Menu_ParseFrame(int handle, windowDef *window)
{
    if (!PC_Float_Parse(handle, &window->frameFirst) || !PC_Float_Parse(handle, &window->frameSecond))
        return false;
    // The side values after the two floats are flags joined with OR, so "frame 2 4 1 2 8" gives 1
    // | 2 | 8 = 11. As each value is at most 255, the result fits the byte.
    int sides = 0;
    bool any = false;
    SourceToken token;
    while (Source_ReadToken(handle, &token)) {
        if (token.type != TOKEN_NUMBER) {
            // The first token that is not a number belongs to the next keyword and is given back.
            Source_UnreadToken(handle);
            break;
        }
        if (token.intvalue < 0 || token.intvalue > 255) {
            Menu_PrintError(handle, "frame side value our of range '%d'\n", token.intvalue);
            return false;
        }
        sides |= token.intvalue;
        any = true;
    }
    // With no side value given, all bits are set. The separate flag keeps a written 0 distinct
    // from a missing value.
    window->frameSides = any ? static_cast<uint8_t>(sides) : 0xFF;
    return true;
}

static bool Bits_Error(int handle, const char *fmt, const char *arg = nullptr)
{
    Menu_PrintError(handle, fmt, arg);
    return false;
}

// Reads "bits( 3 !5 )" into two masks. A plain number sets its bit in showBits, which starts at 0;
// a number after "!" clears its bit in hideBits, which starts with all bits set. The example gives
// showBits 8 and hideBits with every bit except 32. At least one number is needed. Both masks are
// reset as soon as the opening bracket is read, so a later error leaves them partly filled.
bool Menu_ParseVisibilityBits(int handle, uint64_t *showBits, uint64_t *hideBits)
{
    SourceToken token;
    if (!Source_ReadToken(handle, &token) || token.type != TOKEN_NAME || std::strcmp(token.string, "bits") != 0)
        return Bits_Error(handle, "Expected 'bits( ' after visibilityBits.\n");
    if (!Source_ReadToken(handle, &token) || token.type != TOKEN_PUNCTUATION || token.subtype != P_PARENTHESESOPEN)
        return Bits_Error(handle, "Expected '(' after 'bits' .\n");
    *showBits = 0;
    *hideBits = ~0ull;
    bool any = false;
    for (;;) {
        if (!Source_ReadToken(handle, &token))
            return Bits_Error(handle, "Expected an integer but found %s\n", "end of file");
        if (token.type == TOKEN_PUNCTUATION && token.subtype == P_PARENTHESESCLOSE) {
            if (!any)
                return Bits_Error(handle, "No bits specified.\n");
            return true;
        }
        bool clear = false;
        if (token.type == TOKEN_PUNCTUATION && token.subtype == P_LOGIC_NOT) {
            clear = true;
            if (!Source_ReadToken(handle, &token))
                return Bits_Error(handle, "Expected an integer after '!' but found %s\n", "end of file");
            if (token.type == TOKEN_PUNCTUATION && token.subtype == P_LOGIC_NOT)
                return Bits_Error(handle, "Expected an integer after '!' but found another '!' .\n");
            if (token.type == TOKEN_PUNCTUATION && token.subtype == P_PARENTHESESCLOSE)
                return Bits_Error(handle, "Expected an integer after '!' but found ')' .\n");
            if (token.type != TOKEN_NUMBER)
                return Bits_Error(handle, "Expected an integer after '!' but found %s\n", token.string);
        } else if (token.type != TOKEN_NUMBER) {
            return Bits_Error(handle,
                              any ? "Expected an integer or a closing ')' but found %s\n"
                                  : "Expected an integer but found %s\n",
                              token.string);
        }
        // A 64-bit word has bits 0..63 only.
        if (token.intvalue < 0 || token.intvalue > 63 || (token.subtype & NUMBER_FLOAT)) {
            Menu_PrintError(handle, "visibility bit %s is not between 0 and 63\n", token.string);
            return false;
        }
        // The constant must be 64 bits wide, since the shift can be as large as 63.
        const uint64_t bit = 1ull << token.intvalue;
        // A bit already in showBits may not be cleared, and a bit already cleared in hideBits may
        // not be shown, so "3 !3" fails in either order. Repeating the same form, as in "3 3", is
        // accepted.
        if (clear ? (*showBits & bit) != 0 : (*hideBits & bit) == 0) {
            Menu_PrintError(handle, "Cannot have bit %d set and reset at the same time.\n", token.intvalue);
            return false;
        }
        if (clear)
            *hideBits &= ~bit;
        else
            *showBits |= bit;
        any = true;
    }
}

// "visible" with "when"/"if" and an expression, or with an integer.
bool Item_ParseVisible(int handle, windowDef *window, ExpressionStatement *visibleExp)
{
    SourceToken token;
    if (!Source_ReadToken(handle, &token))
        return false;
    if (token.type == TOKEN_NAME && (!I_stricmp(token.string, "when") || !I_stricmp(token.string, "if"))) {
        if (!Menu_ReadExpression(handle, visibleExp))
            return false;
        // The flag is set along with the expression, so the window does not need a second "visible
        // 1".
        Window_AddDynamicFlags(0, window, WF_VISIBLE);
        return true;
    }
    // The token may be the minus or bracket that starts a number, so it goes back for PC_Int_Parse
    // to read in full.
    Source_UnreadToken(handle);
    int value;
    if (!PC_Int_Parse(handle, &value))
        return false;
    // Zero does not clear a flag set earlier; it only leaves the window as it is.
    if (value)
        Window_AddDynamicFlags(0, window, WF_VISIBLE);
    return true;
}

// Menu keywords

static bool MenuParse_name(MenuDef *menu, int handle)
{
    if (!PC_String_Parse(handle, &menu->window.name))
        return false;
    // The name is stored in lower case, and the copy through this buffer limits it to 1023
    // characters.
    char lowered[1024];
    std::snprintf(lowered, sizeof(lowered), "%s", menu->window.name);
    for (char *p = lowered; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    menu->window.name = String_Alloc(lowered);
    return true;
}

static bool MenuParse_fullscreen(MenuDef *menu, int handle)
{
    return PC_Int_Parse(handle, &menu->fullscreen);
}

static bool MenuParse_rect(MenuDef *menu, int handle)
{
    if (!PC_Rect_Parse(handle, &menu->window.rect))
        return false;
    menu->restRect = menu->window.rect;
    return true;
}

static bool MenuParse_style(MenuDef *menu, int handle)
{
    return Menu_ParseByte(handle, &menu->window.style);
}

static bool MenuParse_visible(MenuDef *menu, int handle)
{
    return Item_ParseVisible(handle, &menu->window, &menu->visibleExp);
}

static bool MenuParse_visibilityBits(MenuDef *menu, int handle)
{
    if (!Menu_ParseVisibilityBits(handle, &menu->showBits, &menu->hideBits))
        return false;
    // Giving visibility bits is enough to set the flag; no separate "visible" is needed.
    Window_AddDynamicFlags(0, &menu->window, WF_VISIBLE);
    return true;
}

// Common body of the event keywords, which differ only in the name stored with the script. Nothing
// is added to the menu when the script fails to parse.
static bool MenuParse_Event(MenuDef *menu, int handle, const char *name)
{
    MenuEventHandler *script = nullptr;
    if (!Menu_ParseEventScript(handle, &script))
        return false;
    Menu_AddEventHandler(&menu->onEvent, name, script);
    return true;
}

static bool MenuParse_onOpen(MenuDef *menu, int handle)
{
    return MenuParse_Event(menu, handle, "onOpen");
}
static bool MenuParse_onClose(MenuDef *menu, int handle)
{
    return MenuParse_Event(menu, handle, "onClose");
}
static bool MenuParse_onFocus(MenuDef *menu, int handle)
{
    return MenuParse_Event(menu, handle, "onFocus");
}
static bool MenuParse_leaveFocus(MenuDef *menu, int handle)
{
    return MenuParse_Event(menu, handle, "leaveFocus");
}
static bool MenuParse_onESC(MenuDef *menu, int handle)
{
    return MenuParse_Event(menu, handle, "onESC");
}

static bool MenuParse_border(MenuDef *menu, int handle)
{
    return Menu_ParseByte(handle, &menu->window.border);
}

static bool MenuParse_borderSize(MenuDef *menu, int handle)
{
    return PC_Float_Parse(handle, &menu->window.borderSize);
}

static bool MenuParse_backcolor(MenuDef *menu, int handle)
{
    return PC_Color_Parse(handle, menu->window.backColor);
}

static bool MenuParse_forecolor(MenuDef *menu, int handle)
{
    if (!PC_Color_Parse(handle, menu->window.foreColor))
        return false;
    // Marks the color as given in the source, since Menu_Init fills in white, which could not be
    // told apart from a written white.
    Window_AddDynamicFlags(0, &menu->window, WF_FORECOLORSET);
    return true;
}

static bool MenuParse_bordercolor(MenuDef *menu, int handle)
{
    return PC_Color_Parse(handle, menu->window.borderColor);
}

static bool MenuParse_outlinecolor(MenuDef *menu, int handle)
{
    return PC_Color_Parse(handle, menu->window.outlineColor);
}

static bool MenuParse_focuscolor(MenuDef *menu, int handle)
{
    return PC_Color_Parse(handle, menu->focusColor);
}

static bool MenuParse_disablecolor(MenuDef *menu, int handle)
{
    return PC_Color_Parse(handle, menu->disableColor);
}

static bool MenuParse_background(MenuDef *menu, int handle)
{
    const char *name;
    if (!PC_String_Parse(handle, &name))
        return false;
    menu->window.background = Menu_RegisterMaterial(name, menu->imageTrack);
    return true;
}

static bool MenuParse_ownerdraw(MenuDef *menu, int handle)
{
    return PC_Int_Parse(handle, &menu->window.ownerDraw);
}

static bool MenuParse_ownerdrawFlag(MenuDef *menu, int handle)
{
    int flags;
    if (!PC_Int_Parse(handle, &flags))
        return false;
    // Added to the flags so far, so the keyword can be repeated to combine several of them.
    menu->window.ownerDrawFlags |= flags;
    return true;
}

// For keywords that are a bare word: no token is read, and one bit joins the static flags already
// set. Such a flag cannot be turned off again in the source.
static bool MenuParse_StaticFlag(MenuDef *menu, uint32_t flag)
{
    Window_SetStaticFlags(&menu->window, menu->window.staticFlags | flag);
    return true;
}

static bool MenuParse_outOfBoundsClick(MenuDef *menu, int)
{
    return MenuParse_StaticFlag(menu, WF_OUTOFBOUNDSCLICK);
}
static bool MenuParse_popup(MenuDef *menu, int)
{
    return MenuParse_StaticFlag(menu, WF_POPUP);
}
static bool MenuParse_legacySplitScreenScale(MenuDef *menu, int)
{
    return MenuParse_StaticFlag(menu, WF_LEGACYSPLITSCREENSCALE);
}
static bool MenuParse_hiddenDuringScope(MenuDef *menu, int)
{
    return MenuParse_StaticFlag(menu, WF_HIDDENDURINGSCOPE);
}
static bool MenuParse_hiddenDuringFlashbang(MenuDef *menu, int)
{
    return MenuParse_StaticFlag(menu, WF_HIDDENDURINGFLASH);
}
static bool MenuParse_hiddenDuringUI(MenuDef *menu, int)
{
    return MenuParse_StaticFlag(menu, WF_HIDDENDURINGUI);
}
static bool MenuParse_allowSignIn(MenuDef *menu, int)
{
    return MenuParse_StaticFlag(menu, WF_ALLOWSIGNIN);
}

static bool MenuParse_soundLoop(MenuDef *menu, int handle)
{
    const char *name;
    if (!PC_String_Parse(handle, &name))
        return false;
    // An empty name leaves an earlier sound in place.
    if (name && *name)
        menu->soundLoop = name;
    return true;
}

static bool MenuParse_itemDef(MenuDef *menu, int handle)
{
    // Checked before anything is allocated, because the item is stored in the fixed scratch array
    // at index itemCount.
    if (menu->itemCount >= MAX_ITEMDEFS_PER_MENU)
        Com_Error(ERR_DROP, "\x15too many itemDefs for menu '%s'. MAX is %i \n",
                  menu->window.name ? menu->window.name : "", MAX_ITEMDEFS_PER_MENU);
    ItemDef *item = static_cast<ItemDef *>(UI_Alloc(sizeof(ItemDef), 4));
    // The defaults have to be in place before the keywords are read, as these overwrite only what
    // the source mentions.
    Item_Init(item, menu->imageTrack);
    if (!Item_ParseKeywords(item, handle))
        return false;
    if (item->animInfo && item->animInfo->animStateCount > 0) {
        const int count = item->animInfo->animStateCount;
        // The states get an array of exactly the needed length, and the item is switched over to
        // it, so it no longer refers to the array used during the parse.
        ItemAnimState **states = static_cast<ItemAnimState **>(UI_Alloc(count * static_cast<int>(sizeof(ItemAnimState *)), 4));
        std::memcpy(states, item->animInfo->animStates, count * sizeof(ItemAnimState *));
        item->animInfo->animStates = states;
    }
    if (item->dataType == ITEM_TYPE_LISTBOX) {
        if (listBoxDef *listBox = Item_GetListBoxDef(item)) {
            listBox->cursorPos[0] = 0;
            listBox->startPos[0] = 0;
            listBox->endPos[0] = 0;
        }
    }
    item->parent = menu;
    // Stored last, so an item whose keywords failed never counts as part of the menu. The parent
    // is set just before, not by the item parser.
    s_load.items[menu->itemCount++] = item;
    return true;
}

// Reads "exp visible when" followed by an expression, or "exp rect X" and "exp rect Y" followed by
// one. Case is ignored. Any other word returns false, which ends the whole menu.
static bool MenuParse_exp(MenuDef *menu, int handle)
{
    SourceToken token;
    if (!Source_ReadToken(handle, &token))
        return false;
    if (!I_stricmp(token.string, "visible")) {
        if (!Source_ReadToken(handle, &token)) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: line ended early after \"visible\"\n");
            return false;
        }
        if (I_stricmp(token.string, "when") != 0) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: Expected 'when' after \"visible\" but found \"%s\"\n",
                           token.string);
            return false;
        }
        if (!Menu_ReadExpression(handle, &menu->visibleExp))
            return false;
        Window_AddDynamicFlags(0, &menu->window, WF_VISIBLE);
        return true;
    }
    if (!I_stricmp(token.string, "rect")) {
        if (!Source_ReadToken(handle, &token)) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: line ended early after \"exp rect\"\n");
            return false;
        }
        if (!I_stricmp(token.string, "X"))
            return Menu_ReadExpression(handle, &menu->rectXExp);
        if (!I_stricmp(token.string, "Y"))
            return Menu_ReadExpression(handle, &menu->rectYExp);
        Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: Expected 'X' or 'Y' after \"exp rect\" but found \"%s\"\n",
                       token.string);
        return false;
    }
    return false;
}

static bool MenuParse_fadeClamp(MenuDef *menu, int handle)
{
    return PC_Float_Parse(handle, &menu->fadeClamp);
}
static bool MenuParse_fadeAmount(MenuDef *menu, int handle)
{
    return PC_Float_Parse(handle, &menu->fadeAmount);
}
static bool MenuParse_fadeInAmount(MenuDef *menu, int handle)
{
    return PC_Float_Parse(handle, &menu->fadeInAmount);
}
static bool MenuParse_fadeCycle(MenuDef *menu, int handle)
{
    return PC_Int_Parse(handle, &menu->fadeCycle);
}

static bool MenuParse_execKey(MenuDef *menu, int handle)
{
    const char *keyText;
    MenuEventHandler *script = nullptr;
    if (!PC_String_Parse(handle, &keyText) || !Menu_ParseEventScript(handle, &script))
        return false;
    // Only the first character counts, and an empty string gives key 0. The unsigned cast keeps
    // characters above 127 positive: byte 0xE9 becomes 233 and not -23.
    Menu_AddKeyHandler(&menu->onKey, static_cast<unsigned char>(keyText ? keyText[0] : 0), script);
    return true;
}

static bool MenuParse_execKeyInt(MenuDef *menu, int handle)
{
    int key;
    MenuEventHandler *script = nullptr;
    if (!PC_Int_Parse(handle, &key) || !Menu_ParseEventScript(handle, &script))
        return false;
    // Unlike execKey, this takes the key code as a number, so keys without a character can be
    // named too.
    Menu_AddKeyHandler(&menu->onKey, key, script);
    return true;
}

static bool MenuParse_blurWorld(MenuDef *menu, int handle)
{
    if (!PC_Float_Parse(handle, &menu->blurRadius))
        return false;
    // The value is already stored here, but returning false makes Menu_Parse drop the menu before
    // it reaches the list.
    if (menu->blurRadius < 0) {
        Menu_PrintError(handle, "blur must be >= 0; %g is invalid", menu->blurRadius);
        return false;
    }
    return true;
}

static bool MenuParse_allowedBinding(MenuDef *menu, int handle)
{
    // A second binding is reported but not refused, and it replaces the first.
    if (menu->allowedBinding)
        Menu_PrintError(handle, "Only one 'allowedBinding' is supported");
    return PC_String_Parse(handle, &menu->allowedBinding);
}

static bool MenuParse_ui3dWindowId(MenuDef *menu, int handle)
{
    return PC_Int_Parse(handle, &menu->ui3dWindowId);
}

static bool MenuParse_priority(MenuDef *menu, int handle)
{
    return PC_Int_Parse(handle, &menu->priority);
}

// For values that must be above zero. Menu_Init presets these fields to -1, so a field that was
// never given remains distinct from every accepted one.
static bool MenuParse_Positive(int handle, int *out, const char *name)
{
    if (!PC_Int_Parse(handle, out))
        return false;
    if (*out <= 0) {
        Menu_PrintError(handle, "%s cannot be negative or zero; %i is invalid", name, *out);
        return false;
    }
    return true;
}

// Accepts 0 to 3; the preset of -1 can only mean that the keyword was not given.
static bool MenuParse_Direction(int handle, int *out, const char *name)
{
    if (!PC_Int_Parse(handle, out))
        return false;
    if (*out < 0 || *out > 3) {
        Menu_PrintError(handle, "%s must be between 0 and 3. %i is invalid", name, *out);
        return false;
    }
    return true;
}

static bool MenuParse_openSlideSpeed(MenuDef *menu, int handle)
{
    return MenuParse_Positive(handle, &menu->openSlideSpeed, "openSlideSpeed");
}
static bool MenuParse_closeSlideSpeed(MenuDef *menu, int handle)
{
    return MenuParse_Positive(handle, &menu->closeSlideSpeed, "closeSlideSpeed");
}
static bool MenuParse_openSlideDirection(MenuDef *menu, int handle)
{
    return MenuParse_Direction(handle, &menu->openSlideDirection, "openSlideDirection");
}
static bool MenuParse_closeSlideDirection(MenuDef *menu, int handle)
{
    return MenuParse_Direction(handle, &menu->closeSlideDirection, "closeSlideDirection");
}
static bool MenuParse_openFadingTime(MenuDef *menu, int handle)
{
    return MenuParse_Positive(handle, &menu->openFadingTime, "openFadingTime");
}
static bool MenuParse_closeFadingTime(MenuDef *menu, int handle)
{
    return MenuParse_Positive(handle, &menu->closeFadingTime, "closeFadingTime");
}

static bool MenuParse_control(MenuDef *menu, int handle)
{
    return PC_Int_Parse(handle, &menu->control);
}

static bool MenuParse_frame(MenuDef *menu, int handle)
{
    return Menu_ParseFrame(handle, &menu->window);
}

// Maps each keyword to the handler that reads its arguments. The order does not matter to the
// lookup, but the keywords must be unique when case is ignored.
static const MenuKeyword s_menuParseKeywords[] = {
    {"name", MenuParse_name},
    {"fullscreen", MenuParse_fullscreen},
    {"rect", MenuParse_rect},
    {"style", MenuParse_style},
    {"visible", MenuParse_visible},
    {"visibilityBits", MenuParse_visibilityBits},
    {"onOpen", MenuParse_onOpen},
    {"onClose", MenuParse_onClose},
    {"onFocus", MenuParse_onFocus},
    {"leaveFocus", MenuParse_leaveFocus},
    {"onESC", MenuParse_onESC},
    {"border", MenuParse_border},
    {"borderSize", MenuParse_borderSize},
    {"backcolor", MenuParse_backcolor},
    {"forecolor", MenuParse_forecolor},
    {"bordercolor", MenuParse_bordercolor},
    {"outlinecolor", MenuParse_outlinecolor},
    {"focuscolor", MenuParse_focuscolor},
    {"disablecolor", MenuParse_disablecolor},
    {"background", MenuParse_background},
    {"ownerdraw", MenuParse_ownerdraw},
    {"ownerdrawFlag", MenuParse_ownerdrawFlag},
    {"outOfBoundsClick", MenuParse_outOfBoundsClick},
    {"soundLoop", MenuParse_soundLoop},
    {"itemDef", MenuParse_itemDef},
    {"exp", MenuParse_exp},
    {"popup", MenuParse_popup},
    {"fadeClamp", MenuParse_fadeClamp},
    {"fadeCycle", MenuParse_fadeCycle},
    {"fadeAmount", MenuParse_fadeAmount},
    {"fadeInAmount", MenuParse_fadeInAmount},
    {"execKey", MenuParse_execKey},
    {"execKeyInt", MenuParse_execKeyInt},
    {"blurWorld", MenuParse_blurWorld},
    {"legacySplitScreenScale", MenuParse_legacySplitScreenScale},
    {"hiddenDuringScope", MenuParse_hiddenDuringScope},
    {"hiddenDuringFlashbang", MenuParse_hiddenDuringFlashbang},
    {"hiddenDuringUI", MenuParse_hiddenDuringUI},
    {"allowedBinding", MenuParse_allowedBinding},
    {"ui3dWindowId", MenuParse_ui3dWindowId},
    {"priority", MenuParse_priority},
    {"openSlideSpeed", MenuParse_openSlideSpeed},
    {"closeSlideSpeed", MenuParse_closeSlideSpeed},
    {"openSlideDirection", MenuParse_openSlideDirection},
    {"closeSlideDirection", MenuParse_closeSlideDirection},
    {"openFadingTime", MenuParse_openFadingTime},
    {"closeFadingTime", MenuParse_closeFadingTime},
    {"control", MenuParse_control},
    {"frame", MenuParse_frame},
    {"allowSignIn", MenuParse_allowSignIn},
};
// The count is also written out in Menu_InitKeywordHash. This stops the build when a row is added
// or removed, so that both numbers get changed together.
static_assert(sizeof(s_menuParseKeywords) / sizeof(s_menuParseKeywords[0]) == 50);

// Must run before the first menu is parsed: while the hash is still empty, every keyword counts as
// unknown.
void Menu_InitKeywordHash()
{
    KeywordHash_Build(s_menuParseKeywordHash, s_menuParseKeywords, 50, kMenuKeywordSeed);
}

static const ItemKeyword *s_itemParseKeywordHash[kKeywordHashSize];

void Item_InitKeywordHash()
{
    int count = 0;
    // The item table and its length come from Item_KeywordTable, so a change there has to be
    // matched by kItemKeywordSeed here.
    const ItemKeyword *table = Item_KeywordTable(&count);
    KeywordHash_Build(s_itemParseKeywordHash, table, count, kItemKeywordSeed);
}

// Reads one braced block for a menu or an item. Each handler must consume exactly its own
// arguments, because the next token is taken as a keyword. The itemDef handler of a menu comes
// back here through Item_ParseKeywords with the item hash, and that inner run stops at the item's
// own closing brace.
template <class Record, class Row>
static bool Menu_ParseKeywordBlock(Record *record, int handle, const Row **hash, int seed, const char *what)
{
    SourceToken token;
    if (!Source_ReadToken(handle, &token) || token.type != TOKEN_PUNCTUATION || token.subtype != P_BRACEOPEN)
        return false;
    for (;;) {
        if (!Source_ReadToken(handle, &token)) {
            Menu_PrintError(handle, "end of file inside %s\n", what);
            return false;
        }
        if (token.type == TOKEN_PUNCTUATION && token.subtype == P_BRACECLOSE)
            return true;
        // Semicolons between keywords are optional and carry no meaning.
        if (token.type == TOKEN_PUNCTUATION && token.subtype == P_SEMICOLON)
            continue;
        const Row *row = KeywordHash_Find(hash, token.string, seed);
        // An unknown word is reported and skipped alone, so its arguments are then looked up as
        // keywords too and may cause further reports. A known keyword that fails ends the block.
        if (!row) {
            Menu_PrintError(handle, "unknown %s keyword %s", what, token.string);
            continue;
        }
        if (!row->func(record, handle)) {
            Menu_PrintError(handle, "couldn't parse %s keyword %s", what, token.string);
            return false;
        }
    }
}

bool Item_ParseKeywords(ItemDef *item, int handle)
{
    return Menu_ParseKeywordBlock(item, handle, s_itemParseKeywordHash, kItemKeywordSeed, "menu item");
}

// Menus

static void Menu_Init(MenuDef *menu, int imageTrack)
{
    std::memset(menu, 0, sizeof(*menu));
    menu->window.borderSize = 1.0f;
    for (float &c : menu->window.foreColor)
        c = 1.0f;
    menu->ui3dWindowId = -1;
    menu->cursorItem[0] = -1;
    // The fade defaults are copied when a menu starts, so an assetGlobalDef affects only the menus
    // that come after it. The menu's own keywords can still replace them.
    menu->fadeCycle = s_load.assets.fadeCycle;
    menu->fadeClamp = s_load.assets.fadeClamp;
    menu->fadeAmount = s_load.assets.fadeAmount;
    menu->fadeInAmount = s_load.assets.fadeInAmount;
    menu->priority = 2;
    // Here -1 stands for not given; the keyword handlers accept no negative value for these
    // fields.
    menu->openSlideSpeed = menu->closeSlideSpeed = -1;
    menu->openSlideDirection = menu->closeSlideDirection = -1;
    menu->openFadingTime = menu->closeFadingTime = -1;
    menu->fadeStartTime = menu->slideStartTime = -1;
    // All bits set matches the starting value of Menu_ParseVisibilityBits, so a menu without the
    // keyword has no bit cleared.
    menu->hideBits = ~0ull;
    // Points to the scratch array only while the menu is parsed; Menu_Parse replaces it with a
    // copy or null.
    menu->items = s_load.items;
    menu->imageTrack = imageTrack;
}

static bool Menu_Parse(int handle, int imageTrack)
{
    // Aligned to 8 for the 64-bit showBits and hideBits.
    MenuDef *menu = static_cast<MenuDef *>(UI_Alloc(sizeof(MenuDef), 8));
    Menu_Init(menu, imageTrack);
    if (!Menu_ParseKeywordBlock(menu, handle, s_menuParseKeywordHash, kMenuKeywordSeed, "menu"))
        return false;
    if (!menu->window.name) {
        Menu_PrintError(handle, "menu has no name");
        return false;
    }
    // The copy has exactly itemCount pointers and is needed because the next menu fills the
    // scratch array from the start. A menu without items gets null.
    ItemDef **items = nullptr;
    if (menu->itemCount) {
        items = static_cast<ItemDef **>(UI_Alloc(menu->itemCount * static_cast<int>(sizeof(ItemDef *)), 4));
        std::memcpy(items, s_load.items, menu->itemCount * sizeof(ItemDef *));
    }
    menu->items = items;
    // Done after the whole block is read, so fullscreen wins over a rect keyword wherever it
    // stands in the menu.
    if (menu->fullscreen) {
        menu->window.rect.x = 0;
        menu->window.rect.y = 0;
        menu->window.rect.w = 640;
        menu->window.rect.h = 480;
    }
    // Needs the final window rect and the final items array, so it comes after both steps above.
    Menu_PlaceItems(0, menu);
    if (s_load.menuList.menuCount >= MAX_MENUDEFS_PER_LIST)
        Com_Error(ERR_DROP, "\x15Menu_New: \x14%s", "EXE_ERR_OUT_OF_MEMORY");
    // The menu joins the list only as the last step; one that failed earlier is never seen by
    // users of the list.
    s_load.menus[s_load.menuList.menuCount++] = menu;
    return true;
}

// Stores the defaults in s_load, where they hold for later menus of the same load, other files
// included, until UI_BeginMenuLoad clears them. A later block changes only the values it names.
static bool Menu_ParseAssetGlobals(int handle)
{
    SourceToken token;
    if (!Source_ReadToken(handle, &token) || token.type != TOKEN_PUNCTUATION || token.subtype != P_BRACEOPEN)
        return false;
    for (;;) {
        if (!Source_ReadToken(handle, &token))
            return false;
        if (token.type == TOKEN_PUNCTUATION && token.subtype == P_BRACECLOSE)
            return true;
        if (token.type == TOKEN_PUNCTUATION && token.subtype == P_SEMICOLON)
            continue;
        bool ok;
        if (!I_stricmp(token.string, "fadeClamp"))
            ok = PC_Float_Parse(handle, &s_load.assets.fadeClamp);
        else if (!I_stricmp(token.string, "fadeCycle"))
            ok = PC_Int_Parse(handle, &s_load.assets.fadeCycle);
        else if (!I_stricmp(token.string, "fadeAmount"))
            ok = PC_Float_Parse(handle, &s_load.assets.fadeAmount);
        else if (!I_stricmp(token.string, "fadeInAmount"))
            ok = PC_Float_Parse(handle, &s_load.assets.fadeInAmount);
        else {
            Menu_PrintError(handle,
                            "Unknown token %s in assetGlobalDef.  Valid commands are 'fadeClamp', 'fadeCycle', "
                            "'fadeAmount', and 'fadeInAmount'\n",
                            token.string);
            continue;
        }
        if (!ok)
            return false;
    }
}

// A source left open by a drop error inside a menu would hold its slot for good.
struct SourceGuard {
    int handle;
    ~SourceGuard() { Source_Free(handle); }
};

static void UI_ParseMenuSource(int handle, int imageTrack)
{
    // Takes over the handle and frees it on every way out of this function, so the callers must
    // not free it themselves.
    SourceGuard guard{handle};
    SourceToken token;
    while (Source_ReadToken(handle, &token)) {
        // Braces outside a definition are skipped, so a file may wrap all its menus in an outer
        // pair.
        if (token.type == TOKEN_PUNCTUATION && (token.subtype == P_BRACEOPEN || token.subtype == P_BRACECLOSE))
            continue;
        if (!I_stricmp(token.string, "assetGlobalDef")) {
            if (!Menu_ParseAssetGlobals(handle))
                break;
            continue;
        }
        if (!I_stricmp(token.string, "menudef")) {
            // A failed menu ends this source, because the reader may have stopped anywhere inside
            // the block. Menus added before it stay in the list.
            if (!Menu_Parse(handle, imageTrack))
                break;
            continue;
        }
        Menu_PrintError(handle, "Unknown token %s in menu file.  Expected \"menudef\" or \"assetglobaldef\".\n",
                        token.string);
    }
}

// Returns true once the source could be opened, even if a menu in it failed to parse; such errors
// are only printed. The menus are appended to the current load, so UI_BeginMenuLoad has to come
// first.
bool UI_ParseMenuFile(const char *menuFile, int imageTrack)
{
    Com_Printf(CON_CHANNEL_UI, "\tLoading '%s'...\n", menuFile);
    const int handle = Source_LoadFile(menuFile, kMenuDefines);
    if (!handle) {
        Com_PrintError(CON_CHANNEL_UI, "Couldn't find menu file '%s'\n", menuFile);
        return false;
    }
    UI_ParseMenuSource(handle, imageTrack);
    return true;
}

// Does the same for text already in memory; the name takes the place of a file name.
bool UI_ParseMenuText(const char *name, const char *text, int length, int imageTrack)
{
    const int handle = Source_LoadMemory(name, text, length, kMenuDefines);
    if (!handle)
        return false;
    UI_ParseMenuSource(handle, imageTrack);
    return true;
}

MenuList *UI_BeginMenuLoad(const char *listName)
{
    // Forgets the previous load entirely, its menus and fade defaults included. A list returned
    // earlier is this same record, so it changes too.
    std::memset(&s_load, 0, sizeof(s_load));
    s_load.menuList.name = String_Alloc(listName);
    s_load.menuList.menus = s_load.menus;
    return &s_load.menuList;
}

static MenuList *UI_FastFileMenuList(const char *name)
{
    return DB_FindXAssetHeader(ASSET_TYPE_MENULIST, name, true, -1).menuList;
}

static bool UI_UseFastFile()
{
    // The dvar pointer can still be null before the dvar is registered, which counts as off.
    return useFastFile && Dvar_GetBool(useFastFile);
}

// Reads a list such as "{ loadMenu { "ui/a.menu" "ui/b.menu" } }". Words other than loadMenu are
// passed over, the outer opening brace among them, and the outer closing brace or the end of the
// text stops the loop.
static void UI_ParseMenuListText(char *text, int imageTrack)
{
    const char *cursor = text;
    for (;;) {
        const char *token = Com_Parse(&cursor);
        if (!token || !*token || !std::strcmp(token, "}"))
            return;
        if (I_stricmp(token, "loadmenu") != 0)
            continue;
        token = Com_Parse(&cursor);
        if (!token || std::strcmp(token, "{") != 0)
            return;
        for (;;) {
            token = Com_Parse(&cursor);
            if (!token || !*token)
                return;
            if (!std::strcmp(token, "}"))
                break;
            // Copied to a local buffer, so that the name does not depend on the parser's token
            // while the menu file loads.
            char name[MAX_SOURCE_PATH];
            std::snprintf(name, sizeof(name), "%s", token);
            // The result is ignored on purpose of the loop: a file that cannot be opened is
            // reported, and the next one is still loaded.
            UI_ParseMenuFile(name, imageTrack);
        }
    }
}

static fileHandle_t UI_OpenMenuFileOrDefault(const char *name, int *length, bool warnWithCaret)
{
    fileHandle_t f = 0;
    *length = FS_FOpenFileRead(name, &f);
    // The caller owns the returned handle and must close it, whether it belongs to the named file
    // or to the default one. The length always describes the file that was opened last.
    if (f)
        return f;
    if (warnWithCaret)
        Com_Printf(CON_CHANNEL_UI, "^3WARNING: menu file not found: %s\n", name);
    else
        Com_PrintWarning(CON_CHANNEL_UI, "WARNING: menu file not found: %s\n", name);
    *length = FS_FOpenFileRead("ui/default.menu", &f);
    // The message is split after \x15 because a hex escape takes in every hex digit that follows,
    // and "defa" would be read as part of it.
    if (!f)
        Com_Error(ERR_DROP, "\x15" "default.menu file not found. This is a default menu that you should have.\n");
    return f;
}

MenuList *UI_LoadMenuList(const char *listName, int imageTrack)
{
    // The caller must be ready for a null list in this case.
    if (G_IsConnectingPaths())
        return nullptr;
    if (UI_UseFastFile())
        return UI_FastFileMenuList(listName);
    UI_BeginMenuLoad(listName);
    int length = 0;
    fileHandle_t f = UI_OpenMenuFileOrDefault(listName, &length, true);
    // A length equal to the buffer size is refused too, since the closing zero needs one byte. The
    // file is closed first because the drop error does not come back here.
    if (length < 0 || length >= kMenuListBufferSize) {
        FS_FCloseFile(f);
        Com_Error(ERR_DROP, "\x15^1menu file too large: %s is %i, max allowed is %i", listName, length,
                  kMenuListBufferSize);
    }
    const int read = FS_Read(s_menuBuf, length, f);
    FS_FCloseFile(f);
    // Ends the text at the count really read. A failed or empty read gives an empty text, and with
    // it a list without menus.
    s_menuBuf[read > 0 ? read : 0] = 0;
    Com_StripComments(s_menuBuf);
    Com_BeginParseSession(listName);
    // Ends the parse session when the function is left, even if a drop error unwinds out of a
    // nested menu, so that begin and end stay paired.
    struct SessionEnd {
        ~SessionEnd() { Com_EndParseSession(); }
    } sessionEnd;
    UI_ParseMenuListText(s_menuBuf, imageTrack);
    return &s_load.menuList;
}

MenuList *UI_LoadMenu(const char *menuFile, int imageTrack)
{
    if (UI_UseFastFile())
        return UI_FastFileMenuList(menuFile);
    UI_BeginMenuLoad(menuFile);
    fileHandle_t f = 0;
    // Opened only to learn whether the file exists; UI_ParseMenuFile loads it again by name, so
    // this handle is closed at once.
    FS_FOpenFileRead(menuFile, &f);
    if (f) {
        FS_FCloseFile(f);
        UI_ParseMenuFile(menuFile, imageTrack);
        return &s_load.menuList;
    }
    Com_PrintWarning(CON_CHANNEL_UI, "WARNING: menu file not found: %s\n", menuFile);
    // The default menu is parsed into the same load, so the list keeps the name that was asked
    // for. Only if this file is missing as well does the load end with an error.
    if (!UI_ParseMenuFile("ui/default.menu", imageTrack))
        Com_Error(ERR_DROP, "\x15" "default.menu file not found. This is a default menu that you should have.\n");
    return &s_load.menuList;
}
