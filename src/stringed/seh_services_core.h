#pragma once
// What the error path asks of the localized strings before any string package is loaded.

// The translated text of a message; with mode 1 an untranslatable reference gives null.
const char *SEH_TranslateMessage(const char *message, const char *messageType, int mode);
