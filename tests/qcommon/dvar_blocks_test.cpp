/*
 * Exercises the dvar loaders that read binary blocks from a memory file and the functions that
 * write and read dvars as text lines. A test builds a block as bytes, a helper stores it in a
 * memory file and reopens that file for reading, and the loader then applies its records to the
 * live dvar store. Damaged blocks go through a second path that expects an error and leaves its
 * text in com_errorMessage. The dvar helpers look a name up before registering it, so tests can
 * share names and run in any order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_blocks.h"
#include "support/dvar_block_writer.h"
#include "support/files_test_support.h"
#include "universal/memfile.h"

namespace {

// The registered value matters only on the first call for a name; the set that follows gives the
// dvar its value on each call. Values must stay within 0 to 100, the domain given at registration.
const dvar_t *IntDvar(const char *name, int value)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    if (!dvar)
        dvar = Dvar_RegisterInt(name, value, 0, 100, 0, "test");
    Dvar_SetInt(dvar, value);
    return dvar;
}

// The default is the fixed word "reset" and not the caller's value, so a test can tell a dvar that
// went back to its default from one that kept what was set here.
const dvar_t *StringDvar(const char *name, const char *value)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    if (!dvar)
        dvar = Dvar_RegisterString(name, "reset", 0, "test");
    Dvar_SetString(dvar, value);
    return dvar;
}

// Stores a block as the first segment of a memory file and opens that file for reading.
MemoryFile *OpenBlock(const std::vector<uint8_t> &block, bool compress)
{
    // Both objects are static because the returned pointer is used after this function ends. A
    // second call overwrites the first block, so only one block can be open at a time.
    static MemoryFile memFile;
    static uint8_t storage[1 << 16];
    MemFile_InitForWriting(&memFile, sizeof(storage), storage, true, compress);
    MemFile_StartSegment(&memFile, 0);
    MemFile_WriteData(&memFile, static_cast<int>(block.size()), block.data());
    MemFile_StartSegment(&memFile, -1);
    // The size is taken from bytesUsed once writing is finished, and compress must be the same
    // value as in the writing call, or the bytes would be read in another form than they were
    // stored.
    MemFile_InitForReading(&memFile, memFile.bytesUsed, storage, compress);
    return &memFile;
}

class DvarBlockTest : public ::testing::Test {
protected:
    void SetUp() override { FilesTest_InitBase(); }

    void Load(const std::vector<uint8_t> &block, bool asSaved = false, bool compress = false)
    {
        MemoryFile *memFile = OpenBlock(block, compress);
        if (asSaved)
            Dvar_LoadDvarsAsSaved(memFile);
        else
            Dvar_LoadDvars(memFile);
    }
    // Always takes the Dvar_LoadDvars path. True means the load raised an error; the text of that
    // error can then be read from com_errorMessage.
    bool LoadRaises(const std::vector<uint8_t> &block, bool compress = false)
    {
        FilesPrintCapture quiet;
        return FilesRaises([&] { Load(block, false, compress); });
    }
};

} // namespace

TEST_F(DvarBlockTest, RecordsSetKnownDvarsAndCreateExternalOnes)
{
    const dvar_t *known = IntDvar("blk_known", 1);
    Load(DvarBlock_Build({{"blk_known", "42"}, {"blk_unknown_a", "some text"}}), true, true);
    EXPECT_EQ(42, Dvar_GetInt(known));
    EXPECT_TRUE(Dvar_GetFlags(known) & DVAR_LOADED_FROM_SAVE);

    const dvar_t *created = Dvar_FindByName("blk_unknown_a");
    ASSERT_NE(nullptr, created);
    EXPECT_EQ(DVAR_TYPE_STRING, Dvar_GetType(created));
    EXPECT_STREQ("some text", Dvar_GetString(created));
    // The mask on both sides leaves other flags out of the comparison, and comparing with the pair
    // requires both bits, where a plain truth test would pass with one.
    EXPECT_EQ(DVAR_EXTERNAL | DVAR_LOADED_FROM_SAVE, Dvar_GetFlags(created) & (DVAR_EXTERNAL | DVAR_LOADED_FROM_SAVE));
    EXPECT_STREQ("External Dvar", Dvar_GetDescription(created));

    // A later registration gives the external dvar its type and keeps the loaded value.
    Load(DvarBlock_Build({{"blk_unknown_c", "17"}}));
    // The default of 3 loses to the loaded text "17", which is converted to an int and lies inside
    // the new domain of 0 to 100.
    const dvar_t *typed = Dvar_RegisterInt("blk_unknown_c", 3, 0, 100, 0, "registered");
    EXPECT_EQ(DVAR_TYPE_INT, Dvar_GetType(typed));
    EXPECT_EQ(17, Dvar_GetInt(typed));
}

TEST_F(DvarBlockTest, EndMarkerFirstChangesNothing)
{
    const dvar_t *known = IntDvar("blk_known", 9);
    const int count = Dvar_GetCount();
    Load(DvarBlock_Build({}));
    std::vector<uint8_t> block;
    // A negative name length ends the block, here -7, so the text behind it is not parsed as a
    // record. A negative value length is different: it raises an error, as the corrupt-record test
    // shows with -5.
    DvarBlock_AppendLength(block, -7);
    DvarBlock_AppendText(block, "junk after the end");
    Load(block);
    EXPECT_EQ(9, Dvar_GetInt(known));
    EXPECT_EQ(count, Dvar_GetCount());
}

TEST_F(DvarBlockTest, OversizedAndCorruptRecordsAbortTheLoad)
{
    std::vector<uint8_t> longName;
    // The length is refused at 1024 already. No name has been read at that point, so the message
    // can give only the number.
    DvarBlock_AppendLength(longName, 1024);
    DvarBlock_AppendText(longName, std::string(1024, 'n'));
    EXPECT_TRUE(LoadRaises(longName));
    EXPECT_STREQ("SAVE_STRING_MAX_SIZE exceeded in save game (1024)", com_errorMessage);

    // One length is too large and one is negative, and both end in the same message. The name has
    // been read by then and appears in it. The 1030 bytes that follow cover a length of 1024, so
    // running out of data cannot be the cause of the error.
    for (int32_t length : {1024, -5}) {
        std::vector<uint8_t> badValue;
        DvarBlock_AppendLength(badValue, 8);
        DvarBlock_AppendText(badValue, "blk_vals");
        DvarBlock_AppendLength(badValue, length);
        DvarBlock_AppendText(badValue, std::string(1030, 'v'));
        EXPECT_TRUE(LoadRaises(badValue));
        EXPECT_EQ("SAVE_STRING_MAX_SIZE exceeded in save game 'blk_vals' (" + std::to_string(length) + ")",
                  std::string(com_errorMessage));
    }

    // A value length past the end of the block, and a block without its end marker.
    std::vector<uint8_t> pastEnd;
    DvarBlock_AppendLength(pastEnd, 8);
    DvarBlock_AppendText(pastEnd, "blk_past");
    // The record claims 500 bytes, but "short" supplies five.
    DvarBlock_AppendLength(pastEnd, 500);
    DvarBlock_AppendText(pastEnd, "short");
    for (bool compress : {false, true}) {
        EXPECT_TRUE(LoadRaises(pastEnd, compress));
        EXPECT_STREQ("Trying to read corrupted file", com_errorMessage);
        // The name was read in full, yet no dvar may exist: a record takes effect only once its
        // value has been read too.
        EXPECT_EQ(nullptr, Dvar_FindByName("blk_past"));
    }

    EXPECT_TRUE(LoadRaises(DvarBlock_Build({{"blk_open", "1"}}, false)));
    EXPECT_STREQ("1", Dvar_GetString(Dvar_FindByName("blk_open"))) << "records before the damage stay applied";
}

TEST_F(DvarBlockTest, RecordsWithInvalidNamesAreSkipped)
{
    const int count = Dvar_GetCount();
    FilesPrintCapture prints;
    // The explicit length of 9 keeps the zero byte and the x after it; without it the string would
    // end at the seven characters of blk_nul. The lookup of blk_nul below shows that the name was
    // not cut short and stored either.
    Load(DvarBlock_Build({{"", "empty"},
                          {"blk bad", "blank"},
                          {"blk\"quote", "quote"},
                          {std::string("blk_nul\0x", 9), "nul"},
                          {"blk_after_bad", "kept"}}));
    EXPECT_EQ(prints.Count("invalid variable name: "), 4) << prints.Text();
    // Five records go in and four are refused, so the store grows by exactly one. This needs
    // blk_after_bad to be new to the store.
    EXPECT_EQ(count + 1, Dvar_GetCount());
    EXPECT_EQ(nullptr, Dvar_FindByName("blk bad"));
    EXPECT_EQ(nullptr, Dvar_FindByName("blk_nul"));
    ASSERT_NE(nullptr, Dvar_FindByName("blk_after_bad"));
    EXPECT_STREQ("kept", Dvar_GetString(Dvar_FindByName("blk_after_bad")));
}

// Fills the dvar store, then loads a block naming one more dvar; exits 3 when the load was refused.
static void FillStoreAndLoadOneMore()
{
    FilesTest_InitBase();
    // Static storage keeps each name in place until the process exits. An entry of 24 bytes has
    // room for "blk_fill_", 14 digits and the terminator.
    static char names[DVAR_COUNT][24];
    // The loop ends on the store's count and not on i, because the store may already hold dvars.
    // Each pass adds one, so i stays below DVAR_COUNT.
    for (int i = 0; Dvar_GetCount() < DVAR_COUNT; ++i) {
        snprintf(names[i], sizeof(names[i]), "blk_fill_%d", i);
        Dvar_RegisterBool(names[i], false, 0, "fill");
    }
    MemoryFile *memFile = OpenBlock(DvarBlock_Build({{"blk_one_more", "1"}}), false);
    const bool raised = FilesRaises([&] { Dvar_LoadDvars(memFile); });
    const bool named = strstr(com_errorMessage, "blk_one_more") != nullptr;
    // Exit code 3 needs three things: the load raised an error, the message names the refused
    // dvar, and the count did not move. Any other outcome exits with 1 and fails the parent's
    // check.
    std::exit(raised && named && Dvar_GetCount() == DVAR_COUNT ? 3 : 1);
}

TEST_F(DvarBlockTest, FullStoreRefusesNewNames)
{
    // Re-executed in a child: the stream and worker threads of this process must not be forked.
    const std::string savedStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FillStoreAndLoadOneMore(), ::testing::ExitedWithCode(3), "");
    // The style is a flag for the whole test process, so it is put back. EXPECT_EXIT does not
    // leave the function on failure, so this line is still reached.
    GTEST_FLAG_SET(death_test_style, savedStyle);
}

TEST_F(DvarBlockTest, NamedDvarsAsTextLines)
{
    IntDvar("blk_text_int", 12);
    StringDvar("blk_text_str", "two words");
    const char *names[] = {"blk_text_int", "blk_text_str"};
    char buffer[128];
    ASSERT_TRUE(Dvar_WriteNamedToBuffer(names, 2, buffer, sizeof(buffer)));
    EXPECT_STREQ("blk_text_int \"12\"\nblk_text_str \"two words\"\n", buffer);
    // The first line takes 18 characters and the second 25, so both need 44 bytes with the
    // terminator. In 30 bytes only the first fits, and the call reports false without cutting the
    // second in half.
    EXPECT_FALSE(Dvar_WriteNamedToBuffer(names, 2, buffer, 30));
    EXPECT_STREQ("blk_text_int \"12\"\n", buffer) << "the lines that fit are kept";
}

TEST_F(DvarBlockTest, TextListsAreReadBack)
{
    const dvar_t *number = IntDvar("blk_text_int", 12);
    const dvar_t *words = StringDvar("blk_text_str", "before");
    const dvar_t *other = StringDvar("blk_text_other", "before");
    const char *names[] = {"blk_text_int", "blk_text_str", "blk_text_other"};

    FilesPrintCapture prints;
    // The first line matches its dvar although its case differs, and the word after 31 is ignored.
    // An unknown name gives a warning but does not make the call fail.
    EXPECT_TRUE(Dvar_LoadListedFromText(names, 3,
                                        "BLK_TEXT_INT \"30\"\nblk_nobody \"1\"\nblk_text_int 31 trailing\n"
                                        "blk_text_str\n",
                                        "list.txt"));
    EXPECT_EQ(31, Dvar_GetInt(number)) << "the last line wins";
    EXPECT_STREQ("", Dvar_GetString(words)) << "a name without a value on its line";
    EXPECT_STREQ("reset", Dvar_GetString(other)) << "listed dvars start from their reset value";
    EXPECT_TRUE(prints.Saw("WARNING: unknown dvar 'blk_nobody' in file 'list.txt'\n"));

    // Runs parallel to names: only the second entry, blk_text_str, may be missing from the text.
    const bool optional[] = {false, true, false};
    prints.Clear();
    // The false result reports the missing blk_text_other; the value that was present is applied
    // all the same, so number becomes 5.
    EXPECT_FALSE(Dvar_LoadFromText(names, optional, 3, "blk_text_int 5\n", "needed.txt"));
    EXPECT_EQ(5, Dvar_GetInt(number));
    EXPECT_TRUE(prints.Saw("ERROR: the following dvars were not specified in file 'needed.txt'\n"));
    EXPECT_TRUE(prints.Saw("  blk_text_other\n"));
    EXPECT_FALSE(prints.Saw("  blk_text_str\n"));
    EXPECT_TRUE(Dvar_LoadFromText(names, optional, 3, "blk_text_int 5\nblk_text_other x\n", "needed.txt"));
}
