/*
 * Registers asset and interface names for scripts on the server, by two routes. The builtins for
 * models, shell shocks, items, turrets, shaders, strings and rumbles check level.precacheAllowed
 * first and then hand the name to an index or weapon lookup function. Menus, status icons, head
 * icons and location selectors go through a NameRegistry instead: Precache writes the name into
 * the first empty config string of its range, and the G_ lookups later turn the name back into a
 * number. The config strings are the only store of these registries, so a lookup sees whatever the
 * range holds at that moment.
 */
#include "game/g_scr_precache.h"

#include "bgame/bg_shellshock.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "server/sv_init.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
constexpr int kNameSize = 1024;

// A registry of names compared without regard to case, one per config string.
struct NameRegistry {
    // Config string of slot 0, slot i being first + i. The status icons, with first 2602 and count
    // 8, take 2602 to 2609 and end right before the head icons at 2610.
    int first;
    int count;
    const char *kind;      // of the "more than once" print
    const char *overflow;  // the script error when every slot is taken
    const char *unknown;   // the script error of a lookup that finds nothing
};

const NameRegistry s_menus = {CS_MENUS, MAX_MENUS, "menu", "Too many menus precached. Max allowed menus is %i",
                              "Menu '%s' was not precached\n"};
const NameRegistry s_statusIcons = {CS_STATUS_ICONS, MAX_STATUS_ICONS, "player status icon",
                                    "Too many player status icons precached. Max allowed is %i",
                                    "Status icon '%s' was not precached\n"};
const NameRegistry s_headIcons = {CS_HEAD_ICONS, MAX_HEAD_ICONS, "player head icon",
                                  "Too many player head icons precached. Max allowed is %i",
                                  "Head icon '%s' was not precached\n"};
const NameRegistry s_locationSelectors = {CS_LOCATION_SELECTORS, MAX_LOCATION_SELECTORS, "location selector",
                                          "Too many location selectors precached. Max allowed is %i",
                                          "Location selector '%s' was not precached\n"};

void RequirePrecacheWindow(const char *builtin, const char *scripts)
{
    if (!level.precacheAllowed)
        Scr_Errorf(kInst, "%s must be called before any wait statements in the %s\n", builtin, scripts);
}

// The slot holding the name, -1 when none does.
int FindName(const NameRegistry &registry, const char *name)
{
    char current[kNameSize];
    // Runs over the whole range and does not stop at an empty slot, so a name behind a gap is
    // still found.
    for (int i = 0; i < registry.count; ++i) {
        SV_GetConfigstring(registry.first + i, current, sizeof(current));
        // The test for an empty slot is needed: without it an empty name would match the first
        // free slot and pass for a registered one.
        if (current[0] && !I_stricmp(current, name))
            return i;
    }
    return -1;
}

void Precache(const NameRegistry &registry, const char *name)
{
    // The full search comes before a slot is taken. A repeated name, in whatever case, keeps its
    // first slot and spelling and only causes a developer print.
    if (FindName(registry, name) >= 0) {
        Com_DPrintf(CON_CHANNEL_SCRIPT, "Script tried to precache the %s '%s' more than once\n", registry.kind, name);
        return;
    }
    char current[kNameSize];
    for (int i = 0; i < registry.count; ++i) {
        SV_GetConfigstring(registry.first + i, current, sizeof(current));
        if (!current[0]) {
            SV_SetConfigstring(registry.first + i, name);
            return;
        }
    }
    // Reached only when the loop met no empty slot.
    Scr_Errorf(kInst, registry.overflow, registry.count);
}

int Lookup(const NameRegistry &registry, const char *name)
{
    const int slot = FindName(registry, name);
    if (slot < 0)
        Scr_Errorf(kInst, registry.unknown, name);
    return slot;
}

int IconLookup(const NameRegistry &registry, const char *name)
{
    // The empty name has to be caught before Lookup, which would report it as not precached.
    if (!*name)
        return 0;
    // Shifted by one so that 0 is free to mean no icon: slot 0 gives 1, slot 14 gives 15.
    return Lookup(registry, name) + 1;
}

constexpr const char *kBothScripts = "gametype or level script";
constexpr const char *kLevelScript = "level script";

} // namespace

void GScr_PrecacheModel()
{
    RequirePrecacheWindow("precacheModel", kBothScripts);
    const char *name = Scr_GetString(kInst, 0);
    if (!*name)
        Scr_ParamError(kInst, 0, "Model name string is empty");
    G_ModelIndex(name);
}

void GScr_PrecacheShellShock()
{
    RequirePrecacheWindow("precacheShellShock", kBothScripts);
    const char *name = Scr_GetString(kInst, 0);
    // Checked before the name takes a config string: clients make a path of it too.
    if (!BG_ShellShockNameIsSafe(name))
        Scr_ParamError(kInst, 0, va("shell shock name '%s' may not hold \"..\", \"/\", \"\\\" or \":\"", name));
    // The index selects the parameter block to fill. The values travel from the named shell shock
    // into the dvars and from there into the block, so the load must come before the copy.
    const int index = G_ShellShockIndex(name);
    if (!BG_LoadShellShockDvars(name))
        Com_Error(ERR_DROP, "couldn't find shell shock '%s' -- see console\n", name);
    BG_SetShellShockParmsFromDvars(BG_GetShellshockParms(index));
}

void GScr_PrecacheItem()
{
    RequirePrecacheWindow("precacheItem", kBothScripts);
    const char *name = Scr_GetString(kInst, 0);
    // Index 0 counts as no weapon here.
    if (!G_GetWeaponIndexForName(name))
        Scr_ParamErrorf(kInst, 0, "unknown weapon '%s'", name);
}

void GScr_PrecacheTurret()
{
    RequirePrecacheWindow("precacheTurret", kLevelScript);
    G_GetWeaponIndexForName(Scr_GetString(kInst, 0));
}

void GScr_PrecacheShader()
{
    RequirePrecacheWindow("precacheShader", kBothScripts);
    const char *name = Scr_GetString(kInst, 0);
    if (!*name)
        Scr_ParamError(kInst, 0, "Shader name string is empty");
    G_MaterialIndex(name);
}

void GScr_PrecacheString()
{
    RequirePrecacheWindow("precacheString", kBothScripts);
    const char *text = Scr_GetIString(kInst, 0);
    // Empty text is passed over without an error, unlike the empty names in precacheModel and
    // precacheShader, and takes no index.
    if (*text)
        G_LocalizedStringIndex(text);
}

void GScr_PrecacheRumble()
{
    RequirePrecacheWindow("precacheRumble", kLevelScript);
    G_RumbleIndex(Scr_GetString(kInst, 0));
}

void GScr_PrecacheMenu()
{
    Precache(s_menus, Scr_GetString(kInst, 0));
}

void GScr_PrecacheStatusIcon()
{
    Precache(s_statusIcons, Scr_GetString(kInst, 0));
}

void GScr_PrecacheHeadIcon()
{
    Precache(s_headIcons, Scr_GetString(kInst, 0));
}

void GScr_PrecacheLocationSelector()
{
    Precache(s_locationSelectors, Scr_GetString(kInst, 0));
}

int G_MenuIndex(const char *name)
{
    // The plain slot number: 0 is a real menu here, while 0 from the icon lookups means none.
    return Lookup(s_menus, name);
}

int G_StatusIconIndex(const char *name)
{
    return IconLookup(s_statusIcons, name);
}

int G_HeadIconIndex(const char *name)
{
    return IconLookup(s_headIcons, name);
}

int G_LocationSelectorIndex(const char *name)
{
    return IconLookup(s_locationSelectors, name);
}
