#pragma once
// Measures the bandwidth to a test server of the online services: a lobby task returns the test
// parameters, the client paces numbered UDP packets to the test server, optionally receives the
// server's stream, and reports its own measurement in a second task whose reply carries the
// server's measurement of the upload.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdByteBuffer.h"
#include "Nimbrel/bdCore/bdSocket.h"
#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTask.h"

class bdBandwidthTestResult {
public:
    static constexpr uint32_t SERIALIZED_SIZE = 20;
    // Kilobits per second; a duration below 1 ms counts as 1 ms.
    float getBandwidth() const;
    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const;
    bool deserialize(bdByteBuffer &buffer);

    uint32_t m_bytes = 0;
    uint32_t m_durationMs = 1;
    uint32_t m_averageSequence = 0;
    uint32_t m_minSequence = 0;
    uint32_t m_maxSequence = 0;
};

class bdBandwidthTestClient : public bdAllocatable {
public:
    enum Status : int32_t {
        BD_BANDWIDTH_TEST_IDLE = 0,
        BD_BANDWIDTH_TEST_REQUESTING_TEST = 1,
        BD_BANDWIDTH_TEST_UPLOAD_WAIT = 2,
        BD_BANDWIDTH_TEST_UPLOADING = 3,
        BD_BANDWIDTH_TEST_DOWNLOAD_WAIT = 4,
        BD_BANDWIDTH_TEST_DOWNLOADING = 5,
        BD_BANDWIDTH_TEST_FINALIZING = 6,
        BD_BANDWIDTH_TEST_DONE = 7,
    };
    // A test packet: sequence number, test id, filler; the largest a UDP datagram carries.
    static constexpr uint32_t TEST_ID_SIZE = 8;
    static constexpr uint32_t MIN_PACKET_SIZE = 4 + TEST_ID_SIZE;
    static constexpr uint32_t MAX_PACKET_SIZE = 65507;
    static constexpr uint32_t UDP_HEADER_SIZE = 8;

    bdBandwidthTestClient() = default;
    ~bdBandwidthTestClient();
    bdBandwidthTestClient(const bdBandwidthTestClient &) = delete;
    bdBandwidthTestClient &operator=(const bdBandwidthTestClient &) = delete;

    // What the online layer leaves behind before a test: a UDP socket bound to the address and
    // the lobby service whose task manager carries the tasks.
    bool init(bdLobbyService *lobbyService, const bdAddr &bindAddress);
    // Waits for the reply of the test request the online layer sent (0 upload only, 1 upload
    // then download).
    void startTest(bdReference<bdRemoteTask> requestTask, uint32_t testType);

    void pump();
    void stop();
    void quit();
    Status getStatus() const { return m_state; }
    uint32_t getErrorCode() const { return m_errorCode; }
    const bdBandwidthTestResult &getUploadResult() const { return m_uploadResult; }
    const bdBandwidthTestResult &getDownloadResult() const { return m_downloadResult; }

private:
    struct TaskTexts {
        const char *empty;
        const char *timedOut;
        const char *maxStatus;
    };

    // The task step both lobby exchanges share; the reply goes to the handler when done.
    void pumpTask(const TaskTexts &texts, void (bdBandwidthTestClient::*handleReply)(bdByteBuffer &));
    void handleRequestReply(bdByteBuffer &reply);
    bool readTestParameters(bdByteBuffer &reply);
    bool readRejection(bdByteBuffer &reply, const char *rejected);
    void logParameters(const char *heading);
    void startUploadTest();
    void pumpUploadWait();
    void pumpUploadSend();
    bool sendPacket();
    void startDownloadTest();
    void pumpDownloadReceive();
    bool isTestPacket(const bdAddr &sender, const uint8_t *packet, int32_t length) const;
    void countPacket(uint32_t sequence);
    void finalizeTest();
    void handleFinalizeReply(bdByteBuffer &reply);
    float elapsedMs(const bdStopwatch &timer) const;

    bdSocket m_socket;
    bdReference<bdRemoteTask> m_task;
    uint32_t m_packetSize = 0;
    uint32_t m_numPackets = 0;
    uint32_t m_senderInitialWait = 0;
    uint32_t m_sendDuration = 0;
    uint32_t m_receiverInitialWait = 0;
    uint32_t m_receiveDuration = 0;
    uint32_t m_lingerDuration = 0;
    uint16_t m_lsgPort = 0;
    uint32_t m_lsgAddr = 0;
    uint8_t m_testID[TEST_ID_SIZE] = {};
    bdStopwatch m_testTimer;
    bdStopwatch m_lastPacketTimer;
    uint8_t *m_packetBuffer = nullptr;
    uint32_t m_packetsSent = 0;
    uint32_t m_packetsActuallySent = 0;
    uint32_t m_sequenceSum = 0;
    bdLobbyService *m_lobbyService = nullptr;
    bool m_initialised = false;
    Status m_state = BD_BANDWIDTH_TEST_IDLE;
    bdBandwidthTestResult m_uploadResult;
    bdBandwidthTestResult m_downloadResult;
    uint32_t m_errorCode = 0;
    uint32_t m_testType = 0;
};
