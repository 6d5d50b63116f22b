// The sentient's script fields on an entity with a sentient: the team read by name and written
// by name (an unknown name refused), plain members, and the read-only fields refused by name.
#include <gtest/gtest.h>

#include <string>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "game/g_team.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "game/sentient_fields.h"
#include "vehicle/vehicle_record.h"

namespace {

enum : unsigned int {
    ROW_AITEAM = 0,
    ROW_THREATBIAS = 2,
    ROW_ENEMY = 7,
    ROW_MAXVISIBLEDIST = 14,
};

class SentientFieldsTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_ent = G_Spawn();
        m_sentient = Sentient_Alloc(m_ent);
        ASSERT_NE(nullptr, m_sentient);
        Sentient_SetTeam(m_sentient, 1);
    }
    void TearDown() override
    {
        G_FreeEntity(m_ent);
        GameTest::TearDown();
    }
    std::string Set(unsigned int row, VariableValue value)
    {
        return AsNative({value}, [&] { GScr_SetEntityFieldValue(0, m_ent->s.number, row | SENTIENT_FIELD_ID_BITS); });
    }
    // The text the field reads, taken before the value is released.
    std::string GetText(unsigned int row)
    {
        std::string text = "<none>";
        Pushed([&] {
            GScr_GetEntityFieldValue(0, m_ent->s.number, row | SENTIENT_FIELD_ID_BITS);
            const VariableValue *top = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
            if (top->type == VAR_STRING)
                text = SL_ConvertToString(top->u.stringValue);
        });
        return text;
    }

    game_entity_t *m_ent = nullptr;
    sentient_t *m_sentient = nullptr;
};

// The names number the teams as the game's other team names do: a player of the session team
// "allies" (1) is on the sentient team "allies", and an actor set to "axis" is its enemy (2).
TEST_F(SentientFieldsTest, TheTeamReadsAndWritesByName)
{
    EXPECT_EQ("allies", GetText(ROW_AITEAM));
    EXPECT_EQ("", Set(ROW_AITEAM, Str("axis")));
    EXPECT_EQ(TEAM_AXIS, m_sentient->eTeam);
    EXPECT_EQ("axis", GetText(ROW_AITEAM));
    EXPECT_EQ("", Set(ROW_AITEAM, Str("allies")));
    EXPECT_EQ(TEAM_ALLIES, m_sentient->eTeam);
    EXPECT_EQ("", Set(ROW_AITEAM, Str("none")));
    EXPECT_EQ(0, m_sentient->eTeam);
    EXPECT_EQ("'blue' is an illegal team string. Must be allies, axis, team3, team4, team5, team6, team7, team8, "
              "none, or spectator.",
              Set(ROW_AITEAM, Str("blue")));
    EXPECT_STREQ("spectator", Sentient_NameForTeam(9));
}

TEST_F(SentientFieldsTest, AVehiclesTeamFollowsItsSentientTeam)
{
    scr_vehicle_t vehicle = {};
    m_ent->vehicle = &vehicle;
    m_ent->s.lerp.faction.teamAndOwnerIndex = 0x50;
    EXPECT_EQ("", Set(ROW_AITEAM, Str("axis")));
    EXPECT_EQ(TEAM_AXIS, m_sentient->eTeam);
    EXPECT_EQ(TEAM_AXIS, vehicle.team);
    EXPECT_EQ(0x50 | TEAM_AXIS, m_ent->s.lerp.faction.teamAndOwnerIndex) << "the owner bits stay";
    m_ent->vehicle = nullptr;
}

TEST_F(SentientFieldsTest, PlainFieldsAreWrittenAndReadOnlyOnesRefused)
{
    EXPECT_EQ("", Set(ROW_THREATBIAS, Int(250)));
    EXPECT_EQ(250, m_sentient->iThreatBias);
    EXPECT_EQ("", Set(ROW_MAXVISIBLEDIST, Float(512.0f)));
    EXPECT_FLOAT_EQ(512.0f, m_sentient->maxVisibleDist);
    EXPECT_EQ("sentient property 'enemy' is read-only", Set(ROW_ENEMY, Int(1)));
    EXPECT_FALSE(m_sentient->targetEnt.isDefined());
}

} // namespace
