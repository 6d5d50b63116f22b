#pragma once
// What the weapon sounds ask of the client bullet code before it exists.

// The near-miss sound of a fake-fire shot belongs to the client bullet code; until it exists this
// only counts its calls.
void CG_PlayFakeFireNearMiss(int localClientNum, const float *origin, const float *direction);
int CG_FakeFireNearMissStandInCalls();
void CG_ResetFakeFireNearMissStandIn();
