#include "ui/update_check.hpp"

#include <algorithm>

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
    return row.is_object() &&
           std::all_of(row.begin(), row.end(), [](const Json& record) { return isVersionRecord(record); });
}

}  // namespace

std::optional<VersionInfo> parseVersionReply(const std::string& body) {
    try {
        const Json reply = parseJson(body);
        // A reply is read whole or not at all: one row that is no set of records makes it unreadable.
        if (!reply.is_array() || reply.empty() || !std::all_of(reply.begin(), reply.end(), isRow)) return {};
        if (!reply[0].contains("value")) return {};
        const Json& value = reply[0]["value"];
        VersionInfo info{value["version"].get<std::string>(), std::nullopt};
        if (value.contains("download_url") && value["download_url"].is_string())
            info.downloadURL = value["download_url"].get<std::string>();
        return info;
    } catch (const std::exception&) {
        return {};
    }
}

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
            if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB); order != 0) return order;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool isWebAddress(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

UpdateAlert updateAlert(const UpdateOutcome& outcome, bool silent) {
    switch (outcome.kind) {
        case UpdateOutcome::Kind::failed:
            if (silent) return {};
            return {"Update check failed", "Could not connect to update server."};
        case UpdateOutcome::Kind::unreadable: return {};
        case UpdateOutcome::Kind::available:
            return {"Update Available",
                    "Version " + outcome.latest + " is available. You have " + outcome.current + "."};
        case UpdateOutcome::Kind::upToDate:
            if (silent) return {};
            return {"You're up to date", "Quorvel " + outcome.current + " is the latest version."};
    }
    return {};
}

void checkForUpdates(const std::string& serviceURL, const std::string& serviceKey, const std::string& currentVersion,
                     std::function<void(UpdateOutcome)> done) {
    if (serviceURL.empty()) {
        QTimer::singleShot(0, [done = std::move(done), currentVersion] {
            done({UpdateOutcome::Kind::failed, "", currentVersion, std::nullopt});
        });
        return;
    }
    static QNetworkAccessManager* network = new QNetworkAccessManager();
    QNetworkRequest request(
        QUrl(QString::fromStdString(serviceURL + "/rest/v1/app_config?key=eq.latest_version&select=value")));
    request.setRawHeader("apikey", QByteArray::fromStdString(serviceKey));
    request.setTransferTimeout(60'000);
    QNetworkReply* reply = network->get(request);
    QObject::connect(reply, &QNetworkReply::finished, [reply, done = std::move(done), currentVersion] {
        reply->deleteLater();
        UpdateOutcome outcome{UpdateOutcome::Kind::failed, "", currentVersion, std::nullopt};
        // An HTTP error status still has a body; only a failed transfer counts as failure.
        const bool transferFailed = reply->error() != QNetworkReply::NoError &&
                                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
        if (!transferFailed) {
            const auto info = parseVersionReply(reply->readAll().toStdString());
            if (!info) {
                outcome.kind = UpdateOutcome::Kind::unreadable;
            } else {
                outcome.latest = info->version;
                outcome.downloadURL = info->downloadURL;
                outcome.kind = compareVersions(info->version, currentVersion) > 0 ? UpdateOutcome::Kind::available
                                                                                  : UpdateOutcome::Kind::upToDate;
            }
        }
        done(outcome);
    });
}

}  // namespace quorvel::ui
