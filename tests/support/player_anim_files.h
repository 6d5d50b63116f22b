#pragma once
// The least animation files a map start loads, for either session mode: the anim type names of
// the weapon start, the player animation script and its anim tree ("multiplayer", or
// "zombie_player" in the zombies mode) with the "main", "torso" and "legs" nodes over the leaves
// the script plays, each a loose animation file of its own, the dog animations a start outside
// the zombies mode builds its dog anim list from, and the climb animations. Served from
// main_shared, as the sample map is.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/files_test_support.h"

inline constexpr char kPlayerAnimScriptPath[] = "main_shared/mp/playeranim.script";
inline constexpr char kPlayerAnimTreePath[] = "main_shared/animtrees/multiplayer.atr";

// The animations the script plays: the whole body stands idle, the legs run, the torso fires.
inline constexpr char kPlayerIdleAnim[] = "pb_stand_idle";
inline constexpr char kPlayerRunAnim[] = "pb_run_fwd";
inline constexpr char kPlayerFireAnim[] = "pb_stand_fire";

// The dog animations by name, each once, in the order of the dog anim list, and whether one loops (the
// front death and the run start play once).
extern const char *const kDogAnimNames[48];
bool DogAnimLoops(const char *name);

// The climb animations by name in the order of the climb list, with the root motion the list
// checks: the up animations 16 forward and their row's height up, the over animations 31 forward
// and 18 down. A client game without a server in its process loads them at its start.
struct MantleAnim {
    const char *name;
    float forward;
    float up;
};
extern const MantleAnim kMantleAnims[10];
// A climb animation file: root motion from the origin to (forward, 0, up) over 10 frames.
std::string MantleAnimFile(float forward, float up);

// The player anim type names the weapon start reads, "revivee" and "sniper" among them.
inline constexpr char kPlayerAnimTypesPath[] = "main_shared/mp/playeranimtypes.txt";
std::string PlayerAnimTypesFile();

// Every file by its path under the game folder (the anim type names too), the multiplayer script
// and tree first.
std::vector<std::pair<std::string, std::string>> PlayerAnimFiles();

// The weapon merge tables a loose-file weapon start reads beside the anim type names: the
// attachment table with its "none" row and a list of no grip-animation substrings.
inline constexpr char kWeaponAttachmentTablePath[] = "main_shared/mp/attachmenttable.csv";
inline constexpr char kWeaponGripAnimsPath[] = "main_shared/weapon_gripanims.csv";
std::vector<std::pair<std::string, std::string>> WeaponMergeTableFiles();

// A loose file system over a fresh folder holding the anim type names and the weapon merge
// tables, up from construction to destruction: a fixture that starts the weapons without a game
// holds one around the start. The folder dvars are put back, so a file system the fixture
// prepared before still finds its own; a file system already running gets the files in its
// folder for the time instead (its own merge tables, when it has them, stay).
class PlayerAnimTypesFileSystem {
public:
    PlayerAnimTypesFileSystem();
    ~PlayerAnimTypesFileSystem();
    PlayerAnimTypesFileSystem(const PlayerAnimTypesFileSystem &) = delete;
    PlayerAnimTypesFileSystem &operator=(const PlayerAnimTypesFileSystem &) = delete;

private:
    std::vector<std::filesystem::path> m_servedFiles;
    std::vector<std::pair<std::string, std::string>> m_savedFolders;
    FilesTestFileSystem m_fs;
};
