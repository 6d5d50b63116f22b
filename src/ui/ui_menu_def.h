/*
 * Fixes the byte layout of a tree of menu records, so field order and sizes are part of the data
 * format and the static_asserts pin them. The tree runs down from MenuList through its menus to
 * their items, whose typeData leads to the text, focus and type-specific blocks; parent pointers
 * lead back up. The unions carry no tag, so code must check a kind stored outside them before it
 * picks a member. Scripts hang off menus and items as linked lists of handlers whose segments hold
 * compiled expressions. Run-time state such as dynamicFlags and cursor positions lives in the same
 * records, so they are written after loading.
 */
#pragma once
// The parsed menu records as fast files store them (32-bit layouts): menu lists (menufile),
// menus, their items with the item type data, event handlers and compiled expressions. Menus
// and items hold 64-bit visibility bits at 8-byte offsets; menu records are placed at 8-byte
// boundaries, items at 4-byte ones, so the declarations place those words with explicit padding
// and require no more than 4-byte alignment.
#include <cstddef>
#include <cstdint>

struct Material;
struct MenuDef;

// Item types whose type data differs from their neighbours'.
enum : int32_t {
    // The numbers missing between these, such as 1, 3 and 5, are in the item type enum of
    // ui_menu_data.h, so a new type must be checked against both lists.
    ITEM_TYPE_IMAGE = 2,
    ITEM_TYPE_LISTBOX = 4,
    ITEM_TYPE_OWNERDRAW = 6,
    ITEM_TYPE_MULTI = 10,
    ITEM_TYPE_DVARENUM = 11,
    ITEM_TYPE_GAME_MESSAGE_WINDOW = 15,
    ITEM_TYPE_FOCUS_AREA = 19,
    ITEM_TYPE_FOCUS_AREA_2 = 21,
    ITEM_TYPE_PROFILE_MULTI = 22,
};

struct rectDef {
    float x;
    float y;
    float w;
    float h;
    int32_t horzAlign;
    int32_t vertAlign;
};
static_assert(sizeof(rectDef) == 24);

struct windowDef {
    const char *name;
    rectDef rect;
    rectDef rectClient;
    const char *group;
    uint8_t style;
    uint8_t border;
    uint8_t modal;
    uint8_t frameSides;
    float frameSecond;
    float frameFirst;
    int32_t ownerDraw;
    int32_t ownerDrawFlags;
    float borderSize;
    uint32_t staticFlags;
    // One element per UI context, matching MAX_UI_CONTEXTS. A second element would push nextTime
    // from offset 88 to 92 and shift every field after it.
    uint32_t dynamicFlags[1]; // run-time state bits
    int32_t nextTime;
    float foreColor[4];
    float backColor[4];
    float borderColor[4];
    float outlineColor[4];
    float rotation;
    Material *background;
};
// The total counts pointers as 4 bytes, so a build with 8-byte pointers stops here instead of
// misreading the records.
static_assert(sizeof(windowDef) == 164);
static_assert(offsetof(windowDef, group) == 52 && offsetof(windowDef, dynamicFlags) == 84);
static_assert(offsetof(windowDef, background) == 160);

// Program entry kinds and value kinds of a compiled expression.
enum : int32_t {
    EET_OPERAND = 0,
    EET_OPERATOR = 1,
    EET_RESOLVED = 2,
    EET_END = 3,
};
enum : int32_t {
    VAL_INT = 0,
    VAL_FLOAT = 1,
    VAL_STRING = 2,
    VAL_PROGRAM_REF = 3,
    VAL_DVAR = 4,
};

struct dvar_t;
// C++ names are case-sensitive, so this is a different type from ItemDef below, and an ItemDef
// pointer needs a cast before it can go to an ExpressionHandler.
struct itemDef;
struct Operand;
struct OperandStack;
typedef void (*ExpressionHandler)(int localClientNum, itemDef *item, OperandStack *stack);

struct Operand {
    int32_t dataType;
    // dataType tells which member is valid. The bits are not converted: a float 1.0 read through
    // intVal gives 1065353216 (0x3F800000).
    union {
        int32_t intVal;
        float floatVal;
        const char *stringVal;
        Operand *programRef;
        const dvar_t *dvar;
    } internals;
};
static_assert(sizeof(Operand) == 8);

struct ExpressionEntry {
    int32_t type;
    // All three members start at offset 4, so op shares its bytes with operand.dataType and not
    // with the operand's value at offset 8. Check type first, or an operand's value kind can pass
    // for an operator number.
    union {
        int32_t op;
        ExpressionHandler handler;
        Operand operand;
    } data;
};
static_assert(sizeof(ExpressionEntry) == 12);
static_assert(offsetof(ExpressionEntry, data.operand.internals) == 8);

// A compiled expression: its entries and the file it was written in.
struct ExpressionStatement {
    char *filename;
    int32_t line;
    int32_t numEntries;
    // A separate block of numEntries records of 12 bytes, so 5 entries take 60 bytes. Copying an
    // ExpressionStatement copies only this pointer, and both copies then share the entries.
    ExpressionEntry *entries;
};
static_assert(sizeof(ExpressionStatement) == 16);

// One enclosing condition a script segment requires: the branch (block) of the chain must have
// run (wanted 1) or not (wanted 0).
struct MenuValueList {
    // For example, wanted 0 with chainId 5 and blockId 2 is met only if block 2 of chain 5 has not
    // run.
    uint8_t wanted;
    uint8_t pad1[3];
    int32_t chainId;
    int32_t blockId;
    MenuValueList *next;
};
static_assert(sizeof(MenuValueList) == 16);

enum : int32_t {
    EVENT_SEGMENT_PLAIN = 0,
    EVENT_SEGMENT_IF = 1,
    EVENT_SEGMENT_ELSEIF = 2,
    EVENT_SEGMENT_ELSE = 3,
};

// One segment of an event script: its requirements, own condition and command text.
struct MenuEventHandler {
    MenuValueList *values;
    ExpressionStatement exp;
    int32_t kind;
    uint8_t wanted;
    // Fills offsets 25 to 27 so that text lands on 28, as the assert below demands.
    uint8_t pad25[3];
    const char *text;
    int32_t blockId;
    int32_t chainId;
    MenuEventHandler *next;
};
static_assert(sizeof(MenuEventHandler) == 44);
static_assert(offsetof(MenuEventHandler, text) == 28 && offsetof(MenuEventHandler, next) == 40);

// Two levels of list: next leads to another event name, while eventHandlers starts the chain of
// script segments for this one. ItemKeyHandler has the same shape with a key number in place of
// the name, and both end in MenuEventHandler chains.
struct MenuEventHandlerSet {
    const char *eventName;
    MenuEventHandler *eventHandlers;
    MenuEventHandlerSet *next;
};
static_assert(sizeof(MenuEventHandlerSet) == 12);

struct ItemKeyHandler {
    int32_t key;
    MenuEventHandler *action;
    ItemKeyHandler *next;
};
static_assert(sizeof(ItemKeyHandler) == 12);

// One cell row of a list-box column: count bytes of text data.
struct listBoxCell {
    int32_t word0;
    int32_t count;
    uint8_t *data;
};
static_assert(sizeof(listBoxCell) == 12);

enum : int {
    LIST_BOX_COLUMN_TEXT = 32,
};

struct listBoxColumn {
    // The array does not store its own length. All columns rely on the one rowCount, so adding a
    // row means growing the cells of each column: 3 columns with 10 rows are three arrays of 120
    // bytes.
    listBoxCell *cells; // rowCount of the list box
    uint8_t *first;     // LIST_BOX_COLUMN_TEXT bytes
    uint8_t *second;    // LIST_BOX_COLUMN_TEXT bytes
    uint8_t data[12];
};
static_assert(sizeof(listBoxColumn) == 24);

enum : int {
    MAX_LB_COLUMNS = 16,
};

struct columnInfo_s {
    int32_t maxChars;
    float pos;
    int32_t alignment;
    float width;
    float height;
    int32_t runtime;
    int32_t elementType;
};
static_assert(sizeof(columnInfo_s) == 28);

struct listBoxDef {
    int32_t cursorPos[1];
    int32_t startPos[1];
    int32_t endPos[1];
    float elementWidth;
    float elementHeight;
    float feeder;
    int32_t elementType;
    int32_t rowCount; // rows of the cells built by "menuarea" and "menuItemsDef"
    // Stored in place, 16 entries of 28 bytes from offset 32 to 480, whereas the cells hang off
    // the columns pointer with their own numColumns. Changing MAX_LB_COLUMNS moves every later
    // field.
    columnInfo_s columnInfo[MAX_LB_COLUMNS];
    int32_t notselectable;
    int32_t noscrollbars;
    int32_t usepaging;
    int32_t noBlinkingHighlight;
    float selectBorder[4];
    float elementHighlightColor[4];
    float elementBackgroundColor[4];
    float disableColor[4];
    float focusColor[4];
    uint8_t runtime[64]; // selection state of the runtime
    Material *materials[3]; // background, highlight, select icon
    int32_t selectedRow;
    listBoxColumn *columns;
    int32_t numColumns;
    int32_t pad664;
};
static_assert(sizeof(listBoxDef) == 668);
static_assert(offsetof(listBoxDef, rowCount) == 28 && offsetof(listBoxDef, materials) == 640);
static_assert(offsetof(listBoxDef, runtime) == 576);
static_assert(offsetof(listBoxDef, columns) == 656 && offsetof(listBoxDef, numColumns) == 660);

enum : int {
    EDIT_FIELD_DEF_BYTES = 36,
    MULTI_DEF_STRINGS = 32,
    GAME_MSG_DEF_BYTES = 8,
};

// Holds no pointers, so the block can be copied as EDIT_FIELD_DEF_BYTES raw bytes through the
// untyped pointer in focusDefData.
struct editFieldDef {
    int32_t cursorPos[1];
    float minVal;
    float maxVal;
    float defVal;
    float range;
    int32_t maxChars;
    int32_t maxCharsGotoNext;
    int32_t maxPaintChars;
    int32_t paintOffset;
};
static_assert(sizeof(editFieldDef) == EDIT_FIELD_DEF_BYTES);

struct gameMsgWindowDef {
    int32_t gameMsgWindowIndex;
    int32_t gameMsgWindowMode;
};
static_assert(sizeof(gameMsgWindowDef) == GAME_MSG_DEF_BYTES);

struct multiDef {
    // Index i of the three arrays belongs to one choice. Indexes must stay below 32, because the
    // arrays touch: dvarList[32] would be dvarStr[0], and dvarValue[32] would be count.
    const char *dvarList[MULTI_DEF_STRINGS];
    const char *dvarStr[MULTI_DEF_STRINGS];
    float dvarValue[MULTI_DEF_STRINGS];
    int32_t count;
    int32_t actionOnEnterPressOnly;
    int32_t strDef;
};
static_assert(sizeof(multiDef) == 396);
static_assert(offsetof(multiDef, dvarStr) == 128);

struct enumDvarDef {
    const char *enumDvarName;
};
static_assert(sizeof(enumDvarDef) == 4);

// Picking the wrong member reads unrelated data. In an edit field's 36-byte block,
// listBox->rowCount at offset 28 would return maxPaintChars, and listBox->columns at 656 would lie
// far past the end.
union focusDefData {
    listBoxDef *listBox;
    void *editField; // EDIT_FIELD_DEF_BYTES of plain data
    multiDef *multi;
    enumDvarDef *enumDvar;
    void *data;
};

struct focusItemDef {
    const char *mouseEnterText;
    const char *mouseExitText;
    const char *mouseEnter;
    const char *mouseExit;
    ItemKeyHandler *onKey;
    focusDefData focusTypeData;
};
static_assert(sizeof(focusItemDef) == 24);

// Gives text items their second step: a list box can be reached through typeData.text,
// textTypeData.focusItem and focusTypeData.listBox, and each step is valid only if the item's type
// carries that block.
union textDefData {
    focusItemDef *focusItem;
    void *gameMsgDef; // GAME_MSG_DEF_BYTES of plain data
    void *data;
};

struct textDef {
    rectDef textRect[1];
    int32_t alignment;
    int32_t textFont;
    int32_t textFlags;
    int32_t textAlignMode;
    float textAlignX;
    float textAlignY;
    float textScale;
    float textPadding;
    int32_t textStyle;
    float fontColor[4];
    float glowColor[4];
    float shadowColor[4];
    float fontBlur;
    float glowRadius;
    float shadowSize;
    float shadowOffset[2];
    const char *text;
    ExpressionStatement *textExpData;
    textDefData textTypeData;
};
static_assert(sizeof(textDef) == 140);
static_assert(offsetof(textDef, text) == 128 && offsetof(textDef, textTypeData) == 136);

union itemDefData {
    textDef *text;
    ExpressionStatement *imageDef;
    ExpressionStatement *ownerDrawDef;
    // Reaches the focus data directly, with no textDef in between, so code that looks for a
    // focusItemDef has to know which of the two routes the item uses.
    focusItemDef *blankButtonDef;
    void *data;
};

struct rectExpData {
    // Kept behind a pointer in ItemDef, so an item spends 4 bytes on it and not 64. A menu instead
    // stores its x and y expressions in place and has none for width or height.
    ExpressionStatement exps[4]; // x, y, w, h
};
static_assert(sizeof(rectExpData) == 64);

// A snapshot of an item's look ("state" blocks).
struct ItemAnimState {
    const char *name;
    rectDef rect;
    float borderSize;
    float foreColor[4];
    float backColor[4];
    float borderColor[4];
    float outlineColor[4];
    float textScale;
    float rotation;
    MenuEventHandlerSet *onEvent;
};
static_assert(sizeof(ItemAnimState) == 108);
static_assert(offsetof(ItemAnimState, onEvent) == 104);

struct animParamsDef {
    int32_t animStateCount;
    // An array of animStateCount pointers, not of records, so each state is a separate block
    // reached by two dereferences.
    ItemAnimState **animStates;
    int32_t animating;
    uint8_t runtime[224]; // the runtime's animation words
};
static_assert(sizeof(animParamsDef) == 236);

struct ItemDef {
    // Stays at offset 0, here and in MenuDef, so that the record and its window share one address
    // and type follows at 164.
    windowDef window;
    int32_t type;
    int32_t dataType;
    int32_t imageTrack;
    const char *dvar;
    const char *profileVar;
    const char *dvarTest;
    const char *enableDvar;
    int32_t dvarFlags;
    itemDefData typeData;
    MenuDef *parent;
    rectExpData *rectExp;
    ExpressionStatement visibleExp;
    // Offset 224 is a multiple of 8, but items start at 4-byte boundaries: an item at 0x1004 has
    // this word at 0x10E4, so its address may not be 8-byte aligned.
    uint64_t showBits;
    uint64_t hideBits;
    ExpressionStatement alphaExp;
    int32_t ui3dWindowId;
    MenuEventHandlerSet *onEvent;
    animParamsDef *animInfo;
    // Brings the size to 272 on compilers that align 64-bit words to 4 bytes too; without it they
    // would stop at 268.
    uint8_t pad[4];
};
static_assert(sizeof(ItemDef) == 272);
static_assert(offsetof(ItemDef, type) == 164 && offsetof(ItemDef, dvar) == 176);
static_assert(offsetof(ItemDef, typeData) == 196 && offsetof(ItemDef, rectExp) == 204);
static_assert(offsetof(ItemDef, visibleExp) == 208 && offsetof(ItemDef, showBits) == 224);
static_assert(offsetof(ItemDef, alphaExp) == 240 && offsetof(ItemDef, onEvent) == 260);
static_assert(offsetof(ItemDef, animInfo) == 264);

struct MenuList;

struct MenuDef {
    windowDef window;
    const char *text164;
    int32_t fullscreen;
    int32_t ui3dWindowId;
    int32_t itemCount;
    int32_t cursorItem[1];
    int32_t fadeCycle;
    int32_t priority;
    float fadeClamp;
    float fadeAmount;
    float fadeInAmount;
    float blurRadius;
    int32_t openSlideSpeed;
    int32_t closeSlideSpeed;
    int32_t openSlideDirection;
    int32_t closeSlideDirection;
    rectDef restRect;
    int32_t openFadingTime;
    int32_t closeFadingTime;
    int32_t fadeStartTime;
    int32_t slideStartTime;
    int32_t pad264;
    MenuEventHandlerSet *onEvent;
    ItemKeyHandler *onKey;
    ExpressionStatement visibleExp;
    // visibleExp ends at 292, and these 4 bytes move showBits to 296, which is 37 times 8,
    // whatever alignment the compiler gives 64-bit words.
    uint8_t pad292[4];
    uint64_t showBits;
    uint64_t hideBits;
    const char *allowedBinding;
    const char *soundLoop;
    int32_t imageTrack;
    int32_t control;
    float focusColor[4];
    float disableColor[4];
    ExpressionStatement rectXExp;
    ExpressionStatement rectYExp;
    // An array of itemCount item pointers. Each item's parent is meant to point back at this menu,
    // so a walk that follows every pointer would go round in circles unless it skips the parent
    // links.
    ItemDef **items;
    MenuList *parent; // the menu list it came from
};
static_assert(sizeof(MenuDef) == 400);
static_assert(offsetof(MenuDef, text164) == 164 && offsetof(MenuDef, itemCount) == 176);
static_assert(offsetof(MenuDef, onEvent) == 268 && offsetof(MenuDef, onKey) == 272);
static_assert(offsetof(MenuDef, visibleExp) == 276 && offsetof(MenuDef, showBits) == 296);
static_assert(offsetof(MenuDef, allowedBinding) == 312 && offsetof(MenuDef, soundLoop) == 316);
static_assert(offsetof(MenuDef, rectXExp) == 360 && offsetof(MenuDef, rectYExp) == 376);
static_assert(offsetof(MenuDef, items) == 392 && offsetof(MenuDef, parent) == 396);

struct MenuList {
    const char *name;
    int32_t menuCount;
    // Holds menuCount pointers; the menus are separate records, so reordering this array moves no
    // menu and leaves pointers to them valid.
    MenuDef **menus;
};
static_assert(sizeof(MenuList) == 12);
