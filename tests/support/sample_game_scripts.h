#pragma once
// The sample game's scripts: the free-for-all game type "dm", its callbacks and the level script
// of the sample map, as compiled object files.
// - Settings: "scr_dm_scorelimit" (set to 10 when empty) and "scr_bots" (0 when empty), read at
//   every round's start.
// - Each round the spawn points are the map's "mp_dm_spawn" points in the team "free"; bots are
//   added with addtestclient, or leave, until their count is scr_bots.
// - A connecting player or bot plays at once: team "free", a point getsortedspawnpoints picks,
//   health 100, the rifle in hand and the pistol beside it. A dead one spawns again 2 s later.
// - A player who leaves is notified "disconnect": his threads (the respawn among them) end.
// - Damage to a living player is finished by the damage callback. A kill by another player scores one for the
//   attacker and writes "K;<victim number>;<victim name>;<attacker number>;<attacker name>;
//   <weapon>;<means of death>;<hit location>" to the game log. At the score limit the round
//   ends: "W;<number>;<name>;<score>" goes to the log and 3 s later the level goes on to the next
//   map of the rotation (below), or restarts (map_restart) when the rotation names none.
// - The rotation: "sv_mapRotationCurrent" holds what is left of "sv_mapRotation", pairs of
//   "gametype <name>" (sets g_gametype for the next map) and "map <name>"; once it is empty the
//   whole "sv_mapRotation" is taken again. At a round's end the words up to the first map are
//   taken from it, the rest stays in "sv_mapRotationCurrent", and the level changes to that map
//   through the "map" builtin (a map whose BSP file mapexists does not find restarts the round).
// - A bot roams from path node to path node and, while it sees another living player, looks at
//   that player's eye and is allowed to fire.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/game_script_tree.h"
#include "support/gsc_function_writer.h"
#include "support/sample_map.h"

class GscObjWriter;

inline constexpr char kSampleGameType[] = "dm";
inline constexpr char kSampleRifle[] = "sample_rifle_mp";
inline constexpr char kSamplePistol[] = "sample_pistol_mp";
inline constexpr int kSampleScoreLimit = 10;

// The weapon files of the rifle and the pistol by name ("sample_rifle" and the mode's weapon
// suffix: "sample_rifle_mp"), in their order.
std::vector<std::pair<std::string, std::string>> SampleGame_WeaponFiles(const char *suffix = "_mp");

// The game type's script and its callbacks ("maps/mp/gametypes/dm.gsc", "_callbacksetup.gsc").
std::vector<GameScriptFile> SampleGameScripts_GameType();
// A sample map's level script ("maps/mp/<map>.gsc"): main() writes to the game log what
// the renderer answers the server: the 17 script-fog values of getfogsettings
// ("F;17;<values>") and, from a developer block, the reflection probes' count and the probe
// origin of the map's centre ("R;0;(0, 0, 0)" without a render world).
GameScriptFile SampleGameScripts_Level(const char *map = kSampleMapName);
// A level script of a sample map for a test: main() threads the function named thread on
// level, which addFunctions writes with any others.
GameScriptFile SampleGameScripts_LevelThread(const std::string &thread,
                                             const std::function<void(GscObjWriter &)> &addFunctions,
                                             const char *map = kSampleMapName);

// The client scripts a client game's start loads in the multiplayer mode: the code scripts, the
// callbacks file, the dog, effect and footstep scripts, the game type's and the map's main and
// the default script, every function empty. In the callbacks file the start-game-type callback
// sets level.startgametype to 1, and body writes the functions it returns true for (exported
// under that name) instead of the empty ones.
using SampleClientCallbackBody = std::function<bool(GscObjWriter &w, const std::string &function)>;
GameScriptFile SampleGameScripts_ClientCallbacks(const SampleClientCallbackBody &body = nullptr);
// Without the map's script ("clientscripts/mp/<map>.csc", SampleGameScripts_ClientLevel).
std::vector<GameScriptFile> SampleGameScripts_Client(const std::string &gameType = kSampleGameType);
GameScriptFile SampleGameScripts_ClientLevel(const std::string &map = kSampleMapName);

// The pieces the sample's game types share.
namespace sample_scripts {
using Expr = GscFunction::Expr;
// The parameters of the damage callbacks and of the player death callbacks, in their order (the
// actor death callback's are kActorKilledParams).
extern const std::vector<std::string> kDamageParams;
extern const std::vector<std::string> kKilledParams;
// A setting left empty gets its default.
void DefaultSetting(GscFunction &f, const char *name, const char *value);
// "<a>;<b>;..." of the values, with the line's end.
Expr LogLine(GscFunction &f, const std::vector<Expr> &fields);
// The entity number of the entity.
Expr Number(GscFunction &f, Expr ent);
// balancebots(): bots join or leave until "scr_bots" of them play (bots stay over a restart).
void BalanceBots(GscObjWriter &w);
// self findenemy(): of the entities candidates gives, the nearest living one other than self that
// self's eye sees, or undefined.
void FindEnemy(GscObjWriter &w, const std::function<Expr(GscFunction &)> &candidates);
// A random node of level.roamnodes.
Expr RandomRoamNode(GscFunction &f);
// self botthink(): every 0.2 s a goal at the node goalNode gives (a random one of
// level.roamnodes) when the last is reached, and while findenemy gives one, the aim at its eye
// with the trigger allowed.
void BotThink(GscObjWriter &w, const std::function<Expr(GscFunction &)> &goalNode = RandomRoamNode);
// self spawnplayer(): in the team at the point point gives, with health 100, the rifle in hand
// and the pistol beside it, their ammunition as ammo gives it.
void SpawnPlayer(GscObjWriter &w, const char *team, const std::function<Expr(GscFunction &)> &point,
                 const char *rifle, const char *pistol, const std::function<void(GscFunction &)> &ammo);
// self onconnect(): plays (spawnplayer) from the next frame on, a bot being marked as one only after
// its connect; a bot thinks (botthink).
void OnConnect(GscObjWriter &w);
// self ondisconnect(): notifies "disconnect", which ends the threads of a player who leaves.
void OnDisconnect(GscObjWriter &w);
// A function that takes params and does nothing.
void Empty(GscObjWriter &w, const std::string &name, const std::vector<std::string> &params = {});
// A callback that passes its parameters on to the game type's function target on self.
void Forward(GscObjWriter &w, const std::string &name, const std::string &target, const std::string &file,
             const std::vector<std::string> &params = {});
// A game type's "_callbacksetup" of the name: every code callback, those of forwards (callback,
// function) passed on to that function of gameTypeFile, the others doing nothing.
GameScriptFile CallbackSetup(const std::string &name, const std::string &gameTypeFile,
                             const std::vector<std::pair<std::string, std::string>> &forwards);
} // namespace sample_scripts
