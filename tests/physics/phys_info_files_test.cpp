/*
 * Checks how physics presets and constraint sets are read from info files: a header word followed
 * by backslash-separated keys and values. The fixture writes loose files into a test file system,
 * and the tests load them by name through PhysPreset_Load or PhysConstraints_Load with a hunk
 * allocator. Loaded records are cached by name, so tests use a fresh name for each new text. A
 * refused file gives null and printed lines, never a raised error, and can be read again once
 * mended.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "physics/phys_assets.h"
#include "physics/phys_info_files.h"
#include "support/files_test_support.h"
#include "universal/com_hunk.h"

namespace {

// The allocator handed to the loaders. Records come from the hunk, so no test frees them one by
// one.
void *PhysTestAlloc(int size)
{
    return Hunk_Alloc(size, "PhysInfoTest", 0);
}

class PhysInfoFilesTest : public testing::Test {
protected:
    void SetUp() override { m_fs.Begin({.looseFiles = true}); }
    void TearDown() override { m_fs.Stop(); }
    // Puts the header in front, so text starts with the backslash of its first key. Tests that
    // need a wrong header or none write through m_fs directly.
    void WritePreset(const std::string &name, const std::string &text)
    {
        m_fs.Write("main_shared/physic/" + name, "PHYSIC" + text);
    }
    void WriteConstraints(const std::string &name, const std::string &text)
    {
        m_fs.Write("main_shared/physconstraints/" + name, "PHYSCONSTRAINTS" + text);
    }

    FilesTestFileSystem m_fs;
};

// An info text of the given length after the header: one key, then short padding pairs.
std::string PaddedText(size_t length)
{
    // Mass comes first, so a loaded text can be checked by it: 500 becomes 0.5.
    std::string text = "\\mass\\500";
    // The margin of 100 keeps the subtraction below from wrapping. A pair with a three-digit
    // number takes 96 characters and the end key 5, which in the tightest case lands exactly on
    // length. Four-digit pair numbers would need a wider margin, and length must be at least 15.
    for (int i = 0; text.size() + 100 < length; ++i)
        text += "\\p" + std::to_string(i) + "\\" + std::string(90, 'x');
    text += "\\end\\";
    text.append(length - text.size(), 'x');
    return text;
}

} // namespace

TEST_F(PhysInfoFilesTest, PresetValuesAreLimitedAndScaled)
{
    WritePreset("heavy", "\\mass\\3000");
    WritePreset("slick", "\\mass\\0.5\\friction\\0.5\\isFrictionInfinity\\1\\gravityScale\\0\\canFloat\\1"
                         "\\massOffsetZ\\4\\buoyancyMaxY\\2");
    const PhysPreset *heavy = PhysPreset_Load("heavy", PhysTestAlloc);
    ASSERT_NE(heavy, nullptr);
    EXPECT_STREQ(heavy->name, "heavy");
    EXPECT_FLOAT_EQ(heavy->mass, 2.0f);
    // The file names neither key, so these are the defaults: full gravity and no friction.
    EXPECT_EQ(heavy->gravityScale, 1.0f);
    EXPECT_EQ(heavy->friction, 0.0f);

    const PhysPreset *slick = PhysPreset_Load("slick", PhysTestAlloc);
    ASSERT_NE(slick, nullptr);
    EXPECT_FLOAT_EQ(slick->mass, 0.001f);
    // The infinity switch overrides the friction of 0.5 in the same file.
    EXPECT_EQ(slick->friction, 1e10f);
    EXPECT_FLOAT_EQ(slick->gravityScale, 0.01f);
    EXPECT_EQ(slick->canFloat, 1);
    EXPECT_EQ(slick->massOffset[2], 4.0f);
    EXPECT_EQ(slick->buoyancyMax[1], 2.0f);
    // The second request is the cached record.
    EXPECT_EQ(PhysPreset_Load("slick", PhysTestAlloc), slick);
}

// Each refusal prints its own reason and then the general "Cannot find" line. The contents are
// written as they stand, header included, so a case can carry the wrong header.
TEST_F(PhysInfoFilesTest, RefusedFilesSayWhyAndCacheNothing)
{
    struct Case {
        const char *name;
        std::string contents;
        const char *message;
    };
    const std::string longName(57, 'n');
    const Case cases[] = {
        {"missing", "", "ERROR: physics preset 'physic/missing' not found\n"},
        {"wrong", "WEAPONFILE\\mass\\1", "ERROR: file [physic/wrong] is not a physics preset file\n"},
        {"big", "PHYSIC" + PaddedText(20480), "ERROR: physics preset file [physic/big] is to big\n"},
        {"quoted", "PHYSIC\\mass\\\"1\"", "ERROR: physics preset file [physic/quoted] is not valid\n"},
        {"semi", "PHYSIC\\mass\\1;", "ERROR: physics preset file [physic/semi] is not valid\n"},
        // A value the info reader cannot take would drop the level.
        {"oversize", "PHYSIC\\mass\\1\\p\\" + std::string(8192, 'x'),
         "ERROR: physics preset file [physic/oversize] is not valid\n"},
        // A float that is not a finite number fails its field.
        {"nan", "PHYSIC\\mass\\nan", "WARNING: value 'nan' of field 'mass' is not a number the field holds\n"},
        {"huge", "PHYSIC\\bulletForceScale\\1e39", "of field 'bulletForceScale' is not a number the field holds\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empty contents mean that no file is written, which makes the "missing" case.
        if (!c.contents.empty())
            m_fs.Write(std::string("main_shared/physic/") + c.name, c.contents);
        if (!c.message)
            continue;
        FilesPrintCapture prints;
        // Two checks in one: the load returns null, and it does so without raising an error.
        EXPECT_FALSE(FilesRaises([&] { EXPECT_EQ(PhysPreset_Load(c.name, PhysTestAlloc), nullptr); }));
        EXPECT_TRUE(prints.Saw(c.message)) << prints.Text();
        EXPECT_TRUE(prints.Saw(std::string("ERROR: Cannot find physics preset '") + c.name + "'.\n"));
    }
    // Mended on disk, the next request reads the file again.
    WritePreset("quoted", "\\mass\\1000");
    // Loads under a name that was refused above, which shows that the refusal was not cached.
    const PhysPreset *mended = PhysPreset_Load("quoted", PhysTestAlloc);
    ASSERT_NE(mended, nullptr);
    EXPECT_FLOAT_EQ(mended->mass, 1.0f);

    FilesPrintCapture prints;
    WritePreset(longName, "\\mass\\1");
    EXPECT_EQ(PhysPreset_Load(longName.c_str(), PhysTestAlloc), nullptr);
    // "physic/" is 7 characters, so a name of 57 makes a path of 64, one over the 63 that fit. The
    // message shows the path cut to 63, hence the 56 characters of the name.
    EXPECT_TRUE(prints.Saw("ERROR: filename 'physic/" + longName.substr(0, 63 - 7) + "' too long\n"))
        << prints.Text();
    // 7 + 56 = 63, the longest path that is accepted.
    const std::string fitting(56, 'n');
    WritePreset(fitting, "\\mass\\1");
    EXPECT_NE(PhysPreset_Load(fitting.c_str(), PhysTestAlloc), nullptr);
}

// Bounce and friction within what the contact checks take, and a centre of mass and a piece
// launch speed the world's range holds.
TEST_F(PhysInfoFilesTest, PresetValuesOutOfTheBodiesRangesAreLimited)
{
    struct Case {
        const char *text;
        // A pointer to member, so one loop can check a different field for each row.
        float PhysPreset::*member;
        float expected;
    };
    const Case cases[] = {
        {"\\bounce\\2", &PhysPreset::bounce, 1.0f},
        {"\\bounce\\-1", &PhysPreset::bounce, 0.0f},
        {"\\bounce\\0.5", &PhysPreset::bounce, 0.5f},
        {"\\friction\\-1", &PhysPreset::friction, 0.0f},
        {"\\friction\\1e20", &PhysPreset::friction, 1e10f},
        {"\\piecesUpwardVelocity\\1e30", &PhysPreset::piecesUpwardVelocity, 10000.0f},
        {"\\piecesUpwardVelocity\\-250", &PhysPreset::piecesUpwardVelocity, -250.0f},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A new name for each row; a repeated one would return the cached preset of an earlier
        // row.
        const std::string name = "limited" + std::to_string(index++);
        WritePreset(name, c.text);
        const PhysPreset *preset = PhysPreset_Load(name.c_str(), PhysTestAlloc);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->*c.member, c.expected);
    }
    // Each axis is limited by itself to 1000 either way, and a value inside the range passes
    // unchanged.
    WritePreset("offset", "\\massOffsetX\\1e30\\massOffsetY\\-5000\\massOffsetZ\\12");
    const PhysPreset *offset = PhysPreset_Load("offset", PhysTestAlloc);
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->massOffset[0], 1000.0f);
    EXPECT_EQ(offset->massOffset[1], -1000.0f);
    EXPECT_EQ(offset->massOffset[2], 12.0f);
}

// The limit counts the text after the header and is inclusive: exactly PHYS_INFO_FILE_MAX_TEXT
// characters still load.
TEST_F(PhysInfoFilesTest, TheLongestTextLoads)
{
    WritePreset("longest", PaddedText(PHYS_INFO_FILE_MAX_TEXT));
    const PhysPreset *preset = PhysPreset_Load("longest", PhysTestAlloc);
    ASSERT_NE(preset, nullptr);
    EXPECT_FLOAT_EQ(preset->mass, 0.5f);
}

// A type key claims the next free slot, whatever its number, while the other keys go to the slot
// of their own number. The two agree as long as blocks are numbered from 1 without a gap. Type
// names match in either case, as HINGE and launch show.
TEST_F(PhysInfoFilesTest, ConstraintTypesFillTheNextFreeSlot)
{
    WriteConstraints("door", "\\c1_type\\HINGE\\c1_bone1_name\\tag_hinge\\c1_offsetZ\\2\\c1_shakescalex\\1"
                             "\\c1_pitch\\5\\c1_max_angle\\90\\c2_type\\launch\\c2_timeout\\300");
    const PhysConstraints *door = PhysConstraints_Load("door", PhysTestAlloc);
    ASSERT_NE(door, nullptr);
    EXPECT_STREQ(door->name, "door");
    ASSERT_EQ(door->count, 2u);
    EXPECT_EQ(door->data[0].type, PHYS_INFO_CONSTRAINT_HINGE);
    EXPECT_STREQ(door->data[0].bone1Name, "tag_hinge");
    EXPECT_STREQ(door->data[0].bone2Name, "");
    EXPECT_EQ(door->data[0].offset[2], 2.0f);
    EXPECT_EQ(door->data[0].shakeScale[0], 5.0f); // the pitch key comes later and wins
    EXPECT_EQ(door->data[0].maxAngle, 90.0f);
    EXPECT_EQ(door->data[1].type, PHYS_INFO_CONSTRAINT_LAUNCH);
    EXPECT_EQ(door->data[1].timeout, 300);
    // Slot 15 lies far past the count of 2, so the default target kind is filled into unused slots
    // as well.
    EXPECT_EQ(door->data[15].targetKind1, 3);
    EXPECT_EQ(door->data[15].targetKind2, 3);

    // A block without its type shifts the later types down a slot.
    WriteConstraints("shifted", "\\c2_type\\point\\c2_damp\\0.5");
    const PhysConstraints *shifted = PhysConstraints_Load("shifted", PhysTestAlloc);
    ASSERT_NE(shifted, nullptr);
    ASSERT_EQ(shifted->count, 1u);
    EXPECT_EQ(shifted->data[0].type, PHYS_INFO_CONSTRAINT_POINT);
    // c2_type took slot 0 as the first type in the file, but c2_damp still went to slot 1. The
    // damping therefore ends up outside the counted constraint.
    EXPECT_EQ(shifted->data[0].damp, 0.0f);
    EXPECT_EQ(shifted->data[1].damp, 0.5f);
}

// The added point follows both constraints of the file, in slot 2, and takes its bone and power
// from the actuator.
TEST_F(PhysInfoFilesTest, ActuatorsGainAPointAfterTheLoadedConstraints)
{
    WriteConstraints("arm", "\\c1_type\\actuator\\c1_bone1_name\\j_arm\\c1_power\\7\\c2_type\\point");
    const PhysConstraints *arm = PhysConstraints_Load("arm", PhysTestAlloc);
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->count, 3u);
    EXPECT_EQ(arm->data[0].type, PHYS_INFO_CONSTRAINT_ACTUATOR);
    EXPECT_EQ(arm->data[2].type, PHYS_INFO_CONSTRAINT_POINT);
    EXPECT_STREQ(arm->data[2].bone1Name, "j_arm");
    EXPECT_EQ(arm->data[2].power, 7.0f);
}

// A bad type or an overflow refuses the set with a printed line; the level is not dropped.
TEST_F(PhysInfoFilesTest, BadConstraintSetsFailTheirLoadOnly)
{
    WriteConstraints("unknown", "\\c1_type\\spring");
    FilesPrintCapture prints;
    EXPECT_FALSE(FilesRaises([] { EXPECT_EQ(PhysConstraints_Load("unknown", PhysTestAlloc), nullptr); }));
    EXPECT_TRUE(prints.Saw("Unknown constraint type [spring]\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("ERROR: Cannot find physics constraints 'unknown'.\n"));

    // Four actuators are the most a file can name: eight constraints, no overflow.
    prints.Clear();
    WriteConstraints("overflow", "\\c1_type\\actuator\\c2_type\\actuator\\c3_type\\actuator\\c4_type\\actuator");
    const PhysConstraints *four = PhysConstraints_Load("overflow", PhysTestAlloc);
    ASSERT_NE(four, nullptr);
    // Four actuators from the file plus one added point for each.
    EXPECT_EQ(four->count, 8u);
    EXPECT_FALSE(prints.Saw("overflow"));
}

// A value the info reader cannot take would drop the level: the file is not valid.
TEST_F(PhysInfoFilesTest, AConstraintSetWithAnOversizeValueIsNotValid)
{
    // The type is valid and comes first, so it is the bone name of 8192 characters that gets the
    // whole set refused.
    WriteConstraints("oversize", "\\c1_type\\point\\c1_bone1_name\\" + std::string(8192, 'b'));
    FilesPrintCapture prints;
    EXPECT_FALSE(FilesRaises([&] { EXPECT_EQ(PhysConstraints_Load("oversize", PhysTestAlloc), nullptr); }));
    EXPECT_TRUE(prints.Saw("ERROR: physics constraints file [physconstraints/oversize] is not valid\n"))
        << prints.Text();
}

// "physconstraints/" is 16 characters: with 48 more the path is 64 and refused, with 47 it is 63
// and fits. This is the same path limit as for presets, reached with a shorter name.
TEST_F(PhysInfoFilesTest, ConstraintNamesOf48CharactersAreTooLong)
{
    const std::string tooLong(48, 'c'), fitting(47, 'c');
    WriteConstraints(tooLong, "\\c1_type\\point");
    WriteConstraints(fitting, "\\c1_type\\point");
    FilesPrintCapture prints;
    EXPECT_EQ(PhysConstraints_Load(tooLong.c_str(), PhysTestAlloc), nullptr);
    EXPECT_TRUE(prints.Saw("too long\n"));
    // This load also puts the set in the cache, which the request without an allocator below
    // depends on.
    EXPECT_NE(PhysConstraints_Load(fitting.c_str(), PhysTestAlloc), nullptr);
    // Without an allocator only the cache answers.
    EXPECT_NE(PhysConstraints_Load(fitting.c_str(), nullptr), nullptr);
    // Not in the cache, and with no allocator there is nothing to build a record in, so the answer
    // is null.
    EXPECT_EQ(PhysConstraints_Load("never_read", nullptr), nullptr);
}
