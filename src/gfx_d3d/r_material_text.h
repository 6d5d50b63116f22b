#pragma once
// Reading the renderer's text files (technique sets, techniques, state maps): one parse session
// per file with the renderer's prefix and token rules, and a first pass that refuses texts the
// tokenizer would otherwise read past (unterminated quotes, names too long for a path).

enum : int {
    MATERIAL_TEXT_MAX_TOKEN = 64,
};

// A parse session on the path while it lives: error prefix "^1ERROR: ", not space-delimited,
// quotes kept when asked. Not Ok (after printing through the session) when the text holds an
// unterminated quoted token or a token of MATERIAL_TEXT_MAX_TOKEN characters or more. Ending it
// in the destructor keeps the session stack right when a drop error unwinds through a loader.
class MaterialTextSession {
public:
    MaterialTextSession(const char *path, const char *text, bool keepQuotes);
    ~MaterialTextSession();
    MaterialTextSession(const MaterialTextSession &) = delete;
    MaterialTextSession &operator=(const MaterialTextSession &) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok;
};
