#include "support/player_anim_files.h"

#include "support/xanim_writer.h"

std::vector<std::pair<std::string, std::string>> PlayerAnimFiles()
{
    // Both parts stand still: the script plays one idle on the whole body.
    const std::string script = "animations\nstate COMBAT\n{\n  idle\n  {\n    default\n    {\n      both torso\n    }\n  }\n}\n";
    const std::string tree = "main\n{\n  torso\n  legs\n}\n";
    const std::string leaf = XAnimFileWriter().Frames(4).Looping().Bytes();
    return {{kPlayerAnimScriptPath, script},
            {kPlayerAnimTreePath, tree},
            {"main_shared/xanim/torso", leaf},
            {"main_shared/xanim/legs", leaf}};
}
