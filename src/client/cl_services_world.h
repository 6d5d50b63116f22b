#pragma once
// What the client game's world load asks of the renderer before its static-model fix-ups exist:
// a model's cull distance and LOD position on the current map, and putting the defaults back.
// Nothing is drawn in this program; the values are kept for the test that reads them.

// position null: keep the model's own; cullDist -1: keep its distance.
void R_SetStaticModelFixup(const char *modelName, const float *position, float cullDist);
void R_ResetStaticModelFixups();
// Test-only: the fix-ups given since the last reset.
int R_GetStaticModelFixupCountForTest();
