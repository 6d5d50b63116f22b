/*
 * Checks how the text of a collision map becomes shapes attached to a model and its bones. Each
 * test writes a .map file named after its model, plus a bare model on a shared three-bone
 * skeleton, and looks the model up; the loader then finds the map by the model's name. Shapes
 * without a bone go into slot 0 of the model's maps, and those that name a bone go into later
 * slots reached through that bone. Failures come in layers, and the tests keep them apart: no maps
 * at all, one map missing, or a shape present without its brush.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "clientscript/scr_stringlist.h"
#include "qcommon/cm_trace.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_load_phys_collmap.h"
#include "xanim/xmodel_utils.h"
#include "xmodel_test_support.h"

namespace {

// Identity rotation, so that asking for the bounds turns nothing.
const float kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// A model of root "root" with bones "a" (32 above it) and "b" (64 above it), whose collision
// map is the given text.
class CollmapTest : public XModelFilesTest {
protected:
    // Both bones hang from the root, so their base-pose heights are their own offsets, 32 and 64.
    // The base class is set up before Write, which comes from it, is used.
    void SetUp() override
    {
        XModelFilesTest::SetUp();
        Write("xmodelparts/collmap_parts", XModelPartsWriter()
                                               .Root("root")
                                               .Bone("a", 0, {0, 0, 32})
                                               .Bone("b", 0, {0, 0, 64})
                                               .Bytes());
    }
    // Both files must be in place before the lookup, as loading the model also reads its map. The
    // model has no collision surfaces and its three empty bone boxes match the three bones, so
    // contents and shapes can come only from the map.
    const XModel *Load(const std::string &name, const std::string &collmapText)
    {
        Write("collmaps/" + name + ".map", collmapText);
        Write("xmodel/" + name, XModelFileWriter()
                                    .Lod(0, 0.0f, "collmap_parts")
                                    .CollLod(-1)
                                    .BoneBox({}, {})
                                    .BoneBox({}, {})
                                    .BoneBox({}, {})
                                    .Bytes());
        const XModel *model = XModelPrecache(name.c_str(), XModelTestAlloc, XModelTestAllocColl);
        // A bad map must not make the model itself bad, which the tests of bad text rely on.
        // EXPECT is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_FALSE(XModelBad(model));
        return model;
    }
    // The only shape of the model-wide map.
    const CollmapGeom *OnlyShape(const XModel *model)
    {
        const CollmapGeomList *list = XModelGetPhysCollmap(model, 0);
        if (!list || list->count != 1)
            return nullptr;
        return &list->geoms[0];
    }
    // A material file with these surface flags and contents 1; names are kept for the process,
    // so each test names its own.
    void Material(const std::string &name, int32_t surfaceFlags, int size = 72)
    {
        Write("materials/" + name, CollmapMaterialFile(surfaceFlags, 1, size));
    }
};

} // namespace

// Slot 0 is kept for shapes without a bone even when there are none, so two named bones give a
// count of 3 with a null first entry. A bone without a map has index 255. The second brush names
// "B" and still reaches bone "b", so names match without regard to case.
TEST_F(CollmapTest, BonesNamedByTheFileGetTheirOwnMaps)
{
    CollmapWriter collmap;
    collmap.Brush(CollmapBoxBrush({-8, -8, 24}, {8, 8, 40}).Bone("a"));
    collmap.Brush(CollmapBoxBrush({-4, -4, 60}, {4, 4, 68}).Bone("B"));
    const XModel *model = Load("bonemaps", collmap.Text());
    ASSERT_EQ(model->collmapCount, 3);
    EXPECT_EQ(model->collmaps[0], nullptr) << "no shape without a bone";
    EXPECT_EQ(model->boneBounds[0].collmapIndex, 255);
    EXPECT_EQ(model->boneBounds[1].collmapIndex, 1);
    EXPECT_EQ(model->boneBounds[2].collmapIndex, 2);
    ASSERT_NE(XModelGetBonePhysCollmap(model, 1), nullptr);
    EXPECT_EQ(XModelGetBonePhysCollmap(model, 0), nullptr);

    // Brushes are carried into their bone's base-pose frame.
    const CollisionBrush *brush = XModelGetBonePhysCollmap(model, 1)->geoms[0].brush;
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->mins[2], -8.0f);
    EXPECT_EQ(brush->maxs[2], 8.0f);
    EXPECT_EQ(XModelGetBonePhysCollmap(model, 2)->geoms[0].brush->maxs[2], 4.0f);
}

TEST_F(CollmapTest, MissingBoneIsReportedAndItsMapHasNoTransform)
{
    CollmapWriter collmap;
    collmap.Brush(CollmapBoxBrush({-8, -8, 24}, {8, 8, 40}).Bone("nosuchbone"));
    FilesPrintCapture prints;
    const XModel *model = Load("missingbone", collmap.Text());
    EXPECT_TRUE(prints.Saw("ERROR: collmap collmaps/missingbone.map has bone nosuchbone that doesn't exist in model "
                           "missingbone\n"));
    // The map of an unknown bone is still built and counted. Its brush keeps the file's
    // coordinates, with a bottom of 24, and no bone points at it.
    ASSERT_EQ(model->collmapCount, 2);
    ASSERT_NE(model->collmaps[1], nullptr);
    EXPECT_EQ(model->collmaps[1]->geoms[0].brush->mins[2], 24.0f);
    for (int bone = 0; bone < 3; ++bone)
        EXPECT_EQ(model->boneBounds[bone].collmapIndex, 255);
}

// These shapes have no brush and so no material to take contents from; the list and the model
// report 0x400 for them.
TEST_F(CollmapTest, BoxesAndCylindersAreShapesOfTheModelWideMap)
{
    const float axis[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    CollmapWriter collmap;
    // The box is given by its axes, centre and half lengths. The cylinder is given by a direction,
    // a centre, its full length and its radius: the length of 10 is stored as a half length of 5,
    // and the radius of 2 stays as it is.
    collmap.Box(axis, {1, 2, 3}, {4, 5, 6}).Cylinder({0, 0, 1}, {7, 8, 9}, 10.0f, 2.0f);
    const XModel *model = Load("shapes", collmap.Text());
    const CollmapGeomList *list = XModelGetPhysCollmap(model, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 2u);
    EXPECT_EQ(list->contents, 0x400);
    const CollmapGeom &box = list->geoms[0];
    EXPECT_EQ(box.type, PHYS_GEOM_BOX);
    EXPECT_EQ(box.brush, nullptr);
    EXPECT_EQ(memcmp(box.axis, axis, sizeof(axis)), 0);
    EXPECT_EQ(box.origin[2], 3.0f);
    EXPECT_EQ(box.halfLengths[0], 4.0f);
    EXPECT_EQ(box.halfLengths[2], 6.0f);
    const CollmapGeom &cylinder = list->geoms[1];
    EXPECT_EQ(cylinder.type, PHYS_GEOM_CYLINDER);
    EXPECT_EQ(cylinder.halfLengths[0], 5.0f);
    EXPECT_EQ(cylinder.halfLengths[1], 2.0f);
    EXPECT_NEAR(cylinder.axis[0][2], 1.0f, 1e-6f) << "the first axis runs along the direction";
    EXPECT_EQ(cylinder.origin[1], 8.0f);
    EXPECT_EQ(XModelGetContents(model), 0x400);
}

// The six axial sides of a brush are not stored as sides; their surface flags go into a table
// indexed by direction and axis, so a plain box has no sides at all and eight corners.
TEST_F(CollmapTest, AxialBoxTakesItsMaterialsFromItsOwnSides)
{
    const char *names[6] = {"cm_axial_mx", "cm_axial_px", "cm_axial_my", "cm_axial_py", "cm_axial_mz", "cm_axial_pz"};
    // One bit for each material, so a flag that lands in the wrong slot is seen at once.
    for (int i = 0; i < 6; ++i)
        Material(names[i], 0x100 << i);
    CollmapBrushWriter brush;
    // The planes are listed as -x, +x, -y, +y, -z, +z, which is the order the check below counts
    // in: +y is axis 1, side 1, so its flag is 0x100 << 3 = 0x800.
    brush.Plane({-1, 0, 0}, 8, names[0]).Plane({1, 0, 0}, 8, names[1]).Plane({0, -1, 0}, 8, names[2]);
    brush.Plane({0, 1, 0}, 8, names[3]).Plane({0, 0, -1}, 8, names[4]).Plane({0, 0, 1}, 8, names[5]);
    const CollmapGeom *shape = OnlyShape(Load("axialbox", CollmapWriter().Brush(brush).Text()));
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->type, PHYS_GEOM_BRUSH);
    const CollisionBrush *built = shape->brush;
    EXPECT_EQ(built->numsides, 0u);
    EXPECT_EQ(built->sides, nullptr);
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side)
            EXPECT_EQ(built->axialSurfaceFlags[side][axis], 0x100 << (2 * axis + side)) << axis << " " << side;
    }
    EXPECT_EQ(built->contents, 1);
    EXPECT_EQ(built->numverts, 8u);
}

// A plane close to an axis and close to a whole distance is moved exactly onto both. The side lies
// at x = 64, well outside a box that ends at 8, and is stored all the same.
TEST_F(CollmapTest, PlanesAreSnappedAndLaterSidesKeepTheirOwnPlanes)
{
    Material("cm_snap_side", 0x7000);
    // A seventh side is always a side of its own: nearly +x at nearly 64 becomes exactly that.
    CollmapBrushWriter brush = CollmapBoxBrush({-8, -8, -8}, {8, 8, 8});
    brush.Plane({0.99999995f, 0.0003f, 0.0f}, 63.9995f, "cm_snap_side");
    const CollmapGeom *shape = OnlyShape(Load("snapped", CollmapWriter().Brush(brush).Text()));
    ASSERT_NE(shape, nullptr);
    // Only the seventh plane is counted; the first six are the box and live in the axial table.
    ASSERT_EQ(shape->brush->numsides, 1u);
    const CollisionBrushSide &side = shape->brush->sides[0];
    EXPECT_EQ(side.plane->normal[0], 1.0f);
    EXPECT_EQ(side.plane->normal[1], 0.0f);
    EXPECT_EQ(side.plane->dist, 64.0f);
    // Type 0 marks a plane facing exactly along x, which holds only once the small y part has been
    // snapped to 0.
    EXPECT_EQ(side.plane->type, 0);
    EXPECT_EQ(side.surfaceFlags, 0x7000);
}

// Follows how the loader treats planes that repeat, oppose or cannot be computed. Repeated planes
// are dropped, two opposite normals on the very same plane refuse the brush, and two planes are
// too few to enclose anything.
TEST_F(CollmapTest, DuplicateDegenerateAndMirroredPlanes)
{
    Material("cm_dup_first", 0x10);
    Material("cm_dup_second", 0x20);
    Material("cm_dup_plusx", 0x40);
    struct Case {
        const char *name;
        CollmapBrushWriter brush;
        bool built;
        const char *message;
    };
    const XModelVec3 pointOnX = {8, 0, 0};
    // A side keeps the points where normal times position is at most the distance. "mirrored" asks
    // for x <= 8 and -x <= -8, which leaves a sheet without thickness; "facing" has 8 on both
    // sides and leaves -8 to 8.
    Case cases[] = {
        // The second -x side is dropped silently; +x moves into its place with its own material.
        {"dupplane",
         CollmapBrushWriter()
             .Plane({-1, 0, 0}, 8, "cm_dup_first")
             .Plane({-1, 0, 0}, 8, "cm_dup_second")
             .Plane({1, 0, 0}, 8, "cm_dup_plusx")
             .Plane({0, -1, 0}, 8)
             .Plane({0, 1, 0}, 8)
             .Plane({0, 0, -1}, 8)
             .Plane({0, 0, 1}, 8),
         true, nullptr},
        {"mirrored", CollmapBrushWriter().Plane({1, 0, 0}, 8).Plane({-1, 0, 0}, -8).Plane({0, -1, 0}, 8).Plane({0, 1, 0}, 8).Plane({0, 0, -1}, 8).Plane({0, 0, 1}, 8),
         false, "Map collmaps/mirrored.map, Brush 0: mirrored plane\n"},
        {"facing", CollmapBrushWriter().Plane({1, 0, 0}, 8).Plane({-1, 0, 0}, 8).Plane({0, -1, 0}, 8).Plane({0, 1, 0}, 8).Plane({0, 0, -1}, 8).Plane({0, 0, 1}, 8),
         true, nullptr},
        // Three points on one line give no plane: the first side is kept, a later one dropped.
        {"degeneratefirst",
         CollmapBrushWriter().Points(pointOnX, pointOnX, pointOnX).Plane({-1, 0, 0}, 8).Plane({1, 0, 0}, 8).Plane({0, -1, 0}, 8).Plane({0, 1, 0}, 8).Plane({0, 0, -1}, 8).Plane({0, 0, 1}, 8),
         true, nullptr},
        {"degeneratelater", CollmapBoxBrush({-8, -8, -8}, {8, 8, 8}).Points(pointOnX, pointOnX, pointOnX), true,
         "Collmap for collmaps/degeneratelater.map, Brush 0: degenerate plane\n"},
        {"fewplanes", CollmapBrushWriter().Plane({1, 0, 0}, 8).Plane({-1, 0, 0}, 8), false, nullptr},
    };
    for (Case &c : cases) {
        FilesPrintCapture prints;
        const CollmapGeom *shape = OnlyShape(Load(c.name, CollmapWriter().Brush(c.brush).Text()));
        // A brush that cannot be built still takes its place in the list, as a shape of type
        // PHYS_GEOM_NONE with a null brush.
        ASSERT_NE(shape, nullptr) << c.name;
        EXPECT_EQ(shape->type, c.built ? PHYS_GEOM_BRUSH : PHYS_GEOM_NONE) << c.name;
        EXPECT_EQ(shape->brush != nullptr, c.built) << c.name;
        if (c.message) {
            EXPECT_TRUE(prints.Saw(c.message)) << c.name << ": " << prints.Text();
        }
    }
    const CollmapGeom *dup = OnlyShape(XModelPrecache("dupplane", XModelTestAlloc, XModelTestAllocColl));
    // The first -x plane wins, with 0x10, and the flag 0x20 of the dropped one appears in neither
    // slot. +x gets 0x40 from its own material, not from the one left at its old position.
    EXPECT_EQ(dup->brush->axialSurfaceFlags[0][0], 0x10);
    EXPECT_EQ(dup->brush->axialSurfaceFlags[1][0], 0x40);
    EXPECT_EQ(dup->brush->contents, 1) << "the dropped side's material still counts";
}

// A short or missing material file costs only the fields it does not reach; the brush is built
// either way.
TEST_F(CollmapTest, MaterialFilesAreReadWithinTheirLength)
{
    // At 38 bytes neither field is read, at 42 the surface flags are but the contents are not, and
    // at 72 both are. A size of -1 stands for a file that is not written.
    struct Case {
        const char *material;
        int size;
        int32_t surfaceFlags;
    } cases[] = {{"cm_short_38", 38, 0}, {"cm_short_42", 42, 0x900}, {"cm_short_72", 72, 0x900}, {"cm_missing", -1, 0}};
    for (const Case &c : cases) {
        if (c.size >= 0)
            Material(c.material, 0x900, c.size);
        const std::string name = std::string("mat_") + c.material;
        const CollmapGeom *shape =
            OnlyShape(Load(name, CollmapWriter().Brush(CollmapBoxBrush({-8, -8, -8}, {8, 8, 8}, c.material)).Text()));
        ASSERT_NE(shape, nullptr);
        ASSERT_NE(shape->brush, nullptr) << c.material;
        EXPECT_EQ(shape->brush->axialSurfaceFlags[0][0], c.surfaceFlags) << c.material;
        // The tested lengths 42 and 72 fall on either side of the 44 used here; the missing file
        // counts as too short.
        EXPECT_EQ(shape->brush->contents, c.size >= 44 ? 1 : 0) << c.material;
    }
}

// A bad version or opening word stops the loader before any map is counted. Later errors leave a
// count but a null map, so users of a model must check the slot and not only the count. A brush
// cut off by the end of the text does not fail its map.
TEST_F(CollmapTest, BadTextFailsTheMapOrTheBrush)
{
    const std::string box = CollmapBoxBrush({-8, -8, -8}, {8, 8, 8}).Text();
    struct Case {
        const char *name;
        std::string text;
        bool hasMaps;  // the file named maps at all
        bool mapBuilt; // the model-wide map exists
        const char *message;
    } cases[] = {
        {"v3", CollmapWriter().Version("3").Brush(CollmapBoxBrush({-8, -8, -8}, {8, 8, 8})).Text(), false, false,
         "ERROR: 'collmaps/v3.map' is version '3'; should be version '4'\n"},
        {"nomagic", CollmapWriter().Magic("qmap").Brush(CollmapBoxBrush({-8, -8, -8}, {8, 8, 8})).Text(), false, false,
         "ERROR: 'collmaps/nomagic.map' is missing 'xqmap' version specification\n"},
        {"curve", CollmapWriter().Block("curve\n{\n}\n").Brush(CollmapBoxBrush({-8, -8, -8}, {8, 8, 8})).Text(), true,
         false, "ERROR: cannot have curves in collision maps"},
        {"onecharkey", CollmapWriter().Pair("x", "1").Brush(CollmapBoxBrush({-8, -8, -8}, {8, 8, 8})).Text(), true, true,
         nullptr},
        {"backslashkey", CollmapWriter().Pair("k\\\\", "1").Brush(CollmapBoxBrush({-8, -8, -8}, {8, 8, 8})).Text(), true,
         false, "SkipEpair: key 'k\\' ends with a '\\'\n"},
        {"newlinevalue", "xqmap\n4\n{\n\"key\" \"a\nb\"\n" + box + "}\n", true, false,
         "SkipEpair: value 'a\nb' contains a newline character (use of '\\' at end of value?)\n"},
        {"unclosedbrush", "xqmap\n4\n{\n{\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) common\n", true, true, nullptr},
        {"boxnobrace", CollmapWriter().Block("physics_box\n1 0 0\n}\n").Text(), true, false,
         "Expecting '{' while parsing physics box"},
        {"infbox", CollmapWriter().Block("physics_box\n{\n1 0 0\n0 1 0\n0 0 1 0 0 0 inf 1 1\n}\n").Text(), true,
         false, "ERROR: collmap number 'inf' is not finite\n"},
    };
    for (const Case &c : cases) {
        FilesPrintCapture prints;
        const XModel *model = Load(c.name, c.text);
        // The two flags are checked apart because a model can have a nonzero count and still no
        // model-wide map, as with "curve".
        EXPECT_EQ(model->collmapCount != 0, c.hasMaps) << c.name;
        EXPECT_EQ(XModelGetPhysCollmap(model, 0) != nullptr, c.mapBuilt) << c.name;
        if (c.message) {
            EXPECT_TRUE(prints.Saw(c.message)) << c.name << ": " << prints.Text();
        }
    }
}

// A bad brush must not take its map with it: the list exists in every case, and only the brush
// pointer tells whether the shape was built. The value of a contents line has to stand on the same
// line, so "detail" followed by a newline fails.
TEST_F(CollmapTest, BrushHeaderLinesAndSideLimits)
{
    CollmapBrushWriter tooMany = CollmapBoxBrush({-8, -8, -8}, {8, 8, 8});
    // Six sides of the box and 27 more make 33, one over the limit. The distances run from 100 to
    // 126, all different, so none is dropped as a duplicate before the limit is reached.
    for (int i = 0; i < 27; ++i)
        tooMany.Plane({0, 0, 1}, 100.0f + static_cast<float>(i));
    // NaN is refused as soon as the number is read. The points of "farpoints" are huge but finite,
    // so they pass that check, and the box is still built without a message being required.
    struct Case {
        const char *name;
        CollmapBrushWriter brush;
        bool built;
        const char *message;
    } cases[] = {
        {"headed", CollmapBoxBrush({-8, -8, -8}, {8, 8, 8}).Layer("l1").Contents("detail;").ToolFlags("a b;"), true,
         nullptr},
        {"contentsnextline", CollmapBoxBrush({-8, -8, -8}, {8, 8, 8}).Contents("detail\n;"), false,
         "missing token for 'contents' on collmap\n"},
        {"nanpoint", CollmapBoxBrush({-8, -8, -8}, {8, 8, 8}).Points({NAN, 0, 0}, {0, 1, 0}, {0, 0, 1}), false,
         "ERROR: collmap number 'nan' is not finite\n"},
        {"farpoints", CollmapBoxBrush({-8, -8, -8}, {8, 8, 8}).Points({3e38f, 0, 0}, {-3e38f, 3e38f, 0}, {0, 0, 3e38f}),
         true, nullptr},
        {"toomanysides", tooMany, false,
         "ERROR: MAX_BUILD_SIDES (32) -- brush too many sides.  Simplify the collision geometry.\n"},
    };
    for (const Case &c : cases) {
        FilesPrintCapture prints;
        const CollmapGeomList *list = XModelGetPhysCollmap(Load(c.name, CollmapWriter().Brush(c.brush).Text()), 0);
        ASSERT_NE(list, nullptr) << c.name;
        EXPECT_EQ(list->geoms[0].brush != nullptr, c.built) << c.name;
        if (c.message) {
            EXPECT_TRUE(prints.Saw(c.message)) << c.name << ": " << prints.Text();
        }
    }
}

TEST_F(CollmapTest, CornerOverflowKeepsTheFirstCorners)
{
    // 31 planes through one apex meet there in 4495 triples: past 1024 the rest are dropped.
    CollmapBrushWriter cone;
    for (int i = 0; i < 31; ++i) {
        // The step is a full turn divided by 31, so no two planes share a normal. Each normal has
        // length 1, since 0.6 and 0.8 squared add up to 1, and a distance of 0 puts every plane
        // through the origin.
        const float angle = 6.2831853f * static_cast<float>(i) / 31.0f;
        cone.Plane({0.6f * std::cos(angle), 0.6f * std::sin(angle), 0.8f}, 0.0f);
    }
    // Closes the cone at z = -16 and brings the brush to 32 sides, the most allowed; one more
    // would be refused for its side count before corners matter.
    cone.Plane({0, 0, -1}, 16.0f);
    FilesPrintCapture prints;
    const CollmapGeomList *list = XModelGetPhysCollmap(Load("cone", CollmapWriter().Brush(cone).Text()), 0);
    // The warning is expected once for the brush, not once for each corner dropped.
    EXPECT_EQ(prints.Count("More than 1024 points from plane intersections on 32-sided brush.  Simplify the collision "
                           "geometry.\n"),
              1);
    ASSERT_NE(list, nullptr);
    const CollisionBrush *brush = list->geoms[0].brush;
    ASSERT_NE(brush, nullptr) << "the corners kept still give faces";
    EXPECT_EQ(brush->mins[2], -16.0f);
    EXPECT_EQ(brush->maxs[2], 0.0f);
    // The cone has only its apex and the 31 corners of its base, so a count of 1024 shows that
    // corners falling on the same point are not merged.
    EXPECT_EQ(brush->numverts, 1024u);
}

// Loads a map from a string into a bare model, with no file written and no lookup by name. The
// brush names no bone, so a single map is made, in slot 0.
TEST_F(CollmapTest, TextEntryPointReadsFromMemory)
{
    XModel model = {};
    const std::string text = CollmapWriter().Brush(CollmapBoxBrush({-2, -2, -2}, {2, 2, 2})).Text();
    XModelLoadPhysCollmapText("collmaps/memory.map", text.c_str(), XModelTestAlloc, &model, "memory");
    ASSERT_EQ(model.collmapCount, 1);
    ASSERT_NE(model.collmaps[0], nullptr);
    EXPECT_EQ(model.collmaps[0]->geoms[0].brush->maxs[0], 2.0f);
    // The shapes of a collision map do not count for these bounds, so the call reports failure
    // although a brush was just loaded.
    EXPECT_FALSE(XModelGetStaticBounds(&model, kIdentity, model.mins, model.maxs)) << "no hit-trace surfaces";
}
