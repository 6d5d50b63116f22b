/*
 * Runs the on-screen text keyboard through console commands and checks what was typed. Opening a
 * keyboard records its type and limit in uiKeyboard, writes the title and starting text into
 * dvars, and shows the popup menu. Completing reads the edit dvar back, applies the checks that
 * the type calls for, and passes demo names and clan tags on. Completing, cancelling and replacing
 * a keyboard share one close step, which needs the type still set. The email check works apart
 * from this, on the stored address dvar.
 */
#include "ui/ui_keyboard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "additions/cl_profanity.h"
#include "ddl/livestats_storage.h"
#include "demo/demo_commands.h"
#include "live/live_eventlog.h"
#include "live/live_win.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "ui/ui_active.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

UiKeyboard uiKeyboard;

namespace {

enum : int {
    KB_DEMO = 1,
    KB_EMAIL = 2,
    KB_CUSTOM_CLASS = 3,
    KB_TEAM_NAME = 4,
    KB_TWITCH_USER = 5,
    KB_TWITCH_PASSWORD = 6,
    KB_CLAN_TAG = 14,
    KB_TWITTER_USER = 15,
    KB_TWITTER_PASSWORD = 16,
    KB_CLASS_SET = 17,
};

// The fixed keyboards: title reference and length limit (types without a row take theirs from
// the command).
struct FixedKeyboard {
    int type;
    const char *title;
    int maxLength;
};
const FixedKeyboard kFixedKeyboards[] = {
    {KB_EMAIL, "MENU_EMAIL_KEYBOARD_TITLE_CAPS", KEYBOARD_EMAIL_SIZE},
    {KB_CUSTOM_CLASS, "MENU_CUSTOMCLASS_KEYBOARD", 16},
    {KB_TEAM_NAME, "MENU_ENTER_TEAM_NAME", 16},
    {KB_TWITCH_USER, "MENU_TWITCH_USERNAME", 25},
    {KB_TWITCH_PASSWORD, "MENU_TWITCH_PASSWORD", 40},
    {KB_CLAN_TAG, "MENU_CLAN_NAME", 5},
    {KB_TWITTER_USER, "MENU_TWITTER_USERNAME", 128},
    {KB_TWITTER_PASSWORD, "MENU_TWITTER_PASSWORD", 128},
    {KB_CLASS_SET, "MENU_CLASS_SET_KEYBOARD", 16},
};

const char kUsage[] = "Usage: ui_keyboard_new <type>\n OR \n ui_keyboard_new <type> <title> <defaultString> <size>\n OR "
                      "\n type specific\n";

cmd_function_t s_newCmd;
cmd_function_t s_completeCmd;
cmd_function_t s_cancelCmd;
cmd_function_t s_emailEntryCmd;
cmd_function_t s_checkEmailCmd;

// Looked up by name at each use; callers handle null, which they get until the dvar is registered.
const dvar_t *EmailDvar()
{
    return Dvar_FindByName("ui_email_address");
}

// Does nothing when the dvar does not exist, so a missing dvar is never created here.
void SetDvarText(const char *name, const char *text)
{
    if (Dvar_FindByName(name))
        Dvar_SetFromStringByName(name, text);
}

bool IsPasswordType(int type)
{
    return type == KB_TWITCH_PASSWORD || type == KB_TWITTER_PASSWORD;
}

void Close()
{
    // A password stays in the edit dvar only while its keyboard is open.
    if (IsPasswordType(uiKeyboard.keyboardType))
        SetDvarText("ui_keyboard_dvar_edit", "");
    // Reset only after the password test above, which needs the old type.
    uiKeyboard.keyboardType = KEYBOARD_TYPE_NONE;
    uiKeyboard.keyboardActive = false;
}

// Leaves room for the terminator in a KEYBOARD_TEXT_SIZE buffer. Text that is not a number gives
// 0, as does "-5".
int ClampLength(const char *text)
{
    const int length = std::atoi(text);
    return length < 0 ? 0 : (length > KEYBOARD_TEXT_SIZE - 1 ? KEYBOARD_TEXT_SIZE - 1 : length);
}

// The old keyboard must be closed before the new text is written: closing a password keyboard
// empties the same edit dvar.
void Open(int type, const char *title, const char *text, int maxLength)
{
    // A second keyboard replaces the open one.
    if (uiKeyboard.keyboardType != KEYBOARD_TYPE_NONE)
        Close();
    uiKeyboard.keyboardType = type;
    uiKeyboard.keyboardActive = true;
    uiKeyboard.maxLength = maxLength;
    uiKeyboard.error = false;
    uiKeyboard.textLength = static_cast<int>(std::strlen(text));
    SetDvarText("ui_keyboardtitle", title);
    SetDvarText("ui_keyboard_dvar_edit", text);
    UI_OpenMenu(0, "popmenu_ui_keyboard_text");
}

void Keyboard_New_f()
{
    const int args = Cmd_Argc() - 1;
    if (args != 1 && args != 4 && args != 5) {
        Com_Printf(CON_CHANNEL_SYSTEM, "%s", kUsage);
        return;
    }
    const int type = std::atoi(Cmd_Argv(1));
    if (type < KEYBOARD_TYPE_MIN || type > KEYBOARD_TYPE_MAX) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Unsupported keyboard type %d.\n", type);
        return;
    }
    // The theater's names: its pending request gives the title, the text and the limit.
    if (type == KB_DEMO) {
        Open(type, Demo_GetKeyboardTitle(), Demo_GetKeyboardDefaultText(), Demo_GetKeyboardMaxLength());
        return;
    }
    // A type with a row ignores any title, text and size given in the command: "ui_keyboard_new
    // 14" opens with an empty text and a limit of 5. Only the email keyboard starts from a stored
    // value.
    for (const FixedKeyboard &fixed : kFixedKeyboards) {
        if (fixed.type != type)
            continue;
        const dvar_t *email = EmailDvar();
        // The online clan service reports an empty clan name in this program.
        const char *text = type == KB_EMAIL && email ? Dvar_GetString(email) : "";
        Open(type, UI_TranslateString(fixed.title), text, fixed.maxLength);
        return;
    }
    const char *text = Cmd_Argv(3);
    // Types 9 to 12 take "n/a" for no starting text.
    if (type >= 9 && type <= 12 && !I_stricmp(text, "n/a"))
        text = "";
    Open(type, Cmd_Argv(2), text, ClampLength(Cmd_Argv(4)));
}

// Separate from the profanity list below: type 9 skips only this check, KB_TWITCH_USER skips only
// the other, and both password types skip the two.
bool SkipsCharacterCheck(int type)
{
    return type == KB_TWITCH_PASSWORD || type == 9 || type == KB_TWITTER_USER || type == KB_TWITTER_PASSWORD;
}

bool SkipsProfanityCheck(int type)
{
    return type == KB_CUSTOM_CLASS || type == KB_TWITCH_USER || type == KB_TWITCH_PASSWORD ||
           type == KB_TWITTER_USER || type == KB_TWITTER_PASSWORD || type == KB_CLASS_SET;
}

// A reserved tag needs user tier 1 or 2; otherwise the error is set and the tag is not stored.
void SetClanTag(int controller, const char *tag)
{
    if (UI_IsReservedClanTag(tag)) {
        const int tier = LiveWin_GetUserTier(controller);
        if (tier != 1 && tier != 2) {
            Com_SetErrorMessage("MP_VRNNOTALLOWED");
            return;
        }
    }
    LiveStats_SetClanTagText(controller, tag);
    UI_RefreshStatsClanTag(controller, LiveZuvan_GetClanName(controller));
}

void Keyboard_Complete_f()
{
    const int type = uiKeyboard.keyboardType;
    // Completing closes the keyboard, so a repeated command stops here.
    if (type == KEYBOARD_TYPE_NONE)
        return;
    // A copy of the edit dvar, cut to the buffer size if longer.
    char text[KEYBOARD_TEXT_SIZE];
    const dvar_t *edit = Dvar_FindByName("ui_keyboard_dvar_edit");
    I_strlcpy(text, edit ? Dvar_GetString(edit) : "", sizeof(text));
    const char *error = nullptr;
    const int controller = Com_LocalClient_GetControllerIndex(0);
    // Empty text passes both checks. The profanity check runs only if this one found nothing, so
    // the first error is the one reported.
    if (!SkipsCharacterCheck(type) && text[0] && !UI_IsValidText(text))
        error = "MENU_INVALIDCHARS";
    if (!error && CL_ProfanityCheckEnabled() && !SkipsProfanityCheck(type) && text[0] &&
        CL_CheckProfanity(controller, text))
        error = "MENU_OFFENSIVETEXT";
    if (type == KB_DEMO)
        Demo_KeyboardComplete(0, text, error != nullptr, error); // the theater shows its own errors
    else if (error)
        Com_SetErrorMessage(error);
    else if (type == KB_CLAN_TAG)
        SetClanTag(controller, text);
    // Rejected text closes the keyboard too.
    Close();
}

void Keyboard_Cancel_f()
{
    Close();
}

void Keyboard_EmailEntry_f()
{
    char text[32];
    // The line ends here: text queued after it would join it as arguments.
    std::snprintf(text, sizeof(text), "ui_keyboard_new %d\n", KB_EMAIL);
    Cbuf_AddText(0, text);
}

void Keyboard_CheckValidEmail_f()
{
    const dvar_t *email = EmailDvar();
    const char *address = email ? Dvar_GetString(email) : "";
    if (!UI_IsValidEmailAddress(address)) {
        UI_OpenMenu(0, "email_rejected");
        return;
    }
    UI_OpenMenu(0, "email_accepted");
    // An address equal to the last one recorded still opens the accepted menu but records no
    // second event.
    if (!std::strncmp(address, uiKeyboard.lastEmail, KEYBOARD_EMAIL_SIZE))
        return;
    I_strlcpy(uiKeyboard.lastEmail, address, sizeof(uiKeyboard.lastEmail));
    // The event is recorded while holding the network thread's lock.
    Sys_EnterCriticalSection(CRITSECT_NET_THREAD);
    nbRecordEvent(Com_LocalClient_GetControllerIndex(0), 5, "EMAIL:%s", uiKeyboard.lastEmail);
    Sys_LeaveCriticalSection(CRITSECT_NET_THREAD);
}

// The test for zero is needed because strchr also finds the string's terminator.
bool IsSpecial(signed char c)
{
    return c && std::strchr("()<>@,;:\\\"[]", c);
}

// Bytes from 0x80 up are negative as signed char, so the lower bound rejects them along with
// spaces and control characters. The dot is not special and passes.
bool IsAtomChar(signed char c)
{
    return c > 32 && c < 127 && !IsSpecial(c);
}

bool IsQuotedChar(signed char c)
{
    return c >= 32 && c <= 126;
}

} // namespace

// Walks the part before "@" first, then the domain. "user@host" fails because its domain has no
// dot, while "\"a b\"@x.org" passes because quotes allow the space.
bool UI_IsValidEmailAddress(const char *address)
{
    if (!address || !*address)
        return false;
    const signed char *start = reinterpret_cast<const signed char *>(address);
    const signed char *p = start;
    signed char last = 0;
    while (*p != '@') {
        if (!*p)
            return false;
        if (*p == '"' && (p == start || p[-1] == '.' || p[-1] == '"')) {
            // An escaped character is stepped over, so \" does not end the quoted part. A missing
            // closing quote ends at the terminator, which IsQuotedChar rejects.
            for (++p; *p != '"'; ++p) {
                if (*p == '\\')
                    ++p;
                if (!IsQuotedChar(*p))
                    return false;
            }
            ++p;
            if (*p != '@' && *p != '.')
                return false;
            last = '"';
            continue;
        }
        if (!IsAtomChar(*p))
            return false;
        last = *p++;
    }
    if (p == start || last == '.')
        return false;
    ++p;
    if (!*p)
        return false;
    bool dot = false;
    for (const signed char *domain = p; *p; ++p) {
        // A second "@" is a special character and fails here.
        if (!IsAtomChar(*p))
            return false;
        if (*p == '.') {
            // The domain may not start with a dot or hold two in a row.
            if (p == domain || p[-1] == '.')
                return false;
            dot = true;
        }
    }
    return dot;
}

void UI_Keyboard_AddCommands()
{
    // An existing address dvar keeps its value.
    if (!EmailDvar())
        Dvar_RegisterString("ui_email_address", "", 0, "Email address");
    Cmd_AddCommand("ui_keyboard_new", Keyboard_New_f, &s_newCmd);
    Cmd_AddCommand("ui_keyboard_complete", Keyboard_Complete_f, &s_completeCmd);
    Cmd_AddCommand("ui_keyboard_cancel", Keyboard_Cancel_f, &s_cancelCmd);
    Cmd_AddCommand("ui_keyboard_emailentry", Keyboard_EmailEntry_f, &s_emailEntryCmd);
    Cmd_AddCommand("ui_keyboard_checkvalidemail", Keyboard_CheckValidEmail_f, &s_checkEmailCmd);
}

void UI_Keyboard_RemoveCommands()
{
    Cmd_RemoveCommand("ui_keyboard_new");
    Cmd_RemoveCommand("ui_keyboard_complete");
    Cmd_RemoveCommand("ui_keyboard_cancel");
    Cmd_RemoveCommand("ui_keyboard_emailentry");
    Cmd_RemoveCommand("ui_keyboard_checkvalidemail");
    UI_Keyboard_Close();
}

// Close runs first because it needs the type to know whether to empty a password; the reset then
// also forgets lastEmail, which Close alone keeps.
void UI_Keyboard_Close()
{
    Close();
    uiKeyboard = UiKeyboard{};
}
