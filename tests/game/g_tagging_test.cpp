// Entity models and links: attachments and their slots, tag positions of a model instance, and
// links of entities to parents and tags with the poses they keep.
#include <gtest/gtest.h>

#include <optional>

#include "clientscript/scr_stringlist.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_tagging.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/com_dobj.h"
#include "support/game_test_model.h"
#include "xanim/dobj.h"

namespace {

// Checks how entities carry models and hang from one another, on a started game with a small test
// model that has two tags. Entity makes the linkable entities, with the model when asked; a test
// then links or attaches them, calls G_UpdateAttachedEntity to place the child, and compares the
// result through ExpectOrigin. The model and the strings live in the test's own string pool, so
// they are made after the game's set-up and must be given back before the pool's final check. The
// model instances follow the entities' model and attachment slots.
class EntityModelTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The instances' empty duplicate-parts string, in the test's string pool.
        m_savedEmpty = g_empty;
        // The saved id belongs to the pool from before the test. Cleared first, the variable gets
        // its string from the test's pool, and ReleaseTestData puts the old id back.
        g_empty = 0;
        DObj_InitStrings();
        m_model.emplace();
        // Each SL_GetString takes a reference, which TearDown must drop.
        m_upper = SL_GetString("tag_upper", 0);
        m_origin = SL_GetString("tag_origin", 0);
    }
    void TearDown() override
    {
        // Dropped before GameTest::TearDown, which ends with the check that every string of the
        // test was released.
        SL_RemoveRefToString(m_upper);
        SL_RemoveRefToString(m_origin);
        GameTest::TearDown();
    }
    // GameTest::TearDown calls this after the game and the map are down, when no entity uses the
    // model any more, and before the string check.
    void ReleaseTestData() override
    {
        m_model.reset();
        DObj_ShutdownStrings();
        g_empty = m_savedEmpty;
    }

    // An entity that links, at origin with angles, with the test model when asked.
    static game_entity_t *Entity(float x, float y, float z, float yaw = 0.0f, bool withModel = false)
    {
        game_entity_t *ent = G_Spawn();
        ent->flags |= FL_SUPPORTS_LINKTO;
        const vec3_t origin = {x, y, z};
        const vec3_t angles = {0.0f, yaw, 0.0f};
        G_SetEntityOrigin(ent, origin);
        G_SetEntityAngles(ent, angles);
        if (withModel) {
            ent->s.eType = ET_SCRIPTMOVER;
            // Raised just while the model's name gets its index, then lowered, so the rest of the
            // test sees a level that has started.
            level.initializing = 1;
            G_EntitySetModelIndex(ent, GameTestModel::kName);
            level.initializing = 0;
            // The instance is built from the entity's model, so this has to follow the model
            // index.
            G_UpdateEntityDObj(ent);
        }
        return ent;
    }

    // Reads the origin last written to the entity. A linked child has to be updated first, or this
    // sees its place from before the parent moved.
    static void ExpectOrigin(const game_entity_t *ent, float x, float y, float z)
    {
        EXPECT_NEAR(x, ent->r.currentOrigin[0], 1e-3f);
        EXPECT_NEAR(y, ent->r.currentOrigin[1], 1e-3f);
        EXPECT_NEAR(z, ent->r.currentOrigin[2], 1e-3f);
    }

    // Optional so that it can be built after the game's start and destroyed in ReleaseTestData,
    // rather than with the fixture object, which would be after the string check.
    std::optional<GameTestModel> m_model;
    unsigned int m_savedEmpty = 0;
    unsigned int m_upper = 0;
    unsigned int m_origin = 0;
};

// The chain is c to b to a. Linking a to itself or to c would make a its own ancestor; both calls
// fail and leave a without a parent and the two good links as they were.
TEST_F(EntityModelTest, ALinkThatWouldCloseALoopFailsAndChangesNothing)
{
    game_entity_t *a = Entity(0, 0, 0);
    game_entity_t *b = Entity(10, 0, 0);
    game_entity_t *c = Entity(20, 0, 0);
    EXPECT_FALSE(G_EntIsLinked(a));
    EXPECT_FALSE(G_EntIsLinkedTo(a, b));
    ASSERT_TRUE(G_EntLinkToParent(b, a, 0));
    ASSERT_TRUE(G_EntLinkToParent(c, b, 0));
    EXPECT_FALSE(G_EntLinkToParent(a, a, 0));
    EXPECT_FALSE(G_EntLinkToParent(a, c, 0)) << "c hangs from b, which hangs from a";
    EXPECT_FALSE(G_EntIsLinked(a));
    EXPECT_TRUE(G_EntIsLinkedTo(b, a));
    EXPECT_TRUE(G_EntIsLinkedTo(c, b));
    EXPECT_EQ(b, a->tagChildren);
    EXPECT_EQ(b, G_GetLinkParent(c));
}

// The child's pose is stored relative to the parent. Seen from a parent at (100, 0, 0) with yaw
// 90, the child at (110, 20, 5) lies 20 ahead, 10 to the right and 5 up, with yaw -60; turning
// that back gives the same world pose.
TEST_F(EntityModelTest, LinkToKeepsTheChildsPoseAndItFollowsTheParent)
{
    game_entity_t *parent = Entity(100, 0, 0, 90.0f);
    game_entity_t *child = Entity(110, 20, 5, 30.0f);
    ASSERT_TRUE(G_EntLinkToParent(child, parent, 0));
    G_UpdateAttachedEntity(child);
    ExpectOrigin(child, 110, 20, 5);
    EXPECT_NEAR(30.0f, child->r.currentAngles[1], 1e-3f);
    EXPECT_EQ(1, child->s.lerp.pos.trType) << "placed every frame";
    EXPECT_TRUE(child->r.linked);

    const vec3_t moved = {150, 0, 0};
    G_SetEntityOrigin(parent, moved);
    G_UpdateAttachedEntity(child);
    // The parent moved 50 along x without turning, so the child goes from 110 to 160 and keeps the
    // rest.
    ExpectOrigin(child, 160, 20, 5);
    // The low 16 bits hold the parent's number plus one, so a link to entity 0 still differs from
    // zero.
    EXPECT_EQ(parent->s.number + 1, child->s.clientLinkInfo & 0xFFFF);

    // Read before the detach because the bit is flipped, not set; the comparison then holds
    // whatever its earlier state was.
    const int flags = child->s.lerp.eFlags;
    G_DetachEntity(child);
    EXPECT_EQ(flags ^ 2, child->s.lerp.eFlags) << "the teleport bit toggles";
    EXPECT_FALSE(G_EntIsLinked(child));
    EXPECT_FALSE(parent->tagChildren);
    EXPECT_EQ(0, child->s.lerp.pos.trType);
    // Detaching leaves the child where the link last placed it.
    ExpectOrigin(child, 160, 20, 5);
}

TEST_F(EntityModelTest, TagLinksFollowTheTagAndTheirOffset)
{
    game_entity_t *parent = Entity(0, 0, 100, 0.0f, true);
    ASSERT_TRUE(Com_GetServerDObj(parent->s.number));
    EXPECT_EQ(1, parent->s.index) << "a script mover carries its model index";

    // Filled with 7 so that an untouched vector can be told from a written one. A lookup that
    // finds the tag writes the position and returns 1; a missing tag returns 0 and writes nothing.
    vec3_t pos = {7, 7, 7};
    EXPECT_EQ(1, G_DObjGetWorldTagPos(parent, m_upper, pos));
    EXPECT_NEAR(100.0f + GameTestModel::kUpperTagHeight, pos[2], 1e-3f);
    const unsigned int missing = SL_GetString("tag_missing", 0);
    vec3_t untouched = {7, 7, 7};
    EXPECT_EQ(0, G_DObjGetWorldTagPos(parent, missing, untouched));
    EXPECT_EQ(7.0f, untouched[0]);

    game_entity_t *child = Entity(50, 50, 50);
    EXPECT_FALSE(G_AttachEntity(child, parent, missing)) << "the parent's model has no such tag";
    // Released here, after its last use, because TearDown knows just the two tags of the fixture.
    SL_RemoveRefToString(missing);
    // A zero offset puts the child on the tag itself, so it leaves (50, 50, 50) for 100 + 32 = 132
    // in height; its old pose is not kept, unlike with G_EntLinkToParent.
    const vec3_t none = {0, 0, 0};
    ASSERT_TRUE(G_AttachEntityWithOffset(child, parent, m_upper, none, none));
    G_UpdateAttachedEntity(child);
    ExpectOrigin(child, 0, 0, 132);

    const vec3_t up = {0, 0, 10};
    const vec3_t yaw = {0, 90, 0};
    // The offset replaces the former one and is measured from the tag: 132 + 10 = 142.
    EXPECT_TRUE(G_SetAttachOffset(child, up, yaw));
    G_UpdateAttachedEntity(child);
    ExpectOrigin(child, 0, 0, 142);
    EXPECT_NEAR(90.0f, child->r.currentAngles[1], 1e-3f);

    // Without a model the child's tag falls back to the parent's origin.
    parent->model = 0;
    // Rebuilding the parent's instance also looks up the tags of its children again; an index of
    // -1 stands for no tag.
    G_UpdateEntityDObj(parent);
    EXPECT_EQ(-1, child->tagInfo->index);
}

TEST_F(EntityModelTest, APlayerWhoseViewClampFollowsTheParentsAnglesTakesTheParentsFrame)
{
    game_entity_t *parent = Entity(0, 0, 100, 0.0f, true);
    // No client connects in this test, so entity 0 is tied to the first client's data by hand.
    game_entity_t *player = &g_entities[0];
    player->client = &level.clients[0];
    player->flags |= FL_SUPPORTS_LINKTO;
    ASSERT_TRUE(G_AttachEntity(player, parent, m_upper));
    mat4x3_t frame;
    G_GetTagFrame(player, frame);
    // Row 3 of the frame is its position, so the height tells the tag at 132 from the parent's
    // origin at 100.
    EXPECT_NEAR(100.0f + GameTestModel::kUpperTagHeight, frame[3][2], 1e-3f) << "the tag";
    player->client->linkBaseAngleForViewClamp = 1;
    G_GetTagFrame(player, frame);
    EXPECT_NEAR(100.0f, frame[3][2], 1e-3f) << "the parent's origin";
    player->client->linkBaseAngleForViewClamp = 0;
    // Everything set by hand is undone before the game shuts down, the link first, while the
    // entity still has its client.
    G_DetachEntity(player);
    player->client = nullptr;
    player->flags = 0;
}

TEST_F(EntityModelTest, AttachmentsFillNineteenSlotsAndDetachShiftsTheRest)
{
    game_entity_t *ent = Entity(0, 0, 0, 0.0f, true);
    // Stays raised through all the attaching and detaching, as the attached models and tags are
    // registered by name.
    level.initializing = 1;
    // Slot 1 alone uses tag_upper and slot 2 alone ignores collision, so the checks after the
    // detach can follow both as they move.
    for (int i = 0; i < ATTACHMENT_SLOT_COUNT; ++i)
        ASSERT_TRUE(G_EntAttach(ent, GameTestModel::kName, i == 1 ? m_upper : m_origin, i == 2)) << i;
    EXPECT_FALSE(G_EntAttach(ent, GameTestModel::kName, m_origin, false)) << "the 20th";
    // The instance holds the entity's own model besides the attached ones.
    EXPECT_EQ(ATTACHMENT_SLOT_COUNT + 1, Com_GetServerDObj(ent->s.number)->numModels);
    EXPECT_EQ(1, ent->s.lerp.u.scriptMover.attachModelIndex[0]);
    // Tags are numbered from 1 as they are first named: slot 0 brought tag_origin as 1, slot 1
    // brought tag_upper as 2.
    EXPECT_EQ(2, ent->s.lerp.u.scriptMover.attachTagIndex[1]) << "the second tag named";

    // Many slots hold this model on tag_origin; the lowest match, slot 0, is taken and the slots
    // above move down by one, which leaves the last one empty.
    EXPECT_TRUE(G_EntDetach(ent, "TEST_TWOTAG", m_origin));
    EXPECT_EQ(m_upper, ent->attachTagNames[0]) << "slot 1 moved to slot 0";
    // Bit 2 moves down to bit 1 along with its slot; left behind, it would apply to another
    // attachment.
    EXPECT_EQ(1u << 1, ent->attachIgnoreCollision) << "slot 2's ignore bit moved with it";
    EXPECT_EQ(0, ent->attachModelNames[ATTACHMENT_SLOT_COUNT - 1]);
    EXPECT_FALSE(G_EntDetach(ent, "not_attached", m_origin));
    G_EntDetachAll(ent);
    EXPECT_EQ(0, ent->attachModelNames[0]);
    EXPECT_EQ(1, Com_GetServerDObj(ent->s.number)->numModels);
    level.initializing = 0;
}

} // namespace
