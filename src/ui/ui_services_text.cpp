#include "ui/ui_services_text.h"

int UI_TextWidth(const char *text, int maxChars, float fontScale, float scale)
{
    (void)text;
    (void)maxChars;
    (void)fontScale;
    (void)scale;
    return 0;
}
