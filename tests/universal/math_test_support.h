/*
 * Collects assertion reports in one static list that the handler fills. Constructing a capture
 * empties the list and installs the handler, and destroying one removes it, so keep a single
 * capture alive at a time: a nested one would wipe the outer reports and end the capture early.
 */
#pragma once
// Shared by the math tests: records assertion failures and lets the site continue.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "universal/assertive.h"

class MathAssertCapture {
public:
    MathAssertCapture()
    {
        s_reports.clear();
        Assert_SetHandler(&MathAssertCapture::Handler);
    }
    ~MathAssertCapture() { Assert_SetHandler(nullptr); }
    MathAssertCapture(const MathAssertCapture &) = delete;
    MathAssertCapture &operator=(const MathAssertCapture &) = delete;

    struct Report {
        int type;
        std::string expression;
        std::string message;
    };

    int Count() const { return static_cast<int>(s_reports.size()); }
    // Needs at least one report, so check Count() first.
    const Report &Last() const { return s_reports.back(); }
    bool SawExpression(const std::string &expression) const
    {
        for (const Report &r : s_reports) {
            if (r.expression == expression)
                return true;
        }
        return false;
    }
    void Clear() { s_reports.clear(); }

private:
    static bool Handler(const char *, int, int type, const char *expression, const char *message)
    {
        s_reports.push_back({type, expression ? expression : "", message ? message : ""});
        return true;
    }
    static inline std::vector<Report> s_reports;
};

// Comparing bits tells 0.0f from -0.0f (0 and 0x80000000), which == does not.
inline uint32_t FloatBits(float f)
{
    return std::bit_cast<uint32_t>(f);
}
