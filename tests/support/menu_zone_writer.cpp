/*
 * Builds menu assets as a fixed-size root record plus a callback that streams whatever the
 * record's inline pointers stand for. An inline pointer only says that its data follows, so the
 * callbacks must write in the order of the pointers, and write nothing for a pointer left unset. A
 * menu list nests its menus by writing each one as a reference to an asset of its own.
 */
#include "support/menu_zone_writer.h"

#include "support/zone_asset_writer.h"

namespace {

enum : int {
    TYPE_MENULIST = 22,
    TYPE_MENU = 23,
    MENU_BYTES = 400,
    HANDLER_SET_BYTES = 12,
    HANDLER_BYTES = 44,
};

} // namespace

ZoneAsset ZoneAsset_ScriptedMenu(const ZoneScriptedMenu &menu)
{
    ZoneRecord record(MENU_BYTES);
    record.U32(0, ZONE_PTR_INLINE);                              // window.name
    record.U32(180, static_cast<uint32_t>(-1));                  // cursorItem
    record.U32(188, static_cast<uint32_t>(menu.priority));       // priority
    record.U32(304, 0xFFFFFFFFu).U32(308, 0xFFFFFFFFu);          // hideBits
    // This condition and the early return in the callback must agree, or the stream would hold
    // data without a pointer or a pointer without data.
    if (!menu.onOpen.empty())
        record.U32(268, ZONE_PTR_INLINE); // onEvent
    // The menu is captured by value because the callback can run after the caller's object is
    // gone.
    return {TYPE_MENU, record.Bytes(), [menu](ZoneStreamBuilder &b) {
                b.String(menu.name.c_str());
                if (menu.onOpen.empty())
                    return;
                // The name has any length, so alignment is restored before the next record.
                b.Align(3);
                // Its two pointers announce the event name and then the handler, which is why
                // "onOpen" is written before the 44-byte handler record. The handler's pointer at
                // 28 announces the script text in turn.
                b.Write(ZoneRecord(HANDLER_SET_BYTES).U32(0, ZONE_PTR_INLINE).U32(4, ZONE_PTR_INLINE).Bytes().data(),
                        HANDLER_SET_BYTES);
                b.String("onOpen");
                b.Align(3);
                b.Write(ZoneRecord(HANDLER_BYTES).U32(28, ZONE_PTR_INLINE).Bytes().data(), HANDLER_BYTES);
                b.String(menu.onOpen.c_str());
            }};
}

ZoneAsset ZoneAsset_MenuList(const std::string &name, const std::vector<ZoneScriptedMenu> &menus)
{
    ZoneRecord record(12);
    record.U32(0, ZONE_PTR_INLINE).U32(4, static_cast<uint32_t>(menus.size()));
    if (!menus.empty())
        record.U32(8, ZONE_PTR_INLINE);
    return {TYPE_MENULIST, record.Bytes(), [name, menus](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                if (menus.empty())
                    return;
                b.Align(3);
                // The whole pointer array precedes the first menu: two menus give two markers,
                // then the first menu's data, then the second's.
                for (size_t i = 0; i < menus.size(); ++i)
                    b.U32(ZONE_PTR_INLINE);
                for (const ZoneScriptedMenu &menu : menus)
                    ZoneStream_WriteRef(b, ZoneAsset_ScriptedMenu(menu));
            }};
}

ZoneAsset ZoneAsset_FixtureMenuList()
{
    // The second menu has no onClose here, unlike its text counterpart, since ZoneScriptedMenu
    // carries only an onOpen script.
    return ZoneAsset_MenuList("ui/fixture.txt", {{"main", 2, "setdvar menu_fixture_opened 1 ; open second "},
                                                 {"second", 1, ""}});
}
