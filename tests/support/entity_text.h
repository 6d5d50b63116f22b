#pragma once
// A writer of map entity text: blocks of quoted key/value pairs in braces, as the map compiler
// writes them, with room for the malformed text the spawn parser must refuse.
#include <string>
#include <utility>
#include <vector>

class EntityText {
public:
    // A new block; with a class name its first pair is "classname".
    EntityText &Entity(const std::string &classname = "");
    EntityText &Key(const std::string &key, const std::string &value);
    // Text appended as it stands after the blocks so far.
    EntityText &Raw(const std::string &text);
    std::string Text() const;

private:
    std::vector<std::string> m_parts;
    std::vector<std::vector<std::pair<std::string, std::string>>> m_blocks;
    std::vector<size_t> m_blockAt; // the part each block is written at
};
