#pragma once
// The weapon view state's clock: the idle sway of an aimed weapon advances with the hold-breath
// scale.
struct player_state_t;

void PM_AdvanceIdleTime(player_state_t *ps, float stepSeconds);
