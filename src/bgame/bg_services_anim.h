#pragma once
// The shared-game state the animation system reads: the game time and the two hooks the client
// side sets on animation goals and times. The server's state sets neither, and no thread runs a
// shared-game state before the game is built, so the animation system finds none and calls no
// hook.

struct bgs_t {
    int time; // milliseconds
    // On a goal change: the caller's argument, the info and the time the blend ends; on freeing an
    // info: -1, the info and the state's time.
    void (*animGoalHook)(int hookArg, unsigned int infoIndex, int endTimeMs);
    // On XAnimSetTime: the caller's argument and the info.
    void (*animTimeHook)(int hookArg, unsigned int infoIndex);
};

// The calling thread's shared-game state; null while the thread runs none.
bgs_t *BG_GetCurrentState();
// Makes state the calling thread's shared-game state (null: none).
void BG_SetCurrentState(bgs_t *state);
