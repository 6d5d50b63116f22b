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
//   ends: "W;<number>;<name>;<score>" goes to the log and the map restarts (map_restart) 3 s later.
// - A bot roams from path node to path node and, while it sees another living player, looks at
//   that player's eye and is allowed to fire.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/game_script_tree.h"

class GscObjWriter;

inline constexpr char kSampleGameType[] = "dm";
inline constexpr char kSampleRifle[] = "sample_rifle_mp";
inline constexpr char kSamplePistol[] = "sample_pistol_mp";
inline constexpr int kSampleScoreLimit = 10;

// The weapon files of the rifle and the pistol by name ("sample_rifle_mp"), in their order.
std::vector<std::pair<std::string, std::string>> SampleGame_WeaponFiles();

// The game type's script and its callbacks ("maps/mp/gametypes/dm.gsc", "_callbacksetup.gsc").
std::vector<GameScriptFile> SampleGameScripts_GameType();
// The sample map's level script ("maps/mp/mp_room.gsc"): main() writes to the game log what
// the renderer answers the server: the 17 script-fog values of getfogsettings
// ("F;17;<values>") and, from a developer block, the reflection probes' count and the probe
// origin of the map's centre ("R;0;(0, 0, 0)" without a render world).
GameScriptFile SampleGameScripts_Level();
// A level script of the sample map for a test: main() threads the function named thread on
// level, which addFunctions writes with any others.
GameScriptFile SampleGameScripts_LevelThread(const std::string &thread,
                                             const std::function<void(GscObjWriter &)> &addFunctions);
