/*
 * Edits one emblem held in g_emblemEditor through console commands. Each handler reads its
 * arguments as text, finds the selected or an indexed layer, and changes it in place; the handlers
 * that move, scale or turn a layer end in UI_EmblemClampLayer to keep its values in range. The
 * commands are rows of kCommands, which UI_EmblemRegisterCommands hands to the command system. The
 * editor is reset during static initialisation, so "nothing selected" and empty layers hold before
 * any command runs. Whole emblems also come in from the download cache and pass to and from the
 * default emblems as composite layers.
 */
#include "ui/ui_emblem_editor.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_emblems.h"
#include "client/cl_emblem.h"
#include "client/cl_keyevents.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "live/live_friends.h"
#include "client_mp/party_client.h"

EmblemEditor g_emblemEditor;

namespace {

// Null when nothing is selected, so each handler tests the result before it touches a layer. The
// index is checked here again, so a stray selectedLayer can't reach outside the array.
EmblemLayer *Selected()
{
    const int s = g_emblemEditor.selectedLayer;
    return s >= 0 && s < EMBLEM_LAYER_COUNT ? &g_emblemEditor.emblem.layers[s] : nullptr;
}

// Unlike Selected, this never gives null: an index outside the emblem goes to the nearest end, so
// 40 names layer 31 and -3 names layer 0.
EmblemLayer *Layer(int index)
{
    return &g_emblemEditor.emblem.layers[std::clamp(index, 0, EMBLEM_LAYER_COUNT - 1)];
}

// atoi gives 0 for text that isn't a number, so a mistyped index means layer or icon 0 rather than
// an error.
int ArgInt(int index)
{
    return std::atoi(Cmd_Argv(index));
}

// A float argument; console text may spell out values no layer can hold, so only finite ones.
bool ArgFloat(int index, float *out)
{
    // atof also accepts "inf" and "nan". A NaN would pass straight through the std::clamp calls in
    // UI_EmblemClampLayer, since its comparisons are all false, and stay in the layer.
    const float value = static_cast<float>(std::atof(Cmd_Argv(index)));
    if (!std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// Fills out as it goes, so a failure at the third number leaves the first two written. Callers
// therefore read into a local array and change the layer only after the whole set has parsed.
bool ArgFloats(int first, int count, float *out)
{
    for (int i = 0; i < count; ++i) {
        if (!ArgFloat(first + i, &out[i]))
            return false;
    }
    return true;
}

// File ids take the full 64 bits, which atoi can't hold. Text without digits gives 0.
uint64_t ArgFileId(int index)
{
    return std::strtoull(Cmd_Argv(index), nullptr, 10);
}

// The empty layer (-1) and the empty box (-2) are no icons of the set and have no tint, so for
// them the layer keeps its colour.
void SetIconDefaultColour(EmblemLayer *layer)
{
    if (BG_EmblemsIsEmblemSetBound() && layer->icon >= 0)
        BG_EmblemsGetIconTint(layer->icon, layer->colour);
}

// ---- layers ----

void Emblem_Select_f()
{
    // An index outside 0..31 clears the selection, so "emblemSelect -1" is the way to deselect.
    const int n = ArgInt(1);
    g_emblemEditor.selectedLayer = n >= 0 && n < EMBLEM_LAYER_COUNT ? n : -1;
}

void Emblem_Reset_f()
{
    if (EmblemLayer *layer = Selected())
        CL_EmblemResetLayer(layer);
}

// Empties the layers, the clipboard and the recent colours, but keeps the selection, the
// background and the upload texts; UI_EmblemEditorReset is the one that drops those too.
void Emblem_ClearAll_f()
{
    for (EmblemLayer &layer : g_emblemEditor.emblem.layers)
        CL_EmblemClearLayer(&layer);
    CL_EmblemClearLayer(&g_emblemEditor.clipboard);
    for (float *colour : g_emblemEditor.recentColors)
        CL_EmblemResetColor(colour);
    g_emblemEditor.recentColorCount = 0;
}

void Emblem_ClearClipboard_f()
{
    CL_EmblemClearLayer(&g_emblemEditor.clipboard);
}

void Emblem_Clear_f()
{
    if (EmblemLayer *layer = Selected())
        CL_EmblemClearLayer(layer);
}

// The Selected test is there for the index: it ensures that the number passed on lies in 0..31.
void Emblem_Delete_f()
{
    if (Selected())
        Emblem_RemoveLayer(g_emblemEditor.emblem.layers, g_emblemEditor.selectedLayer, EMBLEM_LAYER_COUNT);
}

void Emblem_Rotate_f()
{
    EmblemLayer *layer = Selected();
    float degrees;
    if (!layer || !ArgFloat(1, &degrees))
        return;
    // The argument is a turn relative to the present angle: 350 plus 20 is 370, which the clamp
    // brings back to 10.
    layer->rotation += degrees;
    UI_EmblemClampLayer(layer);
}

void Emblem_ToggleFlip_f()
{
    if (EmblemLayer *layer = Selected())
        layer->flip = layer->flip ? 0 : 1;
}

void Emblem_Flip_f()
{
    if (EmblemLayer *layer = Selected())
        layer->flip = ArgInt(1) > 0 ? 1 : 0;
}

// Adds the two arguments to a pair of the selected layer's values, then clamps.
void AddPair(float *(*pair)(EmblemLayer *))
{
    EmblemLayer *layer = Selected();
    float delta[2];
    if (!layer || !ArgFloats(1, 2, delta))
        return;
    float *values = pair(layer);
    values[0] += delta[0];
    values[1] += delta[1];
    UI_EmblemClampLayer(layer);
}

// The lambda captures nothing, so it converts to the plain function pointer AddPair takes; it
// picks which pair of the layer is changed. With x at 0.9, "emblemMove 0.3 0" gives 1.2, clamped
// to 1.
void Emblem_Move_f()
{
    AddPair([](EmblemLayer *layer) { return layer->position; });
}

void Emblem_Scale_f()
{
    AddPair([](EmblemLayer *layer) { return layer->scale; });
}

// Sets the position outright, where Emblem_Move_f adds to it.
void Emblem_SetPosition_f()
{
    EmblemLayer *layer = Selected();
    float position[2];
    if (!layer || !ArgFloats(1, 2, position))
        return;
    layer->position[0] = position[0];
    layer->position[1] = position[1];
    UI_EmblemClampLayer(layer);
}

void Emblem_Icon_f()
{
    EmblemLayer *layer = Selected();
    const int icon = ArgInt(1);
    // The check sees the full int, before the cast to int16_t below; otherwise a number such as
    // 65541 would wrap to 5 and pass as that icon.
    if (!layer || !UI_EmblemIsIconAllowed(icon))
        return;
    // A layer with a zero scale on either axis would show nothing, so it is reset first. The icon
    // must be written after the reset, which works on the whole layer.
    if (layer->scale[0] == 0.0f || layer->scale[1] == 0.0f)
        CL_EmblemResetLayer(layer);
    layer->icon = static_cast<int16_t>(icon);
    SetIconDefaultColour(layer);
}

// Differs from Emblem_Icon_f in what it keeps: swapping the icon of a layer in use leaves its
// colour and placement, and only a layer that was empty is reset and given the icon's tint.
void Emblem_SetSelectedLayerIconId_f()
{
    EmblemLayer *layer = Selected();
    const int icon = ArgInt(1);
    if (!layer || !UI_EmblemIsIconAllowed(icon))
        return;
    // Has to be read before the icon is overwritten, as it also decides the tint below. Only -1
    // counts as empty; a layer holding the empty box (-2) keeps its colour.
    const bool wasEmpty = layer->icon == EMBLEM_ICON_EMPTY;
    if (wasEmpty)
        CL_EmblemResetLayer(layer);
    layer->icon = static_cast<int16_t>(icon);
    if (wasEmpty)
        SetIconDefaultColour(layer);
}

void Emblem_SetEmptyBoxIconId_f()
{
    if (EmblemLayer *layer = Selected())
        layer->icon = EMBLEM_ICON_EMPTY_BOX;
}

void Emblem_Palette_f()
{
    EmblemLayer *layer = Selected();
    float colour[4];
    if (layer && ArgFloats(1, 4, colour))
        std::memcpy(layer->colour, colour, sizeof(colour));
}

// Three floats are copied, 12 bytes, so the fourth component, the opacity, stays as it was.
void Emblem_SetLayerColorRGB_f()
{
    EmblemLayer *layer = Selected();
    float colour[3];
    if (layer && ArgFloats(1, 3, colour))
        std::memcpy(layer->colour, colour, sizeof(colour));
}

void Emblem_Outline_f()
{
    if (EmblemLayer *layer = Selected())
        layer->outline = ArgInt(1) > 0 ? 1 : 0;
}

void Emblem_ToggleOutline_f()
{
    if (EmblemLayer *layer = Selected())
        layer->outline = layer->outline ? 0 : 1;
}

// Moves the selected layer to the index, shifting the layers between toward its old place.
void MoveSelectedLayer(int target)
{
    if (!Selected())
        return;
    const int from = g_emblemEditor.selectedLayer;
    // The target is clamped, so a move past either end stops at layer 0 or 31 instead of being
    // refused.
    const int to = std::clamp(target, 0, EMBLEM_LAYER_COUNT - 1);
    EmblemLayer *layers = g_emblemEditor.emblem.layers;
    // The copy is taken first because the shift overwrites the layer's old place. Moving 1 to 3
    // puts old 2 and 3 into 1 and 2, then the saved layer into 3; the selection follows it.
    const EmblemLayer saved = layers[from];
    if (to > from)
        std::memmove(&layers[from], &layers[from + 1], sizeof(EmblemLayer) * (to - from));
    else if (to < from)
        std::memmove(&layers[to + 1], &layers[to], sizeof(EmblemLayer) * (from - to));
    layers[to] = saved;
    g_emblemEditor.selectedLayer = to;
}

void Emblem_MoveLayer_f()
{
    MoveSelectedLayer(ArgInt(1));
}

// With nothing selected the sum is meaningless, but MoveSelectedLayer returns before it uses the
// target.
void Emblem_MoveLayerRelative_f()
{
    MoveSelectedLayer(g_emblemEditor.selectedLayer + ArgInt(1));
}

void Emblem_Copy_f()
{
    if (EmblemLayer *layer = Selected())
        *layer = *Layer(ArgInt(1));
}

// Puts a copy next to the selected layer by using up the first empty layer among the purchased
// ones. The layers between that hole and the selection shift by one, and the others stay in place.
// Does nothing when there is no hole.
void Emblem_Duplicate_f()
{
    if (!Selected())
        return;
    // Clamped so that the scan below can't run past the 32 layers or start from a negative count.
    const int purchased = std::clamp(BG_EmblemsGetPurchasedLayerCount(0), 0, static_cast<int>(EMBLEM_LAYER_COUNT));
    EmblemLayer *layers = g_emblemEditor.emblem.layers;
    int hole = -1;
    int empty = 0;
    for (int i = 0; i < purchased; ++i) {
        if (layers[i].icon == EMBLEM_ICON_EMPTY) {
            hole = hole < 0 ? i : hole;
            ++empty;
        }
    }
    const int s = g_emblemEditor.selectedLayer;
    // An empty selection would duplicate into itself.
    if (empty == 0 || empty == purchased || hole == s)
        return;
    // The hole lies below, so layers move down. With the hole at 1 and the selection at 3, old 2
    // and 3 go to 1 and 2 while 3 keeps its content: the pair is now 2 and 3, and the selection
    // becomes 2.
    if (hole < s) {
        std::memmove(&layers[hole], &layers[hole + 1], sizeof(EmblemLayer) * (s - hole));
        g_emblemEditor.selectedLayer = s - 1;
    } else {
        // The hole lies above, so layers move up. With the selection at 1 and the hole at 4, old
        // 1, 2 and 3 go to 2, 3 and 4; layer 1 keeps its content and stays selected, with the copy
        // at 2.
        std::memmove(&layers[s + 1], &layers[s], sizeof(EmblemLayer) * (hole - s));
    }
}

void Emblem_CopyLayer_f()
{
    g_emblemEditor.clipboard = *Layer(ArgInt(1));
}

void Emblem_PasteLayer_f()
{
    *Layer(ArgInt(1)) = g_emblemEditor.clipboard;
}

// ---- colours ----

void Emblem_RevertColorChanges_f()
{
    // Goes back to the newest recent colour, opacity included, so the result depends on what
    // emblemSetRecentColorRGBA stored last.
    if (EmblemLayer *layer = Selected())
        std::memcpy(layer->colour, g_emblemEditor.recentColors[0], sizeof(layer->colour));
}

void Emblem_SetLayerColorFromSwatch_f()
{
    EmblemLayer *layer = Selected();
    const int row = ArgInt(1), column = ArgInt(2), rows = ArgInt(3), columns = ArgInt(4);
    // Indices outside the menu's grid or the palette name no swatch.
    if (!layer || row < 0 || column < 0 || row >= rows || column >= columns || row >= EMBLEM_PALETTE_ROWS ||
        column >= EMBLEM_PALETTE_COLUMNS)
        return;
    uint8_t bytes[4];
    std::memcpy(bytes, BG_EmblemsGetPaletteEntry(row, column), sizeof(bytes));
    // Bytes become fractions, 255 to 1.0 and 51 to 0.2. The loop stops at three, so the layer
    // keeps its opacity.
    for (int i = 0; i < 3; ++i)
        layer->colour[i] = static_cast<float>(bytes[i]) / 255.0f;
}

void Emblem_SetRecentColorRGBA_f()
{
    float colour[4];
    // Only the newest entry is compared, so setting the same colour twice running adds nothing,
    // while a colour further back in the list is stored again at the front.
    if (!ArgFloats(1, 4, colour) || std::memcmp(colour, g_emblemEditor.recentColors[0], sizeof(colour)) == 0)
        return;
    // Entries 0..18 move to 1..19 and the oldest drops out. The ranges overlap, hence memmove.
    std::memmove(g_emblemEditor.recentColors[1], g_emblemEditor.recentColors[0],
                 sizeof(g_emblemEditor.recentColors[0]) * (EMBLEM_RECENT_COLORS - 1));
    std::memcpy(g_emblemEditor.recentColors[0], colour, sizeof(colour));
    g_emblemEditor.recentColorCount = std::min(g_emblemEditor.recentColorCount + 1, static_cast<int>(EMBLEM_RECENT_COLORS));
}

void Emblem_SetSelectedRecentColor_f()
{
    EmblemLayer *layer = Selected();
    // The index is tested against the 20 slots, not recentColorCount; a slot not yet used gives
    // the colour CL_EmblemResetColor put there.
    const int n = ArgInt(1);
    if (layer && n >= 0 && n < EMBLEM_RECENT_COLORS)
        std::memcpy(layer->colour, g_emblemEditor.recentColors[n], sizeof(layer->colour));
}

void Emblem_SetRGBTweakedColor_f()
{
    if (const EmblemLayer *layer = Selected()) {
        // Takes the colour but not the layer's opacity: the tweak colour is made fully opaque.
        std::memcpy(g_emblemEditor.tweakColor, layer->colour, sizeof(float) * 3);
        g_emblemEditor.tweakColor[3] = 1.0f;
    }
}

void AddOpacity(float delta)
{
    if (EmblemLayer *layer = Selected())
        layer->colour[3] = std::clamp(layer->colour[3] + delta, 0.0f, 1.0f);
}

void Emblem_IncreaseOpacity_f()
{
    AddOpacity(0.01f);
}

void Emblem_DecreaseOpacity_f()
{
    AddOpacity(-0.01f);
}

void Emblem_SetOpacity_f()
{
    EmblemLayer *layer = Selected();
    float alpha;
    if (layer && ArgFloat(1, &alpha))
        layer->colour[3] = std::clamp(alpha, 0.0f, 1.0f);
}

// ---- editing state ----

void Emblem_BeginEdit_f()
{
    Key_AddCatcher(0, EMBLEM_KEYCATCH);
}

void Emblem_EndEdit_f()
{
    // Passes the complement of the bit that Emblem_BeginEdit_f added, not the bit itself.
    Key_RemoveCatcher(0, ~static_cast<uint32_t>(EMBLEM_KEYCATCH));
}

// Bound to several names in kCommands, so scripts that use them, such as the text Emblem_Dump_f
// prints, find a command that does nothing.
void Emblem_Nothing_f() {}

void Emblem_SelectBackground_f()
{
    g_emblemEditor.backgroundId = static_cast<int16_t>(ArgInt(1));
}

void Emblem_SetScaleMode_f()
{
    g_emblemEditor.scaleMode = ArgInt(1);
}

// A command handler takes no parameters, so each direction gets its own instance. An instance only
// switches its flag on; Emblem_RepeatButtonsLoseFocus_f clears all of them together.
template <EmblemRepeat R> void Emblem_Repeat_f()
{
    g_emblemEditor.repeat[R] = true;
}

void Emblem_RepeatButtonsLoseFocus_f()
{
    std::memset(g_emblemEditor.repeat, 0, sizeof(g_emblemEditor.repeat));
}

void Emblem_ShowFileID_f()
{
    Com_Printf(CON_CHANNEL_SYSTEM, "Emblem fileID: %" PRIu64 "\n", g_emblemEditor.uploadedFileId);
}

// Prints the emblem as console commands, starting from a cleared one and leaving out empty layers.
// emblemPalette has to come after emblemIcon, since choosing an icon can replace the colour with
// the icon's tint.
void Emblem_Dump_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n// EMBLEM BEGIN\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "emblemClearAll;\n");
    for (int i = 0; i < EMBLEM_LAYER_COUNT; ++i) {
        const EmblemLayer &l = g_emblemEditor.emblem.layers[i];
        if (l.icon == EMBLEM_ICON_EMPTY)
            continue;
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "emblemSelect %d; emblemIcon %d; emblemPalette %f %f %f %f; emblemMove %f %f; emblemScale %f %f; "
                   "emblemRotate %f; emblemFlip %d; emblemOutline %d;\n",
                   i, l.icon, l.colour[0], l.colour[1], l.colour[2], l.colour[3], l.position[0], l.position[1],
                   l.scale[0], l.scale[1], l.rotation, l.flip, l.outline);
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "emblemSetProfile;\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "// EMBLEM END\n\n");
}

// ---- default emblems ----

void ToComposite(const EmblemLayer &from, CompositeEmblemLayer *to)
{
    // Zeroes whatever the assignments below don't set. The layer's colour is not carried over.
    std::memset(to, 0, sizeof(*to));
    to->iconIndex = from.icon;
    std::memcpy(to->position, from.position, sizeof(to->position));
    std::memcpy(to->scale, from.scale, sizeof(to->scale));
    to->angle = from.rotation;
    to->flip = from.flip;
    to->outline = from.outline;
}

// Clearing first gives a value to what the composite layer doesn't supply here, the colour among
// it. Flags become exactly 0 or 1, and the clamp brings the placement into the editor's ranges.
void FromComposite(const CompositeEmblemLayer &from, EmblemLayer *to)
{
    CL_EmblemClearLayer(to);
    to->icon = from.iconIndex;
    std::memcpy(to->position, from.position, sizeof(to->position));
    std::memcpy(to->scale, from.scale, sizeof(to->scale));
    to->rotation = from.angle;
    to->flip = from.flip ? 1 : 0;
    to->outline = from.outline ? 1 : 0;
    UI_EmblemClampLayer(to);
}

void Emblem_ClearDefaults_f()
{
    BG_EmblemsClearDefaultEmblems();
}

void Emblem_SetAsDefault_f()
{
    const int minLevel = ArgInt(1), maxLevel = ArgInt(2);
    // Equal levels are accepted, so 5 5 covers a single level, while 10 5 is refused.
    if (minLevel < 0 || maxLevel < minLevel)
        return;
    CompositeEmblemLayer layers[EMBLEM_LAYER_COUNT];
    for (int i = 0; i < EMBLEM_LAYER_COUNT; ++i)
        ToComposite(g_emblemEditor.emblem.layers[i], &layers[i]);
    BG_EmblemsAddDefaultEmblem(minLevel, maxLevel, layers, EMBLEM_LAYER_COUNT);
}

// Replaces all 32 layers; the selection and the clipboard stay.
void Emblem_SetFromDefault_f()
{
    CompositeEmblemLayer layers[EMBLEM_LAYER_COUNT];
    BG_EmblemsGetDefaultEmblem(ArgInt(1), layers, EMBLEM_LAYER_COUNT);
    for (int i = 0; i < EMBLEM_LAYER_COUNT; ++i)
        FromComposite(layers[i], &g_emblemEditor.emblem.layers[i]);
}

// ---- uploads and the cache ----

void Emblem_ClearUploadInfo_f()
{
    g_emblemEditor.name[0] = 0;
    g_emblemEditor.description[0] = 0;
    g_emblemEditor.fileName[0] = 0;
    // A zero count is enough to drop the tags; the array itself isn't wiped.
    g_emblemEditor.tagCount = 0;
}

void Emblem_UploadToSlot_f()
{
    // The count includes the command's own name, so both the slot and the league flag must be
    // given.
    if (Cmd_Argc() != 3)
        return;
    UI_EmblemUploadToSlot(ArgInt(1), ArgInt(2) != 0);
}

void Emblem_LoadFromFile_f()
{
    // An id that isn't in the cache leaves the emblem being edited untouched. Otherwise the whole
    // emblem is copied, so later edits don't alter the cached one.
    if (const Emblem *emblem = UI_EmblemCacheFind(ArgFileId(1)))
        g_emblemEditor.emblem = *emblem;
}

void Emblem_SetIdentity_f()
{
    UI_EmblemCacheFind(ArgFileId(1));
}

void Emblem_SetLeagueIdentity_f()
{
    const Emblem *emblem = UI_EmblemCacheFind(ArgFileId(1));
    if (!emblem)
        return;
    // The team id is optional and read as 0 when left out. Both calls below get the same id.
    const uint64_t teamId = Cmd_Argc() > 2 ? ArgFileId(2) : 0;
    Live_SetLeagueTeamEmblem(emblem, teamId);
    Party_UpdateLeagueTeamEmblem(0, teamId);
}

struct EmblemCommand {
    const char *name;
    xcommand_t handler;
};

// Two names may share a handler: emblemRevertLayerChanges is a paste, so it restores whatever
// emblemCopyLayer last put on the clipboard.
const EmblemCommand kCommands[] = {
    {"emblemSelect", Emblem_Select_f},
    {"emblemReset", Emblem_Reset_f},
    {"emblemClearAll", Emblem_ClearAll_f},
    {"emblemClearClipboard", Emblem_ClearClipboard_f},
    {"emblemClear", Emblem_Clear_f},
    {"emblemDelete", Emblem_Delete_f},
    {"emblemRotate", Emblem_Rotate_f},
    {"emblemToggleFlip", Emblem_ToggleFlip_f},
    {"emblemFlip", Emblem_Flip_f},
    {"emblemMove", Emblem_Move_f},
    {"emblemScale", Emblem_Scale_f},
    {"emblemIcon", Emblem_Icon_f},
    {"emblemPalette", Emblem_Palette_f},
    {"emblemOutline", Emblem_Outline_f},
    {"emblemToggleOutline", Emblem_ToggleOutline_f},
    {"emblemMoveLayer", Emblem_MoveLayer_f},
    {"emblemMoveLayerRelative", Emblem_MoveLayerRelative_f},
    {"emblemCopy", Emblem_Copy_f},
    {"emblemBeginEdit", Emblem_BeginEdit_f},
    {"emblemEndEdit", Emblem_EndEdit_f},
    {"emblemDuplicate", Emblem_Duplicate_f},
    {"emblemGetProfile", Emblem_Nothing_f},
    {"emblemSetProfile", Emblem_Nothing_f},
    {"emblemSetAndUploadProfile", Emblem_Nothing_f},
    {"emblemClearUploadInfo", Emblem_ClearUploadInfo_f},
    {"emblemUploadToSlot", Emblem_UploadToSlot_f},
    {"emblemLoadFromFile", Emblem_LoadFromFile_f},
    {"emblemSetIdentity", Emblem_SetIdentity_f},
    {"emblemSetClanIdentity", Emblem_SetIdentity_f},
    {"emblemSetLeagueIdentity", Emblem_SetLeagueIdentity_f},
    {"emblemSelectBackground", Emblem_SelectBackground_f},
    {"emblemDump", Emblem_Dump_f},
    {"emblemClearDefaults", Emblem_ClearDefaults_f},
    {"emblemSetAsDefault", Emblem_SetAsDefault_f},
    {"emblemSetFromDefault", Emblem_SetFromDefault_f},
    {"emblemCopyLayer", Emblem_CopyLayer_f},
    {"emblemPasteLayer", Emblem_PasteLayer_f},
    {"emblemRevertLayerChanges", Emblem_PasteLayer_f},
    {"emblemRevertColorChanges", Emblem_RevertColorChanges_f},
    {"emblemSetLayerColorFromSwatch", Emblem_SetLayerColorFromSwatch_f},
    {"emblemSetLayerColorRGB", Emblem_SetLayerColorRGB_f},
    {"emblemSetRecentColorRGBA", Emblem_SetRecentColorRGBA_f},
    {"emblemSetSelectedRecentColor", Emblem_SetSelectedRecentColor_f},
    {"emblemSetRGBTweakedColor", Emblem_SetRGBTweakedColor_f},
    {"emblemSetEmptyBoxIconId", Emblem_SetEmptyBoxIconId_f},
    {"emblemSetSelectedLayerIconId", Emblem_SetSelectedLayerIconId_f},
    {"emblemIncreaseOpacity", Emblem_IncreaseOpacity_f},
    {"emblemDecreaseOpacity", Emblem_DecreaseOpacity_f},
    {"emblemSetOpacity", Emblem_SetOpacity_f},
    {"emblemSetScaleMode", Emblem_SetScaleMode_f},
    {"emblemShowFileID", Emblem_ShowFileID_f},
    {"emblemMoveUpRepeatEnabled", Emblem_Repeat_f<EMBLEM_REPEAT_MOVE_UP>},
    {"emblemMoveDownRepeatEnabled", Emblem_Repeat_f<EMBLEM_REPEAT_MOVE_DOWN>},
    {"emblemMoveLeftRepeatEnabled", Emblem_Repeat_f<EMBLEM_REPEAT_MOVE_LEFT>},
    {"emblemMoveRightRepeatEnabled", Emblem_Repeat_f<EMBLEM_REPEAT_MOVE_RIGHT>},
    {"emblemScaleUpRepeatEnabled", Emblem_Repeat_f<EMBLEM_REPEAT_SCALE_UP>},
    {"emblemScaleDownRepeatEnabled", Emblem_Repeat_f<EMBLEM_REPEAT_SCALE_DOWN>},
    {"emblemRotateLeftRepeatEnabled", Emblem_Repeat_f<EMBLEM_REPEAT_ROTATE_LEFT>},
    {"emblemRotateRightRepeatEnabled", Emblem_Repeat_f<EMBLEM_REPEAT_ROTATE_RIGHT>},
    {"emblemRepeatBttnsLooseFocus", Emblem_RepeatButtonsLoseFocus_f},
    {"emblemSetPosition", Emblem_SetPosition_f},
};
constexpr int kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);
// One record for each table row, at the same index, with static storage so that it outlives the
// registration call.
cmd_function_t s_commandRecords[kCommandCount];

// Zeroed memory alone would be a wrong start: a selectedLayer of 0 names a real layer and an icon
// of 0 isn't the empty one. g_emblemEditor is defined above and needs no constructor, so it is
// ready here.
const bool s_reset = (UI_EmblemEditorReset(), true);

} // namespace

// Null counts as an empty name. The field has 22 bytes, so 21 characters fit before the
// terminator.
void UI_Emblem_SetPendingName(const char *text)
{
    I_strlcpy(g_emblemEditor.name, text ? text : "", sizeof(g_emblemEditor.name));
}

void UI_Emblem_SetPendingDescription(const char *text)
{
    I_strlcpy(g_emblemEditor.description, text ? text : "", sizeof(g_emblemEditor.description));
}

void UI_EmblemRegisterCommands()
{
    // The client start-up runs again after a restart; the commands stay registered.
    if (Cmd_FindCommand("emblemSelect"))
        return;
    for (int i = 0; i < kCommandCount; ++i) {
        // Matched by handler rather than by name. The increase and decrease commands are
        // registered either way; a skipped row just leaves its record unused.
        if (kCommands[i].handler == Emblem_SetOpacity_f && !UI_EmblemHasOpacityCommand())
            continue;
        Cmd_AddCommand(kCommands[i].name, kCommands[i].handler, &s_commandRecords[i]);
    }
    Dvar_RegisterBool("emblemImageUpload", false, DVAR_CONFIG, "Toggles emblemImage upload");
    Dvar_RegisterBool("tu6_emblemVoting", false, DVAR_CONFIG, "Allow emblem voting from the playercard");
}

void UI_EmblemEditorReset()
{
    // Must come first, as it wipes everything, the cache included; the values whose start isn't
    // zero are set after it.
    std::memset(&g_emblemEditor, 0, sizeof(g_emblemEditor));
    for (EmblemLayer &layer : g_emblemEditor.emblem.layers)
        CL_EmblemClearLayer(&layer);
    CL_EmblemClearLayer(&g_emblemEditor.clipboard);
    for (float *colour : g_emblemEditor.recentColors)
        CL_EmblemResetColor(colour);
    g_emblemEditor.selectedLayer = -1;
    g_emblemEditor.backgroundId = -1;
}

int UI_EmblemGetSelectedLayer()
{
    return g_emblemEditor.selectedLayer;
}

int16_t UI_EmblemGetBackgroundId()
{
    return g_emblemEditor.backgroundId;
}

int16_t UI_EmblemGetLayerIcon(int layer)
{
    return layer >= 0 && layer < EMBLEM_LAYER_COUNT ? g_emblemEditor.emblem.layers[layer].icon
                                                     : static_cast<int16_t>(EMBLEM_ICON_EMPTY);
}

// Expects finite values, which ArgFloat ensures for console input. Negative scales are kept, down
// to -6.
void UI_EmblemClampLayer(EmblemLayer *layer)
{
    for (int i = 0; i < 2; ++i) {
        layer->position[i] = std::clamp(layer->position[i], -1.0f, 1.0f);
        layer->scale[i] = std::clamp(layer->scale[i], -6.0f, 6.0f);
    }
    // Whole turns go however many there are, so any finite angle lands in [0, 360).
    float rotation = std::fmod(layer->rotation, 360.0f);
    // fmod keeps the sign of the angle: -450 gives -90, and adding a turn makes it 270.
    if (rotation < 0.0f)
        rotation += 360.0f;
    // A tiny negative angle such as -0.000001 plus 360 rounds to exactly 360 in a float, which is
    // outside the range, so it becomes 0.
    layer->rotation = rotation >= 360.0f ? 0.0f : rotation;
}

bool UI_EmblemIsIconAllowed(int icon)
{
    if (icon == EMBLEM_ICON_EMPTY || icon == EMBLEM_ICON_EMPTY_BOX)
        return true;
    // The bound test comes before the count is asked for. With 100 icons, 0..99 pass; the two
    // empty ids were accepted above even with no set bound.
    return icon >= 0 && BG_EmblemsIsEmblemSetBound() && icon < BG_EmblemsGetIconCount();
}
