#include "ui/window_model/window_model.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include <QCoreApplication>
#include <QTimer>

#include "support/error.hpp"

namespace quorvel::ui {

WindowModel::WindowModel(Settings& store, Desktop desktop)
    : settings(store), desktop(std::move(desktop)), liveness_(std::make_shared<Liveness>(Liveness{this})) {}

WindowModel::~WindowModel() { liveness_->model = nullptr; }

OutputContext WindowModel::output() const {
    OutputContext context{settings, inputPath, preflightResult};
    if (ptxStats) {
        context.audioFileCount = ptxStats->audioFileCount;
        context.videoFileCount = ptxStats->videoFileCount;
    } else if (rppReport) {
        context.audioFileCount = rppReport->audioFileCount;
        context.videoFileCount = rppReport->videoFileCount;
    }
    return context;
}

void WindowModel::notify() const {
    if (changed) changed();
}

namespace {

/// Whether a setting says where or what the next run writes, so that the last run's result no longer stands for it.
bool steersTheOutput(std::string_view key) {
    constexpr std::string_view stems[] = {
        "outputMode",      "linkSaveInSourceFolder", "linkCustomDir",       "standaloneParentDir",
        "linkSessionName", "bundleNameOverride",     "copyVideoStandalone", "pref_"};
    return std::ranges::any_of(stems, [&](std::string_view stem) { return key.starts_with(stem); });
}

}  // namespace

void WindowModel::showRunStatus(const std::string& text) {
    if (!isQuitting) statusMessage = text;
}

void WindowModel::setSetting(std::string_view key, const Settings::Value& value) {
    const bool changes = std::visit(
        [&](const auto& given) {
            using T = std::decay_t<decltype(given)>;
            if constexpr (std::is_same_v<T, bool>) return settings.flag(key) != given;
            if constexpr (std::is_same_v<T, int64_t>) return settings.integer(key) != given;
            if constexpr (std::is_same_v<T, std::string>) return settings.text(key) != given;
        },
        value);
    try {
        settings.set(key, value);
    } catch (const Error& error) {
        showError("The setting could not be stored: " + error.errorDescription());
    }
    // A new mode or output is offered a new run; the relinks stay, as they are the input's.
    if (changes && steersTheOutput(key) && lastOutputPath && !isConverting) {
        lastOutputPath.reset();
        statusMessage.clear();
        progressFraction.reset();
    }
    // The error of a run that failed is of the output it was given; that of a file that did not load stays.
    if (changes && steersTheOutput(key) && !isConverting && (cachedSession || rppProject)) lastErrorText.reset();
    notify();
}

// The status card.

void WindowModel::setAnalysisStatus(std::string title, std::optional<std::string> detail, bool busy) {
    analysisTitle = std::move(title);
    analysisDetail = std::move(detail);
    analysisBusy = busy;
    showAnalysisStatus = true;
    ++cardCounter_;
}

void WindowModel::setAnalysisStatusThenHide(std::string title, std::optional<std::string> detail) {
    setAnalysisStatus(std::move(title), std::move(detail), false);
    // Hides only the card it showed, not one that a later task has put up meanwhile.
    QTimer::singleShot(1500, QCoreApplication::instance(), [liveness = liveness_, card = cardCounter_] {
        if (liveness->model == nullptr || liveness->model->cardCounter_ != card) return;
        liveness->model->hideAnalysisStatus();
        liveness->model->notify();
    });
}

void WindowModel::hideAnalysisStatus() { showAnalysisStatus = false; }

void WindowModel::showError(std::string message, std::string details) {
    errorAlert = std::move(message);
    errorDetails = std::move(details);
}

void WindowModel::dismissErrorAlert() {
    errorAlert.reset();
    errorDetails.clear();
    notify();
}

void WindowModel::dismissNotice() {
    notice.reset();
    notify();
}

void WindowModel::dismissOverwriteAlert() {
    showOverwriteAlert = false;
    notify();
}

}  // namespace quorvel::ui
