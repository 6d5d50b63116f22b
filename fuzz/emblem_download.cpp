// A downloaded emblem as the file share hands it over: checked into the editor's cache, loaded
// into the editor and edited by the editor's commands, every layer checked after each command.
// The input's first part is the file, the others are command lines.
#include "fuzz_harness.h"

#include <cmath>
#include <cstring>
#include <string>

#include "bgame/bg_emblems.h"
#include "database/db_assettypes.h"
#include "qcommon/cmd.h"
#include "ui/ui_emblem_editor.h"

namespace {

// Static storage leaves these eight entries zeroed. Fuzz_Init hands them to the editor through
// s_set, so the array size and iconCount have to change together.
EmblemIcon s_icons[8];
EmblemSet s_set;

// The seeds' command parts start with the bytes 1, 3, 13 and 21, which fit the positions of
// emblemMove, emblemRotate, emblemDelete and emblemDump here. A name added at the end leaves those
// positions alone.
const char *const kCommands[] = {
    "emblemSelect", "emblemMove", "emblemScale", "emblemRotate", "emblemSetPosition", "emblemIcon",
    "emblemSetSelectedLayerIconId", "emblemPalette", "emblemSetOpacity", "emblemMoveLayer",
    "emblemMoveLayerRelative", "emblemCopy", "emblemDuplicate", "emblemDelete", "emblemCopyLayer",
    "emblemPasteLayer", "emblemSetLayerColorFromSwatch", "emblemSetRecentColorRGBA", "emblemSetSelectedRecentColor",
    "emblemSetAsDefault", "emblemSetFromDefault", "emblemDump", "emblemClearAll", "emblemLoadFromFile",
    "emblemSetLeagueIdentity",
};

void CheckLayers()
{
    for (int i = 0; i < EMBLEM_LAYER_COUNT; ++i) {
        const EmblemLayer &l = g_emblemEditor.emblem.layers[i];
        if (!UI_EmblemIsIconAllowed(l.icon))
            __builtin_trap();
        for (int a = 0; a < 2; ++a) {
            // The ranges are tested in the negated form so that NaN traps too: a comparison with
            // NaN is false, and a test such as position < -1 || position > 1 would let it pass.
            if (!(l.position[a] >= -1.0f && l.position[a] <= 1.0f) || !(l.scale[a] >= -6.0f && l.scale[a] <= 6.0f))
                __builtin_trap();
        }
        // The range is half open: 0 passes and 360 traps, so a full turn has to be stored as 0.
        if (!(l.rotation >= 0.0f && l.rotation < 360.0f))
            __builtin_trap();
        for (float c : l.colour) {
            if (!std::isfinite(c))
                __builtin_trap();
        }
    }
    const int s = g_emblemEditor.selectedLayer;
    if (s < -1 || s >= EMBLEM_LAYER_COUNT)
        __builtin_trap();
}

} // namespace

void Fuzz_Init()
{
    UI_EmblemRegisterCommands();
    s_set.iconCount = 8;
    s_set.icons = s_icons;
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    // Bound again for each input, because a full run ends by setting it to null.
    BG_EmblemsSetEmblemSet(&s_set);
    UI_EmblemEditorReset();
    const std::vector<FuzzBytes> parts = Fuzz_Split(data, size);
    if (parts.empty())
        return;
    // The id stored here and the argument of emblemLoadFromFile must both be 1. A refused file is
    // not loaded, and the commands then edit the freshly reset emblem.
    if (UI_EmblemCacheStore(1, parts[0].data(), static_cast<int>(parts[0].size())))
        Cmd_ExecuteLineNoItem(0, 0, "emblemLoadFromFile 1");
    CheckLayers();
    // Part 0 was the file, so at most 63 commands run, which bounds the time one input takes.
    for (size_t i = 1; i < parts.size() && i < 64; ++i) {
        const std::string line = Fuzz_CommandLine(kCommands, sizeof(kCommands) / sizeof(kCommands[0]), parts[i]);
        Cmd_ExecuteLineNoItem(0, 0, line.c_str());
        CheckLayers();
    }
    BG_EmblemsSetEmblemSet(nullptr);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    Emblem emblem;
    std::memset(&emblem, 0, sizeof(emblem));
    for (EmblemLayer &layer : emblem.layers)
        layer.icon = -1;
    emblem.layers[0] = {3, 0, {1, 0.5f, 0, 1}, {0.2f, -0.4f}, {1, 1}, 45, 1, 0, {}};
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&emblem);
    return {Fuzz_Join({FuzzBytes(bytes, bytes + sizeof(emblem)), Fuzz_Bytes("\x01" "0 5 0"),
                       Fuzz_Bytes("\x03" "-30"), Fuzz_Bytes("\x0d"), Fuzz_Bytes("\x15")})};
}
