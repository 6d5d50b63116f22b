// Player fields written and read the way a script's field access reaches them: limits on
// writes, stat columns, time in seconds, read-only fields and entity-number fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_client_fields.h"
#include "game/g_local.h"
#include "game/g_scr_precache.h"
#include "game/g_test_support.h"
#include "server/sv_init.h"

namespace {

// Each test goes through the field table by name: FieldIndex finds the entry, Set runs the setter
// inside a native call and hands back the script error it raised, and Get takes the getter's value
// off the script stack. All of them act on client 0, and direct reads of its record check what was
// stored beside what a script would see. A test that changes state outside the session puts it
// back at its end.
constexpr scriptInstance_t kServer = SCRIPTINSTANCE_SERVER;

// A linear search by exact name. An unknown name marks the test as failed but does not stop it:
// the caller goes on with index 0, so later failures in the same test may only follow from this
// one.
int FieldIndex(const char *name)
{
    for (int i = 0; i < static_cast<int>(CLIENT_FIELD_COUNT); ++i) {
        if (std::string(clientFields[i].name) == name)
            return i;
    }
    ADD_FAILURE() << name;
    return 0;
}

class ClientFieldsTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The record is marked connected by hand; no connect runs here, so the tests start from
        // fields nobody has filled.
        Client()->sess.connected = CON_CONNECTED;
    }

    // The value becomes the native's single argument, and the result is the text of the script
    // error, which the refusal tests compare word for word.
    std::string Set(const char *name, VariableValue value)
    {
        return AsNative({value}, [&] { Scr_SetClientField(Client(), FieldIndex(name)); });
    }

    // The value a getter pushed, taken off the stack.
    VariableValue Get(const char *name)
    {
        return Pushed([&] { Scr_GetClientField(Client(), FieldIndex(name)); });
    }

    static game_client_t *Client() { return &level.clients[0]; }
};

TEST_F(ClientFieldsTest, WritesKeepTheirLimitsAndTimesReadBackInSeconds)
{
    // Health must stand above the new maximum before the write, or the second limit would not
    // show: the asked 0 is raised to a maximum of 1, and the health of 80 is then cut down to that
    // 1.
    Client()->ps.stats[0] = 80;
    EXPECT_EQ("", Set("maxhealth", Int(0)));
    EXPECT_EQ(1, Client()->sess.maxHealth);
    EXPECT_EQ(1, Client()->ps.stats[0]);
    // The score is held within 30000 either way, so 50000 is stored as 30000 and -50000 as -30000,
    // without an error.
    EXPECT_EQ("", Set("score", Int(50000)));
    EXPECT_EQ(30000, Client()->sess.cs.score.score);
    EXPECT_EQ("", Set("score", Int(-50000)));
    EXPECT_EQ(-30000, Client()->sess.cs.score.score);
    // Scripts speak in seconds and the session in milliseconds: 1.5 is stored as the int 1500 and
    // comes back as the float 1.5.
    EXPECT_EQ("", Set("archivetime", Float(1.5f)));
    EXPECT_EQ(1500, Client()->sess.archiveTime);
    const VariableValue archiveTime = Get("archivetime");
    EXPECT_EQ(VAR_FLOAT, archiveTime.type);
    EXPECT_FLOAT_EQ(1.5f, archiveTime.u.floatValue);
}

TEST_F(ClientFieldsTest, StatFieldsFillTheirScoreboardColumn)
{
    int *types = level.matchState.unarchivedState.scoreboardColumnTypes;
    // The column's type is looked up by name, as the setter fills whichever column has that type.
    // The value is scaled down on its way: 25 arrives in column 1 as 2.
    types[1] = G_GetScoreboardColumnTypeIndex("x2score");
    types[2] = 0;
    EXPECT_EQ("", Set("x2score", Int(25)));
    EXPECT_EQ(2, Client()->sess.cs.score.scoreboardColumns[1]);
    // No column shows kills: only the statistic and its score member change.
    EXPECT_EQ("", Set("kills", Int(7)));
    EXPECT_EQ(7, Client()->sess.cs.score.kills);
    EXPECT_EQ(7, Client()->sess.scoreStats[0]);
    EXPECT_EQ(0, Client()->sess.cs.score.scoreboardColumns[0]);
    EXPECT_STREQ("_invalid", G_GetScoreboardColumnTypeName(17));
    EXPECT_STREQ("deaths", G_GetScoreboardColumnTypeName(4));
}

TEST_F(ClientFieldsTest, ReadOnlyAndRangeCheckedFieldsRefuseWrites)
{
    EXPECT_EQ("player field name is read-only", Set("name", Str("other")));
    EXPECT_EQ("player field pers is read-only", Set("pers", Int(1)));
    EXPECT_EQ("spectatorclient can only be set to -1, or a valid client number", Set("spectatorclient", Int(18)));
    // The two writes sit on either side of the limit: 1024 is refused, 1023 is the highest number
    // taken.
    EXPECT_EQ("killcamentity can only be set to -1, or a valid entity number", Set("killcamtargetentity", Int(1024)));
    EXPECT_EQ("", Set("killcamentity", Int(1023)));
    EXPECT_EQ(1023, Client()->sess.killCamEntity);
    // Only the middle of the message is matched, so the text around it may change without breaking
    // the test.
    EXPECT_NE(std::string::npos, Set("sessionstate", Str("flying")).find("is an illegal sessionstate string"));
    EXPECT_EQ("", Set("sessionstate", Str("spectator")));
    EXPECT_EQ(SESS_STATE_SPECTATOR, Client()->sess.sessionState);
}

// Icons are looked up among the precached ones and read back by name; one never precached is a
// script error and changes nothing.
TEST_F(ClientFieldsTest, IconsTakeThePrecachedIndexAndRefuseOthers)
{
    // Stored icon indices count from one, which leaves 0 for no icon: the config string at offset
    // 1 is stored as 2, and the one at offset 2 as 3.
    SV_SetConfigstring(CS_STATUS_ICONS + 1, "icon_b");
    SV_SetConfigstring(CS_HEAD_ICONS + 2, "head_c");
    EXPECT_EQ("", Set("statusicon", Str("icon_b")));
    EXPECT_EQ(2, Client()->sess.cs.score.status_icon);
    EXPECT_EQ("icon_b", std::string(SL_ConvertToString(Get("statusicon").u.stringValue)));
    EXPECT_EQ("", Set("headicon", Str("head_c")));
    EXPECT_EQ(3, g_entities[0].s.iHeadIcon);
    EXPECT_EQ("head_c", std::string(SL_ConvertToString(Get("headicon").u.stringValue)));
    // The lookup fails before anything is written, so the index from the earlier write is still
    // there.
    EXPECT_EQ("Status icon 'icon_z' was not precached\n", Set("statusicon", Str("icon_z")));
    EXPECT_EQ(2, Client()->sess.cs.score.status_icon);
    EXPECT_EQ("Head icon 'head_z' was not precached\n", Set("headicon", Str("head_z")));
    EXPECT_EQ(3, g_entities[0].s.iHeadIcon);
    EXPECT_EQ("", Set("statusicon", Str("")));
    EXPECT_EQ(0, Client()->sess.cs.score.status_icon);
    // The config strings and the entity's head icon lie outside the client's session, so the test
    // clears them itself.
    SV_SetConfigstring(CS_STATUS_ICONS + 1, "");
    SV_SetConfigstring(CS_HEAD_ICONS + 2, "");
    g_entities[0].s.iHeadIcon = 0;
}

TEST_F(ClientFieldsTest, EntityFieldsGiveNothingForTheWorldNoneOrAFreedEntity)
{
    // The world and none are special numbers, MAX_GENTITIES is one past the last entity, and 200
    // is in range but nothing is spawned there. A script gets undefined for each, never an entity.
    const int numbers[] = {ENTITYNUM_WORLD, ENTITYNUM_NONE, MAX_GENTITIES, 200};
    for (int number : numbers) {
        Client()->ps.groundEntityNum = number;
        EXPECT_EQ(VAR_UNDEFINED, Get("groundentity").type) << number;
    }
    // A bit field reads as 0 or 1, not as its mask: 0x8000 comes back as 1.
    Client()->ps.pm_flags = 0x8000;
    const VariableValue sprinting = Get("sprinting");
    EXPECT_EQ(VAR_INTEGER, sprinting.type);
    EXPECT_EQ(1, sprinting.u.intValue);
}

// Fields without accessors of their own: an int is stored whole, a bit only in its mask.
TEST_F(ClientFieldsTest, PlainFieldsWriteIntsAndTheirBitOnly)
{
    EXPECT_EQ("", Set("momentum", Int(7)));
    EXPECT_EQ(7, Get("momentum").u.intValue);
    // Bit 0x1 belongs to neither field and must survive both writes. Any nonzero value sets the
    // whole mask, so 5 turns 0x8001 into 0x208001 and reads back as 1; clearing 0x8000 then leaves
    // 0x200001.
    Client()->ps.pm_flags = 0x8001;
    EXPECT_EQ("", Set("divetoprone", Int(5)));
    EXPECT_EQ(0x208001, Client()->ps.pm_flags);
    EXPECT_EQ(1, Get("divetoprone").u.intValue);
    EXPECT_EQ("", Set("sprinting", Int(0)));
    EXPECT_EQ(0x200001, Client()->ps.pm_flags);
    Client()->ps.pm_flags = 0;
    Client()->ps.momentum = 0;
}

} // namespace
