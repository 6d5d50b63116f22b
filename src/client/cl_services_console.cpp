#include "client/cl_services_console.h"

#include <cstring>


int Con_EscapeLength(const char *text, int budget)
{
    if (text[0] != '^' || !text[1] || text[1] == '^')
        return 0;
    if (text[1] == 'H' || text[1] == 'I') {
        // '^', the letter, width, height, the name length n and n name bytes.
        if (!text[2] || !text[3] || !text[4])
            return 0;
        const int size = 5 + static_cast<unsigned char>(text[4]);
        if (size > budget || static_cast<int>(strnlen(text, size)) < size)
            return 0;
        return size;
    }
    return 2;
}
