/*
 * Reports the free camera's mode as a constant 0, which is roaming.
 */
#include "cgame/cscr_services_demo.h"

int Demo_GetFreeCameraMode()
{
    return 0;
}
