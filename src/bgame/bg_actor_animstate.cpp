/*
 * Turns the state word of an entity into animations on its model, through tables indexed by state
 * number, and works out the timed prone blend of actors. Actor_SetAnimState writes the word;
 * BG_GetEntityAnimStateIndex checks the entity and hands it to BG_UpdateEntityAnimState, which
 * compares the word with the last one applied. A changed word runs the enter handler of its table
 * row, an unchanged one the row's update handler. The handlers use fixed slots of the list that
 * BG_CreateDogAnims builds, so the slot numbers, that list and the state table have to change
 * together.
 */
#include "bgame/bg_actor_animstate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_item_touch.h"
#include "bgame/bg_state.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_sessionmode.h"
#include "universal/assertive.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

// One row for each state number; category is an index into s_animStateCategoryNames.
struct AnimStateName {
    const char *name;
    int category;
};

// The position is the category number used in s_animStateNames, so a name inserted in the middle
// would shift the categories behind it. Category 4, for example, is "pain".
const char *const s_animStateCategoryNames[] = {"init", "stop", "move", "combat", "pain", "death", "flashed", "traverse"};

// The position of a row is the state number carried in the state word, and s_dogStates follows the
// same order. A row moved here but not there would make a name select another state's handler. The
// STATE_ ranges below (14 to 17 stop, 40 to 46 traverse) depend on this order too.
const AnimStateName s_animStateNames[ACTOR_ANIMATION_COUNT] = {
    {"idle", 0},
    {"move_run", 2},
    {"move_start", 2},
    {"move_stop", 2},
    {"move_walk", 2},
    {"move_turn_left", 2},
    {"move_turn_right", 2},
    {"move_run_turn_left", 2},
    {"move_run_turn_right", 2},
    {"move_turn_around_left", 2},
    {"move_turn_around_right", 2},
    {"move_run_turn_around_left", 2},
    {"move_run_turn_around_right", 2},
    {"move_attack", 2},
    {"stop_idle", 1},
    {"stop_attackidle", 1},
    {"stop_attackidle_bark", 1},
    {"stop_attackidle_growl", 1},
    {"pain_main", 4},
    {"pain_front", 4},
    {"pain_back", 4},
    {"pain_left", 4},
    {"pain_right", 4},
    {"pain_run_front", 4},
    {"pain_run_back", 4},
    {"pain_run_left", 4},
    {"pain_run_right", 4},
    {"death_front", 5},
    {"death_back", 5},
    {"death_left", 5},
    {"death_right", 5},
    {"flashed", 6},
    {"combat_attackidle", 3},
    {"combat_attackidle_bark", 3},
    {"combat_attackidle_growl", 3},
    {"combat_attack_run", 3},
    {"combat_attack_player_close_range", 3},
    {"combat_attack_miss", 3},
    {"combat_attack_miss_left", 3},
    {"combat_attack_miss_right", 3},
    {"traverse_jump_up_40", 7},
    {"traverse_jump_up_80", 7},
    {"traverse_jump_down_40", 7},
    {"traverse_jump_down_80", 7},
    {"traverse_wallhop", 7},
    {"traverse_window", 7},
    {"traverse_through_hole_42", 7},
};

// The leaves of "DOG_ANIMS" 1 to 37, by index.
const char *const s_dogLeaves[] = {
    "german_shepherd_idle", "a_german_shepherd_prowl", "german_shepherd_run_stop", "german_shepherd_run_pain",
    "german_shepherd_run_attack", "german_shepard_run_turn_90_left", "german_shepard_run_turn_90_right",
    "german_shepard_turn_90_left", "german_shepard_turn_90_right", "german_shepard_run_turn_180_left",
    "german_shepard_run_turn_180_right", "german_shepherd_run_start_180_L", "german_shepherd_run_start_180_R",
    "german_shepard_run_pain_hit_front", "german_shepard_run_pain_hit_front", "german_shepard_run_pain_hit_front",
    "german_shepard_run_pain_hit_front", "german_shepard_pain_hit_front", "german_shepard_pain_hit_back",
    "german_shepard_pain_hit_left", "german_shepard_pain_hit_right", "german_shepherd_death_front",
    "german_shepard_death_hit_back", "german_shepard_death_hit_left", "german_shepard_death_hit_right",
    "german_shepherd_run_flashbang", "german_shepherd_attack_player_miss", "german_shepherd_attack_player_miss_turnL",
    "german_shepherd_attack_player_miss_turnR", "german_shepard_run_attack_low", "german_shepherd_traverse_up_40",
    "german_shepherd_traverse_up_80", "german_shepherd_traverse_down_40", "german_shepherd_traverse_down_80",
    "german_shepherd_run_jump_40", "german_shepherd_run_jump_window_40", "a_german_shepherd_prowl",
};

// The blend nodes after the leaves, each followed by its children.
struct DogNode {
    // Slot of the node itself. 38 to 44 follow directly on the 37 leaves, so the root's children
    // form one unbroken run.
    int index;
    const char *name;
    // Slot of children[0]; children[c] sits at firstChild + c.
    int firstChild;
    const char *children[3];
    // Number of used entries in children, at most 3; the unused ones are null and are not read.
    int childCount;
    unsigned int flags;
};

// The child ranges must neither overlap nor leave a gap: 45, 46 to 48, 49 to 51, then pairs from
// 52 to 59. With the root and slots 1 to 44 that makes exactly DOG_ANIM_COUNT, 60. In each look
// pair the plain anim comes first and the attack one second, which LookSet relies on.
const DogNode s_dogNodes[] = {
    {38, "german_shepherd_run_start_knob", 45, {"german_shepherd_run_start"}, 1, XANIM_NONLOOP_SYNC_TIME},
    {39, "german_shepherd_run_knob", 46, {"german_shepherd_run", "german_shepherd_run_lean_L", "german_shepherd_run_lean_R"}, 3, XANIM_LOOP_SYNC_TIME},
    {40, "german_shepherd_attackidle_knob", 49, {"german_shepherd_attackidle", "german_shepherd_attackidle_bark", "german_shepherd_attackidle_growl"}, 3, 0},
    {41, "german_shepherd_look_2", 52, {"german_shepherd_look_down", "german_shepherd_attack_look_down"}, 2, XANIM_ADDITIVE},
    {42, "german_shepherd_look_8", 54, {"german_shepherd_look_up", "german_shepherd_attack_look_up"}, 2, XANIM_ADDITIVE},
    {43, "german_shepherd_look_4", 56, {"german_shepherd_look_right", "german_shepherd_attack_look_right"}, 2, XANIM_ADDITIVE},
    {44, "german_shepherd_look_6", 58, {"german_shepherd_look_left", "german_shepherd_attack_look_left"}, 2, XANIM_ADDITIVE},
};

// Two number spaces share this enum: DOG_ values are slots in the dogs' anim list, STATE_ values
// are rows of the state tables. They overlap (1 is both DOG_IDLE and STATE_MOVE_RUN), and the
// compiler will not notice a mix-up.
enum : int {
    DOG_ROOT = 0,
    DOG_IDLE = 1,
    DOG_PROWL = 2,
    DOG_RUN_STOP = 3,
    DOG_RUN_START_KNOB = 38,
    DOG_RUN_KNOB = 39,
    DOG_ATTACKIDLE_KNOB = 40,
    DOG_LOOK_DOWN = 41,
    DOG_LOOK_UP = 42,
    DOG_LOOK_RIGHT = 43,
    DOG_LOOK_LEFT = 44,
    DOG_RUN_START = 45,
    DOG_RUN = 46,
    DOG_RUN_LEAN_L = 47,
    DOG_RUN_LEAN_R = 48,
    STATE_MOVE_RUN = 1,
    STATE_MOVE_WALK = 4,
    STATE_STOP_FIRST = 14,
    STATE_STOP_LAST = 17,
    STATE_TRAVERSE_FIRST = 40,
    STATE_TRAVERSE_LAST = 46,
};

// The usual fade time, in seconds.
constexpr float BLEND = 0.2f;
// lerp.u.actor.species of a dog.
constexpr int SPECIES_DOG = 1;

// Null until BG_CreateDogAnims has run and again after BG_ClearDogAnims. Its memory comes from the
// allocator the creator was given.
XAnim_s *s_dogAnims;

// One handler call's target: the entity's instance and tree.
struct DogTarget {
    DObj *obj;
    // The tree of obj. Weights are cleared through the tree but set through obj, so the two must
    // belong together.
    XAnimTree_s *tree;
    const entity_state_t *es;
};

// Takes the goal weight down over the given time; 0.0f cuts at once. On a knob or on DOG_ROOT it
// reaches what hangs below, which is why handlers clear first and set afterwards.
void BlendOut(const DogTarget &t, int anim, float seconds)
{
    XAnimClearTreeGoalWeights(t.tree, static_cast<unsigned>(anim), seconds, t.es->number);
}

unsigned int DoneNotify()
{
    return SL_FindString("done");
}

// Starts the main anim of a state at full weight and names the "done" notify for it. Callers that
// run on each frame pass restart as false, or the anim would keep jumping back to its start.
void Play(const DogTarget &t, int anim, bool restart = true)
{
    XAnimSetGoalWeightFull(t.obj, static_cast<unsigned>(anim), 1.0f, BLEND, 1.0f, DoneNotify(), 2, restart, t.es->number);
}

// Weights a helper anim, such as the child of a knob. It passes no notify name, so "done" is left
// to the anim started by Play.
void SetTo(const DogTarget &t, int anim, float weight, bool restart = false)
{
    XAnimSetGoalWeightFull(t.obj, static_cast<unsigned>(anim), weight, BLEND, 1.0f, 0, 0, restart, t.es->number);
}

// The look nodes are siblings of the dog's other anims: setting one leaves the rest playing.
void SetNoParents(const DogTarget &t, int anim, float weight, float seconds)
{
    XAnimSetGoalWeightNoParents(t.obj, static_cast<unsigned>(anim), weight, seconds, 1.0f, 0, 0, false, t.es->number);
}

// Chooses which child shows under each look node. The nodes are cut to zero first, then one child
// of each gets weight 1, so from then on the node weights set by LookFromAim decide how much of a
// look is seen.
void LookSet(const DogTarget &t, bool attack)
{
    for (int node : {DOG_LOOK_DOWN, DOG_LOOK_UP, DOG_LOOK_RIGHT, DOG_LOOK_LEFT})
        BlendOut(t, node, 0.0f);
    // First children of the up, down, left and right nodes. The attack variant is the next slot,
    // so 54 becomes 55.
    const int plain[] = {54, 52, 58, 56};
    for (int child : plain)
        SetNoParents(t, attack ? child + 1 : child, 1.0f, 0.0f);
}

// Splits each signed aim value over two opposite nodes, so at most one of a pair has weight. An
// up-down value of -0.4 gives the up node 0 and the down node 0.4; a positive left-right value
// goes to the left node.
void LookFromAim(const DogTarget &t)
{
    const float up = t.es->un2.animState.fAimUpDown;
    const float right = t.es->un2.animState.fAimLeftRight;
    SetNoParents(t, DOG_LOOK_UP, std::max(up, 0.0f), 0.05f);
    SetNoParents(t, DOG_LOOK_DOWN, std::max(-up, 0.0f), 0.05f);
    SetNoParents(t, DOG_LOOK_LEFT, std::max(right, 0.0f), 0.05f);
    SetNoParents(t, DOG_LOOK_RIGHT, std::max(-right, 0.0f), 0.05f);
}

void ClearLooks(const DogTarget &t)
{
    for (int node : {DOG_LOOK_DOWN, DOG_LOOK_UP, DOG_LOOK_LEFT, DOG_LOOK_RIGHT})
        BlendOut(t, node, 0.0f);
}

// prev is the state being left. Outside the traverse range it started none of these anims, so
// there is nothing to fade.
void TraverseCleanup(const DogTarget &t, int prev)
{
    if (prev < STATE_TRAVERSE_FIRST || prev > STATE_TRAVERSE_LAST)
        return;
    // Slots 31 to 36 are the traverse leaves. State 46, the through-hole one, plays the run
    // instead and has no leaf here.
    for (int anim = 31; anim <= 36; ++anim)
        BlendOut(t, anim, 0.3f);
}

// Shared by EnterRun and UpdateRun, so the lean keeps following the entity's lean amount while the
// state lasts.
void RunBlend(const DogTarget &t)
{
    float run = 1.0f;
    float left = 0.0f;
    float right = 0.0f;
    BG_DogRunLeanWeights(t.es->un2.animState.fLeanAmount, &run, &left, &right);
    BlendOut(t, DOG_PROWL, 0.3f);
    SetTo(t, DOG_RUN, run);
    SetTo(t, DOG_RUN_LEAN_L, left);
    SetTo(t, DOG_RUN_LEAN_R, right);
    // The three children carry the lean mix while their knob stays at full weight. No restart,
    // because this also runs from the update handler.
    Play(t, DOG_RUN_KNOB, false);
}

// Leaving the start, stop and turn anims behind when the dog did not come from the other gait.
void MoveCleanup(const DogTarget &t, int prev, int otherGait, bool plainLooks)
{
    // The other gait has done this cleanup when it was entered, so run and walk can change over
    // without it.
    if (prev == otherGait)
        return;
    BlendOut(t, DOG_RUN_START, 0.0f);
    BlendOut(t, DOG_RUN_STOP, 0.0f);
    // Slots 10 and 11 are the 180 degree run turns; they fade, where the start and stop anims are
    // cut.
    BlendOut(t, 10, BLEND);
    BlendOut(t, 11, BLEND);
    TraverseCleanup(t, prev);
    if (plainLooks)
        LookSet(t, false);
}

// prev is the state index last applied, without the toggle bit. anim is the row's anim column,
// which handlers with a fixed choice ignore.
typedef void (*EnterFn)(const DogTarget &t, int prev, int anim);
typedef void (*UpdateFn)(const DogTarget &t);

// The root is faded before Play; in the other order the clear would also take down the anim just
// started.
void EnterPlay(const DogTarget &t, int, int anim)
{
    BlendOut(t, DOG_ROOT, BLEND);
    Play(t, anim);
}

// The old anims leave in 0.1 seconds, while the new one still comes in over BLEND.
void EnterPlayQuick(const DogTarget &t, int, int anim)
{
    BlendOut(t, DOG_ROOT, 0.1f);
    Play(t, anim);
}

// The looks come after the play, because EnterPlayQuick clears from the root and would wipe them.
// The row's update handler then feeds them from the aim.
void EnterMissLook(const DogTarget &t, int prev, int anim)
{
    EnterPlayQuick(t, prev, anim);
    LookSet(t, false);
}

// LookFromAim has to come last, as LookSet inside MoveCleanup zeroes the look nodes.
void EnterRun(const DogTarget &t, int prev, int)
{
    MoveCleanup(t, prev, STATE_MOVE_WALK, true);
    RunBlend(t);
    LookFromAim(t);
}

// Leaves the run knob alone: UpdateWalk fades it on the following frames.
void EnterWalk(const DogTarget &t, int prev, int)
{
    MoveCleanup(t, prev, STATE_MOVE_RUN, false);
    Play(t, DOG_PROWL, false);
}

// The knob's single child gets its weight and restart before the knob itself is played, so the
// knob has something to show.
void EnterMoveStart(const DogTarget &t, int, int)
{
    BlendOut(t, DOG_ROOT, BLEND);
    BlendOut(t, DOG_RUN_STOP, 0.0f);
    SetTo(t, DOG_RUN_START, 1.0f, true);
    Play(t, DOG_RUN_START_KNOB, true);
}

// Fades the start and the run by name instead of clearing the root, so unrelated weights such as
// the looks survive.
void EnterMoveStop(const DogTarget &t, int, int)
{
    BlendOut(t, DOG_RUN_START, 0.0f);
    BlendOut(t, DOG_RUN_KNOB, BLEND);
    Play(t, DOG_RUN_STOP);
}

void EnterTurn(const DogTarget &t, int, int anim)
{
    BlendOut(t, DOG_ROOT, BLEND);
    BlendOut(t, DOG_RUN_STOP, BLEND);
    // Slots 6 to 13 are the turn leaves. Cutting them lets the new turn, which may be the same one
    // again, come in from no weight.
    for (int turn = 6; turn <= 13; ++turn)
        BlendOut(t, turn, 0.0f);
    Play(t, anim);
}

// Entry work shared by the stop states. A change within 14 to 17 skips it, so the looks do not
// reset when a dog goes from idle to barking.
void StopEntry(const DogTarget &t, int prev)
{
    if (prev >= STATE_STOP_FIRST && prev <= STATE_STOP_LAST)
        return;
    BlendOut(t, DOG_ROOT, BLEND);
    BlendOut(t, DOG_IDLE, BLEND);
    BlendOut(t, DOG_ATTACKIDLE_KNOB, BLEND);
    LookSet(t, true);
}

void EnterStopIdle(const DogTarget &t, int prev, int anim)
{
    StopEntry(t, prev);
    // Needed although StopEntry has the same call: coming from an attack idle, StopEntry returns
    // early.
    BlendOut(t, DOG_ATTACKIDLE_KNOB, BLEND);
    Play(t, anim);
}

void EnterStopAttackIdle(const DogTarget &t, int prev, int anim)
{
    StopEntry(t, prev);
    BlendOut(t, DOG_IDLE, BLEND);
    // Must precede Play, since slots 49 to 51 are children of this knob.
    BlendOut(t, DOG_ATTACKIDLE_KNOB, 0.1f);
    Play(t, anim);
}

// Plays the run without lean. Its row has no update handler, so the lean amount is not read during
// this state.
void EnterThroughHole(const DogTarget &t, int, int)
{
    BlendOut(t, DOG_ROOT, BLEND);
    SetTo(t, DOG_RUN, 1.0f);
    Play(t, DOG_RUN_KNOB, false);
}

void UpdateRun(const DogTarget &t)
{
    RunBlend(t);
    ClearLooks(t);
}

void UpdateWalk(const DogTarget &t)
{
    BlendOut(t, DOG_RUN_KNOB, 0.3f);
    Play(t, DOG_PROWL, false);
}

// Puts a one-shot anim at its end, 1.0 in normalized time. Looped anims and blend nodes are left
// alone, as they have no last frame of their own.
void FinishDeath(const DogTarget &t, int anim)
{
    const XAnim_s *anims = XAnimGetAnims(t.tree);
    if (!XAnimIsLooped(anims, static_cast<unsigned>(anim)) && XAnimIsLeaf(anims, static_cast<unsigned>(anim)))
        XAnimSetTime(t.tree, static_cast<unsigned>(anim), 1.0f, t.es->number);
}

struct DogStateRow {
    // Null for a state that starts nothing on a dog; such a word is not recorded as applied
    // either.
    EnterFn enter;
    int anim;
    // Runs on frames where the word has not changed; null when the anim needs no steering.
    UpdateFn update;
    // Set on the four death rows, which BG_FinishEntityAnimState may move to their end.
    bool deathFinish;
};

// The row number is the state number: word 15 without its toggle bit is stop_attackidle and plays
// slot 49. An anim of 0 goes with handlers that pick their own slots or with no handler.
const DogStateRow s_dogStates[ACTOR_ANIMATION_COUNT] = {
    {nullptr, 0, nullptr, false},           // idle
    {EnterRun, 0, UpdateRun, false},        // move_run
    {EnterMoveStart, 0, nullptr, false},    // move_start
    {EnterMoveStop, 0, nullptr, false},     // move_stop
    {EnterWalk, 0, UpdateWalk, false},      // move_walk
    {EnterTurn, 8, nullptr, false},         // move_turn_left
    {EnterTurn, 9, nullptr, false},         // move_turn_right
    {EnterTurn, 6, nullptr, false},         // move_run_turn_left
    {EnterTurn, 7, nullptr, false},         // move_run_turn_right
    {EnterTurn, 12, nullptr, false},        // move_turn_around_left
    {EnterTurn, 13, nullptr, false},        // move_turn_around_right
    {EnterTurn, 10, nullptr, false},        // move_run_turn_around_left
    {EnterTurn, 11, nullptr, false},        // move_run_turn_around_right
    {nullptr, 0, nullptr, false},           // move_attack
    {EnterStopIdle, 1, LookFromAim, false}, // stop_idle
    {EnterStopAttackIdle, 49, LookFromAim, false},
    {EnterStopAttackIdle, 50, LookFromAim, false},
    {EnterStopAttackIdle, 51, LookFromAim, false},
    {EnterPlay, 4, nullptr, false},         // pain_main
    {EnterPlay, 18, nullptr, false},
    {EnterPlay, 19, nullptr, false},
    {EnterPlay, 20, nullptr, false},
    {EnterPlay, 21, nullptr, false},
    {EnterPlay, 14, nullptr, false},        // pain_run_front
    {EnterPlay, 15, nullptr, false},
    {EnterPlay, 16, nullptr, false},
    {EnterPlay, 17, nullptr, false},
    {EnterPlay, 22, nullptr, true},         // death_front
    {EnterPlay, 23, nullptr, true},
    {EnterPlay, 24, nullptr, true},
    {EnterPlay, 25, nullptr, true},
    {EnterPlay, 26, nullptr, false},        // flashed
    {EnterPlay, 49, nullptr, false},        // combat_attackidle
    {EnterPlay, 50, nullptr, false},
    {EnterPlay, 51, nullptr, false},
    {EnterPlay, 5, nullptr, false},         // combat_attack_run
    {EnterPlayQuick, 30, nullptr, false},   // combat_attack_player_close_range
    {EnterMissLook, 27, LookFromAim, false},
    {EnterPlayQuick, 28, nullptr, false},
    {EnterPlayQuick, 29, nullptr, false},
    {EnterPlay, 31, nullptr, false},        // traverse_jump_up_40
    {EnterPlay, 32, nullptr, false},
    {EnterPlay, 33, nullptr, false},
    {EnterPlay, 34, nullptr, false},
    {EnterPlay, 35, nullptr, false},
    {EnterPlay, 36, nullptr, false},
    {EnterThroughHole, 0, nullptr, false},  // traverse_through_hole_42
};

int StateIndex(int word)
{
    return word & ~ANIM_STATE_TOGGLEBIT;
}

// The dog row of a state word; null for a word outside the table.
const DogStateRow *DogRow(int word)
{
    const int index = StateIndex(word);
    return index >= 0 && index < ACTOR_ANIMATION_COUNT ? &s_dogStates[index] : nullptr;
}

// False when the shared state, its hook or the model instance is absent; *t is written only on
// success.
bool GetTarget(int localClient, const entity_state_t *es, DogTarget *t)
{
    DObj *obj = bgs && bgs->getDObj ? bgs->getDObj(es->number, localClient) : nullptr;
    if (!obj)
        return false;
    *t = {obj, DObjGetTree(obj), es};
    return true;
}

} // namespace

// An exact, case-sensitive search. An unknown name gives 0, the same number as "idle", so the
// result does not tell the two apart.
int Actor_GetAnimStateIndex(unsigned int name)
{
    const char *text = SL_ConvertToString(name);
    for (int i = 0; i < ACTOR_ANIMATION_COUNT; ++i)
        if (!std::strcmp(s_animStateNames[i].name, text))
            return i;
    return 0;
}

const char *Actor_GetAnimStateName(int animStateIndex)
{
    // The toggle bit is dropped first, so a raw state word can be passed as well as a plain index.
    const int index = StateIndex(animStateIndex);
    return index >= 0 && index < ACTOR_ANIMATION_COUNT ? s_animStateNames[index].name : nullptr;
}

// Looks up in two steps: state 31 has category 6, which is "flashed".
const char *Actor_GetAnimStateCategoryName(int animStateIndex)
{
    const int index = StateIndex(animStateIndex);
    return index >= 0 && index < ACTOR_ANIMATION_COUNT ? s_animStateCategoryNames[s_animStateNames[index].category]
                                                       : nullptr;
}

void Actor_GetAnimState(const entity_state_t *es, int *animState, int *animSubState)
{
    ASSERT(es);
    ASSERT(animState);
    ASSERT(animSubState);
    *animState = StateIndex(es->un2.animState.state);
    *animSubState = es->un2.animState.subState;
}

void Actor_SetAnimState(entity_state_t *es, int animStateIndex, int animSubState)
{
    // The opposite of the current toggle bit. Setting the same state twice therefore gives two
    // different words, and the comparison in BG_AnimStateNeedsApply sees a change.
    const int toggle = (es->un2.animState.state & ANIM_STATE_TOGGLEBIT) ^ ANIM_STATE_TOGGLEBIT;
    es->un2.animState.state = static_cast<int16_t>(StateIndex(animStateIndex) | toggle);
    // Only the low 8 bits are kept: 300 would be stored as 44.
    es->un2.animState.subState = static_cast<uint8_t>(animSubState);
}

bool BG_AnimStateNeedsApply(const XAnimTree_s *tree, const AnimStateApplied *applied, int stateWord)
{
    // Compares whole words, toggle bit included; comparing indices would miss a repeated state.
    if (stateWord != applied->stateWord)
        return true;
    // State 0 has nothing to start again once its word is the recorded one.
    if (!StateIndex(stateWord))
        return false;
    // An applied state is applied again if its tree has lost its root, since the weights set
    // before are gone with it.
    if (applied->applied)
        return tree && !XAnimTreeHasRoot(tree);
    return true;
}

void BG_UpdateEntityAnimState(int localClient, const entity_state_t *es, AnimStateInfo *info)
{
    if (Com_SessionMode_IsZombiesGame()) {
        BG_AnimStateDef_Update(localClient, es, info);
        return;
    }
    const int word = es->un2.animState.state;
    const DogStateRow *row = DogRow(word);
    // A state outside the table plays nothing.
    if (!row)
        return;
    if (BG_AnimStateNeedsApply(info->tree, &info->applied, word)) {
        // Leaves the record as it was, so the next state's handler still gets the last state that
        // had a handler as prev.
        if (!row->enter)
            return;
        DogTarget t;
        if (GetTarget(localClient, es, &t))
            row->enter(t, StateIndex(info->applied.stateWord), row->anim);
        // Stored after the enter handler, which needs the previous word for prev.
        info->applied = {1, word};
        return;
    }
    DogTarget t;
    if (info->applied.applied && row->update && GetTarget(localClient, es, &t))
        row->update(t);
}

// Does nothing for states other than the four deaths.
void BG_FinishEntityAnimState(int localClient, const entity_state_t *es, AnimStateInfo *)
{
    const DogStateRow *row = DogRow(es->un2.animState.state);
    DogTarget t;
    if (row && row->deathFinish && GetTarget(localClient, es, &t))
        FinishDeath(t, row->anim);
}

void BG_GetEntityAnimStateIndex(int localClient, const entity_state_t *es, AnimStateInfo *info)
{
    if (!es || !info || !info->tree || !bgs || !bgs->getDObj)
        return;
    const DObj *obj = bgs->getDObj(es->number, localClient);
    // The slots are only meaningful on the tree that info tracks, so an instance built over
    // another one is skipped.
    if (!obj || DObjGetTree(obj) != info->tree)
        return;
    const XAnim_s *anims = XAnimGetAnims(info->tree);
    if (Com_SessionMode_IsZombiesGame()) {
        const AnimStateDef *def = BG_GetAnimStateDefForAiType(es->lerp.u.actor.aiType & 0xFF);
        if (!def || !def->states || def->anims != anims)
            return;
    } else if (es->lerp.u.actor.species != SPECIES_DOG || !anims || XAnimGetAnimTreeSize(anims) < DOG_ANIM_COUNT) {
        // Only dogs have a state table; the dogs' indices need a tree of the dogs' size.
        return;
    }
    BG_UpdateEntityAnimState(localClient, es, info);
}

XAnim_s *BG_GetDogAnims()
{
    return Com_SessionMode_IsZombiesGame() ? nullptr : s_dogAnims;
}

// Builds the list once; later calls return early until BG_ClearDogAnims has dropped it.
void BG_CreateDogAnims(DogAnimAllocFn alloc)
{
    if (Com_SessionMode_IsZombiesGame() || s_dogAnims)
        return;
    s_dogAnims = XAnimCreateAnimList("DOG_ANIMS", DOG_ANIM_COUNT, alloc);
    ASSERT(s_dogAnims);
    // The root's 44 children are the 37 leaves and 7 blend nodes, slots 1 to 44.
    XAnimBlend(s_dogAnims, DOG_ROOT, "root", 1, 44, 0);
    // Slot 0 is the root, so leaf i goes to slot i + 1.
    for (int i = 0; i < static_cast<int>(sizeof(s_dogLeaves) / sizeof(s_dogLeaves[0])); ++i)
        BG_SetXAnimByName(s_dogAnims, static_cast<unsigned>(i + 1), s_dogLeaves[i]);
    for (const DogNode &node : s_dogNodes) {
        XAnimBlend(s_dogAnims, static_cast<unsigned>(node.index), node.name, static_cast<unsigned>(node.firstChild),
                   static_cast<unsigned>(node.childCount), node.flags);
        for (int c = 0; c < node.childCount; ++c)
            BG_SetXAnimByName(s_dogAnims, static_cast<unsigned>(node.firstChild + c), node.children[c]);
    }
    // Comes last, when each slot of the list has been filled.
    XAnimProcessListFlags(s_dogAnims);
}

// Only the pointer is dropped; nothing is freed here.
XAnim_s *BG_ClearDogAnims()
{
    XAnim_s *anims = s_dogAnims;
    s_dogAnims = nullptr;
    return anims;
}

void BG_ShutdownEntityAnimStates()
{
    // Multiplayer scripts precache definitions too: what they hold goes with the game.
    BG_FreeAnimStateDefs();
    if (!Com_SessionMode_IsZombiesGame())
        BG_ClearDogAnims();
}

// The weights add up to 1, and left or right is 0. Only the last 0.05 before 1 or -1 is graded: a
// lean of 0.98 gives right 0.4 and run 0.6, 0.95 or any smaller positive lean gives right 1, and
// 1.0 gives the plain run.
void BG_DogRunLeanWeights(float leanAmount, float *run, float *left, float *right)
{
    // A NaN lean from the network counts as none.
    const float lean = std::isnan(leanAmount) ? 0.0f : leanAmount;
    *left = 0.0f;
    *right = 0.0f;
    if (lean > 0.0f)
        *right = std::clamp((1.0f - std::max(lean, 0.95f)) * 20.0f, 0.0f, 1.0f);
    else if (lean < 0.0f)
        *left = std::clamp((std::min(lean, -0.95f) + 1.0f) * 20.0f, 0.0f, 1.0f);
    *run = 1.0f - *left - *right;
}

// Also moves the record on: a blend that has run out is closed here. With flagA or flagB set it
// answers false and leaves the record untouched.
bool BG_ActorProneIsActive(actor_prone_info_t *info, int time)
{
    if (!info->prone || info->flagA || info->flagB)
        return false;
    const int duration = info->blendDuration;
    // The duration is negative, so subtracting it adds its length. With start 1000 and duration
    // -500 the pose is still active at 1500 and ends at 1501.
    if (duration < 0 && time > info->startTime - duration) {
        info->prone = 0;
        return false;
    }
    // A duration of 0 stands for fully prone with no blend running.
    if (duration > 0 && time > info->startTime + duration)
        info->blendDuration = 0;
    return true;
}

// How far down the actor is, 0 to 1, for times from startTime on. Like BG_ActorProneIsActive it
// closes a finished blend, but it does not look at the two flags.
float BG_ActorProneFraction(actor_prone_info_t *info, int time)
{
    if (!info->prone)
        return 0.0f;
    const int duration = info->blendDuration;
    if (!duration)
        return 1.0f;
    if (duration < 0) {
        // Leaving counts down: start 1000, duration -400 and time 1100 give 1 - 100/400 = 0.75.
        if (time <= info->startTime - duration)
            return 1.0f - static_cast<float>(time - info->startTime) / static_cast<float>(-duration);
        info->prone = 0;
        return 0.0f;
    }
    // Entering counts up: the same times with duration 400 give 0.25. The zero case has returned
    // above, so the division is defined.
    if (time <= info->startTime + duration)
        return static_cast<float>(time - info->startTime) / static_cast<float>(duration);
    info->blendDuration = 0;
    return 1.0f;
}
