#pragma once
// The emblem editor: an emblem of 32 layers (icon, colour, position, scale, rotation, outline,
// flip) edited through console commands, with a clipboard layer, the recent colours, the upload
// to the file share and a cache of downloaded emblems. Menus drive it; the menu expressions read
// its selection, background and layer icons.
#include <cstdint>

#include "live/live_fileshare.h"

enum : int {
    EMBLEM_LAYER_COUNT = 32,
    EMBLEM_FILTER_COUNT = 4,
    EMBLEM_RECENT_COLORS = 20,
    EMBLEM_CACHE_SIZE = 11,
    EMBLEM_KEYCATCH = 128,
    EMBLEM_MAX_TAGS = 60,
    EMBLEM_METADATA_SIZE = 255,
    EMBLEM_FILE_NAME_SIZE = 256,
    EMBLEM_NAME_SIZE = 22,
    EMBLEM_DESCRIPTION_SIZE = 64,
    EMBLEM_FILESHARE_CATEGORY = 6,
};

enum : int16_t {
    EMBLEM_ICON_EMPTY = -1,
    EMBLEM_ICON_EMPTY_BOX = -2,
};

struct EmblemLayer {
    int16_t icon;
    uint16_t pad;
    float colour[4];
    float position[2];
    float scale[2];
    float rotation;
    uint8_t outline;
    uint8_t flip;
    uint8_t pad2[2];
};
static_assert(sizeof(EmblemLayer) == 44);

struct Emblem {
    EmblemLayer layers[EMBLEM_LAYER_COUNT];
};
static_assert(sizeof(Emblem) == 1408);

struct EmblemCacheEntry {
    alignas(8) uint64_t fileId;
    int32_t lastUse;
    int32_t pad;
    Emblem emblem;
};
static_assert(sizeof(EmblemCacheEntry) == 1424);

enum EmblemRepeat : int {
    EMBLEM_REPEAT_MOVE_UP,
    EMBLEM_REPEAT_MOVE_DOWN,
    EMBLEM_REPEAT_MOVE_LEFT,
    EMBLEM_REPEAT_MOVE_RIGHT,
    EMBLEM_REPEAT_SCALE_UP,
    EMBLEM_REPEAT_SCALE_DOWN,
    EMBLEM_REPEAT_ROTATE_LEFT,
    EMBLEM_REPEAT_ROTATE_RIGHT,
    EMBLEM_REPEAT_COUNT,
};

struct EmblemEditor {
    Emblem emblem;
    int selectedLayer; // -1: none
    EmblemLayer clipboard;
    float recentColors[EMBLEM_RECENT_COLORS][4];
    int recentColorCount;
    float tweakColor[4];
    int16_t backgroundId;
    int scaleMode;
    bool repeat[EMBLEM_REPEAT_COUNT];
    // The upload.
    bool league;
    LiveFileShareSearchTag tags[EMBLEM_MAX_TAGS];
    int tagCount;
    char name[EMBLEM_NAME_SIZE];
    char description[EMBLEM_DESCRIPTION_SIZE];
    char fileName[EMBLEM_FILE_NAME_SIZE];
    uint8_t metadata[EMBLEM_METADATA_SIZE];
    uint64_t uploadedFileId;
    EmblemCacheEntry cache[EMBLEM_CACHE_SIZE];
    int cacheClock;
};
extern EmblemEditor g_emblemEditor;

// Registers the commands and the two dvars (once a process).
void UI_EmblemRegisterCommands();
// Back to the start: nothing selected, every layer and the clipboard empty, no recent colour,
// no background, an empty cache.
void UI_EmblemEditorReset();

// The name and description typed on the keyboard for the emblem's upload (bounded copies).
void UI_Emblem_SetPendingName(const char *text);
void UI_Emblem_SetPendingDescription(const char *text);

// What the menu expressions read.
int UI_EmblemGetSelectedLayer();
int16_t UI_EmblemGetBackgroundId();
// The icon of a layer, -1 for an empty layer or a layer outside 0..31.
int16_t UI_EmblemGetLayerIcon(int layer);

// Layer values kept in their ranges: position in [-1, 1], scale in [-6, 6], rotation in [0, 360).
void UI_EmblemClampLayer(EmblemLayer *layer);
// Whether an icon id may stand in a layer: an icon of the bound set, or an empty layer or box.
bool UI_EmblemIsIconAllowed(int icon);

// A downloaded emblem (1,408 bytes) into the cache, checked first: icons allowed, every value
// finite, positions, scales and rotations clamped. False (and nothing stored) when refused.
bool UI_EmblemCacheStore(uint64_t fileId, const uint8_t *data, int size);
const Emblem *UI_EmblemCacheFind(uint64_t fileId);

// The editor's continuous input for a frame of the primary local client while it edits.
void UI_EmblemUpdateInput(int localClientNum);
// The response to a stick or trigger magnitude: 0 below 0.2, 0.1 up to 0.5, then (m - 0.45) x 2.
float UI_EmblemInputCurve(float magnitude);

// Uploads the emblem of controller 0 to the file-share slot (league when asked).
void UI_EmblemUploadToSlot(int slot, bool league);
// Whether this executable carries "emblemSetOpacity".
bool UI_EmblemHasOpacityCommand();
