#pragma once
// Stand-in for the lobby service interfaces not built yet (storage, content streaming, pooled
// storage): the lobby service creates and destroys
// them with its task manager; they offer no calls yet.
#include "Nimbrel/bdCore/bdMemory.h"

class bdRemoteTaskManager;

// The shape every such interface has: it holds the task manager and nothing else.
class bdLobbyServiceInterfaceStandIn : public bdAllocatable {
public:
    explicit bdLobbyServiceInterfaceStandIn(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}
    virtual ~bdLobbyServiceInterfaceStandIn() = default;
    bdLobbyServiceInterfaceStandIn(const bdLobbyServiceInterfaceStandIn &) = delete;
    bdLobbyServiceInterfaceStandIn &operator=(const bdLobbyServiceInterfaceStandIn &) = delete;

protected:
    bdRemoteTaskManager *m_remoteTaskManager;
};

class bdStorage : public bdLobbyServiceInterfaceStandIn {
public:
    using bdLobbyServiceInterfaceStandIn::bdLobbyServiceInterfaceStandIn;
};
class bdContentStreaming : public bdLobbyServiceInterfaceStandIn {
public:
    using bdLobbyServiceInterfaceStandIn::bdLobbyServiceInterfaceStandIn;
};
class bdPooledStorage : public bdLobbyServiceInterfaceStandIn {
public:
    using bdLobbyServiceInterfaceStandIn::bdLobbyServiceInterfaceStandIn;
};
