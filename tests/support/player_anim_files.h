#pragma once
// The least player animation files a multiplayer map start loads: the player animation script and
// the "multiplayer" anim tree with its "main", "torso" and "legs" nodes, whose leaves are short
// animations of their own. Served loose from main_shared, as the sample map is.
#include <string>
#include <utility>
#include <vector>

inline constexpr char kPlayerAnimScriptPath[] = "main_shared/mp/playeranim.script";
inline constexpr char kPlayerAnimTreePath[] = "main_shared/animtrees/multiplayer.atr";

// Every file by its path under the game folder, the script and the tree first.
std::vector<std::pair<std::string, std::string>> PlayerAnimFiles();
