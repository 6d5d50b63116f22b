#pragma once
// The sample game's scripts: the free-for-all game type "dm", its callbacks and the level script
// of the sample map, as compiled object files.
// - Settings: "scr_dm_scorelimit" (set to 10 when empty) and "scr_bots" (0 when empty), read at
//   every round's start.
// - Each round the spawn points are the map's "mp_dm_spawn" points in the team "free"; bots are
//   added with addtestclient, or leave, until their count is scr_bots.
// - A connecting player or bot plays at once: team "free", a point getsortedspawnpoints picks,
//   health 100, the rifle in hand and the pistol beside it. A dead one spawns again 2 s later.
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
#include "support/sample_map.h"

class GscObjWriter;

inline constexpr char kSampleGameType[] = "dm";
inline constexpr char kSampleRifle[] = "sample_rifle_mp";
inline constexpr char kSamplePistol[] = "sample_pistol_mp";
inline constexpr int kSampleScoreLimit = 10;

// The weapon files of the rifle and the pistol by name ("sample_rifle_mp"), in their order.
std::vector<std::pair<std::string, std::string>> SampleGame_WeaponFiles();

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
