#pragma once
// What was printed since a mark: the mark is a log-only print, read back from the print history.
#include <string>

void PrintMark_Set();
// Everything printed since the last mark (log-only prints included), oldest first.
std::string PrintMark_TextSince();
