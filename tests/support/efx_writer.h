#pragma once
// Effect files as the effects editor writes them: the header word and version, effect fields,
// then segments of element fields, each field "keyword value;".
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class EfxSegment {
public:
    // A field; an empty value writes "keyword;".
    EfxSegment &Field(const std::string &keyword, const std::string &value = "");
    std::string Text() const;

private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

class EfxFile {
public:
    explicit EfxFile(int version = 3, std::string header = "xqfx");
    EfxFile &Field(const std::string &keyword, const std::string &value);
    EfxFile &Segment(const EfxSegment &segment);
    std::string Text() const;

private:
    int m_version;
    std::string m_header;
    std::vector<std::pair<std::string, std::string>> m_fields;
    std::vector<std::string> m_segments;
};

// Numbers as the reader reads them back exactly.
std::string EfxNumber(float value);
std::string EfxNumbers(std::initializer_list<float> values);
// "{ t v ... }": a curve of keys, each a time and its values.
std::string EfxCurve(std::initializer_list<float> keys);
// "scale { first second }".
std::string EfxGraph(float scale, const std::string &first, const std::string &second);
// A one-dimensional graph of two constant curves.
std::string EfxFlatGraph(float scale, float value);
// "{ "a" "b" }".
std::string EfxNames(std::initializer_list<std::string> names);
std::string EfxQuote(const std::string &text);
