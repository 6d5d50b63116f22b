#pragma once
// The local client's key catchers and the UI's active menu as a test sets them, both given back
// when the scope ends.
#include <cstdint>

#include "client/client.h"
#include "ui/ui_menus.h"

class KeyCatcherScope {
public:
    explicit KeyCatcherScope(int localClientNum = 0)
        : m_state(CL_GetLocalClientState(localClientNum)), m_ui(UI_GetContext(localClientNum)),
          m_catchers(m_state->keyCatchers), m_menu(m_ui->activeMenu)
    {
    }
    ~KeyCatcherScope()
    {
        m_state->keyCatchers = m_catchers;
        m_ui->activeMenu = m_menu;
    }
    KeyCatcherScope(const KeyCatcherScope &) = delete;
    KeyCatcherScope &operator=(const KeyCatcherScope &) = delete;

    void Set(uint32_t catchers, uint32_t menu)
    {
        m_state->keyCatchers = catchers;
        m_ui->activeMenu = menu;
    }

private:
    LocalClientState *m_state;
    UiContext *m_ui;
    uint32_t m_catchers;
    uint32_t m_menu;
};
