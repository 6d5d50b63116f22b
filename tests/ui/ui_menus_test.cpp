// Menu files into records, the registry and open-menu stack, and item scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "client/cl_gamestate.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/client_harness.h"
#include "support/csv_string_table.h"
#include "support/menu_fixtures.h"
#include "ui/ui_item_script.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menu_parse.h"
#include "ui/ui_menus.h"

namespace {

// Parses menu text into records, registers them in the shared uiInfoArray, opens them on its menu
// stack and runs their scripts, judging the outcome by fields, dvars, queued commands and console
// prints. Parse yields a MenuList, Register hands it to Menus_AddList, and only then can a menu be
// found or opened by name. Menu_RunNamedEvent needs no registration and runs an event straight on
// a parsed menu. Derived fixtures add a script runner and a loose game folder on top of the same
// environment, which is set up and torn down for every test.
class UiMenus : public ::testing::Test {
protected:
    void SetUp() override { m_env.SetUp(); }
    void TearDown() override { m_env.TearDown(); }

    MenuList *Parse(const std::string &text) { return m_env.Parse(text); }
    // A menu that fails to parse is left out of the list, so a refused text gives null here. So
    // does a text with two menus.
    MenuDef *ParseOne(const std::string &text)
    {
        MenuList *list = Parse(text);
        return list->menuCount == 1 ? list->menus[0] : nullptr;
    }
    // A missing dvar reads as -1, which keeps "never set" apart from a value of 0.
    static int DvarInt(const char *name)
    {
        const dvar_t *dvar = Dvar_FindByName(name);
        return dvar ? Dvar_GetInt(dvar) : -1;
    }
    static void SetDvar(const char *name, const char *value) { FilesTest_SetDvarText(name, value); }
    // Registers the parsed menus of one load.
    void Register(MenuList *list) { Menus_AddList(0, &uiInfoArray, list, 0); }
    static int SegmentCount(const MenuEventHandler *segment)
    {
        int n = 0;
        for (; segment; segment = segment->next)
            ++n;
        return n;
    }

    MenuTestEnv m_env;
};

TEST_F(UiMenus, RectanglesAndFullscreen)
{
    // The last two numbers shift the rectangle against its own size: 1 takes off half the width, 0
    // - 100 / 2 = -50, and 2 takes off the full height, 0 - 50 = -50.
    MenuDef *menu = ParseOne("menuDef { name m rect 0 0 100 50 0 0 1 2 }");
    ASSERT_TRUE(menu);
    EXPECT_EQ(-50.0f, menu->window.rect.x);
    EXPECT_EQ(-50.0f, menu->window.rect.y);
    EXPECT_EQ(100.0f, menu->window.rect.w);

    menu = ParseOne("menuDef { name Full fullscreen 1 rect 10 20 30 40 }");
    ASSERT_TRUE(menu);
    EXPECT_STREQ("full", menu->window.name) << "menu names are lower-cased";
    EXPECT_EQ(0.0f, menu->window.rect.x);
    EXPECT_EQ(640.0f, menu->window.rect.w);
    EXPECT_EQ(10.0f, menu->restRect.x) << "the slide position keeps the rectangle as written";
    // The text gives no priority, so this is the value the parser fills in. Likewise -1 says that
    // no item is under the cursor yet.
    EXPECT_EQ(2, menu->priority);
    EXPECT_EQ(-1, menu->cursorItem[0]);
}

TEST_F(UiMenus, ItemsArePlacedInsideTheMenuBorder)
{
    // An item's place is the menu's corner plus the border plus its own offset: 100 + 4 + 10 = 114
    // and 50 + 4 + 20 = 74 for a, and 100 + 4 + 1 = 105 for b. Only b writes its own alignment
    // numbers.
    MenuDef *menu = ParseOne("menuDef { name m rect 100 50 200 100 2 3 border 1 borderSize 4 "
                             "itemDef { name a rect 10 20 30 40 } itemDef { name b rect 1 2 3 4 5 6 } }");
    ASSERT_TRUE(menu);
    ASSERT_EQ(2, menu->itemCount);
    const rectDef &a = menu->items[0]->window.rect;
    EXPECT_EQ(114.0f, a.x) << "the menu's border moves its items' origin in";
    EXPECT_EQ(74.0f, a.y);
    EXPECT_EQ(30.0f, a.w);
    EXPECT_EQ(2, a.horzAlign) << "an item without alignment takes the menu's";
    EXPECT_EQ(3, a.vertAlign);
    const rectDef &b = menu->items[1]->window.rect;
    EXPECT_EQ(105.0f, b.x);
    EXPECT_EQ(5, b.horzAlign);
    EXPECT_EQ(6, b.vertAlign);
}

TEST_F(UiMenus, BadKeywordValuesFailTheMenu)
{
    struct Case {
        const char *text;
        // The second message is null where a single one is enough to tell the cause.
        const char *messages[2];
    } const cases[] = {
        {"menuDef { name m blurWorld -1 }", {"blur must be >= 0; -1 is invalid", "couldn't parse menu keyword blurWorld"}},
        {"menuDef { name m style 256 }", {"expect int value between 0 and 255, but got '256'", nullptr}},
        {"menuDef { name m visibilityBits bits ( 1 ! 1 ) }", {"Cannot have bit 1 set and reset at the same time.", nullptr}},
        {"menuDef { name m visibilityBits bits ( 64 ) }", {"visibility bit 64 is not between 0 and 63", nullptr}},
        {"menuDef { name m openSlideDirection 4 }", {"openSlideDirection must be between 0 and 3. 4 is invalid", nullptr}},
        {"menuDef { rect 0 0 1 1 }", {"menu has no name", nullptr}},
        {"menuDef { name m itemDef { text \"x\" } }", {"couldn't parse menu item keyword text", nullptr}},
        {"menuDef { name m fadeClamp (1 + ) }", {"error evaluating expression", nullptr}},
        {"menuDef { name m itemDef { type 1 exp ownerdata ( 1 ) } }",
         {"Menu Error: Expecting type: ITEM_TYPE_OWNERDRAW\n", "couldn't parse menu item keyword exp"}},
    };
    // A bad value drops the menu but does not raise an error: Parse still returns a list, with no
    // menus in it, and the reason is printed. Several of the values lie just past the end of their
    // range, such as 256, 64 and 4.
    for (const Case &c : cases) {
        FilesPrintCapture prints;
        MenuList *list = Parse(c.text);
        EXPECT_EQ(0, list->menuCount) << c.text;
        for (const char *message : c.messages) {
            if (message) {
                EXPECT_TRUE(prints.Saw(message)) << c.text << "\n" << prints.Text();
            }
        }
    }
    FilesPrintCapture prints;
    MenuDef *menu = ParseOne("menuDef { name m bogus 3 priority 5 }");
    ASSERT_TRUE(menu) << "an unknown keyword is reported and skipped";
    EXPECT_TRUE(prints.Saw("unknown menu keyword bogus"));
    // Parsing picks up again after the unknown keyword, so the priority written behind it still
    // counts.
    EXPECT_EQ(5, menu->priority);
}

TEST_F(UiMenus, VisibilityBitsAndBracketedNumbers)
{
    // Bits before the '!' must be set and those after it must be clear. A bracketed expression may
    // stand wherever a number is read, even in the middle of a colour: 0.25 * 2 gives the third
    // component, 0.5.
    MenuDef *menu = ParseOne("menuDef { name m visibilityBits bits ( 0 63 ! 5 ) fadeCycle (2 * (3 + 4)) "
                             "focuscolor 1 0.5 (0.25 * 2) -1 }");
    ASSERT_TRUE(menu);
    EXPECT_EQ((1ull << 63) | 1ull, menu->showBits);
    // hideBits is a mask with every bit set but the ones that must be clear, here bit 5.
    EXPECT_EQ(~(1ull << 5), menu->hideBits);
    EXPECT_EQ(14, menu->fadeCycle);
    EXPECT_EQ(0.5f, menu->focusColor[2]);
    EXPECT_EQ(-1.0f, menu->focusColor[3]);
}

// Multiplication binds tighter than addition, so (2 + 3 * 4) is 14 and not 20. Brackets that hold
// no value, or an operator without its right side, refuse the whole menu.
TEST_F(UiMenus, BracketedNumbersNeedExactlyOneValue)
{
    struct Case {
        const char *keyword; // fadeCycle takes an integer, fadeClamp a float
        const char *expression;
        const char *error; // null when accepted
        float value;
    } const cases[] = {
        {"fadeCycle", "(1)", nullptr, 1.0f},
        {"fadeCycle", "(2 + 3 * 4)", nullptr, 14.0f},
        {"fadeClamp", "(0.5 * 3)", nullptr, 1.5f},
        {"fadeClamp", "( )", "error evaluating expression", 0.0f},
        {"fadeClamp", "(( ))", "error evaluating expression", 0.0f},
        {"fadeCycle", "( )", "error evaluating expression", 0.0f},
        {"fadeCycle", "(1 + )", "error evaluating expression", 0.0f},
    };
    for (const Case &c : cases) {
        const std::string text = std::string("menuDef { name m ") + c.keyword + " " + c.expression + " }";
        SCOPED_TRACE(text);
        FilesPrintCapture prints;
        MenuDef *menu = ParseOne(text);
        if (c.error) {
            EXPECT_FALSE(menu);
            EXPECT_TRUE(prints.Saw(c.error)) << prints.Text();
            // A refused menu has no fields to compare.
            continue;
        }
        ASSERT_TRUE(menu) << prints.Text();
        // The integer field is turned into a float so that one expected value serves both
        // keywords.
        const bool integer = std::string(c.keyword) == "fadeCycle";
        EXPECT_EQ(c.value, integer ? float(menu->fadeCycle) : menu->fadeClamp);
    }
}

TEST_F(UiMenus, EventScriptsBecomeSegments)
{
    // The script is cut where conditions begin and end, which gives four segments: the plain
    // command, the if body, the elseif body and the else body.
    MenuDef *menu = ParseOne("menuDef { name m onOpen { setdvar a 1; if (1) { setdvar b 2 } elseif (0) "
                             "{ setdvar c 3 } else { setdvar d 4 } } }");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->onEvent);
    EXPECT_STREQ("onOpen", menu->onEvent->eventName);
    const MenuEventHandler *s = menu->onEvent->eventHandlers;
    ASSERT_EQ(4, SegmentCount(s));
    EXPECT_EQ(EVENT_SEGMENT_PLAIN, s->kind);
    // The text is put together again from tokens, with a space after each one, the semicolon
    // included.
    EXPECT_STREQ("setdvar a 1 ; ", s->text);
    s = s->next;
    EXPECT_EQ(EVENT_SEGMENT_IF, s->kind);
    EXPECT_EQ(1, s->wanted);
    // values lists what must hold for earlier blocks. The first branch at the outer level depends
    // on none, so its list is empty.
    EXPECT_FALSE(s->values);
    const MenuEventHandler *elseIf = s->next;
    EXPECT_EQ(EVENT_SEGMENT_ELSEIF, elseIf->kind);
    ASSERT_TRUE(elseIf->values);
    // The requirement points at the if by its blockId and wants the result 0. The shared chainId
    // marks both segments as branches of one construct.
    EXPECT_EQ(0, elseIf->values->wanted) << "the elseif runs when the if did not";
    EXPECT_EQ(s->blockId, elseIf->values->blockId);
    EXPECT_EQ(s->chainId, elseIf->chainId);
    const MenuEventHandler *elseSeg = elseIf->next;
    EXPECT_EQ(EVENT_SEGMENT_ELSE, elseSeg->kind);
    int requirements = 0;
    for (const MenuValueList *v = elseSeg->values; v; v = v->next, ++requirements)
        EXPECT_EQ(0, v->wanted);
    EXPECT_EQ(2, requirements) << "the else needs both earlier branches not taken";
    EXPECT_STREQ("setdvar d 4 ", elseSeg->text);

    FilesPrintCapture prints;
    // An else needs an if before it in the same block. Without one the menu is refused.
    EXPECT_EQ(0, Parse("menuDef { name m onOpen { else { x } } }")->menuCount);
    EXPECT_TRUE(prints.Saw("Misplaced 'else'."));
}

TEST_F(UiMenus, ItemTypeData)
{
    FilesPrintCapture prints;
    // The first item names a second type after its data was made for type 1. The change is refused
    // with a message, and the textscale that follows still lands in the text data.
    MenuDef *menu = ParseOne("menuDef { name m itemDef { type 1 text \"hello\" type 4 textscale 0.3 } "
                             "itemDef { type 30 text \"decimal\" maxChars 5 } "
                             "itemDef { type 4 columns 2 0 100 20\n 100 100 20 1\n elementheight 7 } "
                             "itemDef { type 10 dvarStrList { Low 0 High 1 } } }");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(prints.Saw("Attempting to change type from 1 to 4.\nMove the type definition higher up in the itemDef.\n"));
    ASSERT_EQ(4, menu->itemCount);
    ItemDef *text = menu->items[0];
    EXPECT_EQ(1, text->dataType) << "the first type's data stays";
    EXPECT_EQ(1, text->type) << "and the item keeps the type its data is laid out for";
    EXPECT_STREQ("hello", Item_GetTextDef(text)->text);
    EXPECT_EQ(0.3f, Item_GetTextDef(text)->textScale);
    EXPECT_EQ(menu, text->parent);

    ItemDef *decimal = menu->items[1];
    EXPECT_STREQ("decimal", Item_GetTextDef(decimal)->text);
    // An item of type 30 has text data as well as edit field data. The second limit is not written
    // in the menu and gets 256.
    EXPECT_EQ(5, Item_GetEditFieldDef(decimal)->maxChars);
    EXPECT_EQ(256, Item_GetEditFieldDef(decimal)->maxPaintChars);

    listBoxDef *listBox = Item_GetListBoxDef(menu->items[2]);
    ASSERT_TRUE(listBox);
    // After the count, each column gives position, width and character limit, then an optional
    // alignment. The line end closes the column: the first stops after three numbers and gets
    // alignment 0, the second has a fourth, 1.
    EXPECT_EQ(2, listBox->numColumns);
    EXPECT_EQ(100.0f, listBox->columnInfo[1].pos);
    EXPECT_EQ(100.0f, listBox->columnInfo[0].width);
    EXPECT_EQ(20, listBox->columnInfo[1].maxChars);
    EXPECT_EQ(0, listBox->columnInfo[0].alignment);
    EXPECT_EQ(1, listBox->columnInfo[1].alignment);

    multiDef *multi = Item_GetMultiDef(menu->items[3]);
    ASSERT_TRUE(multi);
    // The list is read in pairs of label and value, so "Low 0 High 1" makes two choices.
    EXPECT_EQ(2, multi->count);
    EXPECT_STREQ("High", multi->dvarList[1]);
    EXPECT_STREQ("1", multi->dvarStr[1]);

    // Type 11 does not take a dvarStrList, unlike type 10 above, so the whole menu is refused.
    EXPECT_EQ(0, Parse("menuDef { name m itemDef { type 11 dvarStrList { Low 0 } } }")->menuCount);
    MenuDef *ownerDrawn = ParseOne("menuDef { name m itemDef { type 6 exp ownerdata ( 1 + 2 ) } }");
    ASSERT_TRUE(ownerDrawn);
    const ExpressionStatement *ownerData = Item_GetOwnerDrawData(ownerDrawn->items[0]);
    ASSERT_TRUE(ownerData);
    EXPECT_GT(ownerData->numEntries, 0) << "an owner-drawn item keeps its data expression";

    EXPECT_EQ(7.0f, Item_GetListBoxElementHeight(menu->items[2]));
    // Earlier messages are dropped so that the one expected below must come from the next call,
    // which asks an edit field for a list box's element height and gets -1.
    prints.Clear();
    EXPECT_EQ(-1.0f, Item_GetListBoxElementHeight(menu->items[1]));
    EXPECT_TRUE(prints.Saw("Menu Error: Expecting type: ITEM_TYPE_LISTBOX\n"));
    const rectDef place{4, 5, 60, 12, 1, 2};
    rectDef *placed = Item_SetTextRectForContext(0, decimal, &place);
    // The returned pointer is the item's own slot for context 0 and not the rectangle passed in,
    // so the values were copied into the item.
    ASSERT_EQ(&Item_GetTextDef(decimal)->textRect[0], placed);
    EXPECT_EQ(60.0f, placed->w);
    EXPECT_EQ(2, placed->vertAlign);
    ItemDef bare{};
    EXPECT_EQ(nullptr, Item_SetTextRectForContext(0, &bare, &place)) << "no text data, nothing written";

    // A state that names another type leaves the data's type too, so registering the menu reads
    // the data by its own layout.
    MenuList *changed = Parse("menuDef { name m itemDef { type 15 state { type 7 visible 1 } } }");
    ASSERT_EQ(1, changed->menuCount);
    EXPECT_EQ(15, changed->menus[0]->items[0]->type);
    Register(changed);
    EXPECT_EQ(15, changed->menus[0]->items[0]->dataType);
}

TEST_F(UiMenus, StatesKeepTheItemsOwnLook)
{
    // The first state block makes the item keep its own look as state 0, "Default", and the
    // written state follows as state 1. What is set inside the block changes that state alone, so
    // the window's colour stays 1 1 1 1.
    MenuDef *menu = ParseOne("menuDef { name m itemDef { type 1 forecolor 1 1 1 1 "
                             "state { name lit forecolor 0 1 0 1 onEnter { setdvar x 1 } } } }");
    ASSERT_TRUE(menu);
    ItemDef *item = menu->items[0];
    EXPECT_EQ(1.0f, item->window.foreColor[0]);
    ASSERT_TRUE(item->animInfo);
    ASSERT_EQ(2, item->animInfo->animStateCount);
    EXPECT_STREQ("Default", item->animInfo->animStates[0]->name);
    EXPECT_STREQ("lit", item->animInfo->animStates[1]->name);
    EXPECT_EQ(0.0f, item->animInfo->animStates[1]->foreColor[0]);
    EXPECT_TRUE(item->animInfo->animStates[1]->onEvent);
    EXPECT_FALSE(item->window.name) << "a name inside a state names the state";

    std::string many = "menuDef { name m itemDef { ";
    // "Default" takes the first place, so 255 written states still fit and the 256th is the one
    // refused.
    for (int i = 0; i < 256; ++i)
        many += "state { } ";
    FilesPrintCapture prints;
    EXPECT_EQ(0, Parse(many + "} }")->menuCount);
    EXPECT_TRUE(prints.Saw("too many states")) << "the 257th state";
}

TEST_F(UiMenus, TooManyItemsIsADropError)
{
    // The name comes before the items so that the message can give it. With 513 items the text is
    // one over the limit, and unlike a bad keyword value this raises an error that ends the load.
    std::string text = "menuDef { name big ";
    for (int i = 0; i < 513; ++i)
        text += "itemDef { } ";
    text += "}";
    FilesPrintCapture prints;
    EXPECT_TRUE(FilesRaises([&] { Parse(text); }));
    EXPECT_TRUE(prints.Saw("too many itemDefs for menu 'big'. MAX is 512")) << prints.Text().substr(0, 400);
    EXPECT_EQ(2, Parse("menuDef { name a } menuDef { name b }")->menuCount) << "the next load works";
}

TEST_F(UiMenus, RegistryFindsByNameThroughTheCache)
{
    // "a~" and "b]" are different names with the same hash. The registry keeps one menu per hash,
    // so four menus leave three entries.
    Register(Parse("menuDef { name main } menuDef { name other } menuDef { name \"a~\" } menuDef { name \"b]\" }"));
    EXPECT_EQ(Menu_HashName("a~"), Menu_HashName("b]"));
    EXPECT_EQ(3, uiInfoArray.menuCount) << "the second name of one hash is refused";
    // The lookup ignores case. Finding the menu also stores it as the newest cache entry, which
    // the next checks rely on.
    MenuDef *main = Menus_FindByName(&uiInfoArray, "Main");
    ASSERT_TRUE(main);
    EXPECT_STREQ("main", main->window.name);
    EXPECT_EQ(1, uiInfoArray.menuCacheCount);
    EXPECT_EQ(main, uiInfoArray.menuCache[uiInfoArray.menuCacheNewest].menu);
    // A lookup the cache serves finds the menu even after the sorted table is gone.
    const int count = uiInfoArray.menuCount;
    // With a count of 0 a search of the table finds nothing, so a result can only come from the
    // cache. The true count is put back afterwards.
    uiInfoArray.menuCount = 0;
    EXPECT_EQ(main, Menus_FindByName(&uiInfoArray, "MAIN"));
    uiInfoArray.menuCount = count;
    // The table is sorted by hash with no two equal, which the comparison by "less than" checks
    // for each pair of neighbours.
    for (int i = 1; i < uiInfoArray.menuCount; ++i)
        EXPECT_LT(uiInfoArray.Menus[i - 1].hash, uiInfoArray.Menus[i].hash);

    FilesPrintCapture prints;
    Register(Parse("menuDef { name main }"));
    EXPECT_TRUE(prints.Saw("Ignoring duplicate menu 'main'"));
    EXPECT_EQ(3, uiInfoArray.menuCount);
}

// A menu a leaveFocus handler opened keeps the focus while the next menu opens: the open warns
// and takes it from it, so that one menu has the focus.
TEST_F(UiMenus, AStrayFocusIsClearedWhenAMenuOpens)
{
    Register(Parse("menuDef { name first onClose { } } menuDef { name second } menuDef { name third }"));
    UiContext *dc = &uiInfoArray;
    ASSERT_EQ(1, Menus_OpenByName(0, dc, "first"));
    MenuDef *third = Menus_FindByName(dc, "third");
    ASSERT_TRUE(third);
    // The flag is set by hand on a menu that is not open, so it is not the menu that would
    // normally hand over its focus.
    Window_AddDynamicFlags(0, &third->window, WF_HASFOCUS);
    FilesPrintCapture prints;
    ASSERT_EQ(1, Menus_OpenByName(0, dc, "second"));
    EXPECT_TRUE(prints.Saw("Menu 'third' still has the focus while another menu opens"));
    EXPECT_FALSE(Window_GetDynamicFlags(0, &third->window) & WF_HASFOCUS);
    // Exactly one of the three menus may hold the focus after the open, and it must be the newly
    // opened one.
    EXPECT_TRUE(Window_GetDynamicFlags(0, &Menus_FindByName(dc, "second")->window) & WF_HASFOCUS);
    EXPECT_FALSE(Window_GetDynamicFlags(0, &Menus_FindByName(dc, "first")->window) & WF_HASFOCUS);
}

TEST_F(UiMenus, PriorityOrdersTheStack)
{
    // A larger number means a place nearer the bottom of the stack. Menus of equal priority stay
    // in the order they were opened, so b lies above a.
    Register(Parse("menuDef { name a priority 0 onOpen { setdvar opened_a 1 } } "
                   "menuDef { name b priority 0 onOpen { setdvar opened_b 1 } } menuDef { name low priority 5 }"));
    UiContext *dc = &uiInfoArray;
    ASSERT_EQ(1, Menus_OpenByName(0, dc, "a"));
    ASSERT_EQ(1, Menus_OpenByName(0, dc, "b"));
    // The dvar is set back after b's first onOpen, so a 1 further down proves that the script ran
    // a second time when "low" slid in below.
    SetDvar("opened_b", "0");
    ASSERT_EQ(1, Menus_OpenByName(0, dc, "low"));
    ASSERT_EQ(3, dc->openMenuCount);
    EXPECT_STREQ("low", dc->menuStack[0].menu->window.name);
    EXPECT_STREQ("a", dc->menuStack[1].menu->window.name);
    EXPECT_STREQ("b", dc->menuStack[2].menu->window.name);
    EXPECT_EQ(1, DvarInt("opened_b")) << "the top menu runs onOpen again";
    EXPECT_EQ(dc->menuStack[2].menu, Menus_GetFocusedMenu(dc));

    dc->menuTransitions = 0;
    Menus_Close(0, dc, dc->menuStack[2].menu);
    EXPECT_EQ(2, dc->openMenuCount);
    EXPECT_STREQ("a", Menus_GetFocusedMenu(dc)->window.name) << "focus goes to the highest visible menu below";
}

TEST_F(UiMenus, SeventeenthOpenMenuIsADropError)
{
    // Sixteen menus fill the stack. All seventeen are registered, so the last open fails for lack
    // of room and not because its name is unknown.
    std::string text;
    for (int i = 0; i < 17; ++i)
        text += "menuDef { name m" + std::to_string(i) + " }";
    Register(Parse(text));
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(1, Menus_OpenByNameImmediate(0, &uiInfoArray, ("m" + std::to_string(i)).c_str()));
    FilesPrintCapture prints;
    EXPECT_TRUE(FilesRaises([&] { Menus_OpenByName(0, &uiInfoArray, "m16"); }));
    EXPECT_TRUE(prints.Saw("Too many menus opened")) << prints.Text();
}

TEST_F(UiMenus, UnknownMenuWarnsOncePerName)
{
    FilesPrintCapture prints;
    EXPECT_EQ(0, Menus_OpenByName(0, &uiInfoArray, "nowhere"));
    EXPECT_EQ(0, Menus_OpenByName(0, &uiInfoArray, "nowhere"));
    EXPECT_EQ(1, prints.Count("Could not find menu 'nowhere'"));
    // A second unknown name shows that the earlier warning silences repeats of its own name and
    // nothing else.
    EXPECT_EQ(0, Menus_OpenByName(0, &uiInfoArray, "elsewhere"));
    EXPECT_EQ(1, prints.Count("Could not find menu 'elsewhere'"));
}

class UiItemScripts : public UiMenus {
protected:
    // Runs the onOpen script of a menu holding it.
    void RunOnOpen(const std::string &script)
    {
        // The menu is parsed but not registered: its event is run directly, so nothing is put on
        // the menu stack unless the script itself does so.
        MenuDef *menu = ParseOne("menuDef { name s onOpen { " + script + " } }");
        ASSERT_TRUE(menu);
        Menu_RunNamedEvent(0, &uiInfoArray, menu, "onOpen");
    }
};

TEST_F(UiItemScripts, ConditionsPickOneBranch)
{
    // The dvars start at 0 because DvarInt would give -1 for one that no branch ever created.
    SetDvar("br_if", "0");
    SetDvar("br_elseif", "0");
    SetDvar("br_else", "0");
    RunOnOpen("if (0) { setdvar br_if 1 } elseif (1) { setdvar br_elseif 1 } else { setdvar br_else 1 }");
    EXPECT_EQ(0, DvarInt("br_if"));
    EXPECT_EQ(1, DvarInt("br_elseif"));
    EXPECT_EQ(0, DvarInt("br_else"));

    // The condition is evaluated once: the second half of a split block follows the first.
    SetDvar("split_cond", "1");
    SetDvar("split_second", "0");
    // The inner if cuts the outer block into two segments that share one condition. The first half
    // sets split_cond to 0, which would stop the second half if the condition were tested again.
    RunOnOpen("if (dvarInt(\"split_cond\") == 1) { setdvar split_cond 0; if (1) { setdvar inner 1 } "
              "setdvar split_second 1 }");
    EXPECT_EQ(1, DvarInt("split_second"));
    SetDvar("split_second", "0");
    // Now split_cond is 0 from the run above, so the condition fails at the start. The first half
    // does not get to set it to 1, and split_second keeps its 0.
    RunOnOpen("if (dvarInt(\"split_cond\") == 1) { setdvar split_cond 1; if (1) { setdvar inner 1 } "
              "setdvar split_second 1 }");
    EXPECT_EQ(0, DvarInt("split_second")) << "neither half runs";
}

TEST_F(UiItemScripts, SixtyFifthConditionOverflows)
{
    std::string script;
    // Each if adds a condition of its own, and 64 fit. The remainder of i by 3 keeps the script to
    // three dvars, n0 to n2.
    for (int i = 0; i < 65; ++i)
        script += "if (1) { setdvar n" + std::to_string(i % 3) + " 1 } ";
    FilesPrintCapture prints;
    RunOnOpen(script);
    EXPECT_EQ(1, prints.Count("If..Else construct stack overflow.\n"));
}

int g_scriptHits;
void ScriptHit_f()
{
    ++g_scriptHits;
}

TEST_F(UiItemScripts, CommandsOnDvarsAndBits)
{
    // The record is a local variable that the command is registered with, so the command has to be
    // removed before this test returns.
    cmd_function_t record;
    Cmd_AddCommand("menu_script_hit", ScriptHit_f, &record);
    g_scriptHits = 0;
    // The value is slightly off on purpose: it must count as equal to 0.5 but not to 0.6, so a
    // single hit is expected from the two commands.
    SetDvar("float_test", "0.500001");
    RunOnOpen("execNowOnDvarFloatValue float_test 0.5 \"menu_script_hit\"; "
              "execNowOnDvarFloatValue float_test 0.6 \"menu_script_hit\"");
    EXPECT_EQ(1, g_scriptHits);
    RunOnOpen("execOnDvarFloatValue float_test 0.5 \"menu_script_hit\"");
    EXPECT_EQ(1, g_scriptHits) << "exec only queues the command";
    // The queued command runs only when the buffer is executed, which brings the count from 1 to
    // 2.
    Cbuf_Execute(0, 0);
    EXPECT_EQ(2, g_scriptHits);
    Cmd_RemoveCommand("menu_script_hit");

    // The start value 4 is bit 2. Position 70 is refused and changes nothing, while position 3
    // adds 8, which leaves 12.
    uiInfoArray.visibilityBits = 4;
    FilesPrintCapture prints;
    RunOnOpen("setUIVisibilityBit 70 1; setUIVisibilityBit 3 1");
    EXPECT_EQ(4u | 8u, uiInfoArray.visibilityBits);
    EXPECT_TRUE(prints.Saw("Trying to set a UI visibility bit at position 70 , but max allowed bits are 64"));

    SetDvar("menu_target", "second");
    Register(Parse("menuDef { name second }"));
    // The name is taken from the dvar when the script runs, so the menu to open need not be
    // written in the menu file.
    RunOnOpen("open dvarstring ( menu_target )");
    EXPECT_TRUE(Menus_IsInStack(&uiInfoArray, Menus_FindByName(&uiInfoArray, "second")));
}

// "ingameopen" and "ingameclose" open and close (with transitions) only while the local client is
// in a game.
TEST_F(UiItemScripts, InGameOpenAndCloseActOnlyInAGame)
{
    ClientHarness harness;
    harness.AllocateLocalClients();
    Register(Parse("menuDef { name target } menuDef { name shut }"));
    UiContext *dc = &uiInfoArray;
    MenuDef *target = Menus_FindByName(dc, "target");
    MenuDef *shut = Menus_FindByName(dc, "shut");
    ASSERT_TRUE(target && shut);
    // Loading is not yet a game: the two commands must do nothing in that state and act in the
    // active one.
    for (const connstate_t state : {CA_LOADING, CA_ACTIVE}) {
        harness.ActivateLocalClient(0, state);
        // Each round starts with "shut" open and "target" closed, so both commands have something
        // to change whatever the round before left behind.
        Menus_OpenByNameImmediate(0, dc, "shut");
        Menus_CloseByName(0, dc, "target");
        // The counter is zeroed after this set-up, so it shows only what the script itself starts.
        dc->menuTransitions = 0;
        RunOnOpen("ingameopen target; ingameclose shut");
        const bool inGame = state == CA_ACTIVE;
        EXPECT_EQ(inGame, Menus_IsInStack(dc, target)) << state;
        EXPECT_EQ(!inGame, Menus_IsInStack(dc, shut)) << state;
        EXPECT_EQ(inGame ? 1 : 0, dc->menuTransitions) << state;
    }
    Menus_CloseAll(0, dc);
}

// A key handler of an item runs only while the item is shown, its 'visible when' included.
TEST_F(UiItemScripts, KeyHandlersOfHiddenItemsDoNotRun)
{
    // The item's visibility hangs on rk_show, and its handler for key 65 leaves its mark in
    // rk_ran.
    Register(Parse("menuDef { name keys rect 0 0 100 100 itemDef { name k type 9 decoration visible when "
                   "( dvarInt( \"rk_show\" ) ) rect 0 0 10 10 execKeyInt 65 { setdvar rk_ran 1 } } }"));
    UiContext *dc = &uiInfoArray;
    ASSERT_EQ(1, Menus_OpenByNameImmediate(0, dc, "keys"));
    MenuDef *menu = Menus_FindByName(dc, "keys");
    for (const int shown : {0, 1}) {
        SetDvar("rk_show", shown ? "1" : "0");
        SetDvar("rk_ran", "0");
        // The return value tells whether a handler ran, and the dvar confirms that its script
        // really took effect.
        EXPECT_EQ(shown, Menu_RunExecKey(dc, menu, 0, 65)) << shown;
        EXPECT_EQ(shown, DvarInt("rk_ran")) << shown;
    }
    Menus_CloseAll(0, dc);
}

// The text the scripts queued for local client 0.
std::string QueuedCommandText()
{
    // The length comes from the buffer's own size field, so an empty queue gives an empty string
    // whatever bytes are left in the data.
    const CmdText &text = cmd_textArray[0];
    return std::string(reinterpret_cast<const char *>(text.data), static_cast<size_t>(text.cmdsize));
}

TEST_F(UiItemScripts, ScriptMenuResponsesNameTheServersScriptMenuSlot)
{
    // The queue is emptied first, and again after each case, because the checks compare its whole
    // content.
    Cbuf_Init();
    ClientHarness harness;
    harness.AllocateLocalClients();
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_TRUE(cl);
    cl->serverId = 77;
    CL_ClearConfigStrings();
    // Script menu names start at config string 2058, so this fills slot 2. The menu
    // "class_splitscreen" still matches "Class": neither case nor that suffix counts.
    CL_StoreConfigString(2058 + 2, "Class");
    uiInfoArray.scriptPopupFlag = 1; // as the UI start-up leaves it
    // A queued response holds the server id, the menu's slot and the answer. The slot is -1 for a
    // menu the server did not list, and the form that tests a dvar sends -1 as well. An answer
    // that contains a semicolon queues nothing.
    const struct {
        const char *menu, *script, *queued;
    } cases[] = {
        {"class_splitscreen", "scriptmenuresponse allies", "cmd mr 77 2 allies\n"},
        {"other", "scriptmenuresponse axis", "cmd mr 77 -1 axis\n"},
        {"class", "scriptmenuresponse \"a;quit\"", ""},
        {"class_splitscreen", "scriptMenuRespondOnDvarStringValue mr_test on go", "cmd mr 77 -1 go\n"},
    };
    SetDvar("mr_test", "on");
    for (const auto &c : cases) {
        MenuDef *menu = ParseOne(std::string("menuDef { name ") + c.menu + " onOpen { " + c.script + " } }");
        ASSERT_TRUE(menu);
        Menu_RunNamedEvent(0, &uiInfoArray, menu, "onOpen");
        EXPECT_EQ(c.queued, QueuedCommandText()) << c.menu << ": " << c.script;
        Cbuf_Init();
    }
    // While a script popup closes, its responses are not sent.
    uiInfoArray.scriptPopupFlag = 0;
    RunOnOpen("scriptmenuresponse allies");
    EXPECT_EQ("", QueuedCommandText());
    uiInfoArray.scriptPopupFlag = 1;
    CL_ClearConfigStrings();
    Cbuf_Init();
}

// A menu whose onOpen opens itself ten times stays within the nesting limit yet fans out to
// 10^8 scripts: one event runs a bounded number of them and says so once.
TEST_F(UiItemScripts, AnEventThatFansOutStopsAtItsBudget)
{
    std::string opens;
    for (int i = 0; i < 10; ++i)
        opens += "open fan; ";
    Register(Parse("menuDef { name fan onOpen { " + opens + "} }"));
    MenuDef *fan = Menus_FindByName(&uiInfoArray, "fan");
    ASSERT_TRUE(fan);
    FilesPrintCapture prints;
    // All the nested opens draw on the budget of this one outer event. That is why each message
    // appears once although a great many scripts are refused.
    Menus_Open(0, &uiInfoArray, fan);
    EXPECT_EQ(1, prints.Count("Menu event ran more than 4096 scripts, not running the rest: open fan ; "));
    EXPECT_EQ(1, prints.Count("Menu scripts nested too deeply")) << "each refusal once an event";
    // The next event has a budget of its own.
    prints.Clear();
    Menu_RunNamedEvent(0, &uiInfoArray, fan, "onOpen");
    EXPECT_TRUE(prints.Saw("Menu event ran more than 4096 scripts"));
    Menus_CloseAll(0, &uiInfoArray);
}

TEST_F(UiItemScripts, ShowMatchesNamesAndGroupPrefixes)
{
    // The first item matches by its name and the second by its group "buttons" alone. None is
    // written as visible, so a set flag can only come from the show command.
    MenuDef *menu = ParseOne("menuDef { name m itemDef { name button1 } itemDef { name other group buttons } "
                             "itemDef { name label } onOpen { show \"button*\" } }");
    ASSERT_TRUE(menu);
    Menu_RunNamedEvent(0, &uiInfoArray, menu, "onOpen");
    EXPECT_TRUE(Window_GetDynamicFlags(0, &menu->items[0]->window) & WF_VISIBLE);
    EXPECT_TRUE(Window_GetDynamicFlags(0, &menu->items[1]->window) & WF_VISIBLE);
    EXPECT_FALSE(Window_GetDynamicFlags(0, &menu->items[2]->window) & WF_VISIBLE);
}

TEST_F(UiItemScripts, DvarFromATableLookup)
{
    CsvStringTable table("mp/script_table.csv", "a,1,x\nb,2,y\n3,q,z");
    SetDvar("st_table", "mp/script_table.csv");
    SetDvar("st_num", "1");
    SetDvar("st_key", "b");
    // A null in printed means that the case expects no particular message.
    struct Case {
        const char *lookup;
        const char *expected;
        const char *printed;
    };
    // The arguments are table, column to search, text to find and column to return. Searching
    // column 0 for "B" finds row b, whose column 2 is y. In the nested case "z" in column 2 leads
    // to 3, and 3 in column 0 leads to q. A text that is not found gives an empty string, while
    // the unsupported '*' leaves the dvar untouched.
    const Case cases[] = {
        {"\"mp/script_table.csv\", 0, \"B\", 2", "y", nullptr},
        {"dvarString(st_table), 0, dvarString(st_key), 1", "2", nullptr},
        {"\"mp/script_table.csv\", 1, dvarInt(st_num + 1), 0", "b", nullptr},
        {"\"mp/script_table.csv\", 0, \"a\", (1 + 1)", "x", nullptr},
        {"\"mp/script_table.csv\", 0, tableLookup(\"mp/script_table.csv\", 2, \"z\", 0), 1", "q", nullptr},
        {"\"mp/script_table.csv\", 0, \"nothing\", 1", "", nullptr},
        {"\"mp/script_table.csv\", 0, \"a\", (2 * 1)", "unset", "Script_OpParse cannot handle a '*'.\n"},
    };
    for (const Case &c : cases) {
        SetDvar("st_out", "unset");
        // The second command shows that the script is read on from the right place even when the
        // lookup fails.
        SetDvar("st_after", "0");
        FilesPrintCapture prints;
        RunOnOpen(std::string("setDvarStringUsingTable st_out (tablelookup(") + c.lookup + ")); setdvar st_after 1");
        const dvar_t *out = Dvar_FindByName("st_out");
        ASSERT_TRUE(out);
        EXPECT_STREQ(c.expected, Dvar_GetString(out)) << c.lookup;
        EXPECT_EQ(1, DvarInt("st_after")) << c.lookup << ": the next command still runs";
        if (c.printed) {
            EXPECT_EQ(1, prints.Count(c.printed)) << c.lookup << "\n" << prints.Text();
        }
    }
}

TEST_F(UiItemScripts, CommandTextKeepsAQuotedSemicolon)
{
    const char *cursor = "\"say a; b\"; next";
    char text[64];
    ASSERT_TRUE(Script_ReadCommandText(&cursor, text, sizeof(text)));
    // Each token is written with a space before it and loses its quotes. The semicolon inside the
    // quotes stays part of the text; the one outside ends the command and is still copied.
    EXPECT_STREQ(" say a; b ;", text);
    // The cursor stops right behind the ending semicolon, ready for the next command.
    EXPECT_STREQ(" next", cursor);
}

TEST_F(UiMenus, FastFileMenusAreCheckedAtRegistration)
{
    MenuDef *menu = ParseOne("menuDef { name checked visible when ( 1 ) }");
    ASSERT_TRUE(menu);
    ASSERT_GT(menu->visibleExp.numEntries, 0);
    MenuDef *menus[] = {menu};
    // The list is put together by hand around a parsed menu, so that its records can be changed
    // before Menus_AddList sees them.
    MenuList list{"ff", 1, menus};
    ExpressionEntry *entries = menu->visibleExp.entries;
    const int count = menu->visibleExp.numEntries;

    struct Case {
        const char *what;
        // Each function spoils the stored expression in one way: no end entry, an operator number
        // far out of range, or an entry type that must not come from stored data.
        void (*damage)(ExpressionEntry *entries, int count);
    } const cases[] = {
        {"no end", [](ExpressionEntry *e, int n) { e[n - 1].type = EET_OPERAND; }},
        {"op out of range", [](ExpressionEntry *e, int) { e[0] = {EET_OPERATOR, {}}; e[0].data.op = 100000; }},
        {"a handler address", [](ExpressionEntry *e, int) { e[0].type = EET_RESOLVED; }},
    };
    for (const Case &c : cases) {
        // The entries are copied aside and put back after each case, so a refusal comes from that
        // case's damage alone. The check on count keeps the copy within its eight places.
        ExpressionEntry saved[8];
        ASSERT_LE(count, 8);
        std::copy(entries, entries + count, saved);
        c.damage(entries, count);
        FilesPrintCapture prints;
        Menus_AddList(0, &uiInfoArray, &list, 0);
        EXPECT_EQ(0, uiInfoArray.menuCount) << c.what;
        EXPECT_TRUE(prints.Saw("Refusing menu 'checked'")) << c.what;
        std::copy(saved, saved + count, entries);
    }
    // With the entries restored, the same list is accepted, which shows that the refusals came
    // from the damage.
    Menus_AddList(0, &uiInfoArray, &list, 0);
    EXPECT_EQ(1, uiInfoArray.menuCount);
}

// The stored run-time flags of a fast-file window keep only run-time bits: opening or focusing
// such a menu adds flags to them.
TEST_F(UiMenus, FastFileWindowsWithStrayDynamicFlagsAreRefused)
{
    MenuDef *menu = ParseOne("menuDef { name checked itemDef { name a } }");
    ASSERT_TRUE(menu);
    ASSERT_EQ(1, menu->itemCount);
    MenuDef *menus[] = {menu};
    MenuList list{"ff", 1, menus};
    // The menu's own window and its item's window are tried in turn, since a stray flag in either
    // must refuse the whole menu.
    windowDef *windows[] = {&menu->window, &menu->items[0]->window};
    for (windowDef *window : windows) {
        window->dynamicFlags[0] = 0x80000000u | WF_VISIBLE;
        FilesPrintCapture prints;
        Menus_AddList(0, &uiInfoArray, &list, 0);
        EXPECT_EQ(0, uiInfoArray.menuCount);
        EXPECT_TRUE(prints.Saw("Refusing menu 'checked'"));
        // Reset so that the next round has one faulty window and the final registration has none.
        window->dynamicFlags[0] = 0;
    }
    Menus_AddList(0, &uiInfoArray, &list, 0);
    ASSERT_EQ(1, uiInfoArray.menuCount);
    EXPECT_EQ(1, Menus_OpenByName(0, &uiInfoArray, "checked"));
}

class UiMenuFiles : public UiMenus {
protected:
    void SetUp() override
    {
        UiMenus::SetUp();
        FilesTestFsOptions options;
        options.clearHunk = false;
        options.looseFiles = true;
        m_fs.Prepare(options);
        // The folder is filled between Prepare and Start, so the fixture's files are already there
        // when the file system comes up.
        MenuFixture_WriteGameFolder(m_fs);
        m_fs.Start();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the file system stops before the menu
        // environment goes.
        m_fs.Stop();
        UiMenus::TearDown();
    }
    FilesTestFileSystem m_fs;
};

TEST_F(UiMenuFiles, ListLoadsRegistersAndOpens)
{
    SetDvar("menu_fixture_opened", "0");
    MenuList *list = UI_LoadMenuList("ui/fixture.txt", 0);
    ASSERT_TRUE(list);
    ASSERT_EQ(2, list->menuCount);
    Menus_AddList(0, &uiInfoArray, list, 1);
    EXPECT_EQ(2, uiInfoArray.menuCount);
    ASSERT_EQ(1, Menus_OpenByName(0, &uiInfoArray, "main"));
    EXPECT_EQ(1, DvarInt("menu_fixture_opened"));
    // A single open by name leaves two menus on the stack, "second" on top of "main".
    ASSERT_EQ(2, uiInfoArray.openMenuCount);
    EXPECT_STREQ("main", uiInfoArray.menuStack[0].menu->window.name) << "priority 2 opens below priority 1";
    EXPECT_STREQ("second", uiInfoArray.menuStack[1].menu->window.name);
    EXPECT_TRUE(UI_IsMenuOpenAndVisible(0, "Second"));
    // An invalid local client number gives false even though the menu is open.
    EXPECT_FALSE(UI_IsMenuOpenAndVisible(-1, "second"));
    ItemDef *title = uiInfoArray.menuStack[0].menu->items[0];
    EXPECT_STREQ("MENU_TITLE", Item_GetTextDef(title)->text);
}

TEST_F(UiMenuFiles, OversizedListIsADropError)
{
    // The file has exactly 32768 bytes. The limit itself is refused, so the largest file that
    // loads is one byte smaller.
    m_fs.Write("main_shared/ui/huge.txt", std::string(32768, ' '));
    FilesPrintCapture prints;
    EXPECT_TRUE(FilesRaises([] { UI_LoadMenuList("ui/huge.txt", 0); }));
    EXPECT_TRUE(prints.Saw("menu file too large: ui/huge.txt is 32768, max allowed is 32768")) << prints.Text();
    EXPECT_TRUE(UI_LoadMenuList("ui/fixture.txt", 0)) << "the next load works";
}

} // namespace

namespace {

// The results fit random15 * rows / 32768 rounded down: 16384 * 10 / 32768 = 5 and 32767 * 10 /
// 32768 = 9. Dividing by 32767 would give row 10, one past the end. With no rows the answer is 0,
// which is not a row of the table, so a caller has to handle an empty table itself.
TEST(UiStringTableEntry, RowStaysBelowTheRowCount)
{
    struct Case {
        int random15;
        int rows;
        int row;
    } const cases[] = {{0, 10, 0}, {32767, 10, 9}, {16384, 10, 5}, {32767, 1, 0}, {32767, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(c.row, UI_PickStringTableRow(c.random15, c.rows)) << c.random15 << " of " << c.rows;
}

} // namespace
