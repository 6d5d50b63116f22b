// The keywords of an itemDef block (and of the "state" blocks inside it).
#include <cstdio>
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "ui/ui_feeders.h"
#include "ui/ui_listbox.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menu_parse.h"
#include "ui/ui_precomp.h"
#include "universal/q_shared.h"

namespace {

// Upper bound for a "textfile" including its terminator: the longest file accepted is 4095 bytes,
// which puts the closing zero at index 4095.
constexpr int kTextFileBufferSize = 4096;

// Lays the type data out on demand from the item's current type, then returns the text view of it.
// Callers take null to mean that the item holds no such data and fail the keyword. Since laid-out
// data keeps its type (see ItemParse_type), "type" belongs ahead of the keywords that go through
// these helpers.
textDef *TextData(ItemDef *item)
{
    Item_SetupTypeData(item, item->type);
    return Item_GetTextDef(item);
}

// Same on-demand step as TextData, for the focus part of the type data: the key handlers and the
// mouse enter and exit scripts.
focusItemDef *FocusData(ItemDef *item)
{
    Item_SetupTypeData(item, item->type);
    return Item_GetFocusDef(item);
}

// Edit-field counterpart of TextData. ItemParse_ClearEditRange asks Item_TypeHasEditData first,
// because "dvar" and "profile" may stand in items without this data.
editFieldDef *EditData(ItemDef *item)
{
    Item_SetupTypeData(item, item->type);
    return Item_GetEditFieldDef(item);
}

// List-box counterpart of TextData; a null result makes the list-box keywords fail instead of
// writing into another type's layout.
listBoxDef *ListBoxData(ItemDef *item)
{
    Item_SetupTypeData(item, item->type);
    return Item_GetListBoxDef(item);
}

// An integer on the current line, 0 when the line ends or holds something else.
int PC_OptionalIntOnLine(int handle)
{
    SourceToken token;
    if (!Source_ReadTokenOnLine(handle, &token))
        return 0;
    if (token.type == TOKEN_NUMBER)
        return token.intvalue;
    // Put the token back, or the caller's next read would miss it: it may be the keyword that
    // follows the numbers.
    Source_UnreadToken(handle);
    return 0;
}

// Inside a "state" block the same keyword names the state: ItemParse_state moves the value to the
// state and gives the item its own name back.
bool ItemParse_name(ItemDef *item, int handle)
{
    return PC_String_Parse(handle, &item->window.name);
}

bool ItemParse_text(ItemDef *item, int handle)
{
    textDef *text = TextData(item);
    return text && PC_String_Parse(handle, &text->text);
}

// Fills the item's text from a file. Failure is returned for a missing text part or an unreadable
// name; a refused path, a file that does not open or one of unsuitable length leaves the text null
// and lets the rest of the menu parse.
bool ItemParse_textfile(ItemDef *item, int handle)
{
    textDef *text = TextData(item);
    const char *name;
    if (!text || !PC_String_Parse(handle, &name))
        return false;
    // Cleared before the early exits below, so that they leave the item without text and not with
    // one from an earlier keyword.
    text->text = nullptr;
    if (!Source_IsSafePath(name))
        return true;
    fileHandle_t f = 0;
    const int length = FS_FOpenFileRead(name, &f);
    if (!f)
        return true;
    // The file is open from here on, so this exit has to close it. A length of 4096 is already
    // refused, as the terminator needs the last byte.
    if (length < 0 || length >= kTextFileBufferSize) {
        FS_FCloseFile(f);
        Com_PrintError(CON_CHANNEL_SYSTEM, "Menu file %s is larger than the %i byte buffer used to parse menu files\n",
                       name, kTextFileBufferSize);
        return true;
    }
    // Static storage keeps 4 KB off the stack, but it is shared by all calls, so two text files
    // can't be read at the same time.
    static char s_menuBuf1[kTextFileBufferSize];
    const int read = FS_Read(s_menuBuf1, length, f);
    FS_FCloseFile(f);
    // A failed or empty read ends the string at index 0; using a negative result as the index
    // would write in front of the buffer.
    s_menuBuf1[read > 0 ? read : 0] = 0;
    text->text = String_Alloc(s_menuBuf1);
    return true;
}

// Marks the text with a flag bit and gives it a fixed string. The bits add up while the string is
// replaced: "textsavegame" followed by "textcinematicsubtitle" leaves flags 3 and the second
// string.
bool ItemParse_TextFlag(ItemDef *item, int flag, const char *fixedText)
{
    textDef *text = TextData(item);
    if (!text)
        return false;
    text->textFlags |= flag;
    text->text = String_Alloc(fixedText);
    return true;
}

bool ItemParse_textsavegame(ItemDef *item, int)
{
    return ItemParse_TextFlag(item, 1, "savegameinfo");
}

bool ItemParse_textcinematicsubtitle(ItemDef *item, int)
{
    return ItemParse_TextFlag(item, 2, "cinematicsubtitle");
}

bool ItemParse_group(ItemDef *item, int handle)
{
    return PC_String_Parse(handle, &item->window.group);
}

bool ItemParse_rect(ItemDef *item, int handle)
{
    return PC_Rect_Parse(handle, &item->window.rectClient);
}

// Moves the rectangle by whole units, so it has to follow "rect", which would overwrite the sum.
// With a rect at 10, 20 an origin of 5 7 gives 15, 27, and a second origin adds again. Both
// numbers are read before either is added, so a bad second one leaves the rectangle as it was.
bool ItemParse_origin(ItemDef *item, int handle)
{
    int x, y;
    if (!PC_Int_Parse(handle, &x) || !PC_Int_Parse(handle, &y))
        return false;
    item->window.rectClient.x += static_cast<float>(x);
    item->window.rectClient.y += static_cast<float>(y);
    return true;
}

bool ItemParse_style(ItemDef *item, int handle)
{
    return Menu_ParseByte(handle, &item->window.style);
}

// Passes the flags already set together with the new one, so "decoration", "autowrapped" and
// "horizontalscroll" can be combined in any order.
bool ItemParse_StaticFlag(ItemDef *item, uint32_t flag)
{
    Window_SetStaticFlags(&item->window, item->window.staticFlags | flag);
    return true;
}

bool ItemParse_decoration(ItemDef *item, int)
{
    return ItemParse_StaticFlag(item, WF_DECORATION);
}
bool ItemParse_autowrapped(ItemDef *item, int)
{
    return ItemParse_StaticFlag(item, WF_AUTOWRAPPED);
}
bool ItemParse_horizontalscroll(ItemDef *item, int)
{
    return ItemParse_StaticFlag(item, WF_HORIZONTALSCROLL);
}

// The field is a template argument so that each instance has the plain (item, handle) signature
// the keyword table needs. The keyword takes no value: its presence sets 1, and no keyword puts
// the field back to 0.
template <int32_t listBoxDef::*field> bool ItemParse_ListBoxFlag(ItemDef *item, int)
{
    listBoxDef *listBox = ListBoxData(item);
    if (!listBox)
        return false;
    listBox->*field = 1;
    return true;
}

// Serves "elementwidth", "elementheight" and "feeder", and also "special", which writes the same
// feeder field; of those two the later one in the block wins.
template <float listBoxDef::*field> bool ItemParse_ListBoxFloat(ItemDef *item, int handle)
{
    listBoxDef *listBox = ListBoxData(item);
    return listBox && PC_Float_Parse(handle, &(listBox->*field));
}

bool ItemParse_modal(ItemDef *item, int)
{
    item->window.modal = 1;
    return true;
}

bool ItemParse_frame(ItemDef *item, int handle)
{
    return Menu_ParseFrame(handle, &item->window);
}

// Sets the type and lays out its data. If data for another type is already there, the request is
// dropped without an error: an item laid out as a list box stays one after a later "type" that
// names ITEM_TYPE_MULTI, and parsing goes on.
bool ItemParse_type(ItemDef *item, int handle)
{
    int type;
    if (!PC_Int_Parse(handle, &type))
        return false;
    item->type = type;
    Item_SetupTypeData(item, type);
    // Type data already laid out for another type stays; the item keeps that type so nothing
    // reads the data by the wrong layout.
    if (item->typeData.data && item->dataType != type)
        item->type = item->dataType;
    return true;
}

// Reads one type for the list and then one more number for each column after the first, so
// "columns" has to come earlier: with numColumns at 3 it takes three integers, with numColumns
// still 0 just one.
bool ItemParse_elementtype(ItemDef *item, int handle)
{
    listBoxDef *listBox = ListBoxData(item);
    if (!listBox || !PC_Int_Parse(handle, &listBox->elementType))
        return false;
    for (int c = 0; c < MAX_LB_COLUMNS - 1; ++c)
        listBox->columnInfo[c].elementType = listBox->elementType;
    for (int c = 1; c < listBox->numColumns; ++c) {
        if (!PC_Int_Parse(handle, &listBox->columnInfo[c - 1].elementType))
            return false;
    }
    return true;
}

// Per column a position, a width and a character limit, then an optional alignment on the same
// line. Because of that option each column needs its own line: in "2 0 100 20 110 50 10" the 110
// would become the first column's alignment and the second would start at 50.
bool ItemParse_columns(ItemDef *item, int handle)
{
    listBoxDef *listBox = ListBoxData(item);
    int count;
    if (!listBox || !PC_Int_Parse(handle, &count))
        return false;
    if (count > MAX_LB_COLUMNS)
        count = MAX_LB_COLUMNS;
    if (count < 0)
        count = 0;
    listBox->numColumns = count;
    for (int c = 0; c < count; ++c) {
        int pos, width, maxChars;
        if (!PC_Int_Parse(handle, &pos) || !PC_Int_Parse(handle, &width) || !PC_Int_Parse(handle, &maxChars))
            return false;
        columnInfo_s &column = listBox->columnInfo[c];
        column.pos = static_cast<float>(pos);
        column.width = static_cast<float>(width);
        column.maxChars = maxChars;
        column.alignment = PC_OptionalIntOnLine(handle);
        // Copied at this moment, so "elementheight" must come before "columns"; a later change of
        // the element height does not reach the columns.
        column.height = listBox->elementHeight;
    }
    return true;
}

// One column of a user or menu area: its rectangle, an integer and the optional integers that
// follow on its line (0 where absent).
struct AreaColumn {
    rectDef rect;
    // The meaning depends on the keyword: the character limit for "userarea", the cell type for
    // "menuarea".
    int value;
    // For "userarea" the alignment and the element type, for "menuarea" the character limit and
    // the alignment.
    int options[3];
};

// Shared reader of "userarea" and "menuarea". The caller provides MAX_LB_COLUMNS entries in out,
// and optionalInts may be at most 3, the size of options.
bool ItemParse_AreaColumns(int handle, int columns, int optionalInts, AreaColumn *out)
{
    // Checked before anything is written, as out has no room for more. A bad count fails the
    // keyword here, whereas "columns" clamps it.
    if (columns < 0 || columns > MAX_LB_COLUMNS)
        return false;
    for (int c = 0; c < columns; ++c) {
        AreaColumn &column = out[c];
        column = {};
        // Four plain floats: the alignment words of a rectangle keyword have no place here.
        rectDef &r = column.rect;
        if (!PC_Float_Parse(handle, &r.x) || !PC_Float_Parse(handle, &r.y) || !PC_Float_Parse(handle, &r.w) ||
            !PC_Float_Parse(handle, &r.h) || !PC_Int_Parse(handle, &column.value))
            return false;
        // A missing option reads as 0 and the reader stays on the line. "0 0 120 16 20 1" in a
        // "userarea" gives a 120 by 16 area, 20 characters, alignment 1 and element type 0.
        // Numbers beyond optionalInts are not consumed and would be taken as the start of the next
        // column.
        for (int i = 0; i < optionalInts; ++i)
            column.options[i] = PC_OptionalIntOnLine(handle);
    }
    return true;
}

// Carries the horizontal position and the size over to the list box's column. The rectangle's y
// and its alignment words have no counterpart in the column and are dropped.
void ItemParse_PlaceColumn(columnInfo_s *column, const rectDef &rect, int maxChars, int alignment, int elementType)
{
    column->pos = rect.x;
    column->width = rect.w;
    column->height = rect.h;
    column->maxChars = maxChars;
    column->alignment = alignment;
    column->elementType = elementType;
}

// The columns of the rows' data cells: per column its area, cell size, alignment and type.
bool ItemParse_userarea(ItemDef *item, int handle)
{
    listBoxDef *listBox = ListBoxData(item);
    int columns;
    // The columns are parsed into this local array first, so a mistake in a later column leaves
    // the list box's own columns and count untouched.
    AreaColumn areas[MAX_LB_COLUMNS];
    if (!listBox || !PC_Int_Parse(handle, &columns) || !ItemParse_AreaColumns(handle, columns, 2, areas))
        return false;
    listBox->numColumns = columns;
    for (int c = 0; c < columns; ++c)
        ItemParse_PlaceColumn(&listBox->columnInfo[c], areas[c].rect, areas[c].value, areas[c].options[0],
                              areas[c].options[1]);
    return true;
}

// Rows of per-column cells, as "menuItemsDef" builds them: per column its area, cell type, size
// and alignment.
bool ItemParse_menuarea(ItemDef *item, int handle)
{
    listBoxDef *listBox = ListBoxData(item);
    int rows, columns;
    AreaColumn areas[MAX_LB_COLUMNS];
    // Three optional integers are read although two are passed on: a third one on the line has to
    // be consumed here, or it would be met as the next column or keyword.
    if (!listBox || !PC_Int_Parse(handle, &rows) || !PC_Int_Parse(handle, &columns) ||
        !ItemParse_AreaColumns(handle, columns, 3, areas))
        return false;
    // The feeder wants the types and character limits as parallel arrays, so they are gathered
    // while the columns are placed.
    int types[MAX_LB_COLUMNS];
    int maxChars[MAX_LB_COLUMNS];
    for (int c = 0; c < columns; ++c) {
        types[c] = areas[c].value;
        maxChars[c] = areas[c].options[0];
        ItemParse_PlaceColumn(&listBox->columnInfo[c], areas[c].rect, maxChars[c], areas[c].options[1], types[c]);
    }
    listBox->numColumns = columns;
    // The feeder hangs off the list box's runtime part. The row count below is taken from the
    // feeder and not from the parsed number, so the list box agrees with what the feeder holds.
    ListBox_Runtime(listBox)->dynamic = UI_DynamicFeederCreate(rows, columns, types, maxChars);
    listBox->rowCount = ListBox_Runtime(listBox)->dynamic->maxRows;
    return true;
}

// The type is tested first, since a subtype names a punctuation mark only in a punctuation token.
// A brace inside quotes is a string token and so does not open or close a block.
bool Token_IsPunct(const SourceToken &token, int id)
{
    return token.type == TOKEN_PUNCTUATION && token.subtype == id;
}

// Consumes one token and compares it without regard to case. On a mismatch the token stays
// consumed, so the caller has to give up and not try another word.
bool ItemParse_ExpectWord(int handle, const char *word, const char *message)
{
    SourceToken token;
    if (!Source_ReadToken(handle, &token) || I_stricmp(token.string, word) != 0) {
        // Printed through "%s" so that a percent sign in a message is not read as a format.
        Com_PrintError(CON_CHANNEL_UI, "%s", message);
        return false;
    }
    return true;
}

// Reads one "{ type n rect ... maxChars n }" block. Unlike the keywords of an itemDef, the three
// parts must all be there and in this order. The out parameters are written after the closing
// brace has been seen, so they keep their old values on failure.
bool ItemParse_menuColDef(int handle, int *typeOut, int *maxCharsOut, rectDef *rectOut)
{
    SourceToken token;
    if (!Source_ReadToken(handle, &token) || !Token_IsPunct(token, P_BRACEOPEN)) {
        Com_PrintError(CON_CHANNEL_UI, "menuColDef Error: Expected '{'");
        return false;
    }
    int type, maxChars;
    rectDef rect;
    if (!ItemParse_ExpectWord(handle, "type", "menuColDef Error: Expected 'type'.\n") || !PC_Int_Parse(handle, &type))
        return false;
    // Takes the full rectangle form, alignment words included, where "userarea" and "menuarea"
    // read four plain floats.
    if (!ItemParse_ExpectWord(handle, "rect", "menuColDef Error: Expected 'rect'\n") || !PC_Rect_Parse(handle, &rect))
        return false;
    if (!ItemParse_ExpectWord(handle, "maxChars", "menuColDef Error: Expected 'maxChars'\n") ||
        !PC_Int_Parse(handle, &maxChars))
        return false;
    if (!Source_ReadToken(handle, &token) || !Token_IsPunct(token, P_BRACECLOSE)) {
        Com_PrintError(CON_CHANNEL_UI, "menuColDef Error: Expected '}'");
        return false;
    }
    *typeOut = type;
    *maxCharsOut = maxChars;
    *rectOut = rect;
    return true;
}

// Builds the same feeder-backed list as "menuarea", from a block with "maxRows" and one menuColDef
// per column. Columns are placed as they are read, but numColumns and the feeder are set at the
// closing brace, so a block that fails halfway leaves the list box without a new feeder.
bool ItemParse_menuItemsDef(ItemDef *item, int handle)
{
    Item_SetupTypeData(item, item->type);
    if (!Item_GetFocusDef(item)) {
        Com_PrintError(CON_CHANNEL_UI, "menuItemDef Error: Validate Type Data Failed.\n");
        return false;
    }
    // Tests dataType and not type, because the layout of the data is what Item_GetListBoxDef
    // relies on below.
    if (item->dataType != ITEM_TYPE_LISTBOX) {
        Com_PrintError(CON_CHANNEL_UI, "menuItemDef Error: No listBoxDef found in itemDef.\n");
        return false;
    }
    SourceToken token;
    if (!Source_ReadToken(handle, &token) || !Token_IsPunct(token, P_BRACEOPEN))
        return false;
    int rows;
    if (!ItemParse_ExpectWord(handle, "maxRows", "menuItemDef Error: Expected 'maxRows' <maxRows>\n") ||
        !PC_Int_Parse(handle, &rows))
        return false;
    int types[MAX_LB_COLUMNS];
    int maxChars[MAX_LB_COLUMNS];
    // The counter goes up after a complete menuColDef, so at the closing brace it equals the
    // number of columns.
    for (int columns = 0;; ++columns) {
        if (!Source_ReadToken(handle, &token)) {
            Com_PrintError(CON_CHANNEL_UI, "menuItemDef Error: Could not parse key.\n");
            return false;
        }
        if (Token_IsPunct(token, P_BRACECLOSE)) {
            listBoxDef *listBox = Item_GetListBoxDef(item);
            listBox->numColumns = columns;
            ListBox_Runtime(listBox)->dynamic = UI_DynamicFeederCreate(rows, columns, types, maxChars);
            listBox->rowCount = ListBox_Runtime(listBox)->dynamic->maxRows;
            return true;
        }
        // The brace is tested before this limit, so exactly MAX_LB_COLUMNS columns are accepted
        // and one more is reported as a missing '}'. The check also keeps the index into types,
        // maxChars and columnInfo in range.
        if (columns >= MAX_LB_COLUMNS || I_stricmp(token.string, "menuColDef") != 0) {
            Com_PrintError(CON_CHANNEL_UI, "menuItemDef Error: Expected '}'\n");
            return false;
        }
        rectDef rect;
        if (!ItemParse_menuColDef(handle, &types[columns], &maxChars[columns], &rect)) {
            Com_PrintError(CON_CHANNEL_UI, "menuItemDef Error: Failed parsing menuColDef\n");
            return false;
        }
        columnInfo_s &column = Item_GetListBoxDef(item)->columnInfo[columns];
        // A menuColDef has no alignment of its own, so the one the column already holds is passed
        // back in.
        ItemParse_PlaceColumn(&column, rect, maxChars[columns], column.alignment, types[columns]);
    }
}

bool ItemParse_border(ItemDef *item, int handle)
{
    return Menu_ParseByte(handle, &item->window.border);
}

bool ItemParse_bordersize(ItemDef *item, int handle)
{
    return PC_Float_Parse(handle, &item->window.borderSize);
}

bool ItemParse_visible(ItemDef *item, int handle)
{
    return Item_ParseVisible(handle, &item->window, &item->visibleExp);
}

// Fills the show and hide masks, which start as zero and all ones in Item_Init, and sets
// WF_VISIBLE as "exp visible" does. The flag is left alone when the masks can't be read.
bool ItemParse_visibilityBits(ItemDef *item, int handle)
{
    if (!Menu_ParseVisibilityBits(handle, &item->showBits, &item->hideBits))
        return false;
    Window_AddDynamicFlags(0, &item->window, WF_VISIBLE);
    return true;
}

// An unsuitable type gives a message and nothing more; the number is stored anyway. Placing "type"
// first avoids the message.
bool ItemParse_ownerdraw(ItemDef *item, int handle)
{
    if (!Item_IsOwnerDrawType(item->type))
        Com_Printf(CON_CHANNEL_UI, "ownerdraw does not have a type set\n");
    return PC_Int_Parse(handle, &item->window.ownerDraw);
}

bool ItemParse_align(ItemDef *item, int handle)
{
    textDef *text = TextData(item);
    return text && PC_Int_Parse(handle, &text->alignment);
}

// Accepts 0 to 15 except where the two low bits are both set: 6 passes (6 & 3 is 2), while 7, 11
// and 16 are refused. The value goes through a local, so a refused one leaves the earlier mode in
// place. "align" fills a separate field and has no such check.
bool ItemParse_textalign(ItemDef *item, int handle)
{
    textDef *text = TextData(item);
    int mode;
    if (!text || !PC_Int_Parse(handle, &mode))
        return false;
    if (mode < 0 || mode > 15 || (mode & 3) == 3) {
        Menu_PrintError(handle, "expected ITEM_ALIGN_* value\n");
        return false;
    }
    text->textAlignMode = mode;
    return true;
}

template <float textDef::*field> bool ItemParse_TextFloat(ItemDef *item, int handle)
{
    textDef *text = TextData(item);
    return text && PC_Float_Parse(handle, &(text->*field));
}

template <int32_t textDef::*field> bool ItemParse_TextInt(ItemDef *item, int handle)
{
    textDef *text = TextData(item);
    return text && PC_Int_Parse(handle, &(text->*field));
}

// The template argument points to a member array of four floats; applied to the item's text data
// it decays to the float pointer PC_Color_Parse takes.
template <float (textDef::*field)[4]> bool ItemParse_TextColor(ItemDef *item, int handle)
{
    textDef *text = TextData(item);
    return text && PC_Color_Parse(handle, text->*field);
}

bool ItemParse_shadowoffset(ItemDef *item, int handle)
{
    textDef *text = TextData(item);
    return text && PC_Float_Parse(handle, &text->shadowOffset[0]) && PC_Float_Parse(handle, &text->shadowOffset[1]);
}

template <float (windowDef::*field)[4]> bool ItemParse_WindowColor(ItemDef *item, int handle)
{
    return PC_Color_Parse(handle, item->window.*field);
}

// Item_Init already makes the colour white, so the value alone can't show whether a menu chose it.
// WF_FORECOLORSET records that, and is set after the colour has parsed.
bool ItemParse_forecolor(ItemDef *item, int handle)
{
    if (!PC_Color_Parse(handle, item->window.foreColor))
        return false;
    Window_AddDynamicFlags(0, &item->window, WF_FORECOLORSET);
    return true;
}

bool ItemParse_rotation(ItemDef *item, int handle)
{
    return PC_Float_Parse(handle, &item->window.rotation);
}

// Registers the material during parsing, under the item's image track, which is why Item_Init has
// to store the track before any keyword runs.
bool ItemParse_background(ItemDef *item, int handle)
{
    const char *name;
    if (!PC_String_Parse(handle, &name))
        return false;
    item->window.background = Menu_RegisterMaterial(name, item->imageTrack);
    return true;
}

// Common end of the event keywords: the script is parsed first, and the handler joins the item's
// event list when that succeeded. The name is the one the event is stored under, which need not be
// the keyword's own spelling.
bool ItemParse_Event(ItemDef *item, int handle, const char *name)
{
    MenuEventHandler *script = nullptr;
    if (!Menu_ParseEventScript(handle, &script))
        return false;
    Menu_AddEventHandler(&item->onEvent, name, script);
    return true;
}

bool ItemParse_onFocus(ItemDef *item, int handle)
{
    return ItemParse_Event(item, handle, "onFocus");
}
bool ItemParse_leaveFocus(ItemDef *item, int handle)
{
    return ItemParse_Event(item, handle, "leaveFocus");
}
bool ItemParse_action(ItemDef *item, int handle)
{
    return ItemParse_Event(item, handle, "action");
}
// The keyword is "accept" but the event is stored as "onAccept"; whoever looks the handler up has
// to use the latter.
bool ItemParse_accept(ItemDef *item, int handle)
{
    return ItemParse_Event(item, handle, "onAccept");
}
// The value is an event script like that of "onFocus", not a bare sound name.
bool ItemParse_focusSound(ItemDef *item, int handle)
{
    return ItemParse_Event(item, handle, "focusSound");
}

// These scripts are kept as text in the focus data, not as handlers in the item's event list, so
// they need an item type that has focus data.
template <const char *focusItemDef::*field> bool ItemParse_FocusScript(ItemDef *item, int handle)
{
    focusItemDef *focus = FocusData(item);
    return focus && PC_Script_Parse(handle, &(focus->*field));
}

// The handler goes into the item's ordinary event list; the list-box test is there to fail the
// keyword on items of another type.
bool ItemParse_ListBoxEvent(ItemDef *item, int handle, const char *name)
{
    return ListBoxData(item) && ItemParse_Event(item, handle, name);
}

bool ItemParse_doubleclick(ItemDef *item, int handle)
{
    return ItemParse_ListBoxEvent(item, handle, "doubleClick");
}
bool ItemParse_rightclick(ItemDef *item, int handle)
{
    return ItemParse_ListBoxEvent(item, handle, "RightClick");
}
bool ItemParse_onListboxSelectionChange(ItemDef *item, int handle)
{
    return ItemParse_ListBoxEvent(item, handle, "onListboxSelectionChange");
}

// Resets the limits and default when a plain "dvar" or "profile" names the variable. After
// "dvarFloat" with 5 0 10, a following "dvar" turns all three into -1. Items whose type has no
// edit data are left alone.
void ItemParse_ClearEditRange(ItemDef *item)
{
    if (!Item_TypeHasEditData(item->type))
        return;
    if (editFieldDef *edit = EditData(item))
        edit->minVal = edit->maxVal = edit->defVal = -1;
}

bool ItemParse_dvar(ItemDef *item, int handle)
{
    if (!PC_String_Parse(handle, &item->dvar))
        return false;
    ItemParse_ClearEditRange(item);
    return true;
}

bool ItemParse_profile(ItemDef *item, int handle)
{
    if (!PC_String_Parse(handle, &item->profileVar))
        return false;
    ItemParse_ClearEditRange(item);
    return true;
}

// The numbers come as default, minimum, maximum: "1 0 4" gives defVal 1, minVal 0 and maxVal 4.
// The name pointer selects whether the string lands in the item's dvar or its profile variable.
// Reading stops at the first bad part, and the parts before it stay stored.
bool ItemParse_EditFloats(ItemDef *item, int handle, const char **name)
{
    editFieldDef *edit = EditData(item);
    return edit && PC_String_Parse(handle, name) && PC_Float_Parse(handle, &edit->defVal) &&
           PC_Float_Parse(handle, &edit->minVal) && PC_Float_Parse(handle, &edit->maxVal);
}

bool ItemParse_dvarFloat(ItemDef *item, int handle)
{
    return ItemParse_EditFloats(item, handle, &item->dvar);
}

bool ItemParse_profileFloat(ItemDef *item, int handle)
{
    return ItemParse_EditFloats(item, handle, &item->profileVar);
}

template <int32_t editFieldDef::*field> bool ItemParse_EditInt(ItemDef *item, int handle)
{
    editFieldDef *edit = EditData(item);
    return edit && PC_Int_Parse(handle, &(edit->*field));
}

bool ItemParse_maxCharsGotoNext(ItemDef *item, int)
{
    editFieldDef *edit = EditData(item);
    if (!edit)
        return false;
    edit->maxCharsGotoNext = 1;
    return true;
}

// "{" pairs "}" of shown text and a string or float value, for a choice item of one type.
bool ItemParse_ChoiceList(ItemDef *item, int handle, int type, bool strings)
{
    Item_SetupTypeData(item, item->type);
    // Both kinds of choice item use a multiDef, so the layout must match the keyword's kind:
    // "dvarStrList" fails on a profile item and "profileStrList" on a dvar item.
    if (item->dataType != type)
        return false;
    multiDef *multi = type == ITEM_TYPE_MULTI ? Item_GetMultiDef(item) : Item_GetProfileMultiDef(item);
    if (!multi)
        return false;
    // Starting again at 0 makes a second list replace the first. strDef then records whether the
    // values are in dvarStr or dvarValue.
    multi->count = 0;
    multi->strDef = strings ? 1 : 0;
    SourceToken token;
    if (!Source_ReadToken(handle, &token) || !Token_IsPunct(token, P_BRACEOPEN))
        return false;
    for (;;) {
        if (!Source_ReadToken(handle, &token)) {
            Menu_PrintError(handle, "end of file inside menu item\n");
            return false;
        }
        if (Token_IsPunct(token, P_BRACECLOSE))
            return true;
        // Commas and semicolons are skipped where a new pair may start, not between a text and its
        // value.
        if (Token_IsPunct(token, P_COMMA) || Token_IsPunct(token, P_SEMICOLON))
            continue;
        // At most MAX_MULTI_DVARS - 1 pairs fit. The closing brace is tested earlier, so a list of
        // exactly that length still ends normally.
        if (multi->count >= MAX_MULTI_DVARS - 1)
            return false;
        multi->dvarList[multi->count] = String_Alloc(token.string);
        if (strings) {
            if (!PC_String_Parse(handle, &multi->dvarStr[multi->count]))
                return false;
        } else if (!PC_Float_Parse(handle, &multi->dvarValue[multi->count])) {
            return false;
        }
        // Counted after the value was read, so a pair that breaks off is not part of the list. For
        // a float list, { "Low" 0 ; "High" 1 } ends with count 2, texts "Low" and "High" and
        // values 0 and 1.
        multi->count++;
    }
}

bool ItemParse_dvarStrList(ItemDef *item, int handle)
{
    return ItemParse_ChoiceList(item, handle, ITEM_TYPE_MULTI, true);
}
bool ItemParse_dvarFloatList(ItemDef *item, int handle)
{
    return ItemParse_ChoiceList(item, handle, ITEM_TYPE_MULTI, false);
}
bool ItemParse_profileStrList(ItemDef *item, int handle)
{
    return ItemParse_ChoiceList(item, handle, ITEM_TYPE_PROFILE_MULTI, true);
}
bool ItemParse_profileFloatList(ItemDef *item, int handle)
{
    return ItemParse_ChoiceList(item, handle, ITEM_TYPE_PROFILE_MULTI, false);
}

// Stores the name of an enum dvar in place of a written-out list. A second one in the same item is
// an error, unlike the written lists, where the later one replaces the earlier.
bool ItemParse_dvarEnumList(ItemDef *item, int handle)
{
    Item_SetupTypeData(item, item->type);
    enumDvarDef *enumDef = Item_GetEnumDvarDef(item);
    if (!enumDef)
        return false;
    if (enumDef->enumDvarName) {
        Menu_PrintError(handle, "enumDvarList already given");
        return false;
    }
    return PC_String_Parse(handle, &enumDef->enumDvarName);
}

bool ItemParse_actionOnEnterPressOnly(ItemDef *item, int)
{
    Item_SetupTypeData(item, item->type);
    // One keyword serves both kinds of choice item: the dvar kind is tried first, then the profile
    // kind.
    multiDef *multi = Item_GetMultiDef(item) ? Item_GetMultiDef(item) : Item_GetProfileMultiDef(item);
    if (!multi)
        return false;
    multi->actionOnEnterPressOnly = 1;
    return true;
}

bool ItemParse_ownerdrawFlag(ItemDef *item, int handle)
{
    int flags;
    if (!PC_Int_Parse(handle, &flags))
        return false;
    // Bits accumulate over repeated "ownerdrawFlag" lines; there is no keyword to clear one.
    item->window.ownerDrawFlags |= flags;
    return true;
}

// The bits are 1 enableDvar, 2 disableDvar, 4 showDvar, 8 hideDvar and 16 focusDvar, and all five
// write the one list in enableDvar. "enableDvar" followed by "hideDvar" therefore leaves flags 9
// and the second list, so an item can carry one list of values.
template <int bit> bool ItemParse_DvarList(ItemDef *item, int handle)
{
    if (!PC_Script_Parse(handle, &item->enableDvar))
        return false;
    item->dvarFlags |= bit;
    return true;
}

bool ItemParse_dvarTest(ItemDef *item, int handle)
{
    return PC_String_Parse(handle, &item->dvarTest);
}

// Binds a script to the key named by the first character of the string; further characters are
// ignored. The handler is added once both key and script have parsed.
bool ItemParse_execKey(ItemDef *item, int handle)
{
    focusItemDef *focus = FocusData(item);
    const char *keyText;
    MenuEventHandler *script = nullptr;
    if (!focus || !PC_String_Parse(handle, &keyText) || !Menu_ParseEventScript(handle, &script))
        return false;
    // The cast keeps characters above 127 positive, since a plain char may be signed and would
    // give a negative key number. A null string gives key 0.
    Menu_AddKeyHandler(&focus->onKey, static_cast<unsigned char>(keyText ? keyText[0] : 0), script);
    return true;
}

// The same binding by key number, for keys that have no character, such as K_UPARROW (154) or
// K_F12 (178).
bool ItemParse_execKeyInt(ItemDef *item, int handle)
{
    focusItemDef *focus = FocusData(item);
    int key;
    MenuEventHandler *script = nullptr;
    if (!focus || !PC_Int_Parse(handle, &key) || !Menu_ParseEventScript(handle, &script))
        return false;
    Menu_AddKeyHandler(&focus->onKey, key, script);
    return true;
}

bool ItemParse_onEvent(ItemDef *item, int handle)
{
    const char *name;
    return PC_String_Parse(handle, &name) && name && ItemParse_Event(item, handle, name);
}

// The four expressions are allocated together on first use and zeroed, so parts the menu does not
// mention stay empty. The index runs 0 to 3 in the order X, Y, W, H and must match kParts in
// ItemParse_exp.
ExpressionStatement *ItemParse_RectExp(ItemDef *item, int index)
{
    if (!item->rectExp) {
        item->rectExp = static_cast<rectExpData *>(UI_Alloc(sizeof(rectExpData), 4));
        std::memset(item->rectExp, 0, sizeof(rectExpData));
    }
    return &item->rectExp->exps[index];
}

// Reads a target word and then the expression for it. "rect" and "forecolor" take one more word
// that picks the part. An unknown target returns false without a message.
bool ItemParse_exp(ItemDef *item, int handle)
{
    SourceToken token;
    if (!Source_ReadToken(handle, &token))
        return false;
    // The branches that read a further word are done with target by then; keep that order, as the
    // second read goes into the same token.
    const char *target = token.string;
    if (!I_stricmp(target, "visible")) {
        if (!Menu_ReadExpression(handle, &item->visibleExp))
            return false;
        // Set after the expression has parsed, so a broken one does not make the item visible.
        Window_AddDynamicFlags(0, &item->window, WF_VISIBLE);
        return true;
    }
    if (!I_stricmp(target, "text")) {
        textDef *text = TextData(item);
        if (!text)
            return false;
        // Allocated once and zeroed; a second "exp text" is read into the same statement.
        if (!text->textExpData) {
            text->textExpData = static_cast<ExpressionStatement *>(UI_Alloc(sizeof(ExpressionStatement), 4));
            std::memset(text->textExpData, 0, sizeof(ExpressionStatement));
        }
        return Menu_ReadExpression(handle, text->textExpData);
    }
    if (!I_stricmp(target, "material")) {
        Item_SetupTypeData(item, item->type);
        // Harsher than the other targets: ERR_DROP leaves the parser altogether and does not
        // return here, which also protects the imageDef read below from another type's layout.
        if (item->dataType != ITEM_TYPE_IMAGE)
            Com_Error(ERR_DROP, "set type to ITEM_TYPE_IMAGE if using keyword \"material\" \n");
        return item->typeData.imageDef && Menu_ReadExpression(handle, item->typeData.imageDef);
    }
    if (!I_stricmp(target, "ownerdata")) {
        // The accessor reports an item of another type.
        Item_SetupTypeData(item, item->type);
        ExpressionStatement *data = Item_GetOwnerDrawData(item);
        return data && Menu_ReadExpression(handle, data);
    }
    if (!I_stricmp(target, "rect")) {
        if (!Source_ReadToken(handle, &token)) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: line ended early after \"exp rect\"\n");
            return false;
        }
        static const char *const kParts[] = {"X", "Y", "W", "H"};
        for (int i = 0; i < 4; ++i) {
            if (!I_stricmp(token.string, kParts[i]))
                return Menu_ReadExpression(handle, ItemParse_RectExp(item, i));
        }
        Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: Expected 'X', 'Y', 'W', or 'H' after \"exp rect\" but found \"%s\"\n",
                       token.string);
        return false;
    }
    if (!I_stricmp(target, "forecolor")) {
        if (!Source_ReadToken(handle, &token)) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: line ended early after \"exp forecolor\"\n");
            return false;
        }
        // Alpha is the one colour part that can be driven by an expression; R, G and B are
        // refused.
        if (I_stricmp(token.string, "A") != 0) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: Expected 'A' after \"exp forecolor\" but found \"%s\"\n",
                           token.string);
            return false;
        }
        return Menu_ReadExpression(handle, &item->alphaExp);
    }
    return false;
}

template <int32_t gameMsgWindowDef::*field> bool ItemParse_GameMsg(ItemDef *item, int handle)
{
    Item_SetupTypeData(item, item->type);
    gameMsgWindowDef *msg = Item_GetGameMsgWindowDef(item);
    return msg && PC_Int_Parse(handle, &(msg->*field));
}

template <float (listBoxDef::*field)[4]> bool ItemParse_ListBoxColor(ItemDef *item, int handle)
{
    listBoxDef *listBox = ListBoxData(item);
    return listBox && PC_Color_Parse(handle, listBox->*field);
}

// The name is read and not kept. Reading it is still needed, or it would be taken for the next
// keyword.
bool ItemParse_selectIcon(ItemDef *, int handle)
{
    const char *name;
    return PC_String_Parse(handle, &name);
}

// Slot 0 is the list's background and slot 1 its highlight, as the keyword table assigns them.
template <int index> bool ItemParse_ListBoxMaterial(ItemDef *item, int handle)
{
    listBoxDef *listBox = ListBoxData(item);
    const char *name;
    if (!listBox || !PC_String_Parse(handle, &name))
        return false;
    listBox->materials[index] = Menu_RegisterMaterial(name, item->imageTrack);
    return true;
}

bool ItemParse_ui3dWindowId(ItemDef *item, int handle)
{
    return PC_Int_Parse(handle, &item->ui3dWindowId);
}

// States: each block changes the item, is recorded, and the item's look is put back.
bool ItemParse_state(ItemDef *item, int handle)
{
    // The first state block also creates state 0, "Default", from the item's look as parsed so
    // far. Keywords that change the look after this point are not in "Default", so they belong
    // before the first block.
    if (!item->animInfo) {
        item->animInfo = static_cast<animParamsDef *>(UI_Alloc(sizeof(animParamsDef), 4));
        std::memset(item->animInfo, 0, sizeof(animParamsDef));
        // The pointer array has its full size from the start and does not grow; the limit below
        // guards it.
        item->animInfo->animStates =
            static_cast<ItemAnimState **>(UI_Alloc(MAX_ITEM_STATES * static_cast<int>(sizeof(ItemAnimState *)), 4));
        ItemAnimState *defaults = static_cast<ItemAnimState *>(UI_Alloc(sizeof(ItemAnimState), 4));
        std::memset(defaults, 0, sizeof(*defaults));
        defaults->name = String_Alloc("Default");
        Item_SaveState(item, defaults);
        item->animInfo->animStates[0] = defaults;
        item->animInfo->animStateCount = 1;
    }
    animParamsDef *anim = item->animInfo;
    // "Default" counts too, so an item can have MAX_ITEM_STATES - 1 blocks of its own.
    if (anim->animStateCount >= MAX_ITEM_STATES) {
        Menu_PrintError(handle, "too many states in item '%s'; at most %i", item->window.name ? item->window.name : "",
                        MAX_ITEM_STATES);
        return false;
    }
    ItemAnimState before{};
    Item_SaveState(item, &before);
    const char *nameBefore = item->window.name;
    ItemAnimState *state = static_cast<ItemAnimState *>(UI_Alloc(sizeof(ItemAnimState), 4));
    std::memset(state, 0, sizeof(*state));
    // Added to the list before its keywords are parsed, because an "onEnter" inside the block
    // attaches its script to the last state in the list.
    anim->animStates[anim->animStateCount++] = state;
    // The block is read with the item's own keywords, straight into the item. An error is
    // reported, but the state is still recorded with what was read, and the item is still
    // restored.
    if (!Item_ParseKeywords(item, handle))
        Menu_PrintError(handle, "Error parsing state!");
    // The order matters: the look and the name are recorded before the restore wipes them from the
    // item. The name is saved and put back by hand, next to Item_SaveState and Item_RestoreState.
    // A block without a "name" gets the item's name.
    Item_SaveState(item, state);
    state->name = item->window.name;
    Item_RestoreState(item, &before);
    item->window.name = nameBefore;
    return true;
}

// Attaches the script to the state added last, which inside a "state" block is the one being
// parsed.
bool ItemParse_onEnter(ItemDef *item, int handle)
{
    MenuEventHandler *script = nullptr;
    if (!Menu_ParseEventScript(handle, &script))
        return false;
    // Without any state the script has been read past and is dropped, and the keyword still counts
    // as successful.
    if (!item->animInfo || item->animInfo->animStateCount < 1)
        return true;
    ItemAnimState *state = item->animInfo->animStates[item->animInfo->animStateCount - 1];
    Menu_AddEventHandler(&state->onEvent, "onEnter", script);
    return true;
}

// Maps each keyword to its handler. A handler reads exactly its own arguments from the source and
// returns false when they are bad or the item's type does not fit; those for bare flags ignore the
// handle. Template instances stand in for handlers that differ only in the field or bit they
// write.
const ItemKeyword s_itemParseKeywords[] = {
    {"name", ItemParse_name},
    {"text", ItemParse_text},
    {"textfile", ItemParse_textfile},
    {"textsavegame", ItemParse_textsavegame},
    {"textcinematicsubtitle", ItemParse_textcinematicsubtitle},
    {"group", ItemParse_group},
    {"rect", ItemParse_rect},
    {"origin", ItemParse_origin},
    {"style", ItemParse_style},
    {"decoration", ItemParse_decoration},
    {"notselectable", ItemParse_ListBoxFlag<&listBoxDef::notselectable>},
    {"noscrollbars", ItemParse_ListBoxFlag<&listBoxDef::noscrollbars>},
    {"modal", ItemParse_modal},
    {"frame", ItemParse_frame},
    {"noBlinkingHighlight", ItemParse_ListBoxFlag<&listBoxDef::noBlinkingHighlight>},
    {"usepaging", ItemParse_ListBoxFlag<&listBoxDef::usepaging>},
    {"autowrapped", ItemParse_autowrapped},
    {"horizontalscroll", ItemParse_horizontalscroll},
    {"type", ItemParse_type},
    {"elementwidth", ItemParse_ListBoxFloat<&listBoxDef::elementWidth>},
    {"elementheight", ItemParse_ListBoxFloat<&listBoxDef::elementHeight>},
    {"feeder", ItemParse_ListBoxFloat<&listBoxDef::feeder>},
    {"elementtype", ItemParse_elementtype},
    {"columns", ItemParse_columns},
    {"userarea", ItemParse_userarea},
    {"menuarea", ItemParse_menuarea},
    {"menuItemsDef", ItemParse_menuItemsDef},
    {"border", ItemParse_border},
    {"bordersize", ItemParse_bordersize},
    {"visible", ItemParse_visible},
    {"visibilityBits", ItemParse_visibilityBits},
    {"ownerdraw", ItemParse_ownerdraw},
    {"align", ItemParse_align},
    {"textalign", ItemParse_textalign},
    {"textalignx", ItemParse_TextFloat<&textDef::textAlignX>},
    {"textaligny", ItemParse_TextFloat<&textDef::textAlignY>},
    {"textscale", ItemParse_TextFloat<&textDef::textScale>},
    {"textpadding", ItemParse_TextFloat<&textDef::textPadding>},
    {"fontcolor", ItemParse_TextColor<&textDef::fontColor>},
    {"glowcolor", ItemParse_TextColor<&textDef::glowColor>},
    {"shadowcolor", ItemParse_TextColor<&textDef::shadowColor>},
    {"fontblur", ItemParse_TextFloat<&textDef::fontBlur>},
    {"glowradius", ItemParse_TextFloat<&textDef::glowRadius>},
    {"shadowsize", ItemParse_TextFloat<&textDef::shadowSize>},
    {"shadowoffset", ItemParse_shadowoffset},
    {"textstyle", ItemParse_TextInt<&textDef::textStyle>},
    {"textfont", ItemParse_TextInt<&textDef::textFont>},
    {"backcolor", ItemParse_WindowColor<&windowDef::backColor>},
    {"forecolor", ItemParse_forecolor},
    {"bordercolor", ItemParse_WindowColor<&windowDef::borderColor>},
    {"outlinecolor", ItemParse_WindowColor<&windowDef::outlineColor>},
    {"rotation", ItemParse_rotation},
    {"background", ItemParse_background},
    {"onFocus", ItemParse_onFocus},
    {"leaveFocus", ItemParse_leaveFocus},
    {"mouseEnter", ItemParse_FocusScript<&focusItemDef::mouseEnter>},
    {"mouseExit", ItemParse_FocusScript<&focusItemDef::mouseExit>},
    {"mouseEnterText", ItemParse_FocusScript<&focusItemDef::mouseEnterText>},
    {"mouseExitText", ItemParse_FocusScript<&focusItemDef::mouseExitText>},
    {"action", ItemParse_action},
    {"accept", ItemParse_accept},
    {"special", ItemParse_ListBoxFloat<&listBoxDef::feeder>},
    {"dvar", ItemParse_dvar},
    {"maxChars", ItemParse_EditInt<&editFieldDef::maxChars>},
    {"maxCharsGotoNext", ItemParse_maxCharsGotoNext},
    {"maxPaintChars", ItemParse_EditInt<&editFieldDef::maxPaintChars>},
    {"focusSound", ItemParse_focusSound},
    {"dvarFloat", ItemParse_dvarFloat},
    {"dvarStrList", ItemParse_dvarStrList},
    {"dvarFloatList", ItemParse_dvarFloatList},
    {"dvarEnumList", ItemParse_dvarEnumList},
    {"actionOnEnterPressOnly", ItemParse_actionOnEnterPressOnly},
    {"ownerdrawFlag", ItemParse_ownerdrawFlag},
    {"enableDvar", ItemParse_DvarList<1>},
    {"dvarTest", ItemParse_dvarTest},
    {"disableDvar", ItemParse_DvarList<2>},
    {"showDvar", ItemParse_DvarList<4>},
    {"hideDvar", ItemParse_DvarList<8>},
    {"focusDvar", ItemParse_DvarList<16>},
    {"doubleclick", ItemParse_doubleclick},
    {"rightclick", ItemParse_rightclick},
    {"execKey", ItemParse_execKey},
    {"execKeyInt", ItemParse_execKeyInt},
    {"onEvent", ItemParse_onEvent},
    {"exp", ItemParse_exp},
    {"gamemsgwindowindex", ItemParse_GameMsg<&gameMsgWindowDef::gameMsgWindowIndex>},
    {"gamemsgwindowmode", ItemParse_GameMsg<&gameMsgWindowDef::gameMsgWindowMode>},
    {"selectBorder", ItemParse_ListBoxColor<&listBoxDef::selectBorder>},
    {"elementHighlightColor", ItemParse_ListBoxColor<&listBoxDef::elementHighlightColor>},
    {"elementBackgroundColor", ItemParse_ListBoxColor<&listBoxDef::elementBackgroundColor>},
    {"disablecolor", ItemParse_ListBoxColor<&listBoxDef::disableColor>},
    {"focusColor", ItemParse_ListBoxColor<&listBoxDef::focusColor>},
    {"selectIcon", ItemParse_selectIcon},
    {"backgroundItemListbox", ItemParse_ListBoxMaterial<0>},
    {"highlightTexture", ItemParse_ListBoxMaterial<1>},
    {"onListboxSelectionChange", ItemParse_onListboxSelectionChange},
    {"ui3dWindowId", ItemParse_ui3dWindowId},
    {"state", ItemParse_state},
    {"onEnter", ItemParse_onEnter},
    {"profile", ItemParse_profile},
    {"profileFloat", ItemParse_profileFloat},
    {"profileFloatList", ItemParse_profileFloatList},
    {"profileStrList", ItemParse_profileStrList},
};
// Catches an entry lost or added by accident; a deliberate change to the table has to change this
// number as well.
static_assert(sizeof(s_itemParseKeywords) / sizeof(s_itemParseKeywords[0]) == 103);

} // namespace

// Returns the static table itself, valid for the whole run, and its length through count, which
// must not be null.
const ItemKeyword *Item_KeywordTable(int *count)
{
    *count = static_cast<int>(sizeof(s_itemParseKeywords) / sizeof(s_itemParseKeywords[0]));
    return s_itemParseKeywords;
}

// Must run before the first keyword: clearing the item also clears its type and type data, which
// the on-demand layout starts from, and a later call would lose everything parsed. What follows
// are the defaults that are not zero.
void Item_Init(ItemDef *item, int imageTrack)
{
    std::memset(item, 0, sizeof(*item));
    item->window.borderSize = 1.0f;
    for (float &c : item->window.foreColor)
        c = 1.0f;
    item->imageTrack = imageTrack;
    item->ui3dWindowId = -1;
    // All 64 bits set, against showBits of 0 from the memset; "visibilityBits" fills both masks.
    item->hideBits = ~0ull;
}
