// Links of snapshot entities from their state's link word on the client-script harness: the tag a
// link word names, and a link to an entity missing from the snapshot.
#include <gtest/gtest.h>

#include "cgame/cg_ents_links.h"
#include "cgame/cg_main.h"
#include "clientscript/scr_stringlist.h"
#include "support/cscr_harness.h"
#include "support/engine_env.h"

namespace {

class CgEntsLinksTest : public testing::Test {
protected:
    void SetUp() override { harness.Init(); }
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
    child->nextState.clientLinkInfo = (5 + 1) | (63 << 16);
    CG_UpdateClientLinkInfo(0, child);
    const CgLinkRecord *record = CG_GetLinkRecord(0, child);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->info.linkEnt, 5);
    ASSERT_GT(record->tagName, 0);
    EXPECT_STREQ(SL_ConvertToString(static_cast<unsigned int>(record->tagName)), "tag_turret");
    // Index 0 is the parent's origin.
    child->nextState.clientLinkInfo = 5 + 1;
    CG_UpdateClientLinkInfo(0, child);
    EXPECT_EQ(record->tagName, -1);
    child->nextState.clientLinkInfo = 0;
    CG_UpdateClientLinkInfo(0, child);
    EXPECT_EQ(record->info.linkEnt, CG_ENTITYNUM_NONE);
    CG_ClearClientLinks(0);
    child->linkInfo = nullptr;
}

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
    // In the snapshot the offset is kept: the child stays where it was put.
    parent->flags |= CENT_FLAG_NEXT_VALID;
    child->nextState.clientLinkInfo = 0;
    CG_UpdateClientLinkInfo(0, child);
    child->nextState.clientLinkInfo = 7 + 1;
    CG_UpdateClientLinkInfo(0, child);
    ASSERT_TRUE(CG_GetLinkedPlacement(0, child, origin, angles));
    EXPECT_FLOAT_EQ(origin[0], 10.0f);
    CG_ClearClientLinks(0);
    child->linkInfo = nullptr;
}

} // namespace
