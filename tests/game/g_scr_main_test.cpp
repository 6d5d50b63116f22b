// The common builtin functions as game-type scripts call them.
#include "clientscript/scr_builtin_call_support.h"
#include <cstdio>
#include <memory>

#include "clientscript/scr_entity.h"
#include "game/g_local.h"
#include "game/g_scr_main.h"
#include "qcommon/com_dvars.h"
#include "server/server.h"
#include "support/engine_env.h"
#include "support/server_commands.h"
#include "universal/com_vector.h"

using GScrMainTest = ScriptBuiltinCallTest;

// The trig builtins take and return degrees: sin(90) is 1, atan(1) is 45. The expected strings are
// the dumped results, where a trailing f marks a float, so the value and its type are both checked
// even where the arguments were ints.
TEST_F(GScrMainTest, AnglesAndTrigonometry)
{
    // anglelerp goes the short way round: from 350 to 10 is +20, half of that is 10, and the
    // result stays 360 instead of wrapping to 0. absangleclamp180 wraps first and then drops the
    // sign, so 270 becomes -90 and then 90, while absangleclamp360 turns -90 into 270. The
    // 5.96046e-08 and the -0 are single-precision residue compared as text, so a change in
    // precision or in the order of the calculation shows up here.
    EXPECT_EQ(Dumps({Call("sin", {Int(90)}), Call("cos", {Int(0)}), Call("asin", {Int(1)}), Call("atan", {Int(1)}),
                     Call("anglelerp", {Int(350), Int(10), Float(0.5f)}), Call("absangleclamp180", {Int(-90)}),
                     Call("absangleclamp180", {Int(270)}), Call("absangleclamp360", {Int(-90)}),
                     Call("combineangles", {Vec(0, 90, 0), Vec(0, 0, 0)}),
                     Call("rotatepoint", {Vec(1, 0, 0), Vec(0, 90, 0)})}),
              (Strings{"1f", "1f", "90f", "45f", "360f", "90f", "90f", "270f", "(-0, 90, 0)", "(5.96046e-08, 1, 0)"}));
}

// 90 degrees in single-precision radians lies just past a right angle: no exact zero cosine.
TEST_F(GScrMainTest, TanOfNinetyIsLargeAndNegativeWithoutError)
{
    // The float nearest to half of pi is slightly larger than it, so the cosine is about -4.37e-8
    // and the tangent about -2.29e7, inside the two bounds below.
    const Strings result = Dumps({Call("tan", {Int(90)})});
    ASSERT_EQ(result.size(), 1u);
    // stof stops at the trailing f of the dumped float. It throws on "undefined", so a call that
    // ended in a script error fails the test here.
    const float value = std::stof(result[0]);
    EXPECT_LT(value, -2.2e7f);
    EXPECT_GT(value, -2.4e7f);
    // The zero check must not fire, since the cosine is tiny but not zero.
    EXPECT_EQ(m_prints.find("divide by 0"), std::string::npos) << m_prints;
}

// Each call lines up with the expected string at the same position, so a new call needs its result
// inserted at the same place in the second list.
TEST_F(GScrMainTest, NumbersAndVectors)
{
    // lerpfloat and lerpvector clamp the fraction to 0..1 (1.5 gives 10, -1 gives the start), but
    // vectorlerp extrapolates: 1.5 gives (3, 6, 9). closer is strict, so equal distances answer 0.
    // A zero vector normalizes to itself instead of dividing by zero. The segment variant clamps
    // to the end, so x = 15 gives (10, 0, 0). difftrack moves by gap * rate * time, 10 * 1 * 0.5 =
    // 5, and snaps to the target when the gap is tiny: 9.9995 gives 10, not 9.99975.
    EXPECT_EQ(Dumps({Call("min", {Int(3), Float(3.0f)}), Call("max", {Int(2), Int(7)}), Call("floor", {Float(-1.5f)}),
                     Call("ceil", {Float(1.2f)}), Call("sqrt", {Int(16)}), Call("pow", {Int(2), Int(10)}),
                     Call("lerpfloat", {Int(0), Int(10), Float(1.5f)}),
                     Call("lerpvector", {Vec(0, 0, 0), Vec(2, 4, 6), Float(-1.0f)}),
                     Call("vectorlerp", {Vec(0, 0, 0), Vec(2, 4, 6), Float(1.5f)}),
                     Call("getminbitcountfornum", {Int(255)}), Call("getminbitcountfornum", {Int(256)}),
                     Call("distance", {Vec(0, 0, 0), Vec(3, 4, 12)}), Call("distance2d", {Vec(0, 0, 0), Vec(3, 4, 12)}),
                     Call("distance2dsquared", {Vec(0, 0, 0), Vec(3, 4, 12)}),
                     Call("distancesquared", {Vec(0, 0, 0), Vec(3, 4, 12)}), Call("length", {Vec(3, 4, 0)}),
                     Call("lengthsquared", {Vec(3, 4, 0)}), Call("closer", {Vec(0, 0, 0), Vec(1, 0, 0), Vec(2, 0, 0)}),
                     Call("closer", {Vec(0, 0, 0), Vec(1, 0, 0), Vec(-1, 0, 0)}),
                     Call("vectordot", {Vec(1, 2, 3), Vec(4, 5, 6)}), Call("vectorcross", {Vec(1, 0, 0), Vec(0, 1, 0)}),
                     Call("vectornormalize", {Vec(0, 0, 0)}), Call("vectornormalize", {Vec(0, 3, 4)}),
                     Call("vectorfromlinetopoint", {Vec(0, 0, 0), Vec(10, 0, 0), Vec(5, 3, 0)}),
                     Call("pointonsegmentnearesttopoint", {Vec(0, 0, 0), Vec(10, 0, 0), Vec(15, 3, 0)}),
                     Call("pointonsegmentnearesttopoint", {Vec(0, 0, 0), Vec(10, 0, 0), Vec(4, 3, 0)}),
                     Call("difftrack", {Int(0), Int(10), Int(1), Float(0.5f)}),
                     Call("difftrack", {Float(9.9995f), Int(10), Int(1), Float(0.5f)})}),
              (Strings{"3f", "7f", "-2f", "2f", "4f", "1024f", "10f", "(0, 0, 0)", "(3, 6, 9)", "8", "9", "13f",
                       "5f", "25f", "169f", "5f", "25f", "1", "0", "32f", "(0, 0, 1)", "(0, 0, 0)", "(0, 0.6, 0.8)",
                       "(0, 3, 0)", "(10, 0, 0)", "(4, 0, 0)", "5f", "10f"}));
}

// The upper bounds are exclusive. Ranges with a single possible value, 0 for randomint(1) and 4
// for randomintrange(4, 5), make random calls checkable by exact text.
TEST_F(GScrMainTest, RandomNumbersStayInTheirRange)
{
    EXPECT_EQ(Dumps({Call("randomint", {Int(1)}), Call("randomintrange", {Int(4), Int(5)})}), (Strings{"0", "4"}));
    // The loop sees only the texts, not which call made them, so the condition accepts either
    // half-open range: [0, 2) or [-2, -1).
    for (const std::string &text : Dumps({Call("randomfloat", {Int(2)}), Call("randomfloatrange", {Int(-2), Int(-1)})})) {
        const float value = std::stof(text);
        EXPECT_TRUE((value >= 0.0f && value < 2.0f) || (value >= -2.0f && value < -1.0f)) << text;
    }
}

// Each misuse ends the call with its script error; the thread goes on with the next statement.
TEST_F(GScrMainTest, MathErrors)
{
    // The message is searched for as a part of the printed output, so it need not be the whole
    // line.
    struct Case {
        Emit call;
        const char *message;
    };
    // The range errors name the first argument, not the result: pow(10, 50) passes the largest
    // float, about 3.4e38, and is reported as 10. log(0) would be minus infinity, while log(-2)
    // and pow(-8, 0.5) have no real value. The last case shows that randomint does not convert a
    // float, even one with a whole value.
    const Case cases[] = {
        {Call("randomint", {Int(0)}), "RandomInt parm must be positive integer.\n"},
        {Call("randomintrange", {Int(3), Int(3)}), "RandomIntRange's second parameter must be greater than the first.\n"},
        {Call("randomfloatrange", {Int(3), Int(3)}),
         "Scr_RandomFloatRange's second parameter must be greater than the first.\n"},
        {Call("asin", {Int(2)}), "2 out of range"},
        {Call("acos", {Float(-1.5f)}), "-1.5 out of range"},
        // Results that are no finite number are refused.
        {Call("log", {Int(0)}), "0 out of range"},
        {Call("log", {Float(-2.0f)}), "-2 out of range"},
        {Call("pow", {Int(-8), Float(0.5f)}), "-8 out of range"},
        {Call("pow", {Int(10), Int(50)}), "10 out of range"},
        {Call("getminbitcountfornum", {Int(0)}), "GScr_GetMinBitCountForNum: parm must be positive integer.\n"},
        {Call("vectorfromlinetopoint", {Vec(1, 1, 1), Vec(1, 1, 1), Vec(0, 0, 0)}),
         "The two points on the line must be different from each other"},
        {Call("pointonsegmentnearesttopoint", {Vec(1, 1, 1), Vec(1, 1, 1), Vec(0, 0, 0)}),
         "Line segment must not have zero length"},
        {Call("randomint", {Float(2.0f)}), "type float is not an int"},
    };
    for (const Case &c : cases) {
        // The failed call leaves undefined as its value. The 7 dumped after it proves that the
        // thread was not ended by the error.
        EXPECT_EQ(Dumps({c.call, Int(7)}), (Strings{"undefined", "7"})) << c.message;
        EXPECT_NE(m_prints.find(c.message), std::string::npos) << m_prints;
    }
    // For randomint the refused value is printed too, in a text separate from the error message
    // checked in the table.
    Dumps({Call("randomint", {Int(-3)})});
    EXPECT_NE(m_prints.find("RandomInt parm: -3  "), std::string::npos) << m_prints;
}

TEST_F(GScrMainTest, SubstringsAndCase)
{
    // The end index is exclusive: 2 to 4 gives "cd". Without an end the rest of the text is taken,
    // and an end past the text is cut, so 3 to 99 gives "de". A start at or past the end gives an
    // empty string, and so does a negative start, which is not moved up to 0. issubstr minds
    // letter case and finds the empty string in "abc". The case functions leave the digit alone.
    EXPECT_EQ(Dumps({Call("getsubstr", {Str("abcde"), Int(2), Int(4)}), Call("getsubstr", {Str("abcde"), Int(2)}),
                     Call("getsubstr", {Str("abcde"), Int(3), Int(3)}), Call("getsubstr", {Str("abcde"), Int(5)}),
                     Call("getsubstr", {Str("abcde"), Int(3), Int(99)}), Call("getsubstr", {Str("abcde"), Int(-2), Int(3)}),
                     Call("getsubstr", {Str("abcde"), Int(9)}), Call("issubstr", {Str("abc"), Str("bc")}),
                     Call("issubstr", {Str("abc"), Str("B")}), Call("issubstr", {Str("abc"), Str("")}),
                     Call("toupper", {Str("aBc1")}), Call("tolower", {Str("AbC1")})}),
              (Strings{"\"cd\"", "\"cde\"", "\"\"", "\"\"", "\"de\"", "\"\"", "\"\"", "1", "0", "1", "\"ABC1\"",
                       "\"abc1\""}));
}

TEST_F(GScrMainTest, TextsLongerThan1023CharactersAreRefused)
{
    // The two lengths sit on either side of the limit: 1023 is the longest text accepted and 1024
    // the shortest one refused.
    const std::string fits(1023, 'a'), tooLong(1024, 'a');
    EXPECT_EQ(Dumps({Call("toupper", {Str(fits.c_str())}), Int(1)}),
              (Strings{"\"" + std::string(1023, 'A') + "\"", "1"}));
    for (const char *name : {"toupper", "tolower"}) {
        EXPECT_EQ(Dumps({Call(name, {Str(tooLong.c_str())}), Int(1)}), (Strings{"undefined", "1"})) << name;
        EXPECT_NE(m_prints.find("string too long"), std::string::npos) << name;
    }
    // The slice from 1 to 1025 of this 1025-character text is 1024 characters long, one more than
    // the limit.
    EXPECT_EQ(Dumps({Call("getsubstr", {Str((tooLong + "b").c_str()), Int(1), Int(1025)})}), Strings{"undefined"});
    EXPECT_NE(m_prints.find("string too long"), std::string::npos);
    // The first piece, "x", would fit, but the second has 1024 characters. The whole call then
    // gives undefined and not an array holding the pieces found so far.
    EXPECT_EQ(Dumps({Call("strtok", {Str(("x," + tooLong).c_str()), Str(",")})}), Strings{"undefined"});
    EXPECT_NE(m_prints.find("string too long"), std::string::npos);
}

TEST_F(GScrMainTest, StrTokSkipsEmptyPieces)
{
    // Each character of the second argument is a separator of its own, so " ;" splits at spaces
    // and at semicolons. Leading, trailing and doubled separators add no entry and leave no gap in
    // the indices. A text of separators alone gives an empty array, not undefined.
    EXPECT_EQ(Dumps({Call("strtok", {Str("a,,b"), Str(",")}), Call("strtok", {Str(",;,"), Str(",;")}),
                     Call("strtok", {Str(""), Str(",")}), Call("strtok", {Str(" one two;three "), Str(" ;")})}),
              (Strings{"{0:\"a\", 1:\"b\"}", "{}", "{}", "{0:\"one\", 1:\"two\", 2:\"three\"}"}));
}

TEST_F(GScrMainTest, ArrayStopsAtTheFirstUndefined)
{
    // The undefined ends the list, so the 3 behind it is dropped: the result is {0:1}, with no
    // hole at index 1. Values of different types may share one array.
    EXPECT_EQ(Dumps({Call("array", {Int(1), Undefined(), Int(3)}), Call("array", {}),
                     Call("array", {Str("a"), Float(2.5f), Int(3)})}),
              (Strings{"{0:1}", "{}", "{0:\"a\", 1:2.5f, 2:3}"}));
}

TEST_F(GScrMainTest, ArraySortOfNoEntitiesAndOfOtherValues)
{
    // An empty array is valid input and comes back empty, with or without the two optional
    // arguments. A non-entity element and a first argument that is no array are both script
    // errors, told apart by the prints below.
    EXPECT_EQ(Dumps({Call("arraysort", {List({}), Vec(0, 0, 0)}),
                     Call("arraysort", {List({}), Vec(0, 0, 0), Int(1), Int(0)}),
                     Call("arraysort", {List({Int(4)}), Vec(0, 0, 0)}), Call("arraysort", {Int(4), Vec(0, 0, 0)})}),
              (Strings{"{}", "{}", "undefined", "undefined"}));
    EXPECT_NE(m_prints.find("ArraySort: array can only contain entities"), std::string::npos) << m_prints;
    EXPECT_NE(m_prints.find("Parameter (int) must be an array"), std::string::npos) << m_prints;
}

// Game commands reach the clients that are loading or in the game.
class GScrSoundTest : public ScriptBuiltinCallTest {
protected:
    // GoogleTest runs this once before the first test of the suite. A static of this name hides
    // one in the base class, so the engine core is set up here explicitly.
    static void SetUpTestSuite()
    {
        EngineEnv_InitCore();
        // The dvar is registered only while the pointer is null, so a registration made earlier in
        // the same process stays in force.
        if (!com_maxclients)
            com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "test");
    }
    void SetUp() override
    {
        ScriptBuiltinCallTest::SetUp();
        // svs is global and shared with other tests, so its client array and count are kept here
        // and put back in TearDown.
        m_savedCount = svs.clientCount;
        m_savedClients = svs.clients;
        // make_unique value-initializes the array, so both clients start out zeroed.
        m_clients = std::make_unique<server_client_t[]>(2);
        svs.clients = m_clients.get();
        svs.clientCount = 2;
        // Only client 1 gets a state that receives game commands. Client 0 keeps its zero state
        // and serves as the counter-check that nothing is sent to it.
        svs.clients[1].header.state = CS_CLIENTLOADING;
    }
    void TearDown() override
    {
        // The old pointer goes back before the base class tears down and before m_clients frees
        // the array, so svs.clients is not left pointing at freed memory.
        svs.clients = m_savedClients;
        svs.clientCount = m_savedCount;
        ScriptBuiltinCallTest::TearDown();
    }
    static std::vector<std::string> Commands(int clientNum) { return ServerTest_ReliableCommands(clientNum); }
    int m_savedCount = 0;
    server_client_t *m_savedClients = nullptr;
    std::unique_ptr<server_client_t[]> m_clients;
};

TEST_F(GScrSoundTest, SoundFadeSendsTheLevelAndTheTimeInMilliseconds)
{
    // Without a second argument the fade time is 0. With one, seconds become milliseconds: 2.5 is
    // sent as 2500.
    Dumps({Call("soundfade", {Float(0.5f)})});
    EXPECT_EQ(Commands(1), std::vector<std::string>{"b 0.500000 0\n"});
    // A newer fade replaces the one not yet sent.
    Dumps({Call("soundfade", {Int(1), Float(2.5f)})});
    EXPECT_EQ(Commands(1).back(), "b 1.000000 2500\n");
    EXPECT_TRUE(Commands(0).empty());
}

namespace {

// A builtin that returns the message built from all its arguments.
void MessageBuiltin()
{
    char text[1024];
    // The last argument index is inclusive. The count is cast to int before 1 is subtracted, so a
    // call without arguments gives -1 and not a huge unsigned number.
    Scr_ConstructMessageString(0, static_cast<int>(Scr_GetNumParam(SCRIPTINSTANCE_SERVER)) - 1, "Game Message", text,
                               sizeof(text));
    Scr_AddString(SCRIPTINSTANCE_SERVER, text);
}
// Message passes the address of this entry to the assembler, so it has static lifetime and
// outlasts the code that refers to it.
BuiltinProfileInfo s_message{{MessageBuiltin}, "message", 0, 0, 0, nullptr};

} // namespace

// Gives the message tests one entity that is a player, number 1 with the name Bob, and one that is
// in use but has no client, number 2.
class GScrMessageTest : public ScriptBuiltinCallTest {
protected:
    void SetUp() override
    {
        ScriptBuiltinCallTest::SetUp();
        // Entity 2 is no player, whatever a started game left in its client slot.
        g_entities[1] = game_entity_t{};
        g_entities[2] = game_entity_t{};
        g_entities[1].r.inuse = 1;
        // The entity borrows a member of the fixture, so TearDown has to clear the entity before
        // the fixture is destroyed.
        g_entities[1].client = &m_client;
        std::snprintf(m_client.sess.cs.name, sizeof(m_client.sess.cs.name), "%s", "Bob");
        g_entities[2].r.inuse = 1;
        // The entities as a script load knows them.
        Scr_SetClassMap(SCRIPTINSTANCE_SERVER, 0);
        for (int entnum : {1, 2})
            GetEntityId(SCRIPTINSTANCE_SERVER, entnum, 0, 0);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the entities' script ids go first, then the class map they were
        // made under, then the base fixture.
        for (int entnum : {1, 2})
            Scr_FreeEntityNum(SCRIPTINSTANCE_SERVER, entnum, 0);
        Scr_RemoveClassMap(SCRIPTINSTANCE_SERVER, 0);
        ScriptBuiltinCallTest::TearDown();
        g_entities[1] = game_entity_t{};
        g_entities[2] = game_entity_t{};
    }
    Emit Message(std::vector<Emit> args)
    {
        // The arguments are captured by value, because the returned function runs when the script
        // is assembled, after Message has returned.
        return [args](ScrAssembler &a) {
            a.Op(OP_PushCallMarker);
            // Arguments are pushed last to first, so the first one ends on top of the stack, where
            // the builtin finds it as parameter 0.
            for (auto arg = args.rbegin(); arg != args.rend(); ++arg)
                (*arg)(a);
            a.CallBuiltin(static_cast<unsigned int>(args.size()), &s_message);
        };
    }
    Emit Loc(const char *reference)
    {
        // The string is interned when the piece is built, and only its id, a 16-bit operand, goes
        // into the code.
        const unsigned int s = Intern(reference);
        return [s](ScrAssembler &a) {
            a.Op(OP_PushLocString);
            a.U16(s);
        };
    }
    static Emit Entity(int entnum)
    {
        return [entnum](ScrAssembler &a) {
            // Two 32-bit operands follow the opcode: a zero and then the entity number.
            a.Op(OP_PushEntity);
            a.U32(0);
            a.U32(static_cast<uint32_t>(entnum));
        };
    }
    game_client_t m_client{};
};

TEST_F(GScrMessageTest, PiecesAreSeparatedByTheirKind)
{
    // Character 0x15 comes before plain text and 0x14 before a localized reference that follows
    // another piece; a leading reference has no mark. An empty string adds neither text nor mark,
    // and a player adds the name and ^7. The literals are split after \x15 because a hex escape
    // swallows all hex digits that follow, and both 5 and B would count as such.
    EXPECT_EQ(Dumps({Message({Loc("MP_KILLED"), Int(5), Entity(1)}),
                     Message({Loc("MP_A"), Loc("MP_B"), Str("")}),
                     Message({Str("12"), Loc("X")})}),
              (Strings{"\"MP_KILLED\x15" "5\x15" "Bob^7\"", "\"MP_A\x14MP_B\"", "\"\x15" "12\x14X\""}));
}

TEST_F(GScrMessageTest, BadArgumentsAreArgumentErrors)
{
    // Only the prints made after this mark are searched, so earlier output can't satisfy the
    // checks.
    MarkPrints();
    EXPECT_EQ(Dumps({Message({Entity(2)}), Message({Loc("MP BAD")}), Message({Str("a\x15")})}),
              (Strings{"undefined", "undefined", "undefined"}));
    const std::string prints = PrintsSinceMark();
    EXPECT_NE(prints.find("Entity is not a player"), std::string::npos) << prints;
    EXPECT_NE(prints.find("Illegal localized string reference: MP BAD must contain only alpha-numeric characters "
                          "and underscores"),
              std::string::npos);
    // 21 is 0x15 in decimal, the mark the message format itself puts before plain text. A script
    // string holding it is refused, as it would read as a piece boundary.
    EXPECT_NE(prints.find("bad escape character (21) present in string"), std::string::npos);
}

TEST_F(GScrMainTest, SoundsOutsideTheNetworkableMapRangeAreRefused)
{
    // The map centre is global, so it is saved, cleared for round limits and put back before the
    // text is checked.
    const vec3_t centre = {svs.mapCenter[0], svs.mapCenter[1], svs.mapCenter[2]};
    Vec3Clear(svs.mapCenter);
    MarkPrints();
    // The horizontal limit is 16384 from the centre on either side, so x = 16385 is just one unit
    // outside.
    EXPECT_EQ(Dumps({Call("playsoundatposition", {Str("no_alias"), Vec(16385, 0, 0)})}), (Strings{"undefined"}));
    const std::string prints = PrintsSinceMark();
    Vec3Copy(centre, svs.mapCenter);
    EXPECT_NE(prints.find("Trying to spawn sound at position (16385.00, 0.00, 0.00) will place it outside of map "
                          "ranges that can be sent across the network.\n Which given a map center (0.00, 0.00, 0.00) "
                          "should be between (-16384.00, -16384.00, -32768.00) to (16384.00, 16384.00, "),
              std::string::npos)
        << prints;
}

TEST_F(GScrMainTest, FixedAnswersOfThisServer)
{
    // The flags are ints, dumped as 1 and 0 without the float mark. Both getentbynum numbers, 1024
    // and 5, end as undefined.
    EXPECT_EQ(Dumps({Call("ismp", {}), Call("is_pc", {}), Call("is_xenon", {}), Call("ispregameenabled", {}),
                     Call("reloadonwiiumote", {}), Call("getmaxactivecontracts", {}), Call("getentbynum", {Int(1024)}),
                     Call("getentbynum", {Int(5)})}),
              (Strings{"1", "1", "0", "0", "0", "0", "undefined", "undefined"}));
}
