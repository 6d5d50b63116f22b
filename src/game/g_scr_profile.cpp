// The gamer-profile builtins of the common function table: settings of the primary local
// controller's profile, read and written by name.
#include <cmath>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_scr_main.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_localclients.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

int Controller()
{
    return Com_LocalClients_GetPrimaryControllerIndex();
}

// Argument 0 names a setting of the profile, else the script error.
const char *SettingName()
{
    const char *name = Scr_GetString(kInst, 0);
    if (!GamerProfile_IsValidSettingName(name))
        Scr_Errorf(kInst, "Invalid profile variable name: %s\n", name);
    return name;
}

} // namespace

void GScr_GetLocalProfileInt()
{
    Scr_AddInt(kInst, static_cast<int>(GamerProfile_GetUIntByName(Scr_GetString(kInst, 0), Controller())));
}

// The stored bits come from the profile file: ones that are no finite number read as 0.
void GScr_GetLocalProfileFloat()
{
    const float value = GamerProfile_GetFloatByName(Scr_GetString(kInst, 0), Controller());
    Scr_AddFloat(kInst, std::isfinite(value) ? value : 0.0f);
}

void GScr_GetLocalProfileArrayInt()
{
    const char *name = Scr_GetString(kInst, 0);
    Scr_AddInt(kInst, GamerProfile_GetArrayIntByName(name, Controller(), Scr_GetInt(kInst, 1)));
}

void GScr_GetLocalProfileString()
{
    Scr_AddString(kInst, GamerProfile_GetStringByName(Scr_GetString(kInst, 0), Controller()));
}

void GScr_SetLocalProfileVar()
{
    const char *name = SettingName();
    GamerProfile_SetByName(name, Controller(), Scr_GetString(kInst, 1));
}

void GScr_SetLocalProfileArrayVar()
{
    const char *name = SettingName();
    const int index = Scr_GetInt(kInst, 1);
    const char *value = Scr_GetString(kInst, 2);
    if (!GamerProfile_SetArrayByName(name, Controller(), index, value))
        Scr_Errorf(kInst, "Failed to set profile variable %s[%d] <- %s\n", name, index, value);
}
