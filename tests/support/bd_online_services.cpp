#include "support/bd_online_services.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {
constexpr uint8_t SERVICE_MATCHMAKING = 21;
constexpr uint8_t SERVICE_EVENT_LOG = 67;
constexpr uint8_t SERVICE_STATS = 4;
constexpr uint8_t SERVICE_BANDWIDTH = 18;
constexpr uint8_t SERVICE_TITLE_UTILITIES = 12;
constexpr uint8_t SERVICE_STORAGE = 10;
constexpr uint8_t SERVICE_GROUP = 28;
constexpr uint8_t TASK_GET_GROUP_COUNTS = 4;
constexpr uint8_t TASK_GET_PUBLISHER_FILE = 7;
constexpr uint8_t TAG_STRING = 16;
constexpr uint8_t TASK_CREATE_SESSION = 1;
constexpr uint8_t TASK_DELETE_SESSION = 3;
constexpr uint8_t TASK_UPDATE_SESSION_PLAYERS = 12;
constexpr uint8_t TASK_BANDWIDTH_REQUEST = 0;
constexpr uint8_t TASK_BANDWIDTH_FINALIZE = 1;
constexpr uint8_t TAG_UINT32 = 8;
constexpr uint8_t TAG_UINT64 = 10;
constexpr uint8_t TAG_BLOB = 19;
constexpr uint8_t PLAIN_REPLY = 5;
constexpr uint32_t ERROR_UNKNOWN_TASK = 1;
constexpr uint32_t ERROR_INCORRECT_KEY = 716;
const uint8_t BANDWIDTH_TEST_ID[8] = {0x42, 0x57, 0x54, 0x45, 0x53, 0x54, 0x30, 0x31};

uint64_t LE64(const bdTestBytes &bytes)
{
    uint64_t value = 0;
    for (size_t i = std::min<size_t>(bytes.size(), 8); i > 0; --i)
        value = value << 8 | bytes[i - 1];
    return value;
}

template <class T> void PutLE(bdTestBytes &out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

bdTestBytes SessionIDBlob(uint64_t id)
{
    bdTestBytes bytes;
    PutLE(bytes, id);
    return bdTestTypedWriter().blob(bytes).bytes();
}

// The typed values of a hosted session from index at: the base fields, then the game's own
// 64-bit, block and 32-bit values up to the terminator.
bool ReadSession(const std::vector<bdTestTypedValue> &values, size_t at, bdTestHostedSession &session)
{
    if (values.size() < at + 5 || values[at].tag != TAG_BLOB || values[at + 1].tag != TAG_UINT32 ||
        values[at + 2].tag != TAG_UINT32 || values[at + 3].tag != TAG_UINT64 || values[at + 4].tag != TAG_BLOB)
        return false;
    session.hostAddr = values[at].blob;
    session.sessionValue = static_cast<uint32_t>(values[at + 1].number);
    session.maxPlayers = static_cast<uint32_t>(values[at + 2].number);
    session.gameSecurityID = values[at + 3].number;
    session.keyBlock = values[at + 4].blob;
    session.values.clear();
    for (size_t i = at + 5; i < values.size() && values[i].tag == TAG_UINT32; ++i)
        session.values.push_back(static_cast<uint32_t>(values[i].number));
    return true;
}
} // namespace

bdTestOnlineServices::bdTestOnlineServices(const Config &config) : m_config(config)
{
    m_lobby.setFrameMarker(config.frameMarker);
    m_bandwidthSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(sa);
    if (m_bandwidthSocket >= 0 && bind(m_bandwidthSocket, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) == 0 &&
        getsockname(m_bandwidthSocket, reinterpret_cast<sockaddr *>(&sa), &length) == 0) {
        m_bandwidthPort = ntohs(sa.sin_port);
        fcntl(m_bandwidthSocket, F_SETFL, fcntl(m_bandwidthSocket, F_GETFL) | O_NONBLOCK);
    }
}

bdTestOnlineServices::~bdTestOnlineServices()
{
    if (m_bandwidthSocket >= 0)
        close(m_bandwidthSocket);
}

std::string bdTestOnlineServices::authAddress() const
{
    return "127.0.0.1:" + std::to_string(m_auth.port());
}

std::string bdTestOnlineServices::lobbyAddress() const
{
    return "127.0.0.1:" + std::to_string(m_lobby.port());
}

int bdTestOnlineServices::count(const std::string &task) const
{
    return static_cast<int>(std::count(m_tasks.begin(), m_tasks.end(), task));
}

void bdTestOnlineServices::pump()
{
    pumpAuth();
    pumpLobby();
    uint8_t buffer[2048];
    while (m_bandwidthSocket >= 0 && recv(m_bandwidthSocket, buffer, sizeof(buffer), 0) > 0)
        ++m_bandwidthPackets;
}

void bdTestOnlineServices::pumpAuth()
{
    m_auth.pump();
    bdTestAuthServer::Login login;
    if (!m_auth.readLogin(login))
        return;
    bdTestAuthServer::Reply reply;
    reply.ticketMagic = m_config.ticketMagic;
    reply.userName = m_config.userName;
    if (m_refuseAll || !bdTestAuthServer::keyHashMatches(login, m_config.keyText.c_str())) {
        ++m_refusedLogins;
        reply.errorCode = ERROR_INCORRECT_KEY;
    } else {
        ++m_goodLogins;
    }
    m_auth.sendReply(reply, m_config.keyText.c_str());
    m_auth.closeClient();
}

void bdTestOnlineServices::pumpLobby()
{
    const uint32_t clients = m_lobby.clientCount();
    m_lobby.pump();
    if (m_lobby.clientCount() != clients)
        m_greeted = false;
    if (!m_greeted) {
        bdTestLobbyServer::Greeting greeting;
        if (!m_lobby.readGreeting(greeting))
            return;
        m_greeted = true;
        m_encrypted = greeting.second != 0;
        if (greeting.tail == bdTestKeys::LsgTicket())
            ++m_greetings;
        m_lobby.sendConnectionID(bdTestKeys::CONNECTION_ID, m_encrypted);
    }
    bdTestLobbyServer::Request request;
    while (m_lobby.readAnyRequest(request))
        answer(request);
}

void bdTestOnlineServices::answer(const bdTestLobbyServer::Request &request)
{
    const uint8_t task = request.raw.size() > 1 ? request.raw[1] : 0;
    m_tasks.push_back(std::to_string(request.serviceID) + "/" + std::to_string(task));
    switch (request.serviceID) {
    case SERVICE_MATCHMAKING:
        answerMatchmaking(task, request);
        break;
    case SERVICE_EVENT_LOG:
        answerEvents(request);
        break;
    case SERVICE_STATS:
        sendReply(0, bdTest_ResultSection(0, 0, {}));
        break;
    case SERVICE_BANDWIDTH:
        answerBandwidth(task, request);
        break;
    case SERVICE_STORAGE:
        answerStorage(task, request);
        break;
    case SERVICE_GROUP:
        answerGroupCounts(task);
        break;
    case SERVICE_TITLE_UTILITIES:
        m_verifiedTexts.push_back(request.values.size() > 1 ? request.values[1].text : "");
        if (m_answersAhead > 0)
            --m_answersAhead;
        else
            sendReply(ERROR_UNKNOWN_TASK);
        break;
    default:
        sendReply(ERROR_UNKNOWN_TASK);
        break;
    }
}

void bdTestOnlineServices::answerNextVerifyString(uint32_t value)
{
    bdTestTypedWriter answer;
    answer.u32(value);
    sendReply(0, bdTest_ResultSection(1, 1, answer.bytes()));
    ++m_answersAhead;
}

bdTestHostedSession *bdTestOnlineServices::findSession(uint64_t id)
{
    for (bdTestHostedSession &session : m_sessions) {
        if (session.sessionID == id)
            return &session;
    }
    return nullptr;
}

// Typed values: [0] the task id, then the call's parameters.
void bdTestOnlineServices::answerMatchmaking(uint8_t task, const bdTestLobbyServer::Request &request)
{
    const std::vector<bdTestTypedValue> &values = request.values;
    if (task == TASK_CREATE_SESSION) {
        bdTestHostedSession session;
        if (!request.typed || !ReadSession(values, 1, session)) {
            sendReply(ERROR_UNKNOWN_TASK);
            return;
        }
        session.sessionID = m_nextSessionID++;
        m_sessions.push_back(session);
        sendReply(0, bdTest_ResultSection(1, 1, SessionIDBlob(session.sessionID)));
        return;
    }
    bdTestHostedSession *session = request.typed && values.size() > 1 && values[1].tag == TAG_BLOB
                                       ? findSession(LE64(values[1].blob))
                                       : nullptr;
    if (task == TASK_UPDATE_SESSION_PLAYERS && session && values.size() > 2 && values[2].tag == TAG_UINT32 &&
        ReadSession(values, 3, *session)) {
        session->numPlayers = static_cast<uint32_t>(values[2].number);
        ++session->updates;
        sendReply(0, bdTest_ResultSection(0, 0, {}));
    } else if (task == TASK_DELETE_SESSION && session) {
        session->deleted = true;
        sendReply(0, bdTest_ResultSection(0, 0, {}));
    } else {
        sendReply(ERROR_UNKNOWN_TASK);
    }
}

// Typed values: [0] the task id, [1] the count, then per event its category, binary flag and data.
void bdTestOnlineServices::answerEvents(const bdTestLobbyServer::Request &request)
{
    const std::vector<bdTestTypedValue> &values = request.values;
    if (!request.typed || values.size() < 2) {
        sendReply(ERROR_UNKNOWN_TASK);
        return;
    }
    for (size_t i = 2; i + 2 < values.size(); i += 3) {
        Event event;
        event.category = static_cast<uint32_t>(values[i].number);
        event.data = values[i + 2].blob.empty() ? bdTestBytes(values[i + 2].text.begin(), values[i + 2].text.end())
                                                : values[i + 2].blob;
        m_events.push_back(event);
    }
    sendReply(0, bdTest_ResultSection(0, 0, {}));
}

// Raw payloads: the request carries the test type, the finalize the byte 1 and the client's
// download result.
void bdTestOnlineServices::answerBandwidth(uint8_t task, const bdTestLobbyServer::Request &)
{
    bdTestBytes body;
    if (task == TASK_BANDWIDTH_REQUEST && m_config.acceptBandwidthTest && m_bandwidthPort) {
        body.push_back(0);
        PutLE<uint32_t>(body, m_config.bandwidthPacketSize);
        PutLE<uint32_t>(body, m_config.bandwidthPackets);
        PutLE<uint32_t>(body, 0);
        PutLE<uint32_t>(body, m_config.bandwidthSendMs);
        PutLE<uint32_t>(body, 0);
        PutLE<uint32_t>(body, m_config.bandwidthSendMs);
        PutLE<uint32_t>(body, 0);
        PutLE<uint16_t>(body, m_bandwidthPort);
        PutLE<uint32_t>(body, htonl(INADDR_LOOPBACK));
        body.insert(body.end(), BANDWIDTH_TEST_ID, BANDWIDTH_TEST_ID + sizeof(BANDWIDTH_TEST_ID));
    } else if (task == TASK_BANDWIDTH_FINALIZE) {
        body.push_back(0);
        PutLE<uint32_t>(body, m_config.measuredUploadBytes);
        PutLE<uint32_t>(body, m_config.measuredUploadMs);
        PutLE<uint32_t>(body, 0);
        PutLE<uint32_t>(body, 0);
        PutLE<uint32_t>(body, m_config.bandwidthPackets);
    } else {
        body.push_back(1);
        PutLE<uint16_t>(body, 2);
    }
    sendPlainReply(body);
}

// Typed values: [0] the task id, [1] the file name; the reply's one record is the file's blob.
void bdTestOnlineServices::answerStorage(uint8_t task, const bdTestLobbyServer::Request &request)
{
    const std::vector<bdTestTypedValue> &values = request.values;
    if (task != TASK_GET_PUBLISHER_FILE || !request.typed || values.size() < 2 || values[1].tag != TAG_STRING) {
        sendReply(ERROR_UNKNOWN_TASK);
        return;
    }
    const auto file = m_config.publisherFiles.find(values[1].text);
    if (file == m_config.publisherFiles.end()) {
        sendReply(m_config.missingFileError);
        return;
    }
    sendReply(0, bdTest_ResultSection(1, 1, bdTestTypedWriter().blob(file->second).bytes()));
}

// One record per configured group: its id and member count.
void bdTestOnlineServices::answerGroupCounts(uint8_t task)
{
    if (task != TASK_GET_GROUP_COUNTS || m_config.groupCounts.empty()) {
        sendReply(ERROR_UNKNOWN_TASK);
        return;
    }
    bdTestTypedWriter records;
    for (const auto &[group, count] : m_config.groupCounts)
        records.u32(group).u32(count);
    const uint32_t total = static_cast<uint32_t>(m_config.groupCounts.size());
    sendReply(0, bdTest_ResultSection(total, total, records.bytes()));
}

void bdTestOnlineServices::sendPlainReply(const bdTestBytes &body)
{
    bdTestBytes message{PLAIN_REPLY};
    PutLE<uint64_t>(message, m_nextTransaction++);
    message.insert(message.end(), body.begin(), body.end());
    m_lobby.sendMessage(message, m_encrypted);
}

void bdTestOnlineServices::sendReply(uint32_t errorCode, const bdTestBytes &results)
{
    m_lobby.sendTaskReply(m_nextTransaction++, errorCode, results, m_encrypted);
}
