#pragma once
// The sections of a migrated game state's history after the sentients, in reading order: vehicle
// definitions and vehicles, turrets, actor corpses and destructibles, target links, objectives,
// bots, game clients and the model states of segment 5. Each returns false for an image it
// refuses without a drop of its own.
struct SaveGame;

bool G_LoadHistoryVehicleDefs(SaveGame *save);
bool G_LoadHistoryVehicles(SaveGame *save);
bool G_LoadHistoryTurrets(SaveGame *save);
bool G_LoadHistoryActorCorpses(SaveGame *save);
bool G_LoadHistoryDestructibles(SaveGame *save);
bool G_LoadHistoryTargetLinks(SaveGame *save);
bool G_LoadHistoryObjectives(SaveGame *save);
bool G_LoadHistoryBots(SaveGame *save);
bool G_LoadHistoryGameClients(SaveGame *save);
bool G_LoadHistoryModelStates(SaveGame *save);

// The game's loading marker: set while the history is read, cleared when the reading ends,
// whether it ends or is refused.
struct HistoryLoadMarker {
    HistoryLoadMarker();
    ~HistoryLoadMarker();
    HistoryLoadMarker(const HistoryLoadMarker &) = delete;
    HistoryLoadMarker &operator=(const HistoryLoadMarker &) = delete;
};
bool G_IsLoadingHistory();
