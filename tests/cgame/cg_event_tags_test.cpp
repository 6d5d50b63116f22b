// The events' tag and bone look-ups go through the entity's client model instance and its pose;
// without an instance, a tag or a valid entity they find nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "EffectsCore/fx_effectdef.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/print_mark.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim_test_support.h"

namespace {

// The number after this one is used as well, as an entity without a model instance, so both must
// stay below CG_MAX_ENTITIES.
constexpr int kEntity = 300;

// Each test starts with one entity that has a three-bone model instance and a known pose. The
// harness and the skeleton memory are optionals so that SetUp and TearDown choose when they are
// built and destroyed, not the order of the members.
class CgEventTagsTest : public XAnimTest {
protected:
    InMemoryModel model{3, "cg_event_tags_model"};
    // Kept as a member because the weapon sound test creates the instance a second time from the
    // same list.
    std::vector<DObjModel> models;
    std::optional<CgHarness> harness;
    std::optional<SkelMemoryScope> skelMemory;

    void SetUp() override
    {
        // The client game's records first: the animation tests count the strings they leave.
        harness.emplace();
        XAnimTest::SetUp();
        Com_InitDObj();
        // The order gives the bone indices: tag_origin is 0, j_head 1 and tag_flash 2, which the
        // bone look-up expects.
        model.NameBones({"tag_origin", "j_head", "tag_flash"});
        models.push_back({});
        models[0].model = model.Get();
        ASSERT_NE(Com_ClientDObjCreate(models.data(), 1, nullptr, kEntity, 0), nullptr);
        skelMemory.emplace();
        centity_t *cent = CG_GetEntity(0, kEntity);
        cent->nextState.number = kEntity;
        Vec3Set(cent->pose.origin, 100.0f, -20.0f, 8.0f);
        // With zero angles a bone's offset adds to the origin unrotated, so expected positions are
        // plain sums.
        Vec3Set(cent->pose.angles, 0.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        // The instance is freed before the system that holds it shuts down, and the bone names are
        // released after that. The harness was built first and goes last.
        skelMemory.reset();
        Com_SafeClientDObjFree(kEntity, 0);
        Com_ShutdownDObj();
        model.ReleaseNames();
        XAnimTest::TearDown();
        harness.reset();
    }
};

TEST_F(CgEventTagsTest, TagsAndBonesComeFromTheEntitysModelInstance)
{
    float origin[3] = {};
    // Starts as true so that the false checked below must have been written by the call.
    bool noDobj = true;
    ASSERT_TRUE(CG_GetEntityTagPosition(0, kEntity, "tag_origin", origin, &noDobj));
    EXPECT_FALSE(noDobj);
    EXPECT_FLOAT_EQ(origin[0], 100.0f);
    EXPECT_FLOAT_EQ(origin[1], -20.0f);
    EXPECT_FLOAT_EQ(origin[2], 8.0f);
    int bone = -1;
    ASSERT_TRUE(CG_GetDObjBoneIndex(0, kEntity, "tag_flash", &bone));
    EXPECT_EQ(bone, 2);
    float byId[3] = {};
    EXPECT_TRUE(CG_GetEntityTagPositionById(0, CG_GetEntity(0, kEntity), SL_FindString("tag_origin"), byId));
    EXPECT_FLOAT_EQ(byId[0], 100.0f);

    // A tag the model lacks, an empty name, an entity without an instance or out of range.
    EXPECT_FALSE(CG_GetEntityTagPosition(0, kEntity, "tag_none_such", origin, &noDobj));
    // The flag tells the two failures apart: it is false when the instance exists but lacks the
    // tag, and true when there is no instance at all.
    EXPECT_FALSE(noDobj);
    EXPECT_FALSE(CG_GetDObjBoneIndex(0, kEntity, "", &bone));
    // These are a valid entity without an instance, a number below the range and the first number
    // past its end.
    for (int entnum : {kEntity + 1, -1, static_cast<int>(CG_MAX_ENTITIES)}) {
        EXPECT_FALSE(CG_GetEntityTagPosition(0, entnum, "tag_origin", origin, &noDobj)) << entnum;
        EXPECT_TRUE(noDobj) << entnum;
        EXPECT_FALSE(CG_GetDObjBoneIndex(0, entnum, "tag_origin", &bone)) << entnum;
    }
    // The entity has an instance here, so it is the string id of 0 alone that makes the look-up
    // fail.
    EXPECT_FALSE(CG_GetEntityTagPositionById(0, CG_GetEntity(0, kEntity), 0, byId));

    // The hidden flag is the instance's; no instance is not hidden.
    EXPECT_FALSE(CG_IsEntityModelHidden(0, kEntity));
    // The flag needs no resetting, since TearDown frees the instance that carries it.
    DObjSetFlags(Com_GetClientDObj(kEntity, 0), DOBJ_FLAG_HIDDEN, true);
    EXPECT_TRUE(CG_IsEntityModelHidden(0, kEntity));
    EXPECT_FALSE(CG_IsEntityModelHidden(0, kEntity + 1));
    EXPECT_FALSE(CG_IsEntityModelHidden(0, -1));
}

} // namespace

TEST_F(CgEventTagsTest, WeaponSoundsComeFromTheFlashTagOrElseTheOrigin)
{
    // The rotation is the identity, with 32767 as the full scale of its 16-bit w. The flash tag
    // therefore sits 12 above the entity's origin: 8 + 12 = 20.
    model.Local(2, {0, 0, 0, 32767}, {0.0f, 0.0f, 12.0f});
    // SetUp already made an instance under this number, so it is freed and created again from the
    // changed model.
    Com_SafeClientDObjFree(kEntity, 0);
    ASSERT_NE(Com_ClientDObjCreate(models.data(), 1, nullptr, kEntity, 0), nullptr);
    CG_GetLocalClientGlobals(0)->time = 1000;
    float origin[3] = {};
    CG_GetSoundWeaponOrigin(0, CG_GetEntity(0, kEntity), origin);
    EXPECT_FLOAT_EQ(origin[0], 100.0f);
    EXPECT_FLOAT_EQ(origin[2], 20.0f);
    // This entity has no instance and so no flash tag, which leaves its pose origin as the answer.
    centity_t *bare = CG_GetEntity(0, kEntity + 1);
    Vec3Set(bare->pose.origin, 1.0f, 2.0f, 3.0f);
    CG_GetSoundWeaponOrigin(0, bare, origin);
    EXPECT_FLOAT_EQ(origin[2], 3.0f);
}

TEST_F(CgEventTagsTest, AMissingBoltTagIsReportedWithTheModelsOfTheInstance)
{
    // Registered only if it does not exist yet, so the look-up below finds it either way.
    if (!Dvar_FindByName("fx_debugBolt"))
        Dvar_RegisterInt("fx_debugBolt", 0, 0, 2, DVAR_NOFLAG, "");
    const dvar_t *debugBolt = Dvar_FindByName("fx_debugBolt");
    Dvar_SetIntIfChanged(debugBolt, 1);
    FxEffectDef effect{};
    effect.name = "fx_spark";
    // The mark is set just before the two calls, so the text examined holds only what is printed
    // from here on.
    PrintMark_Set();
    // The first entity has an instance, so its report lists the model names; the second has none,
    // and its report ends in "dobj" instead.
    CG_PlayBoltedEffect(0, &effect, kEntity, "tag_none_such");
    CG_PlayBoltedEffect(0, &effect, kEntity + 1, "tag_none_such");
    Dvar_SetIntIfChanged(debugBolt, 0);
    const std::string printed = PrintMark_TextSince();
    EXPECT_NE(printed.find("can't find tag_none_such for \"fx_spark\" in models cg_event_tags_model\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("can't find tag_none_such for \"fx_spark\" in dobj\n"), std::string::npos) << printed;
}
