/*
 * Runs one visibility update with a world fixture alive and client 0 posing as active, then
 * restores the connection state and clears the client-game flag only if it was clear before.
 */
#include "support/ui_visibility_in_game.h"

#include "client/cl_uivisibility.h"
#include "client/client.h"
#include "support/cg_world_fixture.h"

void UiVisibility_RebuildInGame()
{
    CgWorldFixture world;
    const connstate_t state = CL_GetLocalClientConnectionState(0);
    const bool cgameUp = CL_LocalClient_IsCGameInitialized(0);
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    CL_UpdateUIVisibilityBits(0);
    if (!cgameUp)
        CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    CL_SetLocalClientConnectionState(0, state);
}
