#pragma once
// Stand-ins for the flame-style screen effects the burning and electrified states switch, until
// the view effects that draw them land. Each remembers the last switch so tests can read it.

void CG_SetBurningScreenEffect(int localClientNum, bool on);
void CG_SetElectrifiedScreenEffect(int localClientNum, bool on);

// Test-only: the last switch of each effect (false before any).
bool CG_BurningScreenEffectOnForTest(int localClientNum);
bool CG_ElectrifiedScreenEffectOnForTest(int localClientNum);
