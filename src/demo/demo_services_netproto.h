#pragma once
// Demo recorder services the network channel uses.

struct netchan_t;

// Adds a datagram size to the recorder's packet statistics of the channel's client while
// the statistics are active.
void Demo_AddPacketStatistics(const netchan_t *chan, int size, bool fragment);
