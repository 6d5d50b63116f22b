/*
 * Checks the loading of raw text and info strings, from loose files or from fast files as a dvar
 * selects, and then the stdio wrappers. A loading case writes its input under main_shared in a new
 * base folder, loads it and compares the text or the raised error message. An info string is
 * accepted only if it starts with its identifier, fits the caller's buffer and passes validation;
 * the identifier is cut from the result. FS_LoadStack back at 0 shows that a load has given its
 * temporary memory back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qcommon/com_rawfile.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "support/files_test_support.h"

namespace {

// A file system over a fresh base folder, with useFastFile chosen per test.
class RawFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_base.Begin({.looseFiles = true}); }
    void TearDown() override { m_base.Stop(); }
    void Write(const std::string &name, const std::string &text) { m_base.Write("main_shared/" + name, text); }
    // A null result becomes "<null>", because a std::string cannot be built from a null pointer.
    std::string LoadInfo(const char *name, const char *typeName, const char *ident)
    {
        const char *text = Com_LoadInfoString(name, typeName, ident, m_buffer);
        return text ? text : "<null>";
    }
    // Tells whether the load raised an error; the caller then finds the text in com_errorMessage.
    bool LoadInfoRaises(const char *name, const char *typeName, const char *ident)
    {
        return FilesRaises([&] { Com_LoadInfoString(name, typeName, ident, m_buffer); });
    }

    FilesTestFileSystem m_base;
    char m_buffer[INFO_STRING_FILE_BUFFER_SIZE];
};

} // namespace

TEST_F(RawFileTest, RawTextFromDiskOrFastFiles)
{
    EXPECT_EQ(nullptr, Com_LoadRawTextFile("missing.txt"));
    Write("notes.txt", "some text");
    const char *text = Com_LoadRawTextFile("notes.txt");
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("some text", text);
    Com_UnloadRawTextFile(text);
    EXPECT_EQ(0, FS_LoadStack()) << "the disk text was freed";

    // No zone is loaded: the fast files hold no raw file.
    Dvar_SetBool(m_base.UseFastFile(), true);
    // notes.txt is still on disk, so a null result shows that the loader does not fall back to
    // loose files.
    EXPECT_EQ(nullptr, Com_LoadRawTextFile("notes.txt"));
    EXPECT_TRUE(LoadInfoRaises("rumble/a", "rumble info file", "RUMBLE"));
    // The string literal is split after \x15 because a hex escape takes in every hex digit that
    // follows, and the C of "Could" is one. The fast-file message adds its own "file" after the
    // type name, unlike the disk message.
    EXPECT_STREQ("\x15" "Could not load rumble info file file [rumble/a]\n", com_errorMessage);
}

TEST_F(RawFileTest, InfoStringFilesAreChecked)
{
    Write("rumble/ok", "RUMBLE\\duration\\1");
    EXPECT_EQ("\\duration\\1", LoadInfo("rumble/ok", "rumble info file", "RUMBLE"));
    EXPECT_EQ(0, FS_LoadStack());

    // Null contents mean that no file is written. "RUM" is shorter than the identifier and must
    // count as a mismatch, while the quote case has the right identifier and fails only at
    // validation.
    struct Case {
        const char *name;
        const char *contents;
        const char *error;
    } cases[] = {
        {"rumble/missing", nullptr, "\x15" "Could not load rumble info file [rumble/missing]\n"},
        {"rumble/wrong", "GRAPH_FLOAT_FILE\\a\\1", "\x15" "File [rumble/wrong] is not a rumble info file\n"},
        {"rumble/short", "RUM", "\x15" "File [rumble/short] is not a rumble info file\n"},
        {"rumble/quote", "RUMBLE\\a\\\"1\"", "\x15" "File [rumble/quote] is not a valid rumble info file\n"},
    };
    for (const Case &c : cases) {
        if (c.contents)
            Write(c.name, c.contents);
        EXPECT_TRUE(LoadInfoRaises(c.name, "rumble info file", "RUMBLE")) << c.name;
        EXPECT_STREQ(c.error, com_errorMessage) << c.name;
    }
}

TEST_F(RawFileTest, InfoStringLengthLimit)
{
    // The limit applies to the text after the identifier and includes the terminating zero: size -
    // 1 characters just fit, and one more raises the error.
    Write("graphs/fits", "GRAPH" + std::string(INFO_STRING_FILE_BUFFER_SIZE - 1, 'x'));
    EXPECT_EQ(static_cast<size_t>(INFO_STRING_FILE_BUFFER_SIZE - 1), LoadInfo("graphs/fits", "graph", "GRAPH").size());

    Write("graphs/long", "GRAPH" + std::string(INFO_STRING_FILE_BUFFER_SIZE, 'x'));
    EXPECT_TRUE(LoadInfoRaises("graphs/long", "graph", "GRAPH"));
    EXPECT_STREQ("\x15" "File [graphs/long] is too long of a graph to parse\n", com_errorMessage);

    Write("level_dependencies.csv", "mp_a,dep_a\n");
    EXPECT_EQ("mp_a,dep_a\n", LoadInfo("level_dependencies.csv", "level_dependency_info", ""));
}

TEST_F(RawFileTest, StdioWrappers)
{
    const std::string path = m_base.Path() + "/stdio.bin";
    FILE *out = FS_FileOpenWriteBinary(path.c_str());
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(6u, FS_FileWrite("abcdef", 6, out));
    FS_FileClose(out);

    FILE *in = FS_FileOpenReadBinary(path.c_str());
    ASSERT_NE(nullptr, in);
    // The length is asked for before the first read: had the query left the position at the end,
    // the read of 4 bytes below would return 0.
    EXPECT_EQ(6, FS_FileGetLength(in));
    char buffer[8] = {};
    EXPECT_EQ(4u, FS_FileRead(buffer, 4, in));
    EXPECT_EQ(4, ftell(in)) << "the length query keeps the position";
    EXPECT_EQ(0, FS_FileSeek(in, 0, FS_SEEK_SET));
    EXPECT_EQ(2u, FS_FileRead(buffer, 2, in));
    EXPECT_EQ(0, strncmp(buffer, "ab", 2));
    // One byte before the end only 'f' is left, so a request for 4 bytes returns 1. The position
    // is then 6, and going back 3 from there gives 3.
    EXPECT_EQ(0, FS_FileSeek(in, -1, FS_SEEK_END));
    EXPECT_EQ(1u, FS_FileRead(buffer, 4, in));
    EXPECT_EQ('f', buffer[0]);
    EXPECT_EQ(0, FS_FileSeek(in, -3, FS_SEEK_CUR));
    EXPECT_EQ(3, ftell(in));
    {
        FilesAssertCapture asserts;
        // An unknown origin raises an assertion, yet the call still returns 0.
        EXPECT_EQ(0, FS_FileSeek(in, 0, 3));
        EXPECT_TRUE(asserts.Saw("Bad origin 3 in FS_Seek"));
    }
    FS_FileClose(in);

    FILE *append = FS_FileOpenAppendText(path.c_str());
    ASSERT_NE(nullptr, append);
    FS_FileWrite("g", 1, append);
    FS_FileClose(append);
    // The first six bytes are still there, so opening for append did not truncate the file.
    EXPECT_EQ("abcdefg", m_base.Read("stdio.bin"));

    // Cleared first, so that an ENOENT left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(nullptr, FS_FileOpenReadText((m_base.Path() + "/none/x.txt").c_str()));
    EXPECT_EQ(ENOENT, errno);
}
