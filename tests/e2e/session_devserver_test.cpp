// The client's services against the development server: sign in, keep the token, lose the
// connection and come back signed in with that token.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/servicios.h"
#include "core/game_client.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/core/log.h"
#include "tests/core/core_fixture.h"
#include "tests/e2e/e2e_support.h"

using engine::Dictionary;
using tolvane::GameClient;
using tolvane::Protocol;
using tolvane::Session;

namespace {

class SessionDevServerTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        const std::string missing = test_support::devserver_missing();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }

    void start_services(const std::string& url) {
        options({"--servidor=" + url});
        tree = std::make_unique<engine::SceneTree>();
        tolvane::crear_servicios(*tree);
        client = GameClient::get();
        session = Session::get();
        client->observe(
            GameClient::Observer(session, [this](const std::string& event, const Dictionary& d) {
                events.push_back(event + (d.has("token") ? "+token" : ""));
            }));
    }
    // Game frames of 1/60 s, until done holds. Game time never runs ahead of real time: the
    // server answers in real time, and a client whose clock raced ahead while a loaded machine
    // hashed a password would see a silent server and reconnect.
    bool frames_until(const std::function<bool()>& done, int max_frames = 3000) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < max_frames; ++i) {
            if (done()) return true;
            tree->frame(1.0 / 60.0);
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * (i + 1));
        }
        return done();
    }
    size_t count(const std::string& event) const {
        return size_t(std::count(events.begin(), events.end(), event));
    }

    engine::LogCapture logs;
    GameClient* client = nullptr;
    Session* session = nullptr;
    std::vector<std::string> events;
};

TEST_F(SessionDevServerTest, ARegisteredAccountSignsInAgainAfterTheServerDropsIt) {
    // welcome and auth_ok, then the server closes: every connection lives for two messages.
    test_support::DevServer server({"--close-after", "2"});
    ASSERT_NE(server.port(), 0);
    start_services(server.url());
    client->connect_to_server();
    ASSERT_TRUE(frames_until([&] { return count("welcome") == 1; }));

    const std::string password = "una-clave-larga";
    client->send(Protocol::REGISTER, Dictionary{{"username", "e2e_ana"},
                                                {"password", password},
                                                {"email", "ana@example.test"},
                                                {"terms", true},
                                                {"remember", true}});
    ASSERT_TRUE(frames_until([&] { return count("auth_ok+token") == 1; }));
    EXPECT_TRUE(session->autenticada());
    EXPECT_EQ(session->username(), "e2e_ana");
    const std::string token = session->token();
    ASSERT_FALSE(token.empty());
    struct stat st {};
    ASSERT_EQ(::stat((user.path() / "sesion.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The drop, the automatic reconnection, and the session's own login_token on the new welcome.
    ASSERT_TRUE(frames_until([&] { return count("auth_ok") == 1; }));
    EXPECT_EQ(events, (std::vector<std::string>{"welcome", "auth_ok+token", "welcome", "auth_ok"}));
    EXPECT_TRUE(session->autenticada());
    EXPECT_EQ(session->token(), token);
    EXPECT_TRUE(logs.contains("[GameClient] Reconectando (1/5)…"));

    for (const auto& l : logs.texts()) {
        EXPECT_EQ(l.find(token), std::string::npos) << l;
        EXPECT_EQ(l.find(password), std::string::npos) << l;
    }
}

TEST_F(SessionDevServerTest, ARefusedConnectionIsNotRetried) {
    test_support::DevServer server({"--reject", "maintenance"});
    ASSERT_NE(server.port(), 0);
    start_services(server.url());
    std::vector<std::string> rejected;
    client->connection_rejected.connect(session,
                                        [&](const std::string& r) { rejected.push_back(r); });
    client->connect_to_server();
    ASSERT_TRUE(frames_until([&] { return logs.contains("[GameClient] Desconectado"); }));
    frames_until([] { return false; }, 300);  // five seconds of game time
    EXPECT_EQ(rejected, (std::vector<std::string>{"maintenance"}));
    EXPECT_FALSE(logs.contains("Reconectando"));
    EXPECT_EQ(events, (std::vector<std::string>{"welcome", "rejected"}));
}

}  // namespace
