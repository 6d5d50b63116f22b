// The local clients' memory: sized for the session's players, allocated again only when the
// settings change; and the hunk users, which only a running local client starts.
#include "client/cl_local_memory.h"

#include <gtest/gtest.h>

#include "client/cl_hunk_users.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"

namespace {

class LocalClientMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!com_maxclients)
            com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "test");
        m_maxClients = Dvar_GetInt(com_maxclients);
        m_zombies = Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES);
    }
    void TearDown() override
    {
        CL_FreeLocalClientMemory();
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, m_zombies);
        Dvar_SetInt(com_maxclients, m_maxClients);
    }

    ClientHarness harness;
    int m_maxClients = 18;
    bool m_zombies = false;
};

TEST_F(LocalClientMemoryTest, EqualSettingsKeepTheMemory)
{
    ASSERT_EQ(nullptr, CL_GetLocalClientConnection(0));
    EXPECT_TRUE(CL_ResizeLocalClientMemory("mp_room", 2));
    ClientConnection *connection = CL_GetLocalClientConnection(0);
    ASSERT_NE(nullptr, connection);
    ASSERT_NE(nullptr, CL_GetLocalClientGlobals(0));
    EXPECT_EQ(1, cl_maxLocalClients);
    EXPECT_EQ(18, CL_GetAllocatedMaxClients());
    EXPECT_EQ(18, Dvar_GetInt(com_maxclients));
    connection->challenge = 77;

    EXPECT_FALSE(CL_ResizeLocalClientMemory("mp_room", 2));
    EXPECT_EQ(connection, CL_GetLocalClientConnection(0));
    EXPECT_EQ(77, CL_GetLocalClientConnection(0)->challenge);

    // Memory sized for both settings of the server-arrays bit keeps the records when only that
    // bit changes; other flags allocate afresh, with cleared records.
    EXPECT_TRUE(CL_ResizeLocalClientMemory("mp_room", 3));
    EXPECT_EQ(3, CL_GetLocalClientAllocFlags());
    EXPECT_EQ(77, CL_GetLocalClientConnection(0)->challenge);
    EXPECT_TRUE(CL_ResizeLocalClientMemory("mp_room", 0));
    EXPECT_EQ(0, CL_GetLocalClientAllocFlags());
    EXPECT_EQ(0, CL_GetLocalClientConnection(0)->challenge);

    CL_FreeLocalClientMemory();
    EXPECT_EQ(nullptr, CL_GetLocalClientConnection(0));
    EXPECT_EQ(nullptr, CL_GetLocalClientGlobals(0));
    EXPECT_EQ(0, cl_maxLocalClients);
}

TEST_F(LocalClientMemoryTest, TheZombiesModeHoldsEightClients)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_TRUE(CL_ResizeLocalClientMemory("zm_room", 2));
    EXPECT_EQ(8, CL_GetAllocatedMaxClients());
}

TEST_F(LocalClientMemoryTest, OnlyARunningLocalClientStartsTheHunkUsers)
{
    // The menus start with the hunk users: their files come from a folder.
    FilesTestFileSystem fs;
    FilesTestFsOptions options;
    options.looseFiles = true;
    fs.Begin(options);
    cls.soundStarted = 1;
    cls.rendererStarted = 1;
    CL_BeginHunkUsers();
    EXPECT_FALSE(cls.hunkUsersStarted);

    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    CL_GetLocalClientState(0)->keyCatchers = 0x9;
    CL_BeginHunkUsers();
    EXPECT_TRUE(cls.hunkUsersStarted);
    EXPECT_TRUE(cls.uiStarted) << "the menus start with the hunk users";
    CL_EndHunkUsers();
    EXPECT_FALSE(cls.hunkUsersStarted);
    EXPECT_FALSE(cls.uiStarted);
    EXPECT_EQ(0x1u, CL_GetLocalClientState(0)->keyCatchers);
}

} // namespace
