#pragma once

#include <QMainWindow>
#include <QPointer>

#include "ui/relink_sheet.hpp"
#include "ui/window_model/window_model.hpp"

class QButtonGroup;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quorvel::ui {

/// The main window: a view over `WindowModel` that redraws from it whenever it changes.
class MainWindow : public QMainWindow {
public:
    MainWindow(Settings& store, Desktop desktop);
    ~MainWindow() override;

    WindowModel& model() { return model_; }

    /// What the Browse buttons ask; tests answer themselves.
    std::function<std::optional<std::string>()> chooseInputFile;
    std::function<std::optional<std::string>()> chooseFolder;

    /// Takes dropped files: only the first counts, and only a .ptx or .rpp.
    bool handleDrop(const QList<QUrl>& urls);

    RelinkSheet* relinkSheet() const { return relinkSheet_; }
    void openRelinkSheet();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildBugReportLink();
    QWidget* buildInputGroup();
    QWidget* buildOutputGroup();
    QWidget* buildActionRow();
    QWidget* buildStatusArea();
    void buildOverlay();
    /// Fades the status card in or out.
    void showCard(bool shown);
    void refresh();
    void refreshInput();
    void addSummaryLines(const std::vector<std::string>& lines);
    void refreshOutput();
    void refreshActions();
    void refreshAlerts();
    void fitToContent();
    void browseFolder(std::string_view stem);

    WindowModel model_;
    bool quitWhenIdle_ = false;
    uint64_t shownPreflight_ = ~uint64_t{0};

    QScrollArea* scroll_ = nullptr;
    QWidget* actionArea_ = nullptr;  ///< Convert and the run's status, under what scrolls.
    QSize fittedContent_;
    QSize fittedSize_;            ///< The size that the window last gave itself.
    bool isSizedByUser_ = false;  ///< Once the user has sized the window, it keeps their size.
    QWidget* dropZone_ = nullptr;
    QLabel* inputName_ = nullptr;
    QVBoxLayout* summary_ = nullptr;
    std::vector<std::string> shownSummary_;
    QLabel* inputError_ = nullptr;
    QGroupBox* preflightGroup_ = nullptr;
    QVBoxLayout* preflightColumn_ = nullptr;
    QGroupBox* outputGroup_ = nullptr;
    QButtonGroup* modeGroup_ = nullptr;
    QLabel* explanation_ = nullptr;
    QWidget* standaloneBox_ = nullptr;
    QLabel* standaloneFolder_ = nullptr;
    QCheckBox* copyVideo_ = nullptr;
    QLabel* videoTarget_ = nullptr;
    QLineEdit* bundleName_ = nullptr;
    QLabel* bundleNameProblem_ = nullptr;
    QLabel* bundleContents_ = nullptr;
    QLabel* bundleSpace_ = nullptr;
    QWidget* linkBox_ = nullptr;
    QCheckBox* sameFolder_ = nullptr;
    QWidget* linkFolderRow_ = nullptr;
    QLabel* linkFolder_ = nullptr;
    QLineEdit* sessionName_ = nullptr;
    QLabel* sessionNameProblem_ = nullptr;
    QToolButton* trackDataButton_ = nullptr;
    QPushButton* convertButton_ = nullptr;
    QLabel* convertTitle_ = nullptr;
    QLabel* offline_ = nullptr;
    QLabel* convertBlocked_ = nullptr;
    QProgressBar* convertSpinner_ = nullptr;
    QWidget* statusArea_ = nullptr;
    QLabel* statusFirst_ = nullptr;
    QProgressBar* statusProgress_ = nullptr;
    QLabel* statusSecond_ = nullptr;
    QToolButton* gearButton_ = nullptr;
    QWidget* overlay_ = nullptr;
    QProgressBar* overlaySpinner_ = nullptr;
    QLabel* overlayCheck_ = nullptr;
    QLabel* overlayTitle_ = nullptr;
    QLabel* overlayDetail_ = nullptr;
    QGraphicsOpacityEffect* overlayOpacity_ = nullptr;
    QPropertyAnimation* overlayFade_ = nullptr;
    bool cardShown_ = false;
    QPointer<QMessageBox> errorBox_;
    QPointer<QMessageBox> overwriteBox_;
    QPointer<QMessageBox> noticeBox_;
    QPointer<RelinkSheet> relinkSheet_;
};

/// Splits a status text at its first line feed after some text: the caption line, and the rest, if any.
std::pair<std::string, std::string> splitStatus(const std::string& text);

}  // namespace quorvel::ui
