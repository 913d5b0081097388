#include "inthex.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" void Inthex(long number, char *hexIntegerString, long len)
{
    if (hexIntegerString == nullptr || len <= 0)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(static_cast<std::uint32_t>(number)));
    auto length = static_cast<long>(std::strlen(text));
    auto count = length >= len ? len - 1 : length;
    std::memcpy(hexIntegerString, text, static_cast<std::size_t>(count));
    hexIntegerString[count] = '\0';
}
