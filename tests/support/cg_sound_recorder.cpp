#include "support/cg_sound_recorder.h"

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_sounds.h"
#include "sound/snd_banks.h"

namespace {

std::vector<CgSoundRecorder::Entry> *s_target;

void Record(const CgWeaponSound &sound)
{
    if (!s_target)
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    s_target->push_back({sound.aliasId, sound.entHandle, {sound.origin[0], sound.origin[1], sound.origin[2]},
                         sound.pitch, cgameGlob ? cgameGlob->time : 0, sound.stop});
}

} // namespace

CgSoundRecorder::CgSoundRecorder()
{
    s_target = &m_entries;
    CG_SetWeaponSoundSink(Record);
}

CgSoundRecorder::~CgSoundRecorder()
{
    CG_SetWeaponSoundSink(nullptr);
    s_target = nullptr;
}

std::vector<CgSoundRecorder::Entry> CgSoundRecorder::Of(const char *aliasName, bool stops) const
{
    const uint32_t id = SND_GetAliasId(aliasName);
    std::vector<Entry> out;
    for (const Entry &entry : m_entries) {
        if (entry.aliasId == id && entry.stop == stops)
            out.push_back(entry);
    }
    return out;
}
