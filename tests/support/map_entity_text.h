#pragma once
// The map's entity text replaced while this lives (the map is loaded already); the loaded text
// comes back afterwards.
#include <string>
#include <utility>

#include "qcommon/cm_local.h"

class MapEntityText {
public:
    explicit MapEntityText(std::string text) : m_text(std::move(text)), m_saved(cm.mapEnts->entityString)
    {
        cm.mapEnts->entityString = m_text.data();
    }
    ~MapEntityText() { cm.mapEnts->entityString = m_saved; }
    MapEntityText(const MapEntityText &) = delete;
    MapEntityText &operator=(const MapEntityText &) = delete;

private:
    std::string m_text;
    char *m_saved;
};
