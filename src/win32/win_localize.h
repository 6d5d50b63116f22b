#pragma once
// Texts for messages that can appear before the localized string packages are loaded.

void Win_InitLocalization(bool zombies);
void Win_ShutdownLocalization();
// The text of key from the early localization file; the key itself without one.
const char *Win_LocalizeText(const char *key);
const char *Win_GetLanguage();
