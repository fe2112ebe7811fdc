/*
 * Builds the dialog in which missing media files are linked to files found on disk. The widgets
 * read and write one RelinkState, and refresh(), refreshFolders() and refreshCandidates() redraw
 * the sheet from it after a change. The constructor builds the parts before the first refresh,
 * which uses the widget pointers that the build methods set. A search works on copies of the state
 * beside the window, and its result returns to the window thread before it touches the sheet. The
 * chosen links leave through onCommit_; neither committing nor cancelling closes the dialog here.
 */
#include "ui/relink_sheet.hpp"

#include <QAbstractListModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "support/paths.hpp"
#include "ui/side_work.hpp"
#include "ui/widgets.hpp"

namespace quorvel::ui {

/// The missing files as a list model, so that thousands of them scroll smoothly.
class MissingFilesModel : public QAbstractListModel {
public:
    explicit MissingFilesModel(const RelinkState& state) : state_(state) {}
    // Whether the file has a link, as a bool; the delegate picks the row's mark by it.
    static constexpr int linkedRole = Qt::UserRole;
    // The number of candidates the last search gave the file, as an int; 0 also stands for a file
    // that no search has covered yet.
    static constexpr int countRole = Qt::UserRole + 1;

    int rowCount(const QModelIndex& parent) const override {
        // The list is flat: a valid parent is itself a row, and rows have no children.
        return parent.isValid() ? 0 : static_cast<int>(state_.missing.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount({})) return {};
        // Rows are positions in `missing`, while links and candidates are keyed by the file's own
        // index. Row 0 may hold the file with index 17, so a row number must not be used to look
        // in those maps.
        const PTXMissingFile& file = state_.missing[static_cast<size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::ToolTipRole: return qt(file.name);
            case linkedRole: return state_.links.contains(file.index);
            case countRole: {
                const auto found = state_.candidates.find(file.index);
                return found == state_.candidates.end() ? 0 : static_cast<int>(found->second.size());
            }
            default: return {};
        }
    }
    // Makes the view repaint its rows after links or candidates changed. It signals changed data
    // only, not added or removed rows, so it relies on `missing` keeping its length once the model
    // is in use. With three rows it reports rows 0 to 2; with none there is no valid index to
    // report, hence the check.
    void everythingChanged() {
        if (rowCount({}) > 0) emit dataChanged(index(0), index(rowCount({}) - 1));
    }

private:
    // A reference to the sheet's state, so rows show its present links and candidates without a
    // copy. Whoever alters these must call everythingChanged(), or the view may go on showing the
    // old marks.
    const RelinkState& state_;
};

namespace {

/// Draws a missing file's row: its link state, its name and the number of candidates.
class MissingRowDelegate : public QStyledItemDelegate {
public:
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // The text is emptied so that the style draws only the row's background, selection and
        // focus; otherwise the name would appear twice, once from the style and once from the
        // drawing below.
        base.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

        // The painter is shared with the rows drawn after this one, so the pen and brush set below
        // must be undone by the restore at the end.
        painter->save();
        const QRect area = option.rect.adjusted(6, 0, -6, 0);
        const bool linked = index.data(MissingFilesModel::linkedRole).toBool();
        const int count = index.data(MissingFilesModel::countRole).toInt();
        const QColor text =
            option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
        QColor dim = text;
        dim.setAlphaF(0.55);
        painter->setPen(linked ? green() : dim);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, linked ? "●" : "◌");
        // Measured from the filled mark for both marks, so that names start at the same place
        // whether or not the file is linked.
        const int mark = option.fontMetrics.horizontalAdvance("● ");

        QString badge;
        // Stays 0 when there is no candidate, which gives the badge's room to the name.
        int badgeWidth = 0;
        if (count > 0) {
            badge = QString::number(count);
            // Five pixels of padding on each side of the digits: a number 14 pixels wide gets a
            // badge of 24.
            badgeWidth = option.fontMetrics.horizontalAdvance(badge) + 10;
            const QRect pill(area.right() - badgeWidth, area.center().y() - option.fontMetrics.height() / 2, badgeWidth,
                             option.fontMetrics.height());
            QColor fill = dim;
            fill.setAlphaF(0.15);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
            painter->setPen(dim);
            painter->drawText(pill, Qt::AlignCenter, badge);
        }
        painter->setPen(text);
        // The name gets what the mark and the badge leave, less a gap of 6. With a badge of 24 it
        // ends 30 pixels before the area's right edge, without one 6 pixels before it.
        const QRect name = area.adjusted(mark, 0, -(badgeWidth + 6), 0);
        // Shortened in the middle, so the start of the name and its extension stay readable; the
        // model's tooltip role gives the whole name.
        painter->drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, name.width()));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Leaves at least 8 pixels beyond the font's height, so the badge, which is as high as the
        // font, does not touch the row's edges.
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + 8));
        return size;
    }
};

QLabel* groupTitle(const QString& text) {
    auto* label = new QLabel(text);
    applyTextStyle(label, TextStyle::callout, true);
    return label;
}

}  // namespace

RelinkSheet::RelinkSheet(std::vector<PTXMissingFile> missing, std::function<void(const Links&)> onCommit,
                         std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent),
      onCommit_(std::move(onCommit)),
      onCancel_(std::move(onCancel)),
      alive_(std::make_shared<bool>(true)) {
    // Must come before the parts are built, as the list's model takes its rows from here and is
    // never told of new ones.
    state_.missing = std::move(missing);
    // The default way to ask for a folder. A dismissed dialog returns an empty string, which
    // becomes nullopt, so that the caller adds nothing.
    chooseFolder = [this]() -> std::optional<std::string> {
        const QString folder = QFileDialog::getExistingDirectory(this, "Add Folder");
        if (folder.isEmpty()) return std::nullopt;
        return folder.toStdString();
    };
    setWindowTitle("Relink");
    setMinimumSize(760, 520);
    resize(900, 600);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(buildHeader());
    column->addWidget(divider());

    auto* main = new QHBoxLayout;
    main->setSpacing(0);
    main->addWidget(buildMissingList(), 1);
    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    main->addWidget(separator);

    auto* right = new QWidget;
    right->setMinimumWidth(360);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(12, 12, 12, 12);
    rightColumn->setSpacing(12);
    rightColumn->addLayout(buildOptions());
    rightColumn->addWidget(divider());
    rightColumn->addLayout(buildSearchAreas());
    rightColumn->addWidget(divider());
    rightColumn->addLayout(buildCandidates(), 1);
    main->addWidget(right, 1);
    column->addLayout(main, 1);

    column->addWidget(divider());
    column->addLayout(buildFooter());

    // Only now do the labels, buttons and layouts that these two calls fill exist.
    refreshFolders();
    refresh();
}

QLayout* RelinkSheet::buildHeader() {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    auto* title = new QLabel("Relink");
    applyTextStyle(title, TextStyle::title3, true);
    header->addWidget(title);
    header->addStretch();
    status_ = plainLabel("", TextStyle::caption, Tone::secondary);
    status_->setObjectName("relinkStatus");
    header->addWidget(status_);
    return header;
}

QWidget* RelinkSheet::buildMissingList() {
    auto* left = new QWidget;
    left->setMinimumWidth(360);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    auto* filesTitle = groupTitle("Files to Relink");
    filesTitle->setContentsMargins(16, 12, 16, 6);
    leftColumn->addWidget(filesTitle);
    missingModel_ = new MissingFilesModel(state_);
    // A view does not own its model or its delegate, so each gets a parent that deletes it: the
    // sheet for the model, the list for the delegate.
    missingModel_->setParent(this);
    missingList_ = new QListView;
    missingList_->setObjectName("missingList");
    missingList_->setModel(missingModel_);
    auto* delegate = new MissingRowDelegate;
    delegate->setParent(missingList_);
    missingList_->setItemDelegate(delegate);
    // Lets the view take one row's size for all of them instead of measuring thousands; this holds
    // because the row height depends on the font and not on the file.
    missingList_->setUniformItemSizes(true);
    missingList_->setSelectionMode(QAbstractItemView::SingleSelection);
    missingList_->setContextMenuPolicy(Qt::CustomContextMenu);
    leftColumn->addWidget(missingList_, 1);
    connect(missingList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList selected = missingList_->selectionModel()->selectedRows();
        // The selection can also become empty, which clears the candidates area back to its hint.
        if (selected.isEmpty()) return selectMissing(std::nullopt);
        selectMissing(state_.missing[static_cast<size_t>(selected.front().row())].index);
    });
    connect(missingList_, &QListView::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = missingList_->indexAt(point);
        if (!index.isValid()) return;
        QMenu menu(this);
        // Copied out before the menu opens, since the action needs the text and not the index.
        const QString name = index.data().toString();
        menu.addAction("Copy File Name", [name] { QGuiApplication::clipboard()->setText(name); });
        menu.exec(missingList_->viewport()->mapToGlobal(point));
    });
    return left;
}

QLayout* RelinkSheet::buildOptions() {
    auto* options = new QVBoxLayout;
    options->setSpacing(6);
    options->addWidget(groupTitle("Linking Options"));
    auto* matchBy = plainLabel("Match by", TextStyle::caption);
    options->addWidget(matchBy);
    keyGroup_ = new QButtonGroup(this);
    const std::pair<const char*, PTXLinkingOptions::Key> keys[] = {
        {"Find By Name", PTXLinkingOptions::Key::name},
        {"Find By File ID", PTXLinkingOptions::Key::fileID},
        {"Find By Name AND File ID", PTXLinkingOptions::Key::nameAndID}};
    for (const auto& [label, key] : keys) {
        auto* button = new QRadioButton(label);
        applyTextStyle(button, TextStyle::caption);
        button->setChecked(key == state_.options.key);
        // The key's integer value serves as the button's id, and the handler below casts it back.
        // The values must therefore stay distinct and not negative, as a button group uses
        // negative ids for its own purposes.
        keyGroup_->addButton(button, static_cast<int>(key));
        options->addWidget(button);
    }
    // Choosing a key only stores it; candidates already found stay until the next search.
    // idClicked comes from the user's clicks alone, so the setChecked() above does not trigger it.
    connect(keyGroup_, &QButtonGroup::idClicked, this,
            [this](int id) { state_.options.key = static_cast<PTXLinkingOptions::Key>(id); });
    matchFormat_ = new QCheckBox("Match Format");
    matchDuration_ = new QCheckBox("Match Duration");
    matchDuration_->setToolTip("Currently only filters when source duration is known.");
    for (QCheckBox* box : {matchFormat_, matchDuration_}) {
        applyTextStyle(box, TextStyle::caption);
        options->addWidget(box);
    }
    // Set before the handlers are connected, so showing the initial options does not write them
    // back.
    matchFormat_->setChecked(state_.options.matchFormat);
    matchDuration_->setChecked(state_.options.matchDuration);
    connect(matchFormat_, &QCheckBox::toggled, this, [this](bool on) { state_.options.matchFormat = on; });
    connect(matchDuration_, &QCheckBox::toggled, this, [this](bool on) { state_.options.matchDuration = on; });
    return options;
}

QLayout* RelinkSheet::buildSearchAreas() {
    auto* areas = new QVBoxLayout;
    areas->setSpacing(6);
    auto* areasRow = new QHBoxLayout;
    areasRow->addWidget(groupTitle("Areas to Search"));
    areasRow->addStretch();
    auto* add = new QPushButton("Add Folder…");
    // Push buttons in a dialog are auto-default and would take the Enter key when focused.
    // Switching this off here and on the sheet's other buttons leaves Enter to "Find Candidates".
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] {
        // Calls through the member, so a replacement set after construction is the one that gets
        // asked.
        if (const auto folder = chooseFolder()) addSearchFolder(*folder);
    });
    areasRow->addWidget(add);
    findButton_ = new QPushButton("Find Candidates");
    findButton_->setDefault(true);
    connect(findButton_, &QPushButton::clicked, this, &RelinkSheet::startCandidateSearch);
    areasRow->addWidget(findButton_);
    areas->addLayout(areasRow);
    folders_ = new QVBoxLayout;
    folders_->setSpacing(2);
    areas->addLayout(folders_);
    searching_ = new QProgressBar;
    // An empty range turns the bar into a busy indicator, since the search reports no progress.
    // refresh() shows it only while isSearching is set.
    searching_->setRange(0, 0);
    searching_->setMaximumHeight(8);
    searching_->setTextVisible(false);
    areas->addWidget(searching_);
    return areas;
}

QLayout* RelinkSheet::buildCandidates() {
    auto* candidatesBox = new QVBoxLayout;
    candidatesBox->setSpacing(6);
    candidatesBox->addWidget(groupTitle("Candidates"));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    candidates_ = new QVBoxLayout(list);
    candidates_->setContentsMargins(0, 0, 0, 0);
    candidates_->setSpacing(2);
    scroll->setWidget(list);
    candidatesBox->addWidget(scroll, 1);
    return candidatesBox;
}

QLayout* RelinkSheet::buildFooter() {
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 10, 16, 10);
    footer->setSpacing(8);
    footer->addStretch();
    auto* cancel = new QPushButton("Cancel");
    cancel->setAutoDefault(false);
    cancel->setShortcut(Qt::Key_Escape);
    connect(cancel, &QPushButton::clicked, this, &RelinkSheet::cancelRelink);
    footer->addWidget(cancel);
    commitButton_ = new QPushButton("Commit Links");
    commitButton_->setAutoDefault(false);
    connect(commitButton_, &QPushButton::clicked, this, &RelinkSheet::commitLinks);
    footer->addWidget(commitButton_);
    return footer;
}

// Tells a search still under way that the sheet is gone. The search holds its own share of the
// flag, so the flag can be read after this object is destroyed.
RelinkSheet::~RelinkSheet() { *alive_ = false; }

void RelinkSheet::addSearchFolder(const std::string& folder) {
    state_.addSearchFolder(folder);
    refreshFolders();
    refresh();
}

// Runs the search beside the window. canSearch() is false without folders and while a search runs,
// so two searches cannot overlap and a late result cannot replace a newer one.
void RelinkSheet::startCandidateSearch() {
    if (!state_.canSearch()) return;
    // Set before refresh(), which then disables the button and shows the busy bar.
    state_.isSearching = true;
    refresh();
    // Missing files, folders and options are captured as copies, so the user may go on editing
    // them; such edits count from the next search on.
    startBesideTheWindow(
        [this, alive = alive_, missing = state_.missing, folders = state_.searchFolders, options = state_.options] {
            auto result = PTXRelinker::findCandidates(missing, folders, options);
            onWindowThread([this, alive, result = std::move(result)]() mutable {
                // Checked before `this` is used for anything. Both this check and the destructor
                // run on the window thread, so the sheet cannot vanish between the check and the
                // lines after it.
                if (!*alive) return;
                state_.applySearchResult(std::move(result));
                refresh();
            });
        });
}

// Takes the file's own index, not its row. Only the candidates depend on the selection, so the
// status and the buttons need no refresh.
void RelinkSheet::selectMissing(std::optional<int64_t> index) {
    state_.selectedMissing = index;
    refreshCandidates();
}

// The position counts within the selected file's candidates, as the rows were built. Without a
// selection, or with a position past the end, nothing happens.
void RelinkSheet::toggleCandidate(size_t position) {
    if (!state_.selectedMissing) return;
    const auto& list = state_.selectedCandidates();
    if (position >= list.size()) return;
    // The candidate is passed by reference into the state's own list, which works because toggling
    // changes the links and leaves the candidates alone.
    state_.toggleCandidate(*state_.selectedMissing, list[position]);
    refresh();
}

void RelinkSheet::commitLinks() {
    // Hands over the links and leaves the sheet open, so the owner can turn them down and let the
    // user go on.
    if (onCommit_) onCommit_(state_.links);
}

void RelinkSheet::cancelRelink() {
    if (onCancel_) onCancel_();
}

// QDialog calls this when it is dismissed, for instance by Escape. The base version, which would
// hide the dialog, is left out on purpose: the owner hears of the cancel and decides what closes.
void RelinkSheet::reject() { cancelRelink(); }

// Replaces the present links entirely. A search that follows keeps them, as it links only files
// that have no link.
void RelinkSheet::setLinks(const Links& links) {
    state_.links = links;
    refresh();
}

void RelinkSheet::refresh() {
    status_->setText(qt(state_.statusText()));
    findButton_->setEnabled(state_.canSearch());
    commitButton_->setEnabled(state_.canCommit());
    searching_->setVisible(state_.isSearching);
    missingModel_->everythingChanged();
    refreshCandidates();
}

void RelinkSheet::refreshFolders() {
    // The rows are rebuilt from nothing each time, so the old ones must go first.
    clearLayout(folders_);
    if (state_.searchFolders.empty()) {
        auto* none = plainLabel("No folder selected. Add a folder to search for missing files.", TextStyle::caption,
                                Tone::secondary);
        none->setWordWrap(true);
        folders_->addWidget(none);
        return;
    }
    for (const std::string& folder : state_.searchFolders) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(plainLabel("▭", TextStyle::caption, Tone::secondary));
        auto* path = plainLabel("", TextStyle::caption);
        // The label is made empty and filled afterwards, because the shortening needs the metrics
        // of the font its style gave it. Paths wider than 300 pixels lose their middle; the
        // tooltip tells the folder.
        path->setText(path->fontMetrics().elidedText(qt(folder), Qt::ElideMiddle, 300));
        path->setToolTip(plainToolTip(folder));
        row->addWidget(path, 1);
        auto* remove = new QPushButton("✕");
        remove->setFlat(true);
        remove->setAutoDefault(false);
        remove->setAccessibleName("Remove " + qt(folder));
        applyTone(remove, Tone::secondary);
        // Captures the folder by value: the loop's reference points into the vector that
        // removeSearchFolder() is about to shrink.
        connect(remove, &QPushButton::clicked, this, [this, folder] {
            state_.removeSearchFolder(folder);
            refreshFolders();
            refresh();
        });
        row->addWidget(remove);
        folders_->addLayout(row);
    }
}

void RelinkSheet::refreshCandidates() {
    clearLayout(candidates_);
    const auto& list = state_.selectedCandidates();
    if (list.empty()) {
        auto* none = plainLabel(state_.emptyCandidatesText(), TextStyle::caption, Tone::secondary);
        none->setObjectName("candidatesEmpty");
        none->setWordWrap(true);
        candidates_->addWidget(none);
        candidates_->addStretch();
        return;
    }
    if (const auto note = state_.byNameNote()) {
        auto* byName = plainLabel(*note, TextStyle::caption, Tone::secondary);
        byName->setObjectName("candidatesByName");
        byName->setWordWrap(true);
        candidates_->addWidget(byName);
    }
    // Dereferencing the selection is sound here, since selectedCandidates() returns an empty list
    // without one and the branch above has then returned.
    const auto chosen = state_.links.find(*state_.selectedMissing);
    for (size_t i = 0; i < list.size(); ++i) {
        const PTXRelinkCandidate& candidate = list[i];
        // The chosen candidate is recognised by its path. A link from setLinks() that is not among
        // the candidates leaves all rows unmarked, though the file still counts as linked.
        const bool isChosen = chosen != state_.links.end() && chosen->second == candidate.url;
        auto* row = new QPushButton;
        row->setObjectName("candidateRow");
        row->setFlat(true);
        row->setAutoDefault(false);
        // A click flips the button's own check at once, but toggleCandidate() rebuilds the rows
        // from the links, so the state has the last word.
        row->setCheckable(true);
        row->setChecked(isChosen);
        row->setAccessibleName(qt(candidate.url));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(6);
        auto* mark = new QLabel(isChosen ? "✔" : "○");
        if (isChosen) {
            applyColour(mark, palette().color(QPalette::Highlight));
        } else {
            applyTone(mark, Tone::secondary);
        }
        layout->addWidget(mark);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(plainLabel(lastPathComponent(candidate.url)));
        auto* folder = plainLabel("", TextStyle::caption2, Tone::secondary);
        folder->setText(folder->fontMetrics().elidedText(qt(parentPath(candidate.url)), Qt::ElideMiddle, 260));
        texts->addWidget(folder);
        layout->addLayout(texts, 1);
        const std::tuple<bool, const char*, QColor> badges[] = {
            {candidate.idMatch, "ID", green()},
            {candidate.nameMatch, "name", QColor(60, 130, 230)},
            {candidate.formatMatch, "fmt", palette().color(QPalette::PlaceholderText)}};
        for (const auto& [shown, text, colour] : badges) {
            if (!shown) continue;
            auto* badge = plainLabel(text, TextStyle::caption2);
            applyColour(badge, colour);
            layout->addWidget(badge);
        }
        // The labels cover the button, so they let the mouse through; clicks anywhere on the row
        // then reach it.
        for (QLabel* label : row->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button takes its size from its own text and icon, both absent here, and not from
        // a layout placed in it. Without this height the two lines of text would be squeezed.
        row->setMinimumHeight(layout->sizeHint().height());
        // The position stays right because refresh() rebuilds these rows whenever a search
        // replaces the candidates.
        connect(row, &QPushButton::clicked, this, [this, i] { toggleCandidate(i); });
        candidates_->addWidget(row);
    }
    candidates_->addStretch();
}

}  // namespace quorvel::ui
