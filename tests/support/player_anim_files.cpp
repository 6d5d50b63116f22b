/*
 * Builds the contents of animation, script and weapon table files in memory as (path, contents)
 * pairs, and keeps a small set of them on disk for the lifetime of an object. The two name tables
 * drive PlayerAnimFiles, which makes one file from each row, so the lists a test compares against
 * and the files it serves come from the same data. PlayerAnimTypesFileSystem either adds its files
 * to the folder of a running file system or brings up one of its own, and its destructor undoes
 * whichever of the two the constructor did.
 */
#include "support/player_anim_files.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "qcommon/files.h"
#include "support/weapon_def_writer.h"
#include "support/xanim_writer.h"

// Both spellings, "shepherd" and "shepard", occur, and PlayerAnimFiles uses each string unchanged
// as a file name, so evening out the spelling would change the path that is served. The array must
// stay full: with fewer than 48 strings the rest would be null pointers, which PlayerAnimFiles
// would append to a std::string.
const char *const kDogAnimNames[48] = {
    "german_shepherd_idle", "a_german_shepherd_prowl", "german_shepherd_run_stop", "german_shepherd_run_pain",
    "german_shepherd_run_attack", "german_shepard_run_turn_90_left", "german_shepard_run_turn_90_right",
    "german_shepard_turn_90_left", "german_shepard_turn_90_right", "german_shepard_run_turn_180_left",
    "german_shepard_run_turn_180_right", "german_shepherd_run_start_180_L", "german_shepherd_run_start_180_R",
    "german_shepard_run_pain_hit_front", "german_shepard_pain_hit_front", "german_shepard_pain_hit_back",
    "german_shepard_pain_hit_left", "german_shepard_pain_hit_right", "german_shepherd_death_front",
    "german_shepard_death_hit_back", "german_shepard_death_hit_left", "german_shepard_death_hit_right",
    "german_shepherd_run_flashbang", "german_shepherd_attack_player_miss", "german_shepherd_attack_player_miss_turnL",
    "german_shepherd_attack_player_miss_turnR", "german_shepard_run_attack_low", "german_shepherd_traverse_up_40",
    "german_shepherd_traverse_up_80", "german_shepherd_traverse_down_40", "german_shepherd_traverse_down_80",
    "german_shepherd_run_jump_40", "german_shepherd_run_jump_window_40", "german_shepherd_run_start",
    "german_shepherd_run", "german_shepherd_run_lean_L", "german_shepherd_run_lean_R", "german_shepherd_attackidle",
    "german_shepherd_attackidle_bark", "german_shepherd_attackidle_growl", "german_shepherd_look_down",
    "german_shepherd_attack_look_down", "german_shepherd_look_up", "german_shepherd_attack_look_up",
    "german_shepherd_look_right", "german_shepherd_attack_look_right", "german_shepherd_look_left",
    "german_shepherd_attack_look_left",
};

const MantleAnim kMantleAnims[10] = {
    {"mp_mantle_up_57", 16.0f, 57.0f},        {"mp_mantle_up_51", 16.0f, 51.0f},
    {"mp_mantle_up_45", 16.0f, 45.0f},        {"mp_mantle_up_39", 16.0f, 39.0f},
    {"mp_mantle_up_33", 16.0f, 33.0f},        {"mp_mantle_up_27", 16.0f, 27.0f},
    {"mp_mantle_up_21", 16.0f, 21.0f},        {"mp_mantle_over_high", 31.0f, -18.0f},
    {"mp_mantle_over_mid", 31.0f, -18.0f},    {"player_mantle_over_low", 31.0f, -18.0f},
};

std::string MantleAnimFile(float forward, float up)
{
    // Keys count up from the base over the extent: a fall starts at the top and counts down.
    const float extentX = forward != 0.0f ? forward : 1.0f;
    // The extent is a positive size; the direction of a fall is carried by the base and the key
    // order instead.
    const float extentZ = up != 0.0f ? std::fabs(up) : 1.0f;
    // Up -18 gives base -18, extent 18 and keys 255 to 0, so the height runs from -18 + 18 = 0
    // down to -18. Up 57 gives base 0, extent 57 and keys 0 to 255, so it runs from 0 to 57.
    const float baseZ = up < 0.0f ? up : 0.0f;
    const uint16_t firstZ = up < 0.0f ? 255 : 0;
    const uint16_t lastZ = up < 0.0f ? 0 : 255;
    // Eleven frames make the ten steps between the first and the last key.
    return XAnimFileWriter()
        .Frames(11)
        .RootMotion(XAnimRotKeys::None(), XAnimTransKeys::Keys(true, {0.0f, 0.0f, baseZ}, {extentX, 1.0f, extentZ},
                                                               {{0, 0, firstZ}, {255, 0, lastZ}}))
        .Bytes();
}

bool DogAnimLoops(const char *name)
{
    // strcmp returns nonzero for different strings, so the result is true when the name equals
    // neither. Whole names are compared: "german_shepherd_run_start_180_L" still loops although it
    // begins with one of the two.
    return std::strcmp(name, "german_shepherd_death_front") && std::strcmp(name, "german_shepherd_run_start");
}

std::string PlayerAnimTypesFile()
{
    return "default\nrifle\npistol\nsniper\nrevivee\n";
}

std::vector<std::pair<std::string, std::string>> PlayerAnimFiles()
{
    // The script, the tree and the leaf paths below are all put together from these three strings,
    // so renaming an animation in the header keeps the three in step.
    const std::string idle = kPlayerIdleAnim;
    const std::string run = kPlayerRunAnim;
    const std::string fire = kPlayerFireAnim;
    const std::string script = "animations\nstate COMBAT\n{\n"
                               "  idle\n  {\n    default\n    {\n      both " + idle + "\n    }\n  }\n"
                               "  run\n  {\n    default\n    {\n      legs " + run + "\n    }\n  }\n"
                               "}\n"
                               "events\nFIREWEAPON\n{\n  default\n  {\n    torso " + fire + "\n  }\n}\n";
    // The tree needs a leaf for each animation the script names. Idle is played on "both" in the
    // script but has its single leaf under "legs".
    const std::string tree = "main\n{\n  torso\n  {\n    " + fire + "\n  }\n  legs\n  {\n    " + idle + "\n    " + run +
                             "\n  }\n}\n";
    // One second each, looping.
    const std::string leaf = XAnimFileWriter().Frames(30).Framerate(30).Looping().Bytes();
    // The script and the tree are each listed twice with the same text, under the multiplayer path
    // and under the zombies path, so one set of files serves a start in either mode.
    std::vector<std::pair<std::string, std::string>> files = {{kPlayerAnimScriptPath, script},
                                                              {kPlayerAnimTypesPath, PlayerAnimTypesFile()},
                                                              {kPlayerAnimTreePath, tree},
                                                              {"main_shared/zm/playeranim.script", script},
                                                              {"main_shared/animtrees/zombie_player.atr", tree},
                                                              {"main_shared/xanim/" + idle, leaf},
                                                              {"main_shared/xanim/" + fire, leaf},
                                                              {"main_shared/xanim/" + run, leaf}};
    for (const char *name : kDogAnimNames)
        files.emplace_back(std::string("main_shared/xanim/") + name,
                           XAnimFileWriter().Frames(30).Framerate(30).Looping(DogAnimLoops(name)).Bytes());
    for (const MantleAnim &climb : kMantleAnims)
        files.emplace_back(std::string("main_shared/xanim/") + climb.name, MantleAnimFile(climb.forward, climb.up));
    // 8 fixed files, 48 dog animations and 10 climbs: 66 entries.
    return files;
}

std::vector<std::pair<std::string, std::string>> WeaponMergeTableFiles()
{
    return {{kWeaponAttachmentTablePath, WeaponDef_AttachmentTableCsv({{0, "none", "none", ""}})},
            {kWeaponGripAnimsPath, "\n"}};
}

PlayerAnimTypesFileSystem::PlayerAnimTypesFileSystem()
{
    // A file system the fixture runs already serves the files from its own folder.
    if (FS_Initialized()) {
        // Paths in the pairs are relative to the game folder, so they are joined to the base path
        // of the running file system.
        const std::filesystem::path base = Dvar_GetString(Dvar_FindByName("fs_basepath"));
        std::vector<std::pair<std::string, std::string>> files = {{kPlayerAnimTypesPath, PlayerAnimTypesFile()}};
        for (const auto &file : WeaponMergeTableFiles()) {
            // A table already there is left out of the list, because each listed file is
            // overwritten now and removed by the destructor.
            if (!std::filesystem::exists(base / file.first))
                files.push_back(file);
        }
        for (const auto &[path, text] : files) {
            const std::filesystem::path served = base / path;
            std::filesystem::create_directories(served.parent_path());
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the next file is begun. Binary mode keeps the line ends as written.
            std::ofstream(served, std::ios::binary | std::ios::trunc) << text;
            m_servedFiles.push_back(served);
        }
        // m_servedFiles now holds at least the anim type names, and the destructor takes a
        // non-empty list as the sign that m_fs was not started here.
        return;
    }
    // Read before Prepare, and copied into strings, so the values outlast a change of the dvars. A
    // dvar that is not registered yet is skipped and so is not put back later.
    for (const char *name : {"fs_basepath", "fs_homepath", "fs_game"}) {
        if (const dvar_t *dvar = Dvar_FindByName(name))
            m_savedFolders.emplace_back(name, Dvar_GetString(dvar));
    }
    m_fs.Prepare({.clearHunk = false, .looseFiles = true});
    // The files are written between Prepare and Start, so they are in the folder when the file
    // system comes up.
    m_fs.Write(kPlayerAnimTypesPath, PlayerAnimTypesFile());
    for (const auto &[path, text] : WeaponMergeTableFiles())
        m_fs.Write(path, text);
    m_fs.Start();
}

PlayerAnimTypesFileSystem::~PlayerAnimTypesFileSystem()
{
    if (!m_servedFiles.empty()) {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor. Folders made for the files stay.
        std::error_code error;
        for (const std::filesystem::path &served : m_servedFiles)
            std::filesystem::remove(served, error);
        return;
    }
    m_fs.Stop();
    // The folder dvars go back only after Stop, once this file system no longer runs.
    for (const auto &[name, value] : m_savedFolders)
        FilesTest_SetDvarText(name.c_str(), value.c_str());
}
