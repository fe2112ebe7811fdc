#pragma once

#include <QDialog>
#include <functional>
#include <map>

#include "ui/relink_state.hpp"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLayout;
class QListView;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace quorvel::ui {

class MissingFilesModel;

/// Finds new places for missing media: folders to search, the options of the search, the ranked candidates of each
/// file and the chosen links. It hands the links to its owner and closes only when the owner closes it.
class RelinkSheet : public QDialog {
public:
    using Links = std::map<int64_t, std::string>;
    RelinkSheet(std::vector<PTXMissingFile> missing, std::function<void(const Links&)> onCommit,
                std::function<void()> onCancel, QWidget* parent = nullptr);
    ~RelinkSheet() override;

    const RelinkState& state() const { return state_; }
    /// What "Add Folder…" asks; tests answer it themselves.
    std::function<std::optional<std::string>()> chooseFolder;

    /// Starts from these links, such as those committed before.
    void setLinks(const Links& links);
    void addSearchFolder(const std::string& folder);
    void startCandidateSearch();
    void selectMissing(std::optional<int64_t> index);
    void toggleCandidate(size_t position);
    void commitLinks();
    void cancelRelink();

protected:
    void reject() override;

private:
    // The parts of the sheet, top to bottom and left to right.
    QLayout* buildHeader();
    QWidget* buildMissingList();
    QLayout* buildOptions();
    QLayout* buildSearchAreas();
    QLayout* buildCandidates();
    QLayout* buildFooter();

    void refresh();
    void refreshFolders();
    void refreshCandidates();

    RelinkState state_;
    std::function<void(const Links&)> onCommit_;
    std::function<void()> onCancel_;
    std::shared_ptr<bool> alive_;

    QLabel* status_ = nullptr;
    MissingFilesModel* missingModel_ = nullptr;
    QListView* missingList_ = nullptr;
    QButtonGroup* keyGroup_ = nullptr;
    QCheckBox* matchFormat_ = nullptr;
    QCheckBox* matchDuration_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QPushButton* commitButton_ = nullptr;
    QVBoxLayout* folders_ = nullptr;
    QProgressBar* searching_ = nullptr;
    QVBoxLayout* candidates_ = nullptr;
};

}  // namespace quorvel::ui
