#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "model/report.hpp"
#include "model/zel_session.hpp"
#include "platform/files.hpp"
#include "preflight/preflight.hpp"
#include "ptx/read/stats.hpp"
#include "rpp/read/project.hpp"
#include "ui/bug_report.hpp"
#include "ui/output_location.hpp"
#include "ui/window_settings.hpp"

// The main window's state and actions, without any widget: the views draw it and call its actions, and it tells them
// when to draw again. Everything here runs on the main thread; analyses and conversions work on copies elsewhere and
// hand their results back.

namespace quorvel::ui {

/// What the window asks of the desktop; tests put their own in.
struct Desktop {
    std::function<bool(const std::string& folder)> openFolder;  ///< False when no file manager could show it.
    std::function<void(const std::string& address)> openAddress;
};

/// A file as a reader found it: which file it was, its size and when it was last changed.
struct ReadFile {
    FileIdentity identity;
    FileStamp stamp;
    bool operator==(const ReadFile&) const = default;

    /// The file at `path` as it is now; nothing when there is none.
    static std::optional<ReadFile> at(const std::string& path);
};

class WindowModel {
public:
    WindowModel(Settings& store, Desktop desktop);
    ~WindowModel();
    WindowModel(const WindowModel&) = delete;
    WindowModel& operator=(const WindowModel&) = delete;

    WindowSettings settings;
    Desktop desktop;
    std::function<void()> changed;  ///< Called after every change of state.

    // What the window shows.
    std::optional<std::string> inputPath;
    bool keepMutedClips = true;
    bool isConverting = false;
    bool isQuitting = false;  ///< The window closes once the run is done; its notice stays until then.
    std::string statusMessage;
    std::optional<std::string> lastOutputPath;
    std::optional<double> progressFraction;
    std::optional<std::string> errorAlert;  ///< The "Error" alert, while it is to be shown.
    std::string errorDetails;  ///< The whole of the lists that the alert names only the start of; may be empty.
    /// An alert that reports no failure, while it is to be shown: a conversion that wrote its file with warnings, or
    /// a folder that could not be shown.
    struct Notice {
        std::string title;
        std::string message;
        std::string details;  ///< The whole of lists that the message shortens; may be empty.
    };
    std::optional<Notice> notice;
    bool showOverwriteAlert = false;
    std::optional<std::string> analysisTitle;
    std::optional<std::string> analysisDetail;
    bool analysisBusy = false;
    bool showAnalysisStatus = false;
    bool isAnalyzing = false;
    std::optional<ptx::read::PTXStats> ptxStats;
    std::shared_ptr<const ZelFlatSession> cachedSession;
    std::vector<std::string> cachedLeftBehind;  ///< What the reader of that session could not carry.
    std::shared_ptr<const rpp::read::RPPProject> rppProject;
    /// What the input file was when the analysis read it into `cachedSession` or `rppProject`.
    std::optional<ReadFile> readInput;
    std::optional<RPPPreflightReport> rppReport;
    std::optional<PTXPreflightResult> preflightResult;
    std::map<std::string, std::string> pathOverrides;  ///< Relinked files by the name that the session uses.
    std::vector<PTXMissingFile> relinkedFiles;         ///< The missing files that the user linked.
    std::optional<std::string> lastErrorText;
    uint64_t preflightVersion = 0;  ///< Counts the changes of the preflight result and the report.

    OutputContext output() const;
    bool isRPPInput() const { return output().isRPPInput(); }
    bool hasPreflightContent() const { return preflightResult || rppReport; }

    /// Forgets the previous file and analyses this one in the background.
    void loadInputFile(const std::string& path);

    /// Stores a setting and redraws; a setting that cannot be stored raises the "Error" alert.
    void setSetting(std::string_view key, const Settings::Value& value);
    /// Shows what the run is doing, unless the window is waiting for it to quit.
    void showRunStatus(const std::string& text);

    // The Convert button.
    std::string convertButtonTitle() const;
    bool convertButtonEnabled() const;
    /// Why a loaded session cannot be converted, said beside the button; nothing when it can.
    std::optional<std::string> convertBlockedReason() const;
    std::string convertButtonHelp() const;
    /// The missing files that the session plays, shown beside the title while there is no output to reveal.
    std::optional<size_t> offlineCount() const;
    void convertButtonAction();
    void requestConversion();
    /// After the checks, starts the run of the input's direction. Also the "Overwrite" answer.
    void startConversion();

    /// Takes the links that the relink sheet committed for `sheetPreflight`'s missing files.
    void applyRelinkResult(const std::map<int64_t, std::string>& links, const PTXPreflightResult& sheetPreflight);
    /// What the relink sheet starts from: the preflight with the files that were linked missing again, and their
    /// links, so that they can be looked over and changed.
    std::optional<PTXPreflightResult> relinkPreflight() const;
    std::map<int64_t, std::string> currentLinks() const;

    /// What a run hands the converter: the files the preflight found elsewhere, then the user's links.
    std::map<std::string, std::string> runOverrides() const;

    /// The bug-report context of the state as it is.
    BugReportContext fillBugReportContext() const;
    /// Makes it the context that the bug-report mail sends.
    void shareBugReportContext();

    void dismissErrorAlert();
    void dismissNotice();
    void dismissOverwriteAlert();

private:
    /// Lets work that outlives the window find out that it is gone.
    struct Liveness {
        WindowModel* model;
    };
    void notify() const;
    /// Runs work on the main thread later, unless the model is gone by then. Background work holds one of these
    /// rather than the model itself.
    using Post = std::function<void(std::function<void(WindowModel&)>)>;
    Post poster() const;
    /// What a run tells the window, in the order told. The counted texts of its media stage come by the thousand and
    /// from several threads: each waits for the window's next turn, and only the last of those that waited is shown,
    /// so that the window's queue never fills with them and it takes the user's keys, a quit among them, as they come.
    class RunTelling {
    public:
        explicit RunTelling(Post post);
        /// Runs `work` on the main thread after all that was told before, unless the model is gone by then.
        void operator()(std::function<void(WindowModel&)> work) const;
        /// A text for the status line, which may count what is done; any thread.
        void count(std::string text) const;

    private:
        struct State;
        Post post_;
        std::shared_ptr<State> state_;
    };
    RunTelling runTelling() const { return RunTelling(poster()); }
    void runInBackground(std::function<void()> work) const;
    bool isCurrent(uint64_t load) const { return load == loadCounter_; }

    void setAnalysisStatus(std::string title, std::optional<std::string> detail, bool busy);
    void setAnalysisStatusThenHide(std::string title, std::optional<std::string> detail);
    void hideAnalysisStatus();
    void startPTXAnalysis(uint64_t load);
    void startRPPAnalysis(uint64_t load);
    /// Ends the analysis of that load with the error that stopped it.
    void failAnalysis(uint64_t load, const std::string& message);
    /// Whether the input file is still the one the analysis read, so that a run may convert what it read: one saved
    /// again or removed since is read anew by the run, as the command line reads it.
    bool inputIsAsRead() const;
    void startPTXToRPP(const std::string& output);
    void startRPPToPTX(const std::string& output);
    /// Ends a run: with the summary of what it wrote and what it warned of, or with why it wrote nothing.
    void finishRun(uint64_t load, const std::string& output, std::optional<std::string> summary,
                   std::optional<Notice> warnings, const std::string& failure = "",
                   const std::string& failureDetails = "");
    /// Shows the "Error" alert, with the whole of the lists that its message shortens.
    void showError(std::string message, std::string details = "");

    uint64_t loadCounter_ = 0;
    uint64_t cardCounter_ = 0;
    std::shared_ptr<Liveness> liveness_;
};

}  // namespace quorvel::ui
