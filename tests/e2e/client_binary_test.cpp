// The real client, headless, against the development server: the connection's lines as a user
// running it would see them.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

using test_support::ChildProcess;
using test_support::DevServer;

namespace {

using std::chrono::seconds;

// Runs the real client as a child process and compares its connection log, whole and in order,
// with the lines expected. Each test points a client at a server that dies, speaks another
// protocol, is absent or stays up, waits for a telling line, then checks the filtered output or
// the exit code. The wait comes first because lines are gathered only while the test reads the
// client's pipe.
class ClientBinaryTest : public ::testing::Test {
protected:
    std::unique_ptr<ChildProcess> start_client(const std::string& url) {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{TOLVANE_BINARY, "--headless", "--user-dir=" + user.str(), "--",
                                     "--servidor=" + url, "--conectar"});
    }
    // The connection's own lines so far.
    static std::vector<std::string> connection_lines(const ChildProcess& client) {
        // Matches the tag anywhere in the line, so a line keeps its "WARNING: " prefix and the
        // expected lists must spell it out.
        std::vector<std::string> out;
        for (const std::string& l : client.lines())
            if (l.find("[GameClient]") != std::string::npos) out.push_back(l);
        return out;
    }
    // Six lines: "(1/5)…" to "(5/5)…", then the one that ends the retries.
    static std::vector<std::string> gives_up_after_five() {
        std::vector<std::string> out;
        for (int i = 1; i <= 5; ++i)
            out.push_back("[GameClient] Reconectando (" + std::to_string(i) + "/5)…");
        out.push_back("[GameClient] Sin reintentos.");
        return out;
    }

    // Googletest makes a new fixture for each test, so no test sees another's user folder; it also
    // outlives the clients, which are locals of the test bodies.
    test_support::TempDir user;
};

TEST_F(ClientBinaryTest, ConnectsThenRetriesFiveTimesWhenTheServerDies) {
    if (const std::string missing = test_support::devserver_missing(); !missing.empty())
        GTEST_SKIP() << missing;
    DevServer server;
    ASSERT_NE(server.port(), 0);
    auto client = start_client(server.url());
    ASSERT_TRUE(client->wait_for_text("[GameClient] Conectado a", seconds(20)));
    // SIGKILL leaves no closing handshake, which is why the client reports code -1 below.
    server.kill();
    ASSERT_TRUE(client->wait_for_text("[GameClient] Sin reintentos.", seconds(30)));

    // Nine lines in all: these three, five retries and the final one.
    std::vector<std::string> expected = {
        "[GameClient] Conectado.",
        "[GameClient] Conectado a 'Tolvane (desarrollo)' (protocolo v27, id 1).",
        "[GameClient] Desconectado (código -1).",
    };
    for (const std::string& l : gives_up_after_five()) expected.push_back(l);
    EXPECT_EQ(connection_lines(*client), expected);
}

TEST_F(ClientBinaryTest, StopsOnAProtocolMismatch) {
    if (const std::string missing = test_support::devserver_missing(); !missing.empty())
        GTEST_SKIP() << missing;
    DevServer server({"--protocol", "26"});
    ASSERT_NE(server.port(), 0);
    auto client = start_client(server.url());
    ASSERT_TRUE(client->wait_for_text("Protocolo incompatible", seconds(20)));
    // Longer than a reconnection delay: nothing more follows.
    client->read_for(std::chrono::milliseconds(3000));
    // An exact match also proves that neither "Conectado a" nor "Reconectando" was logged.
    EXPECT_EQ(connection_lines(*client),
              (std::vector<std::string>{
                  "[GameClient] Conectado.",
                  "WARNING: [GameClient] Protocolo incompatible: servidor=26, cliente=27"}));
    EXPECT_TRUE(client->running());
}

TEST_F(ClientBinaryTest, AServerThatNeverAnswersIsRetriedThenGivenUp) {
    // A port that was free a moment ago: nothing listens there.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind picks a free port; getsockname then tells which.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t len = sizeof at;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &len);
    ::close(s);
    const std::string url = "ws://127.0.0.1:" + std::to_string(ntohs(at.sin_port));

    auto client = start_client(url);
    ASSERT_TRUE(client->wait_for_text("[GameClient] Sin reintentos.", seconds(30)));
    // With no connection made there is no "Conectado" or "Desconectado" line. The first failure
    // gives this warning and is not counted among the five retries, so seven lines are expected.
    std::vector<std::string> expected = {"WARNING: [GameClient] No se pudo conectar a " + url +
                                         " (error -1); se reintentará."};
    for (const std::string& l : gives_up_after_five()) expected.push_back(l);
    EXPECT_EQ(connection_lines(*client), expected);
}

}  // namespace

// Ctrl+C in a terminal, or a kill from a script, ends a headless run as closing the window does.
TEST_F(ClientBinaryTest, AStopSignalEndsTheRunCleanly) {
    if (const std::string missing = test_support::devserver_missing(); !missing.empty())
        GTEST_SKIP() << missing;
    DevServer server;
    ASSERT_NE(server.port(), 0);
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        auto client = start_client(server.url());
        ASSERT_TRUE(client->wait_for_text("[GameClient] Conectado a", seconds(20)));
        client->signal(sig);
        client->wait_exit(seconds(20));
        // exit_code() is -1 when a signal ended the process, including the SIGKILL that wait_exit
        // sends after its timeout, so 0 means the client caught the signal and left by itself.
        EXPECT_EQ(client->exit_code(), 0);
    }
}
