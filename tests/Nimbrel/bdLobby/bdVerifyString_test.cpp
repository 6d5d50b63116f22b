#include <gtest/gtest.h>

#include <string>

#include "Nimbrel/bdLobby/bdTitleUtilities/bdTitleUtilities.h"
#include "Nimbrel/bdLobby/bdTitleUtilities/bdVerifyString.h"
#include "support/bd_lobby_client_support.h"
#include "support/bd_test_support.h"

namespace {
class bdVerifyStringTest : public bdLibraryTest {
protected:
    bdTestClock m_clock;
    bdLogCapture m_log;
};

bdReference<bdByteBuffer> Buffer(const bdTestBytes &bytes)
{
    return bdReference<bdByteBuffer>(new bdByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), true));
}
} // namespace

TEST_F(bdVerifyStringTest, SendsTheTextWithItsTerminatorAndReadsTheAnswer)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdReference<bdRemoteTask> task;
    bdVerifyString result;
    lobby.service.getTitleUtilities()->verifyString(task, "hello", 6, &result);
    ASSERT_TRUE(task.notNull());
    bdTestLobbyServer::Request request;
    ASSERT_TRUE(lobby.nextRequest(request));
    EXPECT_EQ("12: u8=1 str=hello end", bdTest_DescribeRequest(request));
    // Tag 16, the text and its terminator, then the request's closing tag.
    const bdTestBytes text{16, 'h', 'e', 'l', 'l', 'o', 0, 0};
    ASSERT_GE(request.raw.size(), text.size());
    EXPECT_EQ(text, bdTestBytes(request.raw.end() - 8, request.raw.end()));

    bdTestTypedWriter answer;
    answer.u32(0);
    lobby.server.sendTaskReply(3, 0, bdTest_ResultSection(1, 1, answer.bytes()), false);
    ASSERT_TRUE(lobby.pumpUntil([&] { return task->getStatus() != bdRemoteTask::BD_PENDING; }));
    EXPECT_EQ(bdRemoteTask::BD_DONE, task->getStatus());
    EXPECT_TRUE(result.m_valid);
    EXPECT_EQ(8u, result.sizeOf());
}

TEST_F(bdVerifyStringTest, OnlyAReadableZeroIsValid)
{
    struct Case {
        bdTestBytes reply;
        bool read;
        bool valid;
    };
    const Case cases[] = {
        {bdTestTypedWriter().u32(0).bytes(), true, true},
        {bdTestTypedWriter().u32(1).bytes(), true, false},
        {bdTestTypedWriter().u32(0xFFFFFFFF).bytes(), true, false},
        {bdTestTypedWriter().u8(0).bytes(), false, false},
        {bdTestBytes{8, 0}, false, false},
        {bdTestBytes{}, false, false},
    };
    for (const Case &c : cases) {
        bdVerifyString result;
        result.m_valid = !c.valid;
        EXPECT_EQ(c.read, result.deserialize(Buffer(c.reply)));
        EXPECT_EQ(c.valid, result.m_valid);
    }
    bdVerifyString fresh;
    EXPECT_FALSE(fresh.m_valid);
    EXPECT_FALSE(fresh.deserialize(bdReference<bdByteBuffer>()));
}

TEST_F(bdVerifyStringTest, AnUnterminatedTextIsCutAndANullOneSentAsNothing)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdReference<bdRemoteTask> task;
    bdVerifyString result;
    lobby.service.getTitleUtilities()->verifyString(task, "abcdef", 4, &result);
    bdTestLobbyServer::Request request;
    ASSERT_TRUE(lobby.nextRequest(request));
    EXPECT_EQ("12: u8=1 str=abc end", bdTest_DescribeRequest(request));
    EXPECT_TRUE(m_log.contains("String was not null terminated"));

    lobby.service.getTitleUtilities()->verifyString(task, nullptr, 0, &result);
    ASSERT_TRUE(task.notNull());
    ASSERT_TRUE(lobby.nextRequest(request));
    EXPECT_EQ(12, request.serviceID);
}

TEST_F(bdVerifyStringTest, NoTaskWithoutAManager)
{
    bdTitleUtilities utilities(nullptr);
    bdReference<bdRemoteTask> task;
    bdVerifyString result;
    utilities.verifyString(task, "hello", 6, &result);
    EXPECT_TRUE(task.isNull());
    EXPECT_TRUE(m_log.contains("Failed to start task: Error"));
}
