#pragma once
// The bone a weapon's world model hangs on, for the server's and the client's player models.

// Grenades and mines hang in the hand unless carried as an item; other weapons on the right-hand
// bone, or the left-hand one while the second weapon of a dual-wield pair is attached. The bone
// name as an existing script string, 0 when there is none.
unsigned int CG_GetWeaponAttachTag(bool attachingLeftHand, int weaponType, int inventoryType);
// The bone of the hand that holds a weapon in a player's hands: its attach bone outside a
// dual-wield pair's second weapon.
unsigned int CG_GetWeaponHandTag(int weaponType, int inventoryType);
