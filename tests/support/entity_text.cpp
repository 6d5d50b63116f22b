/*
 * Builds entity text in call order: blocks stay as pairs until Text() renders them into the slots
 * kept for them among the raw pieces.
 */
#include "support/entity_text.h"

EntityText &EntityText::Entity(const std::string &classname)
{
    m_blocks.emplace_back();
    // Raw("x") then Entity() gives the parts "x" and "" and a block index of 1, so keys added
    // after more raw text still land in the block's place.
    m_blockAt.push_back(m_parts.size());
    m_parts.emplace_back();
    if (!classname.empty())
        m_blocks.back().emplace_back("classname", classname);
    return *this;
}

EntityText &EntityText::Key(const std::string &key, const std::string &value)
{
    if (m_blocks.empty())
        Entity();
    m_blocks.back().emplace_back(key, value);
    return *this;
}

EntityText &EntityText::Raw(const std::string &text)
{
    m_parts.push_back(text);
    return *this;
}

std::string EntityText::Text() const
{
    std::vector<std::string> parts = m_parts;
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        std::string block = "{\n";
        for (const auto &[key, value] : m_blocks[i])
            block += "\"" + key + "\" \"" + value + "\"\n";
        parts[m_blockAt[i]] = block + "}\n";
    }
    std::string text;
    for (const std::string &part : parts)
        text += part;
    return text;
}
