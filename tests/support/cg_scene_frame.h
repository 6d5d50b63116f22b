#pragma once
// One frame of a client-game entity handler, read off the renderer's scene.
#include <vector>

#include "support/scene_adds.h"

struct centity_t;

// Runs the handler on the entity of local client 0 and returns what it added to the emptied
// scene. With sharedGame the handler runs in the client's shared-game state, as the client
// game's frame runs it (the shared game's model and animation code then runs too).
std::vector<SceneDObjAdd> CgScene_HandlerFrame(void (*handler)(int, centity_t *), centity_t *cent,
                                               bool sharedGame = false);
