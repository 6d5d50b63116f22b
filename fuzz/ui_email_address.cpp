// An e-mail address typed into the keyboard's entry, checked by the validation command that the
// entry's menu runs: accepted addresses become the last accepted one.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "ui/ui_keyboard.h"

// Each input, cut at its first zero byte, goes into the address dvar and is judged twice: by the
// menu's command and by a direct call to the validator. The process traps if the dvar is missing,
// if the two verdicts differ or if the accepted text is not the stored one.
void Fuzz_Init()
{
    UI_Keyboard_AddCommands();
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    const std::string address(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
    const dvar_t *email = Dvar_FindByName("ui_email_address");
    if (!email)
        __builtin_trap();
    Dvar_SetString(email, address.c_str());
    const std::string stored = Dvar_GetString(email);
    // Cleared first, so an address left by an earlier input cannot pass for acceptance.
    uiKeyboard.lastEmail[0] = 0;
    Cmd_ExecuteLineNoItem(0, 0, "ui_keyboard_checkvalidemail");
    const bool valid = UI_IsValidEmailAddress(stored.c_str());
    const bool accepted = uiKeyboard.lastEmail[0] != 0;
    // The whole of lastEmail is compared, so a shortened copy also traps.
    if (valid != accepted || (accepted && stored.compare(0, KEYBOARD_EMAIL_SIZE, uiKeyboard.lastEmail) != 0))
        __builtin_trap();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (const char *address : {"user@example.com", "\"quoted \\\" local\"@example.com", "a.\"b\".c@d.e.",
                                "user@example..com", "user.@example.com", "\"open@example.com"})
        seeds.push_back(Fuzz_Bytes(address));
    return seeds;
}
