#pragma once
// Effect definitions by name: from the asset database with fast files, else read from
// "fx/<name>.efx", converted and kept in a table of 512 names. Every failure gives a copy of the
// default effect "misc/missing_fx" under the asked name, so a caller always gets a definition.
#include <cstdint>

struct FxEditorEffectDef;
struct FxEffectDef;

enum : int {
    FX_LOAD_TABLE_SIZE = 512,
};

enum : uint8_t {
    FX_LOAD_STATE_EMPTY = 0,
    FX_LOAD_STATE_LOADING = 1,
    FX_LOAD_STATE_LOADED = 2,
};

struct FxLoadGlobals {
    FxEffectDef *defaultEffect;
    FxEffectDef *effectDefs[FX_LOAD_TABLE_SIZE]; // open addressing by FX_HashName
    uint8_t loadState[FX_LOAD_TABLE_SIZE];
};

extern FxLoadGlobals fx_load;

// Never null.
FxEffectDef *FX_Register(const char *name);
void FX_RegisterDefaultEffect();
// Empties the table of loose-file effects (their memory goes with the hunk).
void FX_ClearLooseFileTable();
// Around the asset registry's archive of overridden assets. The effects system keeps no copy of a
// definition that the archive would have to save or restore, so both do nothing.
void FX_ArchiveAssets();
void FX_UnarchiveAssets();

// The slot a name's search starts at.
int FX_HashName(const char *name);

// Reads and parses "fx/<name>.efx" into the record.
bool FX_LoadEditorEffect(const char *name, FxEditorEffectDef *editorEffect);
// The text parser proper; path names the file in parse errors.
bool FX_ParseEffectFile(const char *buffer, const char *path, FxEditorEffectDef *editorEffect);
