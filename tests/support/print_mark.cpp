/*
 * Prints a marker line and later rebuilds the text after it by walking the print history back from
 * the newest entry.
 */
#include "support/print_mark.h"

#include "qcommon/com_print.h"

namespace {

const char kPrintMark[] = "-- test print mark --\n";

} // namespace

void PrintMark_Set()
{
    Com_Printf(CON_CHANNEL_LOGFILEONLY, "%s", kPrintMark);
}

std::string PrintMark_TextSince()
{
    std::string text;
    for (int age = 0; age < 100; ++age) {
        const std::string entry = Com_GetPrintHistoryEntry(age);
        if (entry == kPrintMark)
            return text;
        // Each step reaches an older entry, so it goes in front.
        text = entry + text;
    }
    // With no mark among the 100 newest entries, all of their text is returned.
    return text;
}
