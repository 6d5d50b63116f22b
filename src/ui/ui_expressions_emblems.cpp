// Built-in functions of the emblem editor's menus: layers, icons and backgrounds, the icon
// filters and categories, and the grid cursor of the pickers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bgame/bg_emblems.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "ui/ui_emblem_editor.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"

// The states are plain integers pushed onto the expression stack, so renumbering one changes what
// menu expressions receive. Layers report 0 to 3; 4 is pushed for icons only.
enum : int {
    // Bit 15 of a 16-bit id is its sign: -1 is 0xFFFF and has the bit set, while ids from 0 to
    // 0x7FFF do not.
    ICON_ID_INVALID_BIT = 0x8000,
    // Layers also report this while no emblem set is bound.
    EMBLEM_STATE_CLASSIFIED = 0,
    EMBLEM_STATE_LOCKED = 1,
    EMBLEM_STATE_AVAILABLE = 2,
    // For a layer this means that a named icon sits on it, not merely that the layer was bought;
    // for an icon it means purchased.
    EMBLEM_STATE_OWNED = 3,
    // Stands for icon -1, which is also what each icon id becomes while no emblem set is bound.
    EMBLEM_STATE_NONE = 4,
};

// A row pairs a filter's label with the two flag masks handed to the BG_Emblems icon-list calls.
struct EmblemFilter {
    // A localization key, passed through UI_TranslateString before it is shown.
    const char *reference;
    // Expression_EmblemMasks may add one category bit to a copy of this mask, from bit 3 upwards,
    // which leaves bits 0 to 2 for the filter's own flags.
    uint16_t include;
    uint16_t exclude;
};

// The row index is the filter number that menus pass, so reordering rows changes what existing
// numbers select. The affordable row sets both masks, asking for affordable icons that are not
// locked.
static const EmblemFilter s_emblemFilters[EMBLEM_FILTER_COUNT] = {
    {"MENU_EMBLEM_ALL", 0, 0},
    {"MENU_EMBLEM_UNLOCKED", 0, EMBLEM_ICONFLAG_LOCKED},
    {"MENU_EMBLEM_PURCHASED", EMBLEM_ICONFLAG_PURCHASED, 0},
    {"MENU_EMBLEM_AFFORDABLE", EMBLEM_ICONFLAG_AFFORDABLE, EMBLEM_ICONFLAG_LOCKED},
};

// The emblem tables answer only while an emblem set is bound; without one every id is invalid.
static bool Expression_EmblemsReady()
{
    return BG_EmblemsIsEmblemSetBound();
}

static const EmblemFilter &Expression_EmblemFilter(int filter)
{
    // The unsigned cast keeps a negative number from giving a negative index: -1 becomes
    // 4294967295, whose remainder is still inside the table (3 with four filters).
    return s_emblemFilters[static_cast<uint32_t>(filter) % EMBLEM_FILTER_COUNT];
}

// Counts by asking for names from 0 until the first null, so a gap in the names would end the
// count early.
static int Expression_EmblemCategoryCount()
{
    // A count of 0 makes Expression_EmblemMasks ignore the category and keep just the filter's
    // masks.
    if (!Expression_EmblemsReady())
        return 0;
    int count = 0;
    while (BG_EmblemsGetCategoryName(count))
        ++count;
    return count;
}

// The icon-list masks of a filter and category: the category c becomes (d + c mod d) mod d with
// d the category count less 2, and adds its bit above the filter's.
// The icon count of a filter's masks; none while the tables cannot answer.
static int Expression_IconCount(int controller, uint16_t include, uint16_t exclude)
{
    return Expression_EmblemsReady() ? BG_EmblemsGetIconListCount(controller, include, exclude) : 0;
}

// Both outputs are written before the category is looked at, so callers get usable masks even when
// the category is dropped.
static void Expression_EmblemMasks(int filter, int category, uint16_t *include, uint16_t *exclude)
{
    const EmblemFilter &entry = Expression_EmblemFilter(filter);
    *include = entry.include;
    *exclude = entry.exclude;
    // With two categories or fewer there is nothing to take a remainder by, so the check that
    // follows also guards the division.
    const int d = Expression_EmblemCategoryCount() - 2;
    if (d <= 0)
        return;
    // Adding d before the second remainder brings negative categories into range. With 12
    // categories d is 10: category 3 stays 3, 13 wraps to 3 and -1 becomes 9.
    const int mapped = (d + category % d) % d;
    // A mapped value of 0 means all categories and adds no bit. Otherwise 3 sets bit 5 (0x20); 13
    // sets bit 15, the last one in the mask, and larger values set nothing.
    if (mapped != 0 && mapped + 2 < 16)
        *include = static_cast<uint16_t>(*include | (1u << (mapped + 2)));
}

// An icon id as a 16-bit value; -1 (no icon) while the tables cannot answer.
static int16_t Expression_PopIconId(OperandStack *stack)
{
    // The pop comes before the readiness test so that the operand leaves the stack in both cases.
    // Narrowing wraps, so 65535 arrives as -1.
    const int16_t icon = static_cast<int16_t>(Expression_PopInt(stack));
    return Expression_EmblemsReady() ? icon : -1;
}

// An icon's name; "" for no icon or one beyond the table.
static const char *Expression_IconName(int controller, int16_t icon)
{
    // The sign and the bound set are tested before the lookup. A null name becomes "", which lets
    // callers test the first character without a null check.
    const char *name = icon >= 0 && Expression_EmblemsReady() ? BG_EmblemsGetIconName(controller, icon) : nullptr;
    return name ? name : "";
}

// A text of an icon or background (ids below 0 are invalid: "") in a temporary text.
static void Expression_PushEmblemText(OperandStack *stack, int localClientNum, int16_t id,
                                      const char *(*text)(int controller, int16_t id))
{
    // The lookup runs only for ids from 0 up, so a caller reports an unbound set by passing -1.
    // The temporary copy also turns a null text into "".
    Expression_PushString(stack, Expression_TempText(id >= 0 ? text(Expression_Controller(localClientNum), id) : ""));
}

// A background id as its entry: -1 for a negative id or one beyond the table.
static int16_t Expression_PopBackground(OperandStack *stack)
{
    const int id = Expression_PopInt(stack);
    // The popped number is a position in the background list; the tables turn it into the entry id
    // that the other background calls take. Readiness is tested first, so the count is not asked
    // for without a bound set.
    return !Expression_EmblemsReady() || id < 0 || id >= BG_EmblemsGetBackgroundIdCount() ? -1 : static_cast<int16_t>(BG_EmblemsGetBackgroundId(id));
}

// Layers

EXPRESSION_HANDLER(Expr_EmblemLayerName)
{
    const int16_t icon = UI_EmblemGetLayerIcon(Expression_PopInt(stack));
    // The layer's icon was read without regard to the bound set, so passing -1 here is what stops
    // the name lookup when there is none.
    Expression_PushEmblemText(stack, localClientNum, Expression_EmblemsReady() ? icon : -1, BG_EmblemsGetIconName);
}

EXPRESSION_HANDLER(Expr_EmblemLayerState)
{
    const int layer = Expression_PopInt(stack);
    const int controller = Expression_Controller(localClientNum);
    const int16_t icon = UI_EmblemGetLayerIcon(layer);
    int state;
    // The limits are tested from the outside in. With 8 layers available and 5 purchased, layer 9
    // is classified, layer 6 is locked, and layer 2 is owned if its icon has a name and available
    // if not.
    if (!Expression_EmblemsReady() || layer >= BG_EmblemsGetAvailableLayerCount(controller))
        state = EMBLEM_STATE_CLASSIFIED;
    else if (layer >= BG_EmblemsGetPurchasedLayerCount(controller))
        state = EMBLEM_STATE_LOCKED;
    else
        state = Expression_IconName(controller, icon)[0] ? EMBLEM_STATE_OWNED : EMBLEM_STATE_AVAILABLE;
    Expression_PushInt(stack, state);
}

EXPRESSION_HANDLER(Expr_EmblemLayerCanOutline)
{
    const int16_t icon = UI_EmblemGetLayerIcon(Expression_PopInt(stack));
    // The value is looked up only for a real icon with a set bound; a value of exactly 0 means no
    // outline.
    Expression_PushInt(stack, icon >= 0 && Expression_EmblemsReady() && BG_EmblemsGetIconValue(icon) > 0.0f ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_EmblemLayerCanDuplicate)
{
    // The operand is popped and dropped, because the answer depends on the purchased layers
    // together and not on the one asked about.
    Operand ignored;
    Expression_PopOperand(stack, &ignored, nullptr);
    // The cap keeps the loop within EMBLEM_LAYER_COUNT layers even if the tables report more as
    // purchased.
    const int purchased = std::min(BG_EmblemsGetPurchasedLayerCount(Expression_Controller(localClientNum)),
                                   static_cast<int>(EMBLEM_LAYER_COUNT));
    int empty = 0;
    for (int layer = 0; layer < purchased; ++layer)
        empty += UI_EmblemGetLayerIcon(layer) < 0 ? 1 : 0;
    // With 5 layers purchased, 1 to 4 empty ones give 1. None empty leaves no room for a copy, and
    // 5 empty leaves nothing to copy; both give 0, as does having no purchased layer.
    Expression_PushInt(stack, empty > 0 && empty < purchased ? 1 : 0);
}

// A field of the emblem layer table: cost at byte 0, unlock level at byte 4.
static int Expression_EmblemLayerField(int layer, int offset)
{
    const uint8_t *record = Expression_EmblemsReady() ? BG_EmblemsGetLayer(layer) : nullptr;
    if (!record)
        return 0;
    // The field is copied out byte by byte because the record is a plain byte pointer, and a cast
    // to int would assume its alignment. The offset must leave four readable bytes in the record.
    int32_t value;
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

EXPRESSION_HANDLER(Expr_EmblemLayerCost)
{
    Expression_PushInt(stack, Expression_EmblemLayerField(Expression_PopInt(stack), 0));
}

EXPRESSION_HANDLER(Expr_EmblemLayerUnlockLevel)
{
    Expression_PushInt(stack, Expression_EmblemLayerField(Expression_PopInt(stack), 4));
}

// Icons

EXPRESSION_HANDLER(Expr_EmblemIconName)
{
    Expression_PushEmblemText(stack, localClientNum, Expression_PopIconId(stack), BG_EmblemsGetIconName);
}

EXPRESSION_HANDLER(Expr_EmblemIconUnlockDesc)
{
    Expression_PushEmblemText(stack, localClientNum, Expression_PopIconId(stack), BG_EmblemsGetIconLockText);
}

EXPRESSION_HANDLER(Expr_EmblemIconCost)
{
    const int16_t icon = Expression_PopIconId(stack);
    // Testing the bit is the same as testing for a negative id. The -1 keeps "no icon" apart from
    // an icon that costs 0.
    Expression_PushInt(stack, static_cast<uint16_t>(icon) & ICON_ID_INVALID_BIT ? -1 : BG_EmblemsGetIconCost(icon));
}

EXPRESSION_HANDLER(Expr_EmblemIconState)
{
    const int16_t icon = Expression_PopIconId(stack);
    const int controller = Expression_Controller(localClientNum);
    int state;
    // The first match wins, so a classified icon reports that even if it is locked or purchased
    // too.
    if (icon == -1)
        state = EMBLEM_STATE_NONE;
    else if (BG_EmblemsIsIconClassified(controller, icon))
        state = EMBLEM_STATE_CLASSIFIED;
    else if (BG_EmblemsIsIconLocked(controller, icon))
        state = EMBLEM_STATE_LOCKED;
    else if (BG_EmblemsIsIconPurchased(controller, icon))
        state = EMBLEM_STATE_OWNED;
    else
        state = EMBLEM_STATE_AVAILABLE;
    Expression_PushInt(stack, state);
}

// Backgrounds

EXPRESSION_HANDLER(Expr_EmblemBackgroundIsLocked)
{
    const int16_t background = Expression_PopBackground(stack);
    // An invalid background is locked.
    Expression_PushInt(stack, background < 0 || BG_EmblemsIsBackgroundLocked(Expression_Controller(localClientNum), background) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_EmblemBackgroundIsClassified)
{
    const int16_t background = Expression_PopBackground(stack);
    Expression_PushInt(stack, background >= 0 && BG_EmblemsIsBackgroundClassified(Expression_Controller(localClientNum), background) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_EmblemBackgroundIsPurchased)
{
    const int16_t background = Expression_PopBackground(stack);
    Expression_PushInt(stack, background >= 0 && BG_EmblemsIsBackgroundPurchased(Expression_Controller(localClientNum), background) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_EmblemBackgroundMaterial)
{
    const int16_t background = Expression_PopBackground(stack);
    Expression_PushString(stack, background >= 0 ? BG_EmblemsGetBackgroundMaterialName(background) : "");
}

EXPRESSION_HANDLER(Expr_EmblemBackgroundName)
{
    Expression_PushEmblemText(stack, localClientNum, Expression_PopBackground(stack), BG_EmblemsGetBackgroundName);
}

EXPRESSION_HANDLER(Expr_EmblemBackgroundUnlockDesc)
{
    Expression_PushEmblemText(stack, localClientNum, Expression_PopBackground(stack), BG_EmblemsGetBackgroundLockText);
}

EXPRESSION_HANDLER(Expr_EmblemBackgroundCost)
{
    const int16_t background = Expression_PopBackground(stack);
    Expression_PushInt(stack, background < 0 ? -1 : BG_EmblemsGetBackgroundCost(background));
}

EXPRESSION_HANDLER(Expr_EmblemPlayerBackgroundMaterial)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    // The operands are counted but their values are not read, so the material is the same for each
    // player.
    Expression_PushString(stack, list.operandCount >= 2 ? "emblem_bg_default" : "");
}

// Filters and categories

EXPRESSION_HANDLER(Expr_EmblemStateDisplay)
{
    const char *text = UI_TranslateString(Expression_EmblemFilter(Expression_PopInt(stack)).reference);
    Expression_PushString(stack, Expression_TempText(text));
}

EXPRESSION_HANDLER(Expr_EmblemCategoryDisplay)
{
    const int category = Expression_PopInt(stack);
    uint16_t include;
    uint16_t exclude;
    // Filter 0 has empty masks, so the count covers the category alone, or the whole list for
    // category 0.
    Expression_EmblemMasks(0, category, &include, &exclude);
    const int count = Expression_IconCount(Expression_Controller(localClientNum), include, exclude);
    // Category 0 has a fixed label that needs no emblem set; another category without a name is
    // shown with an empty one.
    const char *name = category == 0 ? "EM_CATEGORY_ALL" : Expression_EmblemsReady() ? BG_EmblemsGetCategoryName(category) : nullptr;
    char *text = Expression_GetTempString();
    // A name translated as "Animals" with 12 icons gives "Animals (12)"; longer text is cut to the
    // size of an operand string.
    std::snprintf(text, OPERAND_STRING_SIZE, "%s (%d)", UI_TranslateString(name ? name : ""), count);
    Expression_PushString(stack, text);
}

// The filter and category of a list of `count` values as icon-list masks; false (after pushing
// 0) for another count.
static bool Expression_PopFilterList(OperandStack *stack, OperandList *list, int count, uint16_t *include,
                                     uint16_t *exclude)
{
    // On a wrong count the masks stay unset and the result is already on the stack, so the caller
    // has to return without pushing.
    if (!Expression_PopExactList(stack, list, count, nullptr, 0))
        return false;
    Expression_EmblemMasks(Expression_OperandToInt(&list->operands[0]), Expression_OperandToInt(&list->operands[1]), include,
                           exclude);
    return true;
}

EXPRESSION_HANDLER(Expr_EmblemFilterCount)
{
    OperandList list;
    uint16_t include;
    uint16_t exclude;
    if (!Expression_PopFilterList(stack, &list, 2, &include, &exclude))
        return;
    Expression_PushInt(stack, Expression_IconCount(Expression_Controller(localClientNum), include, exclude));
}

EXPRESSION_HANDLER(Expr_EmblemFilterIconID)
{
    OperandList list;
    uint16_t include;
    uint16_t exclude;
    if (!Expression_PopFilterList(stack, &list, 3, &include, &exclude))
        return;
    const int position = Expression_OperandToInt(&list.operands[2]);
    const int icon = Expression_EmblemsReady()
                         ? BG_EmblemsGetIconListEntry(Expression_Controller(localClientNum), position, include, exclude)
                         : 0;
    // Narrowing to 16 bits restores the sign of an id: an entry of 65535 reaches the menu as -1.
    Expression_PushInt(stack, static_cast<int16_t>(icon));
}

// The picker's cursor over pages of rows x columns cells. Menu files may give any sizes, so the
// page arithmetic runs in 64 bits.
static int Expression_GridMove(int rows, int columns, int total, int current, const char *direction)
{
    // A grid without cells has no cursor (and nothing to divide by).
    if (rows <= 0 || columns <= 0 || total <= 0)
        return 0;
    // For 2 rows, 3 columns and 8 cells a page holds 6, and rounding up gives 2 pages. Cell 4 then
    // lies on page 0, row 1, column 1.
    const int64_t pageSize = static_cast<int64_t>(rows) * columns;
    const int64_t pages = (total + pageSize - 1) / pageSize;
    int64_t page = current / pageSize;
    int64_t column = current % columns;
    int64_t row = (current / columns) % rows;
    if (!I_stricmp(direction, "up")) {
        // Up and down stop at the edge of the page instead of moving to another one.
        row = row > 0 ? row - 1 : row;
    } else if (!I_stricmp(direction, "down")) {
        row = row < rows - 1 ? row + 1 : row;
    } else if (!I_stricmp(direction, "left")) {
        // In the 2 by 3 grid with 8 cells, left from cell 0 goes to the last column of page -1,
        // which wraps to page 1; that gives index 8, clamped to 7.
        if (column > 0) {
            --column;
        } else {
            column = columns - 1;
            --page;
        }
    } else if (!I_stricmp(direction, "right")) {
        // The last cell counts as a right edge even in the middle of a row. From cell 7 of 8 the
        // cursor goes to column 0 of page 2, which wraps to page 0 and gives cell 0.
        if (column < columns - 1 && current < total - 1) {
            ++column;
        } else {
            column = 0;
            ++page;
        }
    } else if (!I_stricmp(direction, "page_left")) {
        --page;
    } else if (!I_stricmp(direction, "page_right")) {
        ++page;
    }
    // A step changes the page by one at most, so one correction is enough for a cursor that
    // started inside the grid.
    if (page < 0)
        page += pages;
    else if (page >= pages)
        page -= pages;
    // An unknown direction rebuilds the current index here unchanged. The last page may be partly
    // filled, so a move into an empty cell lands on the last real one: index 9 of 8 cells becomes
    // 7.
    const int64_t index = (page * rows + row) * columns + column;
    return static_cast<int>(std::clamp<int64_t>(index, INT32_MIN, total - 1));
}

EXPRESSION_HANDLER(Expr_GridMove)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    int values[4] = {};
    // Operands that were not given stay 0, so a call without a total ends in the empty-grid answer
    // of 0.
    for (int i = 0; i < 4 && i < list.operandCount; ++i)
        values[i] = Expression_OperandToInt(&list.operands[i]);
    const char *direction = list.operandCount >= 5 ? Expression_OperandAsTempString(&list.operands[4]) : "";
    Expression_PushInt(stack, Expression_GridMove(values[0], values[1], values[2], values[3], direction));
}
