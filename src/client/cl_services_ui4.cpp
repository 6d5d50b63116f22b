#include "client/cl_services_ui4.h"

static int s_screenWidth = 640;
static int s_screenHeight = 480;
static float s_screenAspect = 4.0f / 3.0f;
static bool s_systemCursorShown = false;

void CL_GetScreenDimensions(int *width, int *height, float *aspect)
{
    *width = s_screenWidth;
    *height = s_screenHeight;
    *aspect = s_screenAspect;
}

void CL_SetScreenDimensionsForTest(int width, int height, float aspect)
{
    s_screenWidth = width;
    s_screenHeight = height;
    s_screenAspect = aspect;
}

void CL_ShowSystemCursor(bool show)
{
    s_systemCursorShown = show;
}

bool CL_IsSystemCursorShown()
{
    return s_systemCursorShown;
}
