#pragma once
// The lobby's side of choosing a new host: which session clients this controller's user reaches.
struct PartyData;

// Bit i is cleared for each session client i that this controller's user cannot talk to while
// another client can; -1 when there is none. 0 when the user is not in the party's session.
int PartyMigrate_GetReachabilityMask(const PartyData *party, int controllerIndex);
