#include "nb/nb_string.h"

#include <cstring>

uint32_t bdStrlcpy(char *destination, const char *source, uint32_t size)
{
    const size_t length = std::strlen(source);
    if (destination && size > 0) {
        const size_t copied = length < size - 1 ? length : size - 1;
        std::memcpy(destination, source, copied);
        destination[copied] = 0;
    }
    return static_cast<uint32_t>(length);
}
