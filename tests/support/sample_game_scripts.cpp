/*
 * Composes the sample game's scripts: calls on a GscFunction describe script code that runs later
 * in the game, and the lambdas passed to them are the bodies of branches and loops. The callbacks
 * file forwards engine events to the game-type file, whose functions call each other by name.
 * Starting the game type threads the bot balancing; a connecting player is spawned and, if a bot,
 * given its thinking loop; a kill scores, respawns the victim and may end the round, which moves
 * on to the next map. The level field roundended is shared by damage, kill, respawn and end of
 * round. The last part writes the level's script and the client scripts, most of them with empty
 * functions.
 */
#include "support/sample_game_scripts.h"

#include <algorithm>

#include "clientscript/scr_opcodes.h"
#include "support/actor_game_scripts.h"
#include "support/gsc_function_writer.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/weapon_def_writer.h"

namespace {

using Expr = GscFunction::Expr;

// Without the extension this is the path that forwarded calls name; GameTypeScript adds .gsc for
// the file itself.
constexpr char kGameTypeFile[] = "maps/mp/gametypes/dm";
constexpr char kScoreLimit[] = "scr_dm_scorelimit";
constexpr char kBots[] = "scr_bots";
constexpr char kTeam[] = "free";
constexpr char kRotation[] = "sv_mapRotation";
constexpr char kRotationCurrent[] = "sv_mapRotationCurrent";

} // namespace

namespace sample_scripts {

// These lists serve both as declared parameters and as the arguments passed on, so their order is
// the calling order of the callbacks and of finishplayerdamage.
const std::vector<std::string> kDamageParams = {"inflictor", "attacker", "damage", "dflags", "mod", "weapon",
                                               "point", "dir", "hitloc", "timeoffset", "boneindex"};
const std::vector<std::string> kKilledParams = {"inflictor", "attacker", "damage", "mod", "weapon",
                                               "dir", "hitloc", "timeoffset", "deathanimduration"};

void DefaultSetting(GscFunction &f, const char *name, const char *value)
{
    // The comparison and the setdvar run in the script, each time the function holding them is
    // called, not while the file is built.
    f.If(f.Binary(OP_Equal, f.DvarString(name), f.Str("")), [&] { f.Do(f.Call("setdvar", {f.Str(name), f.Str(value)})); });
}

Expr LogLine(GscFunction &f, const std::vector<Expr> &fields)
{
    // There must be at least one field. The fields K, 3 and 7 give the line "K;3;7" with a newline
    // at its end.
    Expr line = fields[0];
    for (size_t i = 1; i < fields.size(); ++i)
        line = f.Binary(OP_Add, f.Binary(OP_Add, line, f.Str(";")), fields[i]);
    return f.Binary(OP_Add, line, f.Str("\n"));
}

Expr Number(GscFunction &f, Expr ent)
{
    return f.Method(ent, "getentitynumber");
}

// The number of bots to play: scr_bots, but one slot of com_maxclients always stays free for a
// player, with a line in the game log saying so when scr_bots asks for more.
void CapBots(GscFunction &f)
{
    // This adds code to the caller's function rather than writing one of its own: the caller must
    // have declared wanted, room and i, and must have set players before.
    f.SetLocal("wanted", f.DvarInt(kBots));
    // With com_maxclients 8 and two human players, room starts at 7 and falls to 5, so a scr_bots
    // of 10 is cut to 5 and one slot is still open.
    f.SetLocal("room", f.Binary(OP_Subtract, f.DvarInt("com_maxclients"), f.Int(1)));
    f.For("i", f.Size(f.Local("players")), [&] {
        f.If(f.Not(f.Method(f.Index(f.Local("players"), f.Local("i")), "istestclient")),
             [&] { f.SetLocal("room", f.Binary(OP_Subtract, f.Local("room"), f.Int(1))); });
    });
    // The log line has to come before wanted is overwritten, because it names the number asked
    // for.
    f.If(f.Binary(OP_Greater, f.Local("wanted"), f.Local("room")), [&] {
        const Expr asked = f.Binary(OP_Add, f.Str("scr_bots "), f.Local("wanted"));
        f.Do(f.Call("logprint", {f.Binary(OP_Add, f.Binary(OP_Add, asked, f.Str(" leaves no slot for a player: ")),
                                          f.Binary(OP_Add, f.Local("room"), f.Str(" bots play\n")))}));
        f.SetLocal("wanted", f.Local("room"));
    });
}

void BalanceBots(GscObjWriter &w)
{
    GscFunction f(w, "balancebots", {}, {"players", "bots", "i", "wanted", "room"});
    // The players are read only after this wait, so clients that connect in the first half second
    // are counted.
    f.Wait(f.Float(0.5f));
    f.SetLocal("players", f.Call("getplayers"));
    CapBots(f);
    f.SetLocal("bots", f.Int(0));
    // Bots already in the game are kept up to wanted and the rest are told to leave. With four
    // bots and wanted 3, the fourth leaves and the loop below adds none; with three bots and
    // wanted 5, it adds two.
    f.For("i", f.Size(f.Local("players")), [&] {
        const Expr player = f.Index(f.Local("players"), f.Local("i"));
        f.If(f.Method(player, "istestclient"), [&] {
            f.If(f.Binary(OP_Less, f.Local("bots"), f.Local("wanted")), [&] { f.Increment("bots"); },
                 [&] { f.Do(f.Method(player, "botleavegame")); });
        });
    });
    // The counter goes up whether or not addtestclient gave a client, so the loop ends even on a
    // full server. The wait spreads the joins over time.
    f.While(f.Binary(OP_Less, f.Local("bots"), f.Local("wanted")), [&] {
        f.Do(f.Call("addtestclient"));
        f.Increment("bots");
        f.Wait(f.Float(0.1f));
    });
    f.End();
}

void FindEnemy(GscObjWriter &w, const std::function<Expr(GscFunction &)> &candidates)
{
    GscFunction f(w, "findenemy", {}, {"others", "enemy", "nearest", "i", "other", "dist"});
    // The caller chooses who can be an enemy; the list may include the bot itself, which is
    // skipped below.
    f.SetLocal("others", candidates(f));
    f.For("i", f.Size(f.Local("others")), [&] {
        f.SetLocal("other", f.Index(f.Local("others"), f.Local("i")));
        const Expr other = f.Local("other");
        // The tests are nested so that each runs only if the one before passed: the sight trace,
        // the costliest, is made only for other entities that are alive.
        f.If(f.Binary(OP_NotEqual, other, f.Self()), [&] {
            f.If(f.Call("isalive", {other}), [&] {
                f.If(f.Call("sighttracepassed", {f.Method(f.Self(), "geteye"), f.Method(other, "geteye"), f.Int(0), f.Self()}),
                     [&] {
                         // The squared distance orders candidates just as the distance does and
                         // needs no square root.
                         f.SetLocal("dist", f.Call("distancesquared", {f.SelfField("origin"), f.Field(other, "origin")}));
                         // Used for two cases: the first visible candidate is taken without a
                         // comparison, as nearest has no value yet, and a later one only when it
                         // is closer. Squared distances 900, 400 and 625 end with the second; on a
                         // tie the earlier stays.
                         const auto take = [&] {
                             f.SetLocal("enemy", other);
                             f.SetLocal("nearest", f.Local("dist"));
                         };
                         f.If(f.Defined(f.Local("enemy")),
                              [&] { f.If(f.Binary(OP_Less, f.Local("dist"), f.Local("nearest")), take); }, take);
                     });
            });
        });
    });
    // Still undefined when nobody passed the tests, which botthink checks for.
    f.Return(f.Local("enemy"));
    f.End();
}

Expr RandomRoamNode(GscFunction &f)
{
    // randomint(n) gives 0 to n - 1, so the index is in range as long as level.roamnodes, set by
    // startgametype, holds at least one node.
    return f.Index(f.LevelField("roamnodes"), f.Call("randomint", {f.Size(f.LevelField("roamnodes"))}));
}

// self botthink(): every 0.2 s a roaming goal when the last one is reached, and the aim at an
// enemy in sight with the trigger allowed.
void BotThink(GscObjWriter &w, const std::function<Expr(GscFunction &)> &goalNode)
{
    GscFunction f(w, "botthink", {}, {"enemy", "node"});
    // The loop below has no exit of its own; this notify is what ends the thread when the bot
    // leaves.
    f.EndOn(f.Self(), "disconnect");
    f.Forever([&] {
        f.Wait(f.Float(0.2f));
        // A dead bot skips the pass but keeps looping, so the one thread started at connect serves
        // it through every respawn.
        f.If(f.Call("isalive", {f.Self()}), [&] {
            // A new goal is needed when there is none, as on the first pass, or when the last one
            // has been reached. All the goal calls must use the same name, roam.
            const Expr needsGoal = f.Binary(OP_BitOr, f.Not(f.Method(f.Self(), "hasgoal", {f.Str("roam")})),
                                            f.Method(f.Self(), "atgoal", {f.Str("roam")}));
            f.If(needsGoal, [&] {
                f.SetLocal("node", goalNode(f));
                // The reached goal is dropped before a new one is added under the same name.
                f.Do(f.Method(f.Self(), "cancelgoal", {f.Str("roam")}));
                f.Do(f.Method(f.Self(), "addgoal", {f.Field(f.Local("node"), "origin"), f.Float(24.0f), f.Int(1), f.Str("roam")}));
            });
            // Set again on every pass, to undefined if nobody is in sight, so an enemy that died
            // or hid is not kept.
            f.SetLocal("enemy", f.Method(f.Self(), "findenemy"));
            f.If(f.Defined(f.Local("enemy")),
                 [&] {
                     f.Do(f.Method(f.Self(), "lookat", {f.Method(f.Local("enemy"), "geteye")}));
                     f.Do(f.Method(f.Self(), "allowattack", {f.Int(1)}));
                 },
                 [&] {
                     // Undoes what the other branch set; without it a bot that lost its enemy
                     // would keep its aim and its permission to fire.
                     f.Do(f.Method(f.Self(), "clearlookat"));
                     f.Do(f.Method(f.Self(), "allowattack", {f.Int(0)}));
                 });
        });
    });
    f.End();
}

GameScriptFile CallbackSetup(const std::string &name, const std::string &gameTypeFile,
                             const std::vector<std::pair<std::string, std::string>> &forwards)
{
    // Every callback in this table is written to the file with these parameters, whether forwarded
    // or not. A new callback must be added here, since a name found only in forwards has no
    // effect.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> kCallbacks = {
        {"CodeCallback_StartGameType", {}},
        {"CodeCallback_PlayerConnect", {}},
        {"CodeCallback_PlayerDamage", kDamageParams},
        {"CodeCallback_PlayerKilled", kKilledParams},
        {"CodeCallback_PlayerDisconnect", {}},
        {"CodeCallback_PlayerMelee", {"attacker", "damage", "weapon", "point", "dir", "part", "shield"}},
        {"CodeCallback_ActorDamage", kDamageParams},
        {"CodeCallback_ActorKilled", kActorKilledParams},
        {"CodeCallback_VehicleDamage",
         {"inflictor", "attacker", "damage", "dflags", "mod", "weapon", "point", "dir", "hitloc", "timeoffset",
          "underneath", "model", "part"}},
        {"CodeCallback_VehicleRadiusDamage",
         {"inflictor", "attacker", "damage", "inner", "outer", "dflags", "mod", "weapon", "origin", "radius", "conecos",
          "conedir", "timeoffset"}},
        {"CodeCallback_PlayerLastStand", kKilledParams},
        {"CodeCallback_GlassSmash", {"position", "direction"}},
        {"CodeCallback_FinalizeInitialization", {}},
        {"CodeCallback_PlayerMigrated", {}},
        {"CodeCallback_HostMigration", {}},
        {"CodeCallback_HostMigrationSave", {}},
        {"CodeCallback_PreHostMigrationSave", {}},
        {"CodeCallback_MenuResponse", {"menu", "response"}},
    };
    GscObjWriter w(name);
    for (const auto &row : kCallbacks) {
        const std::string &callback = row.first;
        const auto &params = row.second;
        // The first matching entry counts if forwards names a callback twice.
        const auto forward = std::find_if(forwards.begin(), forwards.end(),
                                          [&](const auto &f) { return f.first == callback; });
        if (forward != forwards.end())
            Forward(w, callback, forward->second, gameTypeFile, params);
        else
            Empty(w, callback, params);
    }
    return {name, w.Build()};
}

void SpawnPlayer(GscObjWriter &w, const char *team, const std::function<Expr(GscFunction &)> &point,
                 const char *rifle, const char *pistol, const std::function<void(GscFunction &)> &ammo)
{
    GscFunction f(w, "spawnplayer", {}, {"point"});
    // The point is kept in a local because both its origin and its angles are used; evaluating the
    // choice twice could mix two different points.
    f.SetLocal("point", point(f));
    // Team and state are set before the spawn call, so the player is already playing for the team
    // when it runs.
    f.SetField(f.Self(), "sessionteam", f.Str(team));
    f.SetField(f.Self(), "sessionstate", f.Str("playing"));
    f.Do(f.Method(f.Self(), "spawn", {f.Field(f.Local("point"), "origin"), f.Field(f.Local("point"), "angles")}));
    // Respawning players come through here too, so maximum and current health are both set to 100
    // each time.
    f.Do(f.Method(f.Self(), "setmaxhealth", {f.Int(100)}));
    f.SetField(f.Self(), "health", f.Int(100));
    // This loop runs while the script is built and leaves one giveweapon call per weapon in it.
    for (const char *weapon : {rifle, pistol})
        f.Do(f.Method(f.Self(), "giveweapon", {f.Str(weapon)}));
    // The ammunition step comes after the weapons are given, so that it acts on weapons the player
    // holds.
    ammo(f);
    for (const char *method : {"setspawnweapon", "switchtoweaponimmediate"})
        f.Do(f.Method(f.Self(), method, {f.Str(rifle)}));
    f.End();
}

void OnConnect(GscObjWriter &w)
{
    GscFunction f(w, "onconnect");
    // Set before the wait, so a player who leaves during it is never spawned.
    f.EndOn(f.Self(), "disconnect");
    f.Wait(f.Float(0.05f));
    // spawnplayer and botthink are called without a file, so a script that uses this function must
    // define both itself.
    f.Do(f.Method(f.Self(), "spawnplayer"));
    // Started once per connection, not per spawn; otherwise each respawn would add another
    // thinking loop.
    f.If(f.Method(f.Self(), "istestclient"), [&] { f.Thread("botthink", {}, f.Self()); });
    f.End();
}

void OnDisconnect(GscObjWriter &w)
{
    // The engine ends nothing of a leaving player's: this notify stops every thread that ends on it
    // before the entity is removed.
    GscFunction f(w, "ondisconnect");
    f.Notify(f.Self(), "disconnect");
    f.End();
}

void Empty(GscObjWriter &w, const std::string &name, const std::vector<std::string> &params)
{
    GscFunction f(w, name, params);
    f.End();
}

void Forward(GscObjWriter &w, const std::string &name, const std::string &target, const std::string &file,
             const std::vector<std::string> &params)
{
    GscFunction f(w, name, params);
    std::vector<Expr> args;
    // The parameters are passed on in the order they came, and the call is made on self, so the
    // target sees the same entity and arguments as the callback.
    for (const std::string &param : params)
        args.push_back(f.Local(param));
    f.Do(f.Method(f.Self(), target, args, file));
    f.End();
}

} // namespace sample_scripts

namespace {

using namespace sample_scripts;

// main(): the settings' defaults.
void Main(GscObjWriter &w)
{
    GscFunction f(w, "main");
    // startgametype reads the score limit and balancebots the number of bots.
    DefaultSetting(f, kScoreLimit, "10");
    DefaultSetting(f, kBots, "0");
    f.End();
}

// startgametype(): the round's settings, the rifle, the spawn points, the path nodes bots roam
// to, and the bots.
void StartGameType(GscObjWriter &w)
{
    GscFunction f(w, "startgametype");
    // Read once here, so changing the dvar during a round does not move its limit.
    f.SetLevel("scorelimit", f.DvarInt(kScoreLimit));
    // ondamage, onkilled and respawn all read this field, so it must have a value before anyone
    // plays.
    f.SetLevel("roundended", f.Int(0));
    f.Do(f.Call("precacheitem", {f.Str(kSampleRifle)}));
    f.Do(f.Call("precacheitem", {f.Str(kSamplePistol)}));
    f.Do(f.Call("clearspawnpoints"));
    // The team name must be the one spawnplayer later asks for, or the sorted list would not draw
    // on these points.
    f.Do(f.Call("addspawnpoints", {f.Str(kTeam), f.Call("getentarray", {f.Str("mp_dm_spawn"), f.Str("classname")})}));
    f.SetLevel("roamnodes", f.Call("getallnodes"));
    // Run as a thread because balancebots waits; a plain call would hold up this callback.
    f.Thread("balancebots", {}, f.Level());
    f.End();
}

void OnDamage(GscObjWriter &w)
{
    GscFunction f(w, "ondamage", kDamageParams);
    // The round is over, or a shot of the same frame has already killed.
    f.If(f.Binary(OP_BitOr, f.LevelField("roundended"), f.Not(f.Call("isalive", {f.Self()}))), [&] { f.Return(); });
    std::vector<Expr> args;
    for (const std::string &param : kDamageParams)
        args.push_back(f.Local(param));
    // This call is what applies the damage, so returning before it is how a hit is ignored.
    f.Do(f.Method(f.Self(), "finishplayerdamage", args));
    f.End();
}

void OnKilled(GscObjWriter &w)
{
    GscFunction f(w, "onkilled", kKilledParams);
    const Expr attacker = f.Local("attacker");
    // Used only inside the isplayer test below: a suicide earns nothing, and an attacker that is
    // not a player has no score to raise.
    const Expr byOther = f.Binary(OP_NotEqual, attacker, f.Self());
    // Every death reaches the clients as an obituary.
    f.Do(f.Call("obituary", {f.Self(), attacker, f.Local("weapon"), f.Local("mod")}));
    f.If(f.Call("isplayer", {attacker}), [&] {
        f.If(byOther, [&] {
            // Raised before the limit test, so with a limit of 10 the kill that takes the score
            // from 9 to 10 ends the round.
            f.SetField(attacker, "score", f.Binary(OP_Add, f.Field(attacker, "score"), f.Int(1)));
            f.SetField(attacker, "kills", f.Binary(OP_Add, f.Field(attacker, "kills"), f.Int(1)));
            // The fields are K, the victim's number and name, the attacker's number and name, the
            // weapon, the means of death and the hit location.
            f.Do(f.Call("logprint", {LogLine(f, {f.Str("K"), Number(f, f.Self()), f.SelfField("name"), Number(f, attacker),
                                                 f.Field(attacker, "name"), f.Local("weapon"), f.Local("mod"),
                                                 f.Local("hitloc")})}));
            f.If(f.Binary(OP_GreaterEqual, f.Field(attacker, "score"), f.LevelField("scorelimit")), [&] {
                // A new thread runs at once up to its first wait, and endround sets roundended
                // before that, so a second kill in the same frame cannot end the round twice.
                f.If(f.Not(f.LevelField("roundended")), [&] { f.Thread("endround", {attacker}, f.Level()); });
            });
        });
    });
    // Every death gets here, suicides included. The thread lets the callback return while the
    // victim waits.
    f.Thread("respawn", {}, f.Self());
    f.End();
}

void Respawn(GscObjWriter &w)
{
    GscFunction f(w, "respawn");
    f.EndOn(f.Self(), "disconnect");
    f.Wait(f.Float(2.0f));
    // Checked after the wait, not before it, because the round may end during those two seconds.
    f.If(f.Not(f.LevelField("roundended")), [&] { f.Do(f.Method(f.Self(), "spawnplayer")); });
    f.End();
}

void EndRound(GscObjWriter &w)
{
    GscFunction f(w, "endround", {"winner"});
    const Expr winner = f.Local("winner");
    // Set before the wait, so that from this moment damage is ignored and nobody respawns.
    f.SetLevel("roundended", f.Int(1));
    // Logged before the wait, as the winner could leave during it and the fields could no longer
    // be read.
    f.Do(f.Call("logprint", {LogLine(f, {f.Str("W"), Number(f, winner), f.Field(winner, "name"), f.Field(winner, "score")})}));
    f.Wait(f.Float(3.0f));
    f.Do(f.Call("rotatemap"));
    f.End();
}

// rotatemap(): takes the next "gametype <name>" and "map <name>" of the rotation (the whole
// sv_mapRotation once sv_mapRotationCurrent is empty), keeps the rest in sv_mapRotationCurrent
// and changes to that map; restarts the map when the rotation names no map that exists.
void RotateMap(GscObjWriter &w)
{
    // mapname and gametype stay undefined until a word is stored in them, and the tests below
    // depend on that.
    GscFunction f(w, "rotatemap", {}, {"rotation", "words", "i", "word", "key", "gametype", "mapname", "rest"});
    const auto is = [&](const char *local, const char *text) { return f.Binary(OP_Equal, f.Local(local), f.Str(text)); };
    f.SetLocal("rotation", f.DvarString(kRotationCurrent));
    f.If(is("rotation", ""), [&] { f.SetLocal("rotation", f.DvarString(kRotation)); });
    // For example "gametype dm map mp_a map mp_b" gives the game type dm, the map mp_a and the
    // rest "map mp_b".
    f.SetLocal("words", f.Call("strtok", {f.Local("rotation"), f.Str(" ")}));
    // The key is the last word seen that still waits for its value. A word after gametype or map
    // is that value and clears the key; any other word becomes the key, so an unknown word is
    // simply replaced by the next.
    f.SetLocal("key", f.Str(""));
    f.SetLocal("rest", f.Str(""));
    f.For("i", f.Size(f.Local("words")), [&] {
        f.SetLocal("word", f.Index(f.Local("words"), f.Local("i")));
        // Once a map is found, every later word, keywords included, goes to the rest unread for
        // the next call.
        f.If(
            f.Defined(f.Local("mapname")),
            [&] {
                // The first word is stored alone, so the rest does not begin with a space.
                f.If(is("rest", ""), [&] { f.SetLocal("rest", f.Local("word")); },
                     [&] {
                         f.SetLocal("rest", f.Binary(OP_Add, f.Binary(OP_Add, f.Local("rest"), f.Str(" ")), f.Local("word")));
                     });
            },
            [&] {
                f.If(is("key", "gametype"),
                     [&] {
                         f.SetLocal("gametype", f.Local("word"));
                         f.SetLocal("key", f.Str(""));
                     },
                     [&] {
                         f.If(is("key", "map"),
                              [&] {
                                  f.SetLocal("mapname", f.Local("word"));
                                  f.SetLocal("key", f.Str(""));
                              },
                              [&] { f.SetLocal("key", f.Local("word")); });
                     });
            });
    });
    // Stored before the checks below can return, so an entry with a bad map is used up and the
    // next call goes on to the one after it.
    f.Do(f.Call("setdvar", {f.Str(kRotationCurrent), f.Local("rest")}));
    f.If(f.Not(f.Defined(f.Local("mapname"))), [&] {
        f.Do(f.Call("map_restart"));
        f.Return();
    });
    f.If(f.Not(f.Call("mapexists", {f.Local("mapname")})), [&] {
        f.Do(f.Call("map_restart"));
        f.Return();
    });
    // A game type that is not valid is skipped while the map still changes. The dvar must be set
    // before the map call, as nothing after that call could affect the load.
    f.If(f.Defined(f.Local("gametype")), [&] {
        f.If(f.Call("isvalidgametype", {f.Local("gametype")}),
             [&] { f.Do(f.Call("setdvar", {f.Str("g_gametype"), f.Local("gametype")})); });
    });
    f.Do(f.Call("map", {f.Local("mapname")}));
    f.End();
}

// A weapon file of the fields given, with every location of a hit counting whole and the head
// half as much again.
std::string SampleWeaponFile(WeaponFields fields)
{
    for (const char *location : {"None", "Helmet", "Neck", "TorsoUpper", "TorsoMid", "TorsoLower", "RightArmUpper",
                                 "LeftArmUpper", "RightArmLower", "LeftArmLower", "RightHand", "LeftHand",
                                 "RightLegUpper", "LeftLegUpper", "RightLegLower", "LeftLegLower", "RightFoot",
                                 "LeftFoot", "Gun"})
        fields.emplace_back(std::string("loc") + location, "1");
    // With the rifle's 30 damage a hit to the head counts 45 and one to any other place 30.
    fields.emplace_back("locHead", "1.5");
    return WeaponDef_WeaponFile(fields);
}

GameScriptFile GameTypeScript()
{
    const std::string name = std::string(kGameTypeFile) + ".gsc";
    GscObjWriter w(name);
    // All functions go into one writer, and each name that is called or threaded without a file
    // must be among them before Build.
    Main(w);
    StartGameType(w);
    BalanceBots(w);
    // At the point the spawn system picks, the rifle in hand and the pistol beside it.
    SpawnPlayer(
        w, kTeam,
        [](GscFunction &f) {
            // The list is sorted by the spawn system and its first entry taken, so at least one
            // spawn point must have been added.
            return f.Index(f.Call("getsortedspawnpoints", {f.Str(kTeam), f.Str(kTeam), f.Int(1), f.Self()}), f.Int(0));
        },
        kSampleRifle, kSamplePistol,
        [](GscFunction &f) {
            for (const char *weapon : {kSampleRifle, kSamplePistol})
                f.Do(f.Method(f.Self(), "givemaxammo", {f.Str(weapon)}));
        });
    OnConnect(w);
    OnDisconnect(w);
    OnDamage(w);
    OnKilled(w);
    Respawn(w);
    EndRound(w);
    RotateMap(w);
    // Every man for himself: all players are candidates, and findenemy leaves out the bot itself.
    FindEnemy(w, [](GscFunction &f) { return f.Call("getplayers"); });
    BotThink(w);
    return {name, w.Build()};
}

} // namespace

// Each pair is a file name and its text. The suffix is added to the names only, so sets with
// different suffixes have the same contents. Both weapons start with their maximum ammunition,
// four clips: 120 rounds at 30 and 48 at 12.
std::vector<std::pair<std::string, std::string>> SampleGame_WeaponFiles(const char *suffix)
{
    // The rifle every player spawns with: automatic, four body hits to a kill up close; the
    // sidearm beside it: single shots, five body hits to a kill. An empty clip reloads with its
    // own times, and a reload with no add time would put no cartridge in. The rifle's hip
    // reticle: a small centre and four sides.
    return {{std::string("sample_rifle") + suffix,
             SampleWeaponFile({{"displayName", "WEAPON_SAMPLE_RIFLE"}, {"weaponType", "bullet"},
                               {"weaponClass", "rifle"}, {"inventoryType", "primary"}, {"fireType", "Full Auto"},
                               {"fireTime", "0.12"}, {"damage", "30"}, {"minDamage", "20"},
                               {"maxDamageRange", "1024"}, {"minDamageRange", "2048"}, {"clipSize", "30"},
                               {"startAmmo", "120"}, {"maxAmmo", "120"}, {"reloadTime", "2"},
                               {"reloadAddTime", "1.5"}, {"reloadEmptyTime", "2.5"}, {"reloadEmptyAddTime", "2"},
                               {"raiseTime", "0.5"}, {"dropTime", "0.5"}, {"reticleCenterSize", "4"},
                               {"reticleSideSize", "8"}})},
            {std::string("sample_pistol") + suffix,
             SampleWeaponFile({{"displayName", "WEAPON_SAMPLE_PISTOL"}, {"weaponType", "bullet"},
                               {"weaponClass", "pistol"}, {"inventoryType", "primary"}, {"fireType", "Single Shot"},
                               {"fireTime", "0.2"}, {"damage", "25"}, {"minDamage", "15"},
                               {"maxDamageRange", "512"}, {"minDamageRange", "1024"}, {"clipSize", "12"},
                               {"startAmmo", "48"}, {"maxAmmo", "48"}, {"reloadTime", "1.5"},
                               {"reloadAddTime", "1"}, {"reloadEmptyTime", "1.8"}, {"reloadEmptyAddTime", "1.3"},
                               {"raiseTime", "0.3"}, {"dropTime", "0.3"}})}};
}

std::vector<GameScriptFile> SampleGameScripts_GameType()
{
    // The forwarded names must match functions that GameTypeScript writes. The other callbacks in
    // the table get empty bodies.
    return {GameTypeScript(),
            CallbackSetup("maps/mp/gametypes/_callbacksetup.gsc", kGameTypeFile,
                          {{"CodeCallback_StartGameType", "startgametype"},
                           {"CodeCallback_PlayerConnect", "onconnect"},
                           {"CodeCallback_PlayerDisconnect", "ondisconnect"},
                           {"CodeCallback_PlayerDamage", "ondamage"},
                           {"CodeCallback_PlayerKilled", "onkilled"}})};
}

// The renderer's answers the server game can read: "F;<count>;<17 fog values>" and, from a
// developer block, "R;<probe count>;<probe origin of the map's centre>" in the game log.
void ReportRendererSettings(GscObjWriter &w)
{
    GscFunction f(w, "reportrenderersettings", {}, {"fog", "probes", "origin"});
    f.SetLocal("fog", f.Call("getfogsettings"));
    // The count comes from the array itself while the values are read at fixed indexes 0 to 16, so
    // the line also shows when the two disagree.
    std::vector<Expr> fields = {f.Str("F"), f.Size(f.Local("fog"))};
    for (int i = 0; i < 17; ++i)
        fields.push_back(f.Index(f.Local("fog"), f.Int(i)));
    f.Do(f.Call("logprint", {LogLine(f, fields)}));
    // The last argument puts the call in a developer block, as it does for the origin call below.
    f.SetLocal("probes", f.Call("getreflectionlocs", {}, "", true));
    f.SetLocal("origin", f.Call("getreflectionorigin", {f.Vec(0, 0, 0)}, "", true));
    f.Do(f.Call("logprint", {LogLine(f, {f.Str("R"), f.Size(f.Local("probes")), f.Local("origin")})}));
    f.End();
}

GameScriptFile SampleGameScripts_Level(const char *map)
{
    // The name must be the one ReportRendererSettings gives its function, since main starts it by
    // name.
    return SampleGameScripts_LevelThread("reportrenderersettings", ReportRendererSettings, map);
}

GameScriptFile SampleGameScripts_LevelThread(const std::string &thread,
                                             const std::function<void(GscObjWriter &)> &addFunctions,
                                             const char *map)
{
    const std::string name = std::string("maps/mp/") + map + ".gsc";
    GscObjWriter w(name);
    Empty(w, "gamemode_callback_setup");
    {
        // The braces end main before addFunctions writes further functions to the same writer.
        GscFunction f(w, "main");
        // With no thread name main just ends. Otherwise addFunctions must write a function of that
        // name.
        if (!thread.empty())
            f.Thread(thread, {}, f.Level());
        f.End();
    }
    // Calling an empty std::function throws, so a caller may leave it out.
    if (addFunctions)
        addFunctions(w);
    return {name, w.Build()};
}

namespace {

// The callbacks file's functions: every one the client game resolves, and the game-type
// callbacks.
const char *const kClientCallbackFunctions[] = {
    "statechange", "maprestart", "localclientconnect", "localclientdisconnect", "entityspawned", "playerspawned",
    "client_flag_callback", "client_flagasval_callback", "CodeCallback_CreatingCorpse", "CodeCallback_PlayerJump",
    "CodeCallback_PlayerLand", "CodeCallback_PlayerFoliage", "callback_activate_exploder",
    "callback_deactivate_exploder", "CodeCallback_SoundNotify", "airsupport", "demo_jump", "player_switch",
    "killcam_begin", "killcam_end", "entityshutdown_callback", "localClientChanged_callback", "glass_smash",
    "CodeCallback_FinalizeInitialization", "CodeCallback_GibEvent", "soundsetambientstate", "soundsetaiambientstate",
    "soundplayuidecodeloop", "CodeCallback_HostMigration", "CodeCallback_PrecacheGameType"};

GameScriptFile EmptyFunctions(const std::string &name, const std::vector<std::string> &functions)
{
    GscObjWriter w(name);
    // An empty list is allowed and gives a script with no functions, as for default.csc below.
    for (const std::string &function : functions)
        gsc_fixture::Empty(w, function);
    return {name, w.Build()};
}

} // namespace

GameScriptFile SampleGameScripts_ClientCallbacks(const SampleClientCallbackBody &body)
{
    const std::string name = "clientscripts/mp/_callbacks.csc";
    GscObjWriter w(name);
    for (const char *function : kClientCallbackFunctions) {
        // body returns true when it has written the function itself. It must not return true
        // without writing it, or the callback would be absent, nor write it and return false, or
        // it would be there twice.
        if (!body || !body(w, function))
            gsc_fixture::Empty(w, function);
    }
    // level.startgametype = 1
    w.Export("CodeCallback_StartGameType", 0);
    w.Code().Op(OP_CheckParams);
    w.Code().PushInt(1);
    gsc_fixture::AssignToLevel(w, "startgametype");
    w.Code().Op(OP_End);
    return {name, w.Build()};
}

std::vector<GameScriptFile> SampleGameScripts_Client(const std::string &gameType)
{
    // The game type is only a file name here, given without a folder or extension; its script has
    // nothing but an empty main.
    return {EmptyFunctions("codescripts/delete.csc", {"main"}),
            EmptyFunctions("codescripts/struct.csc", {"initstructs", "createstruct", "findstruct"}),
            SampleGameScripts_ClientCallbacks(),
            EmptyFunctions("clientscripts/mp/_dogs.csc", {"soundNotify"}),
            EmptyFunctions("clientscripts/mp/_fx.csc", {"playLightLoopExploder", "stopLightLoopExploder"}),
            EmptyFunctions("clientscripts/mp/_footsteps.csc", {"playAIFootstep"}),
            EmptyFunctions("clientscripts/mp/gametypes/" + gameType + ".csc", {"main"}),
            EmptyFunctions("common_scripts/default.csc", {})};
}

GameScriptFile SampleGameScripts_ClientLevel(const std::string &map)
{
    return EmptyFunctions("clientscripts/mp/" + map + ".csc", {"main"});
}
