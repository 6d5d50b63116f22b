// The session and entity query functions: session and game modes, entity arrays of one kind,
// spawner keys and teams, the menu notify and exploder commands, the leaderboard list and the
// player counts.
#include "game/g_scr_player_test_support.h"

#include <string>

#include "clientscript/scr_stringlist.h"
#include "game/g_csindex.h"
#include "game/g_utils.h"
#include "qcommon/com_sessionmode.h"

namespace {

// The session and game mode words are process-wide globals that the tests write directly, so this
// fixture saves them before each test and puts them back after it. Its helpers make bare entities
// and count the entities in a returned array.
class SessionQueryTest : public PlayerBuiltinTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the words saved here are those it leaves. TearDown goes
        // the other way round and restores them before the base tears down.
        PlayerBuiltinTest::SetUp();
        m_sessionModes = sSessionModeState;
        m_gameModes = sGameModeState;
    }
    void TearDown() override
    {
        sSessionModeState = m_sessionModes;
        sGameModeState = m_gameModes;
        // The list of leaderboard names outlives a test as well, so it is emptied here; otherwise
        // names added by one test would show up in the next one's comparison.
        G_ClearPrecachedLeaderboards();
        PlayerBuiltinTest::TearDown();
    }
    // Gives back the entity number rather than the pointer, since Method and E take numbers.
    // Nothing but the type is set, so a test must fill in flags, names or owners itself.
    static int Entity(int eType)
    {
        game_entity_t *ent = G_Spawn();
        ent->s.eType = static_cast<int16_t>(eType);
        return ent->s.number;
    }
    static Arg Undefined()
    {
        return [] { Scr_AddUndefined(kInst); };
    }
    // The number of entities in the array the function returns.
    int Count(const char *function, std::vector<Arg> args = {})
    {
        // Works on the printed form of the result: it must start with a brace, and each "entity"
        // in the text counts as one element. A script error fails the expectation here, so a count
        // of 0 also says that the call was accepted.
        const Result result = Function(function, std::move(args));
        EXPECT_EQ(result.error, "") << function;
        EXPECT_EQ(result.value.front(), '{') << function << ": " << result.value;
        int count = 0;
        for (size_t at = result.value.find("entity"); at != std::string::npos; at = result.value.find("entity", at + 1))
            ++count;
        return count;
    }

private:
    int32_t m_sessionModes = 0;
    int32_t m_gameModes = 0;
};

TEST_F(SessionQueryTest, SessionAndGameModeBits)
{
    // Both words start at zero so that each query below can be seen to change with the one mode
    // set just before it.
    sSessionModeState = 0;
    sGameModeState = 0;
    EXPECT_EQ(Value("sessionmodeisonlinegame", {}), "0");
    Com_SessionMode_SetMode(SESSIONMODE_ONLINE, true);
    EXPECT_EQ(Value("sessionmodeisonlinegame", {}), "1");
    // Online alone does not make a private online game; the same query turns to 1 once the private
    // mode is added to it.
    EXPECT_EQ(Value("sessionmodeisprivateonlinegame", {}), "0");
    Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, true);
    EXPECT_EQ(Value("sessionmodeisprivateonlinegame", {}), "1");
    EXPECT_EQ(Value("sessionmodeisprivate", {}), "1");
    EXPECT_EQ(Value("sessionmodeissystemlink", {}), "0");
    EXPECT_EQ(Value("sessionmodeiszombiesgame", {}), "0");
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_EQ(Value("sessionmodeiszombiesgame", {}), "1");
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);

    // Modes run up to 7: 8 is the first number above the range and -1 the first below it. Both
    // raise an error, while 7 is accepted and answers 0 until its mode, GAMEMODE_RTS, is set.
    EXPECT_EQ(Error("gamemodeismode", {I(8)}), "GameModeIsMode: Invalid argument 8. Not a valid gamemode\n");
    EXPECT_EQ(Error("gamemodeismode", {I(-1)}), "GameModeIsMode: Invalid argument -1. Not a valid gamemode\n");
    EXPECT_EQ(Value("gamemodeismode", {I(7)}), "0");
    Com_GameMode_SetMode(GAMEMODE_RTS, true);
    EXPECT_EQ(Value("gamemodeismode", {I(7)}), "1");
    EXPECT_EQ(Value("gamemodeisusingstats", {}), "0");
    Com_GameMode_SetMode(GAMEMODE_LEAGUE_MATCH, true);
    EXPECT_EQ(Value("gamemodeisusingstats", {}), "1");
    // Stats and experience are separate answers: a league match turns on stats but leaves
    // experience off until the public match mode is set.
    EXPECT_EQ(Value("gamemodeisusingxp", {}), "0");
    Com_GameMode_SetMode(GAMEMODE_PUBLIC_MATCH, true);
    EXPECT_EQ(Value("gamemodeisusingxp", {}), "1");
}

TEST_F(SessionQueryTest, EntityArraysOfOneKind)
{
    // Counts taken before anything is spawned, so that the checks measure growth and do not depend
    // on what the base fixture has already placed.
    const int movers = Count("getscriptmoverarray");
    const int items = Count("getitemarray");
    const int corpses = Count("getcorpsearray");
    Entity(ET_SCRIPTMOVER);
    Entity(ET_ITEM);
    Entity(ET_ZBARRIER);
    Entity(ET_ACTOR_CORPSE);
    Entity(ET_PLAYER_CORPSE);
    Entity(ET_VEHICLE_CORPSE);
    // A second mover is spawned and freed at once. The mover count must therefore grow by one and
    // not two, which shows that freed slots are passed over.
    G_FreeEntity(&g_entities[Entity(ET_SCRIPTMOVER)]);
    EXPECT_EQ(Count("getscriptmoverarray"), movers + 1);
    EXPECT_EQ(Count("getitemarray"), items + 1);
    EXPECT_EQ(Count("getzbarrierarray"), 1);
    // The actor, player and vehicle corpses all count, hence 3 more. With the zombies mode on, the
    // player corpse drops out and 2 remain.
    EXPECT_EQ(Count("getcorpsearray"), corpses + 3);
    // The zombies mode never lists player corpses.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_EQ(Count("getcorpsearray"), corpses + 2);
    // The vehicle corpse spawned above is not a live vehicle, so this array stays empty.
    EXPECT_EQ(Count("getvehiclearray"), 0);
    // The unknown key gives an empty array and no error, unlike getspawnerarray, which refuses a
    // key it does not know.
    EXPECT_EQ(Count("getvehiclespawnerarray", {S("allies"), S("nonsense")}), 0);
}

TEST_F(SessionQueryTest, VehicleSpawnersAreTheWreckTypedEntitiesWithTheSpawnerFlag)
{
    const int before = Count("getvehiclespawnerarray");
    // Type and flag must both match. The first entity has both, the second has the type with
    // another flag, and the third has the flag on another type, so the count grows by one.
    g_entities[Entity(ET_VEHICLE_CORPSE)].spawnflags = 0x2;
    g_entities[Entity(ET_VEHICLE_CORPSE)].spawnflags = 0x1; // a wreck, usable or not
    g_entities[Entity(ET_GENERAL)].spawnflags = 0x2;
    EXPECT_EQ(Count("getvehiclespawnerarray"), before + 1);
    EXPECT_EQ(Count("getvehiclearray"), 0) << "no live vehicle";
}

TEST_F(SessionQueryTest, SpawnersByKeyAndByTeam)
{
    const int axis = Entity(ET_ACTOR_SPAWNER);
    const int allies = Entity(ET_ACTOR_SPAWNER);
    const int other = Entity(ET_GENERAL);
    // The general entity gets the same name as the axis spawner, so that the lookup by name has to
    // check the type as well as the key. The allies spawner stays unnamed.
    for (int entnum : {axis, other}) {
        const unsigned int name = SL_GetString("wave", 0);
        Scr_SetString(&g_entities[entnum].targetname, name);
        // SL_GetString took a reference for this local handle. Once the entity's field holds the
        // string, the local one is given back, or the string would stay counted after the test.
        SL_RemoveRefToString(name);
    }
    Method(axis, "setspawnerteam", {S("axis")});
    Method(allies, "setspawnerteam", {S("allies")});
    EXPECT_EQ(Count("getspawnerarray"), 2);
    // Two entities are named "wave", but one of them is no spawner, so a single entity comes back.
    EXPECT_EQ(Count("getspawnerarray", {S("wave"), S("targetname")}), 1);
    EXPECT_EQ(Count("getspawnerarray", {S("nobody"), S("targetname")}), 0);
    // Three different refusals follow: a key that is no field at all, a field that does not hold a
    // string, and a field that exists but does not belong to generic entities.
    EXPECT_EQ(Error("getspawnerarray", {S("wave"), S("nosuchkey")}),
              "key 'nosuchkey' does not internally belong to entities");
    EXPECT_EQ(Error("getspawnerarray", {I(1), S("health")}), "key is not internally a string");
    EXPECT_EQ(Error("getspawnerarray", {S("x"), S("sessionteam")}),
              "key 'sessionteam' does not internally belong to generic entities");

    EXPECT_EQ(Count("getspawnerteamarray", {S("axis")}), 1);
    // Several team names are joined: one allies spawner and one axis spawner make 2, the same as
    // "all" gives.
    EXPECT_EQ(Count("getspawnerteamarray", {S("allies"), S("axis")}), 2);
    EXPECT_EQ(Count("getspawnerteamarray", {S("all")}), 2);
    EXPECT_EQ(Count("getspawnerteamarray", {S("neutral")}), 0);
    EXPECT_EQ(Error("getaispeciesarray", {S("all"), S("cat")}),
              "unknown species 'cat' (should be human, dog, bigdog or all)");
    EXPECT_EQ(Count("getaispeciesarray", {S("axis"), S("zombie")}), 0);
    // The two actor spawners still exist here, but a spawner is not an actor, so the list of
    // actors is empty.
    EXPECT_EQ(Count("getaiarray"), 0);
}

TEST_F(SessionQueryTest, MenuNotifyEventsCarryConfigStringIndices)
{
    const int event = G_LocalizedStringIndex("EVT_SCORE");
    // The expected commands below are built from this index, and an undefined event is sent as 0,
    // so a real event must have an index above 0 to be told apart.
    ASSERT_GT(event, 0);
    Function("luinotifyevent", {IS("EVT_SCORE"), I(2), I(7), IS("EVT_SCORE")});
    // The command is D, the event's index, the number of parameters and then the parameters, with
    // localized strings replaced by their indices. If the index were 5, the text would be "D 5 2 7
    // 5".
    const std::string sent = "D " + std::to_string(event) + " 2 7 " + std::to_string(event);
    EXPECT_TRUE(SentToClient(0, sent));
    EXPECT_TRUE(SentToClient(1, sent));
    // An undefined event still reaches the players, as index 0 with no parameters.
    Function("luinotifyevent", {Undefined()});
    EXPECT_TRUE(SentToClient(1, "D 0 0"));
    // The announced count must fit the arguments: the event, the count itself and 2 parameters
    // make 4, but 3 were passed.
    EXPECT_EQ(Error("luinotifyevent", {IS("EVT_SCORE"), I(2), I(7)}),
              "Argument and parameter count mismatch. args: 3 paramters: 4");
    EXPECT_EQ(Error("luinotifyevent", {IS("EVT_SCORE"), I(1), F(1.5f)}),
              "GScr_LUINotifyEvent: Expected Istrings or integers only.");
    // A string that was never given an index cannot be sent. The wording of the error is left
    // open, so the check is just that there is one.
    EXPECT_NE(Error("luinotifyevent", {IS("EVT_UNKNOWN")}), "");
    // The method sends to its player alone.
    Method(1, "luinotifyevent", {IS("EVT_SCORE"), I(1), I(3)});
    EXPECT_TRUE(SentToClient(1, "D " + std::to_string(event) + " 1 3"));
    // The parameters "1 3" differ from those sent to everyone above, so this text could reach
    // player 0 only through the method itself.
    EXPECT_FALSE(SentToClient(0, "D " + std::to_string(event) + " 1 3"));
    const int ent = Entity(ET_GENERAL);
    EXPECT_EQ(Method(ent, "luinotifyevent", {Undefined()}).error, "LUINotifyEvent: entity must be a player entity");
}

TEST_F(SessionQueryTest, ExplodersMissileOwnerAndGrenadeSuicide)
{
    Function("activateclientexploder", {I(12)});
    EXPECT_TRUE(SentToClient(0, ": 12"));
    // Switching an exploder off uses the same command with the number negated, so 12 becomes -12.
    Function("deactivateclientexploder", {I(12)});
    EXPECT_TRUE(SentToClient(1, ": -12"));

    const int missile = Entity(ET_MISSILE);
    // A fresh missile has no owner, and the script gets undefined instead of an error. An entity
    // of another type is an error, as the crate below shows.
    EXPECT_EQ(Value("getmissileowner", {E(missile)}), "undefined");
    g_entities[missile].r.ownerNum.setEnt(&g_entities[1]);
    EXPECT_EQ(Function("getmissileowner", {E(missile)}).error, "");
    // Empties the owner handle again so that the missile does not go on referring to player 1 when
    // the test ends.
    g_entities[missile].r.ownerNum.setEnt(nullptr);
    const int crate = Entity(ET_GENERAL);
    EXPECT_EQ(Error("getmissileowner", {E(crate)}), "entity type 'noclass' is not a missile");

    EXPECT_EQ(level.grenadeSuicideDisabled, 0);
    Function("disablegrenadesuicide", {});
    EXPECT_EQ(level.grenadeSuicideDisabled, 1);
    Function("enablegrenadesuicide", {});
    EXPECT_EQ(level.grenadeSuicideDisabled, 0);
}

TEST_F(SessionQueryTest, LeaderboardListGrowsOnlyWhilePrecachingIsAllowed)
{
    level.precacheAllowed = 1;
    Function("precacheleaderboards", {S("LB_MP_GM_TDM")});
    Function("precacheleaderboards", {S("LB_MP_CORE")});
    // Names from separate calls are joined into one list with a single space between them.
    EXPECT_STREQ(G_GetPrecachedLeaderboards(), "LB_MP_GM_TDM LB_MP_CORE");
    EXPECT_TRUE(G_LeaderboardsPrecached());
    // A name of 1024 characters is refused as a whole: the list afterwards is exactly what it was,
    // with no cut-off piece at its end.
    EXPECT_NE(Error("precacheleaderboards", {S(std::string(1024, 'x'))}), "");
    EXPECT_STREQ(G_GetPrecachedLeaderboards(), "LB_MP_GM_TDM LB_MP_CORE");
    G_ClearPrecachedLeaderboards();
    level.precacheAllowed = 0;
    EXPECT_EQ(Error("precacheleaderboards", {S("LB_LATE")}),
              "precacheLeaderboards must be called before any wait statements in the gametype or level script\n");
    // The late call was refused and the list is empty, yet the precached state still reads true.
    // An empty list therefore does not mean that leaderboards were never precached.
    EXPECT_TRUE(G_LeaderboardsPrecached());
    EXPECT_STREQ(G_GetPrecachedLeaderboards(), "");
}

TEST_F(SessionQueryTest, ClassIndexByName)
{
    EXPECT_EQ(Value("getclassindexfromname", {S("CLASS_CUSTOM_SMG")}), "1");
    // An unknown class name is answered with -1 and no error, so scripts have to compare the
    // result before they use it as an index.
    EXPECT_EQ(Value("getclassindexfromname", {S("CLASS_NONE_SUCH")}), "-1");
}

TEST_F(SessionQueryTest, PlayerCounts)
{
    EXPECT_EQ(Value("getnumconnectedplayers", {}), "2");
    // A client that is connected but not yet active is not counted, so the number falls from 2 to
    // 1. The state is put back before the next query.
    svs.clients[1].header.state = CS_CONNECTED;
    EXPECT_EQ(Value("getnumconnectedplayers", {}), "1");
    svs.clients[1].header.state = CS_ACTIVE;
    // No lobby member has joined: at least the host is expected.
    EXPECT_EQ(Value("getnumexpectedplayers", {}), "1");
    // No actor has been spawned here, so this is the full number of actor slots.
    EXPECT_EQ(Value("getfreeactorcount", {}), "32");
}

} // namespace
