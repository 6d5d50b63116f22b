#pragma once
// An expression text fed to a fresh evaluation the way the menu parser does: integers and
// numbers (a '.' or an exponent makes a number), operators through Eval_ParseOperator, spaces
// skipped.
#include <string>

// "INT v" or "FLOAT v", the text of the error thrown, "refused" when a push said no, or
// "bad text" at a character that is neither.
std::string EvalText_Evaluate(const char *text);
