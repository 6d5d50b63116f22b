// Attachments and light methods: the slot limit, slot shifting, the index checks and the light
// ranges.
#include <bit>
#include <map>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "xanim/dobj.h"
#include "game/g_misc.h"
#include "game/g_scr_attach.h"
#include "game/g_scr_const.h"
#include "game/g_scr_entity_team.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/com_bsp.h"
#include "support/game_test_model.h"

namespace {

// Calls attachment and light script methods on one spawned entity and checks their errors, their
// results and the entity state they leave. Call yields the error text, while Returned also takes
// the result off the script stack. Attach makes a named model on first use and keeps it in
// m_models until the test data is released. Tests that need a model instance call
// UseModelInstances first, which replaces g_empty until ReleaseTestData puts it back. The light
// tests build on the same helpers and add one compiled light whose values bound what a script may
// set.
class AttachMethodTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_ent = G_Spawn();
    }

    std::string Call(void (*method)(scr_entref_t), const std::vector<VariableValue> &args)
    {
        const scr_entref_t ref{static_cast<uint16_t>(m_ent->s.number), 0, 0};
        return AsNative(args, [&] { method(ref); });
    }
    // What the method returned: its int, or its text for a string.
    struct Result {
        int value = 0;
        std::string text;
    };
    Result Returned(void (*method)(scr_entref_t), const std::vector<VariableValue> &args)
    {
        const scr_entref_t ref{static_cast<uint16_t>(m_ent->s.number), 0, 0};
        scrVmPub_t &vm = gScrVmPub[kServer];
        // The stack top before the call. Exactly one value above it means that the method returned
        // something; otherwise the result stays 0 with empty text.
        VariableValue *base = vm.top;
        Result result;
        EXPECT_EQ("", AsNative(args, [&] {
            method(ref);
            if (vm.top == base + 1) {
                result.value = vm.top->u.intValue;
                if (vm.top->type == VAR_STRING)
                    result.text = Text(*vm.top);
                // The text is copied first, because dropping the reference may free the string.
                // The value is then popped and the count zeroed, so the stack is as it was before.
                Scr_RemoveRefToValue(kServer, vm.top);
                --vm.top;
                vm.inparamcount = 0;
            }
        }));
        return result;
    }
    void ReleaseTestData() override
    {
        m_models.clear();
        // Runs just for tests that used model instances. The strings are shut down while g_empty
        // still holds the test's own string, and the saved one comes back after that.
        if (m_dobjStrings) {
            DObj_ShutdownStrings();
            g_empty = m_savedEmpty;
        }
    }
    // Model instances intern their empty duplicate-parts string in the test's string pool.
    void UseModelInstances()
    {
        m_savedEmpty = g_empty;
        g_empty = 0;
        DObj_InitStrings();
        m_dobjStrings = true;
    }

    // Models get their indices while the level starts.
    std::string Attach(const std::string &model, const char *tag, int ignoreCollision = 0)
    {
        // One model per name, so attaching the same name again uses the same model.
        if (!m_models.count(model))
            m_models[model] = std::make_unique<GameTestModel>(model.c_str());
        level.initializing = 1;
        const std::string error = Call(ScrCmd_Attach, {Str(model.c_str()), Str(tag), Int(ignoreCollision)});
        level.initializing = 0;
        return error;
    }

    game_entity_t *m_ent = nullptr;
    std::map<std::string, std::unique_ptr<GameTestModel>> m_models;
    bool m_dobjStrings = false;
    unsigned int m_savedEmpty = 0;
};

TEST_F(AttachMethodTest, NineteenSlotsAndATwentiethFails)
{
    for (int i = 0; i < ATTACHMENT_SLOT_COUNT; ++i)
        ASSERT_EQ("", Attach("model" + std::to_string(i), "tag_origin")) << i;
    // The loop filled slots 0 to 18 with model0 to model18, so this is the twentieth. Index 19 in
    // the check below is likewise the first one out of range.
    EXPECT_EQ("failed to attach model 'model19' to tag 'tag_origin'", Attach("model19", "tag_origin"));
    EXPECT_EQ(ATTACHMENT_SLOT_COUNT, Returned(ScrCmd_GetAttachSize, {}).value);
    EXPECT_EQ("bad index", Call(ScrCmd_GetAttachModelName, {Int(19)}));
    // Attaching a model twice to a tag detaches it and raises.
    EXPECT_EQ("model 'model3' already attached to tag 'tag_origin'", Attach("model3", "tag_origin"));
    EXPECT_EQ(ATTACHMENT_SLOT_COUNT - 1, Returned(ScrCmd_GetAttachSize, {}).value);
}

TEST_F(AttachMethodTest, RemovingSlotZeroShiftsTheRestWithTheirCollisionBits)
{
    ASSERT_EQ("", Attach("a", "tag_a"));
    ASSERT_EQ("", Attach("b", "tag_b", 1));
    ASSERT_EQ("", Attach("c", "tag_c"));
    // The model was attached as "a" and is found as "A", so the name's case does not matter.
    ASSERT_EQ("", Call(ScrCmd_Detach, {Str("A"), Str("tag_a")}));
    EXPECT_EQ(2, Returned(ScrCmd_GetAttachSize, {}).value);
    EXPECT_EQ("b", Returned(ScrCmd_GetAttachModelName, {Int(0)}).text);
    EXPECT_EQ("tag_c", Returned(ScrCmd_GetAttachTagName, {Int(1)}).text);
    // Before the detach, slots 0 to 2 had the ignore settings 0, 1, 0. Now b and c are in slots 0
    // and 1 with 1 and 0, so each setting moved down with its model.
    EXPECT_EQ(1, Returned(ScrCmd_GetAttachIgnoreCollision, {Int(0)}).value);
    EXPECT_EQ(0, Returned(ScrCmd_GetAttachIgnoreCollision, {Int(1)}).value);
    CmdPrintCapture printed;
    // A failed detach also prints the attachments that remain.
    EXPECT_EQ("failed to detach model 'a' from tag 'tag_a'", Call(ScrCmd_Detach, {Str("a"), Str("tag_a")}));
    EXPECT_NE(std::string::npos, printed.Text().find("model: 'b', tag: 'tag_b'\n"));
    // Attachments do not count as a model: hiding a part needs the entity's own.
    EXPECT_EQ("entity has no model", Call(ScrCmd_HidePart, {Str("tag_a")}));
    EXPECT_EQ("This function only supports player entities.", Call(ScrCmd_AttachShieldModel, {Str("c")}));
    EXPECT_EQ("This function only supports player entities.", Call(ScrCmd_RefreshShieldAttachment, {}));
}

TEST_F(AttachMethodTest, HiddenPartsSetTheirBoneBitMostSignificantFirst)
{
    UseModelInstances();
    m_models[GameTestModel::kName] = std::make_unique<GameTestModel>();
    level.initializing = 1;
    G_EntitySetModelIndex(m_ent, GameTestModel::kName);
    level.initializing = 0;
    // Builds the instance from the index just set; the tag lookup in the calls below needs its
    // bones.
    G_UpdateEntityDObj(m_ent);
    ASSERT_EQ("", Call(ScrCmd_HidePart, {Str("tag_upper")}));
    // Bone 0 owns the top bit, so bone 1 is 0x80000000 >> 1 = 0x40000000.
    EXPECT_EQ(0x40000000u, static_cast<uint32_t>(m_ent->s.partBits[0])); // bone 1
    EXPECT_EQ("cannot find part 'tag_missing' in entity model", Call(ScrCmd_HidePart, {Str("tag_missing")}));
    // A tag that is no string never reaches the model; a long one is cut in the error text.
    EXPECT_EQ("cannot cast undefined to string", Call(ScrCmd_HidePart, {Undefined()}));
    EXPECT_EQ("cannot cast undefined to string", Call(ScrCmd_GetTagOrigin, {Undefined()}));
    const std::string tag(4096, 't');
    const std::string cut = Call(ScrCmd_HidePart, {Str(tag.c_str())});
    // The message stops one short of the buffer size, which leaves room for the terminator, and
    // its beginning survives the cut.
    EXPECT_EQ(cut.size(), static_cast<size_t>(SCR_ERROR_MESSAGE_SIZE - 1));
    EXPECT_EQ(cut.rfind("cannot find part 'ttt", 0), 0u);
    ASSERT_EQ("", Call(ScrCmd_ShowPart, {Str("tag_upper")}));
    EXPECT_EQ(0u, static_cast<uint32_t>(m_ent->s.partBits[0]));
    // The instance goes before ReleaseTestData shuts down the strings it relies on.
    G_FreeEntityDObj(m_ent);
}

// Stands in for a compiled map with a single light, held by the fixture and selected by the
// entity's index 0. Tests change m_light directly, and the commands see it because comWorld points
// at it.
class LightMethodTest : public AttachMethodTest {
protected:
    void SetUp() override
    {
        AttachMethodTest::SetUp();
        m_saved = comWorld;
        m_light.radius = 200.0f;
        // The field of view is the full angle, but the cosine is taken of half of it: 120 degrees
        // gives cos 60 = 0.5. The inner 20 below is likewise a cone of 40 degrees.
        m_light.coneCosOuter = std::cos(60.0f * static_cast<float>(M_PI) / 180.0f); // 120 degrees
        m_light.coneCosInner = std::cos(20.0f * static_cast<float>(M_PI) / 180.0f);
        comWorld.primaryLights = &m_light;
        comWorld.primaryLightCount = 1;
        m_ent->s.eType = ET_PRIMARY_LIGHT;
        m_ent->s.index = 0;
    }
    void TearDown() override
    {
        comWorld = m_saved;
        AttachMethodTest::TearDown();
    }
    // The entity state keeps these floats as raw words, so the bits are reinterpreted, not
    // converted.
    float Word(int word) { return std::bit_cast<float>(m_ent->s.lerp.u.anonymous.data[word]); }

    ComWorld m_saved{};
    ComPrimaryLight m_light{};
};

TEST_F(LightMethodTest, ExponentAndColourKeepEachOther)
{
    EXPECT_EQ("exponent must be in the range from 0 to 100", Call(ScrCmd_SetLightExponent, {Int(101)}));
    ASSERT_EQ("", Call(ScrCmd_SetLightColor, {Vec(kServer, 1.0f, 0.5f, 2.0f)}));
    ASSERT_EQ("", Call(ScrCmd_SetLightExponent, {Int(100)}));
    EXPECT_EQ(100, Returned(ScrCmd_GetLightExponent, {}).value);
    // The exponent 100 is the top byte, 0x64. The 0.5 becomes 0x80, as 127.5 rounds up to 128, and
    // the 2.0 is capped at 0xFF.
    EXPECT_EQ(0x64FF80FFu, static_cast<uint32_t>(m_ent->s.lerp.u.anonymous.data[PRIMARY_LIGHT_COLOR_WORD]));
    // Setting black must rewrite the three colour bytes alone; a write of the whole word would
    // lose the exponent.
    ASSERT_EQ("", Call(ScrCmd_SetLightColor, {Vec(kServer, 0.0f, 0.0f, 0.0f)}));
    EXPECT_EQ(100, Returned(ScrCmd_GetLightExponent, {}).value);
    m_ent->s.eType = ET_GENERAL;
    EXPECT_EQ(0u, Call(ScrCmd_GetLightExponent, {}).find("Function can only be called on a 'light' entity"));
}

TEST_F(LightMethodTest, RadiusAndIntensityRanges)
{
    EXPECT_EQ("radius must be less than the bsp radius (200)", Call(ScrCmd_SetLightRadius, {Float(200.01f)}));
    // A small overshoot is taken as rounding error and clamped: 200.0005 is stored as exactly 200,
    // while 200.01 above is an error. The lower limits work alike, where -0.0005 becomes 0 and
    // -0.01 fails.
    ASSERT_EQ("", Call(ScrCmd_SetLightRadius, {Float(200.0005f)}));
    EXPECT_EQ(200.0f, Word(PRIMARY_LIGHT_RADIUS_WORD));
    EXPECT_EQ("radius must be >= 0", Call(ScrCmd_SetLightRadius, {Float(-0.01f)}));
    ASSERT_EQ("", Call(ScrCmd_SetLightIntensity, {Float(-0.0005f)}));
    EXPECT_EQ(0.0f, Word(PRIMARY_LIGHT_INTENSITY_WORD));
    EXPECT_EQ("intensity must be >= 0", Call(ScrCmd_SetLightIntensity, {Float(-0.01f)}));
}

TEST_F(LightMethodTest, ConeRangesAndTheInnerConeStaysInsideTheOuter)
{
    m_light.coneCosOuter = std::cos(68.0f * static_cast<float>(M_PI) / 180.0f); // compiled at 136
    // The map's own cone is 136 degrees here, so it does not get in the way and the general upper
    // limit of 136 can be tried right at its edge.
    EXPECT_EQ("", Call(ScrCmd_SetLightFovRange, {Float(136.0f)}));
    EXPECT_EQ("outer fov must be in the range of 1 to 136", Call(ScrCmd_SetLightFovRange, {Float(136.001f)}));
    EXPECT_EQ("inner fov must be in the range of 0 to outer fov",
              Call(ScrCmd_SetLightFovRange, {Float(60.0f), Float(61.0f)}));
    // The compiled inner cone (40 degrees) is wider than a new outer cone of 10 degrees.
    ASSERT_EQ("", Call(ScrCmd_SetLightFovRange, {Float(10.0f)}));
    // A wider cone has the smaller cosine. The new outer is cos 5, about 0.9962, and the compiled
    // inner is cos 20, about 0.9397, which would lie outside it. The inner is therefore stored as
    // outer + 0.001, about 0.9972.
    const float outer = Word(PRIMARY_LIGHT_COS_OUTER_WORD);
    const float inner = Word(PRIMARY_LIGHT_COS_INNER_WORD);
    EXPECT_NEAR(std::cos(5.0f * static_cast<float>(M_PI) / 180.0f), outer, 1e-6f);
    EXPECT_GT(inner, outer);
    EXPECT_LE(inner, 1.0f);
    EXPECT_EQ(outer + 0.001f, inner);
    // Without an inner angle the inner cone reaches out to the new outer edge, however narrow
    // the map's was; one just inside the edge stays.
    struct Case {
        float outerFov;
        float compiledInner;
        float expected; // the stored inner cosine, below 0 for outer + 0.001
    };
    const float narrowOuter = std::cos(50.0f * static_cast<float>(M_PI) / 180.0f);
    // The new outer cosine is cos 50, about 0.6428. The first inner, 0.9397, is much narrower and
    // is pulled out to 0.6438. The second, 0.6433, lies between the edge and that value and stays.
    // The third, 0.1, is wider than the outer cone and also becomes 0.6438.
    for (const Case &c : {Case{100.0f, std::cos(20.0f * static_cast<float>(M_PI) / 180.0f), -1.0f},
                          Case{100.0f, narrowOuter + 0.0005f, narrowOuter + 0.0005f},
                          Case{100.0f, 0.1f, -1.0f}}) {
        m_light.coneCosInner = c.compiledInner;
        ASSERT_EQ("", Call(ScrCmd_SetLightFovRange, {Float(c.outerFov)}));
        const float newOuter = Word(PRIMARY_LIGHT_COS_OUTER_WORD);
        EXPECT_EQ(c.expected < 0.0f ? newOuter + 0.001f : c.expected, Word(PRIMARY_LIGHT_COS_INNER_WORD))
            << c.compiledInner;
    }
    // The compiled cone is now 60 degrees. A request for 90 passes the general range of 1 to 136
    // and fails on the map's own limit, which has its own message.
    m_light.coneCosOuter = std::cos(30.0f * static_cast<float>(M_PI) / 180.0f);
    EXPECT_EQ("outer fov cannot be larger than the fov when the map was compiled",
              Call(ScrCmd_SetLightFovRange, {Float(90.0f)}));
}

} // namespace
