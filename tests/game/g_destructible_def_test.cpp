/*
 * Checks how a destructible definition is read from its text file and the piece files it names,
 * and which records, limits and printed errors come out. Each test writes small
 * backslash-separated key and value files into a temporary file system, calls
 * DestructibleDef_Register by name, then inspects the returned record or the captured prints.
 * Piece files supply the stages (bones, break thresholds, notifies), while the definition supplies
 * the model and the numbered keys for health, parents and damage scales. The files must be written
 * before the name is registered, because a second request returns the cached record.
 */
#include <gtest/gtest.h>

#include <string>

#include "clientscript/scr_stringlist.h"
#include "game/g_destructible_def.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/xmodel_writer.h"
#include "xanim/xmodel.h"

namespace {

// The two-bone fixture model ("tag_origin", "tag_upper") named by the definitions below.
class DestructibleDefTest : public testing::Test {
protected:
    // Begin comes first because the model files are written through the same m_fs that the
    // definitions use later.
    void SetUp() override
    {
        m_fs.Begin({.looseFiles = true});
        XModelFixture::WriteTwoBoneModel(m_fs, "main_shared/");
    }
    void TearDown() override { m_fs.Stop(); }
    void WriteDef(const std::string &name, const std::string &text)
    {
        // The header is joined straight to the text, so the text must begin with its own backslash
        // to separate the first key from the header.
        m_fs.Write("main_shared/destructibledef/" + name, "DESTRUCTIBLEDEF" + text);
    }
    void WritePiece(const std::string &name, const std::string &text)
    {
        m_fs.Write("main_shared/destructiblepiece/" + name, "DESTRUCTIBLEPIECE" + text);
    }
    // A piece of three stages on the model's two bones, the last ending at 0.
    void WriteThreeStagePiece(const std::string &name)
    {
        // Thresholds are written as percentages. The upper-case bone name and the flag value 2 are
        // deliberate inputs: the loading test expects a lower-case name and a set flag from them.
        WritePiece(name, "\\showBone\\TAG_ORIGIN\\breakHealth\\100\\showBoneD1\\tag_upper\\breakHealthD1\\50"
                         "\\showBoneD2\\tag_upper\\breakHealthD2\\0\\explosiveDamageOnlyD1\\0"
                         "\\explosiveDamageOnlyD2\\2\\breakNotifyD1\\snapped");
    }

    FilesTestFileSystem m_fs;
};

// An info text of exactly length bytes: the start, then short padding pairs.
std::string TextOfLength(const std::string &start, size_t length)
{
    // The length leaves out the header that WriteDef puts in front. The start must be at least
    // five bytes shorter than length, or the unsigned subtraction below wraps.
    std::string text = start;
    // Stops with at most 200 bytes to go, so every padding value stays short and a refusal can
    // come from the total size alone. The last pair then takes five bytes for its key and fills
    // the rest exactly.
    for (int i = 0; text.size() + 200 < length; ++i)
        text += "\\p" + std::to_string(i) + "\\" + std::string(90, 'x');
    text += "\\end\\";
    text.append(length - text.size(), 'x');
    return text;
}

} // namespace

TEST_F(DestructibleDefTest, PiecesStagesAndScaledValuesLoad)
{
    WriteThreeStagePiece("crate");
    // Piece 1 is left out to make a gap, and parentDamage3 belongs to a piece that does not exist.
    WriteDef("crate", "\\model\\twobone\\piece0\\crate\\piece0Health\\100\\piece2\\crate\\piece2Health\\40"
                      "\\parentPiece2\\0\\parentDamage3\\50\\parentDamage2\\50\\damageEntity0\\25"
                      "\\pieceLabel2\\Left_Tread\\bulletDamageScale0\\1.5\\damageSound0\\crunch");
    const DestructibleDef *def = DestructibleDef_Register("crate");
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->name, "crate");
    EXPECT_STREQ(def->model->name, "twobone");
    // The count runs to the highest numbered piece, so pieces 0 and 2 give 3, gap included; the
    // stray parentDamage3 does not raise it to 4.
    ASSERT_EQ(def->numPieces, 3);
    // The piece without a file stays zero.
    EXPECT_EQ(def->pieces[1].health, 0);
    EXPECT_EQ(def->pieces[1].stages[0].showBone, 0);
    const DestructiblePiece &base = def->pieces[0];
    EXPECT_EQ(base.health, 100);
    // Percentages become fractions: breakHealth 100 gives 1.0 and 50 gives 0.5. In the same way
    // damageEntity0 of 25 gives 0.25 below, but bulletDamageScale0 is a plain factor and stays
    // 1.5.
    EXPECT_FLOAT_EQ(base.stages[0].breakHealth, 1.0f);
    EXPECT_FLOAT_EQ(base.stages[1].breakHealth, 0.5f);
    EXPECT_STREQ(SL_ConvertToString(base.stages[0].showBone), "tag_origin");
    EXPECT_EQ(base.stages[1].flags, 0u);
    // Any doubt about non-zero values other than 1 is settled here: the 2 in the file sets the
    // flag, as the 0 for stage 1 leaves it clear.
    EXPECT_EQ(base.stages[2].flags, DESTRUCTIBLE_STAGE_EXPLOSIVE_DAMAGE_ONLY);
    EXPECT_STREQ(base.stages[1].breakNotify, "snapped");
    EXPECT_FLOAT_EQ(base.entityDamageTransfer, 0.25f);
    EXPECT_FLOAT_EQ(base.bulletDamageScale, 1.5f);
    EXPECT_STREQ(base.damageSound, "crunch");
    // Bones 0 and 1, most significant bit first.
    EXPECT_EQ(base.hideBones[0], 0xC0000000u);
    const DestructiblePiece &third = def->pieces[2];
    EXPECT_EQ(third.health, 40);
    EXPECT_EQ(third.parentPiece, 0);
    EXPECT_FLOAT_EQ(third.parentDamagePercent, 0.5f);
    // The label was written as Left_Tread; it is stored in lower case, like the bone names.
    EXPECT_STREQ(SL_ConvertToString(third.pieceLabel), "left_tread");
    // The second request is the cached record.
    EXPECT_EQ(DestructibleDef_Register("crate"), def);
}

// Each piece reads the keys of its own number: the fourth piece takes parentDamage3.
TEST_F(DestructibleDefTest, AFourthPieceTakesParentDamageThree)
{
    WriteThreeStagePiece("crate");
    // All four pieces share one piece file, so they differ just by their numbered keys. The
    // percentages 30 and 80 are distinct so that a value taken from a neighbouring number would
    // show.
    WriteDef("quad", "\\model\\twobone\\piece0\\crate\\piece1\\crate\\piece2\\crate\\piece3\\crate"
                     "\\parentPiece3\\1\\parentDamage3\\30\\parentPiece2\\0\\parentDamage2\\80");
    const DestructibleDef *def = DestructibleDef_Register("quad");
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->numPieces, 4);
    EXPECT_EQ(def->pieces[3].parentPiece, 1);
    EXPECT_FLOAT_EQ(def->pieces[3].parentDamagePercent, 0.3f);
    EXPECT_EQ(def->pieces[2].parentPiece, 0);
    EXPECT_FLOAT_EQ(def->pieces[2].parentDamagePercent, 0.8f);
}

TEST_F(DestructibleDefTest, RefusedFilesSayWhy)
{
    WritePiece("plain", "\\showBone\\tag_origin");
    WriteDef("toobig", TextOfLength("\\model\\twobone\\piece0\\plain", 40960));
    WriteDef("justfits", TextOfLength("\\model\\twobone\\piece0\\plain", 40959));
    WriteDef("quoted", "\\model\\twobone\\piece0\\pl\"ain");
    // The definition has piece 0 alone, so parent 3 is out of range.
    WriteDef("badparent", "\\model\\twobone\\piece0\\plain\\parentPiece0\\3");
    WriteDef("climbs", "\\model\\..\\twobone\\piece0\\plain");
    WriteDef("rooted", "\\model\\twobone\\piece0\\/plain");
    // Written without WriteDef, which would have added the right header.
    m_fs.Write("main_shared/destructibledef/header", "DESTRUCTIBLEPIECE\\model\\twobone");
    WriteDef("nomodel", "\\piece0\\plain");
    // The whole text is far below the 40960 bytes refused above, so it is the single 8192-byte
    // value that gets this file refused.
    WriteDef("oversize", "\\model\\twobone\\piece0\\plain\\long\\" + std::string(8192, 'x'));
    WriteDef("nanscale", "\\model\\twobone\\piece0\\plain\\bulletDamageScale0\\nan");
    // -1e39 is a valid number in text but lies beyond the range of a float, so it is refused like
    // nan.
    WriteDef("infscale", "\\model\\twobone\\piece0\\plain\\impactDamageScale0\\-1e39");
    struct Case {
        const char *name;
        const char *message; // null: refused without a word
    };
    const Case cases[] = {
        {"missing", "ERROR: Destructible 'destructibledef/missing' not found\n"},
        {"toobig", "ERROR: Destructible file [destructibledef/toobig] is too big\n"},
        {"quoted", "ERROR: Destructible file [destructibledef/quoted] is not valid\n"},
        {"badparent", "ERROR: Destructible file [destructibledef/badparent] is not valid\n"},
        {"climbs", "ERROR: Destructible file [destructibledef/climbs] is not valid\n"},
        {"rooted", "ERROR: Destructible file [destructibledef/rooted] is not valid\n"},
        {"header", "ERROR: File [destructibledef/header] is not a destructible file\n"},
        {"oversize", "ERROR: Destructible file [destructibledef/oversize] is not valid\n"},
        // A damage scale that is not a finite number.
        {"nanscale", "ERROR: Destructible file [destructibledef/nanscale] is not valid\n"},
        {"infscale", "ERROR: Destructible file [destructibledef/infscale] is not valid\n"},
        {"nomodel", nullptr},
    };
    for (const Case &c : cases) {
        // A fresh capture for each case keeps earlier errors out, which the silent nomodel case
        // depends on: it runs last and expects no text at all.
        EnginePrintCapture prints;
        EXPECT_EQ(DestructibleDef_Register(c.name), nullptr) << c.name;
        if (c.message)
            EXPECT_TRUE(prints.Saw(c.message)) << c.name << ": " << prints.Text();
        else
            EXPECT_EQ(prints.Text(), "") << c.name;
    }
    // One byte shorter than the refused toobig text, which pins the size limit from both sides.
    const DestructibleDef *fits = DestructibleDef_Register("justfits");
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits->numPieces, 1);
}

TEST_F(DestructibleDefTest, MissingBoneIsReportedAndTheDefinitionStillLoads)
{
    WritePiece("ghost", "\\showBone\\tag_origin\\showBoneD1\\tag_nowhere\\breakHealthD1\\25");
    // The quote makes the piece file invalid, yet the definition naming it still loads.
    WritePiece("unreadable", "\\showBone\\tag\"origin");
    WriteDef("ghost", "\\model\\twobone\\piece0\\ghost\\piece1\\unreadable\\piece1Health\\7");
    EnginePrintCapture prints;
    const DestructibleDef *def = DestructibleDef_Register("ghost");
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: Destructible file [destructibledef/ghost] can not find bone [tag_nowhere] in "
                           "model [twobone] for piece [0] stage [1]\n"))
        << prints.Text();
    EXPECT_TRUE(prints.Saw("ERROR: destructible piece file [destructiblepiece/unreadable] is not valid\n"));
    // Bone 0 alone is marked, since tag_nowhere has no index in the model. The stage that names it
    // still keeps its threshold, 25 percent, as checked next.
    EXPECT_EQ(def->pieces[0].hideBones[0], 0x80000000u);
    EXPECT_FLOAT_EQ(def->pieces[0].stages[1].breakHealth, 0.25f);
    // The unreadable piece file left its piece zero; the definition's own key still applies.
    EXPECT_EQ(def->pieces[1].stages[0].showBone, 0);
    EXPECT_EQ(def->pieces[1].health, 7);
}

// A stage that breaks off as a physics body needs its bone's collision map; the error names the
// definition, its bone and preset, and the definition still loads.
TEST_F(DestructibleDefTest, APhysicsStageOnABoneWithoutACollisionMapIsReportedByTheDefinitionsName)
{
    m_fs.Write("main_shared/physic/wood", "PHYSIC\\mass\\1");
    WritePiece("plank", "\\showBone\\tag_origin\\showBoneD1\\tag_upper\\physPresetD1\\wood");
    WriteDef("shed", "\\model\\twobone\\piece0\\plank");
    EnginePrintCapture prints;
    const DestructibleDef *def = DestructibleDef_Register("shed");
    ASSERT_NE(def, nullptr);
    // The preset must have loaded first, since the error is about a stage that has one.
    ASSERT_NE(def->pieces[0].stages[1].physPreset, nullptr);
    // The file is named as plain shed here, without the destructibledef/ folder that the other
    // errors print.
    EXPECT_TRUE(prints.Saw("ERROR: No collmap for bone [tag_upper] but it has a physPreset [wood] in destructible "
                           "file [shed] model [twobone] piece [0] stage [1]\n"))
        << prints.Text();
}

// The live health of a piece is 16 bits, and damage shares and scales multiply into integers:
// each is limited where the definition is read.
TEST_F(DestructibleDefTest, HealthsAndDamageScalesAreLimitedToWhatTheDamageTakes)
{
    WritePiece("plain", "\\showBone\\tag_origin\\breakHealth\\1e9");
    // A nan in a piece file costs that one field, whereas a nan damage scale in the definition
    // itself refuses the whole definition.
    WritePiece("nanbreak", "\\showBone\\tag_origin\\breakHealthD1\\nan");
    // Values go past both ends of each range, while piece2Health sits exactly on the upper limit
    // and explosiveDamageScale2 lies well inside, so both must come through unchanged.
    WriteDef("limits", "\\model\\twobone\\piece0\\plain\\piece0Health\\40000\\piece1\\plain"
                       "\\piece1Health\\-99999\\piece2\\nanbreak\\piece2Health\\32767\\bulletDamageScale0\\1e20"
                       "\\meleeDamageScale1\\-5000\\parentDamage0\\2000000000\\damageEntity1\\-2000000000"
                       "\\explosiveDamageScale2\\2.5");
    EnginePrintCapture prints;
    const DestructibleDef *def = DestructibleDef_Register("limits");
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->numPieces, 3);
    EXPECT_EQ(def->pieces[0].health, 32767);
    EXPECT_EQ(def->pieces[1].health, -32768);
    EXPECT_EQ(def->pieces[2].health, 32767);
    EXPECT_EQ(def->pieces[0].bulletDamageScale, 1000.0f);
    EXPECT_EQ(def->pieces[1].meleeDamageScale, -1000.0f);
    EXPECT_EQ(def->pieces[2].explosiveDamageScale, 2.5f);
    // The limit of 1000 holds for the fraction, not the percentage: 2000000000 percent would be
    // 20000000 and is cut to 1000. The break threshold of 1e9 percent ends at the same limit.
    EXPECT_EQ(def->pieces[0].parentDamagePercent, 1000.0f);
    EXPECT_EQ(def->pieces[1].entityDamageTransfer, -1000.0f);
    EXPECT_EQ(def->pieces[0].stages[0].breakHealth, 1000.0f);
    // A piece file whose float fails its field keeps that field as it was and the rest it read.
    EXPECT_TRUE(prints.Saw("field 'breakHealthD1' is not a number the field holds")) << prints.Text();
    EXPECT_NE(def->pieces[2].stages[0].showBone, 0);
    EXPECT_EQ(def->pieces[2].stages[1].breakHealth, 0.0f);
}
