#pragma once
// Reading the renderer's text files (technique sets, techniques, state maps): one parse session
// per file with the renderer's prefix and token rules, and a first pass that refuses texts the
// tokenizer would otherwise read past (unterminated quotes, names too long for a path).

enum : int {
    MATERIAL_TEXT_MAX_TOKEN = 64,
};

// Begins the session on the path: error prefix "^1ERROR: ", not space-delimited, quotes kept
// when asked. False (after printing through the session, which is then ended) when the text
// holds an unterminated quoted token or a token of MATERIAL_TEXT_MAX_TOKEN characters or more.
bool Material_BeginTextSession(const char *path, const char *text, bool keepQuotes);
void Material_EndTextSession();
