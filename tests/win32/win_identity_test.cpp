/*
 * Checks how a dedicated server gets its identity, either from "keyword:value" arguments on the
 * command line or, with "id:", from a row of identities.csv in the working folder. Both routes
 * fill the same parameter slots, from which the platform and online environment are set. Fatal
 * errors end the process, so those cases run in death-test children that set up their own file
 * system base. The last test follows the server id through to the home path where files are
 * written.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "stringed/stringed_hooks.h"
#include "support/files_test_support.h"
#include "win32/win_identity.h"
#include "win32/win_shared.h"

// Runs the body with the working folder set to dir and puts the old one back.
class IdentityCwd {
public:
    // The working folder belongs to the whole process, so a test must check Ok() before relying on
    // relative paths. If the old folder can't be read, m_old stays empty and the destructor leaves
    // the folder alone.
    explicit IdentityCwd(const std::string &dir)
    {
        if (!getcwd(m_old, sizeof(m_old)))
            m_old[0] = 0;
        m_ok = chdir(dir.c_str()) == 0;
    }
    ~IdentityCwd()
    {
        if (m_old[0] && chdir(m_old) != 0)
            perror("chdir");
    }
    bool Ok() const { return m_ok; }

private:
    char m_old[4096];
    bool m_ok = false;
};

class Identity : public ::testing::Test {
protected:
    void SetUp() override { FilesTest_InitBase(); }
    // The platform is a global that the tests set to consoles such as Xenon or WiiU, so each test
    // ends by putting PC back.
    void TearDown() override { sys_clientPlatform = CLIENT_PLATFORM_PC; }
};

TEST_F(Identity, CmdlineArgumentMustStartAWord)
{
    // Keywords match without regard to case and values keep theirs. Only the first hit counts: in
    // "serverid:abc id:row" the text "id:" is first found inside "serverid:", which is not the
    // start of a word, and the search ends there. So "id:" has to come before "serverid:" on a
    // command line.
    struct Case {
        const char *line;
        const char *keyword;
        const char *value; // null: not found
    } cases[] = {
        {"env:dev", "env:", "dev"},
        {"a ENV:Live b", "env:", "Live"},
        {"x\tenv:cert\ty", "env:", "cert"},
        {"xenv:dev", "env:", nullptr},
        {"xenv:dev env:live", "env:", nullptr},
        {"serverid:abc id:row", "id:", nullptr},
        {"id:row serverid:abc", "id:", "row"},
        {"other words", "env:", nullptr},
    };
    for (const Case &c : cases) {
        // The junk shows that a failed lookup empties the buffer rather than leaving it as it was.
        char out[128] = "junk";
        const bool found = Sys_GetCmdlineArgument(c.line, c.keyword, out, sizeof(out));
        EXPECT_EQ(found, c.value != nullptr) << c.line;
        EXPECT_STREQ(out, c.value ? c.value : "") << c.line;
    }
    // Four bytes hold three characters and the terminator. A value that is cut short still counts
    // as found.
    char small[4];
    EXPECT_TRUE(Sys_GetCmdlineArgument("env:abcdef", "env:", small, sizeof(small)));
    EXPECT_STREQ(small, "abc");
}

TEST_F(Identity, ArgumentsFillTheSlotsAndHideTheKey)
{
    FilesPrintCapture prints;
    // There is no "id:" word here, so the slots come from the arguments. A value runs to the next
    // blank, which lets the lsgAddr value hold a colon of its own.
    Sys_InitDedicatedIdentity("license:SECRET-KEY-123 env:cert clientPlatform:PC serverid:srv1 lsgAddr:10.0.0.1:3074");
    EXPECT_STREQ(Sys_GetIdentityParam(IDENTITY_PARAM_SERVERID), "srv1");
    EXPECT_STREQ(Sys_GetIdentityParam(IDENTITY_PARAM_LICENSE), "SECRET-KEY-123");
    EXPECT_STREQ(Sys_GetIdentityParam(IDENTITY_PARAM_LSGADDR), "10.0.0.1:3074");
    EXPECT_STREQ(Sys_GetIdentityParam(IDENTITY_PARAM_TITLEID), "");
    EXPECT_EQ(sys_clientPlatform, CLIENT_PLATFORM_PC);
    EXPECT_EQ(sys_onlineEnvironment, ONLINE_ENV_CERT);
    EXPECT_TRUE(prints.Saw("DedicatedInit: serverid:\tsrv1\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("DedicatedInit: env:\tcert\n"));
    EXPECT_TRUE(prints.Saw("Platform: PC\n"));
    EXPECT_TRUE(prints.Saw("Environment: cert\n"));
    EXPECT_FALSE(prints.Saw("SECRET")) << "the service key is never printed";
    EXPECT_FALSE(prints.Saw("license:"));
}

TEST_F(Identity, PlatformAndEnvironmentNames)
{
    // Platform names match in any case. The last row has two unknown names, which fall back to PC
    // and dev with a notice instead of stopping the start.
    struct Case {
        const char *platform;
        const char *env;
        int wantPlatform;
        int wantEnv;
    } cases[] = {
        {"ps3", "dev", CLIENT_PLATFORM_PS3, ONLINE_ENV_DEV},
        {"XENON", "live", CLIENT_PLATFORM_XENON, ONLINE_ENV_LIVE},
        {"WiiU", "cert", CLIENT_PLATFORM_WIIU, ONLINE_ENV_CERT},
        {"amiga", "moon", CLIENT_PLATFORM_PC, ONLINE_ENV_DEV},
    };
    for (const Case &c : cases) {
        FilesPrintCapture prints;
        const std::string line =
            std::string("license:k serverid:s clientPlatform:") + c.platform + " env:" + c.env;
        Sys_InitDedicatedIdentity(line.c_str());
        EXPECT_EQ(sys_clientPlatform, c.wantPlatform) << c.platform;
        EXPECT_EQ(sys_onlineEnvironment, c.wantEnv) << c.env;
        if (c.wantPlatform == CLIENT_PLATFORM_PC) {
            EXPECT_TRUE(prints.Saw("No clientplatform found on cmdline, defaulting to PC!\n"));
            EXPECT_TRUE(prints.Saw("No client lsg found, defaulting to dev!\n"));
        }
    }
}

TEST_F(Identity, RowOfTheIdentitiesFile)
{
    FilesTempDir dir;
    // The columns are name, key, environment and platform. The rows end in three ways, with a
    // newline, with a carriage return and newline, and with nothing, and the platform in the last
    // column must come out clean each time.
    dir.Write("identities.csv", "other,KEY0,live,ps3\nmyrow,KEY1,dev,xenon\r\nlast,KEY2,cert,pc");
    // Declared after dir so that it is destroyed first: the process leaves the folder before the
    // folder's own object goes away.
    IdentityCwd cwd(dir.Path());
    ASSERT_TRUE(cwd.Ok());
    FilesPrintCapture prints;
    Sys_InitDedicatedIdentity("id:myrow");
    EXPECT_TRUE(prints.Saw("Using identity: myrow\n"));
    EXPECT_STREQ(Sys_GetIdentityParam(IDENTITY_PARAM_SERVERID), "myrow");
    EXPECT_STREQ(Sys_GetIdentityParam(IDENTITY_PARAM_LICENSE), "KEY1");
    EXPECT_STREQ(Sys_GetIdentityParam(IDENTITY_PARAM_ENV), "dev");
    EXPECT_STREQ(Sys_GetIdentityParam(IDENTITY_PARAM_CLIENTPLATFORM), "xenon");
    // A row has no columns for these, so they must read as empty, including lsgAddr, which another
    // test in this process may have filled.
    for (int slot : {IDENTITY_PARAM_TITLEID, IDENTITY_PARAM_AUTHADDR, IDENTITY_PARAM_LSGADDR})
        EXPECT_STREQ(Sys_GetIdentityParam(slot), "");
    EXPECT_EQ(sys_clientPlatform, CLIENT_PLATFORM_XENON);
    EXPECT_FALSE(prints.Saw("KEY1"));

    EXPECT_TRUE(Sys_LoadIdentity("last"));
    EXPECT_STREQ(Sys_GetIdentityParam(IDENTITY_PARAM_CLIENTPLATFORM), "pc");
    EXPECT_FALSE(Sys_LoadIdentity("MYROW")) << "rows match case-sensitively";
}

// A child killed by a signal does not pass, so a crash can't be taken for a reported error. The
// exact exit code is left open.
static bool ExitedWithError(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

class IdentityDeathTest : public ::testing::Test {
protected:
    // Set before each test because the home path test switches the style, and the flag is global.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
    FilesTempDir m_dir;
};

TEST_F(IdentityDeathTest, MissingArgumentStopsTheStart)
{
    // The body runs in a child process, so the identity it sets and the exit it causes don't reach
    // the tests that follow.
    EXPECT_EXIT(
        {
            FilesTest_InitBase();
            Sys_InitDedicatedIdentity("license:HIDDEN clientPlatform:pc serverid:s1");
        },
        ExitedWithError, "Missing cmdline argument env:\n ");
    EXPECT_EXIT(
        {
            FilesTest_InitBase();
            Sys_InitDedicatedIdentity("env:dev clientPlatform:pc serverid:s1");
        },
        ExitedWithError, "Missing cmdline argument license:");
}

TEST_F(IdentityDeathTest, IdentityFileProblemsAreFatal)
{
    // 70000 bytes is over the limit of 65535, so the load must stop on the size before any row is
    // looked for.
    m_dir.Write("identities.csv", std::string(70000, 'x'));
    const std::string path = m_dir.Path();
    // If chdir fails the body simply ends, and EXPECT_EXIT reports a child that did not exit as a
    // failure.
    EXPECT_EXIT(
        {
            FilesTest_InitBase();
            if (chdir(path.c_str()) == 0)
                Sys_InitDedicatedIdentity("id:row");
        },
        ExitedWithError, "identities.csv is too large, 70000 bytes, max size: 65535 bytes");

    m_dir.Write("identities.csv", "row,k,dev,pc\n");
    EXPECT_EXIT(
        {
            FilesTest_InitBase();
            if (chdir(path.c_str()) == 0)
                Sys_InitDedicatedIdentity("id:nope");
        },
        ExitedWithError, "Could not find identity 'nope' in identities.csv");
    EXPECT_EXIT(
        {
            FilesTest_InitBase();
            if (chdir("/") == 0)
                Sys_InitDedicatedIdentity("id:row");
        },
        ExitedWithError, "Could not open identity file: identities.csv");
}

TEST_F(IdentityDeathTest, IdentityFolderIsTheHomePath)
{
    // A fresh process: the identity folder is computed once, on first use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = m_dir.Path();
    // The threadsafe style starts the test program again and runs this test from the top, so the
    // child has a folder of its own in path. Its exit skips the fixture's destructor, which is why
    // the body removes that folder itself. With serverid "homeid", written.cfg must appear under
    // identities/homeid/main in the working folder; the line printed to stderr carries both
    // results back for the pattern to match.
    EXPECT_EXIT(
        {
            FilesTest_InitBase();
            if (chdir(path.c_str()) != 0)
                exit(2);
            Sys_InitDedicatedIdentity("license:k env:dev clientPlatform:pc serverid:homeid");
            SEH_InitLanguage();
            FS_Startup("main", 0);
            const std::string home = Dvar_GetString(Dvar_FindByName("fs_homepath"));
            FS_WriteFile("written.cfg", "w", 1);
            FILE *f = fopen((path + "/identities/homeid/main/written.cfg").c_str(), "rb");
            fprintf(stderr, "home=%s written=%d\n", home.c_str(), f != nullptr);
            if (f)
                fclose(f);
            FS_Shutdown();
            std::filesystem::remove_all(path);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "home=.*/identities/homeid written=1");
}
