// The client script functions of the ropes and dynamic entities, found through the client builtin
// lookup and called as the client VM calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cgame/cscr_builtins.h"
#include "cgame/cscr_call_support.h"
#include "cgame/cscr_rope.h"
#include "DynEntity/dynent.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/cm_local.h"
#include "clientscript/scr_var_test_support.h"
#include "physics/phys_rope.h"
#include "support/rope_array.h"

namespace {

class CScrFunctions : public CScrCallTest {
protected:
    void SetUp() override
    {
        CScrCallTest::SetUp();
        m_ropes.emplace(4);
    }
    void TearDown() override
    {
        m_ropes.reset();
        CScrCallTest::TearDown();
    }

    // The handler the client linker finds for the name, with its bounds checked.
    static BuiltinFunction Find(const char *name, int minArgs, int maxArgs)
    {
        const std::string asked = name;
        const char *found = asked.c_str();
        int developer = -1, min = -1, max = -1;
        const BuiltinFunction handler = CScr_GetFunction(&found, &developer, &min, &max);
        EXPECT_TRUE(handler) << name;
        EXPECT_NE(found, asked.c_str()); // the table's own text
        EXPECT_STREQ(found, name);
        EXPECT_EQ(developer, 0);
        EXPECT_EQ(min, minArgs);
        EXPECT_EQ(max, maxArgs);
        return handler;
    }
    // Calls the handler with the arguments (the first on top); gives the values it returned and
    // its script error ("" when none).
    std::string Call(BuiltinFunction handler, std::vector<VariableValue> args, std::vector<VariableValue> *returned)
    {
        Result result = Run(handler, std::move(args));
        *returned = result.returned;
        return result.error;
    }

    std::optional<RopeArrayScope> m_ropes;
};

} // namespace

TEST_F(CScrFunctions, TheLookupFindsTheRopeRowsInTheirTablesByExactName)
{
    Find("ropepulse", 5, 5);
    Find("ropegetposition", 2, 2);
    const char *name = "RopePulse";
    int developer = 7, min = 7, max = 7;
    EXPECT_EQ(CScr_GetFunction(&name, &developer, &min, &max), nullptr);
    EXPECT_EQ(developer, 7); // outputs untouched
    EXPECT_EQ(CScr_GetMPFunction(&name, &developer, &min, &max), nullptr);
}

// The point along a rope hanging straight down from (0, 0, 0): its ends at 0 and 1; a fraction
// outside 0..1 or a rope number past the ropes raises a script error, a rope without particles
// gives undefined.
TEST_F(CScrFunctions, RopeGetPositionGivesThePointAtTheFraction)
{
    const vec3_t top = {0.0f, 0.0f, 0.0f};
    const vec3_t bottom = {0.0f, 0.0f, -100.0f};
    Rope_Create(0, top, bottom, 100.0f, 1.0f, 1.8f, 1.0f, 1);
    const BuiltinFunction handler = Find("ropegetposition", 2, 2);
    std::vector<VariableValue> returned;
    for (float fraction : {0.0f, 1.0f}) {
        ASSERT_EQ(Call(handler, {Int(0), Float(fraction)}, &returned), "");
        ASSERT_EQ(returned.size(), 1u);
        ASSERT_EQ(returned[0].type, VAR_VECTOR);
        EXPECT_NEAR(returned[0].u.vectorValue[2], -100.0f * fraction, 0.01f);
        Scr_RemoveRefToValue(kClient, &returned[0]);
    }
    EXPECT_EQ(Call(handler, {Int(0), Float(1.01f)}, &returned), "The fraction must be between 0 and 1");
    EXPECT_TRUE(returned.empty());
    EXPECT_EQ(Call(handler, {Int(0), Float(-0.01f)}, &returned), "The fraction must be between 0 and 1");
    EXPECT_EQ(Call(handler, {Int(0), Float(std::nanf(""))}, &returned), "float nan is not a finite number");
    EXPECT_EQ(Call(handler, {Int(4), Float(0.5f)}, &returned), "There is no rope 4");
    EXPECT_EQ(Call(handler, {Int(-1), Float(0.5f)}, &returned), "There is no rope -1");
    EXPECT_EQ(Call(handler, {Float(0.5f), Float(0.5f)}, &returned), "type float is not an int");
    EXPECT_EQ(Call(handler, {Int(0)}, &returned), "parameter 2 does not exist");

    ASSERT_EQ(Call(handler, {Int(1), Float(0.5f)}, &returned), ""); // never made
    EXPECT_TRUE(returned.empty());
}

// A pulse wakes the visible ropes near it and pushes them away; its damages are ints.
TEST_F(CScrFunctions, RopePulsePushesTheRopesNearTheOrigin)
{
    const vec3_t start = {0.0f, 0.0f, 100.0f};
    const vec3_t end = {200.0f, 0.0f, 100.0f};
    Rope_Create(0, start, end, 200.0f, 1.0f, 1.8f, 1.0f, 1);
    Rope_Settle(0);
    Rope *rope = Rope_Get(0);
    rope->m_flags |= ROPE_FLAG_ASLEEP;
    const float y = rope->particles[4].position[1];
    const float *p = rope->particles[4].position;
    const BuiltinFunction handler = Find("ropepulse", 5, 5);
    std::vector<VariableValue> returned;
    ASSERT_EQ(Call(handler, {Vec(kClient, p[0], p[1] - 10.0f, p[2]), Float(20.0f), Float(100.0f), Int(100), Int(0)},
                   &returned),
              "");
    EXPECT_TRUE(returned.empty());
    EXPECT_FALSE(rope->m_flags & ROPE_FLAG_ASLEEP);
    EXPECT_NEAR(rope->particles[4].position[1] - y, 7.5f, 0.05f);

    const float moved = rope->particles[4].position[1];
    EXPECT_EQ(Call(handler, {Vec(kClient, 0, 0, 0), Float(20.0f), Float(100.0f), Float(100.0f), Int(0)}, &returned),
              "type float is not an int");
    EXPECT_EQ(Call(handler, {Int(3), Float(20.0f), Float(100.0f), Int(100), Int(0)}, &returned),
              "type int is not a vector");
    EXPECT_FLOAT_EQ(rope->particles[4].position[1], moved);
}

// getdynentarray: the client script objects of the dynents of a targetname (models, then
// brushes), or of all of them; a name no dynent has gives an empty array.
TEST_F(CScrFunctions, GetDynEntArrayListsTheDynentsOfATargetnameOrAll)
{
    const BuiltinFunction handler = Find("getdynentarray", 0, 1);
    DynEntityDef models[2] = {};
    DynEntityDef brushes[1] = {};
    const unsigned int crate = SL_GetString("crate", 0);
    models[0].targetname = static_cast<uint16_t>(crate);
    models[1].targetname = static_cast<uint16_t>(SL_GetString("barrel", 0));
    brushes[0].targetname = static_cast<uint16_t>(crate);
    uint16_t savedCount[DYNENT_COLL_COUNT];
    DynEntityDef *savedList[DYNENT_DRAW_COUNT];
    std::memcpy(savedCount, cm.dynEntCount, sizeof(savedCount));
    std::memcpy(savedList, cm.dynEntDefList, sizeof(savedList));
    const uint16_t savedPlaced = cm.dynEntPlacedModelCount;
    cm.dynEntPlacedModelCount = 2;
    cm.dynEntCount[DynEntGetClientCollType(DYNENT_DRAW_MODEL)] = 2;
    cm.dynEntCount[DynEntGetClientCollType(DYNENT_DRAW_BRUSH)] = 1;
    cm.dynEntDefList[DYNENT_DRAW_MODEL] = models;
    cm.dynEntDefList[DYNENT_DRAW_BRUSH] = brushes;
    // The dynent class as the client's script load knows it.
    Scr_SetClassMap(kClient, 4);
    struct Case {
        std::vector<VariableValue> args;
        unsigned int size;
    };
    for (const Case &c : {Case{{}, 3u}, Case{{Str("crate")}, 2u}, Case{{Str("none of them")}, 0u}}) {
        std::vector<VariableValue> returned;
        ASSERT_EQ(Call(handler, c.args, &returned), "");
        ASSERT_EQ(returned.size(), 1u);
        ASSERT_EQ(returned[0].type, VAR_POINTER);
        EXPECT_EQ(GetArraySize(kClient, returned[0].u.pointerValue), c.size);
        Scr_RemoveRefToValue(kClient, &returned[0]);
    }
    // The dynents' script objects live until their dynents go.
    for (int absId : {DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_MODEL),
                      DynEnt_GetAbsIdFromIdAndDrawType(1, DYNENT_DRAW_MODEL),
                      DynEnt_GetAbsIdFromIdAndDrawType(0, DYNENT_DRAW_BRUSH)})
        Scr_FreeEntityNum(kClient, absId, 4);
    Scr_RemoveClassMap(kClient, 4);
    std::memcpy(cm.dynEntCount, savedCount, sizeof(savedCount));
    std::memcpy(cm.dynEntDefList, savedList, sizeof(savedList));
    cm.dynEntPlacedModelCount = savedPlaced;
    SL_RemoveRefToString(crate);
    SL_RemoveRefToString(models[1].targetname);
}
