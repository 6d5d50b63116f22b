/*
 * Writes small model files into a temporary game folder, loads them by name and checks the records
 * and printed errors that come back. Loads go through XModelPrecache, SV_XModelGet or
 * XModelPiecesPrecache, and the hunk's file data ties a name to its record, so a repeated request
 * has to return the same pointer. A failed model load yields a default model, while a failed
 * pieces load yields null. Print captures are built before the loads whose messages they check.
 * The memory tracking test at the end needs no files and reads a static table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "clientscript/scr_stringlist.h"
#include "qcommon/cm_trace.h"
#include "server/sv_game.h"
#include "universal/com_filedata.h"
#include "universal/memtrack.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"
#include "xmodel_test_support.h"

namespace {

class XModelLookup : public XModelFilesTest {};

TraceResults ClearedTrace()
{
    // The memset alone would leave the fraction at 0, the nearest possible hit, and a trace keeps
    // a nearer hit it already holds. Starting at 1, the far end of the line, lets a real hit
    // replace it.
    TraceResults trace;
    memset(&trace, 0, sizeof(trace));
    trace.fraction = 1.0f;
    return trace;
}

} // namespace

TEST_F(XModelLookup, MissingModelIsOneDefaultModelWithOneError)
{
    FilesPrintCapture prints;
    XModel *first = XModelPrecache("nothere", XModelTestAlloc, XModelTestAllocColl);
    XModel *second = XModelPrecache("nothere", XModelTestAlloc, XModelTestAllocColl);
    EXPECT_EQ(first, second);
    // Two requests but one message: the second is answered with the record made for the first and
    // does not report the name again.
    EXPECT_EQ(prints.Count("ERROR: Cannot find xmodel 'nothere'.\n"), 1);
    EXPECT_TRUE(prints.Saw("ERROR: xmodel 'nothere' not found\n"));

    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(XModelBad(first));
    EXPECT_STREQ(first->name, "DEFAULT");
    EXPECT_EQ(first->numBones, 1);
    EXPECT_EQ(first->numRootBones, 1);
    EXPECT_EQ(first->boneNames[0], 0);
    EXPECT_EQ(first->numLods, 1);
    EXPECT_EQ(first->collLod, 0);
    EXPECT_EQ(first->numsurfs, 0);
    // The default model has one bone but no base pose, so code that reads basePose has to allow
    // for null.
    EXPECT_EQ(first->basePose, nullptr);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(first->boneBounds[0].bounds[0][axis], -16.0f);
        EXPECT_EQ(first->boneBounds[0].bounds[1][axis], 16.0f);
    }

    // Another missing model is a fresh record over the same shared bone data.
    XModel *other = XModelPrecache("alsomissing", XModelTestAlloc, XModelTestAllocColl);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->boneBounds, first->boneBounds);
}

TEST_F(XModelLookup, NameWithTheFolderIsRefused)
{
    WriteTwoBoneModel();
    FilesPrintCapture prints;
    const XModel *model = XModelPrecache("xmodel/twobone", XModelTestAlloc, XModelTestAllocColl);
    EXPECT_TRUE(prints.Saw("ERROR: Remove xmodel prefix from model name 'xmodel/twobone'\n"));
    EXPECT_TRUE(XModelBad(model));
    // The same file loads under its bare name, which shows that the prefix caused the refusal and
    // not the file's content.
    EXPECT_FALSE(XModelBad(XModelPrecache("twobone", XModelTestAlloc, XModelTestAllocColl)));
}

TEST_F(XModelLookup, ModelsOfOnePartsFileShareTheSkeleton)
{
    WriteTwoBoneModel();
    Write("xmodel/twobone_copy", XModelFixture::TwoBoneModel().CollMap("none").Bytes());
    const XModel *first = XModelPrecache("twobone", XModelTestAlloc, XModelTestAllocColl);
    const XModel *second = XModelPrecache("twobone_copy", XModelTestAlloc, XModelTestAllocColl);
    ASSERT_FALSE(XModelBad(first));
    ASSERT_FALSE(XModelBad(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(first->boneNames, second->boneNames);
    EXPECT_EQ(first->basePose, second->basePose);
    // The parts file's name is the key of the shared skeleton. Asking for it again must give the
    // stored pointer and not a second copy.
    EXPECT_EQ(Hunk_FindDataForFile(FILE_DATA_KIND_XMODEL_SKELETON, XModelFixture::kParts), XModelSkeletonPrecache(XModelFixture::kParts, nullptr, XModelTestAlloc));
    EXPECT_LT(second->memoryBytes, first->memoryBytes) << "only the first load pays for the skeleton";
}

TEST_F(XModelLookup, MissingSkeletonGivesTheDefaultModel)
{
    // The model file itself is sound; LOD 0 names a parts file that is never written. The failure
    // therefore comes from the skeleton load and is reported twice, once for the parts and once
    // for the model.
    Write("xmodel/orphan", XModelFixture::TwoBoneModel().Lod(0, 0.0f, "noparts").Bytes());
    FilesPrintCapture prints;
    EXPECT_TRUE(XModelBad(XModelPrecache("orphan", XModelTestAlloc, XModelTestAllocColl)));
    EXPECT_TRUE(prints.Saw("ERROR: Cannot find xmodelparts 'noparts'.\n"));
    EXPECT_TRUE(prints.Saw("ERROR: Cannot find xmodel 'orphan'.\n"));
}

TEST_F(XModelLookup, ServerPrecacheReadsTheFixtureAndTracesHitItsBones)
{
    WriteTwoBoneModel();
    XModel *model = SV_XModelGet(XModelFixture::kModel);
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(XModelBad(model));
    EXPECT_STREQ(model->name, XModelFixture::kModel);
    EXPECT_EQ(SV_XModelGet(XModelFixture::kModel), model) << "found again through the hunk's file data";

    ASSERT_EQ(model->numBones, 2);
    EXPECT_STREQ(SL_ConvertToString(model->boneNames[1]), "tag_upper");
    EXPECT_EQ(model->basePose[1].trans[2], 32.0f);
    EXPECT_EQ(model->basePose[1].transWeight, 2.0f);
    EXPECT_EQ(model->collSurfCount, 2);
    EXPECT_EQ(model->collSurfs[0].contents, 1) << "no material system: the surface collides as solid";

    // The collision map: one box brush in the model-wide map, bound to no bone.
    ASSERT_EQ(model->collmapCount, 1);
    const CollmapGeomList *collmap = XModelGetPhysCollmap(model, 0);
    ASSERT_NE(collmap, nullptr);
    ASSERT_EQ(collmap->count, 1u);
    EXPECT_EQ(collmap->geoms[0].type, PHYS_GEOM_BRUSH);
    EXPECT_EQ(collmap->geoms[0].brush->maxs[2], 8.0f);
    EXPECT_EQ(collmap->geoms[0].brush->numverts, 8u);
    EXPECT_EQ(collmap->geoms[0].brush->axialSurfaceFlags[1][2], XModelFixture::kMaterialSurfaceFlags);
    // 255 is the index of a bone that has no collision map of its own.
    EXPECT_EQ(model->boneBounds[1].collmapIndex, 255);
    // The quads lie at x = -8 and start at z = 0, and their box is widened by 0.001. The x minimum
    // stays at the surfaces' -8.001, while their z minimum of -0.001 gives way to the brush's -8.
    EXPECT_FLOAT_EQ(model->mins[0], -8.001f) << "the bounds take the surfaces, then the brushes of map 0";
    EXPECT_EQ(model->mins[2], -8.0f);

    // Bone 0's quad covers z 0..16 and bone 1's 32..48, so heights 8 and 40 hit one each, and 24
    // passes through the gap and returns -1.
    struct Case {
        float z;
        int bone;
    } cases[] = {{8.0f, 0}, {40.0f, 1}, {24.0f, -1}};
    for (const Case &c : cases) {
        TraceResults trace = ClearedTrace();
        const float start[3] = {-100.0f, 0.0f, c.z};
        const float end[3] = {0.0f, 0.0f, c.z};
        EXPECT_EQ(XModelTraceLine(model, &trace, start, end, -1), c.bone) << "z " << c.z;
        if (c.bone < 0)
            continue;
        // The line is 100 units long and meets the plane x = -8 after 92. The hit is pulled back
        // by 0.125 units, giving 91.875 / 100 = 0.91875.
        EXPECT_FLOAT_EQ(trace.fraction, (92.0f - 0.125f) / 100.0f);
        EXPECT_EQ(trace.normal[0], -1.0f);
        EXPECT_EQ(trace.contents, 1u);
    }
}

TEST_F(XModelLookup, PiecesAreModelsWithOffsets)
{
    WriteTwoBoneModel();
    Write("xmodelpieces/crate", XModelPiecesWriter().Piece("twobone", {1, 2, 3}).Piece("nothere", {0, 0, 0}).Bytes());
    Write("xmodelpieces/longname", XModelPiecesWriter().Piece(std::string(64, 'p'), {0, 0, 0}).Bytes());

    FilesPrintCapture prints;
    XModelPieces *pieces = XModelPiecesPrecache("crate", XModelTestAlloc);
    ASSERT_NE(pieces, nullptr);
    EXPECT_STREQ(pieces->name, "crate");
    ASSERT_EQ(pieces->numPieces, 2);
    EXPECT_STREQ(pieces->pieces[0].model->name, "twobone");
    EXPECT_EQ(pieces->pieces[0].offset[2], 3.0f);
    EXPECT_TRUE(XModelBad(pieces->pieces[1].model)) << "a missing piece model is the default model";
    EXPECT_EQ(XModelPiecesPrecache("crate", XModelTestAlloc), pieces);

    // One overlong piece name rejects the whole list. Callers must test for null here, unlike with
    // XModelPrecache, which hands back a default model.
    EXPECT_EQ(XModelPiecesPrecache("longname", XModelTestAlloc), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: piecename '" + std::string(64, 'p') + "' too long\n"));
    EXPECT_EQ(XModelPiecesPrecache("nopieces", XModelTestAlloc), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: xmodelpieces 'nopieces' not found\n"));
    EXPECT_TRUE(prints.Saw("ERROR: Cannot find xmodel pieces 'nopieces'.\n"));
}

TEST_F(XModelLookup, HunkClearReleasesTheSkeletonBoneNames)
{
    // The bone names are peculiar to this test, so that no string in use elsewhere can keep them
    // alive. The two empty bone boxes in the model file match the two bones.
    Write("xmodelparts/release_parts",
          XModelPartsWriter().Root("release_root_bone").Bone("release_child_bone", 0, {1, 0, 0}).Bytes());
    Write("xmodel/release", XModelFileWriter().Lod(0, 0.0f, "release_parts").CollLod(-1).BoneBox({}, {}).BoneBox({}, {}).Bytes());
    ASSERT_FALSE(XModelBad(XModelPrecache("release", XModelTestAlloc, XModelTestAllocColl)));
    // A nonzero id before the clear proves that the name was registered; without this the zeros
    // below could pass for a name that never existed.
    EXPECT_NE(SL_FindString("release_child_bone"), 0u);
    // The models here live in hunk memory, so no model pointer from before this call may be used
    // after it.
    Hunk_Clear();
    EXPECT_EQ(SL_FindString("release_root_bone"), 0u);
    EXPECT_EQ(SL_FindString("release_child_bone"), 0u);
}

TEST(XModelDefaultData, IsRegisteredWithMemoryTracking)
{
    const mem_track_t *row = nullptr;
    // The pointer stays null when no row matches, which the assertion below catches before the row
    // is read.
    for (int i = 0; i < g_staticsMemTrackCount; ++i) {
        if (!strcmp(g_staticsMemTrack[i].name, "g_default"))
            row = &g_staticsMemTrack[i];
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, TRACK_ANIMATION);
    EXPECT_STREQ(row->filename, "xmodel");
    EXPECT_GT(row->size[0], 0);
}
