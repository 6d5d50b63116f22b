#pragma once
// The least player animation files a map start loads, for either session mode: the player
// animation script and its anim tree ("multiplayer", or "zombie_player" in the zombies mode)
// with the "main", "torso" and "legs" nodes over the leaves the script plays, each a loose
// animation file of its own. Served from main_shared, as the sample map is.
#include <string>
#include <utility>
#include <vector>

inline constexpr char kPlayerAnimScriptPath[] = "main_shared/mp/playeranim.script";
inline constexpr char kPlayerAnimTreePath[] = "main_shared/animtrees/multiplayer.atr";

// The animations the script plays: the whole body stands idle, the legs run, the torso fires.
inline constexpr char kPlayerIdleAnim[] = "pb_stand_idle";
inline constexpr char kPlayerRunAnim[] = "pb_run_fwd";
inline constexpr char kPlayerFireAnim[] = "pb_stand_fire";

// Every file by its path under the game folder, the multiplayer script and tree first.
std::vector<std::pair<std::string, std::string>> PlayerAnimFiles();
