/*
 * Asks a web service for the latest version, judges the answer and words the alert for it. A check
 * sends one request, gathers the body up to a limit, and then turns HTTP status and body into an
 * outcome: failed, up to date or available. Parsing, comparing and wording touch no network and
 * work on their own. All requests share one network object, so checks have to come from the thread
 * that made the first one.
 */
#include "ui/update_check.hpp"

#include <algorithm>
#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "support/json.hpp"
#include "support/text.hpp"

namespace quorvel::ui {

namespace {

/// A published record: a text "version", and a "download_url" that is text, null or absent.
bool isVersionRecord(const Json& record) {
    if (!record.is_object() || !record.contains("version") || !record["version"].is_string()) return false;
    return !record.contains("download_url") || record["download_url"].is_string() || record["download_url"].is_null();
}

/// A row maps its keys to records, every one of them.
bool isRow(const Json& row) {
    // An empty object passes too, since all_of holds for no elements; the parser therefore checks
    // for "value" before reading it.
    return row.is_object() &&
           std::all_of(row.begin(), row.end(), [](const Json& record) { return isVersionRecord(record); });
}

}  // namespace

std::optional<VersionInfo> parseVersionReply(const std::string& body) {
    try {
        const Json reply = parseJson(body);
        // A reply is read whole or not at all: one row that is no set of records makes it unreadable.
        if (!reply.is_array() || reply.empty() || !std::all_of(reply.begin(), reply.end(), isRow)) return {};
        // The rows have passed the check, so a "value" that is present is a record with a text
        // version. A first row of [{"value": {"version": "1.4"}}] gives version 1.4 and no
        // address.
        if (!reply[0].contains("value")) return {};
        const Json& value = reply[0]["value"];
        VersionInfo info{value["version"].get<std::string>(), std::nullopt};
        // A null address is treated like an absent one.
        if (value.contains("download_url") && value["download_url"].is_string())
            info.downloadURL = value["download_url"].get<std::string>();
        return info;
    } catch (const std::exception&) {
        // An exception on the way ends as "no version", so the caller has one kind of unreadable
        // answer to handle.
        return {};
    }
}

// Walks both texts in step, taking a run of digits as one unit and other characters singly. The
// first difference decides.
int compareVersions(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t endA = i;
            size_t endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            // Compare digit runs by value: without leading zeros, a longer run is larger.
            std::string_view runA(a.data() + i, endA - i);
            std::string_view runB(b.data() + j, endB - j);
            while (runA.size() > 1 && runA.front() == '0') runA.remove_prefix(1);
            while (runB.size() > 1 && runB.front() == '0') runB.remove_prefix(1);
            // For 1.10 and 1.9 the runs are "10" and "9": two digits against one, so the first is
            // larger.
            if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
            // At equal length the order of the texts is the order of the numbers. Nothing is
            // converted to an integer, so a long run cannot overflow.
            if (const int order = runA.compare(runB); order != 0) return order;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up and no difference was found, so the one with more left is later: 1.2.0
    // comes after 1.2.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool isWebAddress(const std::string& address) {
    // Strict mode rejects a malformed address, where the default mode would try to mend it.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

UpdateAlert updateAlert(const UpdateOutcome& outcome, bool silent) {
    switch (outcome.kind) {
        case UpdateOutcome::Kind::failed:
            if (silent) return {};
            return {"Update check failed", outcome.failure};
        case UpdateOutcome::Kind::available:
            return {"Update Available",
                    "Version " + outcome.latest + " is available. You have " + outcome.current + "."};
        case UpdateOutcome::Kind::upToDate:
            if (silent) return {};
            return {"You're up to date", "Quorvel " + outcome.current + " is the latest version."};
    }
    return {};
}

namespace {

constexpr std::string_view noConnectionText = "Could not connect to update server.";

/// What an answer that came whole says: a version, or why it says none.
UpdateOutcome outcomeOfAnswer(const QNetworkReply& reply, const std::string& body, const std::string& current) {
    // The kind starts as failed, so the branches below that find no version set just the reason.
    UpdateOutcome outcome{.current = current};
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came. An answer with an error status also sets the
    // reply's error, but goes on to the next branch, which names the code.
    if (status.isNull() && reply.error() != QNetworkReply::NoError) {
        outcome.failure = noConnectionText;
    } else if (const int code = status.toInt(); !status.isNull() && (code < 200 || code > 299)) {
        outcome.failure = "The update server answered with an error (HTTP " + std::to_string(code) + ").";
    } else if (const auto info = parseVersionReply(body); !info) {
        outcome.failure = "The update server's answer holds no version that can be read.";
    } else {
        outcome.latest = info->version;
        outcome.downloadURL = info->downloadURL;
        // A published version older than the running one also counts as up to date.
        outcome.kind = compareVersions(info->version, current) > 0 ? UpdateOutcome::Kind::available
                                                                   : UpdateOutcome::Kind::upToDate;
    }
    return outcome;
}

}  // namespace

void checkForUpdates(const std::string& serviceURL, const std::string& serviceKey, const std::string& currentVersion,
                     std::function<void(UpdateOutcome)> done) {
    if (serviceURL.empty()) {
        // Deferred to the event loop, so `done` runs after this function has returned, just as it
        // does with a real request.
        QTimer::singleShot(0, [done = std::move(done), currentVersion] {
            done({.current = currentVersion, .failure = std::string(noConnectionText)});
        });
        return;
    }
    static QNetworkAccessManager* network = new QNetworkAccessManager();
    QNetworkRequest request(
        QUrl(QString::fromStdString(serviceURL + "/rest/v1/app_config?key=eq.latest_version&select=value")));
    request.setRawHeader("apikey", QByteArray::fromStdString(serviceKey));
    // In milliseconds: a transfer that stalls for a minute is aborted and ends through the
    // finished handler as a failure.
    request.setTransferTimeout(60'000);
    QNetworkReply* reply = network->get(request);
    // The answer is taken as it comes, so that one that runs on is given up once it is longer than any record.
    auto body = std::make_shared<std::string>();
    auto tooLong = std::make_shared<bool>(false);
    // The flag is set before the abort because aborting makes the reply emit finished, and that
    // handler reads the flag to give the right reason.
    const auto giveUpWhenTooLong = [reply, tooLong](int64_t length) {
        if (length <= largestUpdateAnswer || *tooLong) return;
        *tooLong = true;
        reply->abort();
    };
    // A declared length that is too large ends the request before its body is gathered. An answer
    // may declare none, so the bytes that arrive are counted as well.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, giveUpWhenTooLong] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!declared.isNull()) giveUpWhenTooLong(declared.toLongLong());
    });
    // Each read asks for at most one byte beyond the limit. With 60000 bytes held it takes up to
    // 5537, and a total of 65537 is enough to tell that the answer is too long.
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, body, tooLong, giveUpWhenTooLong] {
        if (*tooLong) return;
        *body += reply->read(largestUpdateAnswer + 1 - std::ssize(*body)).toStdString();
        giveUpWhenTooLong(std::ssize(*body));
    });
    // The one place where a sent request calls `done`; the other handlers just gather or abort,
    // which keeps it to a single call.
    QObject::connect(reply, &QNetworkReply::finished, [reply, body, tooLong, done = std::move(done), currentVersion] {
        // The reply is still emitting its signal, so its deletion is left to the event loop.
        reply->deleteLater();
        // Takes what arrived since the last read, still within the limit.
        if (!*tooLong) *body += reply->read(largestUpdateAnswer + 1 - std::ssize(*body)).toStdString();
        if (*tooLong || std::ssize(*body) > largestUpdateAnswer) {
            done(
                {.current = currentVersion,
                 .failure = "The update server's answer was longer than a version record can be, so it was not read."});
            return;
        }
        done(outcomeOfAnswer(*reply, *body, currentVersion));
    });
}

}  // namespace quorvel::ui
