/*
 * Feeds hand-built model, skeleton and pieces files to the loaders and checks what they compute or
 * why they refuse. The writer helpers produce the bytes of a file, the fixture's Write stores them
 * under the directory for their kind, and the precache functions read them back by bare name. A
 * model names its skeleton file in each level of detail, so tests of whole models write the
 * xmodelparts file before the lookup. Refusals are checked twice over: by the returned value and
 * by the exact text caught in a FilesPrintCapture. The truncation test also calls the LoadFile
 * functions directly on memory, where the length is passed in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "clientscript/scr_stringlist.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_load_obj.h"
#include "xmodel_test_support.h"

namespace {

// Fixture for tests that go through the full lookup by name. Tests of skeletons and pieces use
// only the inherited Write and call their own precache functions.
class XModelLoadTest : public XModelFilesTest {
protected:
    // The model file written and looked up; the default model when refused.
    const XModel *LoadModel(const std::string &name, const std::string &bytes)
    {
        // The directory belongs to the stored path only; the lookup takes the bare name. Writing
        // has to come first, since the lookup reads the file.
        Write("xmodel/" + name, bytes);
        return XModelPrecache(name.c_str(), XModelTestAlloc, XModelTestAllocColl);
    }
};

// Two LOD-less surfaces would do; one quad spanning the box gives the bounds.
XModelFileWriter ModelWithBounds(const XModelVec3 &mins, const XModelVec3 &maxs)
{
    // The returned model has a surface and two bone boxes but no level of detail. The caller has
    // to add at least one, since a model without any is refused, and its skeleton must have two
    // bones to match the boxes.
    XModelFileWriter model;
    // The quad lies flat in the plane x = mins.x and spans only y and z. For (0, 0, 0) to (10, 10,
    // 100) its corners run from y 0 to 10 and z 0 to 100, all at x = 0.
    XModelSurfaceDesc surface = XModelQuadSurface({mins.x, mins.y, mins.z}, {mins.x, maxs.y, mins.z},
                                                  {mins.x, maxs.y, maxs.z}, {mins.x, mins.y, maxs.z}, 0);
    // The surface box is set by hand because the flat quad has no depth in x; with the numbers
    // above, this is what carries the x extent of 10.
    surface.mins = mins;
    surface.maxs = maxs;
    model.Surface(surface).BoneBox(mins, maxs).BoneBox(mins, maxs);
    return model;
}

} // namespace

// A distance of 0 in the file asks the loader to compute one from the bounds; any other value is
// kept. Levels 0, 1 and 3 therefore share one computed distance while level 2 keeps its 500,
// although that is smaller than the distance of the levels before it.
TEST_F(XModelLoadTest, MissingLodDistancesGrowWithTheLargestFace)
{
    Write("xmodelparts/twobone_parts", XModelFixture::TwoBoneParts().Bytes());
    XModelFileWriter writer = ModelWithBounds({0, 0, 0}, {10, 10, 100});
    writer.Lod(0, 0.0f, "twobone_parts").Lod(1, 0.0f, "twobone_parts").Lod(2, 500.0f, "twobone_parts");
    writer.Lod(3, 0.0f, "twobone_parts", {"surf_a", "surf_b"});
    const XModel *model = LoadModel("lodmodel", writer.Bytes());
    ASSERT_FALSE(XModelBad(model));
    ASSERT_EQ(model->numLods, 4);
    // Naming two surfaces sets the count of this level only; the total on the model stays 0, as
    // the next check shows.
    EXPECT_EQ(model->lodInfo[3].numsurfs, 2);
    EXPECT_EQ(model->numsurfs, 0) << "render surfaces are not built";
    EXPECT_NEAR(model->lodInfo[0].dist, 6355.0f, 1.5f);
    EXPECT_EQ(model->lodInfo[1].dist, model->lodInfo[0].dist);
    EXPECT_EQ(model->lodInfo[2].dist, 500.0f);
    EXPECT_EQ(model->lodInfo[3].dist, model->lodInfo[0].dist);
    // The mask limits the check to the two bits that say the loader computed the values itself;
    // other bits are left open here.
    EXPECT_EQ(model->flags & (XMODEL_FLAG_COMPUTED_LOD_DIST | XMODEL_FLAG_COMPUTED_BOUNDS),
              XMODEL_FLAG_COMPUTED_LOD_DIST | XMODEL_FLAG_COMPUTED_BOUNDS);
    // The bounds are widened by 0.001, so a top of 100 becomes 100.001. The radius below is the
    // distance from the origin to the farthest widened corner: the square root of 200.04 +
    // 10000.2, about 100.996.
    EXPECT_NEAR(model->maxs[2], 100.001f, 1e-4f);
    EXPECT_NEAR(model->radius, std::sqrt(10.001f * 10.001f * 2 + 100.001f * 100.001f), 1e-3f);

    // Without surfaces or collision maps the bounds, the radius and the computed distances are 0;
    // the flag bits of the file are replaced.
    XModelFileWriter bare;
    // The file claims computed distances but not computed bounds, plus one unrelated bit. The
    // flags checked below hold both computed bits and still carry 0x40000, so only the loader's
    // own bits are rewritten.
    bare.Flags(XMODEL_FLAG_COMPUTED_LOD_DIST | 0x40000).Lod(0, 0.0f, "twobone_parts").CollLod(-1);
    bare.BoneBox({-1, -1, -1}, {1, 1, 3}).BoneBox({0, 0, 0}, {0, 0, 0});
    const XModel *empty = LoadModel("baremodel", bare.Bytes());
    ASSERT_FALSE(XModelBad(empty));
    EXPECT_EQ(empty->radius, 0.0f);
    EXPECT_EQ(empty->lodInfo[0].dist, 0.0f);
    EXPECT_EQ(empty->flags, XMODEL_FLAG_COMPUTED_LOD_DIST | XMODEL_FLAG_COMPUTED_BOUNDS | 0x40000);
    EXPECT_EQ(empty->collLod, -1);
    EXPECT_EQ(empty->collSurfs, nullptr);
    // A bone box is turned into a centre and a squared radius about it. For z from -1 to 3 the
    // centre is 1 and the half size 2; with half sizes of 1 in x and y the squared radius is 1 + 1
    // + 4 = 6.
    EXPECT_EQ(empty->boneBounds[0].offset[2], 1.0f);
    EXPECT_EQ(empty->boneBounds[0].radiusSquared, 1.0f + 1.0f + 4.0f);
}

// Loads the same three-bone chain with three values of the translations flag. The flag decides
// whether the local translations are stored, but must not change the base pose, which is worked
// out from the offsets in the file.
TEST_F(XModelLoadTest, SkeletonBasePoseAndTranslationsFlag)
{
    // Only x, y and z are stored in the file, scaled by 32767; 23170 / 32767 is about 0.7071, the
    // sine of 45 degrees, half the turn. The loader recovers w: the root of 1073676289 - 536848900
    // is about 23169.54, which rounds to 23170.
    const int16_t quarterTurnZ[3] = {0, 0, 23170}; // about 90 degrees about z
    XModelPartsWriter parts;
    parts.Root("root", 3).Bone("turned", 0, {0, 0, 8}, quarterTurnZ, 4).Bone("tip", 1, {10, 0, 0});
    Write("xmodelparts/keep_parts", parts.Bytes());
    // The same writer is reused, so the three files differ in the flag alone. The untouched
    // version has to be written first, because setting the flag changes the writer.
    Write("xmodelparts/drop_parts", parts.TranslationsFlag(-1).Bytes());
    Write("xmodelparts/zero_parts", parts.TranslationsFlag(0).Bytes());

    for (const char *name : {"keep_parts", "drop_parts", "zero_parts"}) {
        XModel model = {};
        // The model passed in only collects the memory count here. It is zeroed for each file, so
        // the sum checked below covers one skeleton.
        const XModelSkeleton *skeleton = XModelSkeletonPrecache(name, &model, XModelTestAlloc);
        ASSERT_NE(skeleton, nullptr) << name;
        ASSERT_EQ(skeleton->numBones, 3);
        EXPECT_EQ(skeleton->numRootBones, 1);
        EXPECT_EQ(skeleton->partClass[0], 3);
        EXPECT_EQ(skeleton->partClass[1], 4);
        // Arrays of parents and local transforms leave out root bones, so index 1 is bone 2,
        // "tip". Parents are stored as a distance back: 2 - 1 = 1.
        EXPECT_EQ(skeleton->parentList[1], 1) << "tip is one after its parent";
        EXPECT_EQ(skeleton->localQuats[0][3], 23170) << "w = floor(sqrt(32767^2 - z^2) + 0.5)";
        // Terms multiplied by 3 count all bones and those multiplied by 2 count the bones with a
        // parent. Beyond the struct itself this comes to 6 + 2 + 96 + 16 + 32 + 3 = 155 bytes. A
        // change to any per-bone array must change this sum too.
        EXPECT_EQ(model.memoryBytes, 2 * 3 + 2 + static_cast<int>(sizeof(XModelSkeleton)) + 32 * 3 + 8 * 2 + 16 * 2 + 3);

        // The base pose was computed with the translations either way.
        const DObjAnimMat &tip = skeleton->basePose[2];
        // The tip's offset (10, 0, 0) is turned by its parent's quarter turn to (0, 10, 0) and
        // then moved by the parent's position (0, 0, 8), giving (0, 10, 8).
        EXPECT_NEAR(tip.trans[0], 0.0f, 1e-3f);
        EXPECT_NEAR(tip.trans[1], 10.0f, 1e-3f);
        EXPECT_NEAR(tip.trans[2], 8.0f, 1e-3f);
        EXPECT_NEAR(tip.transWeight, 2.0f, 1e-3f);
        const bool kept = !strcmp(name, "keep_parts");
        // Both -1 and 0 clear the stored translation; only the file with the flag left alone keeps
        // the 10.
        EXPECT_EQ(skeleton->localTrans[1][0], kept ? 10.0f : 0.0f) << name;
    }

    // A quaternion whose parts square to more than 32767^2 gets w = 0.
    Write("xmodelparts/wide_parts", XModelPartsWriter().Root("r").Bone("c", 0, {0, 0, 0}, {30000, 30000, 0}).Bytes());
    XModel model = {};
    // Here 30000 squared twice is 1800000000, above 1073676289, so the value under the root would
    // be negative; w is held at 0 instead.
    EXPECT_EQ(XModelSkeletonPrecache("wide_parts", &model, XModelTestAlloc)->localQuats[0][3], 0);
}

TEST_F(XModelLoadTest, SkeletonOfTooManyBonesIsRefused)
{
    // The two counts add up to 160, one over the limit. No bones follow them in the file, so
    // getting this message and not the one for truncation shows that the total is checked before
    // any bone is read.
    Write("xmodelparts/huge_parts", XModelPartsWriter().Counts(100, 60).Bytes());
    FilesPrintCapture prints;
    XModel model = {};
    EXPECT_EQ(XModelSkeletonPrecache("huge_parts", &model, XModelTestAlloc), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: xmodel 'huge_parts' has more than 159 bones\n"));
    EXPECT_TRUE(prints.Saw("ERROR: Cannot find xmodelparts 'huge_parts'.\n"));
}

// Every refusal prints its "ERROR:" line and the lookup gives the default model; nothing asserts.
TEST_F(XModelLoadTest, BadModelFilesAreRefused)
{
    // The skeleton file is good, so each refusal below comes from the model file. Most cases
    // change one thing in an otherwise valid model.
    Write("xmodelparts/twobone_parts", XModelFixture::TwoBoneParts().Bytes());
    XModelTriangleDesc stretched = XModelTriangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // Doubling the x part makes the plane's normal 2 long. The triangle replaces the second one of
    // the quad, so the loader has to check past the first to find it.
    stretched.plane[0] *= 2.0f;
    XModelSurfaceDesc longPlane = XModelQuadSurface({-8, 8, 0}, {-8, -8, 0}, {-8, -8, 16}, {-8, 8, 16}, 0);
    longPlane.triangles[1] = stretched;
    XModelSurfaceDesc noTriangles = longPlane;
    // The copy still holds the stretched triangle, and clearing the list removes it, leaving an
    // empty surface as the only thing wrong.
    noTriangles.triangles.clear();
    XModelSurfaceDesc onNoBone = XModelQuadSurface({-8, 8, 0}, {-8, -8, 0}, {-8, -8, 16}, {-8, 8, 16}, -1);
    XModelSurfaceDesc nanBox = onNoBone;
    // Back on a real bone, since -1 would be refused for the bone and hide the bad box.
    nanBox.bone = 0;
    nanBox.mins.y = NAN;
    XModelSurfaceDesc hugeBox = nanBox;
    // This value is finite, so a test for NaN or infinity alone would let it through; the loader
    // has to limit the range as well.
    hugeBox.mins.y = -3e38f;
    XModelSurfaceDesc onMissingBone = onNoBone;
    // The skeleton has bones 0 and 1, so 2 is the first index past the end.
    onMissingBone.bone = 2;

    // The model file holds one box per bone, and the number of bones comes from the skeleton. With
    // two bones and one box the reader runs off the end, which is why the message speaks of
    // truncation and not of a wrong count.
    XModelFileWriter oneBox = XModelFileWriter().Lod(0, 0.0f, "twobone_parts").BoneBox({}, {});
    // Each case pairs the bytes with the one message that fits them. Surface counts of 1000000 and
    // -1 give the same message, so the count is bounded on both sides. The single byte '@' is 64,
    // equal to the expected version, yet is still reported as truncated.
    struct Case {
        const char *name;
        std::string bytes;
        const char *message;
    } cases[] = {
        {"empty", "", "ERROR: xmodel 'empty' has 0 length\n"},
        {"onebyte", "@", "ERROR: xmodel 'onebyte' is truncated\n"},
        {"oldversion", XModelFixture::TwoBoneModel().Version(63).Bytes(),
         "ERROR: xmodel 'oldversion' out of date (version 63, expecting 64).\n"},
        {"negativebounds", XModelFixture::TwoBoneModel().Bounds({0, 0, 0}, {-1, 0, 0}).Bytes(),
         "ERROR: xmodel 'negativebounds' has negative bounds\n"},
        {"surfacecount", XModelFixture::TwoBoneModel().SurfaceCount(1000000).Bytes(),
         "ERROR: xmodel 'surfacecount' has a bad collision surface count\n"},
        {"negativesurfaces", XModelFixture::TwoBoneModel().SurfaceCount(-1).Bytes(),
         "ERROR: xmodel 'negativesurfaces' has a bad collision surface count\n"},
        {"notriangles", XModelFileWriter().Lod(0, 0.0f, "twobone_parts").Surface(noTriangles).Bytes(),
         "ERROR: xmodel 'notriangles' has a bad collision triangle count\n"},
        {"longplane", XModelFileWriter().Lod(0, 0.0f, "twobone_parts").Surface(longPlane).Bytes(),
         "ERROR: xmodel 'longplane' has a collision triangle whose plane is not of unit length\n"},
        {"lodgap", XModelFixture::TwoBoneModel().Lod(2, 0.0f, "twobone_parts").Bytes(),
         "ERROR: xmodel 'lodgap' has a level of detail after a missing one\n"},
        {"nolods", XModelFileWriter().Bytes(), "ERROR: xmodel 'nolods' has no level of detail\n"},
        {"colllod", XModelFixture::TwoBoneModel().CollLod(1).Bytes(),
         "ERROR: xmodel 'colllod' has a collision level of detail it does not have\n"},
        {"nobone", XModelFileWriter().Lod(0, 0.0f, "twobone_parts").Surface(onNoBone).BoneBox({}, {}).BoneBox({}, {}).Bytes(),
         "ERROR: xmodel 'nobone' has a collision surface with contents on no bone\n"},
        {"missingbone",
         XModelFileWriter().Lod(0, 0.0f, "twobone_parts").Surface(onMissingBone).BoneBox({}, {}).BoneBox({}, {}).Bytes(),
         "ERROR: xmodel 'missingbone' has a collision surface with contents on no bone\n"},
        {"onebox", oneBox.Bytes(), "ERROR: xmodel 'onebox' is truncated\n"},
        {"nanbox", XModelFileWriter().Lod(0, 0.0f, "twobone_parts").Surface(nanBox).BoneBox({}, {}).BoneBox({}, {}).Bytes(),
         "ERROR: xmodel 'nanbox' has a collision surface with a bad box\n"},
        {"hugebox", XModelFileWriter().Lod(0, 0.0f, "twobone_parts").Surface(hugeBox).BoneBox({}, {}).BoneBox({}, {}).Bytes(),
         "ERROR: xmodel 'hugebox' has a collision surface with a bad box\n"},
        {"nanbounds", XModelFixture::TwoBoneModel().Bounds({NAN, 0, 0}, {1, 1, 1}).Bytes(),
         "ERROR: xmodel 'nanbounds' has bounds or a level of detail distance out of range\n"},
        {"hugebounds", XModelFixture::TwoBoneModel().Bounds({-3e38f, 0, 0}, {3e38f, 1, 1}).Bytes(),
         "ERROR: xmodel 'hugebounds' has bounds or a level of detail distance out of range\n"},
        {"nanlod", XModelFileWriter().Lod(0, NAN, "twobone_parts").BoneBox({}, {}).BoneBox({}, {}).Bytes(),
         "ERROR: xmodel 'nanlod' has bounds or a level of detail distance out of range\n"},
        {"nanbonebox", XModelFileWriter().Lod(0, 0.0f, "twobone_parts").BoneBox({}, {}).BoneBox({0, 0, 0}, {0, NAN, 0}).Bytes(),
         "ERROR: xmodel 'nanbonebox' has a bone box out of range\n"},
    };
    for (const Case &c : cases) {
        // A new capture for each case keeps a message printed by an earlier one from satisfying
        // this check.
        FilesPrintCapture prints;
        const XModel *model = LoadModel(c.name, c.bytes);
        EXPECT_TRUE(XModelBad(model)) << c.name;
        EXPECT_TRUE(prints.Saw(c.message)) << c.name << ": " << prints.Text();
        // The loader prints the reason and the lookup then adds this general line, so both must
        // appear.
        EXPECT_TRUE(prints.Saw(std::string("ERROR: Cannot find xmodel '") + c.name + "'.\n")) << c.name;
    }
}

TEST_F(XModelLoadTest, BadPartsAndPiecesFilesAreRefused)
{
    XModelPartsWriter late;
    // Bones are numbered root 0, first 1, second 2, so "second" names itself as its parent. A
    // parent must have a lower index, because its pose is needed before that of its child.
    late.Root("root").Bone("first", 0, {0, 0, 0}).Bone("second", 2, {0, 0, 0});
    // Counts takes the number of bones with a parent first and the number of roots second. So (1,
    // 0) has no root, while (1, 2) promises one bone more than the file holds and ends as
    // truncated. An offset of 2e6 is finite but still out of range.
    struct Case {
        const char *name;
        std::string bytes;
        const char *message;
    } cases[] = {
        {"parts_old", XModelFixture::TwoBoneParts().Version(65).Bytes(),
         "ERROR: xmodelparts 'parts_old' out of date (version 65, expecting 64).\n"},
        {"parts_noroot", XModelFixture::TwoBoneParts().Counts(1, 0).Bytes(),
         "ERROR: xmodelparts 'parts_noroot' has a bad bone count\n"},
        {"parts_negative", XModelFixture::TwoBoneParts().Counts(-1, 1).Bytes(),
         "ERROR: xmodelparts 'parts_negative' has a bad bone count\n"},
        {"parts_late", late.Bytes(), "ERROR: xmodelparts 'parts_late' has a bone whose parent does not come before it\n"},
        {"parts_short", XModelFixture::TwoBoneParts().Counts(1, 2).Bytes(), "ERROR: xmodelparts 'parts_short' is truncated\n"},
        {"parts_nan", XModelPartsWriter().Root("root").Bone("tip", 0, {0, NAN, 0}).Bytes(),
         "ERROR: xmodelparts 'parts_nan' has a bone offset out of range\n"},
        {"parts_far", XModelPartsWriter().Root("root").Bone("tip", 0, {0, 0, 2e6f}).Bytes(),
         "ERROR: xmodelparts 'parts_far' has a bone offset out of range\n"},
    };
    for (const Case &c : cases) {
        Write(std::string("xmodelparts/") + c.name, c.bytes);
        FilesPrintCapture prints;
        XModel model = {};
        EXPECT_EQ(XModelSkeletonPrecache(c.name, &model, XModelTestAlloc), nullptr) << c.name;
        EXPECT_TRUE(prints.Saw(c.message)) << c.name << ": " << prints.Text();
    }

    Write("xmodelpieces/pieces_old", XModelPiecesWriter().Version(2).Piece("x", {0, 0, 0}).Bytes());
    Write("xmodelpieces/pieces_none", XModelPiecesWriter().Bytes());
    // One piece follows a claimed 30000. The message names the count, so it is refused before the
    // pieces are read.
    Write("xmodelpieces/pieces_many", XModelPiecesWriter().Count(30000).Piece("x", {0, 0, 0}).Bytes());
    FilesPrintCapture prints;
    EXPECT_EQ(XModelPiecesPrecache("pieces_old", XModelTestAlloc), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: xmodelpieces 'pieces_old' out of date (version 2, expecting 1).\n"));
    EXPECT_EQ(XModelPiecesPrecache("pieces_none", XModelTestAlloc), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: xmodelpieces 'pieces_none' has a bad piece count\n"));
    EXPECT_EQ(XModelPiecesPrecache("pieces_many", XModelTestAlloc), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: xmodelpieces 'pieces_many' has a bad piece count\n"));
}

// Every cut of a good file is refused from memory without reading past the cut.
TEST_F(XModelLoadTest, EveryTruncationOfTheFixtureIsRefused)
{
    XModelFixture::WriteTwoBoneModel(m_fs, "main_shared/");
    // The complete model has to load first. This also proves that its skeleton is found, so a null
    // result in the loops below is due to the cut.
    ASSERT_FALSE(XModelBad(XModelPrecache(XModelFixture::kModel, XModelTestAlloc, XModelTestAllocColl)));
    const std::string model = XModelFixture::TwoBoneModel().Bytes();
    const std::string parts = XModelFixture::TwoBoneParts().Bytes();
    const std::string pieces = XModelPiecesWriter().Piece(XModelFixture::kModel, {1, 2, 3}).Bytes();
    FilesPrintCapture prints;
    for (size_t len = 0; len < model.size(); ++len) {
        // The cut is a string of its own, so bytes beyond len are not the rest of the good file,
        // and a loader that ignored the length could not succeed by reading on.
        std::string cut = model.substr(0, len);
        EXPECT_EQ(XModelLoadFile("cut", reinterpret_cast<const uint8_t *>(cut.data()), static_cast<int>(len),
                                 XModelTestAlloc, XModelTestAllocColl),
                  nullptr)
            << len;
    }
    // The last byte of a parts file is optional.
    for (size_t len = 0; len + 1 < parts.size(); ++len) {
        std::string cut = parts.substr(0, len);
        XModel owner = {};
        EXPECT_EQ(XModelSkeletonLoadFile("cut", reinterpret_cast<const uint8_t *>(cut.data()), static_cast<int>(len),
                                         &owner, XModelTestAlloc),
                  nullptr)
            << len;
    }
    for (size_t len = 0; len < pieces.size(); ++len) {
        std::string cut = pieces.substr(0, len);
        EXPECT_EQ(XModelPiecesLoadFile("cut", reinterpret_cast<const uint8_t *>(cut.data()), static_cast<int>(len),
                                       XModelTestAlloc),
                  nullptr)
            << len;
    }
    // Counterpart to the loop above: the same bytes at full length load, so the refusals there
    // come from the missing end.
    EXPECT_NE(XModelPiecesLoadFile("whole", reinterpret_cast<const uint8_t *>(pieces.data()),
                                   static_cast<int>(pieces.size()), XModelTestAlloc),
              nullptr);
}

// A physics name that cannot be found is not a reason to refuse the model. It loads with a null
// pointer and one printed error for each name.
TEST_F(XModelLoadTest, PhysicsNamesAreLookedUp)
{
    Write("xmodelparts/twobone_parts", XModelFixture::TwoBoneParts().Bytes());
    FilesPrintCapture prints;
    const XModel *model =
        LoadModel("physmodel", XModelFixture::TwoBoneModel().PhysPreset("crate").PhysConstraints("hinges").Bytes());
    ASSERT_FALSE(XModelBad(model));
    EXPECT_EQ(model->physPreset, nullptr);
    EXPECT_EQ(model->physConstraints, nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: Cannot find physics preset 'crate'.\n"));
    EXPECT_TRUE(prints.Saw("ERROR: Cannot find physics constraints 'hinges'.\n"));
    EXPECT_EQ(model->headerParams[0], 1.0f) << "the header's second to fifth floats";
    EXPECT_EQ(model->headerParams[3], 4.0f);
}
