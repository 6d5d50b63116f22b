/*
 * Gives the shared player-model code the server's own ways to create, find and free model
 * instances, and runs that code for one player at a time. Binding fills the hook table of the
 * shared state, and an update copies the player's movement and view into the client information
 * before the instance, the animation and the aim blend are brought up to date from it. A rebuild
 * refreshes the client information and binds the hooks first, then goes through the same update.
 */
#include "game/g_player_model.h"

#include "bgame/bg_player_angles.h"
#include "bgame/bg_player_lerp.h"
#include "bgame/bg_player_model.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_weapon_attachments.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_client.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "qcommon/com_dobj.h"
#include "server/sv_game.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

DObj *CreateServerDObj(const DObjModel *models, int count, XAnimTree_s *tree, int handle, int, clientinfo_t *)
{
    return Com_ServerDObjCreate(models, count, tree, handle);
}

DObj *GetServerDObj(int handle, int)
{
    return Com_GetServerDObj(handle);
}

void FreeServerDObj(int handle, int)
{
    Com_SafeServerDObjFree(handle);
}

// The world model of the weapon the client holds, on the bone the client's body puts it on.
int AddHeldWeaponModel(DObjModel *models, int count, clientinfo_t *ci, int)
{
    // A full list is returned unchanged, so no entry is written at or past BG_MAX_PLAYER_MODELS.
    if (!BG_GetWeaponIndex(ci->weapon) || count >= BG_MAX_PLAYER_MODELS)
        return count;
    const WeaponDef *def = BG_GetWeaponDef(ci->weapon);
    // A variant of 16 or more reads slot 0, and an empty slot falls back to slot 0 just below.
    XModel *model = def->worldModel ? def->worldModel[ci->weaponModel < 16 ? ci->weaponModel : 0] : nullptr;
    if (!model && def->worldModel)
        model = def->worldModel[0];
    if (!model)
        return count;
    DObjModel &entry = models[count];
    entry = {};
    entry.model = model;
    entry.boneName = static_cast<uint16_t>(CG_GetWeaponAttachTag(false, def->weaponType, def->inventoryType));
    return count + 1;
}

} // namespace

void G_BindPlayerModelHooks(bgs_t *state)
{
    state->registerModel = SV_XModelGet;
    state->createDObj = CreateServerDObj;
    state->addHeldWeaponModel = AddHeldWeaponModel;
    state->addWeaponModels = BG_AttachWeaponModels;
    state->getDObj = GetServerDObj;
    state->freeDObj = FreeServerDObj;
    state->weaponChanged = nullptr;
}

void G_UpdatePlayerModel(game_entity_t *ent)
{
    clientinfo_t *ci = &level_bgs.clientinfo[ent->s.number];
    // The shared model code runs only inside the game's stretch of the frame.
    if (bgs != &level_bgs || !ci->infoValid)
        return;
    const player_state_t *ps = &ent->client->ps;
    ci->lerpMoveDir = static_cast<float>(ent->s.lerp.u.player.movementDir);
    ci->lerpLean = ent->s.lerp.u.player.leanf;
    Vec3Copy(ps->viewangles, ci->playerAngles);
    BG_UpdatePlayerDObj(-1, Com_GetServerDObj(ent->s.number), &ent->s, ci, static_cast<int>(ent->attachIgnoreCollision));
    // Looked up again because the update above may leave the player without an instance, and the
    // animation needs one.
    if (!Com_GetServerDObj(ent->s.number))
        return;
    BG_PlayerAnimation(-1, &ent->s, ci, ent->r.currentOrigin, ps->viewangles);
    BG_UpdateAimBlend(&ent->s, ci, level.frametime);
}

void G_RebuildPlayerDObj(game_entity_t *ent)
{
    const clientinfo_t &ci = level_bgs.clientinfo[ent->s.number];
    if (!ent->model || ent->client->sess.connected == CON_DISCONNECTED || !ci.infoValid || !ci.pXAnimTree)
        return;
    G_UpdateClientInfo(ent);
    // No frame of the level may have bound the model hooks yet.
    G_BindPlayerModelHooks(&level_bgs);
    // Still returns early unless bgs points at level_bgs, so the caller has to set that up first.
    G_UpdatePlayerModel(ent);
}
