#pragma once

struct anim_data_t;
struct CgameGlobals;
struct XAnim_s;

// The client side's player animation data: the session's animation tree and compiled animation
// script, shared by every local client.
extern anim_data_t cg_bgsAnim;

// The allocator of the client game's animation trees.
void *Hunk_AllocXAnimClient(int size);
void Hunk_FreeXAnimClient(void *p, int size);
// The allocator of the anim-state definitions the client game loads; they stay with the map's
// hunk, and the client game forgets them at its shutdown when no server shares them.
void *Hunk_AllocAnimStateDefClient(int size);
// Frees an animation list made with the client's allocator, its debug names with it.
void CG_FreeAnimList(XAnim_s *anims);

// The client side's anim-tree session on the server instance (no server game in the process),
// ended however the load ends.
struct CgServerAnimTreeSession {
    explicit CgServerAnimTreeSession(int user);
    ~CgServerAnimTreeSession();
    CgServerAnimTreeSession(const CgServerAnimTreeSession &) = delete;
    CgServerAnimTreeSession &operator=(const CgServerAnimTreeSession &) = delete;
};

// Points the client side's shared-game state at the client's animation data.
void CG_BindSharedGameAnimData(CgameGlobals *cgameGlob);
// Clears the client's animation data (a new script load), freeing the player anim list the client
// built itself; the trees over it go first.
void CG_ClearAnimData();
// Takes the player animations (the server's, with a server in the process; else the map's, loaded
// and built for the client side) and makes one tree per client, player corpse, actor and actor
// corpse; CG_FreeAnimTrees frees them again.
void CG_LoadAnimTrees(int localClientNum, const char *mapName);
// The actors' and actor corpses' trees that are still missing, once the default animation-state
// definition has its animations (a client of a remote server loads them with its scripts).
void CG_CreateActorAnimTrees(int localClientNum);
void CG_FreeAnimTrees(int localClientNum);
