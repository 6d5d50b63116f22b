#pragma once
// What the multiplayer client builtins ask of the client game's screen effects before
// the client game answers it. Each call is noted, so a test can see that a builtin asked.
#include <cstdint>
#include <string>
#include <vector>

void CG_StartWaterSheetingFx(int localClientNum, int durationMs, float radius);
void CG_StopWaterSheetingFx(int localClientNum, int fadeMs);
// The script id of the first world fog volume holding the point whose bank mask shares a bit
// with mask; -1 for none.
int R_GetWorldFogScriptId(const float point[3], uint32_t mask);
// Bolts an effect to a client dynamic entity.
struct FxEffectDef;
void DynEnt_AttachEffect(const FxEffectDef *effect, int dynEntId);

// Test-only: the calls above since the last clear, oldest first, as "Name arg arg".
const std::vector<std::string> &CScr_MPServiceCallsForTest();
void CScr_ClearMPServiceCallsForTest();
