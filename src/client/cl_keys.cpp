#include "client/cl_keys.h"

#include <cctype>
#include <cstdio>

#include "universal/q_shared.h"

namespace {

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

const char *s_keynames[MAX_KEYS];
const char *s_keynamesLocalized[MAX_KEYS];
// Storage for the generated names (F1..F12, MOUSE1..5, AUX1..16 and their display references).
char s_generatedNames[MAX_KEYS][2][16];
char s_numberName[5];

void Key_SetName(int keynum, const char *name, const char *localized)
{
    s_keynames[keynum] = name;
    s_keynamesLocalized[keynum] = localized;
}

void Key_SetGeneratedName(int keynum, const char *prefix, int n)
{
    std::snprintf(s_generatedNames[keynum][0], sizeof(s_generatedNames[keynum][0]), "%s%d", prefix, n);
    std::snprintf(s_generatedNames[keynum][1], sizeof(s_generatedNames[keynum][1]), "KEY_%s%d", prefix, n);
    Key_SetName(keynum, s_generatedNames[keynum][0], s_generatedNames[keynum][1]);
}

const char *Key_Glyph(int keynum)
{
    for (const KeyName &glyph : kGlyphs) {
        if (glyph.keynum == keynum)
            return glyph.name;
    }
    return nullptr;
}

int Key_HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

} // namespace

void Key_Init()
{
    static char s_namedLocalized[sizeof(kNamedKeys) / sizeof(kNamedKeys[0])][24];
    for (int i = 0; i < MAX_KEYS; ++i)
        Key_SetName(i, nullptr, nullptr);
    int index = 0;
    for (const KeyName &key : kNamedKeys) {
        std::snprintf(s_namedLocalized[index], sizeof(s_namedLocalized[index]), "KEY_%s", key.name);
        Key_SetName(key.keynum, key.name, s_namedLocalized[index]);
        ++index;
    }
    for (int i = 0; i < 20; ++i)
        Key_SetName(128 + i, kNationalKeys[i], " ");
    for (int i = 0; i < 12; ++i)
        Key_SetGeneratedName(167 + i, "F", i + 1);
    for (int i = 0; i < 5; ++i)
        Key_SetGeneratedName(200 + i, "MOUSE", i + 1);
    for (int i = 0; i < 16; ++i)
        Key_SetGeneratedName(207 + i, "AUX", i + 1);
}

int Key_StringToKeynum(int, const char *text)
{
    if (!text || !text[0])
        return -1;
    if (!text[1])
        return static_cast<unsigned char>(text[0]);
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

const char *Key_KeynumToString(int, int keynum, bool display)
{
    if (keynum == -1)
        return "<KEY NOT FOUND>";
    if (keynum < 0 || keynum >= MAX_KEYS)
        return "<OUT OF RANGE>";
    if (keynum > 32 && keynum < 127 && keynum != '"') {
        if (keynum == ';' && !display)
            return s_keynames[keynum];
        s_numberName[0] = static_cast<char>(std::toupper(keynum));
        s_numberName[1] = 0;
        return s_numberName;
    }
    if (display) {
        if (Key_IsGamepadKey(keynum) || (keynum >= 200 && keynum <= 206)) {
            if (const char *glyph = Key_Glyph(keynum))
                return glyph;
        }
        if (s_keynamesLocalized[keynum])
            return s_keynamesLocalized[keynum];
    } else if (s_keynames[keynum]) {
        return s_keynames[keynum];
    }
    std::snprintf(s_numberName, sizeof(s_numberName), "0x%02x", keynum);
    return s_numberName;
}

const char *Key_GetDisplayName(int localClientNum, int keynum, int flag)
{
    return Key_KeynumToString(localClientNum, keynum, flag != 0);
}

bool Key_IsDown(int, int)
{
    // The dedicated server reads no keyboard or gamepad: no key event ever puts a key down.
    return false;
}

bool Key_IsDownByName(int localClientNum, const char *name)
{
    const int keynum = Key_StringToKeynum(localClientNum, name);
    return keynum >= 0 && Key_IsDown(localClientNum, keynum);
}
