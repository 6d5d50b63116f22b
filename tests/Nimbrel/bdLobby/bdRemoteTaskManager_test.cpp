#include <gtest/gtest.h>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"
#include "support/bd_lobby_client_support.h"
#include "support/bd_lobby_server.h"
#include "support/bd_test_support.h"

namespace {
// A record of one UInt32.
class TestRecord : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override { return buffer->readUInt32(value); }
    uint32_t sizeOf() const override { return sizeof(*this); }
    uint32_t value = 0;
};

bdTestBytes Records(std::initializer_list<uint32_t> values)
{
    bdTestTypedWriter writer;
    for (uint32_t value : values)
        writer.u32(value);
    return writer.bytes();
}

// A direct reply as the lobby service hands it over: read position after the message type.
bdReference<bdByteBuffer> DirectReply(uint64_t transactionID, uint32_t errorCode, const bdTestBytes &results = {})
{
    bdTestTypedWriter writer;
    writer.u64(transactionID).u32(errorCode);
    if (errorCode == 0)
        writer.u8(0).raw(results.data(), results.size());
    return bdReference<bdByteBuffer>(new bdByteBuffer(writer.bytes().data(), writer.bytes().size(), true));
}

// An asynchronous result: read position after the push type.
bdReference<bdByteBuffer> AsyncResult(uint64_t transactionID, uint32_t errorCode, const bdTestBytes &results = {})
{
    bdTestTypedWriter writer;
    writer.u64(transactionID).u32(errorCode).raw(results.data(), results.size());
    return bdReference<bdByteBuffer>(new bdByteBuffer(writer.bytes().data(), writer.bytes().size(), true));
}

class bdRemoteTaskManagerTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        bdLibraryTest::SetUp();
        m_connection = bdReference<bdLobbyConnection>(
            new bdLobbyConnection(bdReference<bdCommonAddr>(new bdCommonAddr(m_server.address())), &m_listener));
        ASSERT_TRUE(m_connection->connect(bdTest_Credentials()));
        ASSERT_TRUE(bdTest_PumpUntil(
            [&] {
                m_connection->pump();
                m_server.pump();
            },
            [&] { return m_connection->getStatus() == bdLobbyConnection::BD_CONNECTED; }));
        m_manager = new bdRemoteTaskManager(m_connection, false);
    }
    void TearDown() override
    {
        delete m_manager;
        m_connection.release();
        bdLibraryTest::TearDown();
    }

    bdReference<bdRemoteTask> start(bdLobbyErrorCode expected = BD_NO_ERROR)
    {
        bdReference<bdTaskByteBuffer> request(new bdTaskByteBuffer(64, true));
        bdReference<bdByteBuffer> header(request.get());
        bdWriteTaskHeader(header, 4, 1);
        bdReference<bdRemoteTask> task;
        EXPECT_EQ(expected, m_manager->startTask(task, request));
        return task;
    }

    bdTestClock m_clock;
    bdLogCapture m_log;
    bdTestLobbyServer m_server;
    bdTestConnectionListener m_listener;
    bdReference<bdLobbyConnection> m_connection;
    bdRemoteTaskManager *m_manager = nullptr;
};
} // namespace

TEST_F(bdRemoteTaskManagerTest, DirectRepliesMatchTasksInSendingOrder)
{
    bdReference<bdRemoteTask> first = start();
    bdReference<bdRemoteTask> second = start();
    EXPECT_EQ(bdRemoteTask::BD_PENDING, first->getStatus());
    TestRecord records[3];
    first->setTaskResult(records, 3);

    // The first reply carries the larger transaction id and 5 records for room of 3.
    bdReference<bdByteBuffer> reply = DirectReply(9, 0, bdTest_ResultSection(5, 7, Records({10, 11, 12, 13, 14})));
    m_manager->handleLSGTaskReply(reply);
    EXPECT_EQ(bdRemoteTask::BD_DONE, first->getStatus());
    EXPECT_EQ(9u, first->getTransactionID());
    EXPECT_EQ(5u, first->getNumResults());
    EXPECT_EQ(7u, first->getTotalNumResults());
    EXPECT_EQ(10u, records[0].value);
    EXPECT_EQ(12u, records[2].value);
    EXPECT_EQ(10u, reply->getReadBytesLeft()) << "two records stay unread";

    m_manager->handleLSGTaskReply(DirectReply(4, 0, bdTest_ResultSection(0, 0, {})));
    EXPECT_EQ(bdRemoteTask::BD_DONE, second->getStatus());
    EXPECT_EQ(4u, second->getTransactionID());
    EXPECT_EQ(0u, second->getNumResults());
    EXPECT_EQ(0u, m_manager->getNumTasksAwaitingReply());

    m_manager->handleLSGTaskReply(DirectReply(5, 0));
    EXPECT_EQ(1, m_log.count("m_tasks list is empty"));
}

TEST_F(bdRemoteTaskManagerTest, ServerErrorsAndUnreadableRepliesFailTheTask)
{
    bdReference<bdRemoteTask> refused = start();
    bdReference<bdRemoteTask> unreadable = start();
    m_manager->handleLSGTaskReply(DirectReply(1, 1000));
    EXPECT_EQ(bdRemoteTask::BD_FAILED, refused->getStatus());
    EXPECT_EQ(1000u, refused->getErrorCode());
    const uint8_t garbage[3] = {7, 7, 7};
    m_manager->handleLSGTaskReply(bdReference<bdByteBuffer>(new bdByteBuffer(garbage, sizeof(garbage), true)));
    EXPECT_EQ(bdRemoteTask::BD_FAILED, unreadable->getStatus());
    EXPECT_EQ(BD_HANDLE_TASK_FAILED, unreadable->getErrorCode());
    EXPECT_EQ(1, m_log.count("Failed to deserialize task result!"));
    EXPECT_EQ(0u, m_manager->getNumTasksAwaitingReply());
}

TEST_F(bdRemoteTaskManagerTest, AsynchronousResultsCompleteTheirTasksInEitherOrder)
{
    bdReference<bdRemoteTask> later = start();
    bdReference<bdRemoteTask> early = start();
    bdReference<bdRemoteTask> refused = start();
    TestRecord laterRecord;
    TestRecord earlyRecord;
    later->setTaskResult(&laterRecord, 1);
    early->setTaskResult(&earlyRecord, 1);

    // Direct reply first, result after it.
    m_manager->handleLSGTaskReply(DirectReply(100, BD_ASYNCHRONOUS_ERROR));
    EXPECT_EQ(bdRemoteTask::BD_PENDING, later->getStatus());
    EXPECT_EQ(1u, m_manager->getNumAsyncTasks());
    m_manager->handleAsyncResult(AsyncResult(100, 0, bdTest_ResultSection(1, 1, Records({42}))));
    EXPECT_EQ(bdRemoteTask::BD_DONE, later->getStatus());
    EXPECT_EQ(42u, laterRecord.value);
    EXPECT_EQ(0u, m_manager->getNumAsyncTasks());

    // Result first: kept until the direct reply names it.
    m_manager->handleAsyncResult(AsyncResult(200, 0, bdTest_ResultSection(1, 1, Records({43}))));
    EXPECT_EQ(1u, m_manager->getNumEarlyResults());
    EXPECT_EQ(bdRemoteTask::BD_PENDING, early->getStatus());
    m_manager->handleLSGTaskReply(DirectReply(200, BD_ASYNCHRONOUS_ERROR));
    EXPECT_EQ(bdRemoteTask::BD_DONE, early->getStatus());
    EXPECT_EQ(43u, earlyRecord.value);
    EXPECT_EQ(0u, m_manager->getNumEarlyResults());

    // An asynchronous result may not be asynchronous again.
    m_manager->handleLSGTaskReply(DirectReply(300, BD_ASYNCHRONOUS_ERROR));
    m_manager->handleAsyncResult(AsyncResult(300, BD_ASYNCHRONOUS_ERROR));
    EXPECT_EQ(bdRemoteTask::BD_FAILED, refused->getStatus());
    EXPECT_EQ(BD_HANDLE_TASK_FAILED, refused->getErrorCode());

    m_manager->handleAsyncResult(AsyncResult(400, 0));
    EXPECT_EQ(1, m_log.count("Received asynchronous result for unknown task (transactionID: 400)"));
}

TEST_F(bdRemoteTaskManagerTest, TimedOutAndCancelledTasksStillConsumeTheirReplies)
{
    bdReference<bdRemoteTask> timed = start();
    bdReference<bdRemoteTask> cancelled = start();
    timed->start(2.0f);
    m_clock.advanceMilliseconds(2500);
    EXPECT_EQ(bdRemoteTask::BD_TIMED_OUT, timed->getStatus());
    EXPECT_EQ(1, m_log.count("Remote task timed out after 2.000s."));
    cancelled->cancel();

    m_manager->handleLSGTaskReply(DirectReply(1, 0, bdTest_ResultSection(0, 0, {})));
    m_manager->handleLSGTaskReply(DirectReply(2, 0, bdTest_ResultSection(0, 0, {})));
    EXPECT_EQ(bdRemoteTask::BD_TIMED_OUT, timed->getStatus());
    EXPECT_EQ(bdRemoteTask::BD_CANCELLED, cancelled->getStatus());
    EXPECT_EQ(0u, m_manager->getNumTasksAwaitingReply());
}

TEST_F(bdRemoteTaskManagerTest, CleanUpDropsFinishedAsyncTasksAndOrphanedResults)
{
    bdReference<bdRemoteTask> task = start();
    m_manager->handleLSGTaskReply(DirectReply(7, BD_ASYNCHRONOUS_ERROR));
    task->cancel();
    bdReference<bdRemoteTask> waiting = start();
    m_manager->handleAsyncResult(AsyncResult(8, 0));
    m_manager->cleanUpAsyncState();
    EXPECT_EQ(0u, m_manager->getNumAsyncTasks());
    EXPECT_EQ(1, m_log.count("Removing asynchronous task that is no longer BD_PENDING (transaction ID: 7)."));
    EXPECT_EQ(1u, m_manager->getNumEarlyResults()) << "a task is still outstanding";

    m_manager->handleLSGTaskReply(DirectReply(9, 0, bdTest_ResultSection(0, 0, {})));
    m_manager->cleanUpAsyncState();
    EXPECT_EQ(0u, m_manager->getNumEarlyResults());
    EXPECT_EQ(1, m_log.count("Detected orphaned asynchronous result (transaction ID: 8).  Discarding."));
}

TEST_F(bdRemoteTaskManagerTest, PlainRepliesHandTheBodyToTheCaller)
{
    bdReference<bdRemoteTask> task = start();
    m_manager->setLSGConnectionID(55);
    const uint8_t body[] = {0x10, 0, 0, 0, 0, 0, 0, 0, 'o', 'k'};
    m_manager->handleTaskReply(bdReference<bdByteBuffer>(new bdByteBuffer(body, sizeof(body), true)));
    EXPECT_EQ(bdRemoteTask::BD_DONE, task->getStatus());
    EXPECT_EQ(0x10u, task->getTransactionID());
    bdReference<bdByteBuffer> reply = task->getReplyBuffer();
    ASSERT_TRUE(reply.notNull());
    EXPECT_EQ(2u, reply->getReadBytesLeft());
    EXPECT_EQ(1, m_log.count("Received reply on\nconnection ID : 55\ntransaction ID: 16"));
}

TEST_F(bdRemoteTaskManagerTest, RawTasksAndSendFailures)
{
    uint8_t payload[21];
    for (uint8_t i = 0; i < sizeof(payload); ++i)
        payload[i] = i;
    bdReference<bdRemoteTask> raw;
    ASSERT_EQ(BD_NO_ERROR, m_manager->startRawTask(raw, 18, 1, payload, sizeof(payload)));
    bdTestFrame frame;
    ASSERT_TRUE(bdTest_PumpUntil([&] { m_server.pump(); }, [&] { return m_server.takeFrame(frame); }));
    ASSERT_EQ(23u, frame.body.size());
    EXPECT_EQ(18, frame.body[0]);
    EXPECT_EQ(1, frame.body[1]);
    EXPECT_EQ(20, frame.body[22]);

    m_connection->disconnect();
    bdReference<bdRemoteTask> failed = start(BD_SEND_FAILED);
    ASSERT_TRUE(failed.notNull());
    EXPECT_EQ(bdRemoteTask::BD_FAILED, failed->getStatus());
    EXPECT_EQ(BD_SEND_FAILED, failed->getErrorCode());
    EXPECT_EQ(BD_SEND_FAILED, m_manager->startRawTask(raw, 18, 1, payload, sizeof(payload)));
    EXPECT_TRUE(raw.isNull());
    EXPECT_EQ(1u, m_manager->getNumTasksAwaitingReply()) << "only the raw task that went out";
}

TEST_F(bdRemoteTaskManagerTest, DestroyingTheManagerFailsTheTasksStillQueued)
{
    bdReference<bdRemoteTask> first = start();
    bdReference<bdRemoteTask> second = start();
    delete m_manager;
    m_manager = nullptr;
    for (const bdReference<bdRemoteTask> &task : {first, second}) {
        EXPECT_EQ(bdRemoteTask::BD_FAILED, task->getStatus());
        EXPECT_EQ(BD_START_TASK_FAILED, task->getErrorCode());
    }
}
