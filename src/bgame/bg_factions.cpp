/*
 * Resolves which faction a team plays as and in what colour from string tables, and lets
 * zombies-mode entities name an animation by two small numbers in their state. Colours are read
 * once into a shared cache, so BG_LoadFactionColors must run before BG_GetTeamColor, and
 * BG_ResetFactionColors before colours for another map can be loaded. For animations, both sides
 * append their trees to their own list. BG_SetScriptMoverAnim writes a tree's list position and an
 * animation index into the entity state, and BG_UpdateScriptMoverAnim turns them back into a
 * running animation on the client. This works only while both lists have the same order, which
 * each registration checks.
 */
#include "bgame/bg_factions.h"

#include <cstdlib>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "cgame/cg_local.h"
#include "cgame/cscr_anim.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_utils.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "game/g_team.h"
#include "qcommon/com_error.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "ui/ui_gameinfo.h"
#include "universal/assertive.h"
#include "universal/com_stringtable.h"
#include "universal/q_shared.h"

namespace {

const char *const s_teamNames[TEAM_NUM_TEAMS] = {
    "TEAM_FREE", "TEAM_ALLIES", "TEAM_AXIS",  "TEAM_THREE", "TEAM_FOUR",
    "TEAM_FIVE", "TEAM_SIX",    "TEAM_SEVEN", "TEAM_EIGHT", "TEAM_SPECTATOR",
};

// The colours hold red, green and blue without alpha, and may be read only while initialized is
// set.
struct FactionData {
    bool initialized;
    float colors[TEAM_NUM_TEAMS][3];
};

FactionData s_factionData;

// A tree's position here, plus one, is what the entity state carries, so entries are appended and
// never reordered.
struct ScriptMoverTrees {
    XAnim_s *trees[MAX_SCRIPTMOVER_ANIMTREES];
    int count;
};

// Index 0 is the client's list and index 1 the server's; Side() maps the side constants to them.
ScriptMoverTrees s_scriptMoverTrees[2];

// Columns used here: 0 the faction name, 1 the team name, 2 to 4 red, green and blue from 0 to
// 255.
const StringTable *FactionTable()
{
    return BG_UnlockablesFindTable(Com_SessionMode_IsZombiesGame() ? "zm/factiontable.csv" : "mp/factiontable.csv");
}

// A null tree and a tree without a debug name both read as "", so the name comparisons never see a
// null pointer.
const char *TreeName(const XAnim_s *tree)
{
    return tree && tree->debugName ? tree->debugName : "";
}

ScriptMoverTrees *Side(int side)
{
    ASSERT(side == SCRIPTMOVER_SIDE_CLIENT || side == SCRIPTMOVER_SIDE_SERVER);
    return &s_scriptMoverTrees[side == SCRIPTMOVER_SIDE_SERVER ? 1 : 0];
}

// Compares entry n once both sides have it, so the side that registers later finds the mismatch.
// With A, B on the server, a client registering B first fails at n = 0.
void CheckTreeOrder(int n)
{
    const ScriptMoverTrees &server = s_scriptMoverTrees[1];
    const ScriptMoverTrees &client = s_scriptMoverTrees[0];
    if (n >= server.count || n >= client.count || !strcmp(TreeName(server.trees[n]), TreeName(client.trees[n])))
        return;
    Com_Printf(CON_CHANNEL_SYSTEM, "Error - script mover animtrees registered in different order:\n");
    for (int i = 0; i <= n; ++i)
        Com_Printf(CON_CHANNEL_SYSTEM, "[%u] Server <%s> Client <%s>\n", static_cast<unsigned>(i),
                   TreeName(server.trees[i]), TreeName(client.trees[i]));
    Com_Error(ERR_DROP, "Error - script mover animtrees registered in different order server <%s> client <%s>.\n",
              TreeName(server.trees[n]), TreeName(client.trees[n]));
}

} // namespace

const char *BG_GetTeamName(int team)
{
    ASSERT_MSG(team >= 0 && team < TEAM_NUM_TEAMS, "(team < TEAM_NUM_TEAMS)");
    return s_teamNames[team];
}

// Zombies mode counts as team based whatever its team count setting says.
bool BG_IsTeamBasedGame()
{
    return Com_SessionMode_IsZombiesGame() || Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT) > 1;
}

const char *BG_GetFactionForTeam(int team, const char *mapName)
{
    const bool mainTeam = team == TEAM_ALLIES || team == TEAM_AXIS;
    // The maps table has columns for the two main teams only, so a game with more teams, or any
    // other team, goes through the faction table by team name.
    if (Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT) > 2 || !mainTeam)
        return StringTable_Lookup(FactionTable(), 1, BG_GetTeamName(team), 0);
    const StringTable *maps = BG_UnlockablesFindTable(UI_GetMapsTableName());
    int row = StringTable_FindRowForValue(maps, 0, mapName ? mapName : "");
    if (row == -1)
        row = StringTable_FindRowForValue(maps, 0, "default");
    // A maps table without its "default" row leaves the team without a faction.
    if (row == -1)
        return "";
    return StringTable_GetColumnValueForRow(maps, row, team == TEAM_ALLIES ? 1 : 2);
}

bool BG_GetFactionColor(const char *factionName, float *outColor)
{
    const StringTable *table = FactionTable();
    // A null or empty name is not looked up, so a team without a faction cannot match a row whose
    // first cell is empty.
    const int row = factionName && *factionName ? StringTable_FindRowForValue(table, 0, factionName) : -1;
    if (row == -1)
        return false;
    for (int i = 0; i < 3; ++i)
        outColor[i] = static_cast<float>(std::atoi(StringTable_GetColumnValueForRow(table, row, 2 + i))) / 255.0f;
    outColor[3] = 1.0f;
    return true;
}

// A second call does nothing, even with another map name, until the cache is reset.
void BG_LoadFactionColors(const char *mapName)
{
    if (s_factionData.initialized)
        return;
    // Teams whose faction is not found keep this black.
    std::memset(s_factionData.colors, 0, sizeof(s_factionData.colors));
    for (int team = 0; team < TEAM_NUM_TEAMS; ++team) {
        // Four floats, because BG_GetFactionColor also writes alpha; the cache keeps the first
        // three.
        float color[4];
        if (BG_GetFactionColor(BG_GetFactionForTeam(team, mapName), color))
            std::memcpy(s_factionData.colors[team], color, sizeof(s_factionData.colors[team]));
    }
    s_factionData.initialized = true;
}

void BG_ResetFactionColors()
{
    s_factionData.initialized = false;
}

// outColor must have room for four floats.
void BG_GetTeamColor(int team, float *outColor)
{
    ASSERT_MSG(s_factionData.initialized, "(s_factionData.initialized)");
    ASSERT_MSG(team >= 0 && team < TEAM_NUM_TEAMS, "(team < TEAM_NUM_TEAMS)");
    std::memcpy(outColor, s_factionData.colors[team], sizeof(float) * 3);
    outColor[3] = 1.0f;
}

void BG_RegisterScriptMoverAnimTree(int side, XAnim_s *tree)
{
    if (!Com_SessionMode_IsZombiesGame())
        return;
    ScriptMoverTrees *list = Side(side);
    // The list holds 16 trees; a level script declaring more is refused, not written past.
    if (list->count >= MAX_SCRIPTMOVER_ANIMTREES) {
        Com_PrintError(CON_CHANNEL_SCRIPT, "Too many script mover animtrees, %s is not registered.\n",
                       TreeName(tree));
        return;
    }
    // A repeated name only draws a warning and still takes a new position.
    for (int i = 0; i < list->count; ++i) {
        if (!I_stricmp(TreeName(list->trees[i]), TreeName(tree)))
            Com_Printf(CON_CHANNEL_SYSTEM, "Warning - re-registration of animtree %s.\n", TreeName(tree));
    }
    // The count is raised before the check, because CheckTreeOrder skips entries at or past it.
    const int n = list->count++;
    list->trees[n] = tree;
    CheckTreeOrder(n);
}

void BG_SetScriptMoverAnim(int side, entity_state_t *es, const XAnim_s *tree, int animIndex, int flags)
{
    if (!Com_SessionMode_IsZombiesGame() || (es->eType != ET_SCRIPTMOVER && es->eType != ET_VEHICLE))
        return;
    ASSERT_MSG(tree, "(tree)");
    const ScriptMoverTrees *list = Side(side);
    int position = -1;
    // Trees are matched by pointer, not by name, and the first match wins if one was registered
    // twice.
    for (int i = 0; i < list->count && position < 0; ++i) {
        if (list->trees[i] == tree)
            position = i;
    }
    if (position < 0)
        Com_Error(ERR_DROP, "Unrecognized animtree '%s'. You may need to call ScriptModelsUseAnimTree()",
                  TreeName(tree));
    ASSERT_MSG(flags & (1 << 0), "(flags & (1 << 0))");
    // The entity type decides which member of the un2 union is in use. The position is stored plus
    // one so that 0 can mean no tree: the third tree, at position 2, is stored as 3.
    if (es->eType == ET_SCRIPTMOVER) {
        es->un2.moverState.treeId = static_cast<uint8_t>(position + 1);
        es->un2.moverState.animId = static_cast<int16_t>(animIndex);
    } else {
        es->un2.vehicleState.treeId = static_cast<uint8_t>(position + 1);
        es->un2.vehicleState.animId = static_cast<int16_t>(animIndex);
    }
}

// Tree and animation both at 0 is the state that makes BG_UpdateScriptMoverAnim stop playing.
void BG_ClearScriptMoverAnim(entity_state_t *es)
{
    if (!Com_SessionMode_IsZombiesGame())
        return;
    if (es->eType == ET_SCRIPTMOVER) {
        es->un2.moverState.treeId = 0;
        es->un2.moverState.animId = 0;
    } else if (es->eType == ET_VEHICLE) {
        es->un2.vehicleState.treeId = 0;
        es->un2.vehicleState.animId = 0;
    }
}

void BG_ClearScriptMoverAnimTrees(int side)
{
    // The old pointers stay in the array but are not read, since the count bounds every access.
    Side(side)->count = 0;
}

int BG_GetScriptMoverAnimTreeCount(int side)
{
    return Side(side)->count;
}

void BG_UpdateScriptMoverAnim(int localClientNum, centity_t *cent)
{
    ASSERT_MSG(cent, "(cent)");
    if (!Com_SessionMode_IsZombiesGame() || !(cent->flags & CENT_FLAG_NEXT_VALID))
        return;
    const entity_state_t &es = cent->nextState;
    int treeId;
    int animId;
    if (es.eType == ET_SCRIPTMOVER) {
        if (es.solid == 0xffffff)
            return;
        treeId = es.un2.moverState.treeId;
        animId = es.un2.moverState.animId;
    } else if (es.eType == ET_VEHICLE) {
        treeId = es.un2.vehicleState.treeId;
        animId = es.un2.vehicleState.animId;
    } else {
        return;
    }
    DObj *obj = Com_GetClientDObj(es.number, localClientNum);
    if (!obj)
        return;
    if (!treeId && !animId) {
        if (DObjGetTree(obj)) {
            DObjSetTree(obj, nullptr);
            CScr_SetEntityOwnAnimTree(localClientNum, es.number, nullptr);
        }
        return;
    }
    const ScriptMoverTrees *list = Side(SCRIPTMOVER_SIDE_CLIENT);
    // treeId 3 picks trees[2]. With three trees registered, treeId 4 gives null and the call
    // returns, leaving whatever is playing untouched.
    XAnim_s *anims = treeId >= 1 && treeId <= list->count ? list->trees[treeId - 1] : nullptr;
    if (!anims || animId < 0 || static_cast<unsigned int>(animId) >= XAnimGetAnimTreeSize(anims))
        return;
    const unsigned int anim = static_cast<unsigned int>(animId);
    XAnimTree_s *tree = DObjGetTree(obj);
    // When this animation already has its info in a tree of the same kind, returning here keeps it
    // from starting over on every update.
    if (tree && XAnimGetAnims(tree) == anims && XAnimFindInfo(tree, anim))
        return;
    // The model instance lets go of the old tree before the entity's own tree is replaced. If no
    // new tree can be made, the entity stays without one and the next update tries again.
    DObjSetTree(obj, nullptr);
    CScr_SetEntityOwnAnimTree(localClientNum, es.number, nullptr);
    tree = Com_XAnimCreateTree(anims);
    if (!tree)
        return;
    CScr_SetEntityOwnAnimTree(localClientNum, es.number, tree);
    DObjSetTree(obj, tree);
    XAnimSetGoalWeight(obj, anim, 1.0f, 0.2f, 1.0f, 0, 0, false, es.number);
}
