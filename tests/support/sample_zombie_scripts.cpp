/*
 * Writes the scripts of a zombies round mode: the C++ functions run once to emit script code,
 * while the Expr values and lambdas in them describe what the game executes later. In the game,
 * startgametype fills the level fields, then starts the rounds and one repair thread for each
 * barrier. Every zombie that rounds spawns goes through zombiethink, tearboards and hunt; the kill
 * callbacks count zombiesleft down, which lets rounds go on, or start endgame, which sets
 * gameended. Script functions reach each other by name strings, so a renamed function needs its
 * callers and the callback table changed too.
 */
#include "support/sample_zombie_scripts.h"

#include "clientscript/scr_opcodes.h"
#include "support/actor_game_scripts.h"
#include "support/gsc_function_writer.h"
#include "support/sample_game_scripts.h"
#include "support/scr_gscobj_writer.h"

namespace {

using namespace sample_scripts;

// Kept without the extension because the callback set-up takes the bare path; GameTypeScript
// appends ".gsc" for the file's own name.
constexpr char kGameTypeFile[] = "maps/mp/gametypes_zm/zrounds";
constexpr char kTeam[] = "allies";
// The actor type's main puts each zombie on this team and the bots' enemy search asks for the
// actors of the same team, so both must keep using one value.
constexpr char kZombieTeam[] = "axis";

// The scripts read these settings anew at each use instead of keeping them at start, so a changed
// value takes hold at the next wait, spawn or strike.
constexpr char kZombies[] = "scr_zm_zombies";
constexpr char kZombiesMore[] = "scr_zm_zombies_more";
constexpr char kZombiesAlive[] = "scr_zm_zombies_alive";
constexpr char kSpawnInterval[] = "scr_zm_spawn_interval";
constexpr char kRoundDelay[] = "scr_zm_round_delay";
constexpr char kZombieHealth[] = "scr_zm_zombie_health";
constexpr char kZombieDamage[] = "scr_zm_zombie_damage";
constexpr char kRepairInterval[] = "scr_zm_repair_interval";

constexpr float kStrikeRange = 64.0f;
// Larger than kAtBarrier, so a survivor can mend a window from farther off than the distance at
// which a zombie blocks the mending.
constexpr float kRepairRange = 192.0f;
// A zombie this near a barrier stands at it.
constexpr float kAtBarrier = 128.0f;
// A zombie that has not reached its window by then goes on after the survivors.
constexpr int kWindowTimeoutMs = 30000;

Expr Equal(GscFunction &f, Expr a, Expr b)
{
    return f.Binary(OP_Equal, a, b);
}

Expr Add(GscFunction &f, Expr a, Expr b)
{
    return f.Binary(OP_Add, a, b);
}

Expr Subtract(GscFunction &f, Expr a, Expr b)
{
    return f.Binary(OP_Subtract, a, b);
}

// Takes two entities, not two points: it reads the origin of both. Nearest compares with a bare
// position instead, which is why it calls distancesquared itself.
Expr Distance(GscFunction &f, Expr a, Expr b)
{
    return f.Call("distance", {f.Field(a, "origin"), f.Field(b, "origin")});
}

// main(): the settings' defaults.
void Main(GscObjWriter &w)
{
    GscFunction f(w, "main");
    DefaultSetting(f, kZombies, "3");
    DefaultSetting(f, kZombiesMore, "2");
    DefaultSetting(f, kZombiesAlive, "8");
    DefaultSetting(f, kSpawnInterval, "1");
    DefaultSetting(f, kRoundDelay, "5");
    DefaultSetting(f, kZombieHealth, "100");
    DefaultSetting(f, kZombieDamage, "20");
    DefaultSetting(f, kRepairInterval, "1.5");
    DefaultSetting(f, "scr_bots", "0");
    f.End();
}

// startgametype(): the weapons, the map's spawn points, spawners, windows, barriers and roaming
// nodes, the bots and the rounds.
void StartGameType(GscObjWriter &w)
{
    GscFunction f(w, "startgametype", {}, {"i"});
    f.Do(f.Call("precacheitem", {f.Str(kSampleZombiesRifle)}));
    f.Do(f.Call("precacheitem", {f.Str(kSampleZombiesPistol)}));
    // The level fields are filled before any thread starts, because rounds, repairs and the bots'
    // roaming read them without checking that they are set.
    f.SetLevel("roamnodes", f.Call("getnodearray", {f.Str("survivor_roam"), f.Str("targetname")}));
    f.SetLevel("playerspawns", f.Call("getentarray", {f.Str("zm_player_spawn"), f.Str("classname")}));
    f.SetLevel("spawners", f.Call("getspawnerarray"));
    f.SetLevel("windowspots", f.Call("getentarray", {f.Str("window_spot"), f.Str("targetname")}));
    f.SetLevel("barriers", f.Call("getzbarrierarray"));
    f.SetLevel("round", f.Int(0));
    f.SetLevel("zombiesleft", f.Int(0));
    f.SetLevel("gameended", f.Int(0));
    f.Thread("balancebots", {}, f.Level());
    f.Thread("rounds", {}, f.Level());
    // One thread for each barrier, so the windows are mended independently and each has its own
    // repair interval.
    f.For("i", f.Size(f.LevelField("barriers")), [&] {
        f.Thread("repairs", {f.Index(f.LevelField("barriers"), f.Local("i"))}, f.Level());
    });
    f.End();
}

// nearest(ents, from, living): the entity of ents nearest to from (only a living one when living
// is set), or undefined.
void Nearest(GscObjWriter &w)
{
    // The result stays undefined when ents is empty or, with living set, holds nobody alive;
    // callers that go on to use the entity test it with Defined first.
    GscFunction f(w, "nearest", {"ents", "from", "living"}, {"best", "bestdist", "i", "ent", "dist"});
    f.For("i", f.Size(f.Local("ents")), [&] {
        f.SetLocal("ent", f.Index(f.Local("ents"), f.Local("i")));
        // consider and take are C++ lambdas that emit script code, so each place that names them
        // gets its own copy of the statements.
        const auto consider = [&] {
            f.SetLocal("dist", f.Call("distancesquared", {f.Field(f.Local("ent"), "origin"), f.Local("from")}));
            const auto take = [&] {
                f.SetLocal("best", f.Local("ent"));
                f.SetLocal("bestdist", f.Local("dist"));
            };
            // The first candidate is taken outright, since bestdist has no value yet. After that
            // only a strictly smaller distance wins, so of two equally near entities the earlier
            // one in ents stays.
            f.If(f.Defined(f.Local("best")),
                 [&] { f.If(f.Binary(OP_Less, f.Local("dist"), f.Local("bestdist")), take); }, take);
        };
        f.If(f.Local("living"), [&] { f.If(f.Call("isalive", {f.Local("ent")}), consider); }, consider);
    });
    f.Return(f.Local("best"));
    f.End();
}

// rounds(): round after round until the game is over.
void Rounds(GscObjWriter &w)
{
    GscFunction f(w, "rounds", {}, {"total", "spawned", "spawner", "zombie", "players", "i"});
    f.Forever([&] {
        f.Wait(f.DvarFloat(kRoundDelay));
        // Tested after the delay, so a game that ended during the pause starts no further round.
        f.If(f.LevelField("gameended"), [&] { f.Return(); });
        f.SetLevel("round", Add(f, f.LevelField("round"), f.Int(1)));
        // The first round has the base number and each later one adds kZombiesMore: with the
        // defaults 3 and 2, round 1 has 3 + 0 * 2 = 3 zombies and round 4 has 3 + 3 * 2 = 9.
        f.SetLocal("total", Add(f, f.DvarInt(kZombies),
                                f.Binary(OP_Multiply, Subtract(f, f.LevelField("round"), f.Int(1)), f.DvarInt(kZombiesMore))));
        // Set to the full total before the first spawn, not counted up while spawning. Otherwise
        // killing the first zombie quickly would bring the count to 0 while others are still to
        // come.
        f.SetLevel("zombiesleft", f.Local("total"));
        f.Do(f.Call("logprint", {LogLine(f, {f.Str("ZR"), f.LevelField("round"), f.Local("total")})}));
        // The survivors who are down play again; those standing get their ammunition back.
        f.SetLocal("players", f.Call("getplayers"));
        f.For("i", f.Size(f.Local("players")), [&] {
            const Expr player = f.Index(f.Local("players"), f.Local("i"));
            f.If(f.Call("isalive", {player}), [&] { f.Do(f.Method(player, "refillammo")); },
                 [&] { f.Do(f.Method(player, "spawnplayer")); });
        });
        f.SetLocal("spawned", f.Int(0));
        f.While(f.Binary(OP_Less, f.Local("spawned"), f.Local("total")), [&] {
            f.Wait(f.DvarFloat(kSpawnInterval));
            // Holds spawning back at the limit: with the default 8, a round of 9 spawns its last
            // zombie only once getaiarray has fallen below 8. The loop then just waits another
            // interval and asks again.
            f.If(f.Binary(OP_Less, f.Size(f.Call("getaiarray")), f.DvarInt(kZombiesAlive)), [&] {
                f.SetLocal("spawner", f.Index(f.LevelField("spawners"), f.Call("randomint", {f.Size(f.LevelField("spawners"))})));
                f.SetLocal("zombie", f.Method(f.Local("spawner"), "spawnactor"));
                // A spawn that gives no actor is not counted, so the loop tries again after the
                // next interval and the round still gets its full total.
                f.If(f.Defined(f.Local("zombie")), [&] {
                    f.Increment("spawned");
                    f.Thread("zombiethink", {}, f.Local("zombie"));
                });
            });
        });
        // onzombiekilled lowers zombiesleft for every zombie killed, whoever killed it; the round
        // ends within about half a second of the last one.
        f.While(f.Binary(OP_Greater, f.LevelField("zombiesleft"), f.Int(0)), [&] { f.Wait(f.Float(0.5f)); });
        f.Do(f.Call("logprint", {LogLine(f, {f.Str("ZE"), f.LevelField("round")})}));
    });
    f.End();
}

// self zombiethink(): to the nearest window, through its barrier, then after the survivors.
void ZombieThink(GscObjWriter &w)
{
    GscFunction f(w, "zombiethink", {}, {"spot", "barrier", "giveup"});
    // The end on death covers tearboards as well, because it is called on this thread and not
    // started as its own. hunt is a separate thread and needs its own.
    f.EndOn(f.Self(), "death");
    f.SetField(f.Self(), "health", f.DvarInt(kZombieHealth));
    // Smaller than the 40 units tested below, so a zombie that has come within its goal radius
    // also counts as having arrived.
    f.SetField(f.Self(), "goalradius", f.Int(24));
    f.SetLocal("spot", f.Call("nearest", {f.LevelField("windowspots"), f.SelfField("origin"), f.Int(0)}));
    f.If(f.Defined(f.Local("spot")), [&] {
        f.Do(f.Method(f.Self(), "setgoalpos", {f.Field(f.Local("spot"), "origin")}));
        f.SetLocal("giveup", Add(f, f.Call("gettime"), f.Int(kWindowTimeoutMs)));
        // A lambda instead of one stored Expr, as the distance is needed in two places: in the
        // loop's condition and in the test after it.
        const auto away = [&] { return f.Binary(OP_Greater, Distance(f, f.Self(), f.Local("spot")), f.Float(40.0f)); };
        f.While(f.Binary(OP_BitAnd, away(), f.Binary(OP_Less, f.Call("gettime"), f.Local("giveup"))),
                [&] { f.Wait(f.Float(0.25f)); });
        // The loop ends on arrival or on timeout, and this tells them apart: a zombie that ran out
        // of its 30 s leaves the barrier alone and goes straight to hunt.
        f.If(f.Not(away()), [&] {
            f.Do(f.Call("logprint", {LogLine(f, {f.Str("ZA"), Number(f, f.Self()), f.SelfField("origin")})}));
            f.SetLocal("barrier",
                       f.Call("nearest", {f.LevelField("barriers"), f.Field(f.Local("spot"), "origin"), f.Int(0)}));
            // A plain call, so hunt below starts only after tearboards has returned, which it does
            // when closedpiece finds no board left in place.
            f.If(f.Defined(f.Local("barrier")), [&] { f.Do(f.Method(f.Self(), "tearboards", {f.Local("barrier")})); });
        });
    });
    f.Thread("hunt", {}, f.Self());
    f.End();
}

// self hunt(): after the nearest living survivor, striking it while near.
void Hunt(GscObjWriter &w)
{
    GscFunction f(w, "hunt", {}, {"target", "chasing"});
    f.EndOn(f.Self(), "death");
    f.SetField(f.Self(), "goalradius", f.Int(32));
    f.Forever([&] {
        f.SetLocal("target", f.Call("nearest", {f.Call("getplayers"), f.SelfField("origin"), f.Int(1)}));
        f.If(f.Defined(f.Local("target")), [&] {
            const auto chase = [&] {
                f.Do(f.Method(f.Self(), "setgoalentity", {f.Local("target")}));
                f.SetLocal("chasing", f.Local("target"));
            };
            // The goal is set again only when the nearest survivor changes, not on each pass.
            // chasing is undefined on the first pass, so it is tested before it is compared.
            f.If(f.Defined(f.Local("chasing")),
                 [&] { f.If(f.Binary(OP_NotEqual, f.Local("chasing"), f.Local("target")), chase); }, chase);
            f.If(f.Binary(OP_Less, Distance(f, f.Self(), f.Local("target")), f.Float(kStrikeRange)), [&] {
                f.Do(f.Method(f.Local("target"), "dodamage", {f.DvarInt(kZombieDamage), f.SelfField("origin"), f.Self()}));
                // Together with the 0.25 s at the end of the loop this spaces the strikes about 1
                // s apart, so the default damage of 20 comes to about 20 per second from each
                // zombie in range.
                f.Wait(f.Float(0.75f));
            });
        });
        // Outside the test for a target, so the endless loop also yields when no survivor is
        // alive.
        f.Wait(f.Float(0.25f));
    });
    f.End();
}

// closedpiece(barrier): a board of the barrier still in place, or -1.
void ClosedPiece(GscObjWriter &w)
{
    GscFunction f(w, "closedpiece", {"barrier"}, {"i", "state"});
    f.For("i", f.Method(f.Local("barrier"), "getnumzbarrierpieces"), [&] {
        f.SetLocal("state", f.Method(f.Local("barrier"), "getzbarrierpiecestate", {f.Local("i")}));
        f.If(Equal(f, f.Local("state"), f.Str("closed")), [&] { f.Return(f.Local("i")); });
        // A board a zombie has only reached for still counts as in place. If that zombie dies
        // before pulling it off, the state stays as it is, and the next zombie can still pick the
        // board.
        f.If(Equal(f, f.Local("state"), f.Str("targetted_by_zombie")), [&] { f.Return(f.Local("i")); });
    });
    f.Return(f.Int(-1));
    f.End();
}

// logpiece(barrier, piece, during, then): waits while the barrier's piece is in the state during,
// then writes "ZB;<barrier>;<piece>;<then>" when the barrier's think has brought it to then.
void LogPiece(GscObjWriter &w)
{
    GscFunction f(w, "logpiece", {"barrier", "piece", "during", "then"});
    // An expression, not a value read once: each use below asks the barrier for the piece's state
    // again. Stored in a local, it would keep the loop waiting on an old state.
    const Expr state = f.Method(f.Local("barrier"), "getzbarrierpiecestate", {f.Local("piece")});
    f.While(Equal(f, state, f.Local("during")), [&] { f.Wait(f.Float(0.05f)); });
    // A piece that left during for some other state than then writes nothing, so a line in the log
    // means the move was completed.
    f.If(Equal(f, state, f.Local("then")), [&] {
        f.Do(f.Call("logprint",
                    {LogLine(f, {f.Str("ZB"), Number(f, f.Local("barrier")), f.Local("piece"), f.Local("then")})}));
    });
    f.End();
}

// Sets the barrier's piece moving to a state and has the level write when it gets there.
void MovePiece(GscFunction &f, Expr barrier, Expr piece, const char *during, const char *then)
{
    // The state is set before the thread starts, because logpiece stops waiting as soon as it sees
    // a state other than during.
    f.Do(f.Method(barrier, "setzbarrierpiecestate", {piece, f.Str(during)}));
    // Started on the level and not on the zombie, so the line is still written when the zombie
    // that pulled the board dies while it is opening.
    f.Thread("logpiece", {barrier, piece, f.Str(during), f.Str(then)}, f.Level());
}

// self tearboards(barrier): takes the barrier's boards off one by one.
void TearBoards(GscObjWriter &w)
{
    GscFunction f(w, "tearboards", {"barrier"}, {"piece"});
    f.Forever([&] {
        f.SetLocal("piece", f.Call("closedpiece", {f.Local("barrier")}));
        f.If(f.Binary(OP_Less, f.Local("piece"), f.Int(0)), [&] { f.Return(); });
        const Expr state = f.Method(f.Local("barrier"), "getzbarrierpiecestate", {f.Local("piece")});
        // Marks the board before the half second of work. mendablepiece looks for "open" alone, so
        // a board in this state is not offered for repair.
        f.Do(f.Method(f.Local("barrier"), "setzbarrierpiecestate", {f.Local("piece"), f.Str("targetted_by_zombie")}));
        f.Wait(f.Float(0.5f));
        // Another zombie at the same window may have torn it meanwhile.
        f.If(Equal(f, state, f.Str("targetted_by_zombie")),
             [&] { MovePiece(f, f.Local("barrier"), f.Local("piece"), "opening", "open"); });
        f.While(Equal(f, state, f.Str("opening")), [&] { f.Wait(f.Float(0.05f)); });
    });
    f.End();
}

// mendablepiece(barrier): an open board of the barrier while no zombie stands at it, or -1.
void MendablePiece(GscObjWriter &w)
{
    GscFunction f(w, "mendablepiece", {"barrier"}, {"zombie", "i", "piece"});
    // Looking at the nearest living actor is enough: if that one is not within kAtBarrier, no
    // other is.
    f.SetLocal("zombie", f.Call("nearest", {f.Call("getaiarray"), f.Field(f.Local("barrier"), "origin"), f.Int(1)}));
    f.If(f.Defined(f.Local("zombie")), [&] {
        f.If(f.Binary(OP_Less, Distance(f, f.Local("zombie"), f.Local("barrier")), f.Float(kAtBarrier)),
             [&] { f.Return(f.Int(-1)); });
    });
    f.SetLocal("piece", f.Int(-1));
    // The loop does not stop at a match, so the highest open index wins, whereas closedpiece
    // returns the lowest one in place. With pieces 0 and 1 of four torn off, piece 1 is put back
    // first.
    f.For("i", f.Method(f.Local("barrier"), "getnumzbarrierpieces"), [&] {
        f.If(Equal(f, f.Method(f.Local("barrier"), "getzbarrierpiecestate", {f.Local("i")}), f.Str("open")),
             [&] { f.SetLocal("piece", f.Local("i")); });
    });
    f.Return(f.Local("piece"));
    f.End();
}

// repairs(barrier): a survivor near the barrier, while no zombie stands at it, puts one open
// board back at a time.
void Repairs(GscObjWriter &w)
{
    GscFunction f(w, "repairs", {"barrier"}, {"survivor", "piece"});
    f.Forever([&] {
        // Waiting at the top spaces the repairs: at the default 1.5 s, four open boards need at
        // least four passes, about 6 s.
        f.Wait(f.DvarFloat(kRepairInterval));
        f.SetLocal("piece", f.Call("mendablepiece", {f.Local("barrier")}));
        f.If(f.Binary(OP_GreaterEqual, f.Local("piece"), f.Int(0)), [&] {
            // The test is on the nearest living survivor alone, so several survivors at one window
            // do not mend it faster.
            f.SetLocal("survivor", f.Call("nearest", {f.Call("getplayers"), f.Field(f.Local("barrier"), "origin"), f.Int(1)}));
            f.If(f.Defined(f.Local("survivor")), [&] {
                // The piece leaves "open" at once, so the next pass picks another board even if
                // this one is still closing.
                f.If(f.Binary(OP_Less, Distance(f, f.Local("survivor"), f.Local("barrier")), f.Float(kRepairRange)),
                     [&] { MovePiece(f, f.Local("barrier"), f.Local("piece"), "closing", "closed"); });
            });
        });
    });
    f.End();
}

// self roamnode(): the room's node at a barrier to mend when self is the living survivor nearest
// to it, else a random node of the room.
void RoamNode(GscObjWriter &w)
{
    GscFunction f(w, "roamnode", {}, {"i", "barrier"});
    f.For("i", f.Size(f.LevelField("barriers")), [&] {
        f.SetLocal("barrier", f.Index(f.LevelField("barriers"), f.Local("i")));
        f.If(f.Binary(OP_GreaterEqual, f.Call("mendablepiece", {f.Local("barrier")}), f.Int(0)), [&] {
            const Expr origin = f.Field(f.Local("barrier"), "origin");
            // Only the survivor nearest to the barrier is sent there; the others fall through to
            // the next barrier or to a random node. Barriers are tried in array order, so the
            // first that fits wins.
            f.If(Equal(f, f.Call("nearest", {f.Call("getplayers"), origin, f.Int(1)}), f.Self()),
                 [&] { f.Return(f.Call("nearest", {f.LevelField("roamnodes"), origin, f.Int(0)})); });
        });
    });
    f.Return(RandomRoamNode(f));
    f.End();
}

// self refillammo(): full clips and reserves of both weapons.
void RefillAmmo(GscObjWriter &w)
{
    GscFunction f(w, "refillammo");
    // A C++ loop, run while the script is written: the script gets the two statements once for
    // each weapon and has no loop of its own.
    for (const char *weapon : {kSampleZombiesRifle, kSampleZombiesPistol}) {
        f.Do(f.Method(f.Self(), "givemaxammo", {f.Str(weapon)}));
        f.Do(f.Method(f.Self(), "setweaponammoclip", {f.Str(weapon), f.Call("weaponclipsize", {f.Str(weapon)})}));
    }
    f.End();
}

// The damage callbacks finish the hit on a living survivor or zombie while the game runs; the
// survivors do not hurt each other.
void FinishDamage(GscObjWriter &w, const char *name, const char *finish, bool survivor)
{
    // One body for two callbacks. survivor is decided while writing, so the zombies' version does
    // not contain the attacker test at all.
    GscFunction f(w, name, kDamageParams);
    if (survivor) {
        f.If(f.Defined(f.Local("attacker")), [&] {
            f.If(f.Call("isplayer", {f.Local("attacker")}), [&] {
                // Returning without the finish call drops the hit. Damage by a survivor to itself,
                // by a zombie, or without an attacker goes on to the next test.
                f.If(f.Binary(OP_NotEqual, f.Local("attacker"), f.Self()), [&] { f.Return(); });
            });
        });
    }
    f.If(f.Binary(OP_BitOr, f.LevelField("gameended"), f.Not(f.Call("isalive", {f.Self()}))), [&] { f.Return(); });
    std::vector<Expr> args;
    // Hands every callback parameter on in the order of kDamageParams, so the finishing method
    // gets the hit as it came in.
    for (const std::string &param : kDamageParams)
        args.push_back(f.Local(param));
    f.Do(f.Method(f.Self(), finish, args));
    f.End();
}

// self onzombiekilled(...): the kill is the attacker's (with its ammunition back) and goes to the
// log; the round has one zombie less.
void OnZombieKilled(GscObjWriter &w)
{
    GscFunction f(w, "onzombiekilled", kActorKilledParams, {"number", "name"});
    const Expr attacker = f.Local("attacker");
    // Done before the attacker is looked at, so a zombie that dies without a player's doing still
    // counts; otherwise rounds would wait for it forever.
    f.SetLevel("zombiesleft", Subtract(f, f.LevelField("zombiesleft"), f.Int(1)));
    // Stays -1 in the log line when the attacker is undefined or not a player.
    f.SetLocal("number", f.Int(-1));
    f.SetLocal("name", f.Str(""));
    f.If(f.Defined(attacker), [&] {
        f.If(f.Call("isplayer", {attacker}), [&] {
            f.SetField(attacker, "kills", Add(f, f.Field(attacker, "kills"), f.Int(1)));
            f.SetField(attacker, "score", Add(f, f.Field(attacker, "score"), f.Int(1)));
            f.Do(f.Method(attacker, "refillammo"));
            f.SetLocal("number", Number(f, attacker));
            f.SetLocal("name", f.Field(attacker, "name"));
        });
    });
    f.Do(f.Call("logprint", {LogLine(f, {f.Str("ZK"), Number(f, f.Self()), f.Local("number"), f.Local("name"),
                                         f.Local("weapon"), f.Local("mod"), f.Local("hitloc")})}));
    f.End();
}

// self onplayerkilled(...): the survivor is down; the game is over when no survivor is left.
void OnPlayerKilled(GscObjWriter &w)
{
    GscFunction f(w, "onplayerkilled", kKilledParams, {"players", "i", "standing"});
    f.Do(f.Call("logprint", {LogLine(f, {f.Str("ZD"), Number(f, f.Self()), f.SelfField("name")})}));
    f.SetLocal("players", f.Call("getplayers"));
    f.SetLocal("standing", f.Int(0));
    f.For("i", f.Size(f.Local("players")), [&] {
        const Expr player = f.Index(f.Local("players"), f.Local("i"));
        // The one just killed is left out by identity, so the count does not depend on what
        // isalive says of it during this callback.
        f.If(f.Binary(OP_NotEqual, player, f.Self()), [&] {
            f.If(f.Call("isalive", {player}), [&] { f.Increment("standing"); });
        });
    });
    // Started as a thread, so the 5 s wait in endgame does not hold up the callback.
    f.If(Equal(f, f.Local("standing"), f.Int(0)), [&] { f.Thread("endgame", {}, f.Level()); });
    f.End();
}

// endgame(): writes the round the game ended in and restarts the map 5 s later.
void EndGame(GscObjWriter &w)
{
    GscFunction f(w, "endgame");
    // Lets only the first call through, so a second one neither logs nor restarts the map again.
    f.If(f.LevelField("gameended"), [&] { f.Return(); });
    // Set before the wait: from here on the damage callbacks drop hits and rounds returns at its
    // next check, so nobody is hurt in the 5 s before the restart.
    f.SetLevel("gameended", f.Int(1));
    f.Do(f.Call("logprint", {LogLine(f, {f.Str("ZG"), f.LevelField("round")})}));
    f.Wait(f.Float(5.0f));
    f.Do(f.Call("map_restart"));
    f.End();
}

GameScriptFile GameTypeScript()
{
    const std::string name = std::string(kGameTypeFile) + ".gsc";
    GscObjWriter w(name);
    Main(w);
    StartGameType(w);
    Nearest(w);
    Rounds(w);
    ZombieThink(w);
    Hunt(w);
    ClosedPiece(w);
    LogPiece(w);
    TearBoards(w);
    MendablePiece(w);
    Repairs(w);
    RoamNode(w);
    BalanceBots(w);
    // A survivor at the map's spawn point of its entity number, its ammunition full.
    SpawnPlayer(
        w, kTeam,
        [](GscFunction &f) {
            // The modulo keeps the index within the array however high the entity number is: with
            // eight spawn points, entity 3 gets point 3 and entity 9 gets point 1.
            return f.Index(f.LevelField("playerspawns"),
                           f.Binary(OP_Modulo, Number(f, f.Self()), f.Size(f.LevelField("playerspawns"))));
        },
        kSampleZombiesRifle, kSampleZombiesPistol, [](GscFunction &f) { f.Do(f.Method(f.Self(), "refillammo")); });
    RefillAmmo(w);
    OnConnect(w);
    OnDisconnect(w);
    FinishDamage(w, "onplayerdamage", "finishplayerdamage", true);
    FinishDamage(w, "onzombiedamage", "finishactordamage", false);
    OnZombieKilled(w);
    OnPlayerKilled(w);
    EndGame(w);
    // The bots look for enemies among the zombies' team, not among the players, as the survivors
    // are all on one side.
    FindEnemy(w, [](GscFunction &f) { return f.Call("getaiarray", {f.Str(kZombieTeam)}); });
    BotThink(w, [](GscFunction &f) { return f.Method(f.Self(), "roamnode"); });
    return {name, w.Build()};
}

// The animation script of a member: plays the state and keeps running.
GameScriptFile StateAnimScript(const std::string &member, const char *state)
{
    const std::string name = "maps/mp/animscripts/zm_" + member + ".gsc";
    GscObjWriter w(name);
    GscFunction f(w, "main");
    // The loop below has no exit of its own; this notification is what ends the script.
    f.EndOn(f.Self(), "killanimscript");
    f.Forever([&] {
        f.Do(f.Method(f.Self(), "setanimstatefromasd", {f.Str(state)}));
        // Sets the state again every 10 s; the wait also keeps the endless loop from running
        // without a pause.
        f.Wait(f.Float(10.0f));
    });
    f.End();
    return {name, w.Build()};
}

// The animation script of a member that plays the state for a while and ends.
GameScriptFile OnceAnimScript(const std::string &member, const char *state, float seconds)
{
    const std::string name = "maps/mp/animscripts/zm_" + member + ".gsc";
    GscObjWriter w(name);
    GscFunction f(w, "main");
    f.EndOn(f.Self(), "killanimscript");
    f.Do(f.Method(f.Self(), "setanimstatefromasd", {f.Str(state)}));
    // The script stays alive for this long after setting the state, then main returns by itself
    // unless "killanimscript" ends it earlier.
    f.Wait(f.Float(seconds));
    f.End();
    return {name, w.Build()};
}

} // namespace

std::vector<GameScriptFile> SampleZombieScripts_GameType()
{
    // The left names are the callbacks of the set-up script; the right ones must be functions that
    // GameTypeScript writes into kGameTypeFile.
    return {GameTypeScript(),
            CallbackSetup("maps/mp/gametypes_zm/_callbacksetup.gsc", kGameTypeFile,
                          {{"CodeCallback_StartGameType", "startgametype"},
                           {"CodeCallback_PlayerConnect", "onconnect"},
                           {"CodeCallback_PlayerDisconnect", "ondisconnect"},
                           {"CodeCallback_PlayerDamage", "onplayerdamage"},
                           {"CodeCallback_PlayerKilled", "onplayerkilled"},
                           {"CodeCallback_ActorDamage", "onzombiedamage"},
                           {"CodeCallback_ActorKilled", "onzombiekilled"}})};
}

GameScriptFile SampleZombieScripts_ActorType()
{
    const std::string name = std::string("aitype/") + kSampleZombieType + ".gsc";
    GscObjWriter w(name);
    // The type's name serves as the animation tree's name here and as the state definition's name
    // in precache, so the files served for them must go by it too.
    w.UsingAnimTree(kSampleZombieType);
    {
        GscFunction f(w, "main");
        f.Do(f.Method(f.Self(), "setmodel", {f.Str(kSampleZombieModel)}));
        f.SetField(f.Self(), "aiteam", f.Str(kZombieTeam));
        f.End();
    }
    {
        GscFunction f(w, "precache", {"aitypeindex"});
        // The same model that main sets on the actor; the two have to be changed together.
        f.Do(f.Call("precachemodel", {f.Str(kSampleZombieModel)}));
        f.Do(f.Call("precacheanimstatedef", {f.Local("aitypeindex"), f.AnimTree(), f.Str(kSampleZombieType)}));
        f.End();
    }
    Empty(w, "spawner");
    return {name, w.Build()};
}

std::vector<GameScriptFile> SampleZombieScripts_AnimScripts()
{
    // The states named here and in the two calls below must be among those
    // SampleZombieScripts_AnimStateDef writes: "idle", "walk" and "death".
    std::vector<GameScriptFile> files = {StateAnimScript("move", "walk"), StateAnimScript("combat", "idle"),
                                         StateAnimScript("stop", "idle")};
    files.push_back(OnceAnimScript("pain", "idle", 0.2f));
    files.push_back(OnceAnimScript("death", "death", 0.5f));
    // These members get an empty main, so each script exists and returns at once without touching
    // the actor's animation.
    for (const char *member : {"init", "flashed", "jump", "turn", "scripted"}) {
        const std::string name = std::string("maps/mp/animscripts/zm_") + member + ".gsc";
        GscObjWriter w(name);
        Empty(w, "main");
        // The scripted animation's set-up, looked up beside the scripts.
        if (name == "maps/mp/animscripts/zm_scripted.gsc")
            Empty(w, "init");
        files.push_back({name, w.Build()});
    }
    return files;
}

std::string SampleZombieScripts_AnimTree()
{
    // The scripts name no animation: the state definition takes them all, so all are loaded.
    return std::string("zombie : forceload\n{\n  ") + kSampleZombieIdleAnim + "\n  " + kSampleZombieWalkAnim + "\n  " +
           kSampleZombieDeathAnim + "\n}\n";
}

std::string SampleZombieScripts_AnimStateDef()
{
    std::string text;
    // The first element spells out the pair type, which lets the others be plain braces. Each pair
    // becomes a block of the state's name with its one animation between braces.
    for (const auto &[state, anim] : {std::pair<const char *, const char *>{"idle", kSampleZombieIdleAnim},
                                      {"walk", kSampleZombieWalkAnim},
                                      {"death", kSampleZombieDeathAnim}})
        text += std::string(state) + "\n{\n  " + anim + "\n}\n";
    return text;
}
