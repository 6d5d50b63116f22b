// The effect file reader: header and version, flag words, curves, visual lists, trail lists
// and the errors that refuse a file.
#include <gtest/gtest.h>

#include "EffectsCore/fx_curve.h"
#include "EffectsCore/fx_editor.h"
#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_test_support.h"
#include "support/efx_writer.h"

namespace {

using FxParseTest = FxLooseFilesTest;

// The smallest drawable segment: a billboard with one plain material, to which tests add only the
// fields they are about.
EfxSegment Sprite(const std::string &name = "sprite")
{
    return EfxDrawnSegment(name, "billboardSprite", EfxNames({kEfxPlainMaterial}));
}

} // namespace

TEST_F(FxParseTest, HeaderWordIgnoresCaseAndNewerVersionsAreRefused)
{
    EXPECT_TRUE(Parse(EfxFile(3, "XQFX").Segment(Sprite()).Text()));
    EXPECT_EQ(m_editor->elemCount, 1);
    {
        // This scope ends the first capture before the second one starts, so each message is
        // looked for only in the output of its own parse.
        FilesPrintCapture prints;
        EXPECT_FALSE(Parse(EfxFile(3, "efx").Segment(Sprite()).Text()));
        EXPECT_TRUE(prints.Saw("File fx/test.efx, line 1: Effect needs to be updated from the legacy format.\n"))
            << prints.Text();
    }
    FilesPrintCapture prints;
    EXPECT_FALSE(Parse(EfxOneSegment(Sprite(), 4)));
    EXPECT_TRUE(prints.Saw("Version 4 is too high. I can only handle up to 3.\n"));
}

TEST_F(FxParseTest, OlderVersionsSetBackCompatVelocityAndTakeTheLastPriority)
{
    // Only the middle segment gives a priority. The third gives none and must not reset it, so the
    // effect ends with 6.
    const std::string threeSegments =
        EfxFile(1).Segment(Sprite("a")).Segment(Sprite("b").Field("efPriority", "6")).Segment(Sprite("c")).Text();
    ASSERT_TRUE(Parse(threeSegments));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Elem(i).editorFlags & FX_ED_FLAG_BACKCOMPAT_VELOCITY) << i;
    EXPECT_EQ(m_editor->priority, 6);

    // Leaves 9 behind as the priority read last. The version 2 parse below names none and expects
    // to find it, so the order of these parses matters.
    ASSERT_TRUE(Parse(EfxFile().Field("efPriority", "9").Segment(Sprite()).Text()));
    EXPECT_EQ(m_editor->priority, 9);
    // Version 2: no back-compatible velocity, and the priority read last in any file.
    ASSERT_TRUE(Parse(EfxOneSegment(Sprite(), 2)));
    EXPECT_FALSE(Elem(0).editorFlags & FX_ED_FLAG_BACKCOMPAT_VELOCITY);
    EXPECT_EQ(m_editor->priority, 9);
    // Version 3 keeps its own (none given: 0).
    ASSERT_TRUE(Parse(EfxOneSegment(Sprite())));
    EXPECT_EQ(m_editor->priority, 0);
}

// All three words are compared whole in every case, so a flag that lands in the wrong word fails
// twice: once where it is missing and once where it turns up.
TEST_F(FxParseTest, FlagWordsGoToTheirOwnWords)
{
    struct Case {
        const char *fields; // extra fields of the segment
        uint32_t editorFlags;
        uint32_t flags;
        int atlasBehavior;
    };
    const Case cases[] = {
        {"flags runRelToEffect spawnOffsetSphere;", 0, FX_ELEM_RUN_RELATIVE_TO_EFFECT | FX_ELEM_SPAWN_OFFSET_SPHERE, 0},
        // A later list's run word replaces the run mode and keeps the offset.
        {"flags runRelToEffect spawnOffsetSphere; flags runRelToWorld;", 0, FX_ELEM_SPAWN_OFFSET_SPHERE, 0},
        // Either list takes both kinds of word; unknown words are skipped.
        {"editorFlags looping useCollision sparkle; flags useRandAlpha;", FX_ED_FLAG_LOOPING | FX_ED_FLAG_USE_RANDOM_ALPHA,
         FX_ELEM_USE_COLLISION, 0},
        // The atlas list takes only atlas words; its start mode is one field.
        {"atlasBehavior startRandom playOverLife looping startIndexed;", 0, 0,
         FX_ATLAS_START_INDEXED | FX_ATLAS_PLAY_OVER_LIFE},
    };
    for (const Case &c : cases) {
        // Written by hand so that no other field sets a flag; whatever is non-zero afterwards came
        // from c.fields.
        const std::string text = "xqfx 3 { name \"s\"; billboardSprite; " + std::string(c.fields) + " }";
        ASSERT_TRUE(Parse(text)) << c.fields;
        EXPECT_EQ(Elem(0).editorFlags, c.editorFlags) << c.fields;
        EXPECT_EQ(Elem(0).flags, c.flags) << c.fields;
        EXPECT_EQ(Elem(0).atlas.behavior, c.atlasBehavior) << c.fields;
    }
    // efFlags replaces the effect flags with each list.
    ASSERT_TRUE(Parse("xqfx 3 efFlags efUseBoundingBox looping; efFlags efLocalBoundingBox; { billboardSprite; }"));
    // Equality, not a bit test, shows that the bounding-box flag of the first list is gone.
    EXPECT_EQ(m_editor->flags, FX_DEF_LOCAL_BOUNDING_BOX);
}

// Velocity curves are held to -0.5 to 0.5 and size curves to 0 to 1. Only values are clamped; the
// graph's scale is stored apart and stays 5.
TEST_F(FxParseTest, CurveValuesAreClampedToTheirGraphsRange)
{
    const EfxSegment segment = Sprite()
                                   .Field("velGraph0X", EfxGraph(5.0f, EfxCurve({0, 0.2f, 1, 0.9f}), EfxCurve({0, -2, 1, 0})))
                                   .Field("sizeGraph1", EfxGraph(1.0f, EfxCurve({0, -1, 0.5f, 0.5f, 1, 2}), EfxCurve({0, 1, 1, 1})));
    ASSERT_TRUE(Parse(EfxOneSegment(segment)));
    // The last subscript picks the graph's first or second curve. Keys are stored flat as time and
    // value pairs, so two keys fill four floats.
    const FxCurve *velocity = Elem(0).velShape[0][0][0];
    ASSERT_NE(velocity, nullptr);
    ASSERT_EQ(velocity->keyCount, 2);
    // The value 0.2 is within range and passes unchanged, while 0.9 comes down to 0.5.
    const float expected[] = {0.0f, 0.2f, 1.0f, 0.5f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(velocity->keys[i], expected[i]) << i;
    // The second curve starts at -2, which is raised to the lower bound.
    EXPECT_EQ(Elem(0).velShape[0][0][1]->keys[1], -0.5f);
    EXPECT_EQ(Elem(0).velScale[0][0], 5.0f);
    const FxCurve *size = Elem(0).sizeShape[1][0];
    // Entries 1 and 5 are the values of the first and third keys, -1 and 2 in the text, clamped to
    // either end of the range. Entry 2 is the second key's time.
    EXPECT_EQ(size->keys[1], 0.0f);
    EXPECT_EQ(size->keys[2], 0.5f); // times are not clamped
    EXPECT_EQ(size->keys[5], 1.0f);
}

TEST_F(FxParseTest, VisualListsAndTheirLimits)
{
    // A type without visuals.
    ASSERT_TRUE(Parse("xqfx 3 { billboardSprite; }"));
    EXPECT_EQ(Elem(0).elemType, FX_ELEM_TYPE_SPRITE_BILLBOARD);
    EXPECT_EQ(Elem(0).visualCount, 0);
    // A decal names both materials of each mark.
    ASSERT_TRUE(Parse(EfxOneSegment(EfxDrawnSegment("mark", "decal", EfxNames({kEfxMark})))));
    EXPECT_EQ(Elem(0).visualCount, 1);
    ASSERT_NE(Elem(0).markVisuals[0].materials[0], nullptr);
    // One name in the file must resolve to two different materials, one for each kind of surface.
    EXPECT_NE(Elem(0).markVisuals[0].materials[0], Elem(0).markVisuals[0].materials[1]);
    // Sound names are kept as text.
    ASSERT_TRUE(Parse(EfxOneSegment(EfxDrawnSegment("snd", "sound", EfxNames({"alias_a", "alias_b"})))));
    EXPECT_STREQ(Elem(0).visuals[1].soundName, "alias_b");
    // A trail runs relative to the world whatever its flags say.
    ASSERT_TRUE(Parse("xqfx 3 { trail; flags runRelToEffect spawnOffsetSphere; }"));
    // The equality proves both halves: the run mode is dropped and the spawn offset survives. On a
    // sprite the same two words are both kept, as the flag test shows.
    EXPECT_EQ(Elem(0).flags, FX_ELEM_SPAWN_OFFSET_SPHERE);
}

TEST_F(FxParseTest, TrailIndexListHoldsAtMost127)
{
    // Indices alternate between 0 and 1, so every one refers to one of the two vertices and only
    // the length of the list can cause a refusal.
    const auto text = [](int count) {
        std::string inds;
        for (int i = 0; i < count; ++i)
            inds += " " + std::to_string(i % 2);
        return "xqfx 3 { trail; trailDef { -1 0 0 1 0 1 } {" + inds + " }; }";
    };
    ASSERT_TRUE(Parse(text(127)));
    EXPECT_EQ(Elem(0).trailDef.indCount, 127);
    // Six numbers make two vertices of three each, two for position and one for texture: the
    // second is 1 0 1.
    EXPECT_EQ(Elem(0).trailDef.vertCount, 2);
    EXPECT_EQ(Elem(0).trailDef.verts[1].pos[0], 1.0f);
    EXPECT_EQ(Elem(0).trailDef.verts[1].texCoord, 1.0f);
    FilesPrintCapture prints;
    EXPECT_FALSE(Parse(text(128)));
    EXPECT_TRUE(prints.Saw("ran out of trail inds in edElemDef->trailDef\n"));
}

// A refused field prints the accepted names first and then the error with its place. The element's
// and the effect's own fields have separate lists, so each is tried.
TEST_F(FxParseTest, AnUnknownFieldListsTheValidOnesWithTheFileAndLine)
{
    FilesPrintCapture prints;
    EXPECT_FALSE(Parse("xqfx 3\n{\n\tbillboardSprite;\n\tsparkle 1;\n}\n", "fx/misc/glow.efx"));
    const std::string text = prints.Text();
    // Only the start of the list and one later name are matched, so fields can be added in between
    // without breaking the test.
    EXPECT_NE(text.find("Valid effects element fields:\n  name\n  editorFlags\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  spotLightEndRadius\n"), std::string::npos);
    EXPECT_NE(text.find("File fx/misc/glow.efx, line 4: unkown field 'sparkle'\n"), std::string::npos) << text;
    // Without this the second parse's searches would also run over the first one's output.
    prints.Clear();
    EXPECT_FALSE(Parse("xqfx 3 efSparkle 1; { billboardSprite; }"));
    EXPECT_TRUE(prints.Saw("Valid effect fields:\n  efBoundingBoxDim\n"));
    EXPECT_TRUE(prints.Saw("unkown field 'efSparkle'\n"));
}

// Corners may be given in either order on each axis: x is written as 4 and -4 and comes out as -4
// and 4. Centre and size follow from the sorted corners: z from 0 to 8 has its centre at 4, y from
// -2 to 2 measures 4.
TEST_F(FxParseTest, BoundingBoxIsNormalizedAndDefaultsAreSet)
{
    ASSERT_TRUE(Parse("xqfx 3 efBoundingBoxMin 4 -2 0; efBoundingBoxMax -4 2 8; { billboardSprite; }"));
    EXPECT_EQ(m_editor->boundingBoxMin[0], -4.0f);
    EXPECT_EQ(m_editor->boundingBoxMax[0], 4.0f);
    EXPECT_EQ(m_editor->boundingBoxCentre[2], 4.0f);
    EXPECT_EQ(m_editor->boundingBoxDim[1], 4.0f);
    EXPECT_EQ(m_editor->occlusionQueryScaleRange.base, 1.0f);
    // The element names only its type, so the values below are what the reader fills in by itself.
    // They are not all zero, so a cleared structure would not pass.
    const FxEditorElemDef &elem = Elem(0);
    EXPECT_EQ(elem.sortOrder, 5);
    EXPECT_EQ(elem.rotationAxis[3], 1.0f);
    EXPECT_EQ(elem.cloudDensity.base, 1024);
    EXPECT_EQ(elem.spotLightEndRadius, 196.0f);
    EXPECT_EQ(elem.billboardTopWidth, 1.0f);
}
