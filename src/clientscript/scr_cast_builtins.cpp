#include "clientscript/scr_cast_builtins.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"

namespace {

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

const char *SkipDigits(const char *p)
{
    while (IsDigit(*p))
        ++p;
    return p;
}

// The number the longest leading decimal part of the text spells (blanks, sign, digits, point,
// exponent), 0 when there is none. The C library would also read hexadecimal numbers and the
// words "inf" and "nan": none of them is a decimal number.
float DecimalTextToFloat(const char *text)
{
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char *start = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char *mantissa = p;
    p = SkipDigits(p);
    bool digits = p != mantissa;
    if (*p == '.') {
        const char *fraction = p + 1;
        p = SkipDigits(fraction);
        digits = digits || p != fraction;
    }
    if (!digits)
        return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char *exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        if (IsDigit(*exponent))
            p = SkipDigits(exponent);
    }
    const std::string number(start, p);
    return static_cast<float>(std::strtod(number.c_str(), nullptr));
}

} // namespace

void Scr_CastToInt(scriptInstance_t inst)
{
    switch (Scr_GetType(inst, 0)) {
    case VAR_STRING:
        Scr_AddInt(inst, std::atoi(Scr_GetString(inst, 0)));
        return;
    case VAR_FLOAT:
        Scr_AddInt(inst, Scr_GetFloatAsInt(inst, 0));
        return;
    case VAR_INTEGER:
        Scr_AddInt(inst, Scr_GetInt(inst, 0));
        return;
    default:
        Scr_ParamErrorf(inst, 0, "cannot cast %s to int", Scr_GetTypeName(inst, 0));
    }
}

void Scr_CastToFloat(scriptInstance_t inst)
{
    switch (Scr_GetType(inst, 0)) {
    case VAR_STRING: {
        // A number beyond a float's range reads as no number: a script float is finite.
        const float value = DecimalTextToFloat(Scr_GetString(inst, 0));
        Scr_AddFloat(inst, std::isfinite(value) ? value : 0.0f);
        return;
    }
    case VAR_FLOAT:
    case VAR_INTEGER:
        Scr_AddFloat(inst, Scr_GetFloat(inst, 0));
        return;
    default:
        Scr_ParamErrorf(inst, 0, "cannot cast %s to float", Scr_GetTypeName(inst, 0));
    }
}
