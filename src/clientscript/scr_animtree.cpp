/*
 * Turns animation references in scripts into packed numbers, tree number in the high 16 bits and
 * node index in the low 16, and builds the lists they index. Between Scr_BeginLoadAnimTrees and
 * Scr_EndLoadAnimTrees each reference joins a chain threaded through the slots themselves, kept
 * per name in the tree's record. Scr_PrecacheAnimTrees then parses each ".atr" text, keeps the
 * needed nodes, builds the list and writes the numbers into the chained slots. The client instance
 * parses nothing and takes a list built earlier. Ending the session drops the records but leaves
 * the lookup tables filled.
 */
#include "clientscript/scr_animtree.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clientscript/scr_evaluate.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_source.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "demo/demo.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"

// animtrees is the variable-store array of this session's tree records. xanim_lookup is not
// cleared when the session ends, and the Scr_GetAnims calls go on reading it.
scrAnimPub_t gScrAnimPub[SCRIPT_INSTANCE_MAX];
scrAnimGlob_t gScrAnimGlob[SCRIPT_INSTANCE_MAX];
// Indexed by user, then by tree number from 1. PrecacheServerTree fills a place and
// PrecacheClientTree searches them by name.
XAnimTreeForClient gGScrXAnimTreesForClient[SCR_XANIM_USER_COUNT][MAX_XANIMTREE_NUM];

namespace {

enum : int {
    ATR_PIECE_STACK_SIZE = 40,
    ATR_PIECE_MAX_CHARS = 255,
    ATR_MAX_OPTIONS = 20,
    ATR_PATH_SIZE = 64,
    // The parse recurses per block: far past the levels a kept node may have, short of the stack.
    ATR_MAX_DEPTH = 256,
    // Node indexes and first-value indexes (plus one) of a list are 16 bits; the root takes 0.
    ATR_MAX_NODES = 0xFFFF,
    ATR_MAX_VALUES = 0xFFFF,
};

// Runs parallel to s_propertyFlags: ParseProperties uses the index of the matching word to pick
// the flag, so both arrays need the same order and length.
const char *const s_properties[] = {"loopsync", "nonloopsync", "complete", "additive",
                                    "client",   "separate",    "forceload"};
const unsigned int s_propertyFlags[] = {XANIM_FLAG_LOOPSYNC, XANIM_FLAG_NONLOOPSYNC, XANIM_FLAG_COMPLETE,
                                        XANIM_FLAG_ADDITIVE, XANIM_FLAG_CLIENT,      XANIM_FLAG_SEPARATE,
                                        XANIM_FLAG_FORCELOAD};

bool IsWordChar(char c)
{
    // Plain ASCII ranges, so the locale plays no part and a negative char is simply not a word
    // character.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A valid tree name consists of word characters only.
bool IsTreeName(const char *name)
{
    return *name && Scr_IsIdentifier(name);
}

bool IsIdentifier(const std::string &piece)
{
    // Only the first character is tested. That is enough for pieces from AtrLexer, where a run
    // that begins with a letter or '_' holds nothing but word characters.
    return !piece.empty() && !(piece[0] >= '0' && piece[0] <= '9') && IsWordChar(piece[0]);
}

// An optional '-', digits and at most one '.'.
bool IsNumberValue(const std::string &piece)
{
    // "-0.5" and "3." pass. "-" and "." fail for want of a digit, "1.2.3" for its second point and
    // "+5" for its sign.
    size_t i = piece[0] == '-' ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < piece.size(); ++i) {
        if (piece[i] == '.') {
            if (point)
                return false;
            point = true;
        } else if (piece[i] >= '0' && piece[i] <= '9') {
            digits = true;
        } else {
            return false;
        }
    }
    return digits;
}

// ---------------------------------------------------------------------------------------------
// The tree records of the variable store

unsigned int TreeRecord(scriptInstance_t inst, unsigned int child)
{
    // The record is an array with two keys: ANIMTREE_NAMES holds the references still waiting for
    // the tree, ANIMTREE_XANIM the finished list.
    return FindObject(inst, child);
}

// Gives 0 when the record has no names, as after DropNamesObject has run on a finished tree.
unsigned int NamesObject(scriptInstance_t inst, unsigned int record)
{
    const unsigned int id = FindArrayVariable(inst, record, ANIMTREE_NAMES);
    return id ? FindObject(inst, id) : 0;
}

// The list pointer is stored as a VAR_CODEPOS value, hence the casts. Null means that the tree has
// not been built in this session.
XAnim_s *BuiltList(scriptInstance_t inst, unsigned int record)
{
    const unsigned int id = FindArrayVariable(inst, record, ANIMTREE_XANIM);
    if (!id)
        return nullptr;
    const VariableValue value = Scr_EvalVariable(inst, id);
    return reinterpret_cast<XAnim_s *>(const_cast<char *>(value.u.codePosValue));
}

const char *TreeName(scriptInstance_t inst, unsigned int child)
{
    return SL_ConvertToString(GetVariableName(inst, child));
}

// The names object keeps a reference to the name of each of its children.
void ReleaseNames(scriptInstance_t inst, unsigned int names)
{
    // Gives back the string references only and leaves the children in place. It must run before
    // they are removed, because the names are read from them.
    for (unsigned int id = Scr_GetFirstChildId(inst, names); id; id = Scr_GetNextChildId(inst, id))
        SL_RemoveRefToString(GetVariableName(inst, id));
}

void DropNamesObject(scriptInstance_t inst, unsigned int record)
{
    const unsigned int names = NamesObject(inst, record);
    if (!names)
        return;
    // Otherwise animTreeNames would keep the id of a removed object and Scr_EmitAnimation would
    // record into it.
    if (gScrAnimPub[inst].animTreeNames == names)
        gScrAnimPub[inst].animTreeNames = 0;
    ReleaseNames(inst, names);
    RemoveArrayVariable(inst, record, ANIMTREE_NAMES);
}

// Writes value into every slot of a reference chain (each slot holds the next slot's address).
void ResolveChain(uint32_t head, uint32_t value)
{
    for (uint32_t slot = head; slot;) {
        char *at = reinterpret_cast<char *>(static_cast<uintptr_t>(slot));
        // The link is read before the slot is overwritten; the other way round the rest of the
        // chain would be lost. With head A, A holding B and B holding 0, both A and B receive
        // value and the loop ends. A head of 0 writes nothing. memcpy is used because a slot need
        // not be aligned.
        std::memcpy(&slot, at, 4);
        std::memcpy(at, &value, 4);
    }
}

// The chain head of a referenced name, 0 when it is resolved or not referenced.
uint32_t ChainHead(scriptInstance_t inst, unsigned int nameChild)
{
    const VariableValue value = Scr_EvalVariable(inst, nameChild);
    return value.type == VAR_INTEGER ? static_cast<uint32_t>(value.u.intValue) : 0;
}

// Keeps the child but takes its chain away. AfterChild can then tell a name that has already been
// resolved (child present, head 0) from one that was never referenced (no child).
void MarkResolved(scriptInstance_t inst, unsigned int nameChild)
{
    VariableValue value;
    value.type = VAR_UNDEFINED;
    value.u.intValue = 0;
    SetVariableValue(inst, nameChild, &value);
}

// Pushes slot onto the front of the name's chain: the slot takes the old head and the child takes
// the slot's address. After slots A and then B, the child holds B, B holds A and A holds 0.
void RecordReference(scriptInstance_t inst, unsigned int names, unsigned int name, char *slot)
{
    unsigned int id = FindVariable(inst, names, name);
    if (!id) {
        // Taken once, when the child is made, to pair with the one release per child in
        // ReleaseNames.
        SL_AddRefToString(name);
        id = GetNewVariable(inst, names, name);
    }
    const uint32_t head = ChainHead(inst, id);
    std::memcpy(slot, &head, 4);
    VariableValue value;
    value.type = VAR_INTEGER;
    // The address is stored in 32 bits and widened again in ResolveChain, so every slot has to lie
    // below 4 GB.
    value.u.intValue = static_cast<int32_t>(reinterpret_cast<uintptr_t>(slot));
    SetVariableValue(inst, id, &value);
}

// The tree file of a user by name; adds it (and a number for it) when missing. Returns its names
// object and the tree number.
unsigned int Scr_FindAnimTreeFile(int user, scriptInstance_t inst, const char *name, unsigned int *index)
{
    scrAnimPub_t &pub = gScrAnimPub[inst];
    scrAnimGlob_t &glob = gScrAnimGlob[inst];
    // In playback of a zombies demo the demo's version picks the tree: below 4 it is
    // zombie_player_v1, at 4 zombie_player_v2, and from 5 on the name stays as given.
    if (Com_SessionMode_IsZombiesGame() && Demo_IsPlaying() && !I_stricmp(name, "zombie_player")) {
        if (!Demo_IsVersionAtLeast(4))
            name = "zombie_player_v1";
        else if (!Demo_IsVersionAtLeast(5))
            name = "zombie_player_v2";
    }
    ASSERT(pub.animtrees);
    const char *savedUsage = gScrVarPub[inst].varUsagePos;
    gScrVarPub[inst].varUsagePos = "<anim tree>";
    const unsigned int fileName = Scr_CreateCanonicalFilename(name);
    unsigned int child = FindVariable(inst, pub.animtrees, fileName);
    // Scr_CreateCanonicalFilename hands over a string reference. An existing child already owns
    // one, so the extra is released; a new child keeps it until Scr_EndLoadAnimTrees.
    if (child) {
        SL_RemoveRefToString(fileName);
    } else {
        child = GetNewVariable(inst, pub.animtrees, fileName);
        GetArray(inst, child);
    }
    // Numbers begin at 1, which leaves 0 to mean "not found". They are given per user, so one file
    // may have different numbers for the two users while sharing a single record.
    unsigned int n = 0;
    for (unsigned int i = 1; i <= pub.xanim_num[user]; ++i) {
        if (glob.using_xanim_lookup[user][i] == child)
            n = i;
    }
    if (!n) {
        // Place 0 is never given to a tree, so the highest number is MAX_XANIMTREE_NUM - 1.
        if (pub.xanim_num[user] >= MAX_XANIMTREE_NUM - 1)
            CompileError(inst, 0, "too many animation trees (at most %d)", MAX_XANIMTREE_NUM - 1);
        n = ++pub.xanim_num[user];
        glob.using_xanim_lookup[user][n] = static_cast<uint16_t>(child);
        pub.xanim_lookup[user][n] = nullptr;
    }
    *index = n;
    const unsigned int record = TreeRecord(inst, child);
    // A reference recorded after the build would never be resolved, so all references to a tree
    // must come before its precache.
    ASSERT(!BuiltList(inst, record));
    const unsigned int names = GetArray(inst, GetArrayVariable(inst, record, ANIMTREE_NAMES));
    gScrVarPub[inst].varUsagePos = savedUsage;
    return names;
}

// Changes the names object and the tree number together; later Scr_EmitAnimation calls record into
// this tree until another is selected.
void SelectTree(scriptInstance_t inst, int user, const char *name)
{
    scrAnimPub_t &pub = gScrAnimPub[inst];
    pub.animTreeNames = Scr_FindAnimTreeFile(user, inst, name, &pub.animTreeIndex);
}

// ---------------------------------------------------------------------------------------------
// The ".atr" text

struct AtrOption {
    std::string name;
    float value;
};

// A parent owns its nodes through children. The tree must stay alive and unchanged while
// PrecacheServerTree works, because NumberOptions hands out pointers into options.
struct AtrNode {
    std::string name; // lower case
    unsigned int flags = 0;
    bool blend = false; // kept with at least one kept child
    std::vector<AtrOption> options;
    std::vector<std::unique_ptr<AtrNode>> children; // kept children, in file order
    // Position of the node's first option in the list-wide value array, set by NumberOptions.
    unsigned int firstValue = 0;
};

// Splits the engine tokenizer's tokens into identifier runs, numbers and single characters.
class AtrLexer {
public:
    AtrLexer(scriptInstance_t inst, const char *text) : m_inst(inst)
    {
        // The read position lives in gScrAnimGlob, not in the lexer, so only one lexer per
        // instance can be at work at a time. The text is not copied and must outlive the parse.
        gScrAnimGlob[inst].start = text;
        gScrAnimGlob[inst].pos = text;
    }

    // The next piece; empty at the end of the text.
    std::string Next()
    {
        if (m_pending.empty())
            Refill();
        if (m_pending.empty())
            return std::string();
        std::string piece = std::move(m_pending.back());
        m_pending.pop_back();
        return piece;
    }
    // Next takes from the back of the vector, so a piece put back is the next one returned.
    void Unget(std::string piece) { m_pending.push_back(std::move(piece)); }
    // The offset lies behind the whole token that the current piece was cut from, so an error
    // position is near the piece rather than on it. It is 0 once the tokenizer has set pos to
    // null.
    unsigned int Position() const
    {
        const scrAnimGlob_t &glob = gScrAnimGlob[m_inst];
        return glob.pos ? static_cast<unsigned int>(glob.pos - glob.start) : 0;
    }

private:
    void Refill();

    scriptInstance_t m_inst;
    std::vector<std::string> m_pending; // the last piece first
};

void AtrLexer::Refill()
{
    scrAnimGlob_t &glob = gScrAnimGlob[m_inst];
    // Com_Parse sets pos to null at the end of the text. From then on nothing is added and Next
    // keeps returning the empty piece that the parser takes as the end.
    if (!glob.pos)
        return;
    const char *token = Com_Parse(&glob.pos);
    std::vector<std::string> pieces;
    // Needed because a token may hold several pieces: "rate=-1.5," becomes "rate", "=", "-1.5" and
    // ",". A sign joins a number only when a digit follows it directly.
    for (const char *p = token; *p;) {
        const char *begin = p;
        if (IsWordChar(*p) && !(*p >= '0' && *p <= '9')) {
            while (IsWordChar(*p))
                ++p;
        } else if ((*p >= '0' && *p <= '9') || ((*p == '+' || *p == '-' || *p == '.') && p[1] >= '0' && p[1] <= '9')) {
            // A number may begin with its point, as in ".5", and takes one point at most: "1.2.3"
            // is cut into "1.2" and ".3".
            bool point = *p == '.';
            ++p;
            while ((*p >= '0' && *p <= '9') || (*p == '.' && !point)) {
                point = point || *p == '.';
                ++p;
            }
        } else {
            ++p;
        }
        // Tested before the piece is stored, so one token yields at most 40 pieces of at most 255
        // characters.
        if (p - begin > ATR_PIECE_MAX_CHARS || pieces.size() >= ATR_PIECE_STACK_SIZE)
            CompileError(m_inst, Position(), "bad animtree token: '%s'", token);
        pieces.emplace_back(begin, p);
    }
    m_pending.assign(pieces.rbegin(), pieces.rend());
}

// Recursive reader of node lists. A node is a name, then optionally options in brackets,
// properties after a colon and children in braces, in that order. Nodes that no reference needs
// are dropped during the parse, so the result already has the shape of the final list.
class AtrParser {
public:
    AtrParser(scriptInstance_t inst, const char *text, unsigned int names, bool keepAll)
        : m_inst(inst), m_lex(inst, text), m_names(names), m_keepAll(keepAll)
    {
    }

    // The kept top-level nodes of the file.
    std::vector<std::unique_ptr<AtrNode>> Run()
    {
        std::vector<std::unique_ptr<AtrNode>> nodes;
        ParseNodes(nodes, nullptr, false, false);
        return nodes;
    }

private:
    [[noreturn]] void Error(const char *message)
    {
        CompileError(m_inst, m_lex.Position(), "%s", message);
        // Keeps the [[noreturn]] promise on every path, whatever CompileError does.
        throw ComErrorUnwind{-1};
    }
    bool Referenced(const std::string &name) const
    {
        // A name without a string handle cannot be a key of the names object, so it counts as
        // unreferenced.
        const unsigned int handle = SL_FindString(name.c_str());
        return handle && FindVariable(m_inst, m_names, handle);
    }
    void ParseNodes(std::vector<std::unique_ptr<AtrNode>> &kept, const AtrNode *parent, bool parentKept,
                    bool inBlock);
    // Parses one node; null when it is dropped.
    std::unique_ptr<AtrNode> ParseNode(const std::string &name, bool forced);
    void ParseOptions(AtrNode &node);
    unsigned int ParseProperties();
    // Counts a kept node and its values against what a list can index.
    void Keep(const AtrNode &node);

    scriptInstance_t m_inst;
    AtrLexer m_lex;
    unsigned int m_names;
    bool m_keepAll;
    int m_depth = 0;
    int m_keptNodes = 0;
    int m_keptValues = 0;
};

// Reads siblings up to the closing brace, or to the end of the text at top level, and appends the
// survivors to kept in file order. parentForced hands unconditional keeping down to every level
// below.
void AtrParser::ParseNodes(std::vector<std::unique_ptr<AtrNode>> &kept, const AtrNode *parent, bool parentForced,
                           bool inBlock)
{
    // Dropped names are entered too, so a duplicate is an error even if neither node is kept. Only
    // siblings are compared; the same name in another block passes here.
    std::vector<std::string> seen;
    // Also turns true once a child is kept, since that child keeps its parent. Take an
    // unreferenced "complete" node with children a, b and c, of which only b is referenced: a is
    // dropped, b is kept, and from then on c is forced.
    bool parentKept = parentForced || (parent && (Referenced(parent->name) || m_keepAll));
    for (;;) {
        std::string piece = m_lex.Next();
        if (piece.empty()) {
            if (inBlock)
                Error("unexpected end of file");
            return;
        }
        if (inBlock && piece == "}")
            return;
        if (!IsIdentifier(piece))
            CompileError(m_inst, m_lex.Position(), "bad animtree token: '%s'", piece.c_str());
        std::string name = piece;
        // Referenced looks names up exactly as written, and Scr_FindAnim records lower-case names,
        // so the file's names must be lowered first.
        I_strlwr(name.data());
        for (const std::string &other : seen) {
            if (other == name)
                CompileError(m_inst, m_lex.Position(), "duplicate animation '%s'", name.c_str());
        }
        seen.push_back(name);
        // The children of a "forceload" node, and those of a "complete" node kept so far, are kept.
        bool forced = false;
        if (parent) {
            forced = parentForced || (parent->flags & XANIM_FLAG_FORCELOAD & ~XANIM_FLAG_COMPLETE) ||
                     ((parent->flags & XANIM_FLAG_COMPLETE) && parentKept);
        }
        if (std::unique_ptr<AtrNode> node = ParseNode(name, forced)) {
            kept.push_back(std::move(node));
            parentKept = true;
        }
    }
}

std::unique_ptr<AtrNode> AtrParser::ParseNode(const std::string &name, bool forced)
{
    auto node = std::make_unique<AtrNode>();
    node->name = name;
    std::string piece = m_lex.Next();
    if (piece == "[") {
        ParseOptions(*node);
        piece = m_lex.Next();
    }
    if (piece == ":") {
        node->flags = ParseProperties();
        piece = m_lex.Next();
    }
    if (piece == "{") {
        if (++m_depth > ATR_MAX_DEPTH)
            Error(va("anim tree nested more than %d levels deep", ATR_MAX_DEPTH));
        ParseNodes(node->children, node.get(), forced, true);
        --m_depth;
    } else if (!piece.empty()) {
        // Without a block, the piece just read belongs to the next sibling or closes the parent's
        // block, so it goes back.
        m_lex.Unget(std::move(piece));
    }
    // Decided only after the children are parsed, because one kept child is enough to keep a node
    // that nothing refers to by name.
    const bool kept = forced || Referenced(name) || m_keepAll || !node->children.empty();
    if (!kept)
        return nullptr;
    // Counting here means that dropped nodes and their options use up none of the limits.
    Keep(*node);
    // A node none of whose children was kept is a leaf of its own name.
    node->blend = !node->children.empty();
    // Properties act only on a node with kept children; a leaf is made by XAnimCreate, which takes
    // no flags. The leaf's options remain.
    if (!node->blend)
        node->flags = 0;
    return node;
}

void AtrParser::Keep(const AtrNode &node)
{
    // The root is not counted. It has index 0, so 0xFFFF kept nodes take indexes 1 to 0xFFFF and
    // still fit in 16 bits.
    if (++m_keptNodes > ATR_MAX_NODES)
        Error(va("too many nodes in anim tree (at most %d)", ATR_MAX_NODES));
    m_keptValues += static_cast<int>(node.options.size());
    if (m_keptValues > ATR_MAX_VALUES)
        Error(va("too many option values in anim tree (at most %d)", ATR_MAX_VALUES));
}

// Reads name = number pairs up to the closing bracket; ParseNode has consumed the opening one. The
// bracket is tested at the start of each round, so an empty list and a comma after the last value
// are both accepted.
void AtrParser::ParseOptions(AtrNode &node)
{
    for (;;) {
        std::string piece = m_lex.Next();
        if (piece == "]")
            return;
        // The end of the text gives an empty piece, which fails this test, so an unclosed list
        // ends in an error instead of looping.
        if (!IsIdentifier(piece))
            Error("Operator option not specified.");
        if (m_lex.Next() != "=")
            Error("Operator options must have an '=' sign after the name.");
        std::string value = m_lex.Next();
        // The lexer splits the sign off when no digit follows it directly: "-.5" arrives as "-"
        // and ".5", "- 5" as "-" and "5". They are joined again here.
        if (value == "-") {
            const std::string digits = m_lex.Next();
            if (digits.empty() || digits[0] == '-')
                Error("Values can currently only be numbers.");
            value += digits;
        }
        if (value.empty() || !IsNumberValue(value))
            Error("Values can currently only be numbers.");
        if (node.options.size() >= ATR_MAX_OPTIONS)
            Error("The list of values is not properly comma delimited.");
        node.options.push_back({piece, static_cast<float>(atof(value.c_str()))});
        const std::string after = m_lex.Next();
        if (after == "]")
            return;
        if (after != ",")
            Error("The list of values is not properly comma delimited.");
    }
}

// Takes words until a piece that is no identifier, which goes back for ParseNode. Every identifier
// after the colon is read as a property, so a brace or the end of the text has to close the list.
// Unlike node names, properties must match in case.
unsigned int AtrParser::ParseProperties()
{
    unsigned int flags = 0;
    for (;;) {
        std::string piece = m_lex.Next();
        if (!IsIdentifier(piece)) {
            if (!piece.empty())
                m_lex.Unget(std::move(piece));
            return flags;
        }
        bool known = false;
        for (size_t i = 0; i < sizeof(s_properties) / sizeof(s_properties[0]); ++i) {
            if (piece == s_properties[i]) {
                flags |= s_propertyFlags[i];
                known = true;
            }
        }
        if (!known)
            CompileError(m_inst, m_lex.Position(), "Unknown XAnimTree anim property: \"%s\"", piece.c_str());
    }
}

// ---------------------------------------------------------------------------------------------
// Building the list

int CountNodes(const std::vector<std::unique_ptr<AtrNode>> &nodes)
{
    // The root is not included; PrecacheServerTree adds 1 for it.
    int count = 0;
    for (const auto &node : nodes)
        count += 1 + CountNodes(node->children);
    return count;
}

// Option values in file order of the kept nodes.
void NumberOptions(std::vector<std::unique_ptr<AtrNode>> &nodes, std::vector<const AtrOption *> &values)
{
    for (auto &node : nodes) {
        // A node's own options are added before those of its children, so they form one unbroken
        // run. If a node has two options and its child one, their firstValue is 0 and 2.
        node->firstValue = static_cast<unsigned int>(values.size());
        for (const AtrOption &option : node->options)
            values.push_back(&option);
        NumberOptions(node->children, values);
    }
}

// Gives out the node indexes and, in the same walk, fills the list, the client names and the
// script slots. All its pointers are borrowed and must stay valid until Build returns.
class TreeBuilder {
public:
    TreeBuilder(scriptInstance_t inst, XAnim_s *list, unsigned int names, unsigned int treeNumber,
                const char *treeName, XAnimClientName *clientNames, bool nameAll, bool checksum)
        : m_inst(inst), m_list(list), m_names(names), m_treeNumber(treeNumber), m_treeName(treeName),
          m_clientNames(clientNames), m_nameAll(nameAll), m_checksum(checksum)
    {
    }

    // The root at index 0 and every node below it; returns the number of indexes given out.
    unsigned int Build(const std::vector<std::unique_ptr<AtrNode>> &top)
    {
        unsigned int next = 1;
        Blend(0, "root", 0, top, 1, next);
        return next;
    }

private:
    void Fold(uint32_t value)
    {
        if (m_checksum)
            gScrVarPub[m_inst].checksum = gScrVarPub[m_inst].checksum * 31 + value;
    }
    void Blend(unsigned int p, const char *name, unsigned int flags, const std::vector<std::unique_ptr<AtrNode>> &kids,
               unsigned int f, unsigned int &next);
    void AfterChild(const AtrNode &child, unsigned int c);

    scriptInstance_t m_inst;
    XAnim_s *m_list;
    unsigned int m_names;
    unsigned int m_treeNumber;
    const char *m_treeName;
    XAnimClientName *m_clientNames;
    bool m_nameAll; // every node named in the client record, referenced or not
    bool m_checksum;
};

// Writes blend p, whose k children take indexes f to f + k - 1, and then visits them. next is the
// first free index, shared by the whole recursion. For top nodes a and b, where b is a plain blend
// with leaves c and d, b gets 1, a gets 2, d gets 3 and c gets 4, and next ends at 5.
void TreeBuilder::Blend(unsigned int p, const char *name, unsigned int flags,
                        const std::vector<std::unique_ptr<AtrNode>> &kids, unsigned int f, unsigned int &next)
{
    const unsigned int k = static_cast<unsigned int>(kids.size());
    Fold(p);
    Fold(f);
    Fold(k);
    Fold(flags);
    XAnimBlend(m_list, p, name, f, k, flags);
    // Must move past the whole run before any child is visited, or the grandchildren would be
    // written over their parent's siblings.
    next = f + k;
    // Children are kept newest first: the last written takes the first index, and additive
    // blends come after every other child.
    unsigned int c = f;
    // Pass 0 places leaves and ordinary blends, pass 1 the additive blends, and c runs on through
    // both. An additive blend x followed by leaves y and z is placed as z, y, x.
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned int i = k; i-- > 0;) {
            const AtrNode &child = *kids[i];
            const bool additiveBlend = child.blend && (child.flags & XANIM_FLAG_ADDITIVE);
            if (additiveBlend != (pass == 1))
                continue;
            if (child.blend) {
                // The first next is copied as the child's f; the second is the shared counter,
                // which the call then advances.
                Blend(c, child.name.c_str(), child.flags, child.children, next, next);
            } else {
                Fold(c);
                XAnimCreate(m_list, c, child.name.c_str());
            }
            AfterChild(child, c);
            ++c;
        }
    }
}

void TreeBuilder::AfterChild(const AtrNode &child, unsigned int c)
{
    if (!child.options.empty())
        XAnimSetParamRange(m_list, c, child.firstValue, static_cast<unsigned int>(child.options.size()));
    // With whole trees each node gets its name before the reference test below can return.
    // Otherwise only referenced nodes are named and the other entries stay empty.
    if (m_nameAll && m_clientNames)
        I_strlcpy(m_clientNames[c].name, child.name.c_str(), sizeof(m_clientNames[c].name));
    const unsigned int handle = SL_FindString(child.name.c_str());
    const unsigned int nameChild = handle ? FindVariable(m_inst, m_names, handle) : 0;
    if (!nameChild)
        return;
    // A child with no chain left has been resolved already, by another node of this name or, for
    // "root", by PrecacheServerTree. A second index could no longer reach the slots.
    const uint32_t head = ChainHead(m_inst, nameChild);
    if (!head)
        Com_Error(ERR_DROP, "\x15" "duplicate animation '%s' in 'animtrees/%s.atr'", child.name.c_str(), m_treeName);
    if (m_clientNames)
        I_strlcpy(m_clientNames[c].name, child.name.c_str(), sizeof(m_clientNames[c].name));
    // Node 5 of tree 3 puts 0x00030005 into every slot of the chain; Scr_GetAnimationName takes it
    // apart the same way.
    ResolveChain(head, m_treeNumber << 16 | c);
    MarkResolved(m_inst, nameChild);
}

// Every reference still unresolved is a compile error at its first slot.
void ReportUnresolved(scriptInstance_t inst, unsigned int names, const char *treeName)
{
    for (unsigned int id = Scr_GetFirstChildId(inst, names); id; id = Scr_GetNextChildId(inst, id)) {
        if (const uint32_t head = ChainHead(inst, id))
            CompileError2(inst, reinterpret_cast<const char *>(static_cast<uintptr_t>(head)),
                          "animation '%s' not defined in anim tree '%s'",
                          SL_ConvertToString(GetVariableName(inst, id)), treeName);
    }
}

// Blends are only walked through; the leaves are what name animation parts to load.
void PrecacheLeaves(const std::vector<std::unique_ptr<AtrNode>> &nodes)
{
    for (const auto &node : nodes) {
        if (node->blend)
            PrecacheLeaves(node->children);
        else
            XAnimFindOrLoadParts(node->name.c_str(), Hunk_AllocXAnimPrecache);
    }
}

bool UsingFastFiles()
{
    const dvar_t *useFastFile = Dvar_FindVar("useFastFile");
    // A missing dvar counts as on, in which case PrecacheServerTree skips PrecacheLeaves.
    return !useFastFile || Dvar_GetBool(useFastFile);
}

// The client instance takes the server's list of the same tree and resolves against its names.
void PrecacheClientTree(scriptInstance_t inst, int user, unsigned int n, unsigned int record, const char *treeName)
{
    const XAnimTreeForClient *server = nullptr;
    // The server's row is searched first and the first match ends both loops, so it wins when both
    // rows hold the name.
    for (int u : {SCR_XANIM_SERVER, SCR_XANIM_CLIENT}) {
        for (unsigned int i = 1; i < MAX_XANIMTREE_NUM && !server; ++i) {
            const XAnimTreeForClient &tree = gGScrXAnimTreesForClient[u][i];
            if (tree.name && !strcmp(tree.name, treeName))
                server = &tree;
        }
    }
    if (!server)
        Com_Error(ERR_DROP, "\x15" "Couldn't find animtree '%s' on the server.", treeName);
    const unsigned int names = NamesObject(inst, record);
    for (unsigned int id = Scr_GetFirstChildId(inst, names); id; id = Scr_GetNextChildId(inst, id)) {
        const char *animName = SL_ConvertToString(GetVariableName(inst, id));
        int found = -1;
        // An entry has a name only if its node was referenced when the list was built or the tree
        // was loaded whole, so a client script can use no other nodes.
        for (int c = 0; c < server->nodeCount && found < 0; ++c) {
            if (!I_stricmp(server->entries[c].name, animName))
                found = c;
        }
        if (found < 0)
            Com_Error(ERR_DROP, "\x15" "Client Script uses anim '%s' from tree '%s' that doesn't exist on the server.",
                      animName, treeName);
        // The node index comes from the shared list, but the tree number is this instance's own n,
        // because each instance looks numbers up in its own table.
        ResolveChain(ChainHead(inst, id), n << 16 | static_cast<uint32_t>(found));
        MarkResolved(inst, id);
    }
    // The record passes from waiting to built: the names go and the list pointer is stored, which
    // BuiltList reports from here on.
    DropNamesObject(inst, record);
    VariableValue value;
    value.type = VAR_CODEPOS;
    value.u.codePosValue = reinterpret_cast<const char *>(server->anims);
    SetVariableValue(inst, GetArrayVariable(inst, record, ANIMTREE_XANIM), &value);
    gScrAnimPub[inst].xanim_lookup[user][n] = server->anims;
}

// Clears the high temporary hunk that holds a tree's text, however the build ends.
struct TreeTextHolder {
    ~TreeTextHolder()
    {
        Com_EndParseSession();
        Hunk_ClearTempMemoryHigh();
    }
};

// Builds tree n from its text. The list is entered in the lookup table only after unresolved
// references have been reported, and client.name, by which PrecacheClientTree finds the tree, is
// set last.
void PrecacheServerTree(scriptInstance_t inst, ScrAnimAllocFn allocator, int user, unsigned int n,
                        unsigned int record, const char *treeName, bool checksum)
{
    // The 15 stands for "animtrees/" (10), ".atr" (4) and the terminator, so a name of up to 48
    // characters fits the 64-byte path.
    if (strlen(treeName) + 15 >= ATR_PATH_SIZE)
        Com_Error(ERR_DROP, "\x15" "unknown anim tree '%s'", treeName);
    char path[ATR_PATH_SIZE];
    I_snprintf(path, sizeof(path), "animtrees/%s.atr", treeName);
    const char *text = Scr_AddSourceBuffer1(inst, path);
    if (!text)
        Com_Error(ERR_DROP, "\x15" "unknown anim tree '%s'", treeName);
    const unsigned int names = NamesObject(inst, record);
    const bool whole = gScrAnimGlob[inst].wholeTree[user][n];
    std::vector<std::unique_ptr<AtrNode>> top;
    {
        Com_BeginParseSession("Scr_AnimTreeParse");
        // Declared once the parse session is open, so a throw from the parser still closes it. The
        // nodes own copies of their strings, which is why top may outlive the text.
        TreeTextHolder holder;
        AtrParser parser(inst, text, names, gScrAnimGlob[inst].keepAll != 0 || whole);
        top = parser.Run();
    }
    // The text is gone by now, so the cursor must not go on pointing into it.
    gScrAnimGlob[inst].start = nullptr;
    gScrAnimGlob[inst].pos = nullptr;
    // When nothing was kept, a single leaf named "void" stands in, so the root has a child and the
    // list has two nodes.
    if (top.empty()) {
        auto none = std::make_unique<AtrNode>();
        none->name = "void";
        top.push_back(std::move(none));
    }
    std::vector<const AtrOption *> values;
    NumberOptions(top, values);

    // Counted up front because the list and the client entries are allocated once at this size;
    // the builder must use exactly as many indexes.
    const int nodeCount = 1 + CountNodes(top);
    XAnimTreeForClient &client = gGScrXAnimTreesForClient[user][n];
    client.entries = static_cast<XAnimClientName *>(
        Hunk_Alloc(static_cast<int>(sizeof(XAnimClientName)) * nodeCount, "Client AnimScript", TRACK_CLIENT_ANIMSCRIPT));
    // Nodes that are never named must read as empty strings when PrecacheClientTree compares
    // names.
    std::memset(client.entries, 0, sizeof(XAnimClientName) * nodeCount);
    XAnim_s *list = XAnimCreateAnims(treeName, static_cast<unsigned int>(nodeCount),
                                     static_cast<unsigned int>(values.size()), allocator);
    // The root is no parsed node, so AfterChild never sees it and its references are resolved
    // here. For tree 2 the slots receive 0x00020000. Left out, ReportUnresolved would reject a
    // script that uses "root".
    if (const unsigned int root = SL_FindString("root")) {
        if (const unsigned int nameChild = FindVariable(inst, names, root)) {
            ResolveChain(ChainHead(inst, nameChild), n << 16);
            MarkResolved(inst, nameChild);
        }
    }
    if (!UsingFastFiles())
        PrecacheLeaves(top);
    for (size_t i = 0; i < values.size(); ++i) {
        char paramName[XANIM_PARAM_NAME_CHARS + 1];
        // An option name longer than XANIM_PARAM_NAME_CHARS is cut to that length. The index i is
        // the one firstValue counts in.
        I_strlcpy(paramName, values[i]->name.c_str(), sizeof(paramName));
        XAnimSetParam(list, static_cast<unsigned int>(i), paramName, values[i]->value);
    }
    TreeBuilder builder(inst, list, names, n, treeName, client.entries, whole, checksum);
    const unsigned int built = builder.Build(top);
    ASSERT(built == static_cast<unsigned int>(nodeCount));
    (void)built;
    // Has to follow the build, which closes the chains, and precede DropNamesObject, which removes
    // the names it reads.
    ReportUnresolved(inst, names, treeName);

    DropNamesObject(inst, record);
    VariableValue value;
    value.type = VAR_CODEPOS;
    value.u.codePosValue = reinterpret_cast<const char *>(list);
    SetVariableValue(inst, GetArrayVariable(inst, record, ANIMTREE_XANIM), &value);
    XAnimProcessListFlags(list);
    gScrAnimPub[inst].xanim_lookup[user][n] = list;
    client.anims = list;
    client.nodeCount = nodeCount;
    // treeName points into the string table, whose reference is released when the session ends, so
    // the record needs a copy of its own.
    const int nameLen = static_cast<int>(strlen(treeName)) + 1;
    char *nameCopy = static_cast<char *>(Hunk_Alloc(nameLen, "Client AnimScript", TRACK_CLIENT_ANIMSCRIPT));
    std::memcpy(nameCopy, treeName, nameLen);
    client.name = nameCopy;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// References

void Scr_UsingTree(scriptInstance_t inst, const char *name, unsigned int sourcePos)
{
    // Without a running server the tree goes to the client user for either instance. With one, the
    // client instance still uses the client user and the server instance the server user. Only
    // that last case makes a bad name a compile error; elsewhere it is ignored and the earlier
    // tree stays current.
    const dvar_t *svRunning = Dvar_FindVar("sv_running");
    const bool valid = IsTreeName(name);
    if (svRunning && Dvar_GetBool(svRunning)) {
        if (inst == SCRIPTINSTANCE_CLIENT) {
            if (valid)
                SelectTree(inst, SCR_XANIM_CLIENT, name);
            return;
        }
        if (!valid)
            CompileError(inst, sourcePos, "bad anim tree name");
        SelectTree(inst, SCR_XANIM_SERVER, name);
        return;
    }
    if (valid)
        SelectTree(inst, SCR_XANIM_CLIENT, name);
}

void Scr_UsingTreeClient(scriptInstance_t inst, const char *name)
{
    if (IsTreeName(name))
        SelectTree(inst, SCR_XANIM_CLIENT, name);
}

// Until the tree is precached the slot holds a chain link and not an animation number, so the code
// around it must neither move nor run before then.
void Scr_EmitAnimation(scriptInstance_t inst, char *slot, unsigned int name, unsigned int sourcePos)
{
    const unsigned int names = gScrAnimPub[inst].animTreeNames;
    if (!names)
        CompileError(inst, sourcePos, "#using_animtree was not specified");
    RecordReference(inst, names, name, slot);
}

// Names its tree directly and leaves the one chosen by #using_animtree current. The slot must stay
// at its address until the tree is precached, when its number is written.
void Scr_FindAnim(scriptInstance_t inst, const char *treeName, const char *animName, uint32_t *slot, int user)
{
    unsigned int index;
    const unsigned int names = Scr_FindAnimTreeFile(user, inst, treeName, &index);
    const unsigned int name = SL_GetLowercaseString(animName, 0);
    RecordReference(inst, names, name, reinterpret_cast<char *>(slot));
    // RecordReference takes its own reference for a new name, so the one from
    // SL_GetLowercaseString is given back.
    SL_RemoveRefToString(name);
}

unsigned int Scr_GetCurrentAnimTreeIndex(scriptInstance_t inst)
{
    return gScrAnimPub[inst].animTreeIndex;
}

// ---------------------------------------------------------------------------------------------
// Built lists

XAnim_s *Scr_FindAnimTree(scriptInstance_t inst, const char *treeName)
{
    const scrAnimPub_t &pub = gScrAnimPub[inst];
    // Tree records exist only during a loading session, so after it this search finds nothing,
    // even though the lists can still be reached by number.
    if (!pub.animtrees)
        return nullptr;
    char canonical[ATR_PATH_SIZE * 2];
    SL_CanonicalizeFilename(canonical, treeName, sizeof(canonical));
    const unsigned int fileName = SL_FindString(canonical);
    const unsigned int child = fileName ? FindVariable(inst, pub.animtrees, fileName) : 0;
    return child ? BuiltList(inst, TreeRecord(inst, child)) : nullptr;
}

// Null for 0, for a number past the last tree and for a tree that was left without a list.
XAnim_s *Scr_GetAnims(scriptInstance_t inst, unsigned int index)
{
    const scrAnimPub_t &pub = gScrAnimPub[inst];
    return index >= 1 && index <= pub.xanim_num[SCR_XANIM_SERVER] ? pub.xanim_lookup[SCR_XANIM_SERVER][index] : nullptr;
}

XAnim_s *Scr_GetAnimsClient(scriptInstance_t inst, unsigned int index)
{
    const scrAnimPub_t &pub = gScrAnimPub[inst];
    return index >= 1 && index <= pub.xanim_num[SCR_XANIM_CLIENT] ? pub.xanim_lookup[SCR_XANIM_CLIENT][index] : nullptr;
}

XAnim_s *Scr_GetScriptAnims(scriptInstance_t inst, unsigned int index)
{
    return inst == SCRIPTINSTANCE_CLIENT ? Scr_GetAnimsClient(inst, index) : Scr_GetAnims(inst, index);
}

const char *Scr_GetAnimationName(scriptInstance_t inst, uint32_t anim, bool debug)
{
    const XAnim_s *anims = Scr_GetScriptAnims(inst, anim >> 16);
    const unsigned int index = anim & 0xFFFF;
    // For 0x00020007 this tests node 7 of tree 2. An unknown tree or an index past the end gives
    // an empty string.
    if (!anims || index >= anims->size)
        return "";
    return debug ? XAnimGetAnimDebugName(anims, index) : XAnimGetAnimName(anims, index);
}

// Searches the server user's row only; a list that stands in the client's row alone gives 0.
unsigned int Scr_GetAnimsIndex(scriptInstance_t inst, const XAnim_s *anims)
{
    const scrAnimPub_t &pub = gScrAnimPub[inst];
    for (unsigned int i = 1; i <= pub.xanim_num[SCR_XANIM_SERVER]; ++i) {
        if (pub.xanim_lookup[SCR_XANIM_SERVER][i] == anims)
            return i;
    }
    return 0;
}

void Scr_PrecacheAnimTree(scriptInstance_t inst, ScrAnimAllocFn allocator, int user, unsigned int n, bool checksum)
{
    scrAnimPub_t &pub = gScrAnimPub[inst];
    ASSERT(pub.animtree_loading);
    const unsigned int child = gScrAnimGlob[inst].using_xanim_lookup[user][n];
    const char *treeName = TreeName(inst, child);
    if (inst == SCRIPTINSTANCE_SERVER)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", treeName);
    const unsigned int record = TreeRecord(inst, child);
    if (BuiltList(inst, record))
        return;
    // With no names there is nothing to resolve: the number keeps its place but leads to a null
    // list and, for the server instance, an empty client record.
    if (!NamesObject(inst, record)) {
        pub.xanim_lookup[user][n] = nullptr;
        if (inst == SCRIPTINSTANCE_SERVER)
            gGScrXAnimTreesForClient[user][n] = XAnimTreeForClient{};
        return;
    }
    // The checksum is folded only while sv.state is not SS_GAME, so a tree built in that state
    // leaves it unchanged.
    if (inst == SCRIPTINSTANCE_CLIENT)
        PrecacheClientTree(inst, user, n, record, treeName);
    else
        PrecacheServerTree(inst, allocator, user, n, record, treeName, checksum && sv.state != SS_GAME);
}

void Scr_PrecacheAnimTrees(scriptInstance_t inst, ScrAnimAllocFn allocator, int user, bool modifyChecksum)
{
    // Trees are built in the order of their numbers. This counts for the checksum, since each tree
    // folds its nodes into the sum left by the one before.
    for (unsigned int n = 1; n <= gScrAnimPub[inst].xanim_num[user]; ++n) {
        if (inst == SCRIPTINSTANCE_SERVER)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%i: ", n);
        Scr_PrecacheAnimTree(inst, allocator, user, n, modifyChecksum);
        if (inst == SCRIPTINSTANCE_SERVER)
            Com_Printf(CON_CHANNEL_DONT_FILTER, " [%i]\n", gGScrXAnimTreesForClient[user][n].nodeCount);
    }
}

// Forgets the pointers without freeing anything, as names and entries come from the hunk. The
// records must be cleared before that memory is reused, or a later search would read stale names.
void Scr_ClearAnimTreesForClient(int user)
{
    for (XAnimTreeForClient &tree : gGScrXAnimTreesForClient[user])
        tree = XAnimTreeForClient{};
}

bool Scr_LoadAnimTreeByName(scriptInstance_t inst, const char *name)
{
    ASSERT(gScrAnimPub[inst].animtree_loading);
    if (!IsTreeName(name))
        return false;
    // Asked for twice in one session: the first build serves.
    if (Scr_FindAnimTree(inst, name))
        return true;
    scrAnimGlob_t &glob = gScrAnimGlob[inst];
    unsigned int n = 0;
    // Only registers the tree and marks it whole; the list itself is built by the precache pass
    // that follows. The mark makes the parser keep every node, so no script needs to refer to
    // them.
    Scr_FindAnimTreeFile(glob.sessionUser, inst, name, &n);
    glob.wholeTree[glob.sessionUser][n] = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The session

void Scr_BeginLoadAnimTrees(scriptInstance_t inst, int xanimIndex)
{
    scrAnimPub_t &pub = gScrAnimPub[inst];
    ASSERT(!pub.animtree_loading);
    pub.animtree_loading = true;
    // Only this user's numbering starts over; the other user's numbers and lists remain valid.
    pub.xanim_num[xanimIndex] = 0;
    pub.xanim_lookup[xanimIndex][0] = nullptr;
    gScrAnimGlob[inst].sessionUser = xanimIndex;
    // Marks belong to tree numbers, which are given out afresh, so an old mark would make an
    // unrelated tree load whole.
    std::fill(std::begin(gScrAnimGlob[inst].wholeTree[xanimIndex]), std::end(gScrAnimGlob[inst].wholeTree[xanimIndex]),
              false);
    ASSERT(!pub.animtrees);
    pub.animtrees = Scr_AllocArray(inst);
    // Raised together with the creation of the root array and lowered again in
    // Scr_EndLoadAnimTrees.
    if (scrVarDebugPub_t *debug = gScrVarDebugPub[inst])
        ++debug->rootRefCount[pub.animtrees];
}

void Scr_EndLoadAnimTrees(scriptInstance_t inst)
{
    scrAnimPub_t &pub = gScrAnimPub[inst];
    ASSERT(pub.animtrees);
    // The strings must be released while the children still exist, because their handles are read
    // from them. A tree that was built has already lost its names object, so only its file name is
    // left to release.
    for (unsigned int id = Scr_GetFirstChildId(inst, pub.animtrees); id; id = Scr_GetNextChildId(inst, id)) {
        if (const unsigned int names = NamesObject(inst, TreeRecord(inst, id)))
            ReleaseNames(inst, names);
        SL_RemoveRefToString(GetVariableName(inst, id));
    }
    RemoveAllChildren(inst, pub.animtrees);
    if (scrVarDebugPub_t *debug = gScrVarDebugPub[inst])
        --debug->rootRefCount[pub.animtrees];
    Scr_RemoveRefToObject(inst, pub.animtrees);
    pub.animtrees = 0;
    pub.animTreeNames = 0;
    SL_ShutdownUser(SCR_SYS_DEBUGGER);
    if (TempMemoryGetHunk() && !gScrVarPub[inst].programBuffer)
        gScrVarPub[inst].programBuffer = static_cast<char *>(TempMalloc(0));
    gScrAnimGlob[inst].start = nullptr;
    gScrAnimGlob[inst].pos = nullptr;
    pub.animtree_loading = false;
}

bool Scr_IsAnimTreeLoading(scriptInstance_t inst)
{
    return gScrAnimPub[inst].animtree_loading;
}

unsigned int Scr_GetAnimTreeNames(scriptInstance_t inst)
{
    return gScrAnimPub[inst].animTreeNames;
}

// Afterwards Scr_EmitAnimation raises a compile error until a tree is selected again, so a
// selection does not carry over past this call.
void Scr_ClearAnimTreeNames(scriptInstance_t inst)
{
    gScrAnimPub[inst].animTreeNames = 0;
}

void Scr_ClearAnimCounts(scriptInstance_t inst)
{
    // A count of 0 puts every index out of range for the lookups; the list pointers themselves
    // stay in the table.
    gScrAnimPub[inst].xanim_num[SCR_XANIM_CLIENT] = 0;
    gScrAnimPub[inst].xanim_num[SCR_XANIM_SERVER] = 0;
}

// Releases no strings or variables, so it fits only where the variable store is discarded as a
// whole. A session that is still in use is closed with Scr_EndLoadAnimTrees.
void Scr_ResetAnimTreeState(scriptInstance_t inst)
{
    gScrAnimPub[inst].animtrees = 0;
    gScrAnimPub[inst].animtree_loading = false;
}

void Scr_SetAnimCheck(int inst, bool on)
{
    // keepAll makes the parser keep every node as if it were referenced. The client instance never
    // parses a tree, so the setting is ignored for it.
    if (inst == SCRIPTINSTANCE_SERVER)
        gScrAnimGlob[inst].keepAll = on;
}

void TRACK_scr_animtree()
{
    track_static_alloc(gScrAnimGlob, sizeof(gScrAnimGlob), "gScrAnimGlob", TRACK_SCRIPT);
    track_static_alloc(gScrAnimPub, sizeof(gScrAnimPub), "gScrAnimPub", TRACK_SCRIPT);
    track_static_alloc(gGScrXAnimTreesForClient, sizeof(gGScrXAnimTreesForClient), "gGScrXAnimTreesForClient",
                       TRACK_SCRIPT);
}
