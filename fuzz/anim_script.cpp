// The player animation script as text: the load pass collects the animation names, a stand-in
// tree names each of them, and the build pass compiles the rules, as a map start does.
#include "fuzz_harness.h"

#include <cstring>
#include <memory>
#include <string>

#include "bgame/bg_animscript.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_state.h"

namespace {

std::unique_ptr<anim_data_t> s_data;
load_anim_t s_loads[MAX_MODEL_ANIMATIONS];

// The animations the load pass named, as the player anim tree would list them.
void NameLoadedAnimations(int count)
{
    anim_script_data_t &script = s_data->animScriptData;
    script.numAnimations = count + 1;
    std::strcpy(script.animations[0].name, "root");
    for (int i = 0; i < count; ++i) {
        player_anim_t &anim = script.animations[i + 1];
        std::memcpy(anim.name, s_loads[i].name, sizeof(anim.name));
        anim.nameHash = static_cast<uint32_t>(s_loads[i].nameHash);
        anim.duration = 1000;
        anim.forceAnimRate = -1.0f;
    }
}

} // namespace

void Fuzz_Init()
{
    BG_RegisterDvars();
    s_data = std::make_unique<anim_data_t>();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(input), size);
    std::memset(s_data.get(), 0, sizeof(anim_data_t));
    static bgs_t state;
    state.animData = s_data.get();
    struct SideScope {
        bgs_t *saved = bgs;
        ~SideScope() { bgs = saved; }
    } side;
    bgs = &state;
    int count = 0;
    BG_AnimParseAnimScriptText(text.c_str(), "mp/playeranim.script", "mp_fuzz", s_data.get(), s_loads, &count);
    NameLoadedAnimations(count);
    BG_AnimParseAnimScriptText(text.c_str(), "mp/playeranim.script", "mp_fuzz", s_data.get(), nullptr, nullptr);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("defines\nset WEAPONCLASS guns = RIFLE AND SMG\n#ADD_VEHICLE tank1 tank gunners 2 passengers 1\n"
                   "animations\nstate COMBAT\n{\n  run\n  {\n    MOVESTATUS MINUS STATIONARY, WEAPONCLASS guns\n    {\n"
                   "      legs run_a + _fast duration 400 sound step\n    }\n  }\n}\n"),
        Fuzz_Bytes("events\n#FOR_ALL_VEHICLES\nVEHICLE_ENTRY\n{\n  VEHICLE_NAME %vehicle_name\n  {\n"
                   "    both %vehicle_name + _enter turretanim\n  }\n}\n#END_FOR_ALL_VEHICLES\n"
                   "DEATH\n{\n  default\n  {\n    both die\n  }\n}\n"),
    };
}
