/*
 * Checks the two maps that lead from server and client handles to DObj instances, and the one pool
 * of slots behind both. The fixture starts the pool before a test and afterwards frees the handles
 * of both maps and shuts the pool down, so a lost slot fails the test that lost it. The tests
 * follow instances through creation, lookup and release, run the pool to its last slot, have a set
 * of models refused, and clear client state in bulk.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_levelzones.h"
#include "support/engine_test_env.h"
#include "xanim/dobj.h"
#include "xanim/xanim_test_support.h"

namespace {

class DObjRegistryTest : public XAnimTest {
protected:
    void SetUp() override
    {
        XAnimTest::SetUp();
        Com_InitDObj();
        m_model.NameBones({"root", "tip"});
        m_models.push_back({});
        m_models[0].model = m_model.Get();
    }
    void TearDown() override
    {
        // Tests leave instances behind, so the whole of both handle ranges is freed. Freeing an
        // empty handle does nothing.
        for (int handle = 0; handle < DOBJ_SERVER_HANDLE_MAX; ++handle)
            Com_SafeServerDObjFree(handle);
        for (int handle = 0; handle < CLIENT_DOBJ_HANDLE_MAX; ++handle)
            Com_SafeClientDObjFree(handle, 0);
        // Asserts (and so fails the test) unless every slot came back.
        Com_ShutdownDObj();
        // The model's names go back only after the instances built on the model are gone.
        m_model.ReleaseNames();
        XAnimTest::TearDown();
    }
    DObj *CreateServer(int handle) { return Com_ServerDObjCreate(m_models.data(), 1, nullptr, handle); }
    DObj *CreateClient(int handle) { return Com_ClientDObjCreate(m_models.data(), 1, nullptr, handle, 0); }

    InMemoryModel m_model{2, "registry_model"};
    std::vector<DObjModel> m_models;
};

} // namespace

TEST_F(DObjRegistryTest, HandlesMapToInstancesUntilFreed)
{
    DObj *server = CreateServer(5);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(Com_GetServerDObj(5), server);
    // The instance stores its handle plus one as entity number, so handle 5 gives 6.
    EXPECT_EQ(DObjGetEntNum(server), 6);
    EXPECT_TRUE(DObjTestFlags(server, DOBJ_FLAG_SERVER));
    EXPECT_EQ(DObjGetLocalClientIndex(server), -1);

    DObj *client = CreateClient(5);
    ASSERT_NE(client, nullptr);
    EXPECT_NE(client, server) << "the server and client maps are separate";
    EXPECT_EQ(Com_GetClientDObj(5, 0), client);
    EXPECT_FALSE(DObjTestFlags(client, DOBJ_FLAG_SERVER));
    EXPECT_FALSE(DObjIsLocalPlayer(client)) << "no entity is predicted on the dedicated server";
    EXPECT_EQ(DObjGetLocalClientIndex(client), 0);

    Com_SafeServerDObjFree(5);
    EXPECT_EQ(Com_GetServerDObj(5), nullptr);
    // A second free of handle 5 and a free of handle 6, which was never created, must leave the
    // client instance under number 5 alone.
    Com_SafeServerDObjFree(5);
    Com_SafeServerDObjFree(6);
    EXPECT_EQ(Com_GetClientDObj(5, 0), client);
}

TEST_F(DObjRegistryTest, LastFreeSlotRaisesNoFreeDObjsAndAFullPoolCreatesNothing)
{
    for (int handle = 0; handle < DOBJ_SERVER_HANDLE_MAX; ++handle)
        ASSERT_NE(CreateServer(handle), nullptr);
    // Together the two loops take DOBJ_HANDLE_MAX - 2 slots, which leaves one that can still be
    // taken.
    for (int handle = 0; handle < DOBJ_HANDLE_MAX - 1 - DOBJ_SERVER_HANDLE_MAX - 1; ++handle)
        ASSERT_NE(CreateClient(handle), nullptr);

    const int last = DOBJ_HANDLE_MAX - 1 - DOBJ_SERVER_HANDLE_MAX - 1;
    EXPECT_TRUE(EngineEnv_Raises([&] { CreateClient(last); })) << "the 2,047th instance";
    EXPECT_STREQ(com_errorMessage, "\x15" "No free DObjs");
    ASSERT_NE(Com_GetClientDObj(last, 0), nullptr) << "the instance just made stays valid";
    EXPECT_EQ(DObjGetEntNum(Com_GetClientDObj(last, 0)), last + 1);

    // Now nothing is free: the message is the same as before, and only the empty handle tells this
    // case from the last successful creation.
    EXPECT_TRUE(EngineEnv_Raises([&] { CreateClient(last + 1); }));
    EXPECT_STREQ(com_errorMessage, "\x15" "No free DObjs");
    EXPECT_EQ(Com_GetClientDObj(last + 1, 0), nullptr);

    Com_SafeServerDObjFree(100);
    EXPECT_TRUE(EngineEnv_Raises([&] { CreateClient(last + 1); })) << "the freed slot is the last one again";
    EXPECT_NE(Com_GetClientDObj(last + 1, 0), nullptr);
}

TEST_F(DObjRegistryTest, RefusedModelsLeaveTheHandleEmpty)
{
    // Two models with 160 + 2 = 162 bones in all are refused. The handle must stay empty and still
    // accept the small model afterwards.
    InMemoryModel big(160, "big");
    big.NameBonesInChain("bone");
    std::vector<DObjModel> models(2, m_models[0]);
    models[0].model = big.Get();
    EnginePrintCapture prints;
    EXPECT_TRUE(EngineEnv_Raises([&] { Com_ServerDObjCreate(models.data(), 2, nullptr, 9); }));
    EXPECT_EQ(Com_GetServerDObj(9), nullptr);
    EXPECT_NE(CreateServer(9), nullptr);
}

TEST_F(DObjRegistryTest, ClearAllSkelForgetsTheClientSkeletons)
{
    DObj *client = CreateClient(3);
    DObj *server = CreateServer(3);
    client->skel.partBits.skel[0] = 1;
    client->skel.timeStamp = 77;
    server->skel.partBits.skel[0] = 1;
    Com_ClientDObjClearAllSkel(0);
    EXPECT_EQ(client->skel.partBits.skel[0], 0u);
    EXPECT_EQ(client->skel.timeStamp, 77);
    EXPECT_EQ(client->locked, 0);
    EXPECT_EQ(server->skel.partBits.skel[0], 1u) << "server instances keep theirs";
}

TEST_F(DObjRegistryTest, ResetClientDObjsEmptiesTheClientMapAndReturnsItsSlots)
{
    // The first, a middle and the last handle, so a reset that misses either end of the map is
    // noticed.
    const int handles[] = {0, 7, CLIENT_DOBJ_HANDLE_MAX - 1};
    for (int handle : handles)
        ASSERT_NE(CreateClient(handle), nullptr);
    DObj *server = CreateServer(7);

    Com_ResetClientDObjs();

    for (int handle : handles)
        EXPECT_EQ(Com_GetClientDObj(handle, 0), nullptr) << handle;
    EXPECT_EQ(Com_GetServerDObj(7), server) << "the server's instances are not the client's to clear";
    Com_SafeServerDObjFree(7);
    // Every slot is free again: all but the pool's last slot can be taken without an error.
    for (int handle = 0; handle < CLIENT_DOBJ_HANDLE_MAX; ++handle)
        ASSERT_NE(CreateClient(handle), nullptr) << handle;
    // This stops at DOBJ_HANDLE_MAX - 2 instances in all, so a single slot lost by the reset would
    // make the final creation raise the error.
    for (int handle = 0; handle < DOBJ_HANDLE_MAX - 2 - CLIENT_DOBJ_HANDLE_MAX; ++handle)
        ASSERT_NE(CreateServer(handle), nullptr) << handle;
}
