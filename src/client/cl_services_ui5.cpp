/*
 * Empty handlers: a call returns at once and changes nothing.
 */
#include "client/cl_services_ui5.h"

void CL_ReleaseKeys(int)
{
}

void CL_PauseForMenus(int)
{
}

void CL_TakeUiMovieState(int)
{
}

void CL_RefreshClanTag(int)
{
}

void CL_PostSetCursor()
{
}
