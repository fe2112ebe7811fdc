#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>

#include "support/paths.hpp"
#include "ui/build_settings.hpp"
#include "ui/update_check.hpp"
#include "window.hpp"

namespace quorvel::ui {
namespace {

using test::application;
using test::waitFor;

TEST(MainWindow, OffersOnlyWhatThisBuildHas) {
    const TemporaryDirectory folder;
    Window window(folder.path() + "/settings.json");
    const std::string version = window.window.findChild<QLabel*>("versionLabel")->text().toStdString();
    EXPECT_THAT(version, testing::Not(testing::HasSubstr("?")));
    EXPECT_EQ(window.window.findChild<QWidget*>("bugReportLink") != nullptr, !buildSettings().supportAddress.empty());
    std::vector<std::string> actions;
    for (QAction* action : window.window.findChildren<QAction*>()) actions.push_back(action->text().toStdString());
    EXPECT_EQ(std::ranges::count(actions, "Check for Updates..."), buildSettings().updateServiceURL.empty() ? 0 : 1);
    EXPECT_EQ(std::ranges::count(actions, "Report a Bug…"), buildSettings().supportAddress.empty() ? 0 : 1);
}

/// Answers every request on the loopback address with one reply, and keeps the requests.
struct ReplyServer {
    explicit ReplyServer(std::string body) {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this, body] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, body] {
                request += socket->readAll().toStdString();
                if (request.find("\r\n\r\n") == std::string::npos) return;
                socket->write(
                    QByteArray::fromStdString("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                              "Content-Length: " +
                                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body));
                socket->disconnectFromHost();
            });
        });
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(server.serverPort()); }
    QTcpServer server;
    std::string request;
};

UpdateOutcome check(const std::string& address, const std::string& current) {
    std::optional<UpdateOutcome> outcome;
    checkForUpdates(address, "key-1", current, [&](const UpdateOutcome& done) { outcome = done; });
    EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }, 20'000));
    return outcome.value_or(UpdateOutcome{});
}

TEST(UpdateCheck, AsksTheServiceAndComparesVersions) {
    application();
    ReplyServer newer(R"([{"value":{"version":"1.10","download_url":"https://example.org/get"}}])");
    const UpdateOutcome available = check(newer.address(), "1.9");
    EXPECT_EQ(available.kind, UpdateOutcome::Kind::available);
    EXPECT_EQ(available.downloadURL, "https://example.org/get");
    EXPECT_THAT(newer.request, testing::StartsWith("GET /rest/v1/app_config?key=eq.latest_version&select=value "));
    EXPECT_THAT(newer.request, testing::HasSubstr("apikey: key-1\r\n"));
    EXPECT_EQ(updateAlert(available, true).title, "Update Available");

    EXPECT_EQ(check(newer.address(), "1.10").kind, UpdateOutcome::Kind::upToDate);
    ReplyServer empty("[]");
    EXPECT_EQ(check(empty.address(), "1.0").kind, UpdateOutcome::Kind::unreadable);

    const UpdateOutcome failed = check("", "1.0");
    EXPECT_EQ(failed.kind, UpdateOutcome::Kind::failed);
    EXPECT_EQ(updateAlert(failed, false).title, "Update check failed");
    EXPECT_EQ(updateAlert(failed, true).title, "");
}

}  // namespace
}  // namespace quorvel::ui
