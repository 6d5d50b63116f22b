// An anim-state definition file (".asd") as text, parsed against a small anim list of the
// leaves "zm_idle", "zm_walk", "zm_run" and "zm_attack", as a game start loads an AI type's file.
#include "fuzz_harness.h"

#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_animstate_defs.h"
#include "support/animstatedef_fixtures.h"
#include "xanim/xanim.h"

namespace {

const char *const kLeaves[] = {"zm_idle", "zm_walk", "zm_run", "zm_attack"};
constexpr int kEntries = 5;

XAnimParts s_parts[kEntries - 1];
std::vector<uint8_t> s_block(sizeof(XAnim_s) + kEntries * sizeof(XAnimEntry));

XAnim_s *Anims()
{
    return reinterpret_cast<XAnim_s *>(s_block.data());
}

} // namespace

void Fuzz_Init()
{
    XAnim_s *anims = Anims();
    anims->debugName = "fuzz";
    anims->size = kEntries;
    anims->entries[0].numAnims = kEntries - 1;
    anims->entries[0].u.animParent.children = 1;
    for (int i = 1; i < kEntries; ++i) {
        s_parts[i - 1].name = kLeaves[i - 1];
        anims->entries[i].isLeafAnim = 1;
        anims->entries[i].u.parts = &s_parts[i - 1];
    }
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(input), size);
    AnimStateDef def = {};
    def.anims = Anims();
    BG_AnimStateDef_ParseBuffer(&def, text.c_str(), "animstatedefs/fuzz.asd");
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds = {Fuzz_Bytes(kAnimStateDefGood)};
    for (const AnimStateDefBadCase &c : AnimStateDefBadCases())
        seeds.push_back(Fuzz_Bytes(c.text));
    return seeds;
}
