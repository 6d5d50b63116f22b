/*
 * Hooks the player animation script into the server and manages the lifetime of the anim trees of
 * clients, player corpses and actor corpses. The script load has to come first: it expects bgs to
 * point at level_bgs, and tree creation then reads the animation list from level_bgs.animData.
 * Freeing clears each tree pointer, so a slot that never had a tree, or is freed twice, is passed
 * over.
 */
#include "game/g_animscript.h"

#include "bgame/bg_animscript.h"
#include "bgame/bg_state.h"
#include "game/actor_animstate.h"
#include "game/g_corpse.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_scr_callbacks.h"
#include "game/g_utils.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "sound/snd_banks.h"
#include "universal/assertive.h"
#include "xanim/xanim.h"

namespace {

uint32_t FindSound(const char *name)
{
    return SND_GetAliasId(name);
}

void PlaySound(int clientNum, uint32_t soundHandle)
{
    G_PlaySoundEvent(&g_entities[clientNum], static_cast<int>(soundHandle), 0, 0);
}

// Actor corpses play the actors' animations: those of the default anim-state definition.
XAnim_s *DefaultActorAnims()
{
    XAnim_s *anims = Actor_GetAnimStateDefAnims(0);
    if (!anims)
        Com_Error(ERR_DROP, "G_CreateAnimTrees: the map's data has no default animation state definition for actor corpses");
    return anims;
}

// Takes the pointer by reference so that the slot itself is cleared, not a copy of it.
void FreeHunkTree(XAnimTree_s *&tree)
{
    if (!tree)
        return;
    XAnimFreeTree(tree, nullptr);
    tree = nullptr;
}

const char *MapName()
{
    const dvar_t *mapname = Dvar_FindByName("mapname");
    return mapname ? Dvar_GetString(mapname) : "";
}

} // namespace

void G_BindAnimScriptSounds(anim_data_t *data)
{
    data->findSound = FindSound;
    data->playSound = PlaySound;
}

void G_LoadPlayerAnimScript()
{
    ASSERT(bgs == &level_bgs);
    const char *mapName = MapName();
    BG_LoadPlayerAnimScript(mapName, true);
    BG_BuildPlayerAnims(mapName);
}

void G_CreateAnimTrees()
{
    XAnim_s *anims = level_bgs.animData->animList;
    ASSERT(anims);
    // Refused before any tree is made.
    const bool zombies = Com_SessionMode_IsZombiesGame();
    // Stays null in the zombies mode, where the corpse loop below skips tree creation before using
    // it.
    XAnim_s *actorAnims = zombies ? nullptr : DefaultActorAnims();
    const int maxClients = Dvar_GetInt(com_maxclients);
    for (int i = 0; i < maxClients; ++i)
        level_bgs.clientinfo[i].pXAnimTree = XAnimCreateTree(anims, Hunk_AllocXAnimServer);
    for (player_corpse_info_t &corpse : g_playerCorpseInfo)
        corpse.clientInfo.pXAnimTree = XAnimCreateTree(anims, Hunk_AllocXAnimServer);
    for (actor_corpse_info_t &corpse : g_scr_data.actorCorpseInfo) {
        corpse.entnum = -1;
        if (zombies)
            continue;
        corpse.tree = XAnimCreateTree(actorAnims, Hunk_AllocActorXAnimServer);
        corpse.treeInScriptMemory = 0;
    }
}

void G_FreeActorCorpseTree(actor_corpse_info_t *corpse)
{
    if (!corpse->tree)
        return;
    // The flag tells which allocator owns the tree; it must be set together with the tree, or the
    // memory goes back to the wrong one.
    if (corpse->treeInScriptMemory)
        Com_XAnimFreeTree(corpse->tree);
    else
        XAnimFreeTree(corpse->tree, nullptr);
    corpse->tree = nullptr;
    corpse->treeInScriptMemory = 0;
}

void G_FreeAnimTrees()
{
    // Walks the whole array, though trees were made only below com_maxclients; the remaining slots
    // are skipped when null.
    for (clientinfo_t &info : level_bgs.clientinfo)
        FreeHunkTree(info.pXAnimTree);
    for (player_corpse_info_t &corpse : g_playerCorpseInfo)
        FreeHunkTree(corpse.clientInfo.pXAnimTree);
    for (actor_corpse_info_t &corpse : g_scr_data.actorCorpseInfo)
        G_FreeActorCorpseTree(&corpse);
}
