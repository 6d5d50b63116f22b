#pragma once
// Factions and team names: the faction each team plays as, from the maps table for the two main
// teams and the faction table by team name otherwise, with each team's colour; and the list of
// animation trees script movers play from in zombies mode, declared in one order on both sides.
#include "xanim/xanim.h"

struct entity_state_t;

enum : int {
    MAX_SCRIPTMOVER_ANIMTREES = 16,
    SCRIPTMOVER_SIDE_CLIENT = 0,
    SCRIPTMOVER_SIDE_SERVER = 1,
};

const char *BG_GetTeamName(int team);
bool BG_IsTeamBasedGame();
// The faction name of a team, "" when none.
const char *BG_GetFactionForTeam(int team, const char *mapName);
// (red, green, blue) / 255 and alpha 1; false, leaving outColor alone, for an unknown faction.
bool BG_GetFactionColor(const char *factionName, float *outColor);
void BG_LoadFactionColors(const char *mapName);
void BG_ResetFactionColors();
void BG_GetTeamColor(int team, float *outColor);

// Script-mover animation trees of one side; all do nothing outside zombies mode.
void BG_RegisterScriptMoverAnimTree(int side, XAnim_s *tree);
void BG_SetScriptMoverAnim(int side, entity_state_t *es, const XAnim_s *tree, int animIndex, int flags);
void BG_ClearScriptMoverAnim(entity_state_t *es);
void BG_ClearScriptMoverAnimTrees(int side);
int BG_GetScriptMoverAnimTreeCount(int side);
// The client side: a script mover's or vehicle's model instance plays the animation its state
// names from the client's tree list (the running one is kept, another tree is made for a new
// one), or stops playing when the state names none. Brush-model movers have no instance to
// animate; numbers past the list or the tree are ignored.
struct centity_t;
void BG_UpdateScriptMoverAnim(int localClientNum, centity_t *cent);
