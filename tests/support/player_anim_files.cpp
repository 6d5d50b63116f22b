#include "support/player_anim_files.h"

#include <fstream>

#include "qcommon/files.h"
#include "support/xanim_writer.h"

std::string PlayerAnimTypesFile()
{
    return "default\nrifle\npistol\nsniper\nrevivee\n";
}

std::vector<std::pair<std::string, std::string>> PlayerAnimFiles()
{
    const std::string idle = kPlayerIdleAnim;
    const std::string run = kPlayerRunAnim;
    const std::string fire = kPlayerFireAnim;
    const std::string script = "animations\nstate COMBAT\n{\n"
                               "  idle\n  {\n    default\n    {\n      both " + idle + "\n    }\n  }\n"
                               "  run\n  {\n    default\n    {\n      legs " + run + "\n    }\n  }\n"
                               "}\n"
                               "events\nFIREWEAPON\n{\n  default\n  {\n    torso " + fire + "\n  }\n}\n";
    const std::string tree = "main\n{\n  torso\n  {\n    " + fire + "\n  }\n  legs\n  {\n    " + idle + "\n    " + run +
                             "\n  }\n}\n";
    // One second each, looping.
    const std::string leaf = XAnimFileWriter().Frames(30).Framerate(30).Looping().Bytes();
    return {{kPlayerAnimScriptPath, script},
            {kPlayerAnimTypesPath, PlayerAnimTypesFile()},
            {kPlayerAnimTreePath, tree},
            {"main_shared/zm/playeranim.script", script},
            {"main_shared/animtrees/zombie_player.atr", tree},
            {"main_shared/xanim/" + idle, leaf},
            {"main_shared/xanim/" + fire, leaf},
            {"main_shared/xanim/" + run, leaf}};
}

PlayerAnimTypesFileSystem::PlayerAnimTypesFileSystem()
{
    // A file system the fixture runs already serves the list from its own folder.
    if (FS_Initialized()) {
        m_servedFile = std::filesystem::path(Dvar_GetString(Dvar_FindByName("fs_basepath"))) / kPlayerAnimTypesPath;
        std::filesystem::create_directories(m_servedFile.parent_path());
        std::ofstream(m_servedFile, std::ios::binary | std::ios::trunc) << PlayerAnimTypesFile();
        return;
    }
    for (const char *name : {"fs_basepath", "fs_homepath", "fs_game"}) {
        if (const dvar_t *dvar = Dvar_FindByName(name))
            m_savedFolders.emplace_back(name, Dvar_GetString(dvar));
    }
    m_fs.Prepare({.clearHunk = false, .looseFiles = true});
    m_fs.Write(kPlayerAnimTypesPath, PlayerAnimTypesFile());
    m_fs.Start();
}

PlayerAnimTypesFileSystem::~PlayerAnimTypesFileSystem()
{
    if (!m_servedFile.empty()) {
        std::error_code error;
        std::filesystem::remove(m_servedFile, error);
        return;
    }
    m_fs.Stop();
    for (const auto &[name, value] : m_savedFolders)
        FilesTest_SetDvarText(name.c_str(), value.c_str());
}
