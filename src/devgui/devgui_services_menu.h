#pragma once
// What the game scripts ask of the developer menu: whether it is open. The dedicated server
// draws no developer menu, so it never is.

bool DevGui_IsActive();
