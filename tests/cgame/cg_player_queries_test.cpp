// Team names, perks, life state and the voice send filter of a running client game.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "cgame/cg_main.h"
#include "cgame/cg_player_queries.h"
#include "live/live_session.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"

namespace {

// Both numbers index clientinfo and the session's users, and kOther is also an entity number. They
// must stay below 18, the first number these tests treat as naming no client.
constexpr int kSelf = 3;
constexpr int kOther = 5;

// Each test starts with the local player alive on team 1 and a registered session user on team 2.
// Without talk flags that pair is refused voice in play, so a test that expects a send must first
// change the teams, the flags or the connection state.
class CgPlayerQueriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        // nextSnap has to point at a snapshot before the next line and SetAlive write through it.
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        cgameGlob->nextSnap->ps.clientNum = kSelf;
        cgameGlob->clientNum = kSelf;
        cgameGlob->time = 10000;
        SetClient(kSelf, 1);
        SetClient(kOther, 2);
        SetAlive(true);
        session = std::make_unique<SessionData>();
        netadr_t address{};
        // The type and the non-zero bytes both matter: a loopback type or an all-zero IP is
        // refused, as VoiceRefusals checks.
        address.type = NA_IP;
        const uint8_t ip[4] = {10, 0, 0, 5};
        std::memcpy(address.ip, ip, 4);
        harness.Client().SetSessionUser(session.get(), kOther, 0x1100000000000005ull, true, address);
    }
    void SetClient(int clientNum, int team)
    {
        cg_client_info_t &ci = cgameGlob->clientinfo[clientNum];
        ci.infoValid = 1;
        ci.team = team;
    }
    // Life and flag 4 move together here. Losing either one already counts as dead, which
    // LocalPlayerDeadNeedsLifeAndThePlayingFlags checks by setting them apart.
    void SetAlive(bool alive)
    {
        player_state_t &ps = cgameGlob->nextSnap->ps;
        ps.stats[0] = alive ? 100 : 0;
        ps.otherFlags = alive ? 4 : 0;
    }
    // The other player's entity is in the snapshot (alive) or not (dead).
    void SetOtherInSnapshot(bool present)
    {
        centity_t *cent = CG_GetEntity(0, kOther);
        if (present)
            cent->flags |= CENT_FLAG_NEXT_VALID;
        else
            cent->flags &= ~CENT_FLAG_NEXT_VALID;
    }
    bool Send(int player = kOther) { return CG_ShouldSendVoiceTo(session.get(), 0, player); }

    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
    std::unique_ptr<SessionData> session;
};

TEST(CgTeamNamesTest, MenuIndicesAndOpposingTeams)
{
    struct Case {
        int index;
        const char *name;
    } menu[] = {{0, "TEAM_SPECTATOR"}, {1, "TEAM_AXIS"}, {2, "TEAM_ALLIES"}, {3, "TEAM_THREE"}, {4, ""}, {-1, ""}};
    // Indices 4 and -1 lie just outside the names on either side. They must give an empty string
    // and not null, since EXPECT_STREQ tells the two apart.
    for (const Case &c : menu)
        EXPECT_STREQ(CG_GetTeamName(c.index), c.name) << c.index;
    // The index here is the player's own team, and the name is the other side's: team 1 gives
    // TEAM_AXIS. The menu index above counts differently, because menu index 1 is TEAM_AXIS while
    // a player on team 1 is TEAM_ALLIES.
    const Case opposing[] = {{0, "TEAM_FREE"}, {1, "TEAM_AXIS"},  {2, "TEAM_ALLIES"}, {3, "TEAM_ALLIES"},
                             {8, "TEAM_ALLIES"}, {9, "TEAM_SPECTATOR"}, {10, ""}, {-1, ""}};
    for (const Case &c : opposing)
        EXPECT_STREQ(CG_GetOpposingTeamName(c.index), c.name) << c.index;
}

TEST_F(CgPlayerQueriesTest, LocalTeamNamesFollowTheClientInfo)
{
    EXPECT_STREQ(CG_GetLocalPlayerTeamName(0), "TEAM_ALLIES");
    EXPECT_STREQ(CG_GetLocalPlayerOpposingTeamName(0), "TEAM_AXIS");
    // A team from the snapshot that names no team has no name (it never reaches the table).
    cgameGlob->clientinfo[kSelf].team = 12;
    EXPECT_STREQ(CG_GetLocalPlayerTeamName(0), "");
    EXPECT_STREQ(CG_GetLocalPlayerOpposingTeamName(0), "");
    // Team 12 is still set, so TEAM_FREE instead of an empty name shows that validity is looked at
    // before the team.
    cgameGlob->clientinfo[kSelf].infoValid = 0;
    EXPECT_STREQ(CG_GetLocalPlayerTeamName(0), "TEAM_FREE");
    EXPECT_EQ(CG_GetActiveClientInfo(0, kSelf), nullptr);
    EXPECT_EQ(CG_GetActiveClientInfo(0, kOther), &cgameGlob->clientinfo[kOther]);
    EXPECT_EQ(CG_GetActiveClientInfo(0, 18), nullptr);
    // kOther's info is still valid, so the null that follows comes from the connection state
    // alone.
    harness.Client().ActivateLocalClient(0, CA_CONNECTED);
    EXPECT_EQ(CG_GetActiveClientInfo(0, kOther), nullptr);
}

TEST_F(CgPlayerQueriesTest, PerksFromTheClientInfoAndNetworkNumbersOutOfRange)
{
    // Perk bits span two 32-bit words, and a perk numbered 32 or higher sits in word 1 at its
    // number less 32. Perk 40, for example, would be bit 8 of word 1.
    cgameGlob->clientinfo[kOther].perks[1] = 1u << (CG_PERK_LOUD_ENEMIES - 32);
    EXPECT_TRUE(CG_ClientHasPerk(0, kOther, CG_PERK_LOUD_ENEMIES));
    EXPECT_FALSE(CG_ClientHasPerk(0, kOther, CG_PERK_BULLET_FLINCH));
    // Starting from 7 exposes a call that leaves the output untouched or merely ORs bits into it.
    uint32_t perks[2] = {7, 7};
    CG_GetClientPerks(0, kOther, perks);
    EXPECT_EQ(perks[0], 0u);
    EXPECT_EQ(perks[1], 1u << (CG_PERK_LOUD_ENEMIES - 32));
    // A client number of 18 or more names no client: no perk, no assertion.
    for (int clientNum : {18, 64, -1}) {
        EXPECT_FALSE(CG_ClientHasPerk(0, clientNum, CG_PERK_LOUD_ENEMIES)) << clientNum;
        // On the first pass perks still holds kOther's bit, so the zero proves that an invalid
        // number clears the output.
        CG_GetClientPerks(0, clientNum, perks);
        EXPECT_EQ(perks[0] | perks[1], 0u) << clientNum;
    }
}

TEST_F(CgPlayerQueriesTest, LocalPlayerDeadNeedsLifeAndThePlayingFlags)
{
    // Only life with flag 4 and without flag 2 counts as alive. The last case has flags 6 and full
    // life, yet is dead.
    struct Case {
        int life;
        int otherFlags;
        bool dead;
    } cases[] = {{100, 4, false}, {0, 4, true}, {100, 0, true}, {100, 4 | 2, true}};
    for (const Case &c : cases) {
        cgameGlob->nextSnap->ps.stats[0] = c.life;
        cgameGlob->nextSnap->ps.otherFlags = c.otherFlags;
        EXPECT_EQ(CG_IsLocalPlayerDead(0), c.dead) << c.life << " " << c.otherFlags;
    }
    // The last case left the player dead, so the false below is due to the loading state.
    harness.Client().ActivateLocalClient(0, CA_LOADING);
    EXPECT_FALSE(CG_IsLocalPlayerDead(0));
}

TEST_F(CgPlayerQueriesTest, VoiceFollowsTheTalkRules)
{
    // The local player is the speaker, so meAlive true with theyAlive false means the living
    // talking to the dead.
    struct Case {
        const char *what;
        int myTeam, theirTeam;
        bool meAlive, theyAlive;
        int talkFlags;
        bool send;
    } cases[] = {
        {"free for all, both alive", 0, 0, true, true, 0, true},
        {"team mates alive", 1, 1, true, true, 0, true},
        {"enemies alive", 1, 2, true, true, 0, false},
        {"enemies, everyone hears everyone", 1, 2, true, true, TALK_EVERYONE_HEARS_EVERYONE, true},
        {"team mates, one dead", 1, 1, true, false, 0, false},
        {"team mates, one dead, team hears team", 1, 1, true, false, TALK_TEAM_HEARS_TEAM, true},
        {"dead team mate hears the living", 1, 1, true, false, TALK_DEAD_TEAMMATE_HEARS_ALIVE, true},
        {"both dead enemies", 1, 2, false, false, 0, false},
        {"both dead enemies, dead hear dead", 1, 2, false, false, TALK_DEAD_HEAR_DEAD, true},
        {"dead enemy hears the living", 1, 2, true, false, TALK_DEAD_HEAR_ALIVE, true},
        {"an enemy spectator always hears", 1, 9, true, true, 0, true},
    };
    for (const Case &c : cases) {
        // Teams, life, snapshot presence and flags are all rewritten for each case, so nothing
        // carries over and the order of cases is free.
        SetClient(kSelf, c.myTeam);
        SetClient(kOther, c.theirTeam);
        SetAlive(c.meAlive);
        SetOtherInSnapshot(c.theyAlive);
        cgameGlob->talkFlags = c.talkFlags;
        EXPECT_EQ(Send(), c.send) << c.what;
    }
}

TEST_F(CgPlayerQueriesTest, KillRelationsOpenTheVoiceForTwoSeconds)
{
    SetOtherInSnapshot(true);
    struct Case {
        // Age is in milliseconds before the current time of 10000. A kill at 8001 is 1999 old and
        // opens the voice, one at 8000 is 2000 old and does not, and one at 10001 lies in the
        // future and is refused.
        int age;
        bool send;
    } cases[] = {{1999, true}, {2000, false}, {-1, false}};
    // The killer of the local player.
    cgameGlob->talkFlags = TALK_TALK_TO_KILLER;
    cgameGlob->lastAttackerClientNum = kOther;
    for (const Case &c : cases) {
        cgameGlob->lastAttackerTime = cgameGlob->time - c.age;
        EXPECT_EQ(Send(), c.send) << "killer " << c.age;
        EXPECT_EQ(CG_VoiceAllowedByKillRelation(0), c.send);
    }
    cgameGlob->lastAttackerTime = 0;
    // At time 1000 a kill at 0 would be only 1000 old, inside the window, so the refusal can come
    // only from the zero.
    cgameGlob->time = 1000;
    EXPECT_FALSE(Send()) << "a time of 0 is no kill";
    cgameGlob->time = 10000;
    // A recent victim of the dead local player, in any of the eight entries.
    cgameGlob->talkFlags = TALK_DEAD_TALK_TO_VICTIMS;
    SetAlive(false);
    // The last entry is used so that a search stopping short of all eight would fail.
    cgameGlob->recentVictimClientNums[7] = kOther;
    for (const Case &c : cases) {
        cgameGlob->recentVictimTimes[7] = cgameGlob->time - c.age;
        EXPECT_EQ(Send(), c.send) << "victim " << c.age;
    }
    // While alive the victim rule does not apply.
    cgameGlob->recentVictimTimes[7] = cgameGlob->time - 10;
    // The victim is only 10 ms old, so being alive is the sole reason for the refusal.
    SetAlive(true);
    EXPECT_FALSE(Send());
}

TEST_F(CgPlayerQueriesTest, VoiceRefusals)
{
    SetClient(kOther, 1);
    SetOtherInSnapshot(true);
    // This is the baseline: living team mates with a good user. Each refusal below breaks one
    // condition and then restores it, and would prove nothing if this send failed.
    ASSERT_TRUE(Send());
    EXPECT_FALSE(Send(kSelf)) << "that is us";
    for (int player : {18, 19, 64, -1})
        EXPECT_FALSE(Send(player)) << player;
    EXPECT_FALSE(CG_ShouldSendVoiceTo(nullptr, 0, kOther));
    SessionUser &user = session->users[kOther];
    user.xuid = 0;
    EXPECT_FALSE(Send()) << "no id";
    user.xuid = 0x1100000000000005ull;
    // A copy, not a reference, so it survives the edits to user.address.
    const netadr_t good = user.address;
    user.address.type = NA_LOOPBACK;
    EXPECT_FALSE(Send()) << "loopback";
    user.address = good;
    std::memset(user.address.ip, 0, 4);
    EXPECT_FALSE(Send()) << "null address";
    user.address = good;
    harness.Client().MuteForController(0, {user.xuid});
    EXPECT_FALSE(Send()) << "muted";
    harness.Client().MuteForController(0, {});
    // A send after the mute is lifted shows that everything was restored, leaving registration as
    // the only cause of the next refusal.
    EXPECT_TRUE(Send());
    user.registered = false;
    EXPECT_FALSE(Send()) << "not registered";
}

TEST_F(CgPlayerQueriesTest, LobbyVoiceBeforeTheGameIsPrimed)
{
    harness.Client().ActivateLocalClient(0, CA_CONNECTED);
    // The lobby has no teams: enemies hear each other.
    EXPECT_TRUE(Send());
    // Slot 18 is refused during play but accepted here. It borrows kOther's address, so this must
    // come before that address is turned into a loopback.
    harness.Client().SetSessionUser(session.get(), 18, 0x1100000000000012ull, true, session->users[kOther].address);
    EXPECT_TRUE(Send(18)) << "the session's extra slot is a lobby member";
    EXPECT_FALSE(Send(19));
    session->users[kOther].address.type = NA_LOOPBACK;
    EXPECT_FALSE(Send());
}

} // namespace
