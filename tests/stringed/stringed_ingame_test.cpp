/*
 * Drives the loading of string files and the lookups that follow, on files written into a scratch
 * file system. A test writes its files, starts the file system, loads through SE_LoadFile,
 * SE_LoadLanguage or SEH_UpdateLanguageInfo, and then compares the stored texts and the error or
 * printed message. Warnings, fast files and the language dvars are process-wide state, which the
 * fixture puts back after each test. The last test follows the same texts into the console's
 * argument tokenizer.
 */
#include <gtest/gtest.h>

#include <string>

#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "stringed/stringed_hooks.h"
#include "stringed/stringed_ingame.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"

// The UTF-8 byte order mark. Only the first test puts it before its text; the files of the other
// tests start without it, so both forms are covered.
static const char *const kBom = "\xEF\xBB\xBF";

class StringPackage : public ::testing::Test {
protected:
    void TearDown() override
    {
        // These settings outlive the fixture object, so a test that changed one would otherwise
        // pass the change on to the next test.
        LocTest_SetWarnings(false, false);
        LocTest_SetFastFiles(true);
        LocTest_SetDvar("loc_language", "0");
        LocTest_SetDvar("loc_forceEnglish", "0");
    }
    // Loads one file written below main/localizedstrings.
    std::string Load(const std::string &name, const std::string &text, bool forceEnglish = false)
    {
        m_fs.Write("main_shared/localizedstrings/" + name, text);
        // The file system is started once, after the first file is on disk; later calls write into
        // the running one. A test that calls m_fs.Start() itself leaves m_started false, so it
        // must not use Load as well.
        if (!m_started) {
            m_fs.Start();
            m_started = true;
        }
        const char *error = SE_LoadFile(("localizedstrings/" + name).c_str(), forceEnglish);
        // SE_LoadFile answers null on success, which becomes "" here so that one string comparison
        // covers both outcomes.
        return error ? error : "";
    }
    static std::string Text(const char *key)
    {
        const char *text = SE_GetString(key);
        return text ? text : "<none>";
    }

    LocFileSystem m_fs;
    bool m_started = false;
};

TEST_F(StringPackage, MarkedFileLoadsAndTruncatedFileFails)
{
    // The key is the file name in capitals, an underscore and the reference: FOO in menu.str
    // becomes MENU_FOO. The text also mixes in CRLF line ends, a blank line and an ENDMARKER
    // without a line end.
    EXPECT_EQ(Load("menu.str", std::string(kBom) + "VERSION 1\r\nREFERENCE FOO\r\nLANG_ENGLISH \"Hello\"\r\n\r\nENDMARKER"),
              "");
    EXPECT_EQ(Text("MENU_FOO"), "Hello");
    EXPECT_EQ(Load("cut.str", std::string(kBom) + "REFERENCE FOO\nLANG_ENGLISH \"Hi\"\n"),
              "Truncated file, failed to find \"ENDMARKER\" at file end in file localizedstrings/cut.str");
    EXPECT_EQ(Text("CUT_FOO"), "Hi") << "what was stored before the error stays";
    EXPECT_EQ(Load("empty.str", ""), "Unable to load \"localizedstrings/empty.str\"!");
}

TEST_F(StringPackage, SameCopiesTheLastEnglishText)
{
    // B has no English text of its own, so its "#SAME" takes the last one seen, that of A. The
    // file holds a backslash and an 'n', which the lookup returns as a real line break.
    const std::string file = "VERSION 1\n"
                             "REFERENCE A\n"
                             "LANG_ENGLISH \"first\\nline\"\n"
                             "REFERENCE B\n"
                             "LANG_FRENCH \"#SAME\"\n"
                             "REFERENCE C\n"
                             "LANG_ENGLISH \"Yes\"\n"
                             "LANG_FRENCH \"Oui\"\n"
                             "ENDMARKER\n";
    EXPECT_EQ(Load("menu-extra.str", file), "");
    EXPECT_EQ(Text("MENU_A"), "first\nline") << "the package name stops before '-'";
    EXPECT_EQ(Text("MENU_B"), "first\nline");
    EXPECT_EQ(Text("MENU_C"), "Oui") << "a later text replaces the earlier one";

    // The same text under another package name, so that entries left by the first load cannot
    // satisfy these checks. C keeps "Yes" because its French line is now passed over.
    EXPECT_EQ(Load("forced.str", file, true), "");
    EXPECT_EQ(Text("FORCED_B"), "") << "forced English skips other languages; the reference stays empty";
    EXPECT_EQ(Text("FORCED_C"), "Yes");
}

TEST_F(StringPackage, LineErrorsNameTheLineAndFile)
{
    // Each line is placed after a valid REFERENCE, so it alone causes the error. The first three
    // show the marker rules: no number twice, a digit after "&&", and no "&&" at the end.
    struct Case {
        const char *line;
        const char *error;
    } cases[] = {
        {"LANG_ENGLISH \"&&1 and &&1\"", "Illegal string format \"&&1 and &&1\""},
        {"LANG_ENGLISH \"&&x\"", "Illegal string format \"&&x\""},
        {"LANG_ENGLISH \"end &&\"", "Illegal string format \"end &&\""},
        {"BOGUS value", "Unknown keyword at linestart: \"BOGUS value\""},
        {"VERSION 2", "Unexpected version number 2, expecting 1!"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string name = "bad" + std::to_string(n++) + ".str";
        EXPECT_EQ(Load(name, std::string("REFERENCE X\n") + c.line + "\nENDMARKER\n"),
                  std::string(c.error) + " in localizedstrings/" + name)
            << c.line;
    }
    // A text needs a reference before it, as there is no key to store it under.
    EXPECT_EQ(Load("early.str", "LANG_ENGLISH \"x\"\nENDMARKER\n"),
              "Error parsing file: Unexpected \"LANG_\" in localizedstrings/early.str");
    // Keywords are accepted in lower case, and "//" starts a comment only outside quotes. The last
    // LANG_ENGLISH replaces "a // b", so the lookup below sees the text with two different
    // markers, which is legal.
    EXPECT_EQ(Load("fine.str", "reference Y // trailing\nlang_english \"a // b\" // comment\n"
                               "NOTES anything\nFLAGS x\nCONFIG y\nFILENOTES z\nLANG_ENGLISH \"&&1 &&2\"\nENDMARKER\n"),
              "");
    EXPECT_EQ(Text("FINE_Y"), "&&1 &&2");
}

TEST_F(StringPackage, LanguageChoiceLoadsTheLocalizedFolders)
{
    // The package name comes from the file name alone: sub/deep.str gives DEEP_D, with no trace of
    // the folder.
    m_fs.Write("main/french/localizedstrings/sub/deep.str", "REFERENCE D\nLANG_FRENCH \"profond\"\nENDMARKER\n");
    m_fs.Write("main/french/localizedstrings/top.str", "REFERENCE T\nLANG_FRENCH \"haut\"\nENDMARKER\n");
    // This text has no ENDMARKER, so loading it would be an error; the two good files must load in
    // spite of it.
    m_fs.Write("main/french/localizedstrings/.hidden/x.str", "broken");
    m_fs.Start();
    FilesPrintCapture prints;
    EXPECT_TRUE(SEH_UpdateLanguageInfo());
    EXPECT_EQ(SEH_GetCurrentLanguage(), 1) << "English has no assets: the first available language is taken";
    EXPECT_STREQ(Dvar_GetString(Dvar_FindByName("language")), "french");
    EXPECT_EQ(Text("DEEP_D"), "profond");
    EXPECT_EQ(Text("TOP_T"), "haut");
    // The search starts at the given number. From 0 it moves on to 1; from 5 it finds nothing up
    // to the last language and starts again from 0.
    EXPECT_EQ(SEH_GetAvailableLanguage(0), 1);
    EXPECT_EQ(SEH_GetAvailableLanguage(5), 1) << "the search wraps past the last language";

    LocTest_SetFastFiles(false);
    EXPECT_STREQ(SEH_StringEd_GetString("TOP_T"), "haut") << "without fast files lookups use the package";
}

TEST_F(StringPackage, NoLanguageFallsBackToEnglish)
{
    m_fs.Start();
    // A choice other than 0 is set first, so the 0 expected below cannot be that choice left as it
    // was.
    LocTest_SetDvar("loc_language", "3");
    FilesPrintCapture prints;
    EXPECT_FALSE(SEH_UpdateLanguageInfo());
    EXPECT_TRUE(prints.Saw("ERROR: No languages available because no localized assets were found\n"));
    EXPECT_EQ(SEH_GetCurrentLanguage(), 0);
}

TEST_F(StringPackage, OverlongPathIsAnErrorNamingTheFile)
{
    // With the folder and extension the path has 17 + 70 + 4 = 91 characters, more than the loader
    // accepts.
    const std::string longName(70, 'n');
    m_fs.Write("main/english/localizedstrings/a.str", "REFERENCE A\nLANG_ENGLISH \"a\"\nENDMARKER\n");
    m_fs.Write("main/english/localizedstrings/" + longName + ".str", "REFERENCE L\nLANG_ENGLISH \"l\"\nENDMARKER\n");
    m_fs.Start();
    // SE_LoadLanguage is not told which language to load, so the current one has to be settled
    // first.
    SEH_UpdateCurrentLanguage();
    const char *error = SE_LoadLanguage(false);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("localizedstrings/" + longName + ".str"), std::string::npos) << error;

    // With warnings on but not raised as errors, the load failure is only printed, and the update
    // still returns true.
    LocTest_SetWarnings(true, false);
    FilesPrintCapture prints;
    EXPECT_TRUE(SEH_UpdateLanguageInfo());
    EXPECT_TRUE(prints.Saw("WARNING: Could not load localization strings for english: Localized string path"));
    EXPECT_EQ(Text("A_A"), "a") << "files before the bad one are loaded";
}

TEST_F(StringPackage, FileSystemStartLoadsTheCurrentLanguage)
{
    m_fs.Write("main/english/localizedstrings/startup.str", "REFERENCE HELLO\nLANG_ENGLISH \"Hello\"\nENDMARKER\n");
    {
        FilesPrintCapture quiet;
        // The start is called directly here, with no language update by the test: the strings must
        // come from the start itself.
        FS_InitFilesystem(0);
    }
    EXPECT_STREQ(SE_GetString("STARTUP_HELLO"), "Hello");
    EXPECT_STREQ(Dvar_GetString(Dvar_FindByName("language")), "english");
}

TEST_F(StringPackage, LongFolderWithoutStringFilesIsNoError)
{
    // The folder path alone has 17 + 60 = 77 characters, but no string file in it needs a path
    // built.
    const std::string longFolder(60, 'f');
    m_fs.Write("main/english/localizedstrings/" + longFolder + "/readme.txt", "not a string file");
    m_fs.Write("main/english/localizedstrings/a.str", "REFERENCE A\nLANG_ENGLISH \"a\"\nENDMARKER\n");
    m_fs.Start();
    SEH_UpdateCurrentLanguage();
    EXPECT_EQ(SE_LoadLanguage(false), nullptr) << "only a file path has to fit the loader's buffer";
    EXPECT_EQ(Text("A_A"), "a");
}

TEST_F(StringPackage, ConsoleReferencesAreTranslated)
{
    LocTest_SetFastFiles(false);
    // The checks below rest on this entry, so a failed load ends the test here.
    ASSERT_EQ(Load("cmdloc.str", "REFERENCE GREETING\nLANG_ENGLISH \"Hello there\"\nENDMARKER\n"), "");
    Cmd_TokenizeString("say @CMDLOC_GREETING @CMDLOC_UNKNOWN");
    ASSERT_EQ(Cmd_Argc(), 3);
    EXPECT_STREQ(Cmd_Argv(1), "Hello there");
    EXPECT_STREQ(Cmd_Argv(2), "@CMDLOC_UNKNOWN") << "an unknown reference stays as it is";
    // Each tokenized or pushed command adds a set of arguments, which has to be popped before the
    // next one.
    Cmd_PopArgs();
    // Text from outside is not evaluated.
    Cmd_PushArgs("say @CMDLOC_GREETING");
    EXPECT_STREQ(Cmd_Argv(1), "@CMDLOC_GREETING");
    Cmd_PopArgs();
    // With fast files the entries come from the asset registry, which has none here.
    LocTest_SetFastFiles(true);
    LocTest_LinkLocalize("CMDLOC_LINKED", "Linked text");
    Cmd_TokenizeString("say @CMDLOC_LINKED @CMDLOC_GREETING");
    EXPECT_STREQ(Cmd_Argv(1), "Linked text");
    EXPECT_STREQ(Cmd_Argv(2), "@CMDLOC_GREETING");
    Cmd_PopArgs();
    // TearDown does not empty the registry, so the linked entry is dropped here.
    LocTest_ForgetAssets();
}
