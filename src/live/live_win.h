#pragma once
// The controller's online record as the menus read it.

// The user tier of the controller's record (1 marks a super user); 0 when it has none. The
// dedicated server's login carries no tier.
int LiveWin_GetUserTier(int controllerIndex);

// The clan name of the controller's online record; this program's online layer has none.
const char *LiveZuvan_GetClanName(int controllerIndex);
