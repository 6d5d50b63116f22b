/*
 * Reaches the engine's dvars, asset registry and string package for localization tests. Entries
 * linked by LocTest_LinkLocalize point into s_localizeEntries, so that store has to outlive their
 * use in the registry; LocTest_ForgetAssets ends both together. LocFileSystem::Start brings up the
 * file system, then the string package.
 */
#include "support/loc_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "database/db_registry.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_ingame.h"
#include "support/string_table_builder.h"
#include "win32/win_critsect.h"

namespace {
struct LocalizeStore {
    std::string reference;
    std::string text;
    LocalizeEntry entry;
};
} // namespace

// A deque, since adding at the end leaves existing elements where they are; a growing vector would
// move them and break the pointers handed to the registry.
static std::deque<LocalizeStore> s_localizeEntries;

void LocTest_SetDvar(const char *name, const char *value)
{
    if (const dvar_t *dvar = Dvar_FindByName(name))
        Dvar_SetFromString(dvar, value);
    else
        Dvar_SetCommand(name, value);
}

std::string LocTest_GetDvar(const char *name)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    return dvar ? Dvar_GetString(dvar) : "";
}

void LocTest_SetFastFiles(bool on)
{
    const dvar_t *dvar = Dvar_FindByName("useFastFile");
    if (!dvar)
        dvar = Dvar_RegisterBool("useFastFile", true, DVAR_NOFLAG, "Enables loading data from fast files.");
    Dvar_SetBool(dvar, on);
}

void LocTest_SetWarnings(bool warnings, bool asErrors)
{
    LocTest_SetDvar("loc_warnings", warnings ? "1" : "0");
    LocTest_SetDvar("loc_warningsAsErrors", asErrors ? "1" : "0");
}

void LocTest_LinkLocalize(const char *reference, const char *text)
{
    s_localizeEntries.push_back({reference, text, {}});
    LocalizeStore &store = s_localizeEntries.back();
    store.entry.value = store.text.c_str();
    store.entry.name = store.reference.c_str();
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_LOCALIZE_ENTRY;
    entry.asset.header.localize = &store.entry;
    entry.zoneIndex = 1;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkXAssetEntry(&entry, 0);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

void LocTest_ForgetAssets()
{
    // The registry is emptied before the strings its entries point to are freed.
    StringTableTest_ForgetTables();
    s_localizeEntries.clear();
}

long LocTest_VmSizeKb()
{
    FILE *status = fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long size = 0;
    while (fgets(line, sizeof(line), status)) {
        if (!strncmp(line, "VmSize:", 7)) {
            // Skips the 7 characters of the label; atol passes over the blanks and stops at the
            // unit, so "VmSize:  2048 kB" gives 2048.
            size = atol(line + 7);
            break;
        }
    }
    fclose(status);
    return size;
}

void LocFileSystem::Start()
{
    m_fs.Start();
    SE_Init();
}
