#pragma once
// The settings the menu runtime reads each frame, found once by name. The UI start-up
// registers them; until then each reads as its registered default.
#include "qcommon/dvar.h"

namespace ui_dvars {

inline const dvar_t *Find(DvarLookup *lookup)
{
    return Dvar_FindCached(lookup);
}

inline bool Bool(DvarLookup *lookup, bool fallback)
{
    return Dvar_GetBoolOr(Find(lookup), fallback);
}

inline int Int(DvarLookup *lookup, int fallback)
{
    return Dvar_GetIntOr(Find(lookup), fallback);
}

inline float Float(DvarLookup *lookup, float fallback)
{
    return Dvar_GetFloatOr(Find(lookup), fallback);
}

inline bool DrawOldUI()
{
    static DvarLookup s_lookup{"ui_drawOldUI"};
    return Bool(&s_lookup, true);
}

// Never below the registered minimum, so durations stay finite.
inline float AnimSpeedScale()
{
    static DvarLookup s_lookup{"ui_animSpeedScale"};
    const float scale = Float(&s_lookup, 1.0f);
    return scale >= 0.001f ? scale : 0.001f;
}

inline float BorderLowLightScale()
{
    static DvarLookup s_lookup{"ui_borderLowLightScale"};
    return Float(&s_lookup, 0.6f);
}

inline int ChoiceNoAction()
{
    static DvarLookup s_lookup{"ui_choice_noaction"};
    return Int(&s_lookup, 0);
}

inline bool IgnoreMousePos()
{
    static DvarLookup s_lookup{"ui_ignoreMousePos"};
    return Bool(&s_lookup, false);
}

inline int Developer()
{
    static DvarLookup s_lookup{"developer"};
    return Int(&s_lookup, 0);
}

inline int UiScriptDebug()
{
    static DvarLookup s_lookup{"uiscript_debug"};
    return Int(&s_lookup, 0);
}

inline bool ShowList()
{
    static DvarLookup s_lookup{"ui_showList"};
    return Bool(&s_lookup, false);
}

} // namespace ui_dvars
