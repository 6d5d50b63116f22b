#include "EffectsCore/fx_load.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "EffectsCore/fx_convert.h"
#include "EffectsCore/fx_editor.h"
#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_update.h"
#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

FxLoadGlobals fx_load;

namespace {

constexpr char kDefaultEffectName[] = "misc/missing_fx";
constexpr int kEffectPathSize = 64;
// Effects built from files stay in the hunk's file-data table while their hunk memory lives: a
// client game started again on the same map (a film, a reconnect) finds them there instead of
// building them anew on the hunk each time.
constexpr int FILE_DATA_KIND_EFFECT = 42;

// The name each loading slot is being loaded under (the editor record's copy), so that an effect
// that names itself meets its own slot.
const char *s_loadingName[FX_LOAD_TABLE_SIZE];

void *FX_Alloc(int size)
{
    return Hunk_AllocAlign(size, 4, "FX_Alloc", TRACK_FX);
}

template <class T> T *FX_Relocate(T *pointer, ptrdiff_t shift)
{
    return pointer ? reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(pointer) + shift) : nullptr;
}

FxEffectDef *FX_CopyDefaultEffect(const char *name);

// A slot is left empty again when its load raises, so the table never keeps a slot loading for
// a load that has ended.
struct FxLoadingSlot {
    explicit FxLoadingSlot(int slot) : m_slot(slot) { fx_load.loadState[slot] = FX_LOAD_STATE_LOADING; }
    ~FxLoadingSlot()
    {
        s_loadingName[m_slot] = nullptr;
        if (fx_load.loadState[m_slot] == FX_LOAD_STATE_LOADING)
            fx_load.loadState[m_slot] = FX_LOAD_STATE_EMPTY;
    }
    FxLoadingSlot(const FxLoadingSlot &) = delete;
    FxLoadingSlot &operator=(const FxLoadingSlot &) = delete;

    int m_slot;
};

// Parses and converts the file of name; any failure gives the default effect's copy.
FxEffectDef *FX_LoadEffect(int slot, const char *name)
{
    auto editorEffect = std::make_unique<FxEditorEffectDef>();
    if (strlen(name) < sizeof(editorEffect->name)) {
        I_strlcpy(editorEffect->name, name, sizeof(editorEffect->name));
        s_loadingName[slot] = editorEffect->name;
    }
    if (FX_LoadEditorEffect(name, editorEffect.get())) {
        FxEffectDef *def = FX_ConvertEffect(editorEffect.get(), FX_Alloc);
        if (def)
            return def;
    }
    s_loadingName[slot] = nullptr;
    editorEffect.reset();
    return FX_CopyDefaultEffect(name);
}

FxEffectDef *FX_LoadIntoSlot(int slot, const char *name)
{
    FxLoadingSlot loading(slot);
    FxEffectDef *def = static_cast<FxEffectDef *>(Hunk_FindDataForFile(FILE_DATA_KIND_EFFECT, name));
    if (!def) {
        def = FX_LoadEffect(slot, name);
        Hunk_SetDataForFile(FILE_DATA_KIND_EFFECT, name, def, FX_Alloc);
    }
    fx_load.effectDefs[slot] = def;
    fx_load.loadState[slot] = FX_LOAD_STATE_LOADED;
    return def;
}

FxEffectDef *FX_RegisterLoose(const char *name)
{
    int slot = FX_HashName(name);
    for (int probe = 0; probe < FX_LOAD_TABLE_SIZE; ++probe, slot = (slot + 1) & (FX_LOAD_TABLE_SIZE - 1)) {
        if (fx_load.loadState[slot] == FX_LOAD_STATE_LOADING) {
            // An effect that names itself, directly or through others, gets the default effect
            // there rather than a second load of itself.
            if (s_loadingName[slot] && !I_stricmp(s_loadingName[slot], name))
                return FX_CopyDefaultEffect(name);
            continue;
        }
        FxEffectDef *def = fx_load.effectDefs[slot];
        if (!def)
            return FX_LoadIntoSlot(slot, name);
        if (!I_stricmp(def->name, name))
            return def;
    }
    Com_PrintError(CON_CHANNEL_FX, "ERROR: no room for effect '%s': all %i effect slots are taken\n", name,
                   FX_LOAD_TABLE_SIZE);
    return FX_CopyDefaultEffect(name);
}

// The default effect under name: its block copied with the new name at the end, the element
// array and the looping and one-shot samples moved with it. What else it points at stays in the
// default effect's block.
FxEffectDef *FX_CopyDefaultEffect(const char *name)
{
    if (!fx_load.defaultEffect) {
        // Outside data cannot end the process: the drop ends the load that needed it.
        if (!I_stricmp(name, kDefaultEffectName))
            Com_Error(ERR_DROP, "\x15" "Couldn't load default effect");
        FX_RegisterDefaultEffect();
    }
    const FxEffectDef *source = fx_load.defaultEffect;
    ASSERT(!I_stricmp(source->name, kDefaultEffectName));
    const int sourceNameSize = static_cast<int>(strlen(source->name)) + 1;
    const int nameSize = static_cast<int>(strlen(name)) + 1;
    const int bodySize = source->totalSize - sourceNameSize;
    const int size = bodySize + nameSize;

    uint8_t *block = static_cast<uint8_t *>(FX_Alloc(size));
    memcpy(block, source, static_cast<size_t>(bodySize));
    char *copyName = reinterpret_cast<char *>(block + bodySize);
    memcpy(copyName, name, static_cast<size_t>(nameSize));

    FxEffectDef *copy = reinterpret_cast<FxEffectDef *>(block);
    const ptrdiff_t shift = block - reinterpret_cast<const uint8_t *>(source);
    copy->name = copyName;
    copy->totalSize = size;
    copy->elemDefs = FX_Relocate(copy->elemDefs, shift);
    const int movedCount = copy->elemDefCountLooping + copy->elemDefCountOneShot;
    for (int i = 0; i < movedCount; ++i) {
        FxElemDef *elem = &copy->elemDefs[i];
        elem->velSamples = FX_Relocate(elem->velSamples, shift);
        elem->visSamples = FX_Relocate(elem->visSamples, shift);
    }
    return copy;
}

// Nested effects each open a parse session; past the sessions left the load fails instead. The
// last session is kept for the default effect, which the failure then needs.
bool FX_ParseSessionAvailable(const char *name)
{
    const ParseContext *context = Com_GetParseContext();
    const int sessionsLeft = context ? MAX_PARSE_INFO - 1 - context->parseInfoNum : MAX_PARSE_INFO;
    if (sessionsLeft > 1 || (sessionsLeft == 1 && !I_stricmp(name, kDefaultEffectName)))
        return true;
    Com_PrintError(CON_CHANNEL_FX, "ERROR: effect '%s' names effects nested too deeply\n", name);
    return false;
}

} // namespace

int FX_HashName(const char *name)
{
    int hash = 0;
    for (int i = 0; name[i]; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
        hash += (i + 119) * static_cast<signed char>(c);
    }
    return hash & (FX_LOAD_TABLE_SIZE - 1);
}

FxEffectDef *FX_Register(const char *name)
{
    if (IsFastFileLoad())
        return DB_FindXAssetHeader(ASSET_TYPE_FX, name, true, -1).fx;
    return FX_RegisterLoose(name);
}

void FX_RegisterDefaultEffect()
{
    fx_load.defaultEffect = FX_Register(kDefaultEffectName);
}

void FX_ClearLooseFileTable()
{
    memset(&fx_load, 0, sizeof(fx_load));
    memset(s_loadingName, 0, sizeof(s_loadingName));
}

bool FX_LoadEditorEffect(const char *name, FxEditorEffectDef *editorEffect)
{
    if (strlen(name) >= sizeof(editorEffect->name))
        return false;
    // A path cut to fit would name another file: such a name is not found.
    char path[kEffectPathSize];
    const int pathLength = snprintf(path, sizeof(path), "fx/%s.efx", name);
    void *file = nullptr;
    if (pathLength >= kEffectPathSize || FS_ReadFile(path, &file) < 0) {
        Com_PrintError(CON_CHANNEL_FX, "ERROR: effect '%s' not found\n",
                       pathLength >= kEffectPathSize ? va("fx/%s.efx", name) : path);
        return false;
    }
    // The file's temporary memory is left to the error recovery when the parse raises, as it
    // clears all of it.
    bool parsed = false;
    if (FX_ParseSessionAvailable(name)) {
        I_strlcpy(editorEffect->name, name, sizeof(editorEffect->name));
        parsed = FX_ParseEffectFile(static_cast<const char *>(file), path, editorEffect);
    }
    FS_FreeFile(file);
    return parsed;
}

void FX_ArchiveAssets()
{
    FX_BeginArchive();
}

void FX_UnarchiveAssets()
{
    FX_EndArchive();
}
