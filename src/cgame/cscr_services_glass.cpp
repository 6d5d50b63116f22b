#include "cgame/cscr_services_glass.h"

void CScr_GlassSmashCallback(const float *, const float *)
{
}
