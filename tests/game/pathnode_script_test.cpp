// Path nodes seen from scripts on the path test map (four nodes along a lane, chained both
// ways): nodes as objects of their own class with read-only fields, the string-key and position
// list queries, the relations and claims builtins, the node a sentient holds, and spawn keys
// that become script variables of the node.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "game/g_spawnvars.h"
#include "game/g_utils.h"
#include "game/path_claims.h"
#include "game/path_debug.h"
#include "game/path_test_support.h"
#include "game/pathnode_script.h"
#include "game/sentient.h"
#include "game/sentient_fields.h"
#include "qcommon/com_velmoor.h"

namespace {

// Calls the node builtins the way a running script would, with arguments as script values on the
// VM stack, and checks the value or the error text that comes back. Returned makes the call and
// lends its result to a callback; NodesOf, IntOf and Field build on it and boil the result down to
// indices, an integer or a field's content. The tests share a lane whose nodes 0 to 3 stand at x =
// 0, 64, 128 and 192, so expected orders and radii follow from those distances. Changes to claims,
// overlaps or VM buffers are undone within a test where later steps depend on it.
enum : int {
    ROW_ORIGIN = 5,
    ROW_ANGLES = 6,
    ROW_TYPE = 10,
    ROW_SUSPENDED = 11,
    // Counts within the sentient's own fields, so it is combined with SENTIENT_FIELD_ID_BITS
    // before it goes to the shared field reader.
    SENTIENT_ROW_NODE = 5,
};

class PathnodeScriptTest : public PathMapTest {
protected:
    std::vector<PathTestNode> Nodes() const override
    {
        // "gate" is on one node so that a single lookup succeeds, and "lane" on two so that the
        // same lookup must fail and the array forms return both. Node 3 is the one cover node,
        // which the type filters and the priority test depend on.
        std::vector<PathTestNode> nodes = LaneNodes(4);
        nodes[0].keys = {{"targetname", "gate"}, {"angles", "0 90 0"}};
        nodes[1].keys = {{"targetname", "lane"}, {"script_noteworthy", "spawn"}};
        nodes[2].keys = {{"targetname", "lane"}, {"guid", "1A2b"}};
        nodes[3].classname = "node_cover_stand";
        return nodes;
    }
    // The value carries a reference of its own, taken here. The index is not checked, so Node(9)
    // yields an object although the map has four nodes.
    static VariableValue Node(int index)
    {
        const unsigned int id = GetEntityId(kServer, index, CLASS_NUM_PATHNODE, 0);
        Scr_AddRefToObject(kServer, id);
        return Pointer(id);
    }
    // Runs fn as a native call with the arguments and hands what it returned (undefined when
    // nothing) to inspect before the value is released; the script error raised, "" when none.
    template <class Fn, class Inspect>
    static std::string Returned(const std::vector<VariableValue> &args, Fn &&fn, Inspect &&inspect)
    {
        scrVmPub_t &vm = gScrVmPub[kServer];
        bool seen = false;
        // vm.top points at the last value pushed, so the base taken before the call is the slot
        // under the first argument. With two arguments and top at slot 7 the base is 5, and a
        // single result then lies in slot 6.
        const std::string error = AsNative(args, [&] {
            // A builtin's first return value takes the place of its arguments.
            const VariableValue *base = vm.top - args.size();
            fn();
            // Stack height alone cannot tell a result from an argument: after a call with one
            // argument and no result, top is also base + 1. A non-zero outparamcount rules that
            // case out.
            if (vm.top != base + 1 || vm.outparamcount)
                return;
            seen = true;
            inspect(*vm.top);
            // The reference goes as soon as inspect is done, so a callback has to copy what it
            // wants to keep. The value is popped and inparamcount cleared together, leaving the
            // stack and the counter in agreement.
            Scr_RemoveRefToValue(kServer, vm.top);
            --vm.top;
            vm.inparamcount = 0;
        });
        // Reached with seen unset when the call returned nothing or an error ended it early, so
        // callers always get a value to look at.
        if (!seen)
            inspect(Undefined());
        return error;
    }
    // The class is not looked at: node 2 and entity 2 both give 2, and the caller has to know
    // which kind it asked for. Anything that is no object gives -1.
    static int EntityNum(const VariableValue &value)
    {
        return value.type == VAR_POINTER ? Scr_GetEntityNum(kServer, value.u.pointerValue) : -1;
    }
    // The node indices of the array (or the one node) a builtin returned; {-1} for nothing.
    template <class Fn>
    static std::vector<int> NodesOf(const std::vector<VariableValue> &args, Fn &&fn, std::string *error = nullptr)
    {
        std::vector<int> out;
        const std::string raised = Returned(args, fn, [&](const VariableValue &value) {
            if (value.type != VAR_POINTER) {
                // Keeps "nothing returned" apart from an empty array, which leaves the list empty.
                out.push_back(-1);
            } else if (GetObjectType(kServer, value.u.pointerValue) == VAR_ENTITY) {
                out.push_back(EntityNum(value));
            } else {
                const unsigned int id = value.u.pointerValue;
                // Entries are read by the integer keys 0 to size - 1, so the order of the script
                // array is kept and sorted queries can be compared directly.
                for (unsigned int i = 0; i < GetArraySize(kServer, id); ++i) {
                    const VariableValue entry =
                        Scr_EvalVariable(kServer, FindArrayVariable(kServer, id, static_cast<int>(i)));
                    out.push_back(EntityNum(entry));
                    // Evaluating the entry gave it a reference separate from the array's, so it is
                    // released here.
                    Scr_RemoveRefToValue(kServer, &entry);
                }
            }
        });
        // Without an error pointer a raised error goes unreported and shows only as {-1}.
        if (error)
            *error = raised;
        return out;
    }
    template <class Fn> static int IntOf(const std::vector<VariableValue> &args, Fn &&fn)
    {
        // Stays -1 when the result is no integer, so an expected 0 proves that the builtin really
        // returned 0. Unlike NodesOf, a raised error fails the test here.
        int out = -1;
        EXPECT_EQ("", Returned(args, fn, [&](const VariableValue &value) {
            if (value.type == VAR_INTEGER)
                out = value.u.intValue;
        }));
        return out;
    }
    // A field of a node: its text, or its vector's second or first number as the kind asks.
    struct FieldValue {
        std::string text;
        float vec[3] = {};
        // Starts at a value other than 0, so that a flag read as 0 can be told from a field that
        // gave no integer.
        int i = -1;
    };
    static FieldValue Field(int node, int row)
    {
        FieldValue out;
        // The value's type decides which member is filled; the others keep their defaults. A
        // script error is dropped and leaves all of them at their defaults.
        Returned({}, [&] { GScr_GetEntityFieldValue(CLASS_NUM_PATHNODE, node, static_cast<unsigned int>(row)); },
                 [&](const VariableValue &value) {
                     if (value.type == VAR_STRING)
                         out.text = Text(value);
                     else if (value.type == VAR_VECTOR)
                         std::copy(value.u.vectorValue, value.u.vectorValue + 3, out.vec);
                     else if (value.type == VAR_INTEGER)
                         out.i = value.u.intValue;
                 });
        return out;
    }
};

TEST_F(PathnodeScriptTest, FieldsReadTheNodeAndRefuseWrites)
{
    // The second number of "0 90 0" is the yaw.
    EXPECT_EQ(90.0f, Field(0, ROW_ANGLES).vec[1]);
    EXPECT_EQ(128.0f, Field(2, ROW_ORIGIN).vec[0]);
    EXPECT_EQ("Cover Stand", Field(3, ROW_TYPE).text);
    EXPECT_EQ(0, Field(1, ROW_SUSPENDED).i);
    EXPECT_EQ("pathnode property 'type' is read-only",
              AsNative({Str("x")}, [] { GScr_SetEntityFieldValue(CLASS_NUM_PATHNODE, 1, ROW_TYPE); }));
}

TEST_F(PathnodeScriptTest, ASpawnKeyThatIsNoFieldBecomesAScriptVariableOfTheNode)
{
    // The field declarations a script load leaves: name, field id in two bytes, type.
    constexpr unsigned int kLaneColor = 910;
    std::string declarations = "lanecolor";
    declarations += '\0';
    // Low byte first: 910 is 0x038E, so 0x8E is written and then 0x03.
    declarations += static_cast<char>(kLaneColor & 0xFF);
    declarations += static_cast<char>(kLaneColor >> 8);
    declarations += static_cast<char>(VAR_STRING);
    declarations += '\0';
    // The VM gets a pointer into the local string, so the string must not change or go away until
    // the pointer is cleared below.
    gScrVarPub[kServer].fieldBuffer = declarations.data();
    const std::string text = "{\n\"classname\" \"node_pathnode\"\n\"lanecolor\" \"red\"\n\"undeclared\" \"x\"\n}\n";
    // The parse point is global to the entity string, so it is put back once the test's own text
    // has been read.
    const char *saved = G_GetEntityParsePoint();
    G_SetEntityParsePoint(text.c_str());
    SpawnVar spawnVar{};
    ASSERT_TRUE(G_ParseSpawnVars(&spawnVar));
    G_SetEntityParsePoint(saved);
    G_SetPathnodeScriptVariables(&spawnVar, Path_ConvertIndexToNode(1));
    gScrVarPub[kServer].fieldBuffer = nullptr;
    VariableValue value = Scr_GetObjectFieldValue(kServer, GetEntityId(kServer, 1, CLASS_NUM_PATHNODE, 0), kLaneColor);
    EXPECT_EQ("red", Text(value));
    Scr_RemoveRefToValue(kServer, &value);
    EXPECT_EQ(VAR_UNDEFINED,
              Scr_GetObjectFieldValue(kServer, GetEntityId(kServer, 0, CLASS_NUM_PATHNODE, 0), kLaneColor).type)
        << "only its own node";
}

TEST_F(PathnodeScriptTest, TheEditorIdRegistersTheNode)
{
    // Starts as the other kind, so the check below shows that the lookup filled it in.
    VelmoorObjectKind kind = VELMOOR_OBJECT_ENTITY;
    // The node's guid key is "1A2b": it is read as hexadecimal, and the case of the letters does
    // not matter.
    EXPECT_EQ(Path_ConvertIndexToNode(2), Velmoor_FindRegistered(0x1A2B, &kind));
    EXPECT_EQ(VELMOOR_OBJECT_PATH_NODE, kind);
}

TEST_F(PathnodeScriptTest, StringKeyQueriesFindNodesInIndexOrder)
{
    EXPECT_EQ(std::vector<int>{0}, NodesOf({Str("gate"), Str("targetname")}, GScr_GetNode));
    std::string error;
    // Two nodes match, which is an error for the single lookup. An unknown key gives the same -1
    // below, so the error text is what separates the two cases.
    EXPECT_EQ(std::vector<int>{-1}, NodesOf({Str("lane"), Str("targetname")}, GScr_GetNode, &error));
    EXPECT_EQ("getnode used with more than one node", error);
    EXPECT_EQ(std::vector<int>{-1}, NodesOf({Str("gate"), Str("no_such_key")}, GScr_GetNode, &error));
    EXPECT_EQ("", error) << "an unknown key finds nothing";
    NodesOf({Str("gate"), Str("origin")}, GScr_GetNode, &error);
    EXPECT_NE(std::string::npos, error.find("key is not internally a string"));
    EXPECT_EQ((std::vector<int>{1, 2}), NodesOf({Str("lane"), Str("targetname")}, GScr_GetNodeArray));
    // The array form raises an error for an unknown key, where getnode quietly finds nothing.
    NodesOf({Str("lane"), Str("bogus")}, GScr_GetNodeArray, &error);
    EXPECT_NE(std::string::npos, error.find("key 'bogus' does not internally belong to nodes"));
    NodesOf({Str("lane"), Str("targetname"), Vec(kServer, 0, 0, 0)}, GScr_GetNodeArraySorted, &error);
    EXPECT_EQ("GetNodeArraySorted function requires 2 or 4 parameters.\n", error);
    // From x = 200, node 2 is 72 away and node 1 is 136, so the nearer one comes first and index
    // order is reversed.
    EXPECT_EQ((std::vector<int>{2, 1}),
              NodesOf({Str("lane"), Str("targetname"), Vec(kServer, 200, 0, 0), Float(500)}, GScr_GetNodeArraySorted));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), NodesOf({}, GScr_GetAllNodes));
}

TEST_F(PathnodeScriptTest, PositionQueriesSelectByRadiusTypeAndLinks)
{
    const auto centre = [] { return Vec(kServer, 70, 0, 0); };
    // Along x the distances from 70 are 6 for node 1, 58 for node 2, 70 for node 0 and 122 for
    // node 3, which falls outside the radius of 100.
    EXPECT_EQ((std::vector<int>{1, 2, 0}),
              NodesOf({centre(), Float(100), Float(0)}, GScr_GetNodesInRadiusSorted));
    // Node 1, at 6, is inside the inner radius of 20 and drops out.
    EXPECT_EQ((std::vector<int>{2, 0}), NodesOf({centre(), Float(100), Float(20)}, GScr_GetNodesInRadiusSorted))
        << "the inner radius leaves the node at the centre out";
    EXPECT_EQ((std::vector<int>{3}),
              NodesOf({Vec(kServer, 0, 0, 0), Float(1000), Float(0), Float(512), Str("cover")}, GScr_GetNodesInRadius));
    EXPECT_EQ((std::vector<int>{1}), NodesOf({centre()}, GScr_GetNearestNode));
    EXPECT_EQ((std::vector<int>{3}), NodesOf({Vec(kServer, 0, 0, 0), Float(1000)}, GScr_GetCoverNodeArray));
    // Compares the count alone, so the order of the array is left open.
    EXPECT_EQ(4u, NodesOf({Vec(kServer, 0, 0, 0), Float(1000)}, GScr_GetAnyNodeArray).size());
}

TEST_F(PathnodeScriptTest, TheVisibleNodeIsTheFirstPathPointSeenFromTheSearchStart)
{
    // Each lane node sees only itself: the path's points run from the goal (3) back to the start.
    EXPECT_EQ(std::vector<int>{0}, NodesOf({Vec(kServer, 0, 0, 8), Vec(kServer, 192, 0, 8)}, GScr_GetVisibleNode));
    EXPECT_EQ(std::vector<int>{1}, NodesOf({Vec(kServer, 64, 0, 8), Vec(kServer, 192, 0, 8), Int(5)}, GScr_GetVisibleNode))
        << "a third argument that is no entity is ignored";
    // The buffer still holds the last search, from node 1 to node 3. Points are stored goal first,
    // so entry 0 is node 3 and the start's node comes last.
    EXPECT_EQ(3, Path_DebugPathBuffer()->pts[0].iNodeNum);
}

TEST_F(PathnodeScriptTest, RelationsClaimsAndTheEnableFlag)
{
    EXPECT_EQ(1, IntOf({Node(1), Node(1)}, GScr_NodesVisible));
    EXPECT_EQ(1, IntOf({Node(0), Node(1)}, GScr_NodesCanPath));
    // Nodes 0 and 2 are joined through node 1, yet the answer is 0: the builtin asks for a direct
    // link, not for a route.
    EXPECT_EQ(0, IntOf({Node(0), Node(2)}, GScr_NodesCanPath));
    std::string error;
    NodesOf({Int(3), Node(1)}, GScr_NodesVisible, &error);
    EXPECT_NE(std::string::npos, error.find("not an entity")) << error;

    game_entity_t *ent = G_Spawn();
    sentient_t *sentient = Sentient_Alloc(ent);
    Sentient_SetTeam(sentient, 1);
    path_node_t *node = Path_ConvertIndexToNode(2);
    EXPECT_EQ(0, IntOf({Node(2)}, GScr_IsNodeOccupied));
    Path_ClaimNode(node, sentient);
    EXPECT_EQ(1, IntOf({Node(2)}, GScr_IsNodeOccupied));
    EXPECT_EQ(std::vector<int>{ent->s.number}, NodesOf({Node(2)}, GScr_GetNodeOwner));
    // Neither a node index nor the -1 that EntityNum gives for a value that is no object, so a
    // callback that never ran would show.
    int held = -2;
    Returned({}, [&] {
        GScr_GetEntityFieldValue(0, ent->s.number, static_cast<unsigned int>(SENTIENT_ROW_NODE) | SENTIENT_FIELD_ID_BITS);
    }, [&](const VariableValue &value) { held = EntityNum(value); });
    EXPECT_EQ(2, held) << "the sentient's node reads as the node's object";
    Path_RelinquishNodeNow(sentient);

    // Node 1 overlaps node 2: holding node 1 covers node 2, but it does not own it.
    path_node_t *other = Path_ConvertIndexToNode(1);
    // The overlap is entered on both nodes and later removed from both; -1 marks an empty entry.
    other->constant.wOverlapNode[0] = 2;
    node->constant.wOverlapNode[0] = 1;
    Path_ClaimNode(other, sentient);
    EXPECT_EQ(1, IntOf({Node(2)}, GScr_IsNodeOccupied));
    EXPECT_EQ(std::vector<int>{-1}, NodesOf({Node(2)}, GScr_GetNodeOwner));
    EXPECT_EQ(std::vector<int>{ent->s.number}, NodesOf({Node(1)}, GScr_GetNodeOwner));
    Path_RelinquishNodeNow(sentient);
    other->constant.wOverlapNode[0] = -1;
    node->constant.wOverlapNode[0] = -1;
    // With the overlap gone, this claim concerns node 2 alone.
    Path_ClaimNode(node, sentient);

    // The mark is kept per team: team 1 is the one scripts call "allies", so that name is refused
    // while "axis" and "team3" may still claim the node, even though the sentient holds it.
    Path_MarkNodeInvalidForTeam(node, 1, 5000);
    EXPECT_EQ(0, IntOf({Node(2), Str("allies")}, GScr_CanClaimNode));
    EXPECT_EQ(1, IntOf({Node(2), Str("axis")}, GScr_CanClaimNode));
    EXPECT_EQ(1, IntOf({Node(2), Str("team3")}, GScr_CanClaimNode));
    // The sentient goes before the entity it was allocated for.
    Sentient_Free(sentient);
    G_FreeEntity(ent);

    // A second argument of 0 disables the node; leaving the argument out, as below, enables it.
    // The node stores the opposite sense, as PNF_DISABLED.
    AsNative({Node(1), Int(0)}, GScr_SetEnableNode);
    EXPECT_TRUE(Path_ConvertIndexToNode(1)->constant.spawnflags & PNF_DISABLED);
    AsNative({Node(1)}, GScr_SetEnableNode);
    EXPECT_FALSE(Path_ConvertIndexToNode(1)->constant.spawnflags & PNF_DISABLED);
}

TEST_F(PathnodeScriptTest, TurretPriorityAndDangerCallsCheckTheirNode)
{
    EXPECT_EQ("Can only set arc angle for node_turret", AsNative({Node(3), Int(0)}, [] { GScr_SetTurretNode(); }));
    EXPECT_EQ("Can only do this call for node_turret", AsNative({Node(1)}, [] { GScr_UnsetTurretNode(); }));
    const std::string priority = AsNative({Node(1), Int(1)}, [] { GScr_SetNodePriority(); });
    // Position 0 means that the message starts with this text; the list of permitted node types
    // follows it.
    EXPECT_EQ(0u, priority.find("Cannot enable disable priority for this node type. Priority can only be set for :"));
    EXPECT_NE(std::string::npos, priority.find("NODE_COVER_PILLAR"));
    EXPECT_EQ("", AsNative({Node(3), Int(1)}, [] { GScr_SetNodePriority(); }));
    EXPECT_TRUE(Path_ConvertIndexToNode(3)->constant.spawnflags & PNF_PRIORITY);

    // These builtins are methods: the node comes as an entity reference of index and class, and
    // the script arguments hold just the team and the flag.
    const scr_entref_t node2 = {2, CLASS_NUM_PATHNODE, 0};
    EXPECT_EQ("", AsNative({Str("allies"), Int(1)}, [&] { GScr_SetDangerous(node2); }));
    EXPECT_EQ(1, IntOf({Str("allies")}, [&] { GScr_IsDangerous(node2); }));
    EXPECT_EQ(0, IntOf({Str("axis")}, [&] { GScr_IsDangerous(node2); }));
    AsNative({Str("allies"), Int(0)}, [&] { GScr_SetDangerous(node2); });
    EXPECT_EQ(0, IntOf({Str("allies")}, [&] { GScr_IsDangerous(node2); }));
    // Class 0 is the entity class, so the call is refused for its class, whatever the number.
    const scr_entref_t world = {0, 0, 0};
    EXPECT_EQ("IsDangerous not called on pathnode", AsNative({Str("allies")}, [&] { GScr_IsDangerous(world); }));
}

TEST_F(PathnodeScriptTest, ScriptLinksGoOneWayAndRefuseNodesOutOfUse)
{
    EXPECT_EQ("", AsNative({Node(0), Node(3)}, [] { GScr_LinkNodes(); }));
    EXPECT_EQ(1, IntOf({Node(0), Node(3)}, GScr_NodesAreLinked));
    EXPECT_EQ(0, IntOf({Node(3), Node(0)}, GScr_NodesAreLinked));
    EXPECT_EQ("", AsNative({Node(3), Node(1)}, [] { GScr_UnlinkNodes(); })) << "an absent link is no error";
    AsNative({Node(0), Node(3)}, [] { GScr_UnlinkNodes(); });
    EXPECT_EQ(0, IntOf({Node(0), Node(3)}, GScr_NodesAreLinked));

    // An object whose index names no node in use is refused like any other object.
    std::string error;
    // The lane ends at index 3, so this object has the right class but no node behind it.
    NodesOf({Node(9), Node(1)}, GScr_NodesVisible, &error);
    EXPECT_NE(std::string::npos, error.find("not a pathnode")) << error;
    // The object for index 9 was created by this test's Node call, so the test frees it too.
    Scr_FreeEntityNum(kServer, 9, CLASS_NUM_PATHNODE);
}

TEST_F(PathnodeScriptTest, SpawnedNodesJoinTheGraphAndUnsafeTextIsRefused)
{
    std::string error;
    const std::vector<int> spawned =
        NodesOf({Str("node_pathnode"), Vec(kServer, 32, 40, 8), Vec(kServer, 0, 0, 0), Str("targetname"), Str("extra")},
                GScr_SpawnPathNode, &error);
    // The lane uses 0 to 3, so the spawned node takes the next index.
    ASSERT_EQ(std::vector<int>{4}, spawned) << error;
    path_node_t *node = Path_ConvertIndexToNode(4);
    EXPECT_NEAR(0.0f, node->constant.origin[2], 0.5f) << "dropped to the floor";
    EXPECT_GT(node->constant.totalLinkCount, 0) << "linked to its neighbours";
    EXPECT_TRUE(node->constant.spawnflags & PNF_LINKED_TO_RUNTIME_NODE);
    EXPECT_EQ(std::vector<int>{4}, NodesOf({Str("extra"), Str("targetname")}, GScr_GetNode));
    // The spawned node has links from its spawn, but script links to it are refused.
    EXPECT_EQ(0u, AsNative({Node(4), Node(0)}, [] { GScr_LinkNodes(); })
                      .find("Attempt to link to either a dynamically spawned node"));

    // Put between quotes in entity text, this value would close its own entity and open a second
    // one, so one call would describe two nodes.
    NodesOf({Str("node_pathnode"), Vec(kServer, 0, 0, 0), Vec(kServer, 0, 0, 0), Str("targetname"),
             Str("a\"}\n{\"classname\" \"node_pathnode")},
            GScr_SpawnPathNode, &error);
    EXPECT_NE(std::string::npos, error.find("quote, brace or line break")) << error;
    const std::string longValue(600, 'x');
    NodesOf({Str("node_pathnode"), Vec(kServer, 0, 0, 0), Vec(kServer, 0, 0, 0), Str("targetname"),
             Str(longValue.c_str())},
            GScr_SpawnPathNode, &error);
    EXPECT_NE(std::string::npos, error.find("longer than 512 bytes")) << error;
    // Four lane nodes and the one successful spawn; the two refused calls added none.
    EXPECT_EQ(5u, g_pathData.nodeCount) << "refused text spawns nothing";

    // Deleting keeps the node's slot and changes its type, which is why the pointer taken earlier
    // can still be read.
    AsNative({Node(4)}, [] { GScr_DeletePathNode(); });
    EXPECT_EQ(NODE_BADNODE, node->constant.type);
}

} // namespace
