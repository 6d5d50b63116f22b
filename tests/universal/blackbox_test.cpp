// The telemetry recorder, read back through a stream reader of the tests' own: value coding,
// the string cache, the predictor, definitions and their warnings, throttling, sending, and
// the records the recorder writes itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_test_support.h"
#include "live/live_base.h"
#include "qcommon/cmd.h"
#include "support/bbox_reader.h"
#include "support/blackbox_reset.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/live_test_support.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/blackbox_data.h"
#include "win32/win_identity.h"

// The recorder's formats are its own: they have conversions printf lacks ("%D", "%U") and the
// tests hand it formats that printf would refuse.
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#pragma GCC diagnostic ignored "-Wformat-overflow"

namespace {

// The recorder's streams as the online event log took them, and the sign-in they go through.
std::vector<std::vector<uint8_t>> g_sent;
std::unique_ptr<LiveTestSignIn> g_signIn;

void SignIn(const std::string &key = "dedicated-key-of-the-recorder-tests", const std::string &serverID = "bbtest")
{
    g_signIn.reset();
    g_signIn = std::make_unique<LiveTestSignIn>(key, serverID);
}

// Everything handed over so far has reached the event log: its streams go to g_sent.
void CollectSent()
{
    if (!g_signIn)
        return;
    for (const bdTestOnlineServices::Event &event : g_signIn->takeEvents()) {
        EXPECT_EQ(event.category, static_cast<uint32_t>(BLACKBOX_EVENT_CATEGORY));
        g_sent.push_back(event.data);
    }
}

void Send(int controller, bool force, bool respectBandwidth)
{
    Blackbox_Send(controller, force, respectBandwidth);
    CollectSent();
}

// A stopped recorder with its commands and dvars, signed in, whose streams go to g_sent.
void PrepareRecorder()
{
    // The online library's allocator makes the event log's remote tasks.
    EngineEnv_InitNetProto();
    {
        EnginePrintCapture quiet;
        // A recorder an earlier test left running is stopped first: the commands are registered
        // on a stopped one.
        BlackboxTest_Reset();
        Blackbox_RegisterCommands();
    }
    g_sent.clear();
    SignIn();
}

void EndRecorder()
{
    BlackboxTest_Reset();
    g_signIn.reset();
}

class BlackboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrepareRecorder();
    }
    void TearDown() override { EndRecorder(); }
    void Start()
    {
        EnginePrintCapture quiet;
        Blackbox_Init();
    }
    // Forces the stream out and reads it.
    BboxStream SendAndRead()
    {
        Send(0, true, false);
        if (g_sent.empty())
            return BboxStream();
        return Bbox_Read(g_sent.back().data(), g_sent.back().size());
    }

    EngineTestClock m_clock{5000};
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

} // namespace

TEST_F(BlackboxTest, SignedVariableIntegersAreZigZagCoded)
{
    Start();
    m_clock.Advance(7);
    Blackbox_Print(0, "badfootstep", "x %d y %d z %d", -1, 0, 64);
    const BboxStream stream = SendAndRead();
    ASSERT_TRUE(stream.ok) << stream.error;
    EXPECT_EQ(stream.magicWord, 0xBB60B6B0u);
    EXPECT_EQ(stream.startTime, 5000u);
    EXPECT_EQ(stream.flags, 0u);

    const auto events = stream.EventsNamed("badfootstep");
    ASSERT_EQ(events.size(), 1u);
    const BboxDefinition *def = stream.Definition(events[0]->definitionId);
    EXPECT_EQ(def->types, Bytes({0x18, 0x18, 0x18}));
    EXPECT_EQ(def->keyHashes, (std::vector<uint32_t>{Bbox_Hash("x"), Bbox_Hash("y"), Bbox_Hash("z")}));
    EXPECT_EQ(events[0]->deltaMs, 7u);
    EXPECT_EQ(events[0]->values[0].raw, Bytes({0x01})) << "-1 is the single byte 0x01";
    EXPECT_EQ(events[0]->values[1].raw, Bytes({0x00}));
    EXPECT_EQ(events[0]->values[2].raw, Bytes({0x80, 0x01}));
    EXPECT_EQ(events[0]->values[0].i, -1);
    EXPECT_EQ(events[0]->values[2].i, 64);
}

TEST_F(BlackboxTest, ConversionsGiveTheirTypesAndValuesRoundTrip)
{
    Start();
    struct Case {
        const char *format;
        uint8_t type;
    } cases[] = {
        {"v %i", 0x18},   {"v %o", 0x18},   {"v %u", 0x19},    {"v %x", 0x19},   {"v %lld", 0x1C}, {"v %llu", 0x1D},
        {"v %jd", 0x1C},  {"v %hhd", 0x18}, {"v %ld", 0x18},   {"v %D", 0x08},   {"v %U", 0x09},   {"v %p", 0x09},
        {"v %c", 0x00},   {"v %f", 0x0A},   {"v %-8.3f", 0x0A}, {"v %llf", 0x0E}, {"v %s", 0x03},   {"v %05d", 0x18},
    };
    for (const Case &c : cases)
        Blackbox_Print(0, c.format, c.format, 0);
    // Keys only: "%%" and a bare "%" are no conversions (key after key is warned about).
    {
        EnginePrintCapture quiet;
        Blackbox_Print(0, "keys", "a %% b %");
    }
    Blackbox_Print(0, "values", "a %lld b %llu c %D d %f e %llf f %s g %c", -5ll, 1ull << 40, -2, 1.5, 0.25, "txt", 'A');
    const BboxStream stream = SendAndRead();
    ASSERT_TRUE(stream.ok) << stream.error;
    for (const Case &c : cases) {
        const auto events = stream.EventsNamed(c.format);
        ASSERT_EQ(events.size(), 1u) << c.format;
        EXPECT_EQ(stream.Definition(events[0]->definitionId)->types, Bytes({c.type})) << c.format;
    }
    const auto keys = stream.EventsNamed("keys");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(stream.Definition(keys[0]->definitionId)->types.empty());
    EXPECT_EQ(stream.Definition(keys[0]->definitionId)->keyHashes.size(), 4u);

    const auto values = stream.EventsNamed("values");
    ASSERT_EQ(values.size(), 1u);
    const std::vector<BboxValue> &v = values[0]->values;
    ASSERT_EQ(v.size(), 7u);
    EXPECT_EQ(v[0].i, -5);
    EXPECT_EQ(v[1].u, 1ull << 40);
    EXPECT_EQ(v[2].raw, Bytes({0xFE, 0xFF, 0xFF, 0xFF})) << "fixed: four little-endian bytes";
    EXPECT_EQ(v[3].raw.size(), 4u);
    EXPECT_EQ(v[3].f, 1.5);
    EXPECT_EQ(v[4].raw.size(), 8u);
    EXPECT_EQ(v[4].f, 0.25);
    EXPECT_EQ(v[5].s, "txt");
    EXPECT_EQ(v[6].raw, Bytes({'A'}));
}

TEST_F(BlackboxTest, RepeatedStringGoesAsItsSlotUntilTheNextStream)
{
    Start();
    Blackbox_Print(0, "snap_discard", "reason %s", "late");
    Blackbox_Print(0, "snap_discard", "reason %s", "late");
    Blackbox_Print(0, "snap_discard", "reason %s", static_cast<const char *>(nullptr));
    BboxStream stream = SendAndRead();
    ASSERT_TRUE(stream.ok) << stream.error;
    auto events = stream.EventsNamed("snap_discard");
    ASSERT_EQ(events.size(), 3u);
    const uint32_t slot = Bbox_Hash("late") & 1023;
    std::vector<uint8_t> whole = Bytes({static_cast<int>((slot * 2 + 1) & 0x7F) | 0x80, static_cast<int>((slot * 2 + 1) >> 7), 4});
    whole.insert(whole.end(), {'l', 'a', 't', 'e'});
    EXPECT_EQ(events[0]->values[0].raw, whole);
    EXPECT_EQ(events[1]->values[0].raw, Bytes({static_cast<int>((slot * 2) & 0x7F) | 0x80, static_cast<int>((slot * 2) >> 7)}))
        << "the second time only the slot";
    EXPECT_EQ(events[1]->values[0].s, "late");
    EXPECT_EQ(events[2]->values[0].s, "NULL");

    Blackbox_Print(0, "snap_discard", "reason %s", "late");
    stream = SendAndRead();
    ASSERT_TRUE(stream.ok) << stream.error;
    events = stream.EventsNamed("snap_discard");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0]->values[0].sentWhole) << "a new stream starts with an empty cache";
}

namespace {

// The predictor as the stream format gives it, from a fresh table: a flag byte ahead of each group
// of eight, most significant bit first, set where table[hash] already holds the byte (left out),
// else the byte follows and goes into the table; the hash takes the byte as hash * 32 + byte in 12
// bits. The flag byte of the last, partial group is stored shifted to its top bits.
std::vector<uint8_t> PredictFromFreshTable(const std::vector<uint8_t> &bytes)
{
    uint8_t table[BLACKBOX_PREDICTOR_SIZE] = {};
    uint32_t hash = 0;
    std::vector<uint8_t> out(1, 0);
    size_t flagAt = 0;
    unsigned flags = 0;
    int grouped = 0;
    for (uint8_t b : bytes) {
        flags <<= 1;
        if (table[hash] == b) {
            flags |= 1;
        } else {
            out.push_back(b);
            table[hash] = b;
        }
        hash = (hash * 32 + b) & (BLACKBOX_PREDICTOR_SIZE - 1);
        if (++grouped == 8) {
            out[flagAt] = static_cast<uint8_t>(flags);
            flagAt = out.size();
            out.push_back(0);
            flags = 0;
            grouped = 0;
        }
    }
    out[flagAt] = static_cast<uint8_t>(flags << (8 - grouped));
    return out;
}

} // namespace

TEST_F(BlackboxTest, EachStreamIsPredictorCodedFromAFreshTable)
{
    Start();
    // Runs of zeros and repeats, which the table predicts, between bytes it does not.
    Blackbox_Print(0, "ramp", "a %d b %d c %s", 1, 0, "abcdefgh abcdefgh");
    Blackbox_Print(0, "ramp", "a %d b %d c %s", 2, 0, "12345678");
    Send(0, true, false);
    Blackbox_Print(0, "ramp", "a %d b %d c %s", 3, 0, "abcdefgh abcdefgh");
    Send(0, true, false);
    ASSERT_EQ(g_sent.size(), 2u);
    for (const std::vector<uint8_t> &sent : g_sent) {
        const BboxStream stream = Bbox_Read(sent.data(), sent.size());
        ASSERT_TRUE(stream.ok) << stream.error;
        ASSERT_FALSE(stream.EventsNamed("ramp").empty());
        const std::vector<uint8_t> body(sent.begin() + BLACKBOX_HEADER_SIZE, sent.end());
        EXPECT_EQ(body, PredictFromFreshTable(stream.decoded));
        // A flag byte for every group of eight begun: whatever is less was predicted.
        const size_t flagBytes = stream.decoded.size() / 8 + 1;
        EXPECT_LT(body.size(), stream.decoded.size() + flagBytes) << "the repeats are predicted";
    }
}

TEST_F(BlackboxTest, FormatsOutOfKeyValueOrderAreWarnedAndKept)
{
    Start();
    EnginePrintCapture prints;
    Blackbox_Print(0, "pairs", "%d %d", 1, 2);
    Blackbox_Print(0, "trailing", "a %d b", 3);
    Blackbox_Print(0, "sessions", "");
    EXPECT_EQ(prints.Count("does not contain the proper sequence of key and value pairs"), 1) << prints.Text();
    EXPECT_TRUE(prints.Saw("Blackbox format string 'pairs' does not contain the proper sequence of key and value "
                           "pairs: %d %d\n"));
    const BboxStream stream = SendAndRead();
    ASSERT_TRUE(stream.ok) << stream.error;
    ASSERT_EQ(stream.EventsNamed("pairs").size(), 1u);
    EXPECT_EQ(stream.EventsNamed("pairs")[0]->values[1].i, 2);
    // The connection record at the stream's start has one of its own.
    ASSERT_EQ(stream.EventsNamed("sessions").size(), 2u);
    EXPECT_TRUE(stream.EventsNamed("sessions")[1]->values.empty()) << "only the header and the time delta";
}

TEST_F(BlackboxTest, ThrottleCommandsChooseWhatIsRecorded)
{
    Start();
    Cmd_ExecuteLineNoItem(0, 0, "bbdisable all");
    Cmd_ExecuteLineNoItem(0, 0, "bbenable mpxp");
    Cmd_ExecuteLineNoItem(0, 0, "bbthrottle huffman 1000");
    Cmd_ExecuteLineNoItem(0, 0, "bbthrottle");
    Blackbox_Print(0, "bullethits", "x %d", 1);
    Blackbox_Print(0, "mpxp", "x %d", 2);
    Blackbox_Print(0, "huffman", "x %d", 3);
    m_clock.Advance(1000);
    Blackbox_Print(0, "huffman", "x %d", 4);
    m_clock.Advance(1);
    Blackbox_Print(0, "huffman", "x %d", 5);
    BboxStream stream = SendAndRead();
    ASSERT_TRUE(stream.ok) << stream.error;
    EXPECT_TRUE(stream.EventsNamed("bullethits").empty());
    EXPECT_EQ(stream.EventsNamed("mpxp").size(), 1u);
    const auto huffman = stream.EventsNamed("huffman");
    ASSERT_EQ(huffman.size(), 2u) << "more than the interval must pass";
    EXPECT_EQ(huffman[0]->values[0].i, 3);
    EXPECT_EQ(huffman[1]->values[0].i, 5);

    Cmd_ExecuteLineNoItem(0, 0, "bbenable all");
    Blackbox_Print(0, "bullethits", "x %d", 6);
    stream = SendAndRead();
    EXPECT_EQ(stream.EventsNamed("bullethits").size(), 1u);
}

TEST_F(BlackboxTest, SendingNeedsAnEventWorthSendingAndAnEventLog)
{
    Start();
    // Nothing recorded: the stream is dropped without a call.
    Send(0, true, false);
    EXPECT_TRUE(g_sent.empty());

    // Under the threshold an unforced send waits; a refused hand-over keeps the stream.
    Blackbox_Print(0, "mpxp", "x %d", 1);
    Send(0, false, false);
    EXPECT_TRUE(g_sent.empty());
    g_signIn->signOut();
    Send(0, true, false);
    SignIn();
    Blackbox_Print(0, "mpxp", "x %d", 2);
    BboxStream stream = SendAndRead();
    ASSERT_TRUE(stream.ok) << stream.error;
    EXPECT_EQ(stream.EventsNamed("mpxp").size(), 2u);

    // Bandwidth limits hold back only the sends that respect them.
    EnginePrintCapture quiet;
    EngineEnv_SetBool("blackboxBandwidthLimited", true);
    Blackbox_Print(0, "mpxp", "x %d", 3);
    Send(0, true, true);
    EXPECT_EQ(g_sent.size(), 1u);
    EngineEnv_SetBool("blackboxBandwidthLimited", false);
    stream = SendAndRead();
    EXPECT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(stream.EventsNamed("mpxp").size(), 1u);
}

TEST_F(BlackboxTest, FullStreamSetsTheOverflowBitAndGoesOutUnforced)
{
    Start();
    const std::string text(200, 'q');
    int i = 0;
    // What reached the event log is looked at every 25 events: far fewer than fill a stream
    // again, so a window holds at most one hand-over.
    while (g_sent.empty() && i < 2000) {
        Blackbox_Print(0, "sound_string", "string %s", (text + std::to_string(i++)).c_str());
        Blackbox_Send(0, false, false);
        if (i % 25 == 0)
            CollectSent();
    }
    ASSERT_EQ(g_sent.size(), 1u) << "sent once past the threshold";
    EXPECT_GT(g_sent[0].size(), static_cast<size_t>(BLACKBOX_SEND_THRESHOLD));
    EXPECT_LE(g_sent[0].size(), static_cast<size_t>(BLACKBOX_STREAM_SIZE));
    BboxStream stream = Bbox_Read(g_sent[0].data(), g_sent[0].size());
    ASSERT_TRUE(stream.ok) << stream.error;
    EXPECT_EQ(stream.flags, 0u);

    // A stream that cannot take more drops the rest and says so; the event that did not fit
    // is cut short at the end. The events recorded after the hand-over go first.
    Send(0, true, false);
    g_sent.clear();
    std::string big(30000, ' ');
    uint32_t seed = 1;
    for (char &ch : big) {
        seed = seed * 1103515245u + 12345u;
        ch = static_cast<char>('a' + (seed >> 16) % 26);
    }
    for (int n = 0; n < 3; ++n)
        Blackbox_Print(0, "sound_string", "string %s", (big + std::to_string(n)).c_str());
    stream = SendAndRead();
    ASSERT_TRUE(stream.ok) << stream.error;
    EXPECT_EQ(stream.flags, 1u);
    EXPECT_TRUE(stream.truncated);
    EXPECT_EQ(stream.EventsNamed("sound_string").size(), 1u);
}

TEST_F(BlackboxTest, ConnectionsRecordLeavesTheServiceKeyOut)
{
    // The test binary's own name stands for the key: the process command line holds it.
    SignIn("vrn_tests", "bbserver");
    Start();
    Blackbox_Print(0, "sessions", "mapname %s, gametype %s, isserver %d", "mp_a", "tdm", 1);
    // Only "connections" and "sessions": not worth sending.
    Send(0, true, false);
    EXPECT_TRUE(g_sent.empty());
    Blackbox_Print(0, "sessions", "mapname %s, gametype %s, isserver %d", "mp_a", "tdm", 1);
    Blackbox_Print(0, "mpxp", "x %d", 1);
    const BboxStream stream = SendAndRead();
    ASSERT_TRUE(stream.ok) << stream.error;
    const auto connections = stream.EventsNamed("connections");
    ASSERT_EQ(connections.size(), 1u);
    const std::vector<BboxValue> &v = connections[0]->values;
    ASSERT_EQ(v.size(), 20u);
    EXPECT_EQ(v[2].s, "bbserver");
    EXPECT_EQ(v[6].s, "win32");
    EXPECT_EQ(v[8].i, 1) << "dedicated";
    EXPECT_EQ(v[4].u, Blackbox_GetSessionId());
    EXPECT_FALSE(v[16].s.empty());
    EXPECT_EQ(v[16].s.find("vrn_tests"), std::string::npos) << v[16].s;
    // Two formats of one name are two definitions.
    int sessionDefinitions = 0;
    for (const BboxDefinition &def : stream.definitions)
        sessionDefinitions += def.name == "sessions" ? 1 : 0;
    EXPECT_EQ(sessionDefinitions, 2);
    EnginePrintCapture quiet;
    Sys_InitDedicatedIdentity("license:k env:dev clientPlatform:pc serverid:s");
}

TEST_F(BlackboxTest, KeyIsCutFromTheCommandLineEvenWhereItIsCutOff)
{
    struct Case {
        const char *line;
        const char *key;
        int size;
        const char *expected;
    } cases[] = {
        {"srv license:ABCD +set x 1", "ABCD", 64, "srv license: +set x 1"},
        {"ABCD ABCD", "ABCD", 64, " "},
        {"ABABCDCD", "ABCD", 64, ""},
        {"srv license:ABCD", "ABCD", 15, "srv license:"},
        {"srv license:ABCDxyz", "ABCD", 17, "srv license:xyz"},
        {"srv license:A", "", 64, "srv license:A"},
    };
    for (const Case &c : cases) {
        char out[64];
        Blackbox_CutKeyFromCommandLine(c.line, c.key, out, c.size);
        EXPECT_STREQ(out, c.expected) << c.line;
    }
}

TEST_F(BlackboxTest, AlertCarriesTheStackAndGoesOutAtOnce)
{
    Start();
    Assert_CaptureStack(0);
    Assert_ResolveStack();
    Blackbox_Alert("qcommon/common", 2413, "err_drop", "\x15" "Testing drop error");
    CollectSent();
    ASSERT_EQ(g_sent.size(), 1u);
    const BboxStream stream = Bbox_Read(g_sent[0].data(), g_sent[0].size());
    ASSERT_TRUE(stream.ok) << stream.error;
    const auto alerts = stream.EventsNamed("alerts");
    ASSERT_EQ(alerts.size(), 1u);
    const std::vector<BboxValue> &v = alerts[0]->values;
    EXPECT_EQ(v[0].i, 2413);
    EXPECT_EQ(v[1].s, "qcommon/common");
    EXPECT_EQ(v[2].s, "err_drop");
    EXPECT_EQ(v[4].s, "Testing drop error");
    EXPECT_NE(v[3].s.find("##"), std::string::npos) << v[3].s;
    EXPECT_NE(v[3].s.find("#vrn_tests\n"), std::string::npos) << v[3].s;
}

TEST_F(BlackboxTest, StartRunsTheChosenConfigurationOnce)
{
    FilesTestFileSystem files;
    files.Prepare();
    files.Write("main/blackbox.cfg", "bbdisable all\nbbenable mpxp\n");
    files.Write("main/blackbox_low.cfg", "bbdisable mpxp\n");
    files.Start();
    {
        EnginePrintCapture quiet;
        EngineEnv_SetFloat("blackboxHighVolumeProbability", 1.0f);
        Cmd_ExecuteLineNoItem(0, 0, "bbstart");
        // Running: a second start changes nothing (the low-volume file is not run).
        Cmd_ExecuteLineNoItem(0, 0, "bbstart");
        EngineEnv_SetFloat("blackboxHighVolumeProbability", 0.0f);
    }
    ASSERT_TRUE(Blackbox_IsInitialized());
    Blackbox_Print(0, "bullethits", "x %d", 1);
    Blackbox_Print(0, "mpxp", "x %d", 2);
    const BboxStream stream = SendAndRead();
    ASSERT_TRUE(stream.ok) << stream.error;
    EXPECT_TRUE(stream.EventsNamed("bullethits").empty());
    EXPECT_EQ(stream.EventsNamed("mpxp").size(), 1u);
    files.Stop();
}

namespace {

// The script function with its arguments pushed as a builtin call finds them (first last).
class BlackboxScriptTest : public ScriptVmTest {
protected:
    void SetUp() override
    {
        // The recorder's dvars intern their names: registered before the script test counts
        // its strings.
        PrepareRecorder();
        {
            EnginePrintCapture quiet;
            Blackbox_Init();
        }
        ScriptVmTest::SetUp();
    }
    void TearDown() override
    {
        EndRecorder();
        ScriptVmTest::TearDown();
    }
    void Call(const std::vector<VariableValue> &args)
    {
        scrVmPub_t &vm = gScrVmPub[kServer];
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            *++vm.top = *it;
        vm.outparamcount = static_cast<unsigned int>(args.size());
        ++vm.function_count;
        Blackbox_ScriptPrint();
        --vm.function_count;
        Scr_ClearOutParams(kServer);
    }
};

} // namespace

TEST_F(BlackboxScriptTest, ScriptEventsConvertTheirArgumentsAndNeedTheirCount)
{
    // Script events alone do not make the stream worth sending.
    Call({Str("skill_update"), Str("name %s skill %f"), Str("alone"), Int(1)});
    Send(0, true, false);
    EXPECT_TRUE(g_sent.empty());

    Call({Str("mpspawnpointsused"), Str("reason %s spawninstanceid %i x %d y %d z %d"), Float(2.5f), Float(7.9f),
          Vec(kServer, 1.0f, -2.0f, 3.5f)});
    Call({Str("mpspawnpointsused"), Str("reason %s spawninstanceid %i x %d y %d z %d"), Str("too few")});
    Call({Str("skill_update"), Str("name %s skill %f"), Str("bob"), Int(3)});
    Blackbox_Print(0, "mpxp", "x %d", 1);
    Send(0, true, false);
    ASSERT_EQ(g_sent.size(), 1u);
    const BboxStream stream = Bbox_Read(g_sent[0].data(), g_sent[0].size());
    ASSERT_TRUE(stream.ok) << stream.error;
    const auto spawns = stream.EventsNamed("mpspawnpointsused");
    ASSERT_EQ(spawns.size(), 1u) << "the event with the wrong count is dropped";
    const std::vector<BboxValue> &v = spawns[0]->values;
    EXPECT_EQ(v[0].s, "2.500000");
    EXPECT_EQ(v[1].i, 7) << "floats are truncated";
    EXPECT_EQ(v[2].i, 1);
    EXPECT_EQ(v[3].i, -2);
    EXPECT_EQ(v[4].i, 3);
    const auto skills = stream.EventsNamed("skill_update");
    ASSERT_EQ(skills.size(), 1u);
    EXPECT_EQ(skills[0]->values[0].s, "bob");
    EXPECT_EQ(skills[0]->values[1].f, 3.0);
}
