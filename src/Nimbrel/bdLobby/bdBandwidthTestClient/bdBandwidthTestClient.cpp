#include "Nimbrel/bdLobby/bdBandwidthTestClient/bdBandwidthTestClient.h"

#include <cstring>

#include "Nimbrel/bdCore/bdBytePacker.h"
#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdCore/bdRandom.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdPlatform/bdPlatformSocket.h"

static constexpr const char *LOG_CHANNEL = "bdBandwidthTestClient";
static constexpr uint8_t FINALIZE_SERVICE_ID = 18;
static constexpr uint8_t FINALIZE_TASK_ID = 1;
static constexpr uint32_t FINALIZE_PAYLOAD_SIZE = 1 + bdBandwidthTestResult::SERIALIZED_SIZE;
static constexpr uint32_t ERROR_FAILED = 4;
static constexpr uint32_t ERROR_FINALIZING = 5;
static constexpr uint8_t REPLY_ACCEPTED = 0;
static constexpr uint8_t REPLY_REJECTED = 1;

float bdBandwidthTestResult::getBandwidth() const
{
    const uint32_t duration = m_durationMs > 1 ? m_durationMs : 1;
    return static_cast<float>(m_bytes) * 8.0f / (static_cast<float>(duration) / 1000.0f) / 1024.0f;
}

bool bdBandwidthTestResult::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    uint32_t at = offset;
    const bool ok = bdBytePacker::appendUInt32(buffer, size, at, &at, m_bytes) &&
                    bdBytePacker::appendUInt32(buffer, size, at, &at, m_durationMs) &&
                    bdBytePacker::appendUInt32(buffer, size, at, &at, m_averageSequence) &&
                    bdBytePacker::appendUInt32(buffer, size, at, &at, m_minSequence) &&
                    bdBytePacker::appendUInt32(buffer, size, at, &at, m_maxSequence);
    *newOffset = ok ? at : offset;
    return ok;
}

bool bdBandwidthTestResult::deserialize(bdByteBuffer &buffer)
{
    return buffer.read(&m_bytes, 4) && buffer.read(&m_durationMs, 4) && buffer.read(&m_averageSequence, 4) &&
           buffer.read(&m_minSequence, 4) && buffer.read(&m_maxSequence, 4);
}

bdBandwidthTestClient::~bdBandwidthTestClient()
{
    bdMemory::deallocate(m_packetBuffer);
    m_packetBuffer = nullptr;
    if (m_initialised)
        m_socket.close();
}

bool bdBandwidthTestClient::init(bdLobbyService *lobbyService, const bdAddr &bindAddress)
{
    m_lobbyService = lobbyService;
    m_initialised = m_socket.create(false, false, false) && m_socket.bind(bindAddress) == BD_NET_SUCCESS;
    return m_initialised;
}

void bdBandwidthTestClient::startTest(bdReference<bdRemoteTask> requestTask, uint32_t testType)
{
    m_task = requestTask;
    m_testType = testType;
    m_uploadResult = bdBandwidthTestResult();
    m_downloadResult = bdBandwidthTestResult();
    m_errorCode = 0;
    m_state = BD_BANDWIDTH_TEST_REQUESTING_TEST;
}

float bdBandwidthTestClient::elapsedMs(const bdStopwatch &timer) const
{
    return timer.getElapsedSeconds() * 1000.0f;
}

void bdBandwidthTestClient::pump()
{
    static const TaskTexts REQUEST_TEXTS = {
        "bdBandwidthTestClient status is BD_BANDWIDTH_TEST_REQUESTING_TEST but task is bdRemoteTask::BD_EMPTY.",
        "bdBandwidthTestClient test request timed out.",
        "bdBandwidthTestClient test request invalid remote task state (bdRemoteTask::BD_MAX_STATUS)."};
    static const TaskTexts FINALIZE_TEXTS = {
        "bdBandwidthTestClient status is BD_BANDWIDTH_TEST_FINALIZING but task is bdRemoteTask::BD_EMPTY.",
        "bdBandwidthTestClient finalize request timed out.",
        "bdBandwidthTestClient finalize request invalid remote task state (bdRemoteTask::BD_MAX_STATUS)."};
    if (!m_initialised)
        bdLogWarn(LOG_CHANNEL, "Pumping uninitialized bdBandwidthTestClient.");
    switch (m_state) {
    case BD_BANDWIDTH_TEST_IDLE:
        bdLogInfo(LOG_CHANNEL, "Pumping idle bdBandwidthTestClient.");
        break;
    case BD_BANDWIDTH_TEST_REQUESTING_TEST:
        pumpTask(REQUEST_TEXTS, &bdBandwidthTestClient::handleRequestReply);
        break;
    case BD_BANDWIDTH_TEST_UPLOAD_WAIT:
        pumpUploadWait();
        break;
    case BD_BANDWIDTH_TEST_UPLOADING:
        pumpUploadSend();
        break;
    case BD_BANDWIDTH_TEST_DOWNLOAD_WAIT:
    case BD_BANDWIDTH_TEST_DOWNLOADING:
        pumpDownloadReceive();
        break;
    case BD_BANDWIDTH_TEST_FINALIZING:
        pumpTask(FINALIZE_TEXTS, &bdBandwidthTestClient::handleFinalizeReply);
        break;
    default:
        break;
    }
}

// Every outcome but pending and done leaves errorCode 4, which the game treats as a failed test.
void bdBandwidthTestClient::pumpTask(const TaskTexts &texts, void (bdBandwidthTestClient::*handleReply)(bdByteBuffer &))
{
    m_errorCode = ERROR_FAILED;
    if (m_task.isNull())
        return;
    switch (m_task->getStatus()) {
    case bdRemoteTask::BD_EMPTY:
        bdLogError(LOG_CHANNEL, "%s", texts.empty);
        break;
    case bdRemoteTask::BD_PENDING:
        m_errorCode = 0;
        break;
    case bdRemoteTask::BD_DONE: {
        m_errorCode = 0;
        const bdReference<bdByteBuffer> reply = m_task->getReplyBuffer();
        m_task.release();
        if (reply.notNull())
            (this->*handleReply)(*reply);
        else
            m_errorCode = ERROR_FAILED;
        break;
    }
    case bdRemoteTask::BD_TIMED_OUT:
        bdLogError(LOG_CHANNEL, "%s", texts.timedOut);
        break;
    case bdRemoteTask::BD_MAX_STATUS:
        bdLogError(LOG_CHANNEL, "%s", texts.maxStatus);
        break;
    default:
        break;
    }
}

bool bdBandwidthTestClient::readRejection(bdByteBuffer &reply, const char *rejected)
{
    uint16_t code = 0;
    if (!reply.read(&code, sizeof(code))) {
        bdLogError(LOG_CHANNEL, "Failed to parse bandwidth test error code.");
        return false;
    }
    m_errorCode = code;
    bdLogInfo(LOG_CHANNEL, rejected, static_cast<uint32_t>(code));
    return true;
}

// The packet size bounds what a datagram and the packet's own header need; anything else would
// allocate from a server's number.
bool bdBandwidthTestClient::readTestParameters(bdByteBuffer &reply)
{
    const bool read = reply.read(&m_packetSize, 4) && reply.read(&m_numPackets, 4) &&
                      reply.read(&m_senderInitialWait, 4) && reply.read(&m_sendDuration, 4) &&
                      reply.read(&m_receiverInitialWait, 4) && reply.read(&m_receiveDuration, 4) &&
                      reply.read(&m_lingerDuration, 4) && reply.read(&m_lsgPort, 2) && reply.read(&m_lsgAddr, 4);
    bool idRead = read;
    for (uint32_t i = 0; idRead && i < TEST_ID_SIZE; ++i)
        idRead = reply.read(&m_testID[i], 1);
    if (!idRead || m_packetSize < MIN_PACKET_SIZE || m_packetSize > MAX_PACKET_SIZE)
        return false;
    uint8_t *buffer = static_cast<uint8_t *>(bdMemory::reallocate(m_packetBuffer, m_packetSize));
    if (!buffer)
        return false;
    m_packetBuffer = buffer;
    return true;
}

void bdBandwidthTestClient::handleRequestReply(bdByteBuffer &reply)
{
    m_errorCode = ERROR_FAILED;
    uint8_t result = 0;
    if (!reply.read(&result, 1))
        return;
    if (result == REPLY_REJECTED) {
        readRejection(reply, "Request for bandwidth test rejected (%u).");
        return;
    }
    if (result != REPLY_ACCEPTED)
        return;
    if (!readTestParameters(reply)) {
        bdLogError(LOG_CHANNEL, "Failed to parse bandwidth test reply.");
        return;
    }
    m_errorCode = 0;
    startUploadTest();
}

void bdBandwidthTestClient::logParameters(const char *heading)
{
    bdLogInfo(LOG_CHANNEL,
              "%s: m_packetSize:%u m_numPackets:%u m_senderInitialWait:%u m_sendDuration:%u "
              "m_receiverInitialWait:%u m_receiveDuration:%u m_lingerDuration:%u m_lsgPort:%u m_lsgAddr:%u ",
              heading, m_packetSize, m_numPackets, m_senderInitialWait, m_sendDuration, m_receiverInitialWait,
              m_receiveDuration, m_lingerDuration, static_cast<uint32_t>(m_lsgPort), m_lsgAddr);
}

void bdBandwidthTestClient::startUploadTest()
{
    logParameters("Starting upload test");
    m_testTimer.start();
    m_state = BD_BANDWIDTH_TEST_UPLOAD_WAIT;
}

void bdBandwidthTestClient::pumpUploadWait()
{
    if (elapsedMs(m_testTimer) < static_cast<float>(m_senderInitialWait))
        return;
    m_state = BD_BANDWIDTH_TEST_UPLOADING;
    m_packetsSent = 0;
    m_testTimer.start();
}

bool bdBandwidthTestClient::sendPacket()
{
    uint32_t at = 0;
    if (!bdBytePacker::appendUInt32(m_packetBuffer, m_packetSize, at, &at, m_packetsSent) ||
        !bdBytePacker::appendBuffer(m_packetBuffer, m_packetSize, at, &at, m_testID, TEST_ID_SIZE)) {
        bdLogError(LOG_CHANNEL, "Failed to create UDP packet.");
        return false;
    }
    bdRandom random;
    random.getRandomBytes(m_packetBuffer + at, m_packetSize - at);
    const bdAddr server(bdInAddr(m_lsgAddr), m_lsgPort);
    if (m_socket.sendTo(server, m_packetBuffer, m_packetSize) != static_cast<int32_t>(m_packetSize))
        return false;
    ++m_packetsSent;
    ++m_packetsActuallySent;
    return true;
}

void bdBandwidthTestClient::pumpUploadSend()
{
    const auto packetsDue = [this] {
        const float duration = static_cast<float>(m_sendDuration) / 1000.0f;
        float fraction = duration > 0.0f ? m_testTimer.getElapsedSeconds() / duration : 1.0f;
        fraction = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
        return static_cast<uint32_t>(static_cast<float>(m_numPackets) * fraction);
    };
    uint32_t due = packetsDue();
    uint32_t sentNow = 0;
    while (m_packetsSent < due && sendPacket())
        ++sentNow;
    due = packetsDue();
    // Late packets are skipped, not sent.
    if (sentNow > 0 && m_packetsSent < due && sentNow < due - m_packetsSent)
        m_packetsSent = due;
    if (m_packetsSent < m_numPackets)
        return;
    bdLogInfo(LOG_CHANNEL, "Upload bandwidth test took %.2fs to send %u/%u packets of %u bytes each.",
              static_cast<double>(m_testTimer.getElapsedSeconds()), m_packetsActuallySent, m_numPackets,
              m_packetSize);
    if (m_testType == 1)
        startDownloadTest();
    else
        finalizeTest();
}

void bdBandwidthTestClient::startDownloadTest()
{
    logParameters("Starting download test");
    m_state = BD_BANDWIDTH_TEST_DOWNLOAD_WAIT;
    m_testTimer.start();
    m_sequenceSum = 0;
}

bool bdBandwidthTestClient::isTestPacket(const bdAddr &sender, const uint8_t *packet, int32_t length) const
{
    if (length != static_cast<int32_t>(m_packetSize) || !(sender == bdAddr(bdInAddr(m_lsgAddr), m_lsgPort)))
        return false;
    uint32_t sequence = 0;
    memcpy(&sequence, packet, sizeof(sequence));
    return sequence < m_numPackets && memcmp(packet + 4, m_testID, TEST_ID_SIZE) == 0;
}

void bdBandwidthTestClient::countPacket(uint32_t sequence)
{
    bdBandwidthTestResult &result = m_downloadResult;
    if (result.m_bytes == 0) {
        m_state = BD_BANDWIDTH_TEST_DOWNLOADING;
        m_testTimer.start();
        result.m_minSequence = result.m_maxSequence = result.m_averageSequence = sequence;
    }
    result.m_bytes += m_packetSize + UDP_HEADER_SIZE;
    result.m_durationMs = static_cast<uint32_t>(elapsedMs(m_testTimer));
    result.m_minSequence = sequence < result.m_minSequence ? sequence : result.m_minSequence;
    result.m_maxSequence = sequence > result.m_maxSequence ? sequence : result.m_maxSequence;
    m_sequenceSum += sequence;
    result.m_averageSequence = m_sequenceSum / (result.m_bytes / (m_packetSize + UDP_HEADER_SIZE));
    m_lastPacketTimer.start();
}

void bdBandwidthTestClient::pumpDownloadReceive()
{
    for (;;) {
        bdAddr sender;
        const int32_t received = m_socket.receiveFrom(sender, m_packetBuffer, m_packetSize);
        // Nothing waiting, or a socket error: the rest waits for the next pump.
        if (received < 0 && received != BD_NET_MSG_SIZE)
            break;
        if (!isTestPacket(sender, m_packetBuffer, received)) {
            bdLogWarn(LOG_CHANNEL, "Received malformed bandwidth test packet.");
            continue;
        }
        uint32_t sequence = 0;
        memcpy(&sequence, m_packetBuffer, sizeof(sequence));
        countPacket(sequence);
    }
    const float elapsed = elapsedMs(m_testTimer);
    if (m_state == BD_BANDWIDTH_TEST_DOWNLOAD_WAIT) {
        const uint32_t extra = m_receiveDuration > m_sendDuration ? m_receiveDuration - m_sendDuration : 0;
        if (elapsed >= static_cast<float>(m_receiverInitialWait + extra)) {
            bdLogWarn(LOG_CHANNEL, "Download test timed out. Failed to receive any download packets in %.2fs.",
                      static_cast<double>(elapsed / 1000.0f));
            finalizeTest();
        }
    } else if (elapsed >= static_cast<float>(m_receiveDuration) &&
               elapsedMs(m_lastPacketTimer) >= static_cast<float>(m_downloadResult.m_durationMs + m_lingerDuration)) {
        bdLogInfo(LOG_CHANNEL, "Download test complete. Received %u bytes in %.2fs.", m_downloadResult.m_bytes,
                  static_cast<double>(elapsed / 1000.0f));
        finalizeTest();
    }
}

void bdBandwidthTestClient::finalizeTest()
{
    m_errorCode = ERROR_FINALIZING;
    m_state = BD_BANDWIDTH_TEST_FINALIZING;
    bdRemoteTaskManager *manager = m_lobbyService ? m_lobbyService->getTaskManager() : nullptr;
    uint8_t payload[FINALIZE_PAYLOAD_SIZE];
    uint32_t at = 0;
    if (!m_lobbyService) {
        bdLogWarn(LOG_CHANNEL, "Finalize bandwidth test failed, lobby service invalid.");
    } else if (!manager) {
        bdLogWarn(LOG_CHANNEL, "Failed to retreive task manager from lobby service.");
    } else if (!bdBytePacker::appendUInt8(payload, sizeof(payload), at, &at, 1) ||
               !m_downloadResult.serialize(payload, sizeof(payload), at, &at)) {
        bdLogWarn(LOG_CHANNEL, "Failed to pack request buffer for finalize bandwidth test.");
    } else {
        m_errorCode = manager->startRawTask(m_task, FINALIZE_SERVICE_ID, FINALIZE_TASK_ID, payload, sizeof(payload));
        if (m_errorCode == 0)
            bdLogInfo(LOG_CHANNEL, "Finalize bandwidth test task started.");
        else
            bdLogWarn(LOG_CHANNEL, "Failed to start task for finalize bandwidth test.");
    }
}

void bdBandwidthTestClient::handleFinalizeReply(bdByteBuffer &reply)
{
    m_errorCode = ERROR_FAILED;
    uint8_t result = 0;
    if (!reply.read(&result, 1))
        return;
    if (result == REPLY_REJECTED) {
        readRejection(reply, "Request for bandwidth finalize rejected (%u).");
        return;
    }
    if (result != REPLY_ACCEPTED || !m_uploadResult.deserialize(reply))
        return;
    bdLogInfo(LOG_CHANNEL, "Bandwidth test finalize complete.");
    m_errorCode = 0;
    m_state = BD_BANDWIDTH_TEST_DONE;
}

void bdBandwidthTestClient::stop()
{
    bdLogInfo(LOG_CHANNEL, "Stopping bandwidth test of type: %u.", m_testType);
    m_task.release();
    bdMemory::deallocate(m_packetBuffer);
    m_packetBuffer = nullptr;
    m_errorCode = 0;
    m_state = BD_BANDWIDTH_TEST_IDLE;
}

void bdBandwidthTestClient::quit()
{
    if (!m_initialised) {
        bdLogInfo(LOG_CHANNEL, "quit called on uninitialized bdBandwidthTestClient instance.");
        return;
    }
    if (!m_socket.close())
        bdLogError(LOG_CHANNEL, "bdBandwidthTestClient failed to close UDP socket.");
    m_initialised = false;
    bdLogInfo(LOG_CHANNEL, "Quit client.");
}
