#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "preflight/preflight.hpp"

class QStackedLayout;

namespace quorvel::ui {

class RelinkSheet;

/// The window of `--relink <session>`: the relink sheet alone, for the session's missing media. It answers whoever
/// started the program on standard output and ends the process: status 0 with the links as JSON, status 1 when the
/// user cancels or closes it.
class RelinkWindow : public QWidget {
public:
    /// `finish` gets the answer (or none) and the exit status; by default it writes and quits the application.
    explicit RelinkWindow(std::string sessionPath,
                          std::function<void(const std::optional<std::string>&, int)> finish = {});

    RelinkSheet* sheet() const { return sheet_; }
    void loadPreflight();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyLoadedPreflight(const PTXPreflightResult& result);
    void showLoadError(const std::string& message);
    void end(const std::optional<std::string>& answer, int status);

    std::string sessionPath_;
    std::function<void(const std::optional<std::string>&, int)> finish_;
    QStackedLayout* pages_ = nullptr;
    RelinkSheet* sheet_ = nullptr;
    bool ended_ = false;
};

}  // namespace quorvel::ui
