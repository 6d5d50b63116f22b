// The constraint and rope entities of a map as the dynamic entities load: their fields, the
// slots of the dynents they name, their ends in the named entities' frames, and rope lengths.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_constraints.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/cm_local.h"
#include "support/bsp_writer.h"

namespace {

std::string Block(const std::string &pairs)
{
    return "{\n" + pairs + "}\n";
}

// Key and value go in as they stand, so a quote mark inside a value would end it early. The
// closing newline lets pairs be joined with plain +, and puts the brace that Block adds on its own
// line.
std::string Pair(const char *key, const std::string &value)
{
    return std::string("\"") + key + "\" \"" + value + "\"\n";
}

// A crate brush dynent.
std::string Crate(const char *targetname, const char *origin = "0 0 0", const char *angles = "0 0 0")
{
    return Block(Pair("classname", "dyn_brushmodel") + Pair("model", "*1") + Pair("targetname", targetname) +
                 Pair("origin", origin) + Pair("angles", angles));
}

class DynEntConstraintsTest : public ::testing::Test {
protected:
    // Puts the worldspawn block ahead of the given entities. A test may call it repeatedly: the
    // previous map's scope ends before the next one begins, so references taken from Brush or
    // Constraint must not be kept across a call.
    void Load(const std::string &entities)
    {
        BspMapBuilder map = BspMapBuilder::Room();
        map.entities = Block(Pair("classname", "worldspawn")) + entities;
        m_scope.reset();
        m_scope.emplace();
        m_scope->LoadMap(map.Write());
    }
    static const DynEntityDef *Brush(int id) { return DynEnt_GetEntityDef(id, DYNENT_DRAW_BRUSH); }
    // Indexes the loaded map's array with no range check, so the tests assert cm.numConstraints
    // first.
    static const DynEntityConstraint &Constraint(int index) { return cm.constraints[index]; }

    std::optional<BspLoadScope> m_scope;
};

TEST_F(DynEntConstraintsTest, TimeoutsPastTheMillisecondRangeAreHeldAtItsBounds)
{
    const struct {
        const char *text;
        // The text is in seconds: 0.25 gives 250. 1e9 seconds would be 1e12 milliseconds, beyond
        // int32_t. The bound is 2147483520 and not 2147483647 because it is 2^31 - 128, the
        // largest float below 2^31.
        int32_t msec;
    } cases[] = {{"1e9", 2147483520}, {"-1e9", -2147483520}, {"0.25", 250}};
    for (const auto &c : cases) {
        Load(Crate("crate") + Block(Pair("classname", "dyn_hingeconstraint") + Pair("target", "crate") +
                                    Pair("timeout", c.text)));
        ASSERT_EQ(1u, cm.numConstraints) << c.text;
        EXPECT_EQ(c.msec, Constraint(0).timeout) << c.text;
    }
}

TEST_F(DynEntConstraintsTest, ConstraintsFillTheSlotsOfTheDynentsTheyNameInTheirOrder)
{
    std::string constraints;
    // 0 names the crate at both ends and takes two slots; 1 to 4 name it once; 4 finds no slot.
    constraints += Block(Pair("classname", "dyn_pointconstraint") + Pair("target", "crate") +
                         Pair("target2", "crate") + Pair("origin", "10 20 0"));
    for (int i = 1; i <= 4; ++i)
        constraints += Block(Pair("classname", "dyn_hingeconstraint") + Pair("target", "crate") +
                             Pair("origin", "10 20 0") + Pair("min_angle", "-30") + Pair("max_angle", "45") +
                             Pair("timeout", "1.5") + Pair("health", "50") + Pair("damp", "0.25"));
    // Both crates use one brush model, so they keep their text order: "crate" is brush 0 and
    // "other" is brush 1.
    Load(Crate("crate", "10 0 0", "0 90 0") + Crate("other") + constraints);
    ASSERT_EQ(5u, cm.numConstraints);
    const DynEntityDef *crate = Brush(0);
    // The slots hold constraint indices. Constraint 0 takes the first two of the four, 1 and 2
    // take the rest, and nothing is left for 3 and 4.
    EXPECT_EQ(0, crate->physConstraints[0]);
    EXPECT_EQ(0, crate->physConstraints[1]);
    EXPECT_EQ(1, crate->physConstraints[2]);
    EXPECT_EQ(2, crate->physConstraints[3]);
    // No constraint names this crate, so its slots keep the empty mark.
    EXPECT_EQ(DYNENT_CONSTRAINT_EMPTY, Brush(1)->physConstraints[0]);

    // Both ends of 0 are the crate by its absolute id, anchored in its turned frame.
    const DynEntityConstraint &point = Constraint(0);
    EXPECT_EQ(CONSTRAINT_POINT, point.type);
    EXPECT_EQ(DYNENT_CONSTRAINT_END_DYNENT, point.targetKind1);
    EXPECT_EQ(DYNENT_CONSTRAINT_END_DYNENT, point.targetKind2);
    // Brushes are numbered after the model slots in the absolute ids, so this is not the brush id
    // 0 used to look the crate up.
    EXPECT_EQ(DynEnt_GetAbsId(crate), point.targetIndex1);
    EXPECT_EQ(DynEnt_GetAbsId(crate), point.targetIndex2);
    // The anchor (10, 20, 0) less the crate's origin (10, 0, 0) is (0, 20, 0). With 90 degrees of
    // yaw the crate's own x axis points along world y, so in its frame the anchor is (20, 0, 0),
    // give or take rounding.
    EXPECT_NEAR(20.0f, point.pos[0], 1e-4f);
    EXPECT_NEAR(0.0f, point.pos[1], 1e-4f);
    EXPECT_EQ(crate->targetname, point.targetEnt1);

    const DynEntityConstraint &hinge = Constraint(1);
    EXPECT_EQ(CONSTRAINT_HINGE, hinge.type);
    EXPECT_EQ(-30.0f, hinge.minAngle);
    EXPECT_EQ(45.0f, hinge.maxAngle);
    EXPECT_EQ(1500, hinge.timeout);
    EXPECT_EQ(50, hinge.minHealth);
    EXPECT_EQ(0.25f, hinge.damp);
    EXPECT_EQ(-1, hinge.ropeIndex);
    // Once its four slots are used the crate links no further constraint.
    EXPECT_EQ(DYNENT_CONSTRAINT_END_DYNENT, Constraint(2).targetKind1);
    // Finding no free slot does not end the load: the constraint stays, with its end on the world.
    EXPECT_EQ(DYNENT_CONSTRAINT_END_WORLD, Constraint(3).targetKind1);
    EXPECT_EQ(DYNENT_CONSTRAINT_END_WORLD, Constraint(4).targetKind1);
}

TEST_F(DynEntConstraintsTest, RopesHangBetweenInfoNullsOrFromScriptModelsAndTakeTheirLengths)
{
    const std::string nulls = Block(Pair("classname", "info_null") + Pair("targetname", "a") + Pair("origin", "0 0 100")) +
                              Block(Pair("classname", "info_null") + Pair("targetname", "b") + Pair("origin", "30 40 100"));
    const std::string ropes =
        // Between the two info_nulls: 50 long, then scaled.
        Block(Pair("classname", "rope") + Pair("target", "a") + Pair("target2", "b") + Pair("length_scale", "2") +
              Pair("width", "3") + Pair("spawnflags", "1")) +
        // Both ends at one point: 100 before its scale.
        Block(Pair("classname", "rope") + Pair("origin", "5 5 5") + Pair("length_scale", "0.5")) +
        // From a script model down to an info_null: the length between the lamp's anchor and it.
        Block(Pair("classname", "rope") + Pair("target", "lamp") + Pair("target2", "a") + Pair("origin", "0 0 64")) +
        Block(Pair("classname", "dyn_lightconstraint") + Pair("target2", "7"));
    const std::string lamp = Block(Pair("classname", "script_model") + Pair("targetname", "lamp") +
                                   Pair("origin", "0 0 80"));
    // The lamp comes after the rope that names it, so targets must resolve whatever the order of
    // the text.
    Load(nulls + ropes + lamp);
    // Ropes and the light share one array in text order: ropes at 0 to 2, the light at 3.
    ASSERT_EQ(4u, cm.numConstraints);
    const DynEntityConstraint &hung = Constraint(0);
    EXPECT_EQ(CONSTRAINT_ROPE, hung.type);
    EXPECT_EQ(DYNENT_CONSTRAINT_END_WORLD, hung.targetKind1);
    EXPECT_EQ(30.0f, hung.pos2[0]);
    EXPECT_EQ(100.0f, hung.pos[2]);
    // The ends differ by (30, 40, 0), which is 50 long, and the length scale of 2 makes it 100.
    EXPECT_FLOAT_EQ(100.0f, hung.distance);
    // A rope keeps its width in minAngle.
    EXPECT_EQ(3.0f, hung.minAngle);
    EXPECT_EQ(1u, hung.flags & 1);
    EXPECT_FLOAT_EQ(50.0f, Constraint(1).distance);

    const DynEntityConstraint &fromLamp = Constraint(2);
    EXPECT_EQ(DYNENT_CONSTRAINT_END_SCRIPT, fromLamp.targetKind1);
    // The rope's origin at z = 64 is stored relative to the lamp at z = 80, hence -16, while the
    // info_null end stays in world coordinates.
    EXPECT_EQ(-16.0f, fromLamp.pos[2]);
    EXPECT_EQ(100.0f, fromLamp.pos2[2]);
    // Measured in world space from z = 64 to z = 100. Mixing the lamp-relative -16 with the world
    // end would give 116.
    EXPECT_FLOAT_EQ(36.0f, fromLamp.distance);

    EXPECT_EQ(CONSTRAINT_LIGHT, Constraint(3).type);
    // For a light, target2 is read as a number and not looked up as a name.
    EXPECT_EQ(7, Constraint(3).targetIndex2);
    EXPECT_EQ(-1, Constraint(3).centityNum[0]);
    // Three ropes from the text plus the 32 spare slots; the light adds none.
    EXPECT_EQ(3u + 32u, cm.ropeCount);
    EXPECT_NE(nullptr, cm.ropes);
}

} // namespace
