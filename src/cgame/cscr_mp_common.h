#pragma once
// What the multiplayer client builtins share: the local client's record of script-set values
// and the search for the local client whose player a player-only method's self is.
#include "cgame/cscr_methods.h"
#include "cgame/cscr_mp_state.h"
#include "clientscript/scr_entity.h"

struct CgameGlobals;
struct bgs_t;

// The record of a local client; null where no client game runs.
CScrMPState *CScr_MPState(int localClientNum);
// The local-client argument and that client's record; null after the error raised for a number
// that is no local client or one without a client game.
CScrMPState *CScr_MPStateArg(unsigned int index, int *localClientNum = nullptr);
// Every local client's record and the shared tables of the multiplayer builtins back to their
// start (the client scripts load for a new level).
void CScr_ResetMultiplayerScriptState();
// The local client whose snapshot player is self: -2 after notPlayerError (self is no player a
// local client sees), -1 when no active local client with a snapshot shows that player.
int CScr_PlayerOnlyLocalClient(scr_entref_t entref, const char *notPlayerError);

// The client game's shared-game state stands in for the current side's while it lives.
class CScrClientSharedGame {
public:
    explicit CScrClientSharedGame(CgameGlobals *cgameGlob);
    ~CScrClientSharedGame();
    CScrClientSharedGame(const CScrClientSharedGame &) = delete;
    CScrClientSharedGame &operator=(const CScrClientSharedGame &) = delete;

private:
    bgs_t *m_previous;
};
