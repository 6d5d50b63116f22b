/*
 * Paints a menu item, from its window background and border to its text, list box, value,
 * owner-draw or game-message window. Item_Paint first settles whether the item shows, then
 * refreshes its rectangle and material, and then draws, so the later steps read what the earlier
 * ones wrote into the item. Plain text goes through a fixed chain: choose the string, expand key
 * bindings, take the colour, lay out the text rectangle, draw. The state kept between frames lives
 * in the item: dynamic flags, fade timer and alpha, and a text rectangle for each context.
 * Painting therefore changes the item and is not a pure read.
 */
#include "ui/ui_paint.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "cgame_mp/cg_newDraw_mp.h"
#include "client/cl_gamemsg.h"
#include "client/cl_uivisibility.h"
#include "client/client.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "qcommon/dvar.h"
#include "ui/ui_draw.h"
#include "ui/ui_expressions.h"
#include "ui/ui_fonts.h"
#include "ui/ui_frame.h"
#include "ui/ui_input.h"
#include "ui/ui_listbox.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menu_parse.h"
#include "ui/ui_menus.h"
#include "ui/ui_ownerdraw.h"
#include "ui/ui_runtime_dvars.h"
#include "ui/ui_text.h"
#include "ui/ui_values.h"
#include "universal/q_shared.h"

namespace {

// Scale for asking a font for an item without text data; the owner-draw and game-message painters
// write the same 0.55 out as their own fallback.
constexpr float kDefaultTextScale = 0.55f;
// Both the size of the text buffers here and the character limit handed to the text draw calls, so
// the two have to change together.
constexpr int kTextSize = 1024;
constexpr int kGameMsgWindowCount = 4;
constexpr int kGameMsgModeCount = 4;
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The STYLE_ values are matched against windowDef::style, the last two against an item's type. A
// style without a case in PaintStyle leaves the inside of the window unpainted, while its border
// is still drawn.
enum : int {
    STYLE_FILLED = 1,
    STYLE_SHADER = 3,
    STYLE_DVAR_SHADER = 5,
    STYLE_GRADIENT = 6,
    STYLE_FRONTEND_MATERIAL = 7,
    STYLE_HELPER_A = 8,
    STYLE_HELPER_B = 9,
    STYLE_FRAMED = 10,
    STYLE_FRAMED_FILLED = 11,
    STYLE_SHADER_ALT = 12,
    ITEM_TYPE_PULSING = 17,
    ITEM_TYPE_OWNERDRAW_TEXT = 18,
};

// The font whose face, glow and shadow come from the item through script constants.
constexpr int kEffectFont = 8;
constexpr int kEffectConstantCount = 6;

// Slot 0 is read whichever local client is painting. The calls here that add or remove dynamic
// flags use slot 0 too, so they have to move together if the slot ever changes.
uint32_t Flags(const windowDef *window)
{
    return Window_GetDynamicFlags(0, window);
}

// The effect font's shader reads the face, glow and shadow colours, then {blur, glow radius,
// shadow size, 0}, then {shadow offset x, y, 0, 0} and a zero row, from scriptVector0..5.
void QueueFontEffectConstants(const textDef *def)
{
    const float sizes[4] = {def->fontBlur, def->glowRadius, def->shadowSize, 0.0f};
    const float offset[4] = {def->shadowOffset[0], def->shadowOffset[1], 0.0f, 0.0f};
    const float zero[4] = {};
    const float *rows[kEffectConstantCount] = {def->fontColor, def->glowColor, def->shadowColor, sizes, offset, zero};
    GfxShaderConstantSet set{};
    R_ShaderConstantSetClear(&set);
    for (int i = 0; i < kEffectConstantCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "scriptVector%d", i);
        // The add call returns the index that the set call needs, so the name is registered first
        // and its row stored at that index.
        R_ShaderConstantSetSetVector(&set, R_ShaderConstantSetAddConstant(&set, name), rows[i]);
    }
    R_AddCmdConstantSet(&set);
}

bool IsEditType(int type)
{
    return Item_IsEditFieldType(type);
}

// The step-2 fade of a colour's alpha, shared by windows and item texts.
void ApplyFade(UiContext *dc, windowDef *window, float *alpha, float fadeAmount, float fadeInAmount, float fadeClamp,
               int fadeCycle)
{
    // The flags are read once, and a window with both fade bits set fades out. The timer sits in
    // the window, so colours faded through the same window share one step.
    const uint32_t flags = Flags(window);
    if (!(flags & (WF_FADINGOUT | WF_FADINGIN)) || window->nextTime >= dc->realTime)
        return;
    // A call makes one step at most, however late it comes. With fadeCycle 10, a step at realTime
    // 1000 sets nextTime to 1010, and the next one can happen from 1011 on.
    window->nextTime = dc->realTime + fadeCycle;
    if (flags & WF_FADINGOUT) {
        *alpha -= fadeAmount;
        // The end of a fade-out also hides the window: with WF_VISIBLE gone, Item_IsVisible
        // rejects the item from the next paint on.
        if (*alpha <= 0.0f)
            Window_RemoveDynamicFlags(0, window, WF_FADINGOUT | WF_VISIBLE);
    } else {
        *alpha += fadeInAmount;
        // fadeClamp is the alpha at which a fade-in ends. With a clamp of 0.8 and steps of 0.3,
        // alpha runs 0.3, 0.6, then 0.9 cut back to 0.8, and the flag goes.
        if (*alpha >= fadeClamp) {
            *alpha = fadeClamp;
            Window_RemoveDynamicFlags(0, window, WF_FADINGIN);
        }
    }
}

// White, or the foreground when a script set it or the menu closes by fading.
const float *ShaderColour(const windowDef *window, const ItemDef *item, bool withCloseFade)
{
    // The result points into the window or at kWhite, so a caller that wants to change the colour
    // has to copy it first, as PulseForType does.
    if (Flags(window) & WF_FORECOLORSET)
        return window->foreColor;
    if (withCloseFade && item && item->parent && (Flags(&item->parent->window) & WF_CLOSEFADE))
        return window->foreColor;
    return kWhite;
}

// Writes the colour to out and leaves the source untouched, because the source may be the window's
// own colour or the shared white. A period of 150 gives a full swing about every 942 units of
// realTime (2 pi times 150).
void PulseForType(const UiContext *dc, int itemType, const float *colour, float *out)
{
    if (itemType == ITEM_TYPE_PULSING)
        UI_PulseColour(colour, dc->realTime, 150.0f, out);
    else
        std::memcpy(out, colour, sizeof(float) * 4);
}

void DrawMaterialQuad(UiContext *dc, const rectDef &r, float rotation, const float *colour, const Material *material)
{
    // A window may have no material, for example before its dvar has named one; then nothing is
    // drawn.
    if (!material)
        return;
    if (rotation != 0.0f)
        UI_DrawRotatedPic(UI_GetPlacement(dc), r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, rotation, colour, material);
    else
        UI_DrawHandlePic(UI_GetPlacement(dc), r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, colour, material);
}

void DrawFramedQuad(UiContext *dc, const windowDef *window, const rectDef &r, const float *colour)
{
    if (window->background)
        UI_DrawScaledBorderPic(UI_GetPlacement(dc), r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, window->frameFirst,
                               window->frameSecond, window->frameSides, colour, window->background);
}

void PaintStyle(UiContext *dc, windowDef *window, const rectDef &fill, int itemType, ItemDef *item)
{
    float colour[4];
    switch (window->style) {
    // backColor tints all three forms. A turned fill without a material borrows the plain white
    // one, since UI_FillRect takes no angle.
    case STYLE_FILLED:
        if (window->background)
            DrawMaterialQuad(dc, fill, window->rotation, window->backColor, window->background);
        else if (window->rotation != 0.0f)
            DrawMaterialQuad(dc, fill, window->rotation, window->backColor, g_uiAssets.whiteMaterial);
        else
            UI_FillRect(UI_GetPlacement(dc), fill.x, fill.y, fill.w, fill.h, fill.horzAlign, fill.vertAlign,
                        window->backColor);
        break;
    case STYLE_SHADER:
    case STYLE_SHADER_ALT:
    case STYLE_HELPER_A:
    case STYLE_HELPER_B:
        // These styles tint with the foreground instead of backColor, and pass rotation 0, so the
        // window's own rotation has no effect on them.
        PulseForType(dc, itemType, ShaderColour(window, item, true), colour);
        DrawMaterialQuad(dc, fill, 0.0f, colour, window->background);
        break;
    case STYLE_FRAMED:
        PulseForType(dc, itemType, ShaderColour(window, item, true), colour);
        DrawFramedQuad(dc, window, fill, colour);
        break;
    case STYLE_DVAR_SHADER:
    case STYLE_GRADIENT:
        DrawMaterialQuad(dc, fill, 0.0f, ShaderColour(window, item, false), window->background);
        break;
    case STYLE_FRAMED_FILLED:
        DrawFramedQuad(dc, window, fill, window->backColor);
        break;
    default:
        break;
    }
}

// Works on the window's full rectangle, not the reduced one that PaintStyle fills.
void PaintBorder(UiContext *dc, windowDef *window)
{
    const rectDef &r = window->rect;
    const ScreenPlacement *placement = UI_GetPlacement(dc);
    float lowLight[4];
    const float scale = ui_dvars::BorderLowLightScale();
    // The second bevel colour is the border colour with its red, green and blue scaled and its
    // alpha kept: at scale 0.5, a channel of 0.8 becomes 0.4.
    for (int i = 0; i < 3; ++i)
        lowLight[i] = window->borderColor[i] * scale;
    lowLight[3] = window->borderColor[3];
    switch (window->border) {
    case 1:
        UI_DrawRect(placement, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, window->borderSize, window->borderColor);
        break;
    case 2:
        UI_DrawHorizontalEdges(placement, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, window->borderSize,
                               window->borderColor);
        break;
    case 3:
        UI_DrawVerticalEdges(placement, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, window->borderSize,
                             window->borderColor);
        break;
    case 5:
        UI_DrawBevel(placement, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, window->borderSize, window->borderColor,
                     lowLight);
        break;
    // The same bevel as border 5 with the two colours swapped, which turns the light and dark
    // edges round.
    case 6:
        UI_DrawBevel(placement, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, window->borderSize, lowLight,
                     window->borderColor);
        break;
    default:
        break;
    }
}

void OutlineRect(UiContext *dc, const rectDef &r)
{
    UI_DrawRect(UI_GetPlacement(dc), r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, 1.0f, kWhite);
}

// The dvar's value for items that show one, as text whatever its type (a menu names any dvar);
// "" when none.
const char *ItemDvarText(const ItemDef *item)
{
    if (!item->dvar)
        return "";
    const dvar_t *dvar = Dvar_FindByName(item->dvar);
    return dvar ? Dvar_DisplayableValue(dvar) : "";
}

// Tells whether the laid-out width may differ from one frame to the next, in which case
// Item_SetTextRect must not keep its earlier result. That holds for items showing a dvar and for
// owner-draws that are not left-aligned, whose position depends on the width of what they draw.
bool ItemVaryingText(const ItemDef *item)
{
    // typeData is shared by the item kinds, so its text member may be read only after dataType
    // confirms that text data is stored there.
    const textDef *text = const_cast<ItemDef *>(item)->typeData.data && Item_TypeHasTextData(item->dataType)
                              ? item->typeData.text
                              : nullptr;
    if (!text)
        return false;
    // The low two bits of textAlignMode are the horizontal alignment (1 centre, 2 right), the next
    // two the vertical one.
    const int horizontal = text->textAlignMode & 3;
    return (Item_IsOwnerDrawType(item->type) && horizontal != 0) || item->dvar != nullptr;
}

} // namespace

// Wraps text into lines no wider than width, breaking at spaces where it can.
int UI_NextLineLength(const char *text, const Font *font, float scale, float width)
{
    // best is the length up to the last space passed, the space itself left out. With characters
    // 10 wide and a width of 75, "one two three" sets best to 3, then 7; the eighth character
    // makes 80, so 7 is returned and the caller skips the space.
    int best = 0;
    int length = 0;
    while (text[length] && text[length] != '\n') {
        ++length;
        // Measures the whole prefix again instead of adding up character widths. A word too long
        // for the line is cut before the character that overflowed, but at least one character is
        // returned, so callers move on even when the width is smaller than a single letter.
        if (UI_TextWidth(0, text, length, font, scale) > width)
            return best ? best : (length > 1 ? length - 1 : length);
        if (text[length] == ' ' || text[length] == 0 || text[length] == '\n')
            best = length;
    }
    // Reached at the end of the text or at a newline, which is not counted. The result is 0 only
    // when the text is empty or starts with a newline.
    return length;
}

const ScreenPlacement *UI_GetPlacement(const UiContext *dc)
{
    // A placement set on the context wins; otherwise the view of its context index is used.
    return dc->placement ? dc->placement : ScrPlace_GetContextView(dc->contextIndex);
}

void UI_PulseColour(const float *colour, int realTime, float period, float *out)
{
    // Maps the sine from -1..1 to 0..1, so each channel, alpha included, swings between its own
    // value and 0.8 of it. A channel of 0.5 is 0.5 at the bottom of the sine, 0.45 at its middle
    // and 0.4 at its top.
    const float lerp = (std::sin(static_cast<float>(realTime) / period) + 1.0f) * 0.5f;
    for (int i = 0; i < 4; ++i) {
        const float value = colour[i] + (colour[i] * 0.8f - colour[i]) * lerp;
        out[i] = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    }
}

static bool Item_PassesShowTest(ItemDef *item)
{
    // Bits 4 and 8 of dvarFlags are those that let the dvar test decide about showing. Without
    // either of them, or without a dvar and test, the item passes. Bits 1 and 2 concern the
    // disabled colour in Item_TextColor.
    return !(item->enableDvar && item->dvarTest && (item->dvarFlags & 12)) || Item_IsEnabledByDvar(item, 4);
}

// The flag and bit tests come before the expression, so an item they hide costs no evaluation.
bool Item_IsVisible(int localClientNum, UiContext *dc, ItemDef *item)
{
    if (!item || !(Flags(&item->window) & WF_VISIBLE) || !Item_PassesShowTest(item))
        return false;
    // The client's word, rebuilt each client-game frame from the menus' own bits and the rest.
    const uint64_t bits = CL_GetUIVisibilityBits(localClientNum);
    // Every bit in showBits has to be set; an item with showBits 0 passes.
    if ((bits & item->showBits) != item->showBits)
        return false;
    // hideBits holds the bits that may be set without hiding the item. With hideBits 3, a word of
    // 1 passes, while a word of 5 hides it, because 4 lies outside.
    if ((bits & ~item->hideBits) != 0)
        return false;
    if (item->visibleExp.numEntries <= 0)
        return true;
    if (Expression_EvaluateToBool(localClientNum, reinterpret_cast<itemDef *>(item), &item->visibleExp))
        return true;
    if (ui_dvars::UiScriptDebug())
        Com_Printf(CON_CHANNEL_UI, "Item %s is hidden because its 'visible when' expression is false\n",
                   item->window.name ? item->window.name : "unnamed");
    return false;
}

void Window_Paint(UiContext *dc, windowDef *window, float fadeAmount, float fadeInAmount, float fadeClamp,
                  int fadeCycle, int itemType, ItemDef *item)
{
    // A window with neither style nor border leaves here, so it gets no debug outline and its
    // background fade does not advance.
    if (!window || (!window->style && !window->border))
        return;
    // The fill works on a copy, so the window's rectangle stays as it is. A border of 2 on x 10
    // and width 100 gives x 12 and width 97, which is a fill from 12 to 109.
    rectDef fill = window->rect;
    if (window->border && window->borderSize > 0.0f) {
        fill.x += window->borderSize;
        fill.y += window->borderSize;
        fill.w -= window->borderSize + 1.0f;
        fill.h -= window->borderSize + 1.0f;
    }
    if (dc->debugMode)
        OutlineRect(dc, window->rect);
    // Only these two styles draw with backColor, so its alpha is what fades here. The foreground
    // alpha is faded in Item_TextColor.
    if ((window->style == STYLE_FILLED || window->style == STYLE_FRAMED_FILLED) && window->background)
        ApplyFade(dc, window, &window->backColor[3], fadeAmount, fadeInAmount, fadeClamp, fadeCycle);
    PaintStyle(dc, window, fill, itemType, item);
    // Drawn after the fill, so the border stays on top where the two meet.
    PaintBorder(dc, window);
}

Font *Item_GetFont(ItemDef *item, int)
{
    const textDef *text = Item_GetTextDef(item);
    if (!text)
        return UI_GetFontHandle(nullptr, 0, kDefaultTextScale);
    return UI_GetFontHandle(nullptr, text->textFont, text->textScale);
}

// Returns a pointer into the item, not a copy: Item_Text_PaintWrapped stores its width through it.
// Null when the item has no text data, and the numbers mean nothing until Item_SetTextRect has run
// for that context.
rectDef *Item_GetTextRect(ItemDef *item, int contextIndex)
{
    textDef *text = Item_GetTextDef(item);
    return text ? &text->textRect[contextIndex] : nullptr;
}

void Item_SetTextRect(ItemDef *item, int localClientNum, int contextIndex, const char *text)
{
    textDef *def = Item_GetTextDef(item);
    if (!def)
        return;
    rectDef &r = def->textRect[contextIndex];
    // A width other than 0 marks the rectangle as laid out. A fixed text is measured once and then
    // kept, so a change to its string, scale or window shows in the layout only after the width
    // has been set to 0.
    if (r.w != 0.0f && !ItemVaryingText(item))
        return;
    const Font *font = Item_GetFont(item, contextIndex);
    const float textWidth = static_cast<float>(UI_TextWidth(localClientNum, text, 0, font, def->textScale));
    const float textHeight = static_cast<float>(UI_TextHeight(font, def->textScale));
    r.w = textWidth;
    r.h = textHeight;
    r.x = def->textAlignX;
    r.y = def->textAlignY;
    const int horizontal = def->textAlignMode & 3;
    if (horizontal == 1 || horizontal == 2) {
        // room is what remains of the window once the text and the value drawn beside it are taken
        // off. With a window of 200, a text of 80 and a value of 40 it is 80, so centring moves
        // the pair by 40 and right alignment by 80. It is negative when they don't fit.
        float room = item->window.rect.w - textWidth;
        if (Item_IsOwnerDrawType(item->type))
            room -= UI_OwnerDrawWidth(localClientNum, item->window.ownerDraw, font, def->textScale);
        if (IsEditType(item->type))
            room -= static_cast<float>(UI_TextWidth(localClientNum, ItemDvarText(item), 0, font, def->textScale));
        r.x += horizontal == 1 ? room * 0.5f : room;
    }
    // y is the lower edge of the line, not its top. For a window 40 high and a text 20 high, top
    // alignment adds 20, middle 30 and bottom 40; without vertical bits textAlignY stands alone.
    switch (def->textAlignMode & 12) {
    case 4:
        r.y += textHeight;
        break;
    case 8:
        r.y += (item->window.rect.h + textHeight) * 0.5f;
        break;
    case 12:
        r.y += item->window.rect.h;
        break;
    default:
        break;
    }
    if (item->window.border) {
        r.x += item->window.borderSize;
        r.y += item->window.borderSize;
    }
    // Up to here the position was relative to the window. Adding its corner and taking over its
    // alignments makes the rectangle usable for drawing directly.
    r.x += item->window.rect.x;
    r.y += item->window.rect.y;
    r.horzAlign = item->window.rect.horzAlign;
    r.vertAlign = item->window.rect.vertAlign;
}

void Item_TextColor(UiContext *dc, ItemDef *item, float *colour)
{
    const MenuDef *parent = item->parent;
    // The fade amounts belong to the menu, so the alpha of an item without a parent does not move
    // here.
    if (parent)
        ApplyFade(dc, &item->window, &item->window.foreColor[3], parent->fadeAmount, parent->fadeInAmount,
                  parent->fadeClamp, parent->fadeCycle);
    const textDef *text = Item_GetTextDef(item);
    // Style 1 blinks while the item lacks focus, pulsing in the even blocks of 256 units: realTime
    // 600 falls in block 2 and pulses, 800 falls in block 3 and shows the plain colour.
    if (!(Flags(&item->window) & WF_HASFOCUS) && text && text->textStyle == 1 && ((dc->realTime / 256) & 1) == 0)
        UI_PulseColour(item->window.foreColor, dc->realTime, 75.0f, colour);
    else
        std::memcpy(colour, item->window.foreColor, sizeof(float) * 4);
    // Comes last so that the disabled colour, alpha included, replaces both the pulse and the
    // faded foreground.
    if (item->enableDvar && item->dvarTest && (item->dvarFlags & 3) && !Item_IsEnabledByDvar(item, 1) && parent)
        std::memcpy(colour, parent->disableColor, sizeof(float) * 4);
}

// Picks the first source that applies: the fixed line of text flag 2, the item's own text, its
// text expression, then the value of its dvar. The own text counts as soon as its pointer is set,
// even when it has no characters.
const char *Item_GetDisplayText(int localClientNum, ItemDef *item, char *buffer, int size)
{
    textDef *text = Item_GetTextDef(item);
    const char *shown = "";
    if (text && (text->textFlags & 2))
        shown = "NOT USING CINEMATIC_SUBTITLES";
    else if (text && text->text)
        shown = text->text;
    else if (text && text->textExpData && text->textExpData->numEntries > 0)
        shown = Expression_EvaluateToString(localClientNum, reinterpret_cast<itemDef *>(item), text->textExpData);
    else
        shown = ItemDvarText(item);
    if (!shown)
        shown = "";
    // A leading '@' marks a reference to a localized string: "@NAME" is looked up as "NAME". This
    // applies to whatever source the text came from, dvar values included.
    if (shown[0] == '@')
        shown = UI_TranslateString(shown + 1);
    I_strlcpy(buffer, shown ? shown : "", size);
    return buffer;
}

// dx shifts the text to the right of the item's text rectangle, so that rectangle has to be laid
// out before this call.
void Item_DrawTextAt(UiContext *dc, ItemDef *item, int localClientNum, const char *text, float dx, const float *colour)
{
    const textDef *def = Item_GetTextDef(item);
    const rectDef *r = Item_GetTextRect(item, dc->contextIndex);
    if (!def || !r)
        return;
    UI_DrawTextRounded(UI_GetPlacement(dc), text, kTextSize, Item_GetFont(item, dc->contextIndex), r->x + dx, r->y,
                       r->horzAlign, r->vertAlign, def->textScale, colour, def->textStyle);
    (void)localClientNum;
}

// Returns the width of the widest line drawn, 0 for an empty text, or -1 when wrapping failed. y
// is the lower edge of the first line, and x counts only for left alignment; otherwise it is taken
// from rect.
float UI_DrawWrappedText(int localClientNum, const ScreenPlacement *placement, const char *text, const rectDef *rect,
                         const Font *font, float x, float y, float scale, const float *colour, int style,
                         int textAlignMode, rectDef *textRectOut)
{
    const int horizontal = textAlignMode & 3;
    // A rectangle without a width has nothing to wrap into: its lines stay whole.
    float width = rect->w > 0.0f ? rect->w : std::numeric_limits<float>::max();
    const float textWidth = static_cast<float>(UI_TextWidth(localClientNum, text, 0, font, scale));
    // Centred text gets lines of similar length instead of full ones with a short rest. A text of
    // 500 in a width of 200 needs 3 lines, so wrapping is tried at 167 and then 8 wider each time,
    // up to 200, until 3 lines are enough.
    if (horizontal == 1 && textWidth > width) {
        const float lines = std::ceil(textWidth / width);
        float balanced = std::ceil(textWidth / lines);
        // A menu's scale and rectangle can make the widths huge: where 8 units no longer move the
        // width, or after more steps than any screen needs, the rectangle's width is taken at once.
        constexpr int kMaxWidenSteps = 1024;
        for (int step = 0;; ++step) {
            int count = 0;
            // Counting stops one line past the target, since by then the width is known to be too
            // small.
            for (const char *cursor = text; *cursor && count <= lines;) {
                const int length = UI_NextLineLength(cursor, font, scale, balanced);
                cursor += length;
                while (*cursor == ' ' || *cursor == '\n')
                    ++cursor;
                ++count;
            }
            // At the rectangle's full width the search ends whatever the count, because word
            // breaks can need more lines than the plain division gives.
            if (count <= lines || balanced >= width)
                break;
            const float wider = balanced + 8.0f;
            balanced = wider < width && wider > balanced && step < kMaxWidenSteps ? wider : width;
        }
        width = balanced;
    }
    const float lineHeight = static_cast<float>(UI_TextHeight(font, scale));
    // x becomes the point the lines are aligned to: the middle or the right edge of the rectangle.
    // Each line is then placed from its own width.
    if (horizontal == 1)
        x = rect->x + rect->w * 0.5f;
    else if (horizontal == 2)
        x = rect->x + rect->w;
    const float top = y;
    float widest = 0.0f;
    char line[kTextSize];
    for (const char *cursor = text; *cursor;) {
        // A break leaves the space at the start of the rest, where it would shift the next line.
        while (*cursor == ' ' || *cursor == '\t')
            ++cursor;
        if (!*cursor)
            break;
        const int length = UI_NextLineLength(cursor, font, scale, width);
        // A length of 0 means that a newline stands at the cursor, as with two newlines in a row.
        // Lines drawn before it stay on screen.
        if (length <= 0) {
            Com_PrintWarning(CON_CHANNEL_UI, "WARNING: Error wrapping text: %s\n", text);
            return -1.0f;
        }
        // The size includes the terminator, hence the extra 1; the copy is also capped to the
        // buffer.
        I_strlcpy(line, cursor, length + 1 < kTextSize ? length + 1 : kTextSize);
        const float lineWidth = static_cast<float>(UI_TextWidth(localClientNum, line, 0, font, scale));
        widest = lineWidth > widest ? lineWidth : widest;
        const float lx = horizontal == 1 ? x - lineWidth * 0.5f : (horizontal == 2 ? x - lineWidth : x);
        UI_DrawTextRounded(placement, line, kTextSize, font, lx, y, rect->horzAlign, rect->vertAlign, scale, colour,
                           style);
        y += lineHeight;
        cursor += length;
        // Skips the newline that ended this line, since UI_NextLineLength leaves it out of the
        // length.
        if (*cursor == '\n')
            ++cursor;
    }
    // The rectangle starts one line above the first lower edge: three lines of 20 with y 100 give
    // a top of 80 and a height of 60. Its x is the alignment point, so for centred text it is the
    // middle, not the left edge.
    if (textRectOut)
        *textRectOut = rectDef{x, top - lineHeight, widest, y - top, rect->horzAlign, rect->vertAlign};
    return widest;
}

static void Item_Text_PaintWrapped(UiContext *dc, ItemDef *item, int localClientNum, const char *text,
                                   const float *colour)
{
    textDef *def = Item_GetTextDef(item);
    rectDef *r = Item_GetTextRect(item, dc->contextIndex);
    // Lines wrap to the window's x and width, while the vertical position comes from the text
    // rectangle that Item_SetTextRect placed.
    const rectDef area = {item->window.rect.x, r->y, item->window.rect.w, r->h, r->horzAlign, r->vertAlign};
    const float widest = UI_DrawWrappedText(localClientNum, UI_GetPlacement(dc), text, &area,
                                            Item_GetFont(item, dc->contextIndex), item->window.rect.x + def->textAlignX,
                                            r->y, def->textScale, colour, def->textStyle, def->textAlignMode, nullptr);
    // Keeps the width really covered by the wrapped lines; after a failure the earlier width
    // stays.
    if (widest >= 0.0f)
        r->w = widest;
}

void Item_Text_Paint(UiContext *dc, ItemDef *item, int localClientNum)
{
    textDef *def = Item_GetTextDef(item);
    if (!def)
        return;
    char shown[kTextSize];
    Item_GetDisplayText(localClientNum, item, shown, sizeof(shown));
    // An item with nothing to show leaves before the colour is taken, so its fade does not advance
    // either.
    if (!shown[0])
        return;
    char text[kTextSize];
    // Has to come before the layout, so that the rectangle is measured on the key names that are
    // drawn and not on their placeholders.
    UI_ExpandKeyBindings(localClientNum, shown, text);
    float colour[4];
    Item_TextColor(dc, item, colour);
    Item_SetTextRect(item, localClientNum, dc->contextIndex, text);
    // Wrapped text ends here, without arrows, effect constants, outline glow or rotation.
    if (item->window.staticFlags & WF_AUTOWRAPPED) {
        Item_Text_PaintWrapped(dc, item, localClientNum, text, colour);
        return;
    }
    const rectDef *r = Item_GetTextRect(item, dc->contextIndex);
    const bool focused = (Flags(&item->window) & WF_HASFOCUS) != 0;
    const bool arrows = focused && (item->type == ITEM_TYPE_MULTI || item->type == ITEM_TYPE_PROFILE_MULTI ||
                                    item->type == ITEM_TYPE_DVARENUM);
    if (arrows && g_uiAssets.arrowMaterial) {
        const float size = r->h;
        UI_DrawHandlePic(UI_GetPlacement(dc), r->x - size, r->y - size, size, size, r->horzAlign, r->vertAlign, colour,
                         g_uiAssets.arrowMaterial);
        // The negative width mirrors the arrow for the right side. With the text at x 100, width
        // 50 and height 20, the left arrow covers 80 to 100 and the right one is drawn from 170
        // back to 150.
        UI_DrawHandlePic(UI_GetPlacement(dc), r->x + r->w + size, r->y - size, -size, size, r->horzAlign, r->vertAlign,
                         colour, g_uiAssets.arrowMaterial);
    }
    // The constants are a render command of their own and have to be queued before the text that
    // uses them.
    if (def->textFont == kEffectFont)
        QueueFontEffectConstants(def);
    // An outline colour draws the text with that colour as its glow.
    if (item->window.outlineColor[3] != 0.0f) {
        UI_DrawTextRounded(UI_GetPlacement(dc), text, kTextSize, Item_GetFont(item, dc->contextIndex), r->x, r->y,
                           r->horzAlign, r->vertAlign, def->textScale, colour, def->textStyle,
                           item->window.outlineColor, true);
        return;
    }
    UI_DrawTextRoundedRotated(UI_GetPlacement(dc), text, kTextSize, Item_GetFont(item, dc->contextIndex), r->x, r->y,
                              item->window.rotation, r->horzAlign, r->vertAlign, def->textScale, colour,
                              def->textStyle);
}

void Item_OwnerDraw_Paint(UiContext *dc, ItemDef *item, int localClientNum)
{
    char text[kTextSize];
    Item_GetDisplayText(localClientNum, item, text, sizeof(text));
    Item_SetTextRect(item, localClientNum, dc->contextIndex, text);
    // The colour of the item's text, a focused item pulsing towards 0.8 of the menu's focus colour.
    float colour[4];
    // Called even for a focused item, whose colour is replaced below, because it also advances the
    // fade. The focus colour thereby also covers the disabled one.
    Item_TextColor(dc, item, colour);
    if ((Flags(&item->window) & WF_HASFOCUS) && item->parent) {
        const float pulse = (std::sin(static_cast<float>(dc->realTime) / 75.0f) + 1.0f) * 0.5f;
        for (int i = 0; i < 4; ++i) {
            const float focus = item->parent->focusColor[i];
            colour[i] = focus + (focus * 0.8f - focus) * pulse;
        }
    }
    const textDef *textData = Item_GetTextDef(item);
    // Owner-drawn texts and buttons with a text expression draw in their text's rectangle.
    const bool textPlaced = (item->type == ITEM_TYPE_OD_TEXT || item->type == ITEM_TYPE_OD_BUTTON) && textData &&
                            textData->textExpData;
    // r refers to the item's live rectangle. The text rectangle is ready because Item_SetTextRect
    // ran above.
    const rectDef &r = textPlaced ? *Item_GetTextRect(item, dc->contextIndex) : item->window.rect;
    const rectDef_s parentRect = item->parent ? rectDef_s{item->parent->window.rect.x, item->parent->window.rect.y,
                                                          item->parent->window.rect.w, item->parent->window.rect.h,
                                                          item->parent->window.rect.horzAlign,
                                                          item->parent->window.rect.vertAlign}
                                              : rectDef_s{};
    UiOwnerDrawCall call = {};
    call.localClientNum = localClientNum;
    call.item = item;
    call.parentRect = parentRect;
    call.x = r.x, call.y = r.y, call.w = r.w, call.h = r.h;
    call.horzAlign = r.horzAlign, call.vertAlign = r.vertAlign;
    call.ownerDraw = item->window.ownerDraw;
    call.ownerDrawFlags = item->window.ownerDrawFlags;
    // The colour, and further down the text, are arrays of this function, so the pointers in the
    // call are valid only until the dispatcher returns.
    call.colour = colour;
    call.material = item->window.background;
    // Picture owner-draws leave here with font, scale and text still zero from the initialisation,
    // so UI_OwnerDraw cannot count on those fields.
    if (item->type == ITEM_TYPE_OWNERDRAW && !textData) {
        UI_OwnerDraw(call);
        return;
    }
    call.scale = textData ? textData->textScale : 0.55f;
    call.textStyle = textData ? textData->textStyle : 0;
    call.font = UI_GetFontHandle(UI_GetPlacement(dc), textData ? textData->textFont : 0, call.scale);
    call.textAlignX = textData ? textData->textAlignX : 0.0f;
    call.textAlignY = textData ? textData->textAlignY : 0.0f;
    call.align = textData ? textData->alignment : 0;
    call.textAlignMode = textData ? textData->textAlignMode : 0;
    call.text = text;
    UI_OwnerDrawText(call);
}

void Item_GameMsgWindow_Paint(UiContext *dc, ItemDef *item, int localClientNum)
{
    const gameMsgWindowDef *def = Item_GetGameMsgWindowDef(item);
    if (!def)
        return;
    // The index and mode are passed on to the console as they are, so they are checked first. Both
    // checks precede the in-game test, which means a wrong menu value is reported outside a game
    // too.
    if (def->gameMsgWindowIndex < 0 || def->gameMsgWindowIndex >= kGameMsgWindowCount)
        Com_Error(ERR_DROP, "Game message window index %d is not valid. Must be in [0, %d).",
                  def->gameMsgWindowIndex, kGameMsgWindowCount);
    if (def->gameMsgWindowMode < 0 || def->gameMsgWindowMode >= kGameMsgModeCount)
        Com_Error(ERR_DROP, "Game message window mode %d is not valid.", def->gameMsgWindowMode);
    // The console's game-message painter draws only while the client is in a game.
    if (!CL_IsLocalClientInGame(localClientNum))
        return;
    const textDef *textData = Item_GetTextDef(item);
    const float scale = textData ? textData->textScale : 0.55f;
    float colour[4];
    Item_TextColor(dc, item, colour);
    const rectDef &r = item->window.rect;
    Con_DrawGameMessageWindow(localClientNum, def->gameMsgWindowIndex, r.x, r.y, r.horzAlign, r.vertAlign,
                              UI_GetFontHandle(UI_GetPlacement(dc), textData ? textData->textFont : 0, scale), scale,
                              colour, textData ? textData->textStyle : 0, textData ? textData->alignment : 0,
                              def->gameMsgWindowMode);
}

void Item_EvaluateRectExpressions(int localClientNum, ItemDef *item, float *rect)
{
    if (!item->rectExp)
        return;
    // The x and y expressions are relative to the parent menu, the width and height are not. With
    // the menu at x 100, an x expression of 20 gives 120 and a width expression of 50 stays 50.
    const float offsets[4] = {item->parent ? item->parent->window.rect.x : 0.0f,
                              item->parent ? item->parent->window.rect.y : 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        ExpressionStatement *exp = &item->rectExp->exps[i];
        // A side without an expression keeps what the caller put into rect, so the caller has to
        // fill it beforehand. A result that is infinite or not a number leaves the side unchanged
        // as well.
        if (exp->numEntries <= 0)
            continue;
        const float value = Expression_EvaluateToFloat(localClientNum, reinterpret_cast<itemDef *>(item), exp);
        if (std::isfinite(value))
            rect[i] = value + offsets[i];
    }
}

static void Item_ApplyRectExpressions(int localClientNum, ItemDef *item)
{
    // While an item animates, its rectangle is left to the animation; the expressions would
    // otherwise overwrite it at each paint.
    if (!item->rectExp || Item_IsAnimating(item))
        return;
    rectDef &r = item->window.rect;
    float rect[4] = {r.x, r.y, r.w, r.h};
    Item_EvaluateRectExpressions(localClientNum, item, rect);
    r.x = rect[0], r.y = rect[1], r.w = rect[2], r.h = rect[3];
}

// A style-5 item shows the material its dvar names; an image item the one its material expression
// gives. The background follows the name when it changes.
static void Item_UpdateMaterial(int localClientNum, ItemDef *item)
{
    const char *name;
    if (item->window.style == STYLE_DVAR_SHADER)
        name = ItemDvarText(item);
    else if (item->type == ITEM_TYPE_IMAGE && item->dataType == ITEM_TYPE_IMAGE && item->typeData.imageDef &&
             item->typeData.imageDef->numEntries > 0)
        name = Expression_EvaluateToString(localClientNum, reinterpret_cast<itemDef *>(item), item->typeData.imageDef);
    else
        return;
    char wanted[64];
    I_strlcpy(wanted, name ? name : "", sizeof(wanted));
    const Material *current = item->window.background;
    // Compares the names without regard to case and registers a material only when they differ,
    // which spares a registration in each frame. No material and no name also count as equal.
    if (current ? !I_stricmp(Material_GetName(current), wanted) : !wanted[0])
        return;
    item->window.background = Menu_RegisterMaterial(wanted, item->imageTrack);
}

void Item_Paint(UiContext *dc, ItemDef *item, int localClientNum)
{
    if (!item)
        return;
    // Sets the visible flag again at each paint for items with owner-draw flags, and has to
    // precede Item_IsVisible, which tests it.
    if (item->window.ownerDrawFlags)
        Window_AddDynamicFlags(0, &item->window, WF_VISIBLE);
    if (!Item_PassesShowTest(item)) {
        // The focus must not rest on an item that its dvar hides, so a press and release of the
        // down arrow is sent to the menu to move it on.
        if ((Flags(&item->window) & WF_HASFOCUS) && item->parent) {
            Menu_HandleKey(localClientNum, dc, item->parent, K_DOWNARROW, 1);
            Menu_HandleKey(localClientNum, dc, item->parent, K_DOWNARROW, 0);
        }
        return;
    }
    // The expression's alpha replaces the stored one before anything is drawn, so the window and
    // the text both use it. A value that is not finite leaves the old alpha.
    if (item->alphaExp.numEntries > 0) {
        const float alpha =
            Expression_EvaluateToFloat(localClientNum, reinterpret_cast<itemDef *>(item), &item->alphaExp);
        if (std::isfinite(alpha))
            item->window.foreColor[3] = alpha;
    }
    if (!Item_IsVisible(localClientNum, dc, item))
        return;
    // The rectangle and the material are updated before Window_Paint reads them, and after the
    // visibility test, so hidden items evaluate neither.
    Item_ApplyRectExpressions(localClientNum, item);
    Item_UpdateMaterial(localClientNum, item);
    const MenuDef *parent = item->parent;
    // Without a parent the fade steps are 0 and the clamp is 1, so a fade-out makes no progress.
    Window_Paint(dc, &item->window, parent ? parent->fadeAmount : 0.0f, parent ? parent->fadeInAmount : 0.0f,
                 parent ? parent->fadeClamp : 1.0f, parent ? parent->fadeCycle : 0, item->type, item);
    if (dc->debugMode) {
        if (const rectDef *r = Item_GetTextRect(item, dc->contextIndex))
            OutlineRect(dc, *r);
    }
    // The dvar of such an item names a material that is already drawn as its background, so its
    // value must not appear as text too.
    if (item->window.style == STYLE_DVAR_SHADER)
        return;
    // Item types without a case have only their window painted, which is enough for images, as
    // their material is the window's background.
    switch (item->type) {
    case ITEM_TYPE_TEXT:
    case ITEM_TYPE_BUTTON:
        Item_Text_Paint(dc, item, localClientNum);
        break;
    case ITEM_TYPE_LISTBOX:
        ListBox_Paint(localClientNum, dc, item);
        break;
    case ITEM_TYPE_OWNERDRAW:
    case ITEM_TYPE_OWNERDRAW_TEXT:
    case ITEM_TYPE_OD_BUTTON:
        Item_OwnerDraw_Paint(dc, item, localClientNum);
        break;
    case ITEM_TYPE_GAME_MESSAGE_WINDOW:
        Item_GameMsgWindow_Paint(dc, item, localClientNum);
        break;
    case ITEM_TYPE_EDITFIELD:
    case ITEM_TYPE_NUMERICFIELD:
    case ITEM_TYPE_VALIDFILEFIELD:
    case ITEM_TYPE_UPREDITFIELD:
    case ITEM_TYPE_DECIMALFIELD:
    case ITEM_TYPE_SLIDER:
    case ITEM_TYPE_YESNO:
    case ITEM_TYPE_MULTI:
    case ITEM_TYPE_DVARENUM:
    case ITEM_TYPE_BIND:
    case 16:
    case ITEM_TYPE_PROFILE_MULTI:
        Item_Value_Paint(dc, item, localClientNum);
        break;
    default:
        break;
    }
}
