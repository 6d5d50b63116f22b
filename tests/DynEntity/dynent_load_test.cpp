// The loader of the map's dynamic entities over the room map's crate brush model: definitions,
// counts and ids, the load order, and the limits and bad entities that end the load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "DynEntity/dynent.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_error.h"
#include "support/bsp_writer.h"

namespace {

std::string Block(const std::string &pairs)
{
    return "{\n" + pairs + "}\n";
}

std::string Brush(const char *type = "", const char *extra = "")
{
    return Block(std::string("\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n\"type\" \"") + type + "\"\n" + extra);
}

class DynEntLoadTest : public ::testing::Test {
protected:
    // The room map with the given entities after its world.
    void Load(const std::string &entities, uint32_t crateSurfaceFlags = 0)
    {
        BspMapBuilder map = BspMapBuilder::Room();
        // The room's walls and crate share its first material.
        map.materials[0].surfaceFlags = crateSurfaceFlags;
        map.entities = Block("\"classname\" \"worldspawn\"\n") + entities;
        m_scope.reset();
        m_scope.emplace();
        m_scope->LoadMap(map.Write());
    }
    // The load's drop error text, "" when it loaded.
    std::string LoadError(const std::string &entities)
    {
        try {
            Load(entities);
        } catch (const ComErrorUnwind &) {
            com_errorEntered = 0;
            return Com_GetErrorMessage();
        }
        return "";
    }

    std::optional<BspLoadScope> m_scope;
};

TEST_F(DynEntLoadTest, BrushEntitiesGetTheirDefinitionsStateListsAndIds)
{
    Load(Brush("", "\"health\" \"30\"\n\"spawnflags\" \"37\"\n\"origin\" \"1 2 3\"\n") + Brush("destruct") +
         Block("\"classname\" \"script_model\"\n"));
    EXPECT_EQ(0, cm.dynEntPlacedModelCount);
    EXPECT_EQ(DYNENT_EXTRA_MODEL_COUNT, DynEnt_GetEntityCount(DYNENT_COLL_CLIENT_MODEL));
    EXPECT_EQ(0, DynEnt_GetEntityCount(DYNENT_COLL_SERVER_MODEL));
    ASSERT_EQ(2, DynEnt_GetEntityCount(DYNENT_COLL_CLIENT_BRUSH));
    EXPECT_EQ(2, DynEnt_GetEntityCount(DYNENT_COLL_SERVER_BRUSH));
    const DynEntityDef *clutter = DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH);
    EXPECT_EQ(DYNENT_TYPE_CLUTTER, clutter->type);
    EXPECT_EQ(1, clutter->brushModel);
    EXPECT_EQ(30, clutter->health);
    EXPECT_EQ(2.0f, clutter->origin[1]);
    EXPECT_EQ(DYNENT_FLAG_BRUSH | 0x5u, clutter->flags);
    EXPECT_EQ(BSP_ROOM_CONTENTS_SOLID, clutter->contents & BSP_ROOM_CONTENTS_SOLID);
    EXPECT_EQ(DYNENT_CONSTRAINT_EMPTY, clutter->physConstraints[3]);
    // A clutter entity uses physics: it gets a generated preset.
    ASSERT_NE(nullptr, clutter->physPreset);
    EXPECT_EQ(1, clutter->physPreset->flags & 1);
    EXPECT_EQ(DYNENT_TYPE_DESTRUCT, DynEnt_GetEntityDef(1, DYNENT_DRAW_BRUSH)->type);
    EXPECT_EQ(nullptr, DynEnt_GetEntityDef(1, DYNENT_DRAW_BRUSH)->physPreset);
    // Brush ids follow the placed models and the extra slots; the model ids are the spawn slots.
    EXPECT_EQ(DYNENT_EXTRA_MODEL_COUNT + 1, DynEnt_GetAbsId(DynEnt_GetEntityDef(1, DYNENT_DRAW_BRUSH)));
    int id = -1;
    int drawType = -1;
    DynEnt_GetIdAndDrawType(DYNENT_EXTRA_MODEL_COUNT + 1, &id, &drawType);
    EXPECT_EQ(1, id);
    EXPECT_EQ(DYNENT_DRAW_BRUSH, drawType);
    EXPECT_TRUE(DynEnt_Valid(0));
    EXPECT_TRUE(DynEnt_Valid(DYNENT_EXTRA_MODEL_COUNT - 1));
    EXPECT_EQ(DYNENT_CONSTRAINT_EMPTY, DynEnt_GetEntityDef(5, DYNENT_DRAW_MODEL)->physConstraints[0]);
    EXPECT_NE(nullptr, DynEnt_GetServerEntity(1, DYNENT_DRAW_BRUSH));
    EXPECT_NE(nullptr, DynEnt_GetEntityColl(DYNENT_COLL_SERVER_BRUSH, 1));
    EXPECT_NE(nullptr, DynEnt_GetClientPose(DYNENT_EXTRA_MODEL_COUNT - 1, DYNENT_DRAW_MODEL));
}

TEST_F(DynEntLoadTest, LimitsAndBadEntitiesEndTheLoad)
{
    auto repeat = [](const std::string &block, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += block;
        return text;
    };
    const std::string point = Block("\"classname\" \"dyn_pointconstraint\"\n");
    const std::string rope = Block("\"classname\" \"rope\"\n");
    struct Case {
        std::string entities;
        std::string error;
    };
    const Case cases[] = {
        // The brushes are numbered after the 256 extra model slots: 3840 is the most whose
        // absolute ids stay below 4096.
        {repeat(Brush(), 3840), ""},
        {repeat(Brush(), 3841), "Found [3841] Dyn Entities, Max is [3840]\n"},
        {repeat(Brush(), 4095), "Found [4095] Dyn Entities, Max is [3840]\n"},
        {repeat(Brush(), 4096), "Found [4096] Dyn Entities, Max is [4095]\n"},
        {repeat(point, 510), ""},
        {repeat(point, 511), "Max number of contraints exceeded [511]\n"},
        // Every map keeps 32 rope slots beyond its own ropes, 300 at most.
        {repeat(rope, 268), ""},
        {repeat(rope, 269), "Max ropes count exceeded! 300.\n"},
        {Brush("invalid"), "Invalid Dyn Entity type [invalid]\n"},
        {Brush("crate"), "Invalid Dyn Entity type [crate]\n"},
        {Block("\"classname\" \"dyn_brushmodel\"\n\"model\" \"*7\"\n"), "Couldn't find brush model [*7] for Dyn Entity.\n"},
        {Block("\"classname\" \"dyn_brushmodel\"\n\"model\" \"*x\"\n"), "Couldn't find brush model [*x] for Dyn Entity.\n"},
        // Numbers that are not finite end the load where they enter.
        {Brush("", "\"origin\" \"inf 0 0\"\n"), "Invalid Dyn Entity placement [*1]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(c.error, LoadError(c.entities));
    }
    EXPECT_EQ("", LoadError(repeat(Brush(), 3840)));
    EXPECT_EQ(DYNENT_MAX_COUNT - 1, DynEnt_GetAbsId(DynEnt_GetEntityDef(3839, DYNENT_DRAW_BRUSH)));
    // An infinite mass for a generated preset is passed over like one not above 0.
    EXPECT_EQ("", LoadError(Brush("clutter", "\"mass\" \"inf\"\n\"friction\" \"0.5\"\n")));
    EXPECT_EQ(0.0f, DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH)->physPreset->mass);
    EXPECT_EQ(0.5f, DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH)->physPreset->friction);
    EXPECT_EQ("", LoadError(repeat(point, 510)));
    EXPECT_EQ(510u, cm.numConstraints);
    EXPECT_EQ(32u, cm.ropeCount);
}

TEST_F(DynEntLoadTest, DefinitionsSortBrushesFirstByBrushModelAndTiesKeepMapOrder)
{
    DynEntityDef a = {};
    DynEntityDef b = {};
    a.type = b.type = DYNENT_TYPE_CLUTTER;
    a.brushModel = 2;
    b.brushModel = 1;
    EXPECT_GT(DynEnt_CompareDefs(&a, &b), 0);
    EXPECT_LT(DynEnt_CompareDefs(&b, &a), 0);
    b.brushModel = 2;
    EXPECT_EQ(0, DynEnt_CompareDefs(&a, &b));
    // Two of one brush model keep the order of the text.
    Load(Brush("destruct") + Brush("clutter"));
    EXPECT_EQ(DYNENT_TYPE_DESTRUCT, DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH)->type);
    EXPECT_EQ(DYNENT_TYPE_CLUTTER, DynEnt_GetEntityDef(1, DYNENT_DRAW_BRUSH)->type);
}

TEST_F(DynEntLoadTest, ABrushEntityHasTheSurfaceTypeOfItsBrushModelsFirstBrush)
{
    constexpr int kWood = 21;
    Load(Brush("clutter"), uint32_t(kWood) << 20);
    EXPECT_EQ(kWood, DynEnt_GetSurfaceType(DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH)));
    Load(Brush("clutter"));
    EXPECT_EQ(0, DynEnt_GetSurfaceType(DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH)));
}

TEST_F(DynEntLoadTest, AMapThatCameWholeHasItsDynentsCheckedAndTheirRunTimeFieldsCleared)
{
    const std::string entities = Brush("clutter", "\"targetname\" \"box\"\n") +
                                 Block("\"classname\" \"dyn_pointconstraint\"\n\"target\" \"box\"\n");
    auto refusal = [&](const std::function<void()> &spoil) {
        Load(entities);
        spoil();
        try {
            DynEnt_ValidateLoaded();
        } catch (const ComErrorUnwind &) {
            com_errorEntered = 0;
            return std::string(Com_GetErrorMessage());
        }
        return std::string();
    };
    // What the loader builds passes, and a handle or rope left in the file starts clear.
    EXPECT_EQ("", refusal([] {
                  cm.constraints[0].handle = reinterpret_cast<void *>(0x1234);
                  cm.constraints[0].ropeIndex = 5;
              }));
    EXPECT_EQ(nullptr, cm.constraints[0].handle);
    EXPECT_EQ(-1, cm.constraints[0].ropeIndex);
    const int crate = DYNENT_EXTRA_MODEL_COUNT;
    DynEntityDef *&models = cm.dynEntDefList[DYNENT_DRAW_MODEL];
    DynEntityDef *&brushes = cm.dynEntDefList[DYNENT_DRAW_BRUSH];
    struct Case {
        std::function<void()> spoil;
        std::string error;
    };
    const std::string at = "Map dynamic entity " + std::to_string(crate) + ": ";
    const Case cases[] = {
        {[&] { brushes[0].type = 7; }, at + "bad type\n"},
        {[&] { brushes[0].brushModel = 99; }, at + "bad model\n"},
        {[&] { brushes[0].physConstraints[1] = 600; }, at + "bad constraint slot\n"},
        {[&] { brushes[0].origin[2] = NAN; }, at + "a placement that is not a number\n"},
        {[&] { brushes[0].physPreset = nullptr; }, at + "no physics preset\n"},
        {[&] { models[3].type = DYNENT_TYPE_CLUTTER; }, "Map dynamic entity 3: bad type\n"},
        {[] { cm.dynEntCount[DYNENT_COLL_SERVER_BRUSH] = 2; },
         "Map dynamic entity counts 1: the brush counts of client and server differ\n"},
        {[] { cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = 10; },
         "Map dynamic entity counts 0: the model counts do not fit the placed models\n"},
        {[] { cm.constraints[0].type = 4; }, "Map constraint 0: bad type\n"},
        {[] { cm.constraints[0].targetIndex1 = 5000; }, "Map constraint 0: bad end\n"},
        {[] { cm.constraints[0].pos2[1] = INFINITY; }, "Map constraint 0: a value that is not a number\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(c.error, refusal(c.spoil));
    }
    // A map without dynents may come without the extra slots: nothing can reach them then.
    EXPECT_EQ("", refusal([] {
                  std::memset(cm.dynEntCount, 0, sizeof(cm.dynEntCount));
                  cm.numConstraints = 0;
              }));
    EXPECT_EQ(nullptr, cm.dynEntDefList[DYNENT_DRAW_MODEL]);
}

} // namespace
