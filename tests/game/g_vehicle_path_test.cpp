// Vehicle path nodes spawned from the sample map with chains, graph nodes, rotate nodes and a
// spline added: map speeds in inches per second, the node script functions and their errors,
// values filled in from neighbours, route search, travel times, switch nodes and spline ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clientscript/scr_variable.h"
#include "game/actor_navigation.h"
#include "game/g_scr_native_support.h"
#include "game/g_spawnvars.h"
#include "qcommon/com_velmoor.h"
#include "game/g_vehicle_path_links.h"
#include "game/g_vehicle_path_nodes.h"
#include "game/g_vehicle_path_pos.h"
#include "gfx_d3d/r_debug.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/entity_text.h"
#include "support/cl_debug_capture.h"
#include "support/sample_map.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_world.h"
#include "universal/memfile.h"

namespace {

// Supplies the extra node entities that the fixture builds into the sample map, so that the map's
// own spawning fills s_nodes before a test runs. The tests find nodes by targetname with Node,
// call script functions through Function and read the answer from m_result, or step a
// vehicle_pathpos_t through the VP_ functions directly. The coordinates and speeds here are what
// the expected numbers are worked out from. The node table, its count and the link table are
// global, so tests that bend them for a check put them back where later steps depend on them.
EntityText PathEntities()
{
    EntityText t;
    // An empty target or speed leaves the key out altogether, which is how a node comes to have
    // values that must be filled in; lookahead is given together with speed.
    const auto node = [&](const char *name, const char *origin, const char *target, const char *speed) {
        t.Entity("info_vehicle_node").Key("targetname", name).Key("origin", origin);
        if (*target)
            t.Key("target", target);
        if (*speed)
            t.Key("speed", speed).Key("lookahead", "1");
    };
    // The middle node has no speed and lies a third of the way from 10 to 20 mph.
    node("a", "0 0 0", "b", "10");
    node("b", "100 0 0", "c", "");
    node("c", "300 0 0", "", "20");
    // Two nodes of one name without targets: a lookup by this name is ambiguous, and neither gets
    // a neighbour.
    node("twin", "0 100 0", "", "10");
    node("twin", "0 150 0", "", "10");
    node("t0", "0 1000 0", "t1", "10");
    node("t1", "100 1000 0", "", "10");
    // A switch from sA to sC.
    node("sA", "0 2000 0", "sB", "10");
    node("sB", "100 2000 0", "sD", "10");
    node("sD", "200 2000 0", "", "10");
    // No node targets sC, so a vehicle coming from sA gets here through a switch.
    node("sC", "100 2200 0", "sE", "10");
    node("sE", "200 2200 0", "", "10");
    // Rotate nodes: the middle one takes the yaw halfway between 170 and -170.
    t.Entity("info_vehicle_node_rotate").Key("targetname", "r0").Key("origin", "0 -500 0").Key("target", "r1")
        .Key("angles", "0 170 0").Key("speed", "10").Key("lookahead", "1");
    t.Entity("info_vehicle_node_rotate").Key("targetname", "r1").Key("origin", "100 -500 0").Key("target", "r2");
    t.Entity("info_vehicle_node_rotate").Key("targetname", "r2").Key("origin", "200 -500 0").Key("angles", "0 -170 0")
        .Key("speed", "10").Key("lookahead", "1");
    // A spline of 1000 units at 10 mph.
    t.Entity("info_vehicle_node").Key("targetname", "p0").Key("origin", "0 3000 0").Key("target", "p1")
        .Key("spawnflags", "4").Key("speed", "10").Key("lookahead", "1").Key("tension", "0.5");
    // The spline flag and the tension stand on p0 alone; p1 and p2 are plain nodes.
    node("p1", "500 3000 0", "p2", "10");
    node("p2", "1000 3000 0", "", "10");
    // A long straight chain: four seconds of travel at 10 mph and more.
    node("l0", "0 8000 0", "l1", "10");
    node("l1", "2000 8000 0", "", "10");
    // Graph nodes, the first without a name.
    t.Entity("info_vehicle_node").Key("origin", "0 5000 0").Key("spawnflags", "2").Key("target", "g2");
    // No speed or radius is given, so the graph nodes take the link build's defaults, 1760 and
    // 200.
    t.Entity("info_vehicle_node").Key("targetname", "g2").Key("origin", "2000 5000 0").Key("spawnflags", "2")
        .Key("target", "g3");
    t.Entity("info_vehicle_node").Key("targetname", "g3").Key("origin", "4000 5000 0").Key("spawnflags", "2");
    return t;
}

class VehiclePathTest : public ScrNativeGameTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return SampleMap_Build(PathEntities().Text()); }

    // SL_FindString looks the name up without adding it, so a name no string has gives -1, the
    // same answer as a name no node has. For "twin" it gives one of the two.
    static int Node(const char *name)
    {
        const unsigned int s = SL_FindString(name);
        return s ? VP_FindNodeByName(s, nullptr) : -1;
    }
    // Wraps the node as a deferred argument: the push happens when the callable is run for the
    // script call, not when the argument list is written.
    static Arg N(int node)
    {
        return [node] { VP_AddNodeToScript(node); };
    }
    // The node numbers of the last result: one node or an array of them.
    std::vector<int> ResultNodes() const
    {
        std::vector<int> out;
        if (m_result.type != VAR_POINTER)
            return out;
        const unsigned int id = m_result.u.pointerValue;
        // A single node comes back as an entity object and several as an array; both have the type
        // VAR_POINTER, so the object's type decides.
        if (GetObjectType(kInst, id) == VAR_ENTITY)
            return {Scr_GetEntityIdRef(kInst, id).entnum};
        for (unsigned int i = 0; i < GetArraySize(kInst, id); ++i) {
            const VariableValue entry = Scr_EvalVariable(kInst, FindArrayVariable(kInst, id, static_cast<int>(i)));
            out.push_back(Scr_GetEntityIdRef(kInst, entry.u.pointerValue).entnum);
            // Releases the reference that came with the evaluated value, after the node number has
            // been read from it.
            Scr_RemoveRefToValue(kInst, &entry);
        }
        return out;
    }
    // Spawns one block as the map's spawning does (the node is not joined to others).
    static void SpawnBlock(const std::string &text, int rotate)
    {
        const char *saved = G_GetEntityParsePoint();
        G_SetEntityParsePoint(text.c_str());
        SpawnVar spawnVar{};
        EXPECT_TRUE(G_ParseSpawnVars(&spawnVar));
        // Put back before the spawn, because VP_SpawnNode may leave by a drop error and the global
        // parse point would then still point into this block's text.
        G_SetEntityParsePoint(saved);
        VP_SpawnNode(&spawnVar, rotate, 0);
    }
};

TEST_F(VehiclePathTest, MapSpeedsAreMilesPerHourAndANegativeOneIsNoSpeed)
{
    const int count = s_numNodes;
    SpawnBlock(EntityText().Entity("info_vehicle_node").Key("targetname", "x").Key("speed", "10").Text(), 0);
    SpawnBlock(EntityText().Entity("info_vehicle_node").Key("targetname", "y").Key("speed", "-5").Text(), 1);
    ASSERT_EQ(count + 2, s_numNodes);
    const vehicle_node_t &fast = s_nodes[count];
    const vehicle_node_t &unset = s_nodes[count + 1];
    // 10 mph is 10 * 17.6 = 176 inches a second; the -5 below is kept as written, without
    // conversion and without VNODE_HAS_SPEED.
    EXPECT_FLOAT_EQ(176.0f, fast.speed);
    EXPECT_NE(0, fast.spawnflags & VNODE_HAS_SPEED);
    EXPECT_EQ(-5.0f, unset.speed);
    EXPECT_EQ(0, unset.spawnflags & VNODE_HAS_SPEED);
    EXPECT_NE(0, unset.spawnflags & VNODE_ROTATE);
    EXPECT_EQ(VNODE_ANGLES_UNSET, unset.angles[1]);
}

TEST_F(VehiclePathTest, SpawningRefusesTheTwoThousandAndFirstNodeAndAChainNodeWithoutAName)
{
    const int16_t count = s_numNodes;
    // Pretends the table is full instead of spawning 2000 nodes. The real count comes back
    // afterwards, and again after the next refused spawn, whatever that one did to it.
    s_numNodes = VEHICLE_NODE_COUNT;
    EXPECT_EQ("\x15Hit max vehicle path node count [2000]\n",
              DropErrorOf([] { SpawnBlock(EntityText().Entity("info_vehicle_node").Text(), 0); }));
    s_numNodes = count;
    const std::string unnamed = DropErrorOf(
        [] { SpawnBlock(EntityText().Entity("info_vehicle_node").Key("origin", "1 2 3").Text(), 0); });
    EXPECT_EQ("\x15Vehicle spline path node( 1.000000, 2.000000, 3.000000 ) found with no name\n", unnamed);
    s_numNodes = count;
    EXPECT_EQ("", DropErrorOf([] {
                  SpawnBlock(EntityText().Entity("info_vehicle_node").Key("spawnflags", "2").Text(), 0);
              })) << "a graph node needs no name";
}

// A graph with more links than the table holds: the table fills up, and every graph node past
// that point still gets its defaults and no links left over from the last build.
TEST_F(VehiclePathTest, AFullLinkTableLeavesTheRemainingGraphNodesWithoutStaleLinks)
{
    const int16_t count = s_numNodes;
    const unsigned int name = SL_GetString("dense_graph", 0);
    constexpr int kDense = 60; // each links to every other one twice: far past the table
    for (int i = 0; i < kDense; ++i) {
        vehicle_node_t &node = s_nodes[count + i];
        node = vehicle_node_t{};
        node.targetname = static_cast<uint16_t>(name);
        // The name is also the target, so the nodes all point at one another: 2 * 59 = 118 links
        // for a node and 7080 wanted in total.
        node.target = static_cast<uint16_t>(name);
        node.spawnflags = VNODE_GRAPH;
        // -1 marks the values as unset, which lets the build put in its defaults, checked below as
        // 1760 and 200.
        node.speed = node.radius = node.lookahead = -1.0f;
        node.origin[0] = static_cast<float>(i) * 10.0f;
        node.link.graph.firstLink = 1;
        node.link.graph.numLinks = 7; // the last build's
    }
    s_numNodes = static_cast<int16_t>(count + kDense);
    VP_BuildNodeLinks();
    // The full table stops one short of its size, so one entry stays out of use.
    EXPECT_EQ(s_numVehicleNodeLinks, VEHICLE_NODE_LINK_COUNT - 1);
    EXPECT_EQ(s_nodes[count].link.graph.numLinks, 2 * (kDense - 1));
    // The links ran out before the last node's turn, so its seeded 7 must have become 0.
    const vehicle_node_t &last = s_nodes[count + kDense - 1];
    EXPECT_EQ(last.link.graph.numLinks, 0);
    EXPECT_FLOAT_EQ(last.speed, 1760.0f);
    EXPECT_FLOAT_EQ(last.radius, 200.0f);
    int linked = 0;
    // A sum above the number of links made would mean that some node still claims old ones.
    for (int i = 0; i < kDense; ++i)
        linked += s_nodes[count + i].link.graph.numLinks;
    EXPECT_LE(linked, VEHICLE_NODE_LINK_COUNT - 1) << "no node names links it does not own";
    // Cuts the dense nodes off and rebuilds, so that the link table fits the map's nodes again.
    // The nodes were given the name without references of their own, so it is released last.
    s_numNodes = count;
    VP_BuildNodeLinks();
    SL_RemoveRefToString(name);
}

TEST_F(VehiclePathTest, GetVehicleNodeFindsByStringFieldsOnly)
{
    // Function returns the script error's text and leaves the value in m_result. The second
    // argument is the key: a known field that holds no string is an error, an unknown one gives
    // undefined.
    EXPECT_EQ("", Function("getvehiclenode", {S("a"), S("targetname")}));
    EXPECT_EQ(std::vector<int>{Node("a")}, ResultNodes());
    EXPECT_EQ("key is not internally a string", Function("getvehiclenode", {S("10"), S("speed")}));
    EXPECT_EQ("", Function("getvehiclenode", {S("a"), S("nosuchkey")}));
    EXPECT_EQ(VAR_UNDEFINED, m_result.type);
    // Two matches are an error here; getvehiclenodearray returns them both.
    EXPECT_EQ("GetVehicleNode used with more than one node", Function("getvehiclenode", {S("twin"), S("targetname")}));
    EXPECT_EQ("", Function("getvehiclenodearray", {S("twin"), S("targetname")}));
    const std::vector<int> twins = ResultNodes();
    ASSERT_EQ(2u, twins.size());
    EXPECT_LT(twins[0], twins[1]) << "in index order";
    EXPECT_EQ("", Function("getallvehiclenodes", {}));
    EXPECT_EQ(static_cast<size_t>(s_numNodes), ResultNodes().size());
}

TEST_F(VehiclePathTest, SetVehicleNodeEnabledWorksOnGraphNodesOnly)
{
    // g2 was spawned with spawnflags 2 and so has the graph flag; "a" is a chain node and is
    // refused.
    const int g2 = Node("g2");
    EXPECT_EQ("", Function("setvehiclenodeenabled", {N(g2), I(0)}));
    EXPECT_NE(0, s_nodes[g2].spawnflags & VNODE_DISABLED);
    EXPECT_EQ("", Function("setvehiclenodeenabled", {N(g2), I(1)}));
    EXPECT_EQ(0, s_nodes[g2].spawnflags & VNODE_DISABLED);
    EXPECT_EQ("SetVehicleNodeEnabled must be called on a vehicle path node with the path node flag enabled",
              Function("setvehiclenodeenabled", {N(Node("a")), I(0)}));
}

TEST_F(VehiclePathTest, UnsetValuesComeFromTheNeighboursByDistance)
{
    // "b" is 100 units after "a" and 200 before "c", so it takes 176 + 176 * 100 / 300, about
    // 234.7.
    EXPECT_NEAR(176.0f + (352.0f - 176.0f) / 3.0f, s_nodes[Node("b")].speed, 1e-3f);
    EXPECT_FLOAT_EQ(100.0f, s_nodes[Node("a")].length);
    EXPECT_FLOAT_EQ(200.0f, s_nodes[Node("b")].length);
    EXPECT_EQ(Node("b"), s_nodes[Node("a")].link.splineNode.nextIdx);
    EXPECT_EQ(Node("a"), s_nodes[Node("b")].link.splineNode.prevIdx);
    // The rotate node between yaws 170 and -170 turns across 180, not through 0.
    EXPECT_FLOAT_EQ(180.0f, std::fabs(s_nodes[Node("r1")].angles[1]));
}

// A chain node with neither neighbour is warned about and points along x with no length.
TEST_F(VehiclePathTest, AnIsolatedChainNodeIsWarnedAboutWhenTheChainsAreJoined)
{
    // Must exist before the reconnect, whose warnings it collects.
    EnginePrintCapture prints;
    EXPECT_EQ("", Function("reconnectvehiclenodes", {}));
    EXPECT_TRUE(prints.Saw("^3Vehicle spline node without next or prev nodes (  0.00,100.00,  0.00)"));
    EXPECT_FALSE(prints.Saw("nodes (  0.00,  0.00,  0.00)")) << "a chain's first node has a next node";
    const vehicle_node_t &twin = s_nodes[Node("twin")];
    EXPECT_EQ(1.0f, twin.dir[0]);
    EXPECT_EQ(0.0f, twin.length);
}

TEST_F(VehiclePathTest, RoutesRunOverTheGraphAndOneSharedNodeNeedsNoRoute)
{
    vehicle_pathpos_t pos;
    VP_InitPathPos(&pos);
    const vec3_t start = {10.0f, 5000.0f, 0.0f};
    const vec3_t near = {50.0f, 5010.0f, 0.0f};
    // Both points lie by the first graph node, so the call succeeds without making a route and
    // customPath is -1.
    EXPECT_EQ(1, VP_FindGraphPathToGoal(start, near, &pos));
    EXPECT_EQ(-1, pos.customPath);
    // 100 units past g3, inside its default radius of 200.
    const vec3_t far = {4100.0f, 5000.0f, 0.0f};
    ASSERT_EQ(1, VP_FindGraphPathToGoal(start, far, &pos));
    const vehicle_custom_path_t *route = VP_GetCustomPath(pos.customPath);
    ASSERT_NE(nullptr, route);
    // The goal lies within g3's radius: the route ends at g2.
    EXPECT_EQ(Node("g2"), route->nodes[1]);
    EXPECT_EQ(-1, route->nodes[2]);
    // On a route nodeIdx counts places in the route; VP_PathPosNode turns it into a node of the
    // table.
    EXPECT_EQ(0, pos.nodeIdx);
    // At 88 units a step the 2000 units take about 22.7 steps; the 400 bounds the loop if the end
    // is never reached.
    int steps = 0;
    for (; steps < 400 && !pos.endReached; ++steps)
        VP_UpdatePathPos(&pos);
    EXPECT_TRUE(pos.endReached) << "the route runs out at g2";
    EXPECT_EQ(Node("g2"), VP_PathPosNode(&pos));
    EXPECT_NEAR(2000.0f / (1760.0f * 0.05f), static_cast<float>(steps), 3.0f) << "at the graph's default speed";
    // Gives up the route, after which pos no longer leads to one.
    VP_ClearPathPos(&pos);
    EXPECT_EQ(nullptr, VP_GetCustomPath(pos.customPath));
}

TEST_F(VehiclePathTest, TravelTimeIsAWholeNumberOfStepsAndNeverZero)
{
    // 100 units at 200 a second would take 0.5 s, or 10 steps of 0.05 s; the bounds below leave
    // room around that.
    s_nodes[Node("t0")].speed = 200.0f;
    s_nodes[Node("t1")].speed = 200.0f;
    EXPECT_EQ("", Function("gettimefromvehiclenodetonode", {N(Node("t0")), N(Node("t1"))}));
    ASSERT_EQ(VAR_FLOAT, m_result.type);
    const float t = m_result.u.floatValue;
    EXPECT_GT(t, 0.0f);
    // std::remainder measures to the nearest multiple, so a time rounded just under one still
    // comes out near 0, where fmod would give almost 0.05.
    EXPECT_NEAR(0.0f, std::remainder(t, 0.05f), 1e-4f);
    EXPECT_LE(t, 1.0f);
}

TEST_F(VehiclePathTest, ASwitchTurnsOnlyTheVehicleThatSetIt)
{
    vehicle_pathpos_t switched, plain;
    VP_InitPathPos(&switched);
    VP_InitPathPos(&plain);
    VP_StartPathPos(&switched, Node("sA"));
    VP_StartPathPos(&plain, Node("sA"));
    // The switch belongs to this position and not to the node table, which the other position
    // reads too.
    VP_SetSwitchNode(&switched, Node("sA"), Node("sC"));
    // At 8.8 units a step the 100 units to sB take about 12 steps and the 223.6 to sC about 26, so
    // 40 is enough for either way.
    for (int i = 0; i < 40 && switched.nodeIdx == Node("sA"); ++i)
        VP_UpdatePathPos(&switched);
    for (int i = 0; i < 40 && plain.nodeIdx == Node("sA"); ++i)
        VP_UpdatePathPos(&plain);
    EXPECT_EQ(Node("sC"), switched.nodeIdx);
    EXPECT_EQ(Node("sB"), plain.nodeIdx);
    EXPECT_EQ(Node("sB"), s_nodes[Node("sA")].link.splineNode.nextIdx) << "the table keeps its own next node";
    VP_ReleasePathPosPaths(&switched);
}

TEST_F(VehiclePathTest, ASplinePassesItsNodesAndEndsWithHalfASecondLeft)
{
    vehicle_pathpos_t pos;
    VP_InitPathPos(&pos);
    VP_StartPathPos(&pos, Node("p0"));
    ASSERT_EQ(1, pos.splineMode);
    EXPECT_FLOAT_EQ(1000.0f, pos.splineLength);
    EXPECT_NEAR(1000.0f / 176.0f, pos.splineTime, 0.1f);
    // Sets the parameter by hand and evaluates without a step, to look at the curve at the node
    // itself.
    pos.splineT = s_nodes[Node("p1")].splineParam;
    VP_EvaluateSpline(&pos);
    EXPECT_NEAR(500.0f, pos.origin[0], 1e-2f) << "a tension of 0.5 passes through the node";
    EXPECT_EQ(Node("p1"), pos.nodeIdx) << "the node's parameter starts its own segment";
    EXPECT_EQ(0.0f, pos.frac);
    pos.splineT = 1.0f;
    EXPECT_EQ(Node("p1"), VP_FindSplineSegment(&pos)) << "the end lies on the last segment";
    pos.splineT = 0.25f;
    EXPECT_EQ(Node("p0"), VP_FindSplineSegment(&pos)) << "and the walk goes back";
    // A fresh start, because splineT was moved by hand above.
    VP_StartPathPos(&pos, Node("p0"));
    float leftBefore = 0.0f;
    for (int i = 0; i < 400 && !pos.endReached; ++i) {
        // The travel time left before this update. The update that ends the path must begin with
        // more than 0.5 s left and finish with no more than that, so an end called too early or
        // too late would show.
        leftBefore = (1.0f - pos.splineT) * pos.splineLength / pos.speed;
        VP_UpdatePathPos(&pos);
    }
    ASSERT_TRUE(pos.endReached);
    EXPECT_LE((1.0f - pos.splineT) * pos.splineLength / pos.speed, 0.5f + 1e-4f);
    EXPECT_GT(leftBefore, 0.5f);
}

// The look-ahead 1.3 s along a spline brings the position back but keeps the speed it reached
// there: with a faster node ahead the step leaves the speed above the node's own.
TEST_F(VehiclePathTest, TheSplineLookAheadLeavesTheSpeedOfThePointAhead)
{
    const float saved[2] = {s_nodes[Node("p1")].speed, s_nodes[Node("p2")].speed};
    s_nodes[Node("p1")].speed = 352.0f;
    s_nodes[Node("p2")].speed = 352.0f;
    vehicle_pathpos_t pos;
    VP_InitPathPos(&pos);
    VP_StartPathPos(&pos, Node("p0"));
    // 1.3 s at 176 is about 229 units, 0.46 of the 500-unit first segment, where a speed going
    // from 176 to 352 is about 257; hence the limits of 200 units and 220 below. The position
    // itself moves one step, about 8.8 units.
    VP_UpdatePathPos(&pos);
    s_nodes[Node("p1")].speed = saved[0];
    s_nodes[Node("p2")].speed = saved[1];
    EXPECT_LT(pos.origin[0], 20.0f) << "the position stays near the start";
    EXPECT_GT(pos.lookaheadPoint[0], 200.0f);
    EXPECT_GT(pos.speed, 220.0f) << "the node speed of the point ahead, not the 176 at the start";
    EXPECT_LT(pos.speed, 352.0f);
}

// The path the dvar names is drawn with an orientation marker every two seconds of travel: a
// triangle of 80 units pointing along the path with a fin standing on its base.
TEST_F(VehiclePathTest, ADrawnPathShowsItsOrientationEveryTwoSeconds)
{
    // Picks the markers out of the drawn lines by their colour, full red and green without blue.
    const auto markerLines = [] {
        std::vector<TestDebugLine> out;
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            const TestDebugLine &line = TestDebug_Lines()[i];
            if (line.color[0] == 1.0f && line.color[1] == 1.0f && line.color[2] == 0.0f)
                out.push_back(line);
        }
        return out;
    };
    struct Case {
        const char *name;
        int markers;
    };
    // 2000 units at 8.8 a step; the spline's 1000 at the same speed.
    for (const Case &c : {Case{"l0", 5}, Case{"p0", 2}}) {
        // A marker falls on each 40th step. 2000 / 8.8 is about 227 steps, giving 40, 80, 120, 160
        // and 200; the spline ends half a second early, near step 104, giving 40 and 80.
        Dvar_SetFromStringByName("g_vehicleDrawPath", c.name);
        TestDebug_ClearLines();
        VP_DebugDrawFrame();
        const std::vector<TestDebugLine> lines = markerLines();
        // Five lines to a marker: the three sides of the triangle and then two for the fin, so
        // lines[3] is the fin's first.
        ASSERT_EQ(5u * c.markers, lines.size()) << c.name;
        const TestDebugLine &side = lines[0];
        EXPECT_NEAR(80.0f, side.start[0] - side.end[0], 0.5f) << "the tip leads by 80 units";
        EXPECT_NEAR(40.0f, side.end[1] - side.start[1], 0.5f);
        // The tip is 40 units ahead of the marker's centre, so taking 40 off gives the position,
        // near 352 after 2 seconds.
        EXPECT_NEAR(40 * 0.05f * 176.0f, side.start[0] - 40.0f, 20.0f) << "the first marker after 40 steps";
        const TestDebugLine &fin = lines[3];
        EXPECT_NEAR(40.0f, fin.end[2] - fin.start[2], 1e-3f) << "the fin stands 40 units high";
    }
    Dvar_SetFromStringByName("g_vehicleDrawPath", "");
}

TEST_F(VehiclePathTest, TheEditorCreatesAndDeletesNodesAndHeightLocksAreNotDoubled)
{
    const int16_t count = s_numNodes;
    // 0x51 is the id; the delete below is a copy of this command and so finds the same node.
    VelmoorCommand add = {VELMOOR_CMD_ADD, 0x51, {}};
    std::snprintf(add.text, sizeof(add.text), "%s",
                  "{\n\"classname\" \"info_vehicle_node_rotate\"\n\"targetname\" \"live\"\n\"origin\" \"5 6 7\"\n}\n");
    Velmoor_ProcessCommand(&add);
    ASSERT_EQ(count + 1, s_numNodes);
    const int live = Node("live");
    EXPECT_EQ(count, live);
    EXPECT_NE(0, s_nodes[live].spawnflags & VNODE_ROTATE);
    EXPECT_EQ(&s_nodes[live], VP_GetLiveUpdateSelection());
    VelmoorCommand del = add;
    del.kind = VELMOOR_CMD_DELETE;
    Velmoor_ProcessCommand(&del);
    // Deleting blanks the slot and does not close the gap, so the indices of other nodes stay
    // good.
    EXPECT_EQ(-1, s_nodes[count].index) << "the slot stays";
    EXPECT_EQ(0, s_nodes[count].targetname);
    EXPECT_EQ(-1, Node("live"));
    EXPECT_EQ(nullptr, VP_GetLiveUpdateSelection());

    const std::string lock = EntityText().Entity("heli_height_lock").Key("model", "*1").Key("origin", "0 0 10")
                                 .Key("targetname", "roof").Text();
    for (int i = 0; i < 2; ++i) {
        const char *saved = G_GetEntityParsePoint();
        G_SetEntityParsePoint(lock.c_str());
        SpawnVar spawnVar{};
        ASSERT_TRUE(G_ParseSpawnVars(&spawnVar));
        G_SetEntityParsePoint(saved);
        // The second round spawns the same block again and must not add a second patch.
        SP_heli_height_lock(&spawnVar);
    }
    EXPECT_EQ(1, num_heli_height_lock_patches) << "one brush model, one patch";
    // A model the map does not have locks nothing.
    const std::string missing = EntityText().Entity("heli_height_lock").Key("model", "*999").Key("origin", "0 0 10")
                                    .Text();
    const char *saved = G_GetEntityParsePoint();
    G_SetEntityParsePoint(missing.c_str());
    SpawnVar spawnVar{};
    ASSERT_TRUE(G_ParseSpawnVars(&spawnVar));
    G_SetEntityParsePoint(saved);
    EXPECT_EQ(-1, SP_heli_height_lock(&spawnVar));
    EXPECT_EQ(1, num_heli_height_lock_patches);
    EXPECT_EQ("", Function("setheliheightpatchenabled", {S("roof"), I(0)}));
    EXPECT_EQ(0, heli_height_lock_patches[0].enabled);
}

// What the editor changed is kept for the next map restart: an add with its later update as one
// add, a delete on its own; a command that found no node keeps nothing.
TEST_F(VehiclePathTest, TheEditorsNodeChangesAreKeptForTheNextMapRestart)
{
    // The saved list is global, so it is emptied before and after, to keep other commands out of
    // the counts.
    Velmoor_ClearSavedCommands();
    const auto command = [](int kind, int id, const char *text) {
        VelmoorCommand c = {kind, id, {}};
        std::snprintf(c.text, sizeof(c.text), "%s", text);
        Velmoor_ProcessCommand(&c);
    };
    const char *added = "{\n\"classname\" \"info_vehicle_node\"\n\"targetname\" \"kept\"\n\"origin\" \"1 2 3\"\n}\n";
    const char *moved = "{\n\"classname\" \"info_vehicle_node\"\n\"targetname\" \"kept\"\n\"origin\" \"9 2 3\"\n}\n";
    command(VELMOOR_CMD_ADD, 0x61, added);
    command(VELMOOR_CMD_UPDATE_FOUND, 0x61, moved);
    EXPECT_EQ(9.0f, s_nodes[Node("kept")].origin[0]);
    // The text names the same node, but id 0x62 was never added: the lookup goes by id, so this
    // select and delete save nothing.
    command(VELMOOR_CMD_SELECT, 0x62, moved);
    command(VELMOOR_CMD_DELETE, 0x62, moved);
    int count = 0;
    const VelmoorCommand *saved = Velmoor_GetSavedCommands(&count);
    ASSERT_EQ(1, count) << "nothing for the unknown node";
    EXPECT_EQ(VELMOOR_CMD_ADD, saved[0].kind);
    EXPECT_STREQ(moved, saved[0].text);
    command(VELMOOR_CMD_DELETE, 0x61, moved);
    saved = Velmoor_GetSavedCommands(&count);
    // The delete is saved behind the add and does not cancel it.
    ASSERT_EQ(2, count);
    EXPECT_EQ(VELMOOR_CMD_DELETE, saved[1].kind);
    Velmoor_ClearSavedCommands();
}

TEST_F(VehiclePathTest, ATrackRecordsItsPathAndWallsBothEdges)
{
    EXPECT_EQ("", Function("createtrack", {N(Node("a"))}));
    int count = 0;
    const vehicle_track_record_t *track = VP_GetTrack(&count);
    ASSERT_GE(count, 3);
    EXPECT_FLOAT_EQ(0.0f, track[0].point[0]) << "from the node";
    EXPECT_GT(track[count - 1].point[0], 250.0f) << "to the chain's end";
    // A box of 1000 units each way about the origin, which takes in the whole 300-unit chain. The
    // array of 64 has room for the walls of up to 34 records.
    gjk_user_obb_query_t query = {{-1000.0f, -1000.0f, -1000.0f}, {1000.0f, 1000.0f, 1000.0f}, {0.0f, 0.0f, 0.0f}};
    gjk_base_t *walls[64];
    Phys_Lock();
    const int found = gjk_user_obbs_query(&query, walls, 64);
    Phys_Unlock();
    EXPECT_EQ(2 * (count - 2), found) << "two walls for each record after the first but the last";
}

// The track's edges are translucent debug quads in the renderer's global polygon set, which a
// new track empties first; the dedicated server gives that set no room, so they are dropped.
TEST_F(VehiclePathTest, ATrackDrawsEachEdgeSegmentAsAQuadOfTheGlobalPolygonSet)
{
    int offered = 0, stored = 0;
    R_GetGlobalDebugPolygonCounts(&offered, &stored);
    EXPECT_EQ("", Function("createtrack", {N(Node("a"))}));
    int count = 0;
    const vehicle_track_record_t *track = VP_GetTrack(&count);
    // One quad for each wall: 5 records would give 6.
    const int edges = 2 * (count - 2);
    int offeredAfter = 0, storedAfter = 0;
    R_GetGlobalDebugPolygonCounts(&offeredAfter, &storedAfter);
    EXPECT_EQ(edges, offeredAfter - offered);
    EXPECT_EQ(stored, storedAfter);
    EXPECT_EQ(0, R_GetGlobalDebugPolygons()->polyCount);

    // A renderer that draws gives the set room; the dedicated server's none comes back after.
    struct Room {
        Room() { R_SetDebugPolygonLimits(DEBUG_POLY_LIMIT, DEBUG_POLY_VERT_LIMIT); }
        // The destructor puts the limits back even when an ASSERT leaves the test early.
        ~Room() { R_SetDebugPolygonLimits(0, 0); }
    } room;
    // Run twice so that a set that was not emptied would hold twice the quads.
    for (int twice = 0; twice < 2; ++twice)
        EXPECT_EQ("", Function("createtrack", {N(Node("a"))}));
    const DebugPolySet *set = R_GetGlobalDebugPolygons();
    ASSERT_EQ(edges, set->polyCount) << "the second track replaced the first";
    const GfxDebugPoly &first = set->polys[0];
    EXPECT_EQ(4, first.vertCount);
    EXPECT_EQ(0.25f, first.faceColor[3]);
    EXPECT_EQ(1.0f, first.faceColor[1]);
    const vec3_t *quad = set->verts + first.firstVert;
    // The corners run along the ground from record 0 to record 1 and come back along the top, on
    // side 0 of the track.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(track[0].ground[0][k], quad[0][k]);
        EXPECT_EQ(track[1].ground[0][k], quad[1][k]);
    }
    EXPECT_EQ(track[1].ground[0][2] + 40.0f, quad[2][2]) << "the top 40 units above the ground";
    EXPECT_EQ(track[0].ground[0][2] + 40.0f, quad[3][2]);
}

TEST_F(VehiclePathTest, SavedRoutePoolsRefuseABadIndexAndAShortFile)
{
    struct Case {
        std::vector<int32_t> words;
        bool ok;
        bool short_;
    };
    // The words list AI route slots up to a -1 and then custom route slots up to a -1, so {-1, -1}
    // is a state without routes.
    const Case cases[] = {
        {{-1, -1}, true, false},
        {{40}, false, false},
        {{-1, 32}, false, false},
        {{-1, 3}, false, true}, // the custom path's bytes are missing
        {{0}, false, true},
    };
    for (const Case &c : cases) {
        // A memory file's first word is its segment's length.
        std::vector<uint8_t> bytes(4 + c.words.size() * 4);
        std::memcpy(bytes.data() + 4, c.words.data(), bytes.size() - 4);
        static MemoryFile memFile;
        MemFile_InitForReading(&memFile, static_cast<int>(bytes.size()), bytes.data(), false);
        // A bad slot number makes the load return false; a file that ends too soon raises a drop
        // error instead, and ok then keeps this false.
        bool ok = false;
        const std::string error = DropErrorOf([&] { ok = VP_LoadPathsState(&memFile); });
        EXPECT_EQ(c.ok, ok) << c.words.size();
        EXPECT_EQ(c.short_, !error.empty()) << error;
    }
    VP_ResetLinksAndRoutes();
}

// A stored route may name only the nodes and links this level has, and a stored AI route no more
// points than a path holds.
TEST_F(VehiclePathTest, SavedRoutesNamingWhatTheLevelLacksAreRefused)
{
    // Laid out as one saved AI route: the path and then the number of its owner.
    struct AiSlot {
        path_t path;
        int32_t owner;
    };
    const auto load = [this](const std::vector<uint8_t> &records) {
        std::vector<uint8_t> bytes(4);
        bytes.insert(bytes.end(), records.begin(), records.end());
        static MemoryFile memFile;
        MemFile_InitForReading(&memFile, static_cast<int>(bytes.size()), bytes.data(), false);
        bool ok = false;
        // A refused record gives false without a drop error, so the text is checked here for every
        // load.
        EXPECT_EQ("", DropErrorOf([&] { ok = VP_LoadPathsState(&memFile); }));
        return ok;
    };
    const auto word = [](std::vector<uint8_t> &out, int32_t w) {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(&w);
        out.insert(out.end(), p, p + 4);
    };
    // A whole saved state with one route in custom slot 0. Filling with 0xFF makes the node and
    // link entries -1, so the route has one node and whatever link is passed.
    const auto customRecord = [&](int16_t node, int16_t link) {
        vehicle_custom_path_t route;
        std::memset(&route, 0xFF, sizeof(route));
        route.nodes[0] = node;
        route.links[0] = link;
        route.inUse = 1;
        std::vector<uint8_t> out;
        word(out, -1); // no AI routes
        word(out, 0);
        const uint8_t *p = reinterpret_cast<const uint8_t *>(&route);
        out.insert(out.end(), p, p + sizeof(route));
        word(out, -1);
        return out;
    };
    EXPECT_TRUE(load(customRecord(0, -1)));
    EXPECT_EQ(0, VP_GetCustomPath(0)->nodes[0]);
    // Valid nodes run from 0 to s_numNodes - 1, so this is the first one past them.
    EXPECT_FALSE(load(customRecord(s_numNodes, -1))) << "a node past the table";
    EXPECT_FALSE(load(customRecord(0, static_cast<int16_t>(s_numVehicleNodeLinks + 1)))) << "a link never made";
    AiSlot ai = {};
    ai.owner = 1023;
    // One over the limit, in a stream that is otherwise complete, so the length is what gets
    // refused.
    ai.path.wPathLen = PATH_MAX_POINTS + 1;
    std::vector<uint8_t> records;
    word(records, 0);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&ai);
    records.insert(records.end(), p, p + sizeof(ai));
    word(records, -1);
    word(records, -1);
    EXPECT_FALSE(load(records)) << "more points than a path holds";
    VP_ResetLinksAndRoutes();
}

} // namespace
