/*
 * Config strings are parsed into a TestRecord through a table that maps each key to an offset and
 * a kind, and three versions of a string are merged field by field. ConfigStringTest clears the
 * record and the callback counters before each test, so untouched fields and callback use can be
 * checked. The remaining tests cover file names, lean, orientations, button bits and byte order
 * with worked values. Capture objects collect prints and asserts so that the tests can check the
 * reported text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "sound/snd_util.h"
#include "support/files_test_support.h"
#include "universal/com_configstrings.h"
#include "universal/com_endian.h"
#include "universal/com_filenames.h"
#include "universal/com_gameutils.h"
#include "universal/info_string.h"
#include "xanim/xmodel.h"

namespace {

// The table carries an offset and a kind but no size, so each array must be as large as its kind
// allows. The members must also stay plain data, since the record is cleared with memset and
// addressed with offsetof.
struct TestRecord {
    char longText[1024];
    char path[64];
    char osPath[256];
    int32_t integer;
    uint32_t unsignedInteger;
    uint8_t flag;
    int32_t flag32;
    float number;
    int32_t milliseconds;
    void *model;
    uint16_t scriptString;
    uint32_t alias;
    const char *text;
    // Not listed in s_fields; the test for caller-defined kinds describes it with a field of its
    // own.
    int32_t special;
};

// The effect entry has offset 0, the same as longText, so the text test also shows that parsing an
// effect doesn't write to the record.
const cspField_t s_fields[] = {
    {"longText", offsetof(TestRecord, longText), CSPFT_STRING_MAX_STRING_CHARS},
    {"path", offsetof(TestRecord, path), CSPFT_STRING_MAX_QPATH},
    {"osPath", offsetof(TestRecord, osPath), CSPFT_STRING_MAX_OSPATH},
    {"integer", offsetof(TestRecord, integer), CSPFT_INT},
    {"unsigned", offsetof(TestRecord, unsignedInteger), CSPFT_UINT},
    {"flag", offsetof(TestRecord, flag), CSPFT_BOOL},
    {"flag32", offsetof(TestRecord, flag32), CSPFT_QBOOLEAN},
    {"number", offsetof(TestRecord, number), CSPFT_FLOAT},
    {"time", offsetof(TestRecord, milliseconds), CSPFT_MILLISECONDS},
    {"effect", 0, CSPFT_FX},
    {"scriptString", offsetof(TestRecord, scriptString), CSPFT_SCRIPT_STRING},
    {"alias", offsetof(TestRecord, alias), CSPFT_SOUNDALIAS_ID},
    {"text", offsetof(TestRecord, text), CSPFT_STRING},
};

// Stores a literal instead of the value, so finding "copied" in the field proves that the parser
// went through this callback.
void CopyText(const char **field, const char *value)
{
    *field = value[0] == 'x' ? "copied-x" : "copied";
}

int s_specialCalls;
bool ParseSpecial(uint8_t *record, const char *value, int type, int offset)
{
    ++s_specialCalls;
    // Type and value are packed into one number, so a single check covers both: type 20 with "7"
    // gives 20007.
    int32_t parsed = type * 1000 + atoi(value);
    // The field is reached as a raw byte address, and memcpy writes it without assuming alignment
    // or type. It is written even when "bad" makes the call fail.
    memcpy(record + offset, &parsed, sizeof(parsed));
    return strcmp(value, "bad") != 0;
}

int s_mergeCalls;
// The values arrive as base, left, right. Left + right - base applies both sides' changes: 2 + 3 -
// 1 = 4.
bool MergeSum(const char *, const char *const *values, char *out, int outSize)
{
    ++s_mergeCalls;
    // A failure leaves out unwritten, so the caller has to fall back to another value.
    if (!strcmp(values[1], "fail"))
        return false;
    snprintf(out, outSize, "%d", atoi(values[1]) + atoi(values[2]) - atoi(values[0]));
    return true;
}

class ConfigStringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        memset(&m_record, 0, sizeof(m_record));
        s_specialCalls = 0;
        s_mergeCalls = 0;
    }
    // With the default limit of 0 no caller-defined kinds are accepted, even though ParseSpecial
    // is passed.
    bool Parse(const char *configString, int maxFieldTypes = 0)
    {
        return ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(&m_record), s_fields, ARRAY_COUNT(s_fields),
                                         configString, maxFieldTypes, ParseSpecial, CopyText);
    }
    TestRecord m_record;
};

} // namespace

TEST_F(ConfigStringTest, BasicKindsFillTheirFields)
{
    // The string below has no integer key, so 77 must survive the parse.
    m_record.integer = 77;
    EXPECT_TRUE(Parse("\\LONGTEXT\\hello world\\path\\maps/mp/x\\osPath\\a/b/c\\unsigned\\4000000000\\flag\\5"
                      "\\flag32\\0\\number\\2.5\\time\\0.25\\effect\\fx/boom\\alias\\Foo\\text\\value"));
    EXPECT_STREQ("hello world", m_record.longText) << "keys are found ignoring case";
    EXPECT_STREQ("maps/mp/x", m_record.path);
    EXPECT_STREQ("a/b/c", m_record.osPath);
    EXPECT_EQ(77, m_record.integer) << "a missing key leaves the field untouched";
    // 4000000000 doesn't fit a signed 32-bit integer, so this fails if the unsigned kind is parsed
    // as signed.
    EXPECT_EQ(4000000000u, m_record.unsignedInteger);
    // A nonzero number is stored as 1, not as the 5 given.
    EXPECT_EQ(1, m_record.flag);
    EXPECT_EQ(0, m_record.flag32);
    EXPECT_FLOAT_EQ(2.5f, m_record.number);
    EXPECT_EQ(250, m_record.milliseconds);
    // The string says Foo, so the id must not depend on case.
    EXPECT_EQ(SND_HashName("foo"), m_record.alias);
    EXPECT_STREQ("copied", m_record.text);

    // Parses into the same record again; 1.0009 seconds is 1000.9 ms.
    EXPECT_TRUE(Parse("\\time\\1.0009\\integer\\-12\\scriptString\\MixedCase"));
    EXPECT_EQ(1000, m_record.milliseconds) << "truncated toward zero";
    EXPECT_EQ(-12, m_record.integer);
    EXPECT_STREQ("mixedcase", SL_ConvertToString(m_record.scriptString));
}

// Numbers the field cannot hold fail it and leave it as it was; the largest it holds are taken.
TEST_F(ConfigStringTest, NumbersOutsideTheirFieldFailIt)
{
    // The last two columns are the values expected afterwards, where 7 is the preset that shows a
    // field was left alone. 2147483.647 seconds is exactly the largest int32 in milliseconds. A
    // float would round it to 2147483.75 and overflow, so the conversion needs more precision.
    const struct {
        const char *configString;
        bool parsed;
        float number;
        int32_t milliseconds;
    } cases[] = {
        {"\\number\\nan", false, 7.0f, 7},
        {"\\number\\inf", false, 7.0f, 7},
        {"\\number\\1e39", false, 7.0f, 7},
        {"\\number\\-1e39", false, 7.0f, 7},
        {"\\number\\3.4e38", true, 3.4e38f, 7},
        {"\\time\\1e30", false, 7.0f, 7},
        {"\\time\\nan", false, 7.0f, 7},
        {"\\time\\-2147484", false, 7.0f, 7},
        {"\\time\\2147483.647", true, 7.0f, 2147483647},
        {"\\time\\-2147483.648", true, 7.0f, INT32_MIN},
    };
    for (const auto &c : cases) {
        // The fields are preset for each case, so a value stored by an earlier case can't hide a
        // wrong write.
        m_record.number = 7.0f;
        m_record.milliseconds = 7;
        // Created inside the loop so that a message from an earlier case can't satisfy this one.
        FilesPrintCapture prints;
        EXPECT_EQ(c.parsed, Parse(c.configString)) << c.configString;
        EXPECT_EQ(c.number, m_record.number) << c.configString;
        EXPECT_EQ(c.milliseconds, m_record.milliseconds) << c.configString;
        EXPECT_EQ(!c.parsed, prints.Saw("is not a number the field holds")) << c.configString;
    }
}

TEST_F(ConfigStringTest, EmptyValueAndMissingKeyAreNotFailures)
{
    strcpy(m_record.path, "kept");
    // The doubled backslash gives path an empty value. The field keeps its content, and parsing
    // goes on to integer.
    EXPECT_TRUE(Parse("\\path\\\\integer\\3"));
    EXPECT_STREQ("kept", m_record.path);
    EXPECT_EQ(3, m_record.integer);
    EXPECT_TRUE(Parse(""));
}

TEST_F(ConfigStringTest, CallerKindsAndBadKinds)
{
    const cspField_t special = {"special", offsetof(TestRecord, special), 20};
    uint8_t *record = reinterpret_cast<uint8_t *>(&m_record);
    // The limit is exclusive: kind 20 passes with 21 and raises an error with 20, as checked
    // below.
    EXPECT_TRUE(ParseConfigStringToStructField(record, &special, "7", 21, ParseSpecial, nullptr));
    EXPECT_EQ(20007, m_record.special);
    EXPECT_FALSE(ParseConfigStringToStructField(record, &special, "bad", 21, ParseSpecial, nullptr));
    // Both calls reached the callback, including the one that reported failure.
    EXPECT_EQ(2, s_specialCalls);

    {
        FilesAssertCapture asserts;
        EXPECT_TRUE(FilesRaises([&] { ParseConfigStringToStructField(record, &special, "7", 20, ParseSpecial, nullptr); }));
        // The literal is split because B, a and d are hex digits and would otherwise be read as
        // part of the \x15 escape.
        EXPECT_STREQ("\x15" "Bad field type 20\n", com_errorMessage);
        EXPECT_TRUE(asserts.Saw("Bad field type 20"));
        EXPECT_TRUE(FilesRaises([&] { ParseConfigStringToStructField(record, &special, "7", 0, ParseSpecial, nullptr); }));
        // A missing callback for an accepted kind is reported by an assert and a false result, not
        // by a raised error.
        EXPECT_FALSE(ParseConfigStringToStructField(record, &special, "7", 21, nullptr, nullptr));
        EXPECT_TRUE(asserts.Saw("(parseSpecialFieldType != 0)"));

        const cspField_t negative = {"neg", 0, -1};
        // A negative kind asserts but doesn't count as a parse failure.
        EXPECT_TRUE(ParseConfigStringToStructField(record, &negative, "1", 0, nullptr, nullptr));
        EXPECT_TRUE(asserts.Saw("Negative field type -1 given to ParseConfigStringToStruct"));
    }

    // A model field holds the registered model: from loose files a missing one is the default
    // model.
    FilesTestFileSystem files;
    // The model lookup below needs the file system running; Stop at the end pairs with this call.
    files.Begin({.looseFiles = true});
    const cspField_t withModel[] = {{"model", offsetof(TestRecord, model), CSPFT_XMODEL},
                                    {"integer", offsetof(TestRecord, integer), CSPFT_INT}};
    {
        FilesPrintCapture prints;
        // A missing model is printed as an error, yet the parse succeeds and goes on to the
        // integer field.
        EXPECT_TRUE(ParseConfigStringToStruct(record, withModel, 2, "\\model\\mp_none\\integer\\9", 0, nullptr, nullptr));
        EXPECT_TRUE(prints.Saw("ERROR: Cannot find xmodel 'mp_none'."));
    }
    EXPECT_EQ(9, m_record.integer);
    // An ASSERT, so that a null model isn't handed to XModelBad.
    ASSERT_NE(nullptr, m_record.model);
    EXPECT_TRUE(XModelBad(static_cast<const XModel *>(m_record.model)));
    files.Stop();
}

TEST_F(ConfigStringTest, ThreeWayMergeTakesTheChangedSide)
{
    const cspField_t field[] = {{"integer", offsetof(TestRecord, integer), CSPFT_INT}};
    const char *names[3] = {"base.cfg", "left.cfg", "right.cfg"};
    struct Case {
        const char *base, *left, *right;
        int expected;
        // Counts how often the callback ran. It is needed just for the last case, where both sides
        // differ from the base and from each other; if both sides made the same change, as with 9,
        // 4, 4, that value is taken directly.
        int mergeCalls;
    } cases[] = {
        {"1", "2", "1", 2, 0}, {"1", "1", "3", 3, 0}, {"9", "4", "4", 4, 0}, {"1", "2", "3", 4, 1},
    };
    for (const Case &c : cases) {
        s_mergeCalls = 0;
        char configs[3][64];
        snprintf(configs[0], 64, "\\integer\\%s", c.base);
        snprintf(configs[1], 64, "\\integer\\%s", c.left);
        snprintf(configs[2], 64, "\\integer\\%s", c.right);
        const char *strings[3] = {configs[0], configs[1], configs[2]};
        // The merged string receives the chosen value too, and is read back below to check that it
        // agrees with the record.
        char merged[BIG_INFO_STRING] = "";
        EXPECT_TRUE(ParseConfigStringToStructMerged(reinterpret_cast<uint8_t *>(&m_record), field, 1, "asset", strings,
                                                    names, merged, 0, nullptr, nullptr, MergeSum));
        EXPECT_EQ(c.expected, m_record.integer) << c.base << c.left << c.right;
        EXPECT_EQ(c.mergeCalls, s_mergeCalls);
        EXPECT_STREQ(std::to_string(c.expected).c_str(), Info_ValueForKey(merged, "integer"));
    }
}

TEST_F(ConfigStringTest, FailedMergeIsReported)
{
    const cspField_t field[] = {{"integer", offsetof(TestRecord, integer), CSPFT_INT}};
    const char *names[3] = {"base.cfg", "left.cfg", "right.cfg"};
    // All three values differ, so the merge callback is asked, and "fail" on the left side makes
    // it refuse.
    const char *strings[3] = {"\\integer\\1", "\\integer\\fail", "\\integer\\3"};
    char merged[BIG_INFO_STRING] = "";
    FilesPrintCapture prints;
    EXPECT_FALSE(ParseConfigStringToStructMerged(reinterpret_cast<uint8_t *>(&m_record), field, 1, "asset", strings,
                                                 names, merged, 0, nullptr, nullptr, MergeSum));
    EXPECT_TRUE(prints.Saw("ERROR: Could not merge field 'integer' for merged asset 'asset'.\nBase: base.cfg -> 1\n"
                           "Left: left.cfg -> fail\nRight: right.cfg -> 3\n"));
    // SetUp zeroed the field, so 1 shows that the base was really written and not that the field
    // was skipped.
    EXPECT_EQ(1, m_record.integer) << "the base value stands";
}

TEST(ComFileNames, ExtensionsAndPaths)
{
    EXPECT_STREQ("file", Com_SkipPath("maps\\mp/file"));
    EXPECT_STREQ("plain", Com_SkipPath("plain"));
    const char *name = "maps/mp.x/file";
    // The dot belongs to the directory, so there is no extension. The result then points at the
    // terminator and reads as an empty string, not null.
    EXPECT_EQ(name + strlen(name), Com_FindExtension(name));
    // The last dot starts the extension, so stripping "a/b.c.d" leaves "a/b.c".
    EXPECT_STREQ(".d", Com_FindExtension("a/b.c.d"));
    char stripped[32];
    Com_StripExtension("a/b.c.d", stripped);
    EXPECT_STREQ("a/b.c", stripped);

    char path[64] = "name.cfg";
    Com_AddDefaultExtension(path, sizeof(path), ".cfg");
    EXPECT_STREQ("name.cfg", path);
    // A dot in the directory must not pass for an existing extension, so the default is still
    // added.
    strcpy(path, "dir.x/name");
    Com_AddDefaultExtension(path, sizeof(path), ".cfg");
    EXPECT_STREQ("dir.x/name.cfg", path);
    path[0] = 0;
    Com_AddDefaultExtension(path, sizeof(path), ".cfg");
    EXPECT_STREQ(".cfg", path);

    // Case is ignored and either slash is accepted, but the separator must follow directly, which
    // rules out "xmodels/".
    EXPECT_TRUE(Com_IsXModelPath("XModel\\body"));
    EXPECT_TRUE(Com_IsXModelPath("xmodel/head"));
    EXPECT_FALSE(Com_IsXModelPath("xmodels/head"));
}

TEST(ComGameUtils, LeanLimitsAndOffsets)
{
    EXPECT_EQ(0.0f, Com_LeanLimitFromFraction(0.5f));
    EXPECT_EQ(0.0f, Com_LeanLimitFromFraction(0.8f));
    // The limit stays 0 up to 0.8 and then rises unevenly: halfway to 1, at 0.9, it is still about
    // 0.05.
    EXPECT_NEAR(0.0513f, Com_LeanLimitFromFraction(0.9f), 0.0001f);
    EXPECT_EQ(1.0f, Com_LeanLimitFromFraction(1.0f));
    EXPECT_FLOAT_EQ(0.75f, Com_LeanCurve(0.5f));
    // The curve keeps the sign, so left and right leans are mirrored.
    EXPECT_FLOAT_EQ(-0.75f, Com_LeanCurve(-0.5f));

    vec3_t position = {1.0f, 2.0f, 3.0f};
    // With no lean the position is unchanged, even though the yaw and roll aren't zero.
    Com_OffsetPositionByLean(position, 90.0f, 0.0f, 10.0f, 16.0f);
    EXPECT_EQ(1.0f, position[0]);
    // Yaw 0, no roll: the right vector is -Y.
    Com_OffsetPositionByLean(position, 0.0f, 1.0f, 0.0f, 16.0f);
    EXPECT_NEAR(1.0f, position[0], 1e-5f);
    // A full lean of 1 moves the whole 16 units along the right vector: 2 - 16 = -14.
    EXPECT_NEAR(-14.0f, position[1], 1e-5f);
    EXPECT_NEAR(3.0f, position[2], 1e-5f);
}

TEST(ComGameUtils, OrientationCombineAndInvert)
{
    // A quarter turn about Z, moved by (1, 2, 3).
    const orientation_t turn = {{1, 2, 3}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    const orientation_t offset = {{4, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    orientation_t combined;
    // The first orientation is applied within the second: (4,0,0) turns into (0,4,0), and adding
    // (1,2,3) gives (1,6,3).
    Orientation_Combine(&offset, &turn, &combined);
    EXPECT_FLOAT_EQ(1.0f, combined.origin[0]);
    EXPECT_FLOAT_EQ(6.0f, combined.origin[1]);
    EXPECT_FLOAT_EQ(3.0f, combined.origin[2]);
    EXPECT_FLOAT_EQ(1.0f, combined.axis[0][1]);

    orientation_t inverse;
    Orientation_Invert(&turn, &inverse);
    orientation_t identity;
    // A transform followed by its inverse must give a zero origin and unit axes, up to rounding.
    Orientation_Combine(&turn, &inverse, &identity);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(0.0f, identity.origin[i], 1e-5f);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(i == j ? 1.0f : 0.0f, identity.axis[i][j], 1e-5f);
    }

    FilesAssertCapture asserts;
    // The output must not be the second operand. This overwrites inverse, so it comes after the
    // last use of it.
    Orientation_Combine(&turn, &inverse, const_cast<orientation_t *>(&inverse));
    EXPECT_TRUE(asserts.Saw("(out != orSecond)"));
}

TEST(ComGameUtils, ButtonValues)
{
    // The buttons occupy words 1 and 2, numbered from the top bit down: button n below 32 is bit
    // 31 - n of word 1, and button 63 is the lowest bit of word 2.
    uint32_t cmd[17] = {};
    const user_cmd_t *command = reinterpret_cast<const user_cmd_t *>(cmd);
    cmd[1] = 0x80000000u | (1u << (31 - 19)) | (1u << (31 - 21)); // buttons 0, 19, 21
    cmd[2] = 1u;                                                   // button 63
    EXPECT_EQ(1.0f, UserCmd_ButtonValue(command, 0));
    EXPECT_EQ(0.0f, UserCmd_ButtonValue(command, 1));
    EXPECT_EQ(1.0f, UserCmd_ButtonValue(command, 63));
    // Button 19 is analogue and reads buttons 19 to 21 as a three-bit number. With 19 and 21 down
    // that is 101, or 5, scaled by 1/7 so that all three down would give 1.
    EXPECT_FLOAT_EQ(5.0f * 0.14285715f, UserCmd_ButtonValue(command, 19));
    EXPECT_EQ(1.0f, UserCmd_ButtonValue(command, 21));

    FilesAssertCapture asserts;
    // Numbers run from 0 to 63, so 64 asserts and reads as not pressed.
    EXPECT_EQ(0.0f, UserCmd_ButtonValue(command, 64));
    EXPECT_TRUE(asserts.Saw("(pos < BIT_COUNT)"));
}

TEST(ComEndian, PcClientsKeepHostOrder)
{
    Endian_Init();
    // The digits aren't symmetric, so a byte swap would show: 0x1234 would come back as 0x3412.
    EXPECT_EQ(0x1234, Endian_ClientShort(0x1234));
    EXPECT_EQ(0x12345678, Endian_ClientLong(0x12345678));
    // This value needs more than 32 bits, so a conversion that cut off the upper half would fail.
    EXPECT_EQ(0x123456789ll, Endian_ClientInt64(0x123456789ll));
    // Little-endian reads leave the value unchanged too, which holds on a little-endian host.
    EXPECT_EQ(0x1234, Endian_LittleShort(0x1234));
    EXPECT_EQ(2.5f, Endian_LittleFloat(2.5f));
}
