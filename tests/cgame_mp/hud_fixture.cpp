#include "hud_fixture.h"

#include <cstring>

#include "cgame/cg_weapons.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_hints_mp.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_waypoints.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "qcommon/com_error.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "qcommon/dvar.h"
#include "support/asset_registry_reset.h"
#include "support/gamestate_strings.h"
#include "win32/win_critsect.h"

void HudClient_LookDownX(CgameGlobals &cg)
{
    cg.refdef.width = 640;
    cg.refdef.height = 480;
    cg.refdef.tanHalfFovX = 1.0f;
    cg.refdef.tanHalfFovY = 0.75f;
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::memcpy(cg.refdef.viewaxis, axis, sizeof(axis));
}

void HudClient::Begin()
{
    m_recorder = std::make_unique<UiDrawRecorder>();
    CG_AllocLocalClientRecords();
    // Weapon infos an earlier test registered may name texts it has freed.
    CG_ClearWeaponInfos(0);
    CG_ClearHudGlobals();
    CG_ClearCursorHint(0);
    CG_ClearOffhandSelection(0);
    CG_ClearRenderWaypoints(0);
    ScrPlace_Reset();
    CgameGlobals &cg = Cg();
    cg.nextSnap = &cg.activeSnapshots[0];
    cg.snap = &cg.activeSnapshots[0];
    HudClient_LookDownX(cg);
    cg.predictedPlayerState.clientNum = 0;
    cg.nextSnap->ps.clientNum = 0;
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
}

void HudClient::End()
{
    for (auto it = m_savedDvars.rbegin(); it != m_savedDvars.rend(); ++it)
        Dvar_SetFromStringByName(it->first.c_str(), it->second.c_str());
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    clientGameStateStrings_t &gameState = cls.gameState;
    std::memset(gameState.stringOffsets, 0, sizeof(gameState.stringOffsets));
    gameState.dataCount = 0;
    CG_ClearRenderWaypoints(0);
    CG_ClearHudGlobals();
    CG_ClearCursorHint(0);
    CG_ClearOffhandSelection(0);
    CG_FreeLocalClientRecords();
    m_savedDvars.clear();
    if (!m_materials.empty())
        AssetRegistryTest_Reset();
    m_materials.clear();
    m_recorder.reset();
}

void HudClient::SetConfigString(int index, const std::string &text)
{
    ASSERT_TRUE(TestGameState_SetConfigString(index, text)) << "the game-state store is full";
}

hudelem_t HudClient::Elem(int type)
{
    hudelem_t elem{};
    elem.type = static_cast<uint8_t>(type);
    elem.color.rgba = 0xFFFFFFFFu;
    elem.fontScale = 1.0f;
    elem.targetEntNum = 1023;
    elem.ui3dWindow = 255;
    elem.alignScreen = (SCRPLACE_ALIGN_LEFT << 4) | SCRPLACE_ALIGN_LEFT;
    return elem;
}

// The client game's own registration first, so a setting the client game owns keeps its type,
// default and domain for the tests that run later in the process.
static const dvar_t *FindOrRegisterClientGameDvar(const char *name)
{
    if (const dvar_t *dvar = Dvar_FindByName(name))
        return dvar;
    // The client game's start-up registers all three sets: a name of any of them gets its own
    // default, domain and flags, not the float the fixture makes below for other names.
    CG_RegisterDvars();
    CG_RegisterKillCamDvars();
    CG_RegisterHudDvars();
    return Dvar_FindByName(name);
}

void HudClient::SetDvar(const char *name, const char *value)
{
    const dvar_t *dvar = FindOrRegisterClientGameDvar(name);
    if (!dvar)
        dvar = Dvar_RegisterFloat(name, 0.0f, -1e9f, 1e9f, DVAR_CHANGEABLE_RESET, "");
    m_savedDvars.emplace_back(name, Dvar_DisplayableValue(dvar));
    Dvar_SetFromStringByName(name, value);
}

void HudClient::LinkMaterial(const char *name)
{
    m_materials.push_back(std::make_unique<Material>());
    AssetRegistryTest_LinkMaterial(m_materials.back().get(), name);
}

void HudClient::SetBoolDvar(const char *name, bool value)
{
    // A setting the client game does not own gets a registration of its own.
    if (!FindOrRegisterClientGameDvar(name))
        Dvar_RegisterBool(name, !value, DVAR_CHANGEABLE_RESET, "");
    SetDvar(name, value ? "1" : "0");
}

std::string HudTest_TakeDropError()
{
    std::string message = Com_GetErrorMessage();
    com_errorEntered = 0;
    return message;
}
