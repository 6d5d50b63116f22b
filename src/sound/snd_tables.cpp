/*
 * Registers the sound console variables and answers lookups in the tables of
 * g_snd.global_constants. A few templates do the searching by index, by key and with the default
 * fall-back, and they treat absent constants as an empty table. The typed functions below only
 * pick the table and the key. The current master and voice duck come from an override variable
 * first, then from the player's preset or a global default.
 */
#include "sound/snd_tables.h"

#include "game/g_gamerprofile.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_core.h"
#include "sound/snd_util.h"
#include "universal/assertive.h"

const dvar_t *snd_draw3D;
const dvar_t *snd_autosim_window;
const dvar_t *snd_max_ram_voice;
const dvar_t *snd_max_stream_voice;
const dvar_t *snd_trace_master;
const dvar_t *snd_trace_reverb;
const dvar_t *snd_trace_voice;
const dvar_t *snd_futz;
const dvar_t *snd_ps3_vol_occlusion_attenuation_dry;
const dvar_t *snd_ps3_vol_occlusion_attenuation_wet;
const dvar_t *snd_speakerConfiguration;

enum : int {
    SND_SPEAKER_CONFIG_NAMES_MAX = 32,
};

// The closing null marks the end, as no count is passed when the enum is registered.
static const char *s_draw3DNames[] = {"Off", "Targets", "Names", "Verbose", nullptr};
static const char *s_speakerConfigNames[SND_SPEAKER_CONFIG_NAMES_MAX];

// The position is what a profile stores, so reordering these names would change the mix that saved
// settings select.
static const char *const s_presetNames[SND_PRESET_COUNT] = {"kestrine_mix", "bass_boost", "high_boost",
                                                            "super_crunch", "headphones"};

void SND_RegisterDvars()
{
    snd_draw3D = Dvar_RegisterEnum("snd_draw3D", s_draw3DNames, 0, 0x80, "Draw the position and info of world sounds");
    snd_autosim_window = Dvar_RegisterBool("snd_autosim_window", true, 0x80, "autosim window masking");
    snd_max_ram_voice = Dvar_RegisterInt("snd_max_ram_voice", 58, 0, 58, 0x80, "max ram voice count");
    snd_max_stream_voice = Dvar_RegisterInt("snd_max_stream_voice", 10, 0, 10, 0x80, "max stream voice count");
    snd_trace_master = Dvar_RegisterBool("snd_trace_master", false, 0x80, "trace master dsp");
    snd_trace_reverb = Dvar_RegisterBool("snd_trace_reverb", false, 0x80, "trace reverb dsp");
    snd_trace_voice = Dvar_RegisterBool("snd_trace_voice", false, 0x80, "trace voice dsp");
    snd_futz = Dvar_RegisterFloat("snd_futz", 0.0f, 0.0f, 1.0f, 0x80, "futz");
    snd_ps3_vol_occlusion_attenuation_dry = Dvar_RegisterFloat(
        "snd_ps3_vol_occlusion_attenuation_dry", -20.0f, -80.0f, 0.0f, 0x80,
        "maximum dry volume occlusion attenuation for PS3");
    snd_ps3_vol_occlusion_attenuation_wet = Dvar_RegisterFloat(
        "snd_ps3_vol_occlusion_attenuation_wet", -10.0f, -80.0f, 0.0f, 0x80,
        "maximum wet volume occlusion attenuation for PS3");

    const uint32_t count = SND_GetSpeakerConfigCount();
    // The extra slot is for the null that ends the list.
    ASSERT((count + 1 <= SND_SPEAKER_CONFIG_NAMES_MAX));
    for (uint32_t i = 0; i < count; ++i)
        s_speakerConfigNames[i] = SND_GetSpeakerConfig(i)->name;
    // Names and terminator have to be in place before the enum below is registered with the list.
    s_speakerConfigNames[count] = nullptr;
    snd_speakerConfiguration =
        Dvar_RegisterEnum("snd_speakerConfiguration", s_speakerConfigNames, 0, 1, "Speaker configuration");
}

const char *SND_PresetMasterName(int index)
{
    return index >= 0 && index < SND_PRESET_COUNT ? s_presetNames[index] : nullptr;
}

// T has to be the record type of the given table, since the cast from the untyped entries checks
// nothing.
template <class T> static T *SND_ConstantsTable(SndGlobalsTableIndex table, uint32_t *count)
{
    const SndDriverGlobals *constants = g_snd.global_constants;
    if (!constants) {
        *count = 0;
        return nullptr;
    }
    *count = constants->tables[table].count;
    return static_cast<T *>(constants->tables[table].entries);
}

template <class T> static T *SND_ConstantAt(SndGlobalsTableIndex table, int index)
{
    uint32_t count;
    T *entries = SND_ConstantsTable<T>(table, &count);
    // The index -1, which a failed key search returns, ends as null here, so the two helpers can
    // be chained without a test between them.
    if (!entries || index < 0 || static_cast<uint32_t>(index) >= count)
        return nullptr;
    return &entries[index];
}

// The index of the first record of the table whose key field is key, -1 when none.
template <class T> static int SND_FindConstantIndex(SndGlobalsTableIndex table, uint32_t key, uint32_t T::*field)
{
    // A linear scan in which the earliest of several equal keys wins. The key is a member pointer
    // because contexts are matched by type while the other tables use id.
    uint32_t count;
    const T *entries = SND_ConstantsTable<T>(table, &count);
    for (uint32_t i = 0; entries && i < count; ++i) {
        if (entries[i].*field == key)
            return static_cast<int>(i);
    }
    return -1;
}

// The first record of the table whose id (the word after its name) is id.
template <class T> static T *SND_FindConstant(SndGlobalsTableIndex table, uint32_t id)
{
    return SND_ConstantAt<T>(table, SND_FindConstantIndex<T>(table, id, &T::id));
}

// The record of id, else the one named "default"; null when that is missing too.
template <class T> static const T *SND_FindConstantOrDefault(SndGlobalsTableIndex table, uint32_t id)
{
    if (const T *found = SND_FindConstant<T>(table, id))
        return found;
    // The default itself was just searched for and missed, so a second scan could not find it.
    if (id == g_snd.defaultId)
        return nullptr;
    return SND_FindConstant<T>(table, g_snd.defaultId);
}

const SndVolumeGroup *SND_GetGroup(int index)
{
    return SND_ConstantAt<SndVolumeGroup>(SND_GLOBALS_GROUPS, index);
}

int SND_GetGroupCount()
{
    // Left unset here because SND_ConstantsTable writes the count on both of its paths, 0 without
    // constants.
    uint32_t count;
    SND_ConstantsTable<SndVolumeGroup>(SND_GLOBALS_GROUPS, &count);
    return static_cast<int>(count);
}

uint32_t SND_GetGroupCategory(int index)
{
    const SndVolumeGroup *group = SND_GetGroup(index);
    return group ? group->category : 0;
}

float SND_GetGroupAttenuation(int index)
{
    const SndVolumeGroup *group = SND_GetGroup(index);
    // Scales the stored integer linearly, 65535 to 1.0 and 13107 to 0.2. A missing group gives
    // 0.0, the same as a stored 0.
    return group ? static_cast<float>(group->attenuationMp) / 65535.0f : 0.0f;
}

const SndCurve *SND_GetCurve(int index)
{
    return SND_ConstantAt<SndCurve>(SND_GLOBALS_CURVES, index);
}

const SndPan *SND_GetPan(int index)
{
    return SND_ConstantAt<SndPan>(SND_GLOBALS_PANS, index);
}

const SndDuckGroup *SND_GetDuckGroup(int index)
{
    return SND_ConstantAt<SndDuckGroup>(SND_GLOBALS_DUCK_GROUPS, index);
}

const SndContext *SND_GetContext(int index)
{
    return SND_ConstantAt<SndContext>(SND_GLOBALS_CONTEXTS, index);
}

int SND_FindDuckGroupIndex(uint32_t id)
{
    // Gives -1 for an unknown id, which SND_GetDuckGroup turns into null.
    return SND_FindConstantIndex<SndDuckGroup>(SND_GLOBALS_DUCK_GROUPS, id, &SndDuckGroup::id);
}

int SND_FindContextTypeIndex(uint32_t typeId)
{
    // With sound disabled the answer is 0 and not -1, so 0 alone does not prove that the table
    // holds the type.
    if (!SND_IsEnabled())
        return 0;
    return SND_FindConstantIndex<SndContext>(SND_GLOBALS_CONTEXTS, typeId, &SndContext::type);
}

bool SND_ContextHasValue(uint32_t typeId, uint32_t valueId)
{
    uint32_t count;
    const SndContext *contexts = SND_ConstantsTable<SndContext>(SND_GLOBALS_CONTEXTS, &count);
    for (uint32_t i = 0; contexts && i < count; ++i) {
        // Several records may share a type, and the scan goes on through them;
        // SND_FindContextTypeIndex stops at the first.
        if (contexts[i].type != typeId)
            continue;
        for (uint32_t value : contexts[i].values) {
            if (value == valueId)
                return true;
        }
    }
    return false;
}

const SndMaster *SND_FindMaster(uint32_t id)
{
    // Null comes back just when the default master is missing as well. SND_FindMasterById is the
    // search that reports an unknown id as null.
    return SND_FindConstantOrDefault<SndMaster>(SND_GLOBALS_MASTERS, id);
}

const SndSidechainDuck *SND_FindVoiceDuck(uint32_t id)
{
    return SND_FindConstantOrDefault<SndSidechainDuck>(SND_GLOBALS_VOICE_DUCKS, id);
}

const SndFutz *SND_FindFutz(uint32_t id)
{
    return SND_FindConstantOrDefault<SndFutz>(SND_GLOBALS_FUTZ, id);
}

// A preset index outside the five names selects the "default" master.
const SndMaster *SND_GetPresetMaster()
{
    const int setting = GamerProfile_FindSetting("snd_menu_presets");
    // An unknown setting becomes -1, which SND_PresetMasterName rejects like other indices outside
    // 0 to 4.
    const int index =
        setting >= 0 ? GamerProfile_GetInt(setting, Com_LocalClients_GetPrimaryControllerIndex()) : -1;
    const char *name = SND_PresetMasterName(index);
    // Index 1 hashes "bass_boost" and looks for that master. If the constants lack it,
    // SND_FindMaster still falls back to the default.
    return SND_FindMaster(name ? SND_HashName(name) : g_snd.defaultId);
}

const SndMaster *SND_GetCurrentMaster()
{
    // A null dvar pointer counts as no override, the same as an empty string.
    const char *override = snd_master_override ? Dvar_GetString(snd_master_override) : "";
    if (override && *override)
        return SND_FindMaster(SND_HashName(override));
    // Without a player whose profile is read there is no preset to go by.
    if (Com_LocalClients_NoneBeingUsed() ||
        !GamerProfile_IsProfileInitialized(Com_LocalClients_GetPrimaryControllerIndex()))
        return SND_FindMaster(g_snd.defaultId);
    return SND_GetPresetMaster();
}

const SndSidechainDuck *SND_GetCurrentVoiceDuck()
{
    const char *override = snd_voice_duck_override ? Dvar_GetString(snd_voice_duck_override) : "";
    if (override && *override)
        return SND_FindVoiceDuck(SND_HashName(override));
    // The fall-back to the record named "default" applies here too, so an unknown override does
    // not lead back to g_snd.sideChainDuck.
    return SND_FindVoiceDuck(g_snd.sideChainDuck);
}

SndVolumeGroup *SND_FindGroupById(uint32_t id)
{
    // The result points into the shared constants, so a write through it changes what later
    // lookups read.
    return SND_FindConstant<SndVolumeGroup>(SND_GLOBALS_GROUPS, id);
}

SndCurve *SND_FindCurveById(uint32_t id)
{
    return SND_FindConstant<SndCurve>(SND_GLOBALS_CURVES, id);
}

SndPan *SND_FindPanById(uint32_t id)
{
    return SND_FindConstant<SndPan>(SND_GLOBALS_PANS, id);
}

SndContext *SND_FindContextById(uint32_t typeId)
{
    // Contexts are keyed by their type field, so this yields the first record of that type even if
    // more follow.
    return SND_ConstantAt<SndContext>(SND_GLOBALS_CONTEXTS,
                                      SND_FindConstantIndex<SndContext>(SND_GLOBALS_CONTEXTS, typeId, &SndContext::type));
}

SndMaster *SND_FindMasterById(uint32_t id)
{
    return SND_FindConstant<SndMaster>(SND_GLOBALS_MASTERS, id);
}
