/*
 * Exercises logging from the channel text down to the printed line, plus the intrusive list type
 * declared with it. Messages are raised through the log helpers and observed by a capture or a
 * counting subscriber, or are handed straight to a subscriber whose standard output is captured.
 * The list test works on a head pointer of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "support/bd_test_support.h"
#include "support/engine_test_env.h"

TEST(bdPlatformLogTest, FiltersAreTokenPrefixesOfTheChannel)
{
    struct Case {
        const char *channel;
        const char *filter;
        bool matches;
    };
    const std::string longToken(64, 'x');
    const std::string longFilter = "warn/" + longToken;
    const Case cases[] = {
        {"warn/bdSocket", "warn", true},
        {"info/bdConnection/connections", "info/bdConnection", true},
        {"info/bdConnection", "info/bdConnection/connections", false},
        {"INFO/BdConnection", "info\\bdconnection", true},
        {"err//socket", "err/socket", true},
        {"err/socket", "warn", false},
        {"anything/at/all", "", true},
        {"warn/x", longFilter.c_str(), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.matches, bdChannelMatch(c.channel, c.filter, "\\/")) << c.channel << " / " << c.filter;

    char token[4];
    const char *rest = nullptr;
    // Leading delimiters are skipped. The result counts the whole token, 6 for abcdef, though the
    // 4-byte buffer holds only three characters and the terminator, and the rest starts behind the
    // whole token, not behind the copied part.
    EXPECT_EQ(6u, bdTokenizeNext("//abcdef/g", "/", token, sizeof(token), &rest));
    EXPECT_STREQ("abc", token);
    EXPECT_STREQ("/g", rest);
}

TEST(bdPlatformLogTest, LongMessagesAreCutAfterAWarning)
{
    bdLogCapture log;
    const std::string text(300, 'm');
    bdLogWarn("test", "%s", text.c_str());
    // The warning comes first and on the log's own channel; the text follows, cut from 300 to 255
    // characters.
    ASSERT_EQ(2u, log.messages().size());
    EXPECT_EQ("Message truncated.", log.messages()[0].message);
    EXPECT_EQ("warn/bdPlatformLog", log.messages()[0].channel);
    EXPECT_EQ(std::string(255, 'm'), log.messages()[1].message);
    EXPECT_EQ("warn/test", log.messages()[1].channel);
    EXPECT_EQ(BD_LOG_WARNING, log.messages()[1].type);
}

TEST(bdPlatformLogTest, EachMatchingFilterDeliversOnce)
{
    class Filtered : public bdLogSubscriber {
    public:
        void logMessage(bdLogMessageType, const char *, const char *, const char *, uint32_t, const char *) override
        {
            ++received;
        }
        int received = 0;
    } subscriber;
    ASSERT_TRUE(subscriber.addChannel("info"));
    ASSERT_TRUE(subscriber.addChannel("info/bdNet"));
    ASSERT_TRUE(subscriber.addChannel("err"));
    ASSERT_TRUE(subscriber.addChannel("warn"));
    ASSERT_TRUE(subscriber.addChannel("err/bdNet"));
    // Five filters are held at this point, and a sixth is refused.
    EXPECT_FALSE(subscriber.addChannel("info/bdNet/more"));
    EXPECT_STREQ("err/bdNet", subscriber.getChannel(4));
    // The type is put in front of the channel, giving info/bdNet/start. Both info and info/bdNet
    // match it, so the one message arrives twice.
    bdLogInfo("bdNet/start", "one");
    EXPECT_EQ(2, subscriber.received);
    bdLogError("bdSocket", "two");
    EXPECT_EQ(3, subscriber.received);
}

TEST(bdPlatformLogTest, BasePrintsFileLineAndType)
{
    bdLogSubscriber subscriber;
    StdoutCapture out;
    // Only the backslash path is reduced to its file name; the forward-slash path below is printed
    // whole.
    subscriber.logMessage(BD_LOG_WARNING, "warn/x", "c:\\src\\bdSocket.cpp", "f", 12, "careful");
    subscriber.logMessage(BD_LOG_ERROR, "err/x", "src/bdSocket.cpp", "f", 3, "broken");
    subscriber.logMessage(BD_LOG_INFO, "info/x", "plain.cpp", "f", 7, "note");
    EXPECT_EQ("bdSocket.cpp(12): WARNING: careful\nsrc/bdSocket.cpp(3): ERROR: broken\nplain.cpp(7): note\n", out.Text());
}

TEST(bdPlatformLogTest, LinkableLists)
{
    class Node : public bdLinkable {};
    bdLinkable *head = nullptr;
    Node a, b, c;
    a.link(&head);
    b.link(&head);
    c.link(&head);
    // Linking puts a node at the head, so the list now runs c, b, a.
    EXPECT_EQ(&c, head);
    b.unlink();
    EXPECT_FALSE(bdLinkable::contains(&head, &b));
    EXPECT_EQ(&a, c.getNext());
    c.unlink();
    EXPECT_EQ(&a, head);
    // Linking again moves the node to the head.
    c.link(&head);
    a.link(&head);
    EXPECT_EQ(&a, head);
    EXPECT_EQ(&c, a.getNext());
    EXPECT_EQ(nullptr, c.getNext());
    {
        // Leaving the scope destroys d while it is linked; the head must fall back to a instead of
        // pointing at a dead node.
        Node d;
        d.link(&head);
    }
    EXPECT_EQ(&a, head);
    a.unlink();
    c.unlink();
    EXPECT_EQ(nullptr, head);
}
