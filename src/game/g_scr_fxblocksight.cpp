/*
 * Turns the entity a script passes into a sight blocker, using the float passed after it; entities
 * that are not ET_GENERAL are refused.
 */
#include "game/g_scr_fxblocksight.h"

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "server/sv_fx_visblocker.h"

void GScr_FXBlockSight()
{
    game_entity_t *ent = GScr_GetEntity(0);
    if (ent->s.eType != ET_GENERAL) {
        Scr_ParamError(SCRIPTINSTANCE_SERVER, 0, "FXSightBlock: entity must be ET_GENERAL type");
        return;
    }
    SV_FX_SetVisBlocker(ent, Scr_GetFloat(SCRIPTINSTANCE_SERVER, 1));
}
