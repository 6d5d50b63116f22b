#pragma once
// What the multiplayer client builtins ask of the client game's screen effects before
// the client game answers it. Each call is noted, so a test can see that a builtin asked.
#include <string>
#include <vector>

void CG_StartWaterSheetingFx(int localClientNum, int durationMs, float radius);
void CG_StopWaterSheetingFx(int localClientNum, int fadeMs);
// Bolts an effect to a client dynamic entity.
struct FxEffectDef;
void DynEnt_AttachEffect(const FxEffectDef *effect, int dynEntId);

// Test-only: the calls above since the last clear, oldest first, as "Name arg arg".
const std::vector<std::string> &CScr_MPServiceCallsForTest();
void CScr_ClearMPServiceCallsForTest();
