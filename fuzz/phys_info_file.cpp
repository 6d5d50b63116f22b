// Physics info texts as their loaders parse them after the header word: a preset ("physic/")
// or a constraint set ("physconstraints/"). The input's parts are one byte choosing the kind and
// the text.
#include "fuzz_harness.h"

#include <string>

#include "physics/phys_info_files.h"
#include "support/engine_env.h"
#include "universal/com_hunk.h"

// Records and constraint bone names go onto the hunk.
void Fuzz_Init()
{
    EngineEnv_InitHunk();
}

static void *Fuzz_PhysAlloc(int size)
{
    return Hunk_Alloc(size, "FuzzPhysInfo", 0);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2 || parts[0].empty())
        return;
    std::string text(parts[1].begin(), parts[1].end());
    if (text.size() > PHYS_INFO_FILE_MAX_TEXT)
        text.resize(PHYS_INFO_FILE_MAX_TEXT);
    FuzzHunk hunk;
    if (parts[0][0] % 2 == 0)
        PhysPreset_ParseText("physic/fuzz", text.c_str(), Fuzz_PhysAlloc);
    else
        PhysConstraints_ParseText("physconstraints/fuzz", text.c_str(), Fuzz_PhysAlloc);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Join({FuzzBytes{0}, Fuzz_Bytes("\\mass\\3000\\friction\\0.5\\isFrictionInfinity\\1\\gravityScale\\0")}),
        Fuzz_Join({FuzzBytes{1}, Fuzz_Bytes("\\c1_type\\actuator\\c1_bone1_name\\j_arm\\c2_type\\HINGE"
                                            "\\c2_max_angle\\90\\c3_type\\launch\\c1_pitch\\2")}),
    };
}
