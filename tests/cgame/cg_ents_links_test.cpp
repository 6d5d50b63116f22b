// Links of snapshot entities from their state's link word on the client-script harness: the tag a
// link word names, and a link to an entity missing from the snapshot.
#include <gtest/gtest.h>

#include "cgame/cg_ents_links.h"
#include "cgame/cg_main.h"
#include "cgame/cg_ents_links.h"
#include "clientscript/scr_stringlist.h"
#include "support/cscr_harness.h"
#include "support/engine_env.h"

namespace {

// Exercises entity links from both ends: those read from the link word of a snapshot state, and
// those a script makes for a client-only entity. Tests set up a parent and a child, update or
// create the link, and ask CG_GetLinkedPlacement or the link record where the child ends up.
// Whether the parent carries CENT_FLAG_NEXT_VALID decides much of the outcome, so each test sets
// or clears it itself. Links live outside the entities, so a test that leaves one in place clears
// the links and the child's pointer at its end.
class CgEntsLinksTest : public testing::Test {
protected:
    void SetUp() override { harness.Init(); }
    // Sets only the number; the entity counts as missing from the snapshot until a test adds the
    // valid flag.
    static centity_t *Entity(int number)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        return cent;
    }
    CScrHarness harness;
};

TEST_F(CgEntsLinksTest, TagIndexSixtyThreeNamesTheLastTagConfigString)
{
    harness.Game().SetConfigString(CG_LINK_TAG_CONFIG_STRINGS + 63, "tag_turret");
    centity_t *parent = Entity(5);
    parent->flags |= CENT_FLAG_NEXT_VALID;
    centity_t *child = Entity(6);
    // The low bits hold the parent's number plus one, so that a word of 0 can mean no link, and
    // the tag index starts at bit 16. Here that is 6 in the low part and 63 above it.
    child->nextState.clientLinkInfo = (5 + 1) | (63 << 16);
    CG_UpdateClientLinkInfo(0, child);
    const CgLinkRecord *record = CG_GetLinkRecord(0, child);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->info.linkEnt, 5);
    // A string handle is above 0, while -1 stands for no tag. The check also guards the conversion
    // to unsigned in the next step.
    ASSERT_GT(record->tagName, 0);
    EXPECT_STREQ(SL_ConvertToString(static_cast<unsigned int>(record->tagName)), "tag_turret");
    // Index 0 is the parent's origin.
    child->nextState.clientLinkInfo = 5 + 1;
    CG_UpdateClientLinkInfo(0, child);
    // The record pointer taken earlier is read again: the child keeps its record when the link
    // changes, and also after the word drops to 0.
    EXPECT_EQ(record->tagName, -1);
    child->nextState.clientLinkInfo = 0;
    CG_UpdateClientLinkInfo(0, child);
    EXPECT_EQ(record->info.linkEnt, ENTITYNUM_NONE);
    CG_ClearClientLinks(0);
    child->linkInfo = nullptr;
}

// The parent is at x 40 and the child's own position is x 10. With the parent missing no offset is
// used and the child lands on 40.
TEST_F(CgEntsLinksTest, ALinkToAnEntityMissingFromTheSnapshotSitsOnItsOrigin)
{
    centity_t *parent = Entity(7);
    parent->flags &= ~CENT_FLAG_NEXT_VALID;
    parent->pose.origin[0] = 40.0f;
    centity_t *child = Entity(8);
    child->nextState.lerp.pos.trBase[0] = 10.0f;
    child->nextState.clientLinkInfo = 7 + 1;
    EnginePrintCapture prints;
    CG_UpdateClientLinkInfo(0, child);
    EXPECT_EQ(prints.Count("Trying to link to an entity that was not included in latest snapshot.\n"), 1);
    vec3_t origin, angles;
    ASSERT_TRUE(CG_GetLinkedPlacement(0, child, origin, angles));
    EXPECT_EQ(origin[0], 40.0f);
    EXPECT_EQ(angles[1], 0.0f);
    // In the snapshot the server sends the offset in the trajectory deltas: the child stays
    // where it was put.
    parent->flags |= CENT_FLAG_NEXT_VALID;
    // The same word would count as the link already made, so it goes through 0 to have the next
    // update link afresh.
    child->nextState.clientLinkInfo = 0;
    CG_UpdateClientLinkInfo(0, child);
    child->nextState.clientLinkInfo = 7 + 1;
    child->nextState.lerp.pos.trDelta[0] = -30.0f;
    CG_UpdateClientLinkInfo(0, child);
    ASSERT_TRUE(CG_GetLinkedPlacement(0, child, origin, angles));
    // The parent's 40 plus the offset of -30 gives 10, the child's own trajectory base.
    EXPECT_FLOAT_EQ(origin[0], 10.0f);
    CG_ClearClientLinks(0);
    child->linkInfo = nullptr;
}

// The matrix is filled in even when the lookup fails: origin zero and the axes of the world, so a
// caller that ignores the result still reads defined values.
TEST_F(CgEntsLinksTest, AMissingTagOrParentIsPrintedAndGivesTheWorldOrigin)
{
    const unsigned int tag = SL_GetString("tag_light", 0);
    vec3_t axis[3], origin;
    centity_t *parent = Entity(12);
    parent->flags |= CENT_FLAG_NEXT_VALID;
    parent->pose.origin[0] = 70.0f;
    EnginePrintCapture prints;
    EXPECT_FALSE(CG_GetEntityTagMatrix(0, 12, tag, axis, origin)) << "no model: no tag";
    EXPECT_EQ(prints.Count("tag: 'tag_light' not found for centity number: 12\n"), 1);
    EXPECT_EQ(origin[0], 0.0f);
    EXPECT_EQ(axis[0][0], 1.0f);
    parent->flags &= ~CENT_FLAG_NEXT_VALID;
    EXPECT_FALSE(CG_GetEntityTagMatrix(0, 12, tag, axis, origin));
    // A number for which the test set up no entity ends in the same message as the parent taken
    // out of the snapshot, which makes two.
    EXPECT_FALSE(CG_GetEntityTagMatrix(0, 5000, tag, axis, origin));
    EXPECT_EQ(prints.Count("An actor is linking to an entity that was not included in latest snapshot.\n"), 2);
    SL_RemoveRefToString(tag);
}

// The offset is in the parent's space and turns with it. The parent faces yaw 90, so 8 along x
// becomes 8 along +y, and the child's own yaw is added to the parent's: 90 + 45 = 135.
TEST_F(CgEntsLinksTest, ANewOffsetInTheDeltasMovesTheChildWithoutARelink)
{
    centity_t *parent = Entity(9);
    parent->flags |= CENT_FLAG_NEXT_VALID;
    parent->pose.origin[2] = 100.0f;
    parent->pose.angles[1] = 90.0f;
    centity_t *child = Entity(10);
    child->nextState.clientLinkInfo = 9 + 1;
    child->nextState.lerp.pos.trDelta[0] = 8.0f;
    CG_UpdateClientLinkInfo(0, child);
    vec3_t origin, angles;
    ASSERT_TRUE(CG_GetLinkedPlacement(0, child, origin, angles));
    // Eight units along the parent's forward axis, which points along +y.
    EXPECT_NEAR(origin[0], 0.0f, 1e-4f);
    EXPECT_NEAR(origin[1], 8.0f, 1e-4f);
    EXPECT_FLOAT_EQ(origin[2], 100.0f);
    EXPECT_NEAR(angles[1], 90.0f, 1e-3f);
    // The next snapshot turns the child and moves it further out; the link itself is unchanged.
    child->nextState.lerp.pos.trDelta[0] = 20.0f;
    child->nextState.lerp.apos.trDelta[1] = 45.0f;
    // The link word is the same as before, so this call must refresh the offset even though there
    // is nothing to relink.
    CG_UpdateClientLinkInfo(0, child);
    ASSERT_TRUE(CG_GetLinkedPlacement(0, child, origin, angles));
    EXPECT_NEAR(origin[1], 20.0f, 1e-4f);
    EXPECT_NEAR(angles[1], 135.0f, 1e-3f);
    CG_ClearClientLinks(0);
    child->linkInfo = nullptr;
}

TEST_F(CgEntsLinksTest, AClientOnlyEntityRidesItsParentUntilTheParentLeaves)
{
    centity_t *parent = Entity(11);
    parent->flags |= CENT_FLAG_NEXT_VALID;
    parent->pose.origin[0] = 50.0f;
    // Beyond the numbers a snapshot can carry, so no link word is involved and the link is made by
    // call.
    const int number = CG_MAX_SNAPSHOT_ENTITIES + 5;
    centity_t *child = Entity(number);
    child->flags |= CENT_FLAG_NEXT_VALID;
    child->nextState.lerp.pos.trBase[0] = 60.0f;
    // The offset is taken at this moment: child at 60, parent at 50, so 10. When the parent moves
    // to 150 the child follows to 160. Tag 0 links to the parent's origin.
    CG_LinkEntityToParent(0, number, 11, 0);
    ASSERT_NE(child->linkInfo, nullptr);
    EXPECT_EQ(CG_GetLinkParent(0, number), 11);
    parent->pose.origin[0] = 150.0f;
    vec3_t origin, angles;
    ASSERT_TRUE(CG_GetLinkedPlacement(0, child, origin, angles)) << "client-only entities ride their parents";
    EXPECT_FLOAT_EQ(origin[0], 160.0f);
    CG_UnlinkIfParentGone(0, child);
    EXPECT_NE(child->linkInfo, nullptr) << "the parent is still there";
    parent->flags &= ~CENT_FLAG_NEXT_VALID;
    CG_UnlinkIfParentGone(0, child);
    EXPECT_EQ(child->linkInfo, nullptr);
    EXPECT_EQ(CG_GetLinkParent(0, number), ENTITYNUM_NONE);
    // A script's tag keeps a reference of the link's own until the unlink.
    const unsigned int tag = SL_GetString("tag_flag", 0);
    CG_LinkEntityToParent(0, number, 11, tag);
    // The test gives up its own reference while the link stands; the name can still be read below
    // because the link holds another.
    SL_RemoveRefToString(tag);
    const CgLinkRecord *record = CG_GetLinkRecord(0, child);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(SL_ConvertToString(static_cast<unsigned int>(record->tagName)), "tag_flag");
    // Linking to ENTITYNUM_NONE is the way to unlink, and it also gives back the link's reference
    // to the tag.
    CG_LinkEntityToParent(0, number, ENTITYNUM_NONE, 0);
    EXPECT_EQ(child->linkInfo, nullptr);
    child->flags = 0;
}

} // namespace
