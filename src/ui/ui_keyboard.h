#pragma once
// The on-screen keyboard: "ui_keyboard_new" opens the keyboard menu with a title, a starting text
// and a length limit chosen by the keyboard type; the menu edits "ui_keyboard_dvar_edit"; on
// completion the text is checked and handed to the owner of the type. Also the e-mail entry and
// its validation. Main thread only (command buffer).

enum : int {
    KEYBOARD_TYPE_NONE = 0,
    KEYBOARD_TYPE_MIN = 1,
    KEYBOARD_TYPE_MAX = 17,
    KEYBOARD_TEXT_SIZE = 1024,
    KEYBOARD_EMAIL_SIZE = 64,
};

struct UiKeyboard {
    int keyboardType;
    bool keyboardActive;
    int maxLength;
    int textLength;
    bool error;
    char lastEmail[KEYBOARD_EMAIL_SIZE + 1];
};
extern UiKeyboard uiKeyboard;

// The keyboard commands and "ui_email_address", registered with the client's own commands (they
// exist in the dedicated server too); removing them also closes the keyboard.
void UI_Keyboard_AddCommands();
void UI_Keyboard_RemoveCommands();
// Closes an open keyboard and forgets its state (the menus' shutdown; the commands stay).
void UI_Keyboard_Close();

// The address rules of the e-mail entry (bytes of 128 and above count as control characters).
bool UI_IsValidEmailAddress(const char *address);
