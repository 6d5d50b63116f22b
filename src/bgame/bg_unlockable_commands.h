#pragma once
// The unlockables' console commands (all for controller 0) and their dvars, registered once for
// the life of the process.

void BG_UnlockablesRegisterCommandsAndDvars();
// What purchaseItem charges: a dual-wield item is sold at its base weapon's dual-wield price.
int BG_UnlockablesGetPurchaseItemPrice(int item);
