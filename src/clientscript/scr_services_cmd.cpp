#include "clientscript/scr_services_cmd.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "universal/assertive.h"
#include "win32/win_critsect.h"

namespace {

struct ScriptStringEntry {
    char *text;
    int refCount;
    unsigned int users;
    int type;
};

struct ScriptStringList {
    std::vector<ScriptStringEntry> entries; // handle h is entries[h - 1]
    std::vector<unsigned int> freeHandles;
    std::unordered_map<std::string_view, unsigned int> byText;
};

ScriptStringList &StringList()
{
    static ScriptStringList list;
    return list;
}

struct StringListLock {
    StringListLock() { Sys_EnterCriticalSection(CRITSECT_SCRIPT_STRING); }
    ~StringListLock() { Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING); }
    StringListLock(const StringListLock &) = delete;
    StringListLock &operator=(const StringListLock &) = delete;
};

ScriptStringEntry *EntryFor(ScriptStringList &list, unsigned int handle)
{
    if (handle == 0 || handle > list.entries.size())
        return nullptr;
    ScriptStringEntry *entry = &list.entries[handle - 1];
    return entry->text ? entry : nullptr;
}

bool s_mapRestart[2];

} // namespace

unsigned int SL_GetStringWithType(const char *str, unsigned int user, int type)
{
    ASSERT(str);
    if (!str)
        return 0;
    StringListLock lock;
    ScriptStringList &list = StringList();
    auto found = list.byText.find(std::string_view(str));
    if (found != list.byText.end()) {
        ScriptStringEntry &entry = list.entries[found->second - 1];
        ++entry.refCount;
        entry.users |= 1u << user;
        return found->second;
    }
    const size_t len = std::strlen(str);
    char *text = static_cast<char *>(std::malloc(len + 1));
    ASSERT(text);
    if (!text)
        return 0;
    std::memcpy(text, str, len + 1);
    unsigned int handle;
    if (!list.freeHandles.empty()) {
        handle = list.freeHandles.back();
        list.freeHandles.pop_back();
    } else {
        list.entries.push_back({});
        handle = static_cast<unsigned int>(list.entries.size());
    }
    list.entries[handle - 1] = {text, 1, 1u << user, type};
    list.byText.emplace(std::string_view(text, len), handle);
    return handle;
}

unsigned int SL_GetString(const char *str, unsigned int user)
{
    return SL_GetStringWithType(str, user, 0);
}

const char *SL_ConvertToString(unsigned int stringValue)
{
    if (!stringValue)
        return nullptr;
    StringListLock lock;
    ScriptStringEntry *entry = EntryFor(StringList(), stringValue);
    ASSERT(entry);
    return entry ? entry->text : nullptr;
}

unsigned int SL_FindString(const char *str)
{
    if (!str)
        return 0;
    StringListLock lock;
    ScriptStringList &list = StringList();
    auto found = list.byText.find(std::string_view(str));
    return found == list.byText.end() ? 0 : found->second;
}

void SL_AddRefToString(unsigned int stringValue)
{
    StringListLock lock;
    ScriptStringEntry *entry = EntryFor(StringList(), stringValue);
    ASSERT(entry);
    if (entry)
        ++entry->refCount;
}

void SL_RemoveRefToString(unsigned int stringValue)
{
    StringListLock lock;
    ScriptStringList &list = StringList();
    ScriptStringEntry *entry = EntryFor(list, stringValue);
    ASSERT(entry);
    if (!entry)
        return;
    ASSERT(entry->refCount > 0);
    if (--entry->refCount > 0)
        return;
    list.byText.erase(std::string_view(entry->text));
    std::free(entry->text);
    *entry = {};
    list.freeHandles.push_back(stringValue);
}

int SL_GetRefCount(unsigned int stringValue)
{
    StringListLock lock;
    ScriptStringEntry *entry = EntryFor(StringList(), stringValue);
    return entry ? entry->refCount : 0;
}

void Scr_DebuggerCheckMapRestart(const char *text, int inst)
{
    ASSERT(text);
    if (!text || inst < 0 || inst > 1)
        return;
    static const char prefix[] = "map_restart";
    for (int i = 0; i < 11; ++i) {
        const int a = static_cast<unsigned char>(text[i]);
        const int b = static_cast<unsigned char>(prefix[i]);
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != b)
            return;
    }
    const unsigned char next = static_cast<unsigned char>(text[11]);
    if (next < '!' || next == ';')
        s_mapRestart[inst] = true;
}

bool Scr_DebuggerMapRestartRequested(int inst)
{
    return inst >= 0 && inst <= 1 && s_mapRestart[inst];
}

void Scr_DebuggerClearMapRestart(int inst)
{
    if (inst >= 0 && inst <= 1)
        s_mapRestart[inst] = false;
}
