#pragma once
// The theater's menus the film code opens, loaded into the local client's UI context for the
// scope's life: a test reads which of them is open.
#include "support/menu_fixtures.h"
#include "ui/ui_active.h"
#include "ui/ui_menus.h"

class DemoTheaterMenus {
public:
    DemoTheaterMenus()
    {
        m_env.SetUp();
        Menus_AddList(0, &uiInfoArray,
                      m_env.Parse("menuDef { name \"demo_save_clip\" }\n"
                                  "menuDef { name \"demo_save_screenshot\" }\n"
                                  "menuDef { name \"demo_error\" }\n"
                                  "menuDef { name \"demo_manage_segments\" }\n"
                                  "menuDef { name \"demo_dollycam_marker_options\" }\n"),
                      0);
    }
    ~DemoTheaterMenus() { m_env.TearDown(); }
    DemoTheaterMenus(const DemoTheaterMenus &) = delete;
    DemoTheaterMenus &operator=(const DemoTheaterMenus &) = delete;
    static bool IsOpen(const char *name) { return UI_IsMenuOpenAndVisible(0, name); }

private:
    MenuTestEnv m_env;
};
