// The plain client builtins: numbers and vectors, arrays and strings, settings and the session,
// debug output; each called as the client VM calls it.
#include <cmath>
#include <memory>

#include "cgame/cscr_call_support.h"
#include "support/cl_debug_capture.h"
#include "support/console_test_support.h"
#include "clientscript/scr_variable.h"
#include "demo/demo.h"
#include "demo/demo_playback.h"
#include "qcommon/com_sessionmode.h"

namespace {

// Calls client script builtins by name through the call fixture and compares the error text and
// the returned values with what a script would see. FloatOf and TextsOf wrap Call for a single
// float and for an array of strings; both expect an empty error, copy out what they need and
// release the result. The debug line and string queues are shared by the whole process, so they
// are emptied around each test. Later tests add process state of their own, a console or a playing
// demo, and take it down again before they end.
class CScrBuiltins : public CScrCallTest {
protected:
    // The debug queues are the process's: what another test queued does not count here.
    void SetUp() override
    {
        CScrCallTest::SetUp();
        TestDebug_ClearLines();
        TestDebug_ClearStrings();
    }
    void TearDown() override
    {
        TestDebug_ClearLines();
        TestDebug_ClearStrings();
        CScrCallTest::TearDown();
    }
    // The one float a call returned.
    float FloatOf(const char *name, std::vector<VariableValue> args)
    {
        Result result = Call(name, std::move(args));
        EXPECT_EQ(result.error, "") << name;
        EXPECT_EQ(result.returned.size(), 1u) << name;
        // Anything but exactly one float becomes NAN, which compares equal to nothing, so the
        // caller's comparison fails too instead of passing on a leftover number.
        const float value = result.returned.size() == 1 && result.returned[0].type == VAR_FLOAT
                                ? result.returned[0].u.floatValue
                                : NAN;
        Release(result);
        return value;
    }
    // The texts of the array a call returned, oldest entry first.
    std::vector<std::string> TextsOf(const char *name, std::vector<VariableValue> args)
    {
        Result result = Call(name, std::move(args));
        std::vector<std::string> texts;
        EXPECT_EQ(result.error, "") << name;
        if (result.returned.size() == 1 && result.returned[0].type == VAR_POINTER) {
            const unsigned int array = result.returned[0].u.pointerValue;
            // The walk starts at the last child and steps back through the previous ones, because
            // that end holds the oldest entry. Walking the other way would reverse every expected
            // list below.
            for (unsigned int child = Scr_GetLastChildId(kClient, array); child;
                 child = Scr_GetPrevChildId(kClient, child)) {
                VariableValue element = Scr_EvalVariable(kClient, child);
                // An entry that is no string still takes its place as "?", so a wrong type shows
                // up at its own position instead of shortening the list.
                texts.push_back(element.type == VAR_STRING ? Text(element) : "?");
                // The evaluated element is a value of its own holding a reference, apart from the
                // array's. It is dropped on each turn, after the text has been copied.
                Scr_RemoveRefToValue(kClient, &element);
            }
        }
        Release(result);
        return texts;
    }
};

} // namespace

TEST_F(CScrBuiltins, NumbersAndVectorsGiveTheirResults)
{
    struct Case {
        const char *name;
        std::vector<float> args;
        float expected;
    };
    // Most rows sit on an edge. 540 degrees less one turn is 180; asin takes 2 as 1 and answers in
    // degrees, 90; lerpfloat stops at its end, giving 3 where an unclamped 1 + 2 * 2 would give 5.
    // Floor and ceil of -1.5 part into -2 and -1, and a random float range of 4 to 4 is accepted.
    const Case cases[] = {
        {"absangleclamp180", {540.0f}, 180.0f}, {"absangleclamp180", {-90.0f}, 90.0f},
        {"asin", {2.0f}, 90.0f},                {"lerpfloat", {1.0f, 3.0f, 2.0f}, 3.0f},
        {"min", {2.0f, 2.0f}, 2.0f},            {"floor", {-1.5f}, -2.0f},
        {"ceil", {-1.5f}, -1.0f},               {"randomfloatrange", {4.0f, 4.0f}, 4.0f},
    };
    for (const Case &c : cases) {
        std::vector<VariableValue> args;
        for (float f : c.args)
            args.push_back(Float(f));
        EXPECT_FLOAT_EQ(FloatOf(c.name, args), c.expected) << c.name;
    }
    EXPECT_FLOAT_EQ(FloatOf("distance", {Vec(kClient, 0, 0, 0), Vec(kClient, 3, 4, 0)}), 5.0f);
    // The height difference of 9 must not count: the flat distance is 5, while the full one would
    // be about 10.3.
    EXPECT_FLOAT_EQ(FloatOf("distance2d", {Vec(kClient, 0, 0, 9), Vec(kClient, 3, 4, 0)}), 5.0f);

    Result closer = Call("closer", {Vec(kClient, 0, 0, 0), Vec(kClient, 1, 0, 0), Vec(kClient, 0, 1, 0)});
    ASSERT_EQ(closer.returned.size(), 1u);
    EXPECT_EQ(closer.returned[0].u.intValue, 0); // equal distances
    // Unlike lerpfloat above, the vector form does not clamp its fraction: 3 * 2 gives 6 for the
    // last component.
    Result lerp = Call("vectorlerp", {Vec(kClient, 0, 0, 0), Vec(kClient, 1, 2, 3), Float(2.0f)});
    ASSERT_EQ(lerp.returned.size(), 1u);
    EXPECT_FLOAT_EQ(lerp.returned[0].u.vectorValue[2], 6.0f); // extrapolates
    Release(lerp);
    // 5 is 101 in binary, hence three bits.
    Result bits = Call("getminbitcountfornum", {Int(5)});
    ASSERT_EQ(bits.returned.size(), 1u);
    EXPECT_EQ(bits.returned[0].u.intValue, 3);
}

TEST_F(CScrBuiltins, BadNumberArgumentsRaiseTheirErrors)
{
    struct Case {
        const char *name;
        std::vector<VariableValue> args;
        const char *error;
    };
    // Equal bounds are an error for the integer range, though the float range took 4 to 4 in the
    // test above and fails only once the maximum lies below the minimum. Both line builtins get
    // the same point twice, which leaves no direction to work with. The last row fails on the
    // argument's type before its range matters.
    const Case cases[] = {
        {"randomintrange", {Int(3), Int(3)}, "RandomIntRange range must be positive integer.\n"},
        {"randomint", {Int(0)}, "RandomInt parm must be positive integer.\n"},
        {"randomfloatrange", {Float(2.0f), Float(1.0f)}, "Scr_RandomFloatRange range must be positive float.\n"},
        {"getminbitcountfornum", {Int(0)}, "GScr_GetMinBitCountForNum: parm must be positive integer.\n"},
        {"vectorfromlinetopoint",
         {Vec(kClient, 1, 1, 1), Vec(kClient, 1, 1, 1), Vec(kClient, 0, 0, 0)},
         "The two points on the line must be different from each other"},
        {"pointonsegmentnearesttopoint",
         {Vec(kClient, 1, 1, 1), Vec(kClient, 1, 1, 1), Vec(kClient, 0, 0, 0)},
         "Line segment must not have zero length"},
        {"randomintrange", {Float(1.0f), Int(3)}, "type float is not an int"},
    };
    for (const Case &c : cases) {
        Result result = Call(c.name, c.args);
        EXPECT_EQ(result.error, c.error) << c.name;
        if (*c.error) {
            EXPECT_TRUE(result.returned.empty()) << c.name;
        }
        Release(result);
    }
}

TEST_F(CScrBuiltins, ArraysStringsAndCasts)
{
    // The undefined argument ends the array: only the 1 before it is stored. Skipping it and going
    // on to the 3 would give a size of 2.
    Result array = Call("array", {Int(1), Undefined(), Int(3)});
    ASSERT_EQ(array.returned.size(), 1u);
    EXPECT_EQ(GetArraySize(kClient, array.returned[0].u.pointerValue), 1u);
    Release(array);

    // One more than the 256 arguments allowed; the call must fail as a whole and not return a
    // shortened array.
    std::vector<VariableValue> many(257, Int(1));
    Result tooMany = Call("array", many);
    EXPECT_EQ(tooMany.error, "array: too many arguments (257, at most 256)");
    EXPECT_TRUE(tooMany.returned.empty());

    // splitargs keeps the empty piece between two adjacent blanks, while strtok drops empty
    // pieces, at the front and the back as well as in the middle.
    EXPECT_EQ(TextsOf("splitargs", {Str("a  b")}), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(TextsOf("strtok", {Str(",a,,b,"), Str(",")}), (std::vector<std::string>{"a", "b"}));

    struct SubCase {
        const char *text;
        int start;
        int end;
        const char *expected;
    };
    // The end index is exclusive, so 1 to 3 of "abcdef" is "bc". An end of -1 is this table's mark
    // for leaving the argument out, which means up to the end of the text. A start past the end or
    // below zero gives an empty text, not an error.
    const SubCase subs[] = {{"abcdef", 1, 3, "bc"}, {"abc", 5, -1, ""}, {"abc", -1, -1, ""}, {"abc", 1, -1, "bc"}};
    for (const SubCase &c : subs) {
        std::vector<VariableValue> args = {Str(c.text), Int(c.start)};
        if (c.end >= 0)
            args.push_back(Int(c.end));
        Result result = Call("getsubstr", args);
        ASSERT_EQ(result.returned.size(), 1u) << c.text << " " << c.start;
        EXPECT_EQ(Text(result.returned[0]), c.expected);
        Release(result);
    }

    // The cast cuts toward zero; rounding down would give -3.
    Result cast = Call("int", {Float(-2.7f)});
    ASSERT_EQ(cast.returned.size(), 1u);
    EXPECT_EQ(cast.returned[0].u.intValue, -2);
    Result digits = Call("int", {Str("42abc")});
    ASSERT_EQ(digits.returned.size(), 1u);
    EXPECT_EQ(digits.returned[0].u.intValue, 42);
    Release(digits);
    EXPECT_EQ(Call("int", {Vec(kClient, 1, 2, 3)}).error, "cannot cast vector to int");
    // float() reads the decimal number a text begins with, as the server's cast does: no
    // hexadecimal form and no infinity.
    const std::pair<const char *, float> floats[] = {
        {"1.5e1x", 15.0f}, {"0x10", 0.0f}, {" 0x1p4", 0.0f}, {"-inf", 0.0f}, {"1e39", 0.0f}};
    for (const auto &[text, expected] : floats)
        EXPECT_FLOAT_EQ(FloatOf("float", {Str(text)}), expected) << text;
    EXPECT_EQ(Call("float", {Vec(kClient, 1, 2, 3)}).error, "cannot cast vector to float");
    // A localized string has a type of its own and does not count as a string.
    Result localized = Call("isstring", {IStr("MENU_X")});
    ASSERT_EQ(localized.returned.size(), 1u);
    EXPECT_EQ(localized.returned[0].u.intValue, 0);
    EXPECT_EQ(Call("arraycopy", {Int(1)}).error, "Parameter (int) must be an array");
    // The key walks take only an array too: a value that is no object at all gets the same error.
    const std::pair<const char *, std::vector<VariableValue>> walks[] = {
        {"getarraykeys", {Int(5)}},
        {"getfirstarraykey", {Str("s")}},
        {"getlastarraykey", {Int(5)}},
        {"getnextarraykey", {Str("s"), Int(0)}},
        {"getprevarraykey", {Int(5), Int(0)}},
    };
    for (const auto &[name, args] : walks) {
        Result walk = Call(name, args);
        // The message names the type of the first argument, so the expected text follows from it.
        // The second argument, where there is one, is an ordinary int and plays no part in the
        // error.
        EXPECT_EQ(walk.error, args[0].type == VAR_STRING ? "Parameter (string) must be an array"
                                                        : "Parameter (int) must be an array")
            << name;
        EXPECT_TRUE(walk.returned.empty()) << name;
    }
    Result one = Call("array", {Int(7)});
    ASSERT_EQ(one.returned.size(), 1u);
    // array() numbers its entries from 0, so the only key is also the first.
    Result first = Call("getfirstarraykey", {one.returned[0]});
    EXPECT_EQ(first.error, "");
    ASSERT_EQ(first.returned.size(), 1u);
    EXPECT_EQ(first.returned[0].u.intValue, 0);
}

TEST_F(CScrBuiltins, SessionAndLocalClientArguments)
{
    Result mode = Call("gamemodeismode", {Int(8)});
    EXPECT_EQ(mode.error, "GameModeIsMode: Invalid argument 8. Not a valid gamemode\n");
    EXPECT_EQ(Call("gamemodeismode", {Int(-1)}).error, "GameModeIsMode: Invalid argument -1. Not a valid gamemode\n");
    Result valid = Call("gamemodeismode", {Int(0)});
    EXPECT_EQ(valid.error, "");
    EXPECT_EQ(valid.returned.size(), 1u);
    for (int localClient : {1, -1}) {
        EXPECT_EQ(Call("localclientactive", {Int(localClient)}).error,
                  "Trying to get a local client index for a client '" + std::to_string(localClient) +
                      "' that is not a local client.");
        // Just the first 40 characters are compared, the part of the message that comes before the
        // client number.
        EXPECT_EQ(Call("getcamposbylocalclientnum", {Int(localClient)}).error.substr(0, 40),
                  "Trying to get a local client index for a");
    }
    Result pc = Call("ispc", {});
    ASSERT_EQ(pc.returned.size(), 1u);
    EXPECT_EQ(pc.returned[0].u.intValue, 1);
    Result lui = Call("luiload", {Str("menu")});
    EXPECT_EQ(lui.error, "");
    EXPECT_TRUE(lui.returned.empty()); // undefined
}

TEST_F(CScrBuiltins, DebugOutputQueuesLinesAndAssertsFail)
{
    ASSERT_EQ(Call("line", {Vec(kClient, 0, 0, 0), Vec(kClient, 1, 0, 0)}).error, "");
    ASSERT_EQ(TestDebug_LineCount(), 1);
    // This refers to the entry in the queue itself, so it is read before the queue is cleared
    // below. Color, depth test and duration were not passed, so the checks show their defaults.
    const TestDebugLine &line = TestDebug_Lines()[0];
    EXPECT_EQ(line.color[0], 1.0f);
    EXPECT_EQ(line.color[3], 1.0f);
    EXPECT_EQ(line.depthTest, 0);
    EXPECT_EQ(line.duration, 0);
    TestDebug_ClearLines();

    // A yaw of several turns draws as its remainder.
    auto boxLines = [&](float yaw) {
        // Each box starts from an empty queue, so the collected ends belong to this call alone:
        // twelve lines, one for each edge.
        TestDebug_ClearLines();
        EXPECT_EQ(Call("box", {Vec(kClient, 0, 0, 0), Vec(kClient, -1, -1, -1), Vec(kClient, 1, 1, 1), Float(yaw)})
                      .error,
                  "");
        std::vector<float> ends;
        for (int i = 0; i < TestDebug_LineCount(); ++i)
            ends.push_back(TestDebug_Lines()[i].end[0]);
        return ends;
    };
    const std::vector<float> turned = boxLines(45.0f);
    ASSERT_EQ(turned.size(), 12u);
    // 765 is two full turns plus 45, and -315 is 45 less one turn, so all three boxes must match
    // up to rounding.
    const std::vector<float> wound = boxLines(765.0f);
    ASSERT_EQ(wound.size(), 12u);
    for (size_t i = 0; i < turned.size(); ++i)
        EXPECT_NEAR(wound[i], turned[i], 1e-4f);
    const std::vector<float> negative = boxLines(-315.0f);
    for (size_t i = 0; i < turned.size(); ++i)
        EXPECT_NEAR(negative[i], turned[i], 1e-4f);

    ASSERT_EQ(Call("print3d", {Vec(kClient, 1, 2, 3), Str("label")}).error, "");
    ASSERT_EQ(TestDebug_StringCount(), 1);
    EXPECT_STREQ(TestDebug_Strings()[0].text, "label");

    Result passed = Call("assert", {Int(1), Str("never")});
    EXPECT_EQ(passed.error, "");
    EXPECT_TRUE(passed.returned.empty());
    EXPECT_EQ(Call("assert", {Int(0), Str("the message")}).error, "assert fail: the message");
    EXPECT_EQ(Call("assert", {Int(0)}).error, "assert fail");
    EXPECT_EQ(Call("debugbreak", {}).error, "Debug Break");
    // An unknown dvar reads as an empty string and raises no error.
    Result missing = Call("getdebugdvar", {Str("cscr_no_such_dvar")});
    ASSERT_EQ(missing.returned.size(), 1u);
    EXPECT_EQ(Text(missing.returned[0]), "");
    Release(missing);
}

// A bold message from a client script lands in the console's bold game window, as the server's
// bold message command does. The console starts before the fixture counts the live strings: its
// first start registers dvars that keep theirs.
class CScrBoldMessage : public CScrBuiltins {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        Con_InitChannels();
        // Shutting down first lets Con_Init start afresh even if an earlier test in the process
        // left the console running.
        Con_Shutdown();
        Con_Init();
        Con_SetConsoleFont(&m_font.font);
        CScrBuiltins::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the script fixture finishes while the console is still up, so the
        // console's own strings do not change during its count.
        CScrBuiltins::TearDown();
        // The console was given a pointer into this fixture's font, which must be withdrawn before
        // the fixture is destroyed.
        Con_SetConsoleFont(nullptr);
        Con_Shutdown();
    }
    FixedFont m_font;
};

TEST_F(CScrBoldMessage, IPrintLnBoldReachesTheBoldGameWindow)
{
    EXPECT_EQ(Call("iprintlnbold", {Str("bold words"), Str("ignored")}).error, "");
    EXPECT_EQ(MessageWindowLines(Con_GetWindow(CON_DEST_GAME_FIRST + 1, 0)),
              (std::vector<std::string>{"bold words"}));
    // The plain game window stays empty, so the message went to the bold one only. The second
    // argument reached neither.
    EXPECT_TRUE(MessageWindowLines(Con_GetWindow(CON_DEST_GAME_FIRST, 0)).empty());
}

// The demo player's free camera starts roaming: the movie camera.
TEST_F(CScrBuiltins, DemoCameraRowsFollowThePlayingFilmsFreeCamera)
{
    // The order of these names is the order of the numbers in each expected list below.
    const char *const rows[] = {"demoisanyfreemovecamera", "demoismoviecamera", "demoiseditcamera",
                                "demoisdollycamera"};
    auto answers = [&] {
        std::vector<int> values;
        for (const char *row : rows) {
            Result result = Call(row, {});
            EXPECT_EQ(result.error, "") << row;
            // A call that does not return exactly one value is recorded as -1, which matches
            // neither answer.
            values.push_back(result.returned.size() == 1 ? result.returned[0].u.intValue : -1);
        }
        return values;
    };
    EXPECT_EQ(answers(), (std::vector<int>{0, 0, 0, 0}));
    auto playback = std::make_unique<DemoPlayback>();
    playback->cameraMode = DEMO_CAMERA_MODE_FREECAM;
    // The global demo only borrows this object, which the test owns. It is attached before the
    // state turns to playing.
    demo.playback = playback.get();
    demo.playbackInited = 1;
    Demo_SetState(DEMO_STATE_PLAYING);
    EXPECT_EQ(answers(), (std::vector<int>{1, 1, 0, 0}));
    // Switching to the dolly keeps the first answer at 1, since it is still a free camera, and
    // moves the other 1 from the movie row to the dolly row.
    playback->freeCameraMode = DEMO_FREE_CAMERA_DOLLY;
    EXPECT_EQ(answers(), (std::vector<int>{1, 0, 0, 1}));
    // The free camera mode is still the dolly here, yet every row answers 0: it counts only while
    // the camera mode itself is free.
    playback->cameraMode = DEMO_CAMERA_MODE_THIRDPERSON;
    EXPECT_EQ(answers(), (std::vector<int>{0, 0, 0, 0}));
    // The demo state is global, so playing ends and the pointer is cleared before the playback
    // object is destroyed at the end of the test.
    Demo_SetState(DEMO_STATE_IDLE);
    demo.playbackInited = 0;
    demo.playback = nullptr;
}
