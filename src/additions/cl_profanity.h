#pragma once
// The online check of player-typed text: words of the allow-list "goodwords.csv" are masked
// with dots, the rest goes to the service's verify-string call. It blocks its caller for at
// most 200 rounds of one online pump and a 10 ms sleep.

enum : int {
    PROFANITY_MAX_TEXT = 512,
    PROFANITY_MAX_ROUNDS = 200,
};

// True when the service judged the text offensive; false when it accepted it and whenever the
// check could not be made.
bool CL_CheckProfanity(int controllerIndex, const char *text);
// The text with every allow-listed word masked, as it is sent (at most PROFANITY_MAX_TEXT
// characters and the terminator in out).
void CL_MaskAllowedWords(const char *text, char *out);

// Whether the UI's text entries go through the check: cl_profanityCheck, which starts as the
// build's choice.
bool CL_ProfanityCheckInBuild();
extern bool cl_profanityCheck;
bool CL_ProfanityCheckEnabled();
