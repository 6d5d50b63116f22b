#pragma once
// What the UI start-up and cursor ask of the client before its screen layer exists: the
// screen's size and aspect, and whether the system cursor shows. The dedicated server has no
// window: a 640 x 480 screen of aspect 4:3 unless a test sets another.

void CL_GetScreenDimensions(int *width, int *height, float *aspect);
void CL_SetScreenDimensionsForTest(int width, int height, float aspect);
void CL_ShowSystemCursor(bool show);
bool CL_IsSystemCursorShown();
