/*
 * Paints one frame of the developer menu from the state held in devguiGlob, which it reads but
 * does not change. DevGui_Draw picks one view: the cascading menu columns, the slider panel for a
 * dvar or dvar list, or the curve editor; the key-binding prompt then goes over it. Sizes come
 * from the console font and the layout fields of devguiGlob, so those must be set before drawing.
 * Colours come from dvars that DevGui_RegisterDvars stores in s_dvars. The editors show latched
 * dvar values, while the menu's own colours use current ones.
 */
#include "devgui/devgui_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "client/cl_console.h"
#include "client/cl_draw.h"
#include "devgui/devgui.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_font.h"
#include "qcommon/dvar.h"
#include "universal/q_shared.h"

namespace {

// Handles rather than copied values, so changing one of these dvars shows in the next frame. They
// stay null until DevGui_RegisterDvars runs, and the readers below supply a fallback for that
// case.
struct DevGuiDvars {
    const dvar_t *colorBgnd, *colorText, *colorBgndSel, *colorTextSel, *colorBgndGray, *colorTextGray,
        *colorBgndGraySel, *colorTextGraySel, *colorSliderBgnd, *colorSliderKnob, *colorSliderKnobSel, *bevelShade,
        *colorGraphKnotNormal, *colorGraphKnotSelected, *colorGraphKnotEditing, *zoomEnabled;
};
DevGuiDvars s_dvars;

// Turns the four colour bytes into floats from 0 to 1, so a byte of 51 gives 0.2. A null dvar
// gives opaque white.
void DvarColour(const dvar_t *dvar, float *out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = dvar ? dvar->current.color[i] / 255.0f : 1.0f;
}

// The fallback equals the registered default, so bevels look the same before and after
// registration.
float Shade()
{
    return s_dvars.bevelShade ? Dvar_GetFloat(s_dvars.bevelShade) : 0.7f;
}

const Font *ConsoleFont()
{
    return Con_GetConsoleFont();
}

// Without a font, layout assumes 16 pixels of height here and 8 pixels per character in TextWidth,
// so the size arithmetic still has non-zero numbers to work with.
int TextHeight()
{
    return ConsoleFont() ? R_TextHeight(ConsoleFont()) : 16;
}

int TextWidth(const char *text)
{
    return ConsoleFont() ? R_TextWidth(0, text, 256, ConsoleFont()) : static_cast<int>(std::strlen(text)) * 8;
}

// Registered on first use and kept in a static; a null result is asked for again on the next call.
// Solid shapes here are this material tinted by the colour passed along with it.
const Material *White()
{
    static const Material *s_white;
    if (!s_white)
        s_white = Material_RegisterHandle("white", 3, false, 0);
    return s_white;
}

void FillRect(float x, float y, float w, float h, const float *colour)
{
    CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, colour, White());
}

// Callers give the top edge of the text, while the call below gets a y one scaled text height
// lower. With a height of 16 and a scale of 1.5, a y of 100 is passed on as 124.
void DrawText(const char *text, float x, float y, float scale, const float *colour)
{
    CL_DrawTextPhysical(text, 0x7fffffff, ConsoleFont(), x, y + static_cast<float>(TextHeight()) * scale, scale, scale,
                        colour, 0);
}

// Picks out dvars with nothing to slide: strings, and enums without any names. The childType test
// has to come first because child is a union and dvar is meaningful only for that type.
bool IsGrey(const DevMenuItem *item)
{
    return item->childType == DEV_CHILD_DVAR && item->child.dvar &&
           (item->child.dvar->type == DVAR_TYPE_STRING ||
            (item->child.dvar->type == DVAR_TYPE_ENUM && item->child.dvar->domain.enumeration.stringCount <= 0));
}

// Handle 0 means no node, so an empty menu gets no " >" marker.
bool HasChildren(const DevMenuItem *item)
{
    return item->childType == DEV_CHILD_MENU && item->child.menu;
}

// The 8 extra pixels are 4 above and 4 below the text, matching the text offset of 4 that
// DrawMenuView passes to DrawCell.
int RowHeight()
{
    return TextHeight() + 8;
}

// Takes the widest of the menu's own label and its children's, each with 8 pixels of padding and
// room for the marker if it has children. A 40-pixel label with a 16-pixel marker needs 64. The
// item must be a menu, since child.menu is read without a check; DrawMenuView passes only
// ancestors of the selection.
int MenuWidth(const DevMenuItem *menu)
{
    const int marker = TextWidth(" >");
    int width = TextWidth(menu->label) + 8 + (HasChildren(menu) ? marker : 0);
    for (uint16_t h = menu->child.menu; h; h = DevGui_GetMenu(h)->nextSibling) {
        const DevMenuItem *child = DevGui_GetMenu(h);
        width = std::max(width, TextWidth(child->label) + 8 + (HasChildren(child) ? marker : 0));
    }
    return width;
}

// Handle 0 stands for the root, which lives outside the menus array.
const DevMenuItem *Item(uint16_t handle)
{
    return handle ? DevGui_GetMenu(handle) : &devguiGlob.root;
}

// The chain from the top-level menu down to the selection's menu.
int MenuChain(uint16_t chain[], int capacity)
{
    int depth = 0;
    // Climbing through the parent links fills the array deepest first, hence the reverse
    // afterwards. Selection 9 inside menu 5 inside top-level menu 2 is collected as 9, 5, 2 and
    // returned as 2, 5, 9 with a depth of 3. The climb ends at parent 0, so the root is not in the
    // chain.
    for (uint16_t h = devguiGlob.selected; h && depth < capacity; h = Item(h)->parent)
        chain[depth++] = h;
    std::reverse(chain, chain + depth);
    return depth;
}

// Draws one menu cell. textX is both the left inset of the label and part of the right inset of
// the marker, so a zoomed cell moves both inwards.
void DrawCell(float x, float y, float w, float h, const char *label, bool marker, const float *bgnd,
              const float *text, float shade, float scale, float textX, float textY)
{
    DevGui_DrawBevelBox(x, y, w, h, shade, bgnd);
    DrawText(label, x + textX, y + textY, scale, text);
    if (marker) {
        const float markerX = x + w - textX - static_cast<float>(TextWidth(" >")) - 4.0f;
        DrawText(" >", markerX, y + textY, scale, text);
    }
}

// Works from the chain of open menus: chain[0] is lit in the top bar, and each level but the last
// gets a column listing its children with the next chain entry lit. A depth of 1 therefore draws
// the bar alone, and the selected item itself is not expanded.
void DrawMenuView()
{
    // As large as the node pool, so the deepest possible nesting fits.
    uint16_t chain[DEVGUI_MAX_MENUS];
    const int depth = MenuChain(chain, DEVGUI_MAX_MENUS);
    if (!depth)
        return;
    const int rh = RowHeight();
    const int th = TextHeight();
    float colours[8][4];
    // Background and text colours sit in pairs: 0 and 1 plain, 2 and 3 selected, 4 and 5 grey, 6
    // and 7 grey and selected. The index choices further down depend on this order.
    DvarColour(s_dvars.colorBgnd, colours[0]);
    DvarColour(s_dvars.colorText, colours[1]);
    DvarColour(s_dvars.colorBgndSel, colours[2]);
    DvarColour(s_dvars.colorTextSel, colours[3]);
    DvarColour(s_dvars.colorBgndGray, colours[4]);
    DvarColour(s_dvars.colorTextGray, colours[5]);
    DvarColour(s_dvars.colorBgndGraySel, colours[6]);
    DvarColour(s_dvars.colorTextGraySel, colours[7]);
    // The origin: the deepest column ends at the right edge when everything is too wide.
    const uint16_t top = chain[0];
    // Adds up the bar cells left of the open one and the width of each open column, which is where
    // the deepest column ends relative to the origin.
    int sum = 0;
    for (uint16_t h = devguiGlob.root.child.menu; h && h != top; h = Item(h)->nextSibling)
        sum += TextWidth(Item(h)->label) + 8 + (HasChildren(Item(h)) ? TextWidth(" >") : 0);
    for (int level = 0; level + 1 < depth; ++level)
        sum += MenuWidth(Item(chain[level]));
    float x = static_cast<float>(devguiGlob.left);
    // With left at 0, right at 1280 and a sum of 1400, x becomes -120: the start of the bar slides
    // off the left edge so that the deepest column stays in view.
    if (sum > devguiGlob.right - devguiGlob.left)
        x = static_cast<float>(devguiGlob.right - sum);
    float y = static_cast<float>(devguiGlob.top);
    // The bar of top-level menus.
    float columnX = x;
    for (uint16_t h = devguiGlob.root.child.menu; h; h = Item(h)->nextSibling) {
        const DevMenuItem *cell = Item(h);
        // Must stay the same formula as in the sum above, or the origin and the real cell
        // positions drift apart.
        const float w = static_cast<float>(TextWidth(cell->label) + 8 + (HasChildren(cell) ? TextWidth(" >") : 0));
        const bool lit = h == top;
        DrawCell(x, y, w, static_cast<float>(rh), cell->label, false, colours[lit ? 2 : 0], colours[lit ? 3 : 1],
                 Shade(), 1.0f, 4.0f, 4.0f);
        // The first column hangs directly below the lit cell, so its x is taken before x moves on.
        if (lit)
            columnX = x;
        x += w;
    }
    float columnY = y + static_cast<float>(rh);
    const bool zoom = s_dvars.zoomEnabled && Dvar_GetBool(s_dvars.zoomEnabled);
    // One column per open level, the next level's entry (or the selection) highlighted.
    for (int level = 0; level + 1 < depth; ++level) {
        const DevMenuItem *menu = Item(chain[level]);
        const uint16_t lit = chain[level + 1];
        const int width = MenuWidth(menu);
        // One pass finds both the number of rows and the place of the lit one, because scrolling
        // has to be settled before the first row is drawn.
        int count = 0;
        int litIndex = 0;
        for (uint16_t h = menu->child.menu; h; h = Item(h)->nextSibling, ++count) {
            if (h == lit)
                litIndex = count;
        }
        // Whole rows that fit below columnY, less a reserve of 2 * th + 16, which is exactly two
        // rows: one for the "..." row and one for the lit row. With bottom at 720, a text height
        // of 16 and columnY at 24, that is 648 / 24 = 27.
        const int visible = (devguiGlob.bottom - 2 * th - static_cast<int>(columnY) - 16) / rh;
        float rowY = columnY;
        // Only a lit row beyond the visible count scrolls the column; the "..." row then stands
        // for the entries left out at the top.
        if (visible < count && litIndex > visible) {
            DrawCell(columnX, rowY, static_cast<float>(width), static_cast<float>(rh), "...", false, colours[0],
                     colours[1], Shade(), 1.0f, 4.0f, 4.0f);
            rowY += static_cast<float>(rh);
        }
        float nextX = columnX + static_cast<float>(width);
        float nextY = columnY;
        int index = 0;
        for (uint16_t h = menu->child.menu; h; h = Item(h)->nextSibling, ++index) {
            // Scrolls just far enough to bring the lit row in. With 27 visible and the lit row at
            // index 30, rows 0 to 2 are skipped and drawing starts at index 3. In a column that
            // does not scroll, the difference is never above 0 and nothing is skipped.
            if (index < litIndex - visible)
                continue;
            const DevMenuItem *row = Item(h);
            const bool grey = IsGrey(row);
            const bool isLit = h == lit;
            const float *bgnd = colours[isLit ? (grey ? 6 : 2) : (grey ? 4 : 0)];
            const float *text = colours[isLit ? (grey ? 7 : 3) : (grey ? 5 : 1)];
            // Only the selection itself reacts to the button, not the lit ancestors in the columns
            // before it. Mirroring the shade around 1 turns 0.7 into 1.3, so the bevel goes from
            // darker than the cell to lighter.
            const bool pressed = isLit && h == devguiGlob.selected && DevGui_IsButtonDown(4);
            const float shade = pressed ? 2.0f - Shade() : Shade();
            const bool zoomed = isLit && zoom;
            // Zoom applies to the lit row of each open column: half as wide again and two rows
            // high, with the text scaled by 1.5.
            const float w = zoomed ? std::trunc(static_cast<float>(width) * 1.5f) : static_cast<float>(width);
            const float h2 = static_cast<float>(zoomed ? 2 * rh : rh);
            DrawCell(columnX, rowY, w, h2, row->label, HasChildren(row), bgnd, text, shade, zoomed ? 1.5f : 1.0f,
                     zoomed ? 8.0f : 4.0f, zoomed ? 18.0f : 4.0f);
            if (isLit) {
                // The next column starts at the normal width even when this row is zoomed, and
                // level with the lit row. Being drawn later, it covers the part of a zoomed cell
                // that sticks out.
                nextX = columnX + static_cast<float>(width);
                nextY = rowY;
            }
            rowY += h2;
        }
        columnX = nextX;
        columnY = nextY;
    }
}

// sRGB encoding of a linear channel.
float Encode(float c, float exponent)
{
    // The linear branch also takes zero and negative input, so pow never sees a negative base. A
    // linear 0.5 encodes to about 0.735.
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, exponent) - 0.055f;
}

// Expects XYZ on a scale where white has Y = 100, hence the 0.01, and gives linear RGB. White at
// 95.05, 100, 108.9 comes out as about 1, 1, 1. Results may fall outside 0 to 1; limiting them is
// left to the caller.
void XyzToRgb(const float *xyz, float *rgb)
{
    const float x = xyz[0] * 0.01f, y = xyz[1] * 0.01f, z = xyz[2] * 0.01f;
    rgb[0] = 3.241f * x - 1.5374f * y - 0.4986f * z;
    rgb[1] = -0.9692f * x + 1.876f * y + 0.0416f * z;
    rgb[2] = 0.0556f * x - 0.204f * y + 1.057f * z;
}

// An empty range gives the middle instead of a division by zero. The result is not clamped here;
// DevGui_DrawSlider does that.
float Fraction(float value, float min, float max)
{
    return max != min ? (value - min) / (max - min) : 0.5f;
}

// Shows the latched value, the same one the sliders show. Byte colours are used as they are, alpha
// included; the float kinds are treated as linear and drawn opaque.
void DrawSwatch(const dvar_t *dvar, float x, float y, float w, float h)
{
    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const DvarValue &value = dvar->latched;
    if (dvar->type == DVAR_TYPE_COLOR) {
        for (int i = 0; i < 4; ++i)
            colour[i] = value.color[i] / 255.0f;
    } else {
        float rgb[3] = {value.vector[0], value.vector[1], value.vector[2]};
        if (dvar->type == DVAR_TYPE_COLOR_XYZ)
            XyzToRgb(value.vector, rgb);
        for (int i = 0; i < 3; ++i)
            colour[i] = std::trunc(std::sqrt(std::clamp(rgb[i], 0.0f, 1.0f)) * 255.0f) / 255.0f;
    }
    FillRect(x, y, w, h, colour);
}

bool HasSwatch(const dvar_t *dvar)
{
    return dvar->type == DVAR_TYPE_COLOR || dvar->type == DVAR_TYPE_LINEAR_COLOR_RGB ||
           dvar->type == DVAR_TYPE_COLOR_XYZ;
}

// Draws the panel for a single dvar or a dvar list: path, description, an optional colour swatch,
// one slider per component and the value as text. If there is no dvar to edit, nothing is drawn.
void DrawDvarEditor(const DevMenuItem *selected)
{
    const int n = DevGui_GetComponentCount(selected);
    const dvar_t *edited = DevGui_GetEditDvar(selected);
    if (!edited)
        return;
    const int th = TextHeight();
    const int W = devguiGlob.editWidth;
    const int LW = devguiGlob.listLabelWidth;
    // Three text lines, n slider rows of th + 2 and 16 pixels of spacing. With th = 16 and n = 3
    // that is 118, and a swatch adds 18. It has to agree with the steps of y below, or the value
    // text leaves the box.
    int height = th * (n + 3) + 2 * n + 16;
    if (HasSwatch(edited))
        height += th + 2;
    // Centres the box, which is 8 wider than the sliders for a margin of 4 on each side. Between 0
    // and 1280 with W = 400, x0 is 436.
    const float x0 = static_cast<float>(devguiGlob.left + (devguiGlob.right - devguiGlob.left - (W + 8)) / 2);
    const float y0 = static_cast<float>(devguiGlob.bottom - height);
    float bgnd[4], text[4], knob[4], knobSel[4];
    DvarColour(s_dvars.colorBgnd, bgnd);
    DvarColour(s_dvars.colorText, text);
    DvarColour(s_dvars.colorSliderKnob, knob);
    DvarColour(s_dvars.colorSliderKnobSel, knobSel);
    DevGui_DrawBevelBox(x0, y0, static_cast<float>(W + 8), static_cast<float>(height), Shade(), bgnd);
    const float tx = x0 + 4.0f;
    char path[DEVGUI_MAX_PATH + 1];
    DevGui_GetPathText(devguiGlob.selected, path, sizeof(path));
    DrawText(path, tx, y0 + 6.0f, 1.0f, text);
    if (edited->description && edited->description[0])
        DrawText(edited->description, tx, y0 + static_cast<float>(th) + 8.0f, 1.0f, text);
    float y = y0 + static_cast<float>(2 * th + 10);
    const float row = static_cast<float>(th + 2);
    const bool list = selected->childType == DEV_CHILD_DVAR_LIST;
    // Runs on across all items of a list, so for dvars with several components selectedComponent
    // is compared with a position in the whole list, not within one dvar.
    int component = 0;
    auto drawItem = [&](const DevMenuItem *item) {
        const dvar_t *dvar = item->childType == DEV_CHILD_DVAR ? item->child.dvar : nullptr;
        if (!dvar)
            return;
        const int components = DevGui_GetComponentCount(item);
        if (HasSwatch(dvar)) {
            DrawSwatch(dvar, tx, y, static_cast<float>(W), static_cast<float>(th));
            y += row;
        }
        if (components > 1) {
            for (int c = 0; c < components; ++c, ++component) {
                const bool lit = component == devguiGlob.selectedComponent;
                DevGui_DrawSlider(tx, y, static_cast<float>(W), static_cast<float>(th), DevGui_SliderFraction(dvar, c),
                                  lit ? knobSel : knob);
                y += row;
            }
            return;
        }
        // A dvar with one component is lit by identity with the edited dvar, not by number. The
        // counter still moves on below, which keeps later items numbered correctly.
        const bool lit = dvar == edited;
        if (list) {
            char label[25];
            I_strlcpy(label, item->label, sizeof(label));
            DrawText(label, tx, y, 1.0f, text);
            // Sliders start after the shared label width, so they line up whatever the label
            // lengths, and end 2 pixels short of the content width, like the unlabelled slider
            // below.
            DevGui_DrawSlider(tx + static_cast<float>(LW), y, static_cast<float>(W - LW - 2), static_cast<float>(th),
                              DevGui_SliderFraction(dvar, 0), lit ? knobSel : knob);
        } else {
            DevGui_DrawSlider(tx + 2.0f, y, static_cast<float>(W - 4), static_cast<float>(th),
                              DevGui_SliderFraction(dvar, 0), lit ? knobSel : knob);
        }
        ++component;
        y += row;
    };
    if (list) {
        for (uint16_t h = selected->child.menu; h; h = Item(h)->nextSibling)
            drawItem(Item(h));
    } else {
        drawItem(selected);
    }
    DrawText(DevGui_ValueText(edited), tx, y, 1.0f, text);
}

// Draws the segment as a rectangle of the segment's length, centred on its midpoint and turned by
// the angle in degrees. From (0, 0) to (3, 4) with width 2, it is 5 by 2 at (-1, 1), turned by
// about 53 degrees.
void DrawLine(const float *p0, const float *p1, float width, const float *colour)
{
    const float dx = p1[0] - p0[0];
    const float dy = p1[1] - p0[1];
    float length = std::sqrt(dx * dx + dy * dy);
    // Two equal points would divide by zero; with 1 instead, the rectangle simply has no length.
    const float divisor = length != 0.0f ? length : 1.0f;
    // Rounding can push the ratio slightly past 1, where acos returns NaN, so it is clamped.
    float angle = std::acos(std::clamp(dx / divisor, -1.0f, 1.0f)) * 57.295776f;
    // acos covers only 0 to 180 degrees, so the sign of the y difference picks the half. A line to
    // (3, -4) gets -53 and then 307 degrees.
    if (p1[1] < p0[1])
        angle = -angle;
    if (angle < 0.0f)
        angle += 360.0f;
    const float cx = (p0[0] + p1[0]) * 0.5f;
    const float cy = (p0[1] + p1[1]) * 0.5f;
    CL_DrawStretchPicPhysicalRotatedXY(cx - length * 0.5f, cy - width * 0.5f, length, width, 0.0f, 0.0f, 1.0f, 1.0f,
                                      angle, colour, White());
}

// Draws a text panel at the bottom and the curve above it. Knot y runs from 0 on the baseline gy
// to 1 at a screen y of 48; knot x is scaled by the panel width.
void DrawGraphEditor(const DevMenuItem *selected, int localClientNum)
{
    const DevGraph *graph = selected->child.graph;
    if (!graph || !graph->knots || !graph->knotCount)
        return;
    const int th = TextHeight();
    const int W = devguiGlob.editWidth;
    const int height = 3 * th + 16;
    const float x0 = static_cast<float>(devguiGlob.left + (devguiGlob.right - devguiGlob.left - (W + 8)) / 2);
    const float y0 = static_cast<float>(devguiGlob.bottom - height);
    float bgnd[4], bgndSel[4], text[4], normal[4], lit[4], editing[4];
    DvarColour(s_dvars.colorBgnd, bgnd);
    DvarColour(s_dvars.colorBgndSel, bgndSel);
    DvarColour(s_dvars.colorText, text);
    DvarColour(s_dvars.colorGraphKnotNormal, normal);
    DvarColour(s_dvars.colorGraphKnotSelected, lit);
    DvarColour(s_dvars.colorGraphKnotEditing, editing);
    DevGui_DrawBevelBox(x0, y0, static_cast<float>(W + 8), static_cast<float>(height), Shade(), bgnd);
    // With bottom at 720 and a text height of 16, y0 is 656 and the baseline 623. A knot at y =
    // 0.5 then lies at 623 - 287 = 336.
    const float gy = std::trunc(y0 * 0.95f);
    FillRect(x0, gy, static_cast<float>(W + 8), 2.0f, bgndSel);
    char path[DEVGUI_MAX_PATH + 1];
    DevGui_GetPathText(devguiGlob.selected, path, sizeof(path));
    DrawText(path, x0 + 4.0f, y0 + 6.0f, 1.0f, text);
    // The count belongs to the graph's owner, so it is held within the stated capacity before it
    // is used to index knots.
    const int count = std::clamp(*graph->knotCount, 0, graph->knotCountMax);
    float previous[2] = {};
    for (int i = 0; i < count; ++i) {
        const float kx = graph->knots[i][0];
        const float ky = graph->knots[i][1];
        const float px = x0 + 4.0f + std::trunc(static_cast<float>(W + 8) * kx);
        const float py = gy - std::trunc((gy - 48.0f) * ky);
        const bool isSelected = i == graph->selectedKnot;
        const float size = isSelected ? (devguiGlob.editingKnot ? 19.0f : 16.0f) : 12.0f;
        FillRect(px - size * 0.5f, py - size * 0.5f, size, size,
                 isSelected ? (devguiGlob.editingKnot ? editing : lit) : normal);
        // Line ends keep their fractions, while the knot squares above sit on truncated offsets.
        // The first knot has no predecessor and so draws no line.
        const float point[2] = {x0 + 4.0f + static_cast<float>(W + 8) * kx, gy - (gy - 48.0f) * ky};
        if (i)
            DrawLine(previous, point, 2.0f, normal);
        previous[0] = point[0];
        previous[1] = point[1];
    }
    char knotText[DEVGUI_GRAPH_TEXT_SIZE] = {};
    // A selectedKnot outside the current count leaves the buffer zeroed, and the line below shows
    // no coordinates.
    if (graph->selectedKnot >= 0 && graph->selectedKnot < count) {
        const float kx = graph->knots[graph->selectedKnot][0];
        const float ky = graph->knots[graph->selectedKnot][1];
        if (graph->textCallback)
            graph->textCallback(graph, kx, ky, knotText, sizeof(knotText));
        else
            std::snprintf(knotText, sizeof(knotText), "X: %.4f, Y: %.4f", kx, ky);
    }
    DrawText(knotText, x0 + 4.0f, y0 + static_cast<float>(th) + 8.0f, 1.0f, text);
    DrawText("<Y> Edits node,  <LB> Adds new node,  <RB> Removes node,  <START> Saves to disk", x0 + 4.0f,
             y0 + static_cast<float>(2 * th) + 10.0f, 1.0f, text);
    // Comes last, so whatever the owner draws in response lands on top of the panel. It is called
    // on every frame in which the editor is drawn.
    if (graph->eventCallback)
        graph->eventCallback(graph, DEVGUI_GRAPH_EVENT_DRAW, localClientNum);
}

// Dims the whole menu area to about two thirds black (170 / 255) and centres the prompt. If the
// text is 288 wide between 0 and 1280, it starts at 496.
void DrawBindPrompt()
{
    const float shadow[4] = {0.0f, 0.0f, 0.0f, static_cast<float>(0xaa) / 255.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    FillRect(static_cast<float>(devguiGlob.left), static_cast<float>(devguiGlob.top),
             static_cast<float>(devguiGlob.right - devguiGlob.left), static_cast<float>(devguiGlob.bottom - devguiGlob.top),
             shadow);
    const char *prompt = "Press key to bind (ESC to cancel)...";
    const float x = static_cast<float>(devguiGlob.left + devguiGlob.right - TextWidth(prompt)) / 2.0f;
    const float y = static_cast<float>(devguiGlob.top + devguiGlob.bottom - TextHeight()) / 2.0f;
    DrawText(prompt, x, y, 1.0f, white);
}

} // namespace

void DevGui_RegisterDvars()
{
    auto colour = [](const char *name, float r, float g, float b, float a, const char *description) {
        return Dvar_RegisterColor(name, r, g, b, a, 0, description);
    };
    s_dvars.colorBgnd = colour("devgui_colorBgnd", 0.0f, 0.42f, 0.0f, 0.75f, "Color background for the devgui");
    s_dvars.colorText = colour("devgui_colorText", 1.0f, 1.0f, 1.0f, 1.0f, "Text color for the devgui");
    s_dvars.colorBgndSel =
        colour("devgui_colorBgndSel", 0.0f, 0.7f, 0.0f, 0.75f, "Selection background color for the devgui");
    s_dvars.colorTextSel = colour("devgui_colorTextSel", 1.0f, 1.0f, 0.0f, 1.0f, "Selection text color for the devgui");
    s_dvars.colorBgndGray =
        colour("devgui_colorBgndGray", 0.2f, 0.2f, 0.2f, 0.9f, "Grayed out background color for the devgui");
    s_dvars.colorTextGray = colour("devgui_colorTextGray", 0.7f, 0.7f, 0.7f, 1.0f, "Greyed out text color for the devgui");
    s_dvars.colorBgndGraySel = colour("devgui_colorBgndGraySel", 0.4f, 0.4f, 0.4f, 0.9f,
                                      "Greyed out, selected background color for the devgui");
    s_dvars.colorTextGraySel =
        colour("devgui_colorTextGraySel", 1.0f, 1.0f, 0.0f, 1.0f, "Greyed out, selected text color for the devgui");
    s_dvars.colorSliderBgnd =
        colour("devgui_colorSliderBgnd", 1.0f, 1.0f, 1.0f, 0.75f, "Color slider background for the devgui");
    s_dvars.colorSliderKnob = colour("devgui_colorSliderKnob", 1.0f, 1.0f, 1.0f, 1.0f, "Knob color for the devgui");
    s_dvars.colorSliderKnobSel =
        colour("devgui_colorSliderKnobSel", 1.0f, 0.75f, 0.0f, 1.0f, "Selected knob color for the devgui");
    // The limit of 0 to 1 matters to the pressed look in DrawMenuView, which uses 2 minus this
    // value and so expects a result of at least 1.
    s_dvars.bevelShade = Dvar_RegisterFloat("devgui_bevelShade", 0.7f, 0.0f, 1.0f, 0, "Bevel shade for the devgui");
    s_dvars.colorGraphKnotNormal = colour("devgui_colorGraphKnotNormal", 0.0f, 1.0f, 1.0f, 0.7f,
                                          "Devgiu Color graph knot normal color");
    s_dvars.colorGraphKnotSelected = colour("devgui_colorGraphKnotSelected", 1.0f, 0.0f, 0.0f, 0.7f,
                                            "Devgui color graph knot selected color");
    s_dvars.colorGraphKnotEditing = colour("devgui_colorGraphKnotEditing", 1.0f, 0.0f, 1.0f, 1.0f,
                                           "Devgui color graph knot editing color");
    s_dvars.zoomEnabled =
        Dvar_RegisterBool("devgui_zoomEnabled", false, 0, "Enlarges the currently selected Devgui cell.");
}

// Fills the box, then lays 2-pixel strips along the bottom and right edges. A shade below 1
// darkens them and one above 1 lightens them.
void DevGui_DrawBevelBox(float x, float y, float w, float h, float shade, const float *colour)
{
    // Too small a box has no room for its bevel: only the fill is drawn.
    FillRect(x, y, w, h, colour);
    if (w < 8.0f || h < 8.0f)
        return;
    float edge[4];
    // The shade is applied twice, once inside the clamp and once after: a channel of 0.42 at 0.7
    // becomes about 0.206. Alpha is kept, so the edge is as translucent as the fill.
    for (int i = 0; i < 3; ++i)
        edge[i] = std::clamp(colour[i] * shade, 0.0f, 1.0f) * shade;
    edge[3] = colour[3];
    FillRect(x, y + h - 2.0f, w, 2.0f, edge);
    FillRect(x + w - 2.0f, y, 2.0f, h, edge);
}

void DevGui_DrawSlider(float x, float y, float w, float h, float fraction, const float *knobColour)
{
    float bgnd[4];
    DvarColour(s_dvars.colorSliderBgnd, bgnd);
    DevGui_DrawBevelBox(x, y, w, h, Shade(), bgnd);
    // A NaN or infinite fraction would give the knob no usable position, so it goes to the middle.
    const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.5f;
    // The knob is 8 wide and travels w - 8, so it stays inside the track at both ends. With x =
    // 100, w = 208 and f = 0.25 it sits at 150.
    DevGui_DrawBevelBox(std::round(x + (w - 8.0f) * f), y, 8.0f, h, Shade(), knobColour);
}

// Gives the knob position for one component, from 0 at the domain's minimum to 1 at its maximum.
// It reads the latched value, so the knob follows an edit that has not become current yet. Types
// without a scale return 0.5.
float DevGui_SliderFraction(const dvar_t *dvar, int component)
{
    const DvarValue &value = dvar->latched;
    // Keeps the index inside the four channels whatever the caller passes.
    const int c = std::clamp(component, 0, 3);
    switch (dvar->type) {
    case DVAR_TYPE_COLOR:
        return value.color[c] * 0.003921569f;
    case DVAR_TYPE_LINEAR_COLOR_RGB:
    case DVAR_TYPE_COLOR_XYZ:
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
        return Fraction(value.vector[c], dvar->domain.vector.min, dvar->domain.vector.max);
    case DVAR_TYPE_BOOL:
        return value.enabled ? 1.0f : 0.0f;
    case DVAR_TYPE_FLOAT:
        return Fraction(value.value, dvar->domain.value.min, dvar->domain.value.max);
    case DVAR_TYPE_INT:
        return dvar->domain.integer.max == dvar->domain.integer.min
                   ? 0.5f
                   : Fraction(static_cast<float>(value.integer), static_cast<float>(dvar->domain.integer.min),
                              static_cast<float>(dvar->domain.integer.max));
    // Spreads the names evenly over the track: index 2 of 5 gives 2 / 4 = 0.5. Fewer than two
    // names would mean dividing by zero or less.
    case DVAR_TYPE_ENUM:
        return dvar->domain.enumeration.stringCount < 2
                   ? 0.5f
                   : static_cast<float>(value.integer) / static_cast<float>(dvar->domain.enumeration.stringCount - 1);
    default:
        return 0.5f;
    }
}

// The text may live in one static buffer shared by all calls, so use or copy it before calling
// again. DrawDvarEditor draws it at once.
const char *DevGui_ValueText(const dvar_t *dvar)
{
    static char s_text[256];
    const DvarValue &value = dvar->latched;
    switch (dvar->type) {
    case DVAR_TYPE_BOOL:
        return value.enabled ? "On" : "Off";
    case DVAR_TYPE_ENUM: {
        const int index = value.integer;
        // An index outside the table prints with an empty name instead of reading past the
        // strings.
        const bool valid = index >= 0 && index < dvar->domain.enumeration.stringCount;
        std::snprintf(s_text, sizeof(s_text), "%i: %s", index, valid ? dvar->domain.enumeration.strings[index] : "");
        return s_text;
    }
    case DVAR_TYPE_LINEAR_COLOR_RGB: {
        const float *c = value.vector;
        std::snprintf(s_text, sizeof(s_text), "sRGB: %g %g %g Linear: %g %g %g", Encode(c[0], 0.41666f),
                      Encode(c[1], 0.41666f), Encode(c[2], 0.41666f), c[0], c[1], c[2]);
        return s_text;
    }
    case DVAR_TYPE_COLOR_XYZ: {
        float rgb[3];
        XyzToRgb(value.vector, rgb);
        int encoded[3];
        // Rounds to the nearest byte, so a linear 0.5 shows as 188. There is no clamp, so a colour
        // outside the sRGB range shows as a number below 0 or above 255.
        for (int i = 0; i < 3; ++i)
            encoded[i] = static_cast<int>(std::floor(Encode(rgb[i], 1.0f / 2.4f) * 255.0f + 0.5f));
        std::snprintf(s_text, sizeof(s_text), "XYZ:%f %f %f sRGB: %d %d %d", value.vector[0], value.vector[1],
                      value.vector[2], encoded[0], encoded[1], encoded[2]);
        return s_text;
    }
    default:
        return Dvar_DisplayableLatchedValue(dvar);
    }
}

// Entry point for a frame; draws nothing while the menu is inactive. The editors need both the
// editing flag and a matching item type, so a selected command or submenu falls back to the menu
// view. localClientNum is only handed on to the graph's event callback.
void DevGui_Draw(int localClientNum)
{
    if (!devguiGlob.isActive)
        return;
    // Handle 0 means no selection here and becomes null, unlike in Item, where it means the root.
    const DevMenuItem *selected = devguiGlob.selected ? DevGui_GetMenu(devguiGlob.selected) : nullptr;
    if (devguiGlob.editing && selected &&
        (selected->childType == DEV_CHILD_DVAR || selected->childType == DEV_CHILD_DVAR_LIST))
        DrawDvarEditor(selected);
    else if (devguiGlob.editing && selected && selected->childType == DEV_CHILD_GRAPH)
        DrawGraphEditor(selected, localClientNum);
    else
        DrawMenuView();
    if (devguiGlob.waitingForKey)
        DrawBindPrompt();
}
