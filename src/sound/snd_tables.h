#pragma once
// The sound system's console variables and the read side of the global constants (volume
// groups, curves, pans, duck groups, contexts, masters, voice ducks, futz settings): lookups by
// index and by id, with the fall-back to the record named "default".
//
// Indices come from alias data of fast files, so the by-index lookups check them: an index
// outside its table gives null (0 for the group values) instead of a record past the end.
#include <cstdint>

#include "sound/snd_bank.h"

struct dvar_t;

extern const dvar_t *snd_draw3D;
extern const dvar_t *snd_autosim_window;
extern const dvar_t *snd_max_ram_voice;
extern const dvar_t *snd_max_stream_voice;
extern const dvar_t *snd_trace_master;
extern const dvar_t *snd_trace_reverb;
extern const dvar_t *snd_trace_voice;
extern const dvar_t *snd_futz;
extern const dvar_t *snd_ps3_vol_occlusion_attenuation_dry;
extern const dvar_t *snd_ps3_vol_occlusion_attenuation_wet;
extern const dvar_t *snd_speakerConfiguration;

void SND_RegisterDvars();

// The mix presets the profile setting "snd_menu_presets" selects by index.
enum : int {
    SND_PRESET_COUNT = 5,
};
const char *SND_PresetMasterName(int index);

const SndVolumeGroup *SND_GetGroup(int index);
int SND_GetGroupCount();
uint32_t SND_GetGroupCategory(int index);
float SND_GetGroupAttenuation(int index);
const SndCurve *SND_GetCurve(int index);
const SndPan *SND_GetPan(int index);
const SndDuckGroup *SND_GetDuckGroup(int index);
const SndContext *SND_GetContext(int index);

int SND_FindDuckGroupIndex(uint32_t id);
int SND_FindContextTypeIndex(uint32_t typeId);
bool SND_ContextHasValue(uint32_t typeId, uint32_t valueId);

const SndMaster *SND_FindMaster(uint32_t id);
const SndSidechainDuck *SND_FindVoiceDuck(uint32_t id);
const SndFutz *SND_FindFutz(uint32_t id);

const SndMaster *SND_GetPresetMaster();
const SndMaster *SND_GetCurrentMaster();
const SndSidechainDuck *SND_GetCurrentVoiceDuck();

// Plain searches by id of the global constants (no fall-back); null without constants.
SndVolumeGroup *SND_FindGroupById(uint32_t id);
SndCurve *SND_FindCurveById(uint32_t id);
SndPan *SND_FindPanById(uint32_t id);
SndContext *SND_FindContextById(uint32_t typeId);
SndMaster *SND_FindMasterById(uint32_t id);
