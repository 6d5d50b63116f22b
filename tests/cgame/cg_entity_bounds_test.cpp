// A client entity's box unpacked from the solid value the server packed when it linked the
// entity, and the boxes, contents and tree entries of entities with a model instance.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_entity_record.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_dobj.h"
#include "support/engine_test_env.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_vector.h"
#include "xanim/dobj_utils.h"
#include "xanim/xanim_test_support.h"

namespace {

// Checks how an entity's box is derived, first from the packed solid value alone and then from a
// model instance. The table-driven tests fill a bare entity on the stack and compare the unpacked
// local and world boxes with worked numbers. The fixture further down builds a two-bone model,
// attaches an instance to one entity and links it, so that the box, the collision tree entry, the
// contents and the bone lookup can be read back. Its engine state must come up in order and is
// taken down after each test.
struct SolidCase {
    const char *name;
    int eType;
    uint32_t solid;
    float mins[3];
    float maxs[3];
};

// A box packed from (-16, -16, 0)..(16, 16, 72) as x 16, down 1, up 104; a vehicle of radius 20
// centred 10 up as x 20, centre 138.
const SolidCase kCases[] = {
    {"character", ET_PLAYER, 16u | 1u << 8 | 104u << 16, {-15, -15, 1}, {15, 15, 71}},
    {"general", ET_GENERAL, 16u | 1u << 8 | 104u << 16, {-15, -15, 1}, {15, 15, 71}},
    {"vehicle", ET_VEHICLE, 20u | 138u << 8 | 1u << 16, {-20, -20, -10}, {20, 20, 30}},
    {"helicopter", ET_HELICOPTER, 20u | 138u << 8 | 1u << 16, {-20, -20, -10}, {20, 20, 30}},
    {"vehicle corpse", ET_VEHICLE_CORPSE, 1u | 1u << 8 | 1u << 16, {-1, -1, -128}, {1, 1, -126}},
    {"brush model the map lacks", ET_GENERAL, CG_SOLID_BMODEL, {0, 0, 0}, {0, 0, 0}},
    {"general 0x00302010", ET_GENERAL, 0x00302010u, {-15, -15, -30}, {15, 15, 15}},
    {"vehicle 0x00302010", ET_VEHICLE, 0x00302010u, {-16, -16, -112}, {16, 16, -80}},
};

// Characters and general entities give x - 1 sideways, 2 - down for the bottom and up - 33 for the
// top: 0x00302010 holds 16, 32 and 48, so the box is 15 wide each way, from -30 to 15. Vehicles
// use the first byte as a radius around a centre of the second byte - 128: the same value gives 32
// - 128 = -96, so -112 to -80, and the third byte plays no part.
TEST(CgEntityBounds, TheSolidValueUnpacksByEntityType)
{
    // The brush model row expects an empty box because submodel 3 does not exist, which holds only
    // while no map is loaded.
    ASSERT_EQ(cm.numSubModels, 0u) << "no map loaded";
    for (const SolidCase &c : kCases) {
        centity_t cent = {};
        cent.nextState.eType = static_cast<int16_t>(c.eType);
        cent.nextState.solid = static_cast<int32_t>(c.solid);
        cent.nextState.index = 3;
        vec3_t mins, maxs;
        // The world box outputs are optional, so null is passed where only the local box matters.
        CG_GetEntityLocalBounds(&cent, mins, maxs, nullptr, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(mins[i], c.mins[i]) << c.name << " " << i;
            EXPECT_EQ(maxs[i], c.maxs[i]) << c.name << " " << i;
        }
    }
}

// The world box holds the local box turned by the pose angles at the pose origin.
TEST(CgEntityBounds, TheWorldBoxEnclosesTheTurnedLocalBox)
{
    centity_t cent = {};
    cent.nextState.eType = ET_GENERAL;
    cent.nextState.solid = static_cast<int32_t>(16u | 1u << 8 | 104u << 16);
    Vec3Set(cent.pose.origin, 100.0f, -50.0f, 8.0f);
    Vec3Set(cent.pose.angles, 0.0f, 45.0f, 0.0f);
    vec3_t mins, maxs, absMins, absMaxs;
    CG_GetEntityLocalBounds(&cent, mins, maxs, absMins, absMaxs);
    // At a yaw of 45 degrees the corner of the 15 by 15 square points along an axis, so the box
    // reaches 15 * sqrt(2), about 21.2, to each side. Yaw leaves the height alone: 8 + 1 = 9 and 8
    // + 71 = 79.
    const float reach = 15.0f * 1.41421356f;
    EXPECT_NEAR(absMins[0], 100.0f - reach, 1e-3f);
    EXPECT_NEAR(absMaxs[0], 100.0f + reach, 1e-3f);
    EXPECT_NEAR(absMins[1], -50.0f - reach, 1e-3f);
    EXPECT_NEAR(absMaxs[1], -50.0f + reach, 1e-3f);
    EXPECT_NEAR(absMins[2], 9.0f, 1e-4f);
    EXPECT_NEAR(absMaxs[2], 79.0f, 1e-4f);
}

} // namespace

// Entities with a model instance: their boxes by kind, their contents and their tree entries.

namespace {

constexpr int kEntity = 20;

// Owns one entity with an instance of a two-bone model. The instance must be freed before the DObj
// system shuts down, and the client records go after both. The skeleton memory has no explicit
// release: it ends with the fixture object, after TearDown has run.
class CgEntityDObjBoundsTest : public XAnimTest {
protected:
    InMemoryModel model{2, "cg_bounds_model"};
    std::vector<DObjModel> models;
    centity_t *cent = nullptr;
    std::optional<SkelMemoryScope> skelMemory;

    void SetUp() override
    {
        XAnimTest::SetUp();
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        skelMemory.emplace();
        CG_ClearEntityCollWorld(0);
        Com_InitDObj();
        model.NameBones({"tag_origin", "j_head"});
        // No collision level of detail and no collision map: only characters collide.
        model.Get()->collLod = -1;
        models.assign(1, {});
        models[0].model = model.Get();
        // A failed assertion here makes gtest skip the test body but still run TearDown, so the
        // teardown has to cope with an entity that has no instance.
        ASSERT_NE(Com_ClientDObjCreate(models.data(), 1, nullptr, kEntity, 0), nullptr);
        cent = CG_GetEntity(0, kEntity);
        cent->nextState.number = kEntity;
        Vec3Set(cent->pose.origin, 10.0f, 20.0f, 30.0f);
    }
    void TearDown() override
    {
        Com_SafeClientDObjFree(kEntity, 0);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        model.ReleaseNames();
        XAnimTest::TearDown();
    }
};

} // namespace

// Links the same entity once per kind and compares its world box with the origin plus either a
// fixed box or the bone bounds. A player at height 30, for example, spans 30 - 10 = 20 to 30 + 72
// = 102.
TEST_F(CgEntityDObjBoundsTest, InstancesAreBoxedByKindAndFiledUnlessTheyCannotCollide)
{
    vec3_t boneMins, boneMaxs;
    DObjGetBounds(Com_GetClientDObj(kEntity, 0), boneMins, boneMaxs);
    struct Case {
        const char *name;
        int eType;
        bool ragdoll;
        int species;
        vec3_t mins, maxs; // relative to the origin; all zero: the bone bounds
        bool filed;
    } cases[] = {
        {"ragdolling player", ET_PLAYER, true, 0, {-54, -54, -32}, {54, 54, 72}, true},
        {"player", ET_PLAYER, false, 0, {-36, -36, -10}, {36, 36, 72}, true},
        {"actor corpse", ET_ACTOR_CORPSE, false, 0, {-36, -36, -10}, {36, 36, 72}, true},
        {"dog", ET_ACTOR, false, 1, {}, {}, true},
        {"model without collision", ET_GENERAL, false, 0, {}, {}, false},
    };
    for (const Case &c : cases) {
        // Emptying the tree first keeps an entry filed by the previous row from passing as this
        // row's.
        CG_ClearEntityCollWorld(0);
        cent->nextState.eType = static_cast<int16_t>(c.eType);
        cent->pose.isRagdoll = c.ragdoll;
        cent->nextState.lerp.u.actor.species = c.species;
        CG_LinkEntity(0, kEntity);
        // An all-zero mins marks a row that expects the bone bounds, so a fixed box in this table
        // needs a non-zero mins.
        const bool bones = Vec3LengthSq(c.mins) == 0.0f;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(cent->pose.absMin[i], cent->pose.origin[i] + (bones ? boneMins[i] : c.mins[i]))
                << c.name << i;
            EXPECT_FLOAT_EQ(cent->pose.absMax[i], cent->pose.origin[i] + (bones ? boneMaxs[i] : c.maxs[i]))
                << c.name << i;
        }
        EXPECT_EQ(CG_GetCollNode(0, kEntity)->sector != 0, c.filed) << c.name;
    }
    // Without collision the entity keeps whatever entry it had, through links and unlinks.
    const vec3_t mins = {0, 0, 0}, maxs = {1, 1, 1};
    // The last row left a general entity that linking does not file, so the entry is put in
    // directly. Link and unlink both pass it by; only after the type becomes a player does an
    // unlink remove it.
    CG_LinkEntityColl(0, kEntity, mins, maxs);
    CG_LinkEntity(0, kEntity);
    CG_UnlinkEntity(0, kEntity);
    EXPECT_NE(CG_GetCollNode(0, kEntity)->sector, 0);
    cent->nextState.eType = ET_PLAYER;
    CG_UnlinkEntity(0, kEntity);
    EXPECT_EQ(CG_GetCollNode(0, kEntity)->sector, 0);
}

// With an instance, the type's bits are added to those of the models; without one, the type alone
// decides. A player corpse, for instance, goes from 0x2000000 to 0x1, while a living player keeps
// the same bits either way.
TEST_F(CgEntityDObjBoundsTest, ContentsComeFromTheInstanceAndTheType)
{
    const DObj *obj = Com_GetClientDObj(kEntity, 0);
    const int models = DObjGetContents(obj);
    struct Case {
        int eType;
        int withInstance;
        int withoutInstance;
    } cases[] = {
        {ET_PLAYER, 0x2000000, 0x2000000},     {ET_PLAYER_CORPSE, 0x2000000, 0x1},
        {ET_VEHICLE, 0x800000, 0x1},           {ET_ACTOR, 0x8000, 0x8000},
        {ET_ACTOR_CORPSE, 0x8000, 0x4000000}, {ET_GENERAL, 0, 0x1},
    };
    for (const Case &c : cases) {
        cent->nextState.eType = static_cast<int16_t>(c.eType);
        // The same solid value in each row leaves the type as the only difference.
        cent->nextState.solid = 1;
        EXPECT_EQ(CG_GetDObjEntityContents(cent, obj), models | c.withInstance) << c.eType;
        EXPECT_EQ(CG_GetEntityContents(cent), c.withoutInstance) << c.eType;
    }
}

TEST_F(CgEntityDObjBoundsTest, BoneInfoNamesTheBoneAtItsWorldPlace)
{
    // The bone lookup takes no client number, so the client has to be chosen before the first
    // call.
    CG_SetCollTreeLocalClient(0);
    vec3_t origin, axis[3];
    const char *name = nullptr;
    ASSERT_EQ(CG_GetEntityBoneInfo(kEntity, 1, origin, axis, &name), 1);
    EXPECT_STREQ(name, "j_head");
    EXPECT_EQ(CG_GetEntityBoneInfo(kEntity, 0, origin, axis, &name), 1);
    EXPECT_EQ(origin[1], 20.0f);
    // The model has bones 0 and 1, so index 2 is the first one out of range. The next entity has
    // no instance and fails even for bone 0.
    EXPECT_EQ(CG_GetEntityBoneInfo(kEntity, 2, origin, axis, &name), 0);
    EXPECT_EQ(CG_GetEntityBoneInfo(kEntity + 1, 0, origin, axis, &name), 0);
}
