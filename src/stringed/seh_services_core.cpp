#include "stringed/seh_services_core.h"

// No string package is loaded: every reference is untranslatable.
const char *SEH_TranslateMessage(const char *message, const char *messageType, int mode)
{
    return mode == 1 ? nullptr : message;
}
