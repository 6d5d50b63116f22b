#include "support/player_anim_files.h"

#include "support/xanim_writer.h"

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
            {kPlayerAnimTreePath, tree},
            {"main_shared/zm/playeranim.script", script},
            {"main_shared/animtrees/zombie_player.atr", tree},
            {"main_shared/xanim/" + idle, leaf},
            {"main_shared/xanim/" + fire, leaf},
            {"main_shared/xanim/" + run, leaf}};
}
