/*
 * Checks the update check against small HTTP servers on the loopback address, both the outcome its
 * callback receives and the alert the window shows. The helper `check` calls checkForUpdates and
 * turns the callback into a return value, while `manualCheckAlert` goes through runUpdateCheck
 * with a real window and reads the message box back as one string. The servers start no thread of
 * their own: their handlers run only while the test processes events, so a server has to live
 * until the check against it has ended. One more test compares the main window's label, link and
 * menu with the build settings.
 */
#include <QLabel>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>

#include "support/paths.hpp"
#include "ui/build_settings.hpp"
#include "ui/update_check.hpp"
#include "ui/update_prompt.hpp"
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
    // Existence is compared with the setting, so the test holds for builds with and without a
    // support address.
    EXPECT_EQ(window.window.findChild<QWidget*>("bugReportLink") != nullptr, !buildSettings().supportAddress.empty());
    std::vector<std::string> actions;
    for (QAction* action : window.window.findChildren<QAction*>()) actions.push_back(action->text().toStdString());
    // Counting catches an entry that appears twice as well as one that is missing. The texts must
    // match byte for byte: this one ends in three full stops, the next in the single character
    // "…".
    EXPECT_EQ(std::ranges::count(actions, "Check for Updates..."), buildSettings().updateServiceURL.empty() ? 0 : 1);
    EXPECT_EQ(std::ranges::count(actions, "Report a Bug…"), buildSettings().supportAddress.empty() ? 0 : 1);
}

/// Stands in for the update service on the loopback address: answers every request with one reply, or with a body
/// that never ends, and keeps the requests.
struct ReplyServer {
    explicit ReplyServer(std::string body, std::string status = "200 OK") {
        server.listen(QHostAddress::LocalHost);
        // The body and status are captured by value because the constructor's parameters are gone
        // when a connection arrives. The captured `this` ties the handler to this object's
        // address.
        QObject::connect(&server, &QTcpServer::newConnection, [this, body, status] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, body, status] {
                // One request may arrive in several parts, so they are gathered and the reply
                // waits for the blank line that ends the headers. The string is not cleared
                // between connections: its start stays that of the first request.
                request += socket->readAll().toStdString();
                if (request.find("\r\n\r\n") == std::string::npos) return;
                socket->write(QByteArray::fromStdString("HTTP/1.1 " + status +
                                                        "\r\nContent-Type: application/json\r\n"
                                                        "Content-Length: " +
                                                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                                        body));
                // Qt closes the connection only after the pending bytes are written, so the reply
                // is not cut short.
                socket->disconnectFromHost();
            });
        });
    }
    /// A server whose answer, in chunks, goes on for as long as it is read.
    static std::unique_ptr<ReplyServer> endless() {
        auto endless = std::make_unique<ReplyServer>("");
        QTcpServer& server = endless->server;
        // The constructor's handler must go first. With both connected, it would take the pending
        // socket and the new handler would get null from nextPendingConnection().
        QObject::disconnect(&server, &QTcpServer::newConnection, nullptr, nullptr);
        QObject::connect(&server, &QTcpServer::newConnection, [&server] {
            QTcpSocket* socket = server.nextPendingConnection();
            // A chunk's size line is hexadecimal: "10000" announces the 0x10000 = 65536 bytes that
            // follow, so the two must change together. No chunk of size zero is sent, as that
            // would end the body.
            const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, '[') + "\r\n";
            QObject::connect(socket, &QTcpSocket::readyRead, [socket, chunk] {
                socket->readAll();
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
                socket->write(chunk);
            });
            // Each chunk that has left the buffer triggers the next, so the answer goes on while
            // no more than about one chunk waits in memory. It stops once the client is no longer
            // connected.
            QObject::connect(socket, &QTcpSocket::bytesWritten, [socket, chunk] {
                if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 0) return;
                socket->write(chunk);
            });
        });
        return endless;
    }
    // listen() was given no port, so the system picks a free one and the address is known only
    // afterwards.
    std::string address() const { return "http://127.0.0.1:" + std::to_string(server.serverPort()); }
    QTcpServer server;
    std::string request;
};

// Runs one check and waits for its callback. If none comes in time, the expectation fails and a
// default outcome is returned, so the caller never reads an empty optional.
UpdateOutcome check(const std::string& address, const std::string& current) {
    std::optional<UpdateOutcome> outcome;
    checkForUpdates(address, "key-1", current, [&](const UpdateOutcome& done) { outcome = done; });
    EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }, 20'000));
    return outcome.value_or(UpdateOutcome{});
}

TEST(UpdateCheck, AsksTheServiceAndComparesVersions) {
    application();
    // "1.10" against "1.9" tells a comparison by number from one by text: as text, "1.10" would
    // sort before "1.9" and no update would be found.
    ReplyServer newer(R"([{"value":{"version":"1.10","download_url":"https://example.org/get"}}])");
    const UpdateOutcome available = check(newer.address(), "1.9");
    EXPECT_EQ(available.kind, UpdateOutcome::Kind::available);
    EXPECT_EQ(available.downloadURL, "https://example.org/get");
    // The space at the end is the one before the HTTP version, so anything added to the query
    // would fail here.
    EXPECT_THAT(newer.request, testing::StartsWith("GET /rest/v1/app_config?key=eq.latest_version&select=value "));
    EXPECT_THAT(newer.request, testing::HasSubstr("apikey: key-1\r\n"));
    EXPECT_EQ(updateAlert(available, true).title, "Update Available");

    EXPECT_EQ(check(newer.address(), "1.10").kind, UpdateOutcome::Kind::upToDate);

    const UpdateOutcome failed = check("", "1.0");
    EXPECT_EQ(failed.kind, UpdateOutcome::Kind::failed);
    EXPECT_EQ(updateAlert(failed, false).title, "Update check failed");
    // With `true` a failure yields an empty title, although the same flag still gave the available
    // update its title above.
    EXPECT_EQ(updateAlert(failed, true).title, "");
}

/// The alert that a check from the menu shows, against the server at `address`, once it has come.
std::string manualCheckAlert(Window& window, const std::string& address) {
    // A copy, so the address and version set here stay local. The cases below count on the version
    // being 1.9.
    BuildSettings build = buildSettings();
    build.updateServiceURL = address;
    build.version = "1.9";
    runUpdateCheck(&window.window, window.model(), false, build);
    QMessageBox* alert = nullptr;
    EXPECT_TRUE(waitFor([&] { return (alert = test::findVisible<QMessageBox>("updateAlert")) != nullptr; }, 20'000));
    if (alert == nullptr) return "";
    const std::string text = alert->text().toStdString() + ": " + alert->informativeText().toStdString();
    alert->done(0);
    // Carries out pending deleteLater() calls now, before the next case looks for an alert of the
    // same name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return text;
}

TEST(UpdateCheck, SaysInTheWindowThatEveryManualCheckThatFoundNoVersionFailed) {
    const TemporaryDirectory folder;
    Window window(folder.path() + "/settings.json");
    // Each row expects the box's text and informative text joined by ": ". The 404 row carries a
    // readable, newer version, which shows that the status decides before the body. The last row
    // is one byte over the limit.
    const struct {
        std::string body;
        std::string status;
        std::string alert;
    } cases[] = {
        {R"([{"value":{"version":"1.10"}}])", "200 OK", "Update Available: Version 1.10 is available. You have 1.9."},
        {R"([{"value":{"version":"1.9"}}])", "200 OK", "You're up to date: Quorvel 1.9 is the latest version."},
        {"<html>Bad gateway</html>", "500 Internal Server Error",
         "Update check failed: The update server answered with an error (HTTP 500)."},
        {R"([{"value":{"version":"2.0"}}])", "404 Not Found",
         "Update check failed: The update server answered with an error (HTTP 404)."},
        {"garbage", "200 OK", "Update check failed: The update server's answer holds no version that can be read."},
        {"[]", "200 OK", "Update check failed: The update server's answer holds no version that can be read."},
        {std::string(largestUpdateAnswer + 1, ' '), "200 OK",
         "Update check failed: The update server's answer was longer than a version record can be, so it was not "
         "read."},
    };
    for (const auto& [body, status, alert] : cases) {
        ReplyServer server(body, status);
        // The body is cut to 40 characters because the oversized one would flood the failure
        // message.
        EXPECT_EQ(manualCheckAlert(window, server.address()), alert) << status << " " << body.substr(0, 40);
    }
    // A server that is not there.
    QTcpServer closed;
    // Listening and closing again yields a port that was just free, so that nothing answers there.
    closed.listen(QHostAddress::LocalHost);
    const std::string gone = "http://127.0.0.1:" + std::to_string(closed.serverPort());
    closed.close();
    EXPECT_EQ(manualCheckAlert(window, gone), "Update check failed: Could not connect to update server.");
}

TEST(UpdateCheck, GivesUpAnAnswerThatRunsOnWithoutEnd) {
    const TemporaryDirectory folder;
    Window window(folder.path() + "/settings.json");
    // A chunked answer declares no length in advance, so the limit has to act on the bytes as they
    // arrive.
    const auto server = ReplyServer::endless();
    EXPECT_EQ(manualCheckAlert(window, server->address()),
              "Update check failed: The update server's answer was longer than a version record can be, so it was not "
              "read.");
}

}  // namespace
}  // namespace quorvel::ui
