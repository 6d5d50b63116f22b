#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Nimbrel/bdLobby/bdContentStreaming/bdHTTPWrapper.h"
#include "live/live_fileshare.h"
#include "support/bd_http_server.h"
#include "support/bd_test_support.h"

namespace {
class bdHTTPWrapperTest : public bdLibraryTest {
protected:
    // Waits for the HTTP thread to finish the operation (bounded).
    bdHTTPWrapper::Status finish(bdHTTPWrapper &wrapper)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((!wrapper.isReady() || wrapper.getStatus() == bdHTTPWrapper::BD_HTTP_IN_PROGRESS) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return wrapper.getStatus();
    }

    void TearDown() override
    {
        if (HasFailure()) {
            for (const bdLoggedMessage &m : m_log.messages())
                printf("log: %s\n", m.message.c_str());
        }
        bdLibraryTest::TearDown();
    }

    bdTestHTTPServer m_server;
    bdLogCapture m_log;
};

// The file-share interceptors over the test's own callbacks: the upload hands out at most 7 bytes
// a call, the download collects what arrives.
int32_t UploadPieces(void *buffer, uint32_t size, uint32_t offset, void *userData)
{
    const std::string &body = *static_cast<const std::string *>(userData);
    const uint32_t n = std::min<uint32_t>({size, 7u, static_cast<uint32_t>(body.size()) - offset});
    memcpy(buffer, body.data() + offset, n);
    return static_cast<int32_t>(n);
}

uint32_t CollectDownload(const void *data, uint32_t size, void *userData)
{
    static_cast<std::string *>(userData)->append(static_cast<const char *>(data), size);
    return size;
}
} // namespace

TEST_F(bdHTTPWrapperTest, ParseURLTakesHttpAndHttpsWithTheirPorts)
{
    struct Case {
        const char *url;
        bool ok;
        const char *host;
        int port;
    };
    const Case cases[] = {
        {"http://h/p", true, "h", 80},         {"https://h/p", true, "h", 443},
        {"http://h:8080/p", true, "h", 8080},  {"http://h", false, "", 0},
        {"http://:80/p", false, "", 0},        {"http://h/p:8080", false, "", 0},
        {"http://h:0/p", false, "", 0},        {"ftp://h/p", false, "", 0},
        {"httpx://h/p", false, "", 0},         {"http://h:70000/p", false, "", 0},
    };
    for (const Case &c : cases) {
        char host[bdHTTPWrapperBase::BD_MAX_SERVER_HOST_SIZE] = {};
        const char *path = nullptr;
        int port = 0;
        EXPECT_EQ(c.ok, bdHTTPWrapperBase::parseURL(c.url, host, &path, &port)) << c.url;
        if (c.ok) {
            EXPECT_STREQ(c.host, host) << c.url;
            EXPECT_EQ(c.port, port) << c.url;
            EXPECT_STREQ("/p", path) << c.url;
        }
    }
    EXPECT_EQ(1, m_log.count("URL was not of expected form. expected: proto://serverName:port/resource\nactual: "
                             "http://h"));
    EXPECT_EQ(1, m_log.count("URL was not of expected form. expected: http(s)://serverName:port/resource\nactual: "
                             "ftp://h/p"));
    const std::string longHost = "http://" + std::string(384, 'a') + "/p";
    EXPECT_FALSE(bdHTTPWrapperBase::parseURL(longHost.c_str(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(m_log.contains("URL host greater than BD_MAX_SERVER_HOST_SIZE. ('http://aaaa"));
    EXPECT_EQ(8080, bdHTTPWrapperBase::getPortFromURL("http://h:8080/p"));
    EXPECT_EQ(0, bdHTTPWrapperBase::getPortFromURL("http://h/p"));
}

TEST_F(bdHTTPWrapperTest, UploadsAndDownloadsWithRangesAndInterceptors)
{
    ASSERT_TRUE(m_server.ready());
    bdHTTPWrapper wrapper;
    const std::string body = "0123456789abcdefghij";
    ASSERT_EQ(bdHTTPWrapper::BD_HTTP_IN_PROGRESS,
              wrapper.uploadData(m_server.url("/f").c_str(), body.data(), nullptr,
                                 static_cast<uint32_t>(body.size()), 42, "d41d8cd98f00b204e9800998ecf8427e"));
    ASSERT_EQ(bdHTTPWrapper::BD_HTTP_DONE, finish(wrapper));
    EXPECT_EQ(body, m_server.file("/f"));
    EXPECT_EQ(201, wrapper.getHTTPResponseCode());
    EXPECT_EQ(body.size(), wrapper.getBytesTransferred());
    bdTestHTTPServer::Request put = m_server.requests().back();
    EXPECT_EQ("PUT", put.method);
    EXPECT_EQ("42", put.headers["x-transactionid"]);
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", put.headers["x-checksum"]);
    EXPECT_EQ(0u, put.headers.count("expect"));

    struct Range {
        uint32_t start, end;
        const char *header;
        const char *content;
    };
    const Range ranges[] = {{0, 0, nullptr, "0123456789abcdefghij"}, {10, 0, "bytes=10-", "abcdefghij"},
                            {2, 5, "bytes=2-5", "2345"}};
    for (const Range &range : ranges) {
        char buffer[64] = {};
        ASSERT_EQ(bdHTTPWrapper::BD_HTTP_IN_PROGRESS,
                  wrapper.downloadData(m_server.url("/f").c_str(), buffer, sizeof(buffer), nullptr, 7, range.start,
                                       range.end));
        ASSERT_EQ(bdHTTPWrapper::BD_HTTP_DONE, finish(wrapper));
        EXPECT_EQ(std::string(range.content), std::string(buffer, wrapper.getBytesTransferred()));
        bdTestHTTPServer::Request get = m_server.requests().back();
        EXPECT_EQ(range.header ? 1u : 0u, get.headers.count("range"));
        if (range.header) {
            EXPECT_EQ(range.header, get.headers["range"]);
        }
    }

    // With an interceptor and no size the body goes chunked.
    std::string pieces = "piece by piece";
    fileShareUploadInterceptor upload(UploadPieces, &pieces);
    ASSERT_EQ(bdHTTPWrapper::BD_HTTP_IN_PROGRESS,
              wrapper.uploadData(m_server.url("/g").c_str(), nullptr, &upload, 0, 1, nullptr));
    ASSERT_EQ(bdHTTPWrapper::BD_HTTP_DONE, finish(wrapper));
    EXPECT_EQ("piece by piece", m_server.file("/g"));
    EXPECT_EQ("chunked", m_server.requests().back().headers["transfer-encoding"]);
    std::string received;
    fileShareDownloadInterceptor download(CollectDownload, &received);
    wrapper.downloadData(m_server.url("/g").c_str(), nullptr, 0, &download, 1, 0, 0);
    ASSERT_EQ(bdHTTPWrapper::BD_HTTP_DONE, finish(wrapper));
    EXPECT_EQ("piece by piece", received);
}

TEST_F(bdHTTPWrapperTest, OverflowsAndErrorCodesFail)
{
    ASSERT_TRUE(m_server.ready());
    m_server.putFile("/big", std::string(2048, 'b'));
    bdHTTPWrapper wrapper;
    char small[1024];
    wrapper.downloadData(m_server.url("/big").c_str(), small, sizeof(small), nullptr, 1, 0, 0);
    EXPECT_EQ(bdHTTPWrapper::BD_HTTP_FAILED, finish(wrapper));
    EXPECT_EQ(1, m_log.count("Not enough space in user supplied userBuffer to copy incoming data"));

    wrapper.downloadData(m_server.url("/missing").c_str(), small, sizeof(small), nullptr, 1, 0, 0);
    EXPECT_EQ(bdHTTPWrapper::BD_HTTP_FAILED, finish(wrapper));
    EXPECT_EQ(404, wrapper.getHTTPResponseCode());
    EXPECT_EQ(1, m_log.count("HTTP operation returned error 404"));

    // Redirections keep to http and https.
    m_server.setRedirect("/away", "ftp://127.0.0.1/x");
    wrapper.downloadData(m_server.url("/away").c_str(), small, sizeof(small), nullptr, 1, 0, 0);
    EXPECT_EQ(bdHTTPWrapper::BD_HTTP_FAILED, finish(wrapper));
    m_server.setRedirect("/moved", m_server.url("/big"));
    char large[4096];
    wrapper.downloadData(m_server.url("/moved").c_str(), large, sizeof(large), nullptr, 1, 0, 0);
    EXPECT_EQ(bdHTTPWrapper::BD_HTTP_DONE, finish(wrapper));
    EXPECT_EQ(2048u, wrapper.getBytesTransferred());
}

TEST_F(bdHTTPWrapperTest, RefusesOtherSchemesAndControlCharactersInHeaders)
{
    ASSERT_TRUE(m_server.ready());
    bdHTTPWrapper wrapper;
    const size_t before = m_server.requests().size();
    EXPECT_EQ(bdHTTPWrapper::BD_HTTP_NOT_STARTED, wrapper.deleteData("file:///etc/passwd", 1));
    EXPECT_EQ(bdHTTPWrapper::BD_HTTP_NOT_STARTED,
              wrapper.uploadData(m_server.url("/f").c_str(), "x", nullptr, 1, 1, "abc\r\nX-Evil: 1"));
    EXPECT_EQ(bdHTTPWrapper::BD_HTTP_NOT_STARTED,
              wrapper.copyData(m_server.url("/f").c_str(), "http://h/d\nX-Evil: 1", 1));
    EXPECT_EQ(bdHTTPWrapper::BD_HTTP_NOT_STARTED, wrapper.getStatus());
    EXPECT_EQ(before, m_server.requests().size());
}

TEST_F(bdHTTPWrapperTest, DeletesAndCopiesOnTheServer)
{
    ASSERT_TRUE(m_server.ready());
    m_server.putFile("/a", "content");
    bdHTTPWrapper wrapper;
    const std::string destination = "http://127.0.0.1:1234/b";
    wrapper.copyData(m_server.url("/a").c_str(), destination.c_str(), 9);
    ASSERT_EQ(bdHTTPWrapper::BD_HTTP_DONE, finish(wrapper));
    EXPECT_EQ("content", m_server.file("/b"));
    bdTestHTTPServer::Request copy = m_server.requests().back();
    EXPECT_EQ("COPY", copy.method);
    EXPECT_EQ(destination, copy.headers["destination"]);
    EXPECT_EQ("127.0.0.1:" + std::to_string(m_server.port()), copy.headers["host"]);
    EXPECT_EQ("T", copy.headers["overwrite"]);

    wrapper.deleteData(m_server.url("/a").c_str(), 9);
    ASSERT_EQ(bdHTTPWrapper::BD_HTTP_DONE, finish(wrapper));
    EXPECT_FALSE(m_server.hasFile("/a"));
    EXPECT_EQ("DELETE", m_server.requests().back().method);
    EXPECT_EQ("9", m_server.requests().back().headers["x-transactionid"]);
}

namespace {
// An HTTPS server of the system's TLS tool on loopback, serving the files of a temporary folder
// with a server certificate for 127.0.0.1 signed by a test authority made for the test.
class TestHTTPSServer {
public:
    TestHTTPSServer()
    {
        char pattern[] = "/tmp/vrn_https_XXXXXX";
        if (access(TOOL, X_OK) != 0 || !mkdtemp(pattern))
            return;
        m_folder = pattern;
        m_port = bdTest_FreeTcpPort();
        const std::string tool = TOOL;
        const std::string make =
            "cd " + m_folder + " && " + tool +
            " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
            "-subj /CN=VrnTestAuthority -days 2 >/dev/null 2>&1 && " +
            tool +
            " req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
            "-subj /CN=127.0.0.1 >/dev/null 2>&1 && printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf && " +
            tool +
            " x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
            "-extfile ext.cnf >/dev/null 2>&1 && printf 'secure content' > file.txt";
        if (system(make.c_str()) != 0)
            return;
        // The child only changes folder and runs the tool: nothing there may allocate.
        const std::string accept = "127.0.0.1:" + std::to_string(m_port);
        m_pid = fork();
        if (m_pid == 0) {
            if (chdir(m_folder.c_str()) == 0) {
                execl(TOOL, TOOL, "s_server", "-accept", accept.c_str(), "-cert", "server.pem", "-key", "server.key",
                      "-WWW", "-quiet", static_cast<char *>(nullptr));
            }
            _exit(127);
        }
        m_ready = m_pid > 0 && waitForPort();
    }
    ~TestHTTPSServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    bool ready() const { return m_ready; }
    std::string url(const std::string &path) const { return "https://127.0.0.1:" + std::to_string(m_port) + path; }
    std::string caFile() const { return m_folder + "/ca.pem"; }

private:
    static constexpr const char *TOOL = "/usr/bin/openssl";

    bool waitForPort() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            const int probe = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_port = htons(m_port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = connect(probe, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
            close(probe);
            if (up)
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    std::string m_folder;
    uint16_t m_port = 0;
    pid_t m_pid = -1;
    bool m_ready = false;
};
} // namespace

TEST_F(bdHTTPWrapperTest, HttpsIsVerifiedAgainstTheGivenAuthorities)
{
    TestHTTPSServer server;
    if (!server.ready())
        GTEST_SKIP() << "no TLS tool to run a test HTTPS server";
    bdHTTPWrapper wrapper;
    char buffer[64] = {};
    // The default trust store does not know the test authority.
    wrapper.downloadData(server.url("/file.txt").c_str(), buffer, sizeof(buffer), nullptr, 1, 0, 0);
    EXPECT_EQ(bdHTTPWrapper::BD_HTTP_FAILED, finish(wrapper));
    EXPECT_TRUE(m_log.contains("HTTP operation returned error: "));

    wrapper.setCAFile(server.caFile().c_str());
    wrapper.downloadData(server.url("/file.txt").c_str(), buffer, sizeof(buffer), nullptr, 1, 0, 0);
    ASSERT_EQ(bdHTTPWrapper::BD_HTTP_DONE, finish(wrapper));
    EXPECT_EQ("secure content", std::string(buffer, wrapper.getBytesTransferred()));
}
