#pragma once
// What the game asks of the developer menu itself: whether it is open. The dedicated server
// draws no developer menu, so it is never open.

// True while the developer menu is open (the game's key queries answer 0 then).
bool DevGui_IsActive();
