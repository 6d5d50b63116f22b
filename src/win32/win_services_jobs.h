#pragma once
// What the processor configuration asks of the early localized texts, which are not built yet.

// The text of a key from the early localization file; without one, the key itself.
const char *Win_LocalizeText(const char *key);
