/*
 * Builds effect file text from fields kept in the order they are added. EfxSegment collects the
 * fields of one element; EfxFile stores each segment as text and puts the header, version and
 * effect fields before them. The free functions produce the value strings, which Field takes
 * verbatim.
 */
#include "support/efx_writer.h"

#include <cstdio>

EfxSegment &EfxSegment::Field(const std::string &keyword, const std::string &value)
{
    m_fields.emplace_back(keyword, value);
    return *this;
}

static std::string EfxFieldLines(const std::vector<std::pair<std::string, std::string>> &fields,
                                 const char *indent)
{
    std::string text;
    // An empty value drops the space as well, giving "light;" and not "light ;".
    for (const auto &[keyword, value] : fields)
        text += indent + keyword + (value.empty() ? "" : " " + value) + ";\n";
    return text;
}

std::string EfxSegment::Text() const
{
    return "{\n" + EfxFieldLines(m_fields, "\t") + "}\n";
}

EfxFile::EfxFile(int version, std::string header) : m_version(version), m_header(std::move(header))
{
}

EfxFile &EfxFile::Field(const std::string &keyword, const std::string &value)
{
    m_fields.emplace_back(keyword, value);
    return *this;
}

EfxFile &EfxFile::Segment(const EfxSegment &segment)
{
    // The text is taken now, so fields added to the segment later do not reach the file.
    m_segments.push_back(segment.Text());
    return *this;
}

std::string EfxFile::Text() const
{
    std::string text = m_header + "\n" + std::to_string(m_version) + "\n\n" + EfxFieldLines(m_fields, "");
    for (const std::string &segment : m_segments)
        text += segment;
    return text;
}

std::string EfxNumber(float value)
{
    char text[32];
    // Nine significant digits identify a float exactly: 0.1f is written as 0.100000001, while 8
    // stays "8".
    snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

std::string EfxNumbers(std::initializer_list<float> values)
{
    std::string text;
    for (float value : values)
        text += (text.empty() ? "" : " ") + EfxNumber(value);
    return text;
}

std::string EfxCurve(std::initializer_list<float> keys)
{
    return "{ " + EfxNumbers(keys) + " }";
}

std::string EfxGraph(float scale, const std::string &first, const std::string &second)
{
    return EfxNumber(scale) + " { " + first + " " + second + " }";
}

std::string EfxFlatGraph(float scale, float value)
{
    // Two keys, at times 0 and 1, hold the same value: scale 8 and value 1 give "8 { { 0 1 1 1 } {
    // 0 1 1 1 } }".
    const std::string curve = EfxCurve({0.0f, value, 1.0f, value});
    return EfxGraph(scale, curve, curve);
}

std::string EfxNames(std::initializer_list<std::string> names)
{
    std::string text = "{";
    for (const std::string &name : names)
        text += " " + EfxQuote(name);
    return text + " }";
}

std::string EfxQuote(const std::string &text)
{
    return "\"" + text + "\"";
}
