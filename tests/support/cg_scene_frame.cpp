#include "support/cg_scene_frame.h"

#include "bgame/bg_state.h"
#include "cgame/cg_main.h"

std::vector<SceneDObjAdd> CgScene_HandlerFrame(void (*handler)(int, centity_t *), centity_t *cent, bool sharedGame)
{
    // The shared-game state goes back to none however the handler leaves.
    struct SharedGame {
        explicit SharedGame(bool on) { bgs = on ? &CG_GetLocalClientGlobals(0)->bgs : nullptr; }
        ~SharedGame() { bgs = nullptr; }
    };
    Scene_Clear();
    {
        const SharedGame state(sharedGame);
        handler(0, cent);
    }
    return Scene_DObjAdds();
}
