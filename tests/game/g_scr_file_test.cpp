// The developer script file slot over a file system in a temporary folder (loose files of the
// main folder are served only with the .cfg ending).
#include "clientscript/scr_builtin_call_support.h"
#include "game/g_local.h"
#include "qcommon/cmd.h"
#include "support/files_test_support.h"

// Each test compiles its script builtin calls and runs them through Dumps, which yields one result
// string per call, while warnings gather in m_prints. The file tests share the single script file
// slot held in level, so a file opened in one Dumps call has to be closed before the next open can
// succeed. What reached the disk is checked through m_fs, and the last test reads the command
// buffer instead. The fixture layers the file system beneath the script environment and takes them
// down in reverse.
class GScrFileTest : public ScriptBuiltinCallTest {
protected:
    // The file system comes up first: its dvars are not the script strings the fixture counts.
    void SetUp() override
    {
        FilesTestFsOptions options;
        options.looseFiles = true;
        m_fs.Begin(options);
        ScriptBuiltinCallTest::SetUp();
    }
    void TearDown() override
    {
        ScriptBuiltinCallTest::TearDown();
        m_fs.Stop();
    }
    FilesTestFileSystem m_fs;
};

TEST_F(GScrFileTest, WritesFieldsAndLinesThenReadsThemBack)
{
    // The write calls return how many values they took. fprintfields ends each field with a comma,
    // giving "a,", while fprintln joins its values with nothing between them, so "b,c" and 7
    // become "b,c7".
    EXPECT_EQ(Dumps({Call("openfile", {Str("t.cfg"), Str("write")}), Call("fprintfields", {Int(0), Str("a")}),
                     Call("fprintln", {Int(0), Str("b,c"), Int(7)}), Call("closefile", {Int(0)})}),
              (Strings{"0", "1", "2", "1"}));
    EXPECT_EQ(m_fs.Read("main/scriptdata/t.cfg"), "a,\nb,c7\n");
    EXPECT_EQ(Dumps({Call("openfile", {Str("t.cfg"), Str("append")}), Call("fprintln", {Int(0), Str("d")}),
                     Call("closefile", {Int(0)})}),
              (Strings{"0", "1", "1"}));
    // freadln returns the number of comma-separated fields on the line it read, and -1 at the end
    // of the file. "a," counts as 1 because the trailing comma opens no further field, and "b,c7"
    // counts as 2. The appended "d" is the third line, which shows that append kept the earlier
    // text.
    EXPECT_EQ(Dumps({Call("openfile", {Str("t.cfg"), Str("read")}), Call("freadln", {Int(0)}),
                     Call("fgetarg", {Int(0), Int(0)}), Call("freadln", {Int(0)}), Call("fgetarg", {Int(0), Int(1)}),
                     Call("fgetarg", {Int(0), Int(2)}), Call("freadln", {Int(0)}), Call("freadln", {Int(0)}),
                     Call("closefile", {Int(0)})}),
              (Strings{"0", "1", "\"a\"", "2", "\"c7\"", "\"\"", "1", "-1", "1"}));
    // fgetarg counts from 0 but the message counts from 1: index 2 on a two-field line asks for a
    // third argument and yields an empty string.
    EXPECT_NE(m_prints.find("freadline failed, there aren't 3 arguments on this line, there are only 2 arguments\n"),
              std::string::npos)
        << m_prints;
}

TEST_F(GScrFileTest, RefusalsArePrintedAndLeaveTheSlotAsItWas)
{
    struct Case {
        Emit call;
        const char *result;
        const char *message;
    };
    // File number 0 is the only valid one, so 1 and 2 are refused as invalid whether or not
    // anything is open. Mode names are case-sensitive. An empty message matches any output, so the
    // missing file row checks the result alone.
    const Case cases[] = {
        {Call("closefile", {Int(1)}), "-1", "CloseFile failed, invalid file number 1\n"},
        {Call("closefile", {Int(0)}), "-1", "CloseFile failed, file number 0 was not open\n"},
        {Call("fprintln", {Int(0), Str("x")}), "-1", "FPrintln failed, file number 0 was not open for writing\n"},
        {Call("fprintfields", {Int(2), Str("x")}), "-1", "FPrintln failed, invalid file number 2\n"},
        {Call("freadln", {Int(0)}), "-1", "freadln failed, file number 0 was not open for reading\n"},
        {Call("fgetarg", {Int(0), Int(-1)}), "\"\"", "freadline failed, invalid argument number -1\n"},
        {Call("openfile", {Str("t.cfg"), Str("Read")}), "-1", "Valid openfile modes are 'write', 'read', and 'append'\n"},
        {Call("openfile", {Str("missing.csv"), Str("read")}), "-1", ""},
        {Call("openfile", {Str("../escape.txt"), Str("write")}), "-1", "is outside scriptdata"},
        {Call("openfile", {Str("/tmp/escape.txt"), Str("write")}), "-1", "is outside scriptdata"},
        {Call("openfile", {Str("\\escape.txt"), Str("write")}), "-1", "is outside scriptdata"},
        {Call("openfile", {Str("c:escape.txt"), Str("write")}), "-1", "is outside scriptdata"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Dumps({c.call}), Strings{c.result}) << c.message;
        EXPECT_NE(m_prints.find(c.message), std::string::npos) << m_prints;
    }
    EXPECT_FALSE(level.openScriptIOFileHandles);
    EXPECT_FALSE(level.openScriptIOFileBuffers);
    EXPECT_FALSE(m_fs.Exists("escape.txt"));

    // The second open fails without disturbing the first file, which is why closefile still
    // returns 1.
    EXPECT_EQ(Dumps({Call("openfile", {Str("a.txt"), Str("write")}), Call("openfile", {Str("b.txt"), Str("write")}),
                     Call("closefile", {Int(0)})}),
              (Strings{"0", "-1", "1"}));
    EXPECT_NE(m_prints.find("OpenFile failed.  1 files already open\n"), std::string::npos) << m_prints;
}

TEST_F(GScrFileTest, ExecDevGuiRefusesNamesThatEndTheCommand)
{
    CmdText &buffer = cmd_textArray[0];
    const int before = buffer.cmdsize;
    // The buffer is captured by reference, so each call returns whatever has been appended since
    // before was taken.
    const auto added = [&] {
        return std::string(reinterpret_cast<const char *>(buffer.data) + before, buffer.cmdsize - before);
    };
    for (const char *name : {"a;quit", "a\"b", "a\nquit", "a\rquit"}) {
        Dumps({Call("execdevgui", {Str(name)})});
        EXPECT_NE(m_prints.find("execdevgui refused the file name"), std::string::npos) << name;
    }
    EXPECT_EQ(added(), std::string());
    Dumps({Call("execdevgui", {Str("devgui_x.cfg")})});
    EXPECT_EQ(added(), std::string("exec devgui_x.cfg\n"));
    // The command buffer is global; putting the old size back drops the queued exec line so it
    // can't run later.
    buffer.cmdsize = before;
}
