/*
 * Lays out a linker map as text in a fixed order: header, segments, publics, entry point, optional
 * statics, then line sections. MapFixture_Text collects it line by line in a MapText, which adds
 * the chosen line ending, and leaves the fixture unchanged. MapFixture_Replace can then alter one
 * place in a finished text.
 */
#include "support/map_file_writer.h"

#include <cstdarg>
#include <cstdio>

namespace {

class MapText {
public:
    explicit MapText(bool crlf) : m_end(crlf ? "\r\n" : "\n") {}
    void Line(const std::string &text) { m_text += text + m_end; }
    const std::string &Text() const { return m_text; }

private:
    std::string m_end;
    std::string m_text;
};

// Declared apart from its definition because GCC rejects the attribute there; it has the compiler
// check the arguments against the format.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...)
{
    // Longer results are cut at 511 characters.
    char buffer[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    return buffer;
}

void Symbols(MapText &map, const MapFixture &fixture, const std::vector<MapFixtureSymbol> &symbols)
{
    // Offsets count from the start of segment 1, so 0x1000 comes off the rva: rva 0x1230 with base
    // 0x00400000 prints 0001:00000230 and 00401230. An rva below 0x1000 would wrap to a huge
    // offset.
    for (const MapFixtureSymbol &symbol : symbols)
        map.Line(Format(" 0001:%08x       %-26s %08x f   %s", symbol.rva - 0x1000, symbol.name.c_str(),
                        fixture.preferredBase + symbol.rva, symbol.object.c_str()));
}

void LineSection(MapText &map, const MapFixtureLines &section)
{
    map.Line("Line numbers for " + section.header + " segment .text");
    map.Line("");
    std::string line;
    for (size_t i = 0; i < section.lines.size(); ++i) {
        line += Format(" %5d 0001:%08x", section.lines[i].first, section.lines[i].second - 0x1000);
        // Flushes after each fourth pair and after the last, so 6 pairs give lines of 4 and 2 and
        // no remainder is lost.
        if (i % 4 == 3 || i + 1 == section.lines.size()) {
            map.Line(line);
            line.clear();
        }
    }
    map.Line("");
}

} // namespace

std::string MapFixture_Text(const MapFixture &fixture)
{
    MapText map(fixture.crlf);
    map.Line(" vrn_tests");
    map.Line("");
    map.Line(" Timestamp is 513e0e2d (Mon Mar 11 16:14:37 2013)");
    map.Line("");
    map.Line(Format(" Preferred load address is %08x", fixture.preferredBase));
    map.Line("");
    map.Line(" Start         Length     Name                   Class");
    map.Line(Format(" 0001:00000000 %08xH .text                   CODE", fixture.codeLength));
    for (const std::string &extra : fixture.extraSegmentLines)
        map.Line(extra);
    map.Line("");
    map.Line("  Address         Publics by Value              Rva+Base       Lib:Object");
    map.Line("");
    map.Line(Format(" 0000:00000000       ___ImageBase               %08x     <linker-defined>", fixture.preferredBase));
    Symbols(map, fixture, fixture.publics);
    map.Line("");
    map.Line(" entry point at        0001:00000000");
    map.Line("");
    if (!fixture.statics.empty()) {
        map.Line(" Static symbols");
        map.Line("");
        Symbols(map, fixture, fixture.statics);
        map.Line("");
    }
    for (const MapFixtureLines &section : fixture.lineSections)
        LineSection(map, section);
    return map.Text();
}

std::string MapFixture_Replace(std::string text, const std::string &from, const std::string &to)
{
    // text is a by-value copy, so the caller's string stays as it was; without a match it comes
    // back unaltered.
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}
