/*
 * Keeps the key table of the local player: what each key is called, which keys are down and what
 * each key is bound to. A key has two binding slots holding indexes into kBindingCommands, plus a
 * free command text for commands that table does not know. Console commands such as bind, and the
 * lookups used for menus, reach this state through Key_GetKeyboardState, while names typed or
 * shown pass through Key_StringToKeynum and Key_KeynumToString. Key_Init has to run before named
 * keys can be parsed, since it fills the name tables and registers the commands; Key_Shutdown
 * removes the commands and frees the texts.
 */
#include "client/cl_keys.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/q_shared.h"
#include "win32/win_critsect_scope.h"
#include "win32/win_gamepad.h"
#include "client/cl_gamepad.h"
#include "qcommon/com_localclients.h"

namespace {

// Pairs a key number with a text. kNamedKeys uses it for the names typed in bind commands, kGlyphs
// for the button pictures shown on screen.
struct KeyName {
    int keynum;
    const char *name;
};

// The named keys; every name's display reference is "KEY_" and the name.
const KeyName kNamedKeys[] = {
    {1, "BUTTON_A"},        {2, "BUTTON_B"},         {3, "BUTTON_X"},          {4, "BUTTON_Y"},
    {5, "BUTTON_LSHLDR"},   {6, "BUTTON_RSHLDR"},    {9, "TAB"},               {13, "ENTER"},
    {14, "BUTTON_START"},   {15, "BUTTON_BACK"},     {16, "BUTTON_LSTICK"},    {17, "BUTTON_RSTICK"},
    {18, "BUTTON_LTRIG"},   {19, "BUTTON_RTRIG"},    {20, "DPAD_UP"},          {21, "DPAD_DOWN"},
    {22, "DPAD_LEFT"},      {23, "DPAD_RIGHT"},      {27, "ESCAPE"},           {28, "APAD_UP"},
    {29, "APAD_DOWN"},      {30, "APAD_LEFT"},       {31, "APAD_RIGHT"},       {32, "SPACE"},
    {59, "SEMICOLON"},      {127, "BACKSPACE"},      {150, "COMMAND"},         {151, "CAPSLOCK"},
    {153, "PAUSE"},         {154, "UPARROW"},        {155, "DOWNARROW"},       {156, "LEFTARROW"},
    {157, "RIGHTARROW"},    {158, "ALT"},            {159, "CTRL"},            {160, "SHIFT"},
    {161, "INS"},           {162, "DEL"},            {163, "PGDN"},            {164, "PGUP"},
    {165, "HOME"},          {166, "END"},            {182, "KP_HOME"},         {183, "KP_UPARROW"},
    {184, "KP_PGUP"},       {185, "KP_LEFTARROW"},   {186, "KP_5"},            {187, "KP_RIGHTARROW"},
    {188, "KP_END"},        {189, "KP_DOWNARROW"},   {190, "KP_PGDN"},         {191, "KP_ENTER"},
    {192, "KP_INS"},        {193, "KP_DEL"},         {194, "KP_SLASH"},        {195, "KP_MINUS"},
    {196, "KP_PLUS"},       {197, "KP_NUMLOCK"},     {198, "KP_STAR"},         {199, "KP_EQUALS"},
    {205, "MWHEELDOWN"},    {206, "MWHEELUP"},
};

// Keys 128..147: the extra characters of national keyboards, named by their Latin-1 codes.
const char *const kNationalKeys[20] = {"181", "191", "223", "224", "225", "228", "229",
                                       "230", "231", "232", "233", "236", "241", "242",
                                       "243", "246", "248", "249", "250", "252"};

// Keys in the display ranges that have no entry here fall back to their localized reference: key
// 203 is shown as KEY_MOUSE4, key 28 as KEY_APAD_UP.
const KeyName kGlyphs[] = {
    {1, "^BXENONButtonA^"},
    {2, "^BXENONButtonB^"},
    {3, "^BXENONButtonX^"},
    {4, "^BXENONButtonY^"},
    {5, "^BXENONButtonshoulderL^"},
    {6, "^BXENONButtonshoulderR^"},
    {14, "^BXENONButtonstart^"},
    {15, "^BXENONButtonback^"},
    {16, "^BXENONButtonStickAnimatedL^"},
    {17, "^BXENONButtonStickAnimatedR^"},
    {18, "^BXENONButtontrigL^"},
    {19, "^BXENONButtontrigR^"},
    {20, "^BXENONButtondpadU^"},
    {21, "^BXENONButtondpadD^"},
    {22, "^BXENONButtondpadL^"},
    {23, "^BXENONButtondpadR^"},
    {200, "^BmouseButtonLeft^"},
    {201, "^BmouseButtonRight^"},
    {202, "^BmouseButtonMiddle^"},
    {205, "^BmouseWheelDown^"},
    {206, "^BmouseWheelUp^"},
};

// Null means the key has no name; Key_StringToKeynum skips such entries and Key_KeynumToString
// prints the number instead. The tables hold bare pointers, so the texts behind them must have
// static lifetime.
const char *s_keynames[MAX_KEYS];
const char *s_keynamesLocalized[MAX_KEYS];
// Storage for the generated names (F1..F12, MOUSE1..5, AUX1..16 and their display references).
char s_generatedNames[MAX_KEYS][2][16];
// Shared result buffer of Key_KeynumToString with room for a form like "0x22" and its terminator.
// The next call may overwrite it, so a caller needing two names at once must copy the first.
char s_numberName[5];

void Key_SetName(int keynum, const char *name, const char *localized)
{
    s_keynames[keynum] = name;
    s_keynamesLocalized[keynum] = localized;
}

// Formats both texts into the key's own row of s_generatedNames, so the pointers stored by
// Key_SetName stay valid. For key 167, prefix F and n 1 this gives "F1" and "KEY_F1".
void Key_SetGeneratedName(int keynum, const char *prefix, int n)
{
    std::snprintf(s_generatedNames[keynum][0], sizeof(s_generatedNames[keynum][0]), "%s%d", prefix, n);
    std::snprintf(s_generatedNames[keynum][1], sizeof(s_generatedNames[keynum][1]), "KEY_%s%d", prefix, n);
    Key_SetName(keynum, s_generatedNames[keynum][0], s_generatedNames[keynum][1]);
}

// Linear search of the short glyph table; null tells the caller to go on to the localized name.
const char *Key_Glyph(int keynum)
{
    for (const KeyName &glyph : kGlyphs) {
        if (glyph.keynum == keynum)
            return glyph.name;
    }
    return nullptr;
}

// Accepts the lower-case digits that "%02x" prints in Key_KeynumToString; any other character
// counts as 0.
int Key_HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// Declared early because Key_Init calls it, while the command table it walks can only be built
// after the handlers below.
void Key_AddCommands();

} // namespace

// Clears the name tables first, then fills them by key range. Running it again is harmless for the
// commands, because CL_AddCommandOnce skips names that are already registered.
void Key_Init()
{
    // Static because s_keynamesLocalized keeps pointers into it. The longest names have 13
    // characters, so with "KEY_" and the terminator they need 18 of the 24 bytes.
    static char s_namedLocalized[sizeof(kNamedKeys) / sizeof(kNamedKeys[0])][24];
    for (int i = 0; i < MAX_KEYS; ++i)
        Key_SetName(i, nullptr, nullptr);
    int index = 0;
    for (const KeyName &key : kNamedKeys) {
        std::snprintf(s_namedLocalized[index], sizeof(s_namedLocalized[index]), "KEY_%s", key.name);
        Key_SetName(key.keynum, key.name, s_namedLocalized[index]);
        ++index;
    }
    // The display text is a blank, not null, so on screen these keys show as a blank instead of
    // falling through to the hexadecimal form.
    for (int i = 0; i < 20; ++i)
        Key_SetName(128 + i, kNationalKeys[i], " ");
    // F1 to F12 become keys 167 to 178, MOUSE1 to MOUSE5 keys 200 to 204 and AUX1 to AUX16 keys
    // 207 to 222. The wheel keys 205 and 206 between them come from kNamedKeys.
    for (int i = 0; i < 12; ++i)
        Key_SetGeneratedName(167 + i, "F", i + 1);
    for (int i = 0; i < 5; ++i)
        Key_SetGeneratedName(200 + i, "MOUSE", i + 1);
    for (int i = 0; i < 16; ++i)
        Key_SetGeneratedName(207 + i, "AUX", i + 1);
    Key_AddCommands();
}

// Tries the forms in order: a single character is its own code, then exactly four characters
// starting with 0x, then a case-insensitive search of the names. Null, empty and unknown texts
// give -1. A digit such as "5" is therefore the character key 53, never key number 5.
int Key_StringToKeynum(int, const char *text)
{
    if (!text || !text[0])
        return -1;
    // The cast keeps characters above 127 positive; a negative result could be taken for the -1 of
    // an unknown key.
    if (!text[1])
        return static_cast<unsigned char>(text[0]);
    // "0x22" gives 2 * 16 + 2 = 34, the double quote key. The tests run left to right, so a text
    // as short as "0x" stops at its terminator and nothing behind it is read.
    if (text[0] == '0' && text[1] == 'x' && text[2] && text[3] && !text[4])
        return Key_HexValue(text[2]) * 16 + Key_HexValue(text[3]);
    for (int i = 0; i < MAX_KEYS; ++i) {
        if (s_keynames[i] && !I_stricmp(text, s_keynames[i]))
            return i;
    }
    return -1;
}

bool Key_IsGamepadKey(int keynum)
{
    // Tested on the number as a signed byte, so 128..255 are never gamepad keys.
    const int k = static_cast<signed char>(keynum);
    return (k >= 1 && k <= 6) || (k >= 14 && k <= 25) || (k >= 28 && k <= 31);
}

// With display false the result is a text that bind can parse again; with display true it is a
// glyph or a localization reference for the screen. The result may point to s_numberName, so use
// or copy it before the next call.
const char *Key_KeynumToString(int, int keynum, bool display)
{
    if (keynum == -1)
        return "<KEY NOT FOUND>";
    if (keynum < 0 || keynum >= MAX_KEYS)
        return "<OUT OF RANGE>";
    // Printable characters stand for themselves in upper case, so key 97 gives "A"; bind
    // lower-cases it back to 97. Space (32) and backspace (127) lie outside the range and use
    // their names, and the double quote ends up as "0x22".
    if (keynum > 32 && keynum < 127 && keynum != '"') {
        // The semicolon is written out as SEMICOLON, which Key_StringToKeynum finds again as key
        // 59.
        if (keynum == ';' && !display)
            return s_keynames[keynum];
        s_numberName[0] = static_cast<char>(std::toupper(keynum));
        s_numberName[1] = 0;
        return s_numberName;
    }
    if (display) {
        // Keys 200 to 206 are the mouse buttons and the wheel, tested apart because
        // Key_IsGamepadKey rejects numbers from 128 to 255.
        if (Key_IsGamepadKey(keynum) || (keynum >= 200 && keynum <= 206)) {
            if (const char *glyph = Key_Glyph(keynum))
                return glyph;
        }
        if (s_keynamesLocalized[keynum])
            return s_keynamesLocalized[keynum];
    } else if (s_keynames[keynum]) {
        return s_keynames[keynum];
    }
    // Last resort for keys without a name. Key 24 counts as a gamepad key but has neither glyph
    // nor name, so it is shown as "0x18".
    std::snprintf(s_numberName, sizeof(s_numberName), "0x%02x", keynum);
    return s_numberName;
}

const char *Key_GetDisplayName(int localClientNum, int keynum, int flag)
{
    return Key_KeynumToString(localClientNum, keynum, flag != 0);
}

// A number outside the table counts as not down, so callers may pass an unchecked key.
bool Key_IsDown(int localClientNum, int keynum)
{
    if (keynum < 0 || keynum >= MAX_KEYS)
        return false;
    return Key_GetKeyboardState(localClientNum)->keys[keynum].down != 0;
}

// The test for a negative number keeps an unknown name from reaching the key table.
bool Key_IsDownByName(int localClientNum, const char *name)
{
    const int keynum = Key_StringToKeynum(localClientNum, name);
    return keynum >= 0 && Key_IsDown(localClientNum, keynum);
}

namespace {

// Binding numbers: 0 none, 1..104 press/release pairs, 105..125 single commands.
const char *const kBindingCommands[BIND_COUNT] = {
    "",
    "+attack", "-attack", "+melee", "-melee", "+frag", "-frag", "+smoke", "-smoke",
    "+breath_sprint", "-breath_sprint", "+usereload", "-usereload", "+speed_throw", "-speed_throw",
    "+toggleads_throw", "-toggleads_throw",
    "+actionslot 1", "-actionslot 1", "+actionslot 2", "-actionslot 2", "+actionslot 3", "-actionslot 3",
    "+actionslot 4", "-actionslot 4", "+actionslot 5", "-actionslot 5", "+actionslot 6", "-actionslot 6",
    "+actionslot 7", "-actionslot 7",
    "+stance", "-stance", "+gostand", "-gostand", "+specNext", "-specNext", "+specPrev", "-specPrev",
    "+togglePrev", "-togglePrev", "+melee_zoom", "-melee_zoom", "+changezoom", "-changezoom",
    "+weapnext_inventory", "-weapnext_inventory", "+gas", "-gas", "+reverse", "-reverse",
    "+handbrake", "-handbrake",
    // The release text of this pair is spelled so in every configuration that exists.
    "+vehicleattack", "-vehcileattack",
    "+vehicleattacksecond", "-vehicleattacksecond", "+vehicleboost", "-vehicleboost",
    "+vehiclemoveup", "-vehiclemoveup", "+vehiclemovedown", "-vehiclemovedown",
    "+switchseat", "-switchseat", "+forward", "-forward", "+back", "-back", "+moveleft", "-moveleft",
    "+moveright", "-moveright", "+movedown", "-movedown", "+left", "-left", "+right", "-right",
    "+lookup", "-lookup", "+lookdown", "-lookdown", "+strafe", "-strafe", "+holdbreath", "-holdbreath",
    "+activate", "-activate", "+reload", "-reload", "+prone", "-prone", "+mlook", "-mlook",
    "+sprint", "-sprint", "+scores", "-scores", "+leanleft", "-leanleft", "+leanright", "-leanright",
    "+talk", "-talk",
    "togglemenu", "weapnext", "pause", "chatmodepublic", "chatmodeteam", "inventory", "weapprev",
    "centerview", "togglecrouch", "toggleprone", "goprone", "gocrouch", "toggleads", "leaveads",
    "vote yes", "vote no", "screenshotJpeg", "togglescores", "skip", "chooseclass_hotkey",
    "acceptLastGameInvite",
};
static_assert(sizeof(kBindingCommands) / sizeof(kBindingCommands[0]) == BIND_COUNT);

// The binding numbers every keyboard player must reach, in the order they are given keys.
const int kMustHaveBindings[] = {101, 99, 45, 67, 65, 69, 71, 31, 7, 5, 15, 1,
                                 3,   9,  89, 87, 17, 19, 21, 23, 33, 114, 97};
// Indexes into kBindingCommands: 63 is "+switchseat" and 45 is "+weapnext_inventory". These two
// and kMustHaveBindings must be renumbered together with that table if entries are inserted or
// moved.
const int kBindingSwitchSeat = 63;
const int kBindingWeapnextInventory = 45;
// The critical section that guards the binding scans of the menus.
const int kCritSectKeyBindings = CRITSECT_CLIENT_LISTS;

// The one copy of the key state. It owns the command texts of its keys, which are allocated with
// new[] by Key_ReplaceCommandText and freed there or in Key_ReleaseCommandText.
KeyboardState s_playerKeys[KEY_LOCAL_CLIENTS];

// Records handed to Cmd_AddCommand by address, hence static storage that lasts as long as the
// commands are registered.
cmd_function_t s_bindCmd, s_bind2Cmd, s_unbindCmd, s_unbind2Cmd, s_unbindallCmd, s_unbindall2Cmd,
    s_bindlistCmd, s_updateMustHaveCmd;

// Command texts are owned by the key table itself (not the script string store, which the
// script system may shut down while bindings are still held).
void Key_ReplaceCommandText(const char **command, const char *text)
{
    const size_t len = std::strlen(text);
    // The copy is made before the old text is deleted, so text may point into the very string
    // being replaced. Text must not be null; Key_SetCommandText takes care of that for its
    // callers.
    char *copy = new char[len + 1];
    std::memcpy(copy, text, len + 1);
    delete[] *command;
    *command = copy;
}

void Key_ReleaseCommandText(const char **command)
{
    // Leaves null rather than an empty text, so the key reads as never having had a command and a
    // second release does nothing.
    delete[] *command;
    *command = nullptr;
}

bool Key_InRange(int keynum)
{
    return keynum >= 0 && keynum < MAX_KEYS;
}

// Whether the scan of the menus' lookups skips the key.
bool Key_SkippedByScan(int localClientNum, int keynum, int gamepadOnly)
{
    const bool pad = Key_IsGamepadKey(keynum);
    if (gamepadOnly == 1 && !pad)
        return true;
    // With an active gamepad only its keys are considered, without one only the others. A
    // gamepadOnly lookup while no gamepad is active therefore skips all keys and finds nothing.
    return GPad_IsActive(localClientNum) ? !pad : pad;
}

// Joins arguments first.. of the command into one text; an argument holding a space is quoted
// when more than two command words follow the key.
void Key_JoinArgs(int first, char *text, int size)
{
    text[0] = 0;
    const int argc = Cmd_Argc();
    for (int i = first; i < argc; ++i) {
        const char *arg = Cmd_Argv(i);
        // The count includes the command and the key, so "bind x say "a b" c" has five words and
        // stores say "a b" c with its quotes. With four words, as in "bind x say "a b"", the
        // stored text is say a b.
        const bool quote = argc > 4 && std::strchr(arg, ' ');
        if (quote)
            I_strncat(text, size, "\"");
        I_strncat(text, size, arg);
        if (quote)
            I_strncat(text, size, "\"");
        if (i != argc - 1)
            I_strncat(text, size, " ");
    }
}

// Key number of argument 1, or -1 after printing the message for an unknown key.
int Key_ArgKeynum(bool lowerCase)
{
    int keynum = Key_StringToKeynum(0, Cmd_Argv(1));
    if (keynum == -1) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" isn't a valid key\n", Cmd_Argv(1));
        return -1;
    }
    // Letters are bound under their lower-case code, so "bind A" and "bind a" both reach key 97.
    // The mask keeps the result within a byte.
    if (lowerCase)
        keynum = std::tolower(keynum) & 0xFF;
    return keynum;
}

// The key of a bind command's argument 1 (lower-cased), or -1 after printing the usage or the
// unknown key.
int Key_BindKeynum(const char *usage)
{
    if (Cmd_Argc() < 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return -1;
    }
    return Key_ArgKeynum(true);
}

// With only a key it prints what the key holds. Otherwise a second word found in kBindingCommands
// goes to slot 0 as a number, and anything else is stored as command text.
void Key_Bind_f()
{
    const int keynum = Key_BindKeynum("bind <key> [command] : attach a command to a key\n");
    if (keynum == -1)
        return;
    if (Cmd_Argc() == 2) {
        const char *text = Key_GetBindingText(0, keynum);
        if (text)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" = \"%s\"\n", Cmd_Argv(1), text);
        else
            Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" is not bound\n", Cmd_Argv(1));
        return;
    }
    const char *word = Cmd_Argv(2);
    // Only one word is looked up here. "bind 1 "+actionslot 1"" arrives as a single argument and
    // becomes binding 17, whereas without the quotes the word is just "+actionslot", which is not
    // in the table, and the joined text is stored instead.
    const int binding = word[0] ? Key_GetBindingIndex(word) : 0;
    if (binding) {
        Key_SetBinding(0, keynum, binding, 0);
        return;
    }
    char text[1024];
    Key_JoinArgs(2, text, sizeof(text));
    Key_SetCommandText(0, keynum, text);
}

// Sets slot 1, which holds binding numbers and no free text, so an unknown command is refused with
// a message. The arguments are joined before the lookup, so +actionslot 1 is found even without
// quotes.
void Key_Bind2_f()
{
    const int keynum = Key_BindKeynum("bind2 <key> [command2]: attach a command to a key\n");
    if (keynum == -1)
        return;
    KeyRecord &key = Key_GetKeyboardState(0)->keys[keynum];
    if (Cmd_Argc() == 2) {
        if (key.binding[1])
            Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" bind2 = \"%s\"\n", Cmd_Argv(1),
                       Key_GetBindingCommand(key.binding[1]));
        else
            Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" is not bound\n", Cmd_Argv(1));
        return;
    }
    char text[1024];
    Key_JoinArgs(2, text, sizeof(text));
    const int binding = text[0] ? Key_GetBindingIndex(text) : 0;
    if (!binding) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" isn't a valid command\n", text);
        return;
    }
    Key_SetBinding(0, keynum, binding, 1);
}

// The key of an unbind command's only argument (as typed, no lower-casing), or -1 after
// printing the usage or the unknown key.
int Key_UnbindKeynum(const char *usage)
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return -1;
    }
    return Key_ArgKeynum(false);
}

// Empties the command text and slot 0; the slot 1 binding stays until unbind2 or unbindall.
void Key_Unbind_f()
{
    const int keynum = Key_UnbindKeynum("unbind <key> : remove commands from a key\n");
    if (keynum == -1)
        return;
    KeyRecord &key = Key_GetKeyboardState(0)->keys[keynum];
    Key_ReplaceCommandText(&key.command, "");
    key.binding[0] = 0;
}

void Key_Unbind2_f()
{
    const int keynum = Key_UnbindKeynum("unbind2 <key> : remove commands from a key\n");
    if (keynum == -1)
        return;
    Key_GetKeyboardState(0)->keys[keynum].binding[1] = 0;
}

// Clears both slots and leaves each key with an empty text, not a null one.
void Key_Unbindall_f()
{
    for (KeyRecord &key : Key_GetKeyboardState(0)->keys) {
        Key_ReplaceCommandText(&key.command, "");
        key.binding[0] = 0;
        key.binding[1] = 0;
    }
}

void Key_Unbindall2_f()
{
    for (KeyRecord &key : Key_GetKeyboardState(0)->keys)
        key.binding[1] = 0;
}

// Lists the numbered bindings of both slots, so a key bound in both appears twice. Free command
// texts are not listed. The names are the parseable ones, as display is false.
void Key_Bindlist_f()
{
    const KeyboardState *state = Key_GetKeyboardState(0);
    for (int i = 0; i < MAX_KEYS; ++i) {
        for (int slot = 0; slot < BIND_INDEX_COUNT; ++slot) {
            const int binding = state->keys[i].binding[slot];
            if (binding)
                Com_Printf(CON_CHANNEL_DONT_FILTER, "%s \"%s\"\n", Key_KeynumToString(0, i, false),
                           Key_GetBindingCommand(binding));
        }
    }
}

void Key_UpdateMustHaveBindings_f()
{
    Key_UpdateMustHaveBindings(0);
}

// One console command with its handler and its record. Key_AddCommands and Key_Shutdown walk the
// same table, so an entry added there is both registered and removed.
struct KeyCommand {
    const char *name;
    xcommand_t function;
    cmd_function_t *record;
};

const KeyCommand kKeyCommands[] = {
    {"bind", Key_Bind_f, &s_bindCmd},
    {"bind2", Key_Bind2_f, &s_bind2Cmd},
    {"unbind", Key_Unbind_f, &s_unbindCmd},
    {"unbind2", Key_Unbind2_f, &s_unbind2Cmd},
    {"unbindall", Key_Unbindall_f, &s_unbindallCmd},
    {"unbindall2", Key_Unbindall2_f, &s_unbindall2Cmd},
    {"bindlist", Key_Bindlist_f, &s_bindlistCmd},
    {"updateMustHaveBindings", Key_UpdateMustHaveBindings_f, &s_updateMustHaveCmd},
};

void Key_AddCommands()
{
    for (const KeyCommand &command : kKeyCommands)
        CL_AddCommandOnce(command.name, command.function, command.record);
}

} // namespace

// If the name is already taken, the existing command keeps its handler and the record passed in is
// left unused.
void CL_AddCommandOnce(const char *name, xcommand_t function, cmd_function_t *record)
{
    if (!Cmd_FindCommand(name))
        Cmd_AddCommand(name, function, record);
}

// There is one keyboard player: the assertion demands client 0, and the same state is returned
// whatever number is passed. The pointer stays valid for the whole run.
KeyboardState *Key_GetKeyboardState(int localClientNum)
{
    ASSERT(localClientNum == 0);
    return &s_playerKeys[0];
}

int Key_GetBinding(int localClientNum, int keynum, int slot)
{
    ASSERT_MSG(Key_InRange(keynum), "keynum doesn't index MAX_KEYS\n\t%i not in [0, %i)", keynum, MAX_KEYS);
    ASSERT_MSG(slot >= 0 && slot < BIND_INDEX_COUNT, "index doesn't index BIND_INDEX_COUNT\n\t%i not in [0, %i)",
               slot, BIND_INDEX_COUNT);
    // The range is tested again after the assertions, so where those do not stop the program a bad
    // key or slot reads as unbound.
    if (!Key_InRange(keynum) || slot < 0 || slot >= BIND_INDEX_COUNT)
        return 0;
    return Key_GetKeyboardState(localClientNum)->keys[keynum].binding[slot];
}

// Out-of-range arguments are ignored without a message; binding 0 clears the slot. Setting slot 0
// also empties the command text, so a key acts through one or the other, while setting slot 1
// leaves the text alone.
void Key_SetBinding(int localClientNum, int keynum, int binding, int slot)
{
    if (!Key_InRange(keynum) || slot < 0 || slot >= BIND_INDEX_COUNT || binding < 0 || binding >= BIND_COUNT)
        return;
    KeyRecord &key = Key_GetKeyboardState(localClientNum)->keys[keynum];
    // A key that never had a text stays null, which spares an allocation.
    if (slot == 0 && key.command)
        Key_ReplaceCommandText(&key.command, "");
    const int old = key.binding[slot];
    // Reports only a real change from one command to another; a first binding, a clearing or
    // setting the same command again is silent.
    if (old && binding && old != binding)
        Com_Printf(CON_CHANNEL_CLIENT, "Rebinding key %s from \"%s\" to \"%s\"\n",
                   Key_KeynumToString(localClientNum, keynum, true), kBindingCommands[old], kBindingCommands[binding]);
    key.binding[slot] = binding;
}

void Key_SetBindingForKeys(int localClientNum, const int keys[2], int binding, int slot)
{
    for (int i = 0; i < 2; ++i) {
        // -1 marks an unused entry, as the lookups below leave it when they find fewer than two
        // keys.
        if (keys[i] != -1)
            Key_SetBinding(localClientNum, keys[i], binding, slot);
    }
}

// Null is stored as an empty text. Both slots are cleared, because Key_GetBindingText prefers a
// slot 0 binding and would hide the new text. Returns 0, or -1 for a key outside the table.
int Key_SetCommandText(int localClientNum, int keynum, const char *text)
{
    if (!Key_InRange(keynum))
        return -1;
    KeyRecord &key = Key_GetKeyboardState(localClientNum)->keys[keynum];
    Key_ReplaceCommandText(&key.command, text ? text : "");
    key.binding[0] = 0;
    key.binding[1] = 0;
    return 0;
}

// Case-insensitive search. 0 stands for both no command and an unknown one, so callers treat 0 as
// a sign to fall back to command text or to refuse.
int Key_GetBindingIndex(const char *command)
{
    ASSERT_MSG(command, "(cmd) = %p", static_cast<const void *>(command));
    if (!command || !command[0])
        return 0;
    for (int i = 0; i < BIND_COUNT; ++i) {
        if (!I_stricmp(kBindingCommands[i], command))
            return i;
    }
    return 0;
}

const char *Key_GetBindingCommand(int binding)
{
    ASSERT_MSG(binding >= 0 && binding < BIND_COUNT, "binding doesn't index BIND_COUNT\n\t%i not in [0, %i)", binding,
               BIND_COUNT);
    if (binding < 0 || binding >= BIND_COUNT)
        return "";
    return kBindingCommands[binding];
}

// A slot 0 binding wins over the command text. The result is null for a bad key or one without a
// stored text, and it may be empty after an unbind. It belongs to the key table and may be freed
// by the next change to that key.
const char *Key_GetBindingText(int localClientNum, int keynum)
{
    if (!Key_InRange(keynum))
        return nullptr;
    const KeyRecord &key = Key_GetKeyboardState(localClientNum)->keys[keynum];
    if (key.binding[0])
        return kBindingCommands[key.binding[0]];
    return key.command;
}

int Key_GetKeysForBinding(int keys[2], int localClientNum, int binding, int slot, int gamepadOnly)
{
    // No binding finds nothing and leaves the array as it was.
    if (!binding || slot < 0 || slot >= BIND_INDEX_COUNT)
        return 0;
    // Both entries are reset before the scan, so with one match the second stays -1. Matches come
    // lowest key first and the scan stops at two, so further keys with the same binding are not
    // reported.
    keys[0] = keys[1] = -1;
    const KeyboardState *state = Key_GetKeyboardState(localClientNum);
    int count = 0;
    for (int i = 0; i < MAX_KEYS && count < 2; ++i) {
        if (Key_SkippedByScan(localClientNum, i, gamepadOnly))
            continue;
        if (state->keys[i].binding[slot] == binding)
            keys[count++] = i;
    }
    return count;
}

// Ignores whether a gamepad is active and leaves its keys out in any case, so
// Key_UpdateMustHaveBindings gets the same answer with or without one connected. Unlike
// Key_GetKeysForBinding it resets the array even when there is no binding.
int Key_GetKeysForBindingNoPad(int keys[2], int localClientNum, int binding, int slot)
{
    keys[0] = keys[1] = -1;
    if (!binding || slot < 0 || slot >= BIND_INDEX_COUNT)
        return 0;
    const KeyboardState *state = Key_GetKeyboardState(localClientNum);
    int count = 0;
    for (int i = 0; i < MAX_KEYS && count < 2; ++i) {
        if (!Key_IsGamepadKey(i) && state->keys[i].binding[slot] == binding)
            keys[count++] = i;
    }
    return count;
}

int Key_GetKeysForCommandText(int keys[2], int localClientNum, const char *command, int gamepadOnly)
{
    keys[0] = keys[1] = -1;
    if (!command)
        return 0;
    int count = 0;
    for (int i = 0; i < MAX_KEYS && count < 2; ++i) {
        if (Key_SkippedByScan(localClientNum, i, gamepadOnly))
            continue;
        // Compares what the key would run, so this finds keys with a matching slot 0 binding as
        // well as those with free text.
        const char *text = Key_GetBindingText(localClientNum, i);
        if (text && !I_stricmp(text, command))
            keys[count++] = i;
    }
    return count;
}

// Looks for the numbered binding first and for the command text if that finds no key. The return
// value is the number of names, 0 to 2; without a key out[0] is "KEY_UNBOUND" and out[1] is empty.
int Key_GetBindingDisplayNames(int localClientNum, const char *command, char out[2][128], int gamepadOnly, int slot)
{
    CriticalSectionScope lock(kCritSectKeyBindings);
    out[1][0] = 0;
    int keys[2];
    const int binding = command && command[0] ? Key_GetBindingIndex(command) : 0;
    int count = Key_GetKeysForBinding(keys, localClientNum, binding, slot, gamepadOnly);
    if (!count)
        count = Key_GetKeysForCommandText(keys, localClientNum, command, gamepadOnly);
    // Each name is copied before the next is made, since Key_KeynumToString may reuse its buffer.
    for (int i = 0; i < count; ++i)
        I_strlcpy(out[i], Key_KeynumToString(localClientNum, keys[i], true), 128);
    if (!count)
        I_strlcpy(out[0], "KEY_UNBOUND", 128);
    return count;
}

int Key_GetBindingDisplayNamesAny(int localClientNum, const char *command, char out[2][128], int slot)
{
    return Key_GetBindingDisplayNames(localClientNum, command, out, 0, slot);
}

int Key_GetBindingDisplayNamesGamepad(int localClientNum, const char *command, char out[2][128], int slot)
{
    return Key_GetBindingDisplayNames(localClientNum, command, out, 1, slot);
}

// Answers for commands in kBindingCommands; a free command text has no number and gives false. The
// keys scanned depend on the active gamepad, as in Key_SkippedByScan.
bool Key_IsCommandBound(int localClientNum, const char *command, int slot)
{
    CriticalSectionScope lock(kCritSectKeyBindings);
    int keys[2];
    const int binding = command && command[0] ? Key_GetBindingIndex(command) : 0;
    return Key_GetKeysForBinding(keys, localClientNum, binding, slot, 0) > 0;
}

// Gives each listed command that no keyboard or mouse key holds in slot 0 the first free key of 0
// to 9, then a to z. If all are unbound, 101 gets 0, 99 gets 1, and the last, 97, gets m. When no
// key is free, the command stays without one.
void Key_UpdateMustHaveBindings(int localClientNum)
{
    CriticalSectionScope lock(kCritSectKeyBindings);
    KeyboardState *state = Key_GetKeyboardState(localClientNum);
    int keys[2];
    for (int binding : kMustHaveBindings) {
        if (Key_GetKeysForBindingNoPad(keys, localClientNum, binding, 0))
            continue;
        for (int i = 0; i < 36; ++i) {
            // i = 9 gives '9', i = 10 gives 'a' and i = 35 gives 'z'.
            const int keynum = i < 10 ? '0' + i : 'a' + (i - 10);
            if (!state->keys[keynum].binding[0]) {
                Key_SetBinding(localClientNum, keynum, binding, 0);
                break;
            }
        }
    }
    // Slot 1 of the seat switch follows the keys of "+weapnext_inventory". The old keys are
    // cleared before the new ones are set, as the other order would wipe the fresh entries. It
    // runs after the loop above, which may just have given binding 45 its key.
    const int cleared = Key_GetKeysForBindingNoPad(keys, localClientNum, kBindingSwitchSeat, 1);
    for (int i = 0; i < cleared; ++i)
        state->keys[keys[i]].binding[1] = 0;
    const int found = Key_GetKeysForBindingNoPad(keys, localClientNum, kBindingWeapnextInventory, 0);
    for (int i = 0; i < found; ++i)
        state->keys[keys[i]].binding[1] = kBindingSwitchSeat;
}

// Releases what is held, for when key-up events can no longer be relied on. The event goes out
// before down is cleared, because the test for a held key needs the old value.
void Key_ClearStates(int localClientNum)
{
    KeyboardState *state = Key_GetKeyboardState(localClientNum);
    state->anyKeyDown = 0;
    for (int i = 0; i < MAX_KEYS; ++i) {
        KeyRecord &key = state->keys[i];
        if (key.down)
            CL_GamepadButtonEvent(localClientNum, Com_LocalClient_GetControllerIndex(localClientNum), i, 0, 0, 0);
        key.down = 0;
        key.repeats = 0;
    }
}

// Sets the texts to null, so it can run again and new texts can be stored afterwards.
void Key_FreeBindings()
{
    for (KeyRecord &key : s_playerKeys[0].keys) {
        key.binding[0] = 0;
        key.binding[1] = 0;
        Key_ReleaseCommandText(&key.command);
    }
}

// Removes the commands, then frees the bindings and zeroes the rest of the state. Unlike
// Key_ClearStates it sends no release events for held keys. The name tables stay filled.
void Key_Shutdown()
{
    for (const KeyCommand &command : kKeyCommands)
        Cmd_RemoveCommand(command.name);
    // The axis commands are registered beside the key commands at start-up.
    CL_ShutdownGamepadCommands();
    Key_FreeBindings();
    KeyboardState &state = s_playerKeys[0];
    state.anyKeyDown = 0;
    state.chatTeam = 0;
    state.overstrike = 0;
    state.modeKeyState = 0;
    std::memset(&state.chatField, 0, sizeof(state.chatField));
    for (KeyRecord &key : state.keys) {
        key.down = 0;
        key.repeats = 0;
    }
}

void CL_RebuildKeyBindings(int localClientNum)
{
    // The dedicated server loads no key bindings, so there is nothing to rebuild.
}

// Stores a known command by number in the given slot. An unknown one becomes free text for set 0,
// which also clears slot 1, and is ignored for set 1, as that slot holds numbers only.
void Key_BindCommand(int localClientNum, int bindingSet, int key, const char *command)
{
    if (!command || !command[0] || bindingSet < 0 || bindingSet >= BIND_INDEX_COUNT)
        return;
    const int binding = Key_GetBindingIndex(command);
    if (binding)
        Key_SetBinding(localClientNum, key, binding, bindingSet);
    else if (bindingSet == 0)
        Key_SetCommandText(localClientNum, key, command);
}

// Goes through all keys, not just the first two that a lookup returns. A known command is cleared
// in the given set alone; a free text exists for set 0 only, and emptying it through
// Key_SetCommandText clears both slots of that key.
void Key_UnbindCommand(int localClientNum, int bindingSet, const char *command)
{
    if (!command || !command[0] || bindingSet < 0 || bindingSet >= BIND_INDEX_COUNT)
        return;
    const int binding = Key_GetBindingIndex(command);
    for (int key = 0; key < MAX_KEYS; ++key) {
        KeyRecord &record = Key_GetKeyboardState(localClientNum)->keys[key];
        if (binding && record.binding[bindingSet] == binding)
            Key_SetBinding(localClientNum, key, 0, bindingSet);
        else if (!binding && bindingSet == 0 && record.command && !I_stricmp(record.command, command))
            Key_SetCommandText(localClientNum, key, "");
    }
}

// keys must have room for two numbers; both are -1 where nothing is found. A known command is
// looked up by number with no fall back to text, unlike in Key_GetBindingDisplayNames.
int Key_GetKeysForCommand(int localClientNum, int bindingSet, const char *command, int *keys)
{
    keys[0] = keys[1] = -1;
    if (!command || !command[0] || bindingSet < 0 || bindingSet >= BIND_INDEX_COUNT)
        return 0;
    const int binding = Key_GetBindingIndex(command);
    if (binding)
        return Key_GetKeysForBinding(keys, localClientNum, binding, bindingSet, 0);
    return bindingSet == 0 ? Key_GetKeysForCommandText(keys, localClientNum, command, 0) : 0;
}

// A command from kBindingCommands runs through IN_ExecBinding with its key and value. Any other
// goes to the command buffer as text, where key and value are dropped.
void CL_ButtonCommand(int localClientNum, const char *command, int key, float value)
{
    if (!command || !command[0])
        return;
    if (const int binding = Key_GetBindingIndex(command)) {
        IN_ExecBinding(localClientNum, binding, key, value);
        return;
    }
    char line[1024];
    // The newline ends the command, so text added to the buffer later does not run on from it.
    std::snprintf(line, sizeof(line), "%s\n", command);
    Cbuf_AddText(localClientNum, line);
}
