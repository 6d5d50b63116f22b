// Info strings from outside ("\key\value" pairs of a connect packet, a server's status or a
// config string): validated, walked pair by pair, looked up, and edited by key in the normal and
// the big form. The input's parts are the string, a key and a value.
#include "fuzz_harness.h"

#include <cstring>

#include "universal/info_string.h"

void Fuzz_Init()
{
}

static std::string Fuzz_Text(const std::vector<FuzzBytes> &parts, size_t index)
{
    if (index >= parts.size())
        return "";
    const FuzzBytes &part = parts[index];
    return std::string(part.begin(), part.end()).c_str();
}

// Walks the pairs of s and edits it by key, in a buffer of the form's size.
template <size_t Size> static void Fuzz_InfoForm(const std::string &text, const std::string &key,
                                                 const std::string &value, bool big)
{
    static char s[Size];
    static char keyBuf[Size];
    static char valueBuf[Size];
    std::strncpy(s, text.c_str(), Size - 1);
    s[Size - 1] = 0;
    Info_Validate(s);
    for (const char *head = s; *head;)
        Info_NextKeyValue(&head, keyBuf, valueBuf);
    Info_ValueForKey(s, key.c_str());
    if (big) {
        Info_SetValueForKey_Big(s, key.c_str(), value.c_str());
        Info_RemoveKey_Big(s, key.c_str());
    } else {
        Info_SetValueForKey(s, key.c_str(), value.c_str());
        Info_RemoveKey(s, key.c_str());
    }
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    const std::string text = Fuzz_Text(parts, 0);
    const std::string key = Fuzz_Text(parts, 1);
    const std::string value = Fuzz_Text(parts, 2);
    Fuzz_InfoForm<MAX_INFO_STRING>(text, key, value, false);
    Fuzz_InfoForm<BIG_INFO_STRING>(text, key, value, true);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Join({Fuzz_Bytes("\\name\\Bob\\rate\\25000\\snaps\\20"), Fuzz_Bytes("rate"), Fuzz_Bytes("5000")}),
        Fuzz_Join({Fuzz_Bytes("\\sv_hostname\\fuzz\\g_gametype\\tdm\\protocol\\2078"), Fuzz_Bytes("mapname"),
                   Fuzz_Bytes("mp_a")}),
        Fuzz_Join({Fuzz_Bytes("name\\x\\\\empty\\"), Fuzz_Bytes("name"), Fuzz_Bytes("")}),
    };
}
