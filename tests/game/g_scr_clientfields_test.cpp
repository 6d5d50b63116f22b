// Client fields registered and set by script, client flags and client systems: clamping and
// quantising into the field's bits, the refused indexes and the state text sent to clients.
#include "game/g_scr_player_test_support.h"

#include "bgame/bg_clientfields.h"
#include "game/g_scr_clientfields.h"

namespace {

// Calls the script builtins for client fields, client flags, client systems and snapshot
// acknowledgement by name, and checks the returned value, the error text or the server state they
// leave. Field tests open registration, register their fields and finalize before setting or
// reading one, since registering after finalization is an error. Values are mostly read back
// through the matching getter, but the float case looks at the packed bits in the level's match
// state. System states are checked through the text sent to each client.
class ClientFieldBuiltinTest : public PlayerBuiltinTest {
protected:
    // The game start closed registration: open it again for the test's own fields.
    void Register(const std::vector<std::vector<Arg>> &calls)
    {
        BG_InitClientFields();
        // Each inner list holds the arguments of one registerclientfield call. A refused call
        // fails here with its error text, before a later lookup can miss the field.
        for (const std::vector<Arg> &args : calls)
            EXPECT_EQ(Error("registerclientfield", args), "");
        BG_FinalizeClientFields();
    }
    static uint32_t RawWorldField(const char *name)
    {
        const ClientField *field = BG_FindClientField(CLIENT_FIELD_SET_WORLD, name, false);
        // The field's offset counts bytes and its mask covers the bits where they sit in the word,
        // so masking comes before the shift. The name must already be registered as a world field.
        uint32_t word;
        std::memcpy(&word, reinterpret_cast<const uint8_t *>(&level.matchState) + field->wordOffset, sizeof(word));
        return (word & field->mask) >> field->shift;
    }
};

TEST_F(ClientFieldBuiltinTest, IntsClampAndFloatsQuantiseIntoTheirBits)
{
    Register({{S("world"), S("two"), I(1), I(2), S("int")}, {S("world"), S("half"), I(3), I(8), S("float")}});
    // Two bits hold 0 to 3, so 4 is stored as 3 and -1 as 0 instead of wrapping.
    Error("codesetworldclientfield", {S("two"), I(4)});
    EXPECT_EQ(Value("codegetworldclientfield", {S("two")}), "3");
    Error("codesetworldclientfield", {S("two"), I(-1)});
    EXPECT_EQ(Value("codegetworldclientfield", {S("two")}), "0");
    Error("codesetworldclientfield", {S("half"), F(0.5f)});
    // Eight bits give 255 steps over the default range 0 to 1: 0.5 * 255 = 127.5, which rounds up
    // to 128.
    EXPECT_EQ(RawWorldField("half"), 128u);
    EXPECT_EQ(Value("getclientfieldversion", {S("world"), S("half")}), "3");
    EXPECT_EQ(Value("getclientfieldversion", {S("nosuch"), S("half")}), "0");
}

// Each range end is optional on its own; a minimum passed alone used to fail reading the maximum.
TEST_F(ClientFieldBuiltinTest, AFloatFieldsRangeEndsAreOptionalOneByOne)
{
    // The refused call needs its own open registration, because Register expects each of its calls
    // to succeed.
    BG_InitClientFields();
    EXPECT_EQ(Error("registerclientfield", {S("world"), S("typo"), I(1), I(8), S("float"), S("low")}),
              "type string is not a float");
    BG_FinalizeClientFields();
    Register({{S("world"), S("plain"), I(1), I(8), S("float")},
              {S("world"), S("low"), I(1), I(8), S("float"), F(-2.0f)},
              {S("world"), S("both"), I(1), I(8), S("float"), F(-2.0f), F(6.0f)}});
    const struct {
        const char *name;
        float min, max;
    } cases[] = {{"plain", 0.0f, 1.0f}, {"low", -2.0f, 1.0f}, {"both", -2.0f, 6.0f}};
    // An end that is left out keeps its default, 0 for the minimum and 1 for the maximum, so "low"
    // runs from -2 to 1.
    for (const auto &c : cases) {
        const ClientField *field = BG_FindClientField(CLIENT_FIELD_SET_WORLD, c.name, false);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->floatMin, c.min) << c.name;
        EXPECT_EQ(field->floatMax, c.max) << c.name;
    }
}

TEST_F(ClientFieldBuiltinTest, RegistrationErrors)
{
    BG_InitClientFields();
    EXPECT_EQ(Error("registerclientfield", {S("bogus"), S("x"), I(1), I(2), S("int")}),
              "bogus not a valid name for a clientfield set.");
    EXPECT_EQ(Error("registerclientfield", {S("world"), S("x"), I(1), I(33), S("int")}),
              "RegisterClientField can only accept bit ranges between 1 and 32.  33 requested.");
    BG_FinalizeClientFields();
    // These arguments are valid in themselves, so the closed registration is the sole reason for
    // the refusal.
    EXPECT_EQ(Error("registerclientfield", {S("world"), S("late"), I(1), I(2), S("int")}),
              "Attempt to register Client Field late post finalization of Client Field registration period failed.");
}

TEST_F(ClientFieldBuiltinTest, PlayerFieldsNeedAPlayer)
{
    Register({{S("toplayer"), S("ammo"), I(1), I(5), S("int")}, {S("allplayers"), S("tag"), I(1), I(3), S("int")}});
    Error("codesetplayerstateclientfield", {E(1), S("ammo"), I(9)});
    EXPECT_EQ(Value("codegetplayerstateclientfield", {E(1), S("ammo")}), "9");
    Error("codesetclientfield", {E(1), S("tag"), I(5)});
    EXPECT_EQ(Value("codegetclientfield", {E(1), S("tag")}), "5");
    // Player 1's 9 does not show up on player 0: the value is kept per player.
    EXPECT_EQ(Value("codegetplayerstateclientfield", {E(0), S("ammo")}), "0");
    // Slot 30 is turned into a live entity by hand, and changing its type alone decides which
    // answer the builtins give.
    g_entities[30].r.inuse = 1;
    g_entities[30].s.eType = ET_SCRIPTMOVER;
    EXPECT_EQ(Error("codesetplayerstateclientfield", {E(30), S("ammo"), I(1)}),
              "GScr_CodeSetPlayerStateClientField: must be called on a player.");
    g_entities[30].s.eType = ET_FX;
    EXPECT_EQ(Error("codegetclientfield", {E(30), S("tag")}), "Unknown client field set.");
    g_entities[30].s.eType = ET_GENERAL;
    // A general entity does have a field set, so reading "tag" gives 0 here where the effect
    // entity raised an error.
    EXPECT_EQ(Value("codegetclientfield", {E(30), S("tag")}), "0");
    g_entities[30] = game_entity_t{};
}

TEST_F(ClientFieldBuiltinTest, ClientFlagsAreSixteenBits)
{
    Method(1, "setclientflag", {I(15)});
    // Index 15 is the highest flag: 1 << 15 = 0x8000.
    EXPECT_EQ(Ps(1).eFlags2 & 0x8000, 0x8000);
    EXPECT_EQ(Method(1, "getclientflag", {I(15)}).value, "1");
    Method(1, "clearclientflag", {I(15)});
    EXPECT_EQ(Method(1, "getclientflag", {I(15)}).value, "0");
    EXPECT_EQ(Method(1, "setclientflag", {I(16)}).error, "SetClientFlag: Index 16 out of range (0 - 15)\n");
    EXPECT_EQ(Method(1, "clearclientflag", {I(-1)}).error, "ClearClientFlag: Index -1 out of range (0 - 15)\n");
    // The low sixteen bits are all clear again, so neither refused index left a flag behind.
    EXPECT_EQ(Ps(1).eFlags2 & 0xffff, 0);
}

TEST_F(ClientFieldBuiltinTest, ClientSystemsTakeEightSlots)
{
    for (int i = 0; i < MAX_CLIENT_SYSTEMS; ++i)
        EXPECT_EQ(Value("clientsysregister", {S("sys" + std::to_string(i))}), std::to_string(i));
    // Names match without regard to case, and a known name returns its old slot even when all
    // eight are taken.
    EXPECT_EQ(Value("clientsysregister", {S("SYS3")}), "3");
    EXPECT_EQ(Value("clientsysregister", {S("ninth")}), "-1");
    EXPECT_EQ(Error("clientsyssetstate", {I(8), S("on")}),
              "ClientSysSetState - state index (8) out of bounds (0 - 7)");
    // The player method takes the same slots as the function.
    EXPECT_EQ(Method(0, "clientsyssetstate", {I(8), S("on")}).error,
              "ClientSysSetState - state index (8) out of bounds (0 - 7)");
    EXPECT_EQ(Error("clientsyssetstate", {I(2), S("lights on")}), "");
    // The text carries the slot number and then the state, with each space replaced by '!'.
    EXPECT_TRUE(SentToClient(1, "0 2 \\s\\lights!on"));
    EXPECT_EQ(Method(0, "clientsyssetstate", {I(7), S("a b c")}).error, "");
    EXPECT_TRUE(SentToClient(0, "0 7 \\s\\a!b!c"));
    // Called on a player, the state goes to that player alone, while the function form above
    // reached client 1.
    EXPECT_FALSE(SentToClient(1, "0 7 \\s\\a!b!c"));
    // A state is cut to 1023 characters.
    Method(0, "clientsyssetstate", {I(7), S(std::string(1500, 'x'))});
    EXPECT_TRUE(SentToClient(0, "0 7 \\s\\" + std::string(1023, 'x')));
}

TEST_F(ClientFieldBuiltinTest, AnUnregisteredSystemIsRefused)
{
    // Index 4 is within 0 to 7, but this test registers no system, so the slot is refused for
    // being empty.
    EXPECT_EQ(Error("clientsyssetstate", {I(4), S("on")}),
              "ClientSysSetState - state index (4) unregistered.  Use ClientSysRegister first.");
    EXPECT_EQ(Error("snapshotacknowledged", {I(4)}), "Parameter (int) must be an array");
}

// The snapshot index array names the next message of each active client, then a time a second on.
TEST_F(ClientFieldBuiltinTest, ASnapshotIsAcknowledgedOnceEveryActiveClientHasIt)
{
    svs.clients[0].netchan.outgoingSequence = 41;
    svs.clients[1].netchan.outgoingSequence = 9;
    // The next message is the outgoing sequence plus one: 41 gives 42 and 9 gives 10. Comparing
    // just the start of the text leaves the closing time out of the check.
    EXPECT_EQ(Value("getsnapshotindexarray", {}).rfind("{0:42, 1:10, 2:undefined", 0), 0u);
    const auto indexes = [](int first, int second, int time) -> Arg {
        // The array is built when the argument is pushed, after this call has returned, so the
        // numbers are captured by copy. Each Scr_AddArray appends the value added just before it,
        // which puts the time last, after one entry per client slot.
        return [=] {
            Scr_MakeArray(kInst);
            Scr_AddInt(kInst, first);
            Scr_AddArray(kInst);
            Scr_AddInt(kInst, second);
            Scr_AddArray(kInst);
            for (int i = 2; i < MAX_GENTITY_CLIENTS; ++i) {
                Scr_AddUndefined(kInst);
                Scr_AddArray(kInst);
            }
            Scr_AddInt(kInst, time);
            Scr_AddArray(kInst);
        };
    };
    const int later = level.time + 1000;
    svs.clients[0].messageAcknowledge = 42;
    svs.clients[1].messageAcknowledge = 9;
    // Client 0 has reached 42, but client 1 is at 9 and needs 10, so the answer is still
    // undefined.
    EXPECT_EQ(Value("snapshotacknowledged", {indexes(42, 10, later)}), "undefined");
    svs.clients[1].messageAcknowledge = 10;
    EXPECT_EQ(Value("snapshotacknowledged", {indexes(42, 10, later)}), "1");
    // Past its time the answer is yes whatever the clients acknowledged.
    svs.clients[1].messageAcknowledge = 0;
    // A time equal to the current level time already counts as past.
    EXPECT_EQ(Value("snapshotacknowledged", {indexes(42, 10, level.time)}), "1");
}

} // namespace
