#pragma once
// Animation trees. A script declares the tree it uses ("#using_animtree") and names animations of
// it; the references are collected while scripts load, and the load cycle's precache step parses
// each tree's "animtrees/%s.atr" file, keeps the nodes that matter, builds the skeletal-animation
// list with its node indexes and resolves every reference to an animation value
// ((tree number << 16) | node index).
#include <cstdint>

#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_native.h"

struct XAnim_s;

enum : int {
    MAX_XANIMTREE_NUM = 128,
    ANIMTREE_NAMES = 0,
    ANIMTREE_XANIM = 1,
    SCR_XANIM_USER_COUNT = 2,
    XANIM_CLIENT_NAME_SIZE = 80,
};

struct scrAnimPub_t {
    unsigned int animtrees;     // one child per tree file name: the tree record
    unsigned int animtree_node; // set while a tree is built
    unsigned int animTreeNames; // the names object of the tree of the last #using_animtree
    XAnim_s *xanim_lookup[SCR_XANIM_USER_COUNT][MAX_XANIMTREE_NUM];
    unsigned int xanim_num[SCR_XANIM_USER_COUNT];
    unsigned int animTreeIndex;
    bool animtree_loading;
};

struct scrAnimGlob_t {
    const char *start; // the text being parsed and the parse cursor
    const char *pos;
    uint16_t using_xanim_lookup[SCR_XANIM_USER_COUNT][MAX_XANIMTREE_NUM]; // tree record of each number
    int keepAll; // keep animations no script references
    int sessionUser; // the user the open session loads for
    bool wholeTree[SCR_XANIM_USER_COUNT][MAX_XANIMTREE_NUM]; // asked for by name: every node kept and named
};

// A built tree as the client instance checks its own against it.
struct XAnimClientName {
    char name[XANIM_CLIENT_NAME_SIZE];
};
struct XAnimTreeForClient {
    const char *name;
    XAnim_s *anims;
    int nodeCount;
    XAnimClientName *entries; // names of the nodes server scripts reference, by node index
};

extern scrAnimPub_t gScrAnimPub[SCRIPT_INSTANCE_MAX];
extern scrAnimGlob_t gScrAnimGlob[SCRIPT_INSTANCE_MAX];
extern XAnimTreeForClient gGScrXAnimTreesForClient[SCR_XANIM_USER_COUNT][MAX_XANIMTREE_NUM];

// Property flags of a node.
enum : unsigned int {
    XANIM_FLAG_LOOPSYNC = 0x01,
    XANIM_FLAG_NONLOOPSYNC = 0x02,
    XANIM_FLAG_COMPLETE = 0x08,
    XANIM_FLAG_ADDITIVE = 0x10,
    XANIM_FLAG_CLIENT = 0x20,
    XANIM_FLAG_SEPARATE = 0x40,
    XANIM_FLAG_FORCELOAD = 0x88,
};

using ScrAnimAllocFn = void *(*)(int size);

// References while scripts load.
void Scr_UsingTree(scriptInstance_t inst, const char *name, unsigned int sourcePos);
void Scr_UsingTreeClient(scriptInstance_t inst, const char *name);
// Records the u32 at slot as a reference to animation name (a string) of the current tree.
void Scr_EmitAnimation(scriptInstance_t inst, char *slot, unsigned int name, unsigned int sourcePos);
void Scr_FindAnim(scriptInstance_t inst, const char *treeName, const char *animName, uint32_t *slot, int user);
unsigned int Scr_GetCurrentAnimTreeIndex(scriptInstance_t inst);

// Built lists.
XAnim_s *Scr_FindAnimTree(scriptInstance_t inst, const char *treeName);
// The list of tree number index of the server's (or the client's) set; null when there is none.
XAnim_s *Scr_GetAnims(scriptInstance_t inst, unsigned int index);
XAnim_s *Scr_GetAnimsClient(scriptInstance_t inst, unsigned int index);
unsigned int Scr_GetAnimsIndex(scriptInstance_t inst, const XAnim_s *anims);
// The list an animation value of the instance's own scripts names by its tree number: the client
// instance's scripts number their trees in the client's set.
XAnim_s *Scr_GetScriptAnims(scriptInstance_t inst, unsigned int index);
// The name (debug: the debug name) of an animation value of the instance's scripts; "" when the
// value names no node of a built tree.
const char *Scr_GetAnimationName(scriptInstance_t inst, uint32_t anim, bool debug = false);

// Builds tree number n of a user (checksum on: the build is folded into the script checksum).
void Scr_PrecacheAnimTree(scriptInstance_t inst, ScrAnimAllocFn allocator, int user, unsigned int n, bool checksum);
// Every tree of a user; the caller says whether the build counts for the checksum (not while the
// server runs a game).
void Scr_PrecacheAnimTrees(scriptInstance_t inst, ScrAnimAllocFn allocator, int user, bool modifyChecksum);
void Scr_ClearAnimTreesForClient(int user);
// Adds the tree of that name to the open session's user, to be built whole by the precache: no
// script's references choose its nodes, so all are kept and each is named in its client record.
// False for a name that is no tree name.
bool Scr_LoadAnimTreeByName(scriptInstance_t inst, const char *name);

// The animation-tree session of an instance.
void Scr_BeginLoadAnimTrees(scriptInstance_t inst, int xanimIndex);
void Scr_EndLoadAnimTrees(scriptInstance_t inst);
bool Scr_IsAnimTreeLoading(scriptInstance_t inst);
unsigned int Scr_GetAnimTreeNames(scriptInstance_t inst);
void Scr_ClearAnimTreeNames(scriptInstance_t inst);
void Scr_ClearAnimCounts(scriptInstance_t inst);
// Forgets the animation-tree session of an instance whose store was just reset.
void Scr_ResetAnimTreeState(scriptInstance_t inst);
// The server instance keeps every animation while com_animCheck is set (copied each frame).
void Scr_SetAnimCheck(int inst, bool on);

void TRACK_scr_animtree();
