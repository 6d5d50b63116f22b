#pragma once
// What the client's host-migration rating asks of the lobby and the online layer before they
// answer it: whether this controller may host and the NAT
// type of the local address.
struct PartyData;

// May this controller host the lobby's game (the talk and streaming tests left out)? Only while
// the lobby's session exists.
bool PartyMigrate_IsEligibleHost(const PartyData *party, int controllerIndex);
// 0 to 3; 1 is open.
int Live_UpdateLocalNATType();
