/*
 * Builds the preflight rows of a Qt column and the popovers behind them. buildPreflightPanel is
 * the entry point: it asks preflightPanelContent once what there is to show, then appends rows in
 * a fixed order, from file count and anomalies to conversions, warnings and red totals. A row with
 * more to tell is an InfoRow holding a lambda that fills a popover's layout, and that lambda owns
 * copies of its entries instead of pointing into the caller's. Only the category popover has state
 * that changes: a page index that its two buttons share.
 */
#include "ui/preflight_panel.hpp"

#include <fmt/core.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "ui/preflight_texts.hpp"
#include "ui/summary_texts.hpp"
#include "ui/widgets.hpp"

namespace quorvel::ui {
namespace {

QString symbolOf(PreflightFileCategoryID category) {
    // There is no default label, so a compiler with switch warnings on can point here when a
    // category is added. A value that matches no case gets an empty symbol.
    switch (category) {
        case PreflightFileCategoryID::mergeSplitMono: return "⇉";
        case PreflightFileCategoryID::polyExtract: return "◫";
        case PreflightFileCategoryID::srResample: return "∿";
        case PreflightFileCategoryID::formatTranscode: return "⇄";
        case PreflightFileCategoryID::noChannelMask: return "⚠";
    }
    return "";
}

// The one orange category is also the one for which categoryFixHint has a text, so the colour and
// the hint go together. A new category is green unless it is named here.
QColor tintOf(PreflightFileCategoryID category) {
    return category == PreflightFileCategoryID::noChannelMask ? orange() : green();
}

// The box has no parent yet; the layout that the caller adds it to gives it one. The other helpers
// here that return a widget rely on the same.
QWidget* sectionHeader(const std::string& title, const std::string& subtitle) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(1);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    // The detour through QString upper-cases whole Unicode letters, which a pass over the single
    // bytes of UTF-8 text could not do.
    auto* heading = plainLabel(QString::fromStdString(title).toUpper().toStdString(), TextStyle::tiny, Tone::secondary);
    applyTextStyle(heading, TextStyle::tiny, true);
    line->addWidget(heading);
    auto* rule = divider();
    // The stretch of 1 lets the rule take the width that the heading leaves over.
    line->addWidget(rule, 1);
    column->addLayout(line);
    auto* sub = plainLabel(subtitle, TextStyle::tiny, Tone::tertiary);
    sub->setWordWrap(true);
    column->addWidget(sub);
    return box;
}

// With allWell false the mark and its colour change together, while the text keeps its secondary
// tone.
QWidget* checkRow(const std::string& text, bool allWell = true) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* mark = plainLabel(allWell ? "✓" : "⚠", TextStyle::caption);
    applyColour(mark, allWell ? green() : orange());
    row->addWidget(mark);
    auto* label = plainLabel(text, TextStyle::caption, Tone::secondary);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}

// One entry of a popover list: the name on a single line and, unless it is empty, the detail below
// it. A detailLines of 0 sets no limit on the detail's height.
QWidget* bulletLine(const std::string& name, const std::string& detail, int detailLines) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* bullet = plainLabel("•", TextStyle::caption2, Tone::tertiary);
    row->addWidget(bullet, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = plainLabel("", TextStyle::caption2);
    // The font has to be set before the name is elided, because the next line measures with this
    // label's font metrics. The label therefore starts out empty.
    title->setFont(QFont("monospace", title->font().pointSize()));
    // Eliding in the middle keeps both the start of a long name and its end, such as a file
    // extension, within 290 pixels. The tooltip still gives the name in full.
    title->setText(title->fontMetrics().elidedText(qt(name), Qt::ElideMiddle, 290));
    title->setToolTip(plainToolTip(name));
    texts->addWidget(title);
    if (!detail.empty()) {
        auto* below = plainLabel(withPlainNames(detail), TextStyle::tiny, Tone::tertiary);
        below->setWordWrap(true);
        // The cap is a height, not a count of characters: with a line spacing of 13 and 2 lines it
        // is 28 pixels, and text that wraps further is cut off.
        if (detailLines > 0) below->setMaximumHeight(below->fontMetrics().lineSpacing() * detailLines + 2);
        texts->addWidget(below);
    }
    row->addLayout(texts, 1);
    return line;
}

// The symbol and tint come from the caller so that a heading can repeat the mark of the row that
// opened it.
void popoverHeading(QVBoxLayout* content, const QString& symbol, const QColor& tint, const std::string& text) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto* mark = new QLabel(symbol);
    applyTextStyle(mark, TextStyle::caption);
    applyColour(mark, tint);
    row->addWidget(mark);
    auto* title = plainLabel(text, TextStyle::caption);
    applyTextStyle(title, TextStyle::caption, true);
    title->setWordWrap(true);
    row->addWidget(title, 1);
    content->addLayout(row);
}

// Text passes through withPlainNames here, so callers hand over names and messages as they are.
QLabel* wrapped(const std::string& text, TextStyle style, Tone tone) {
    auto* label = plainLabel(withPlainNames(text), style, tone);
    label->setWordWrap(true);
    return label;
}

/// The files of one category, 20 to a page.
void fillCategoryPopover(QVBoxLayout* content, PreflightFileCategoryID category,
                         const std::vector<PreflightFileEntry>& entries) {
    popoverHeading(content, symbolOf(category), tintOf(category), categoryPopoverTitle(category, entries));
    content->addWidget(wrapped(std::string(describe(category).explanation), TextStyle::caption2, Tone::secondary));
    // An empty hint means that the category has no remedy to offer, and then neither the spacing
    // nor the label is added.
    if (const std::string hint = categoryFixHint(category); !hint.empty()) {
        auto* label = wrapped(hint, TextStyle::caption2, Tone::primary);
        applyColour(label, orange());
        content->addSpacing(2);
        content->addWidget(label);
    }
    content->addWidget(divider());

    auto* list = new QWidget;
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 2, 0, 2);
    lines->setSpacing(1);
    // The list is wrapped while still empty; show fills it through the layout pointer, now and
    // again at each page change.
    content->addWidget(new PopoverList(list));

    const size_t pages = pageCount(entries.size());
    // The index is on the heap because show and both click handlers capture by copy. With a plain
    // number each would hold its own page, and a click would not move what show draws.
    auto page = std::make_shared<size_t>(0);
    QPushButton* previous = nullptr;
    QPushButton* next = nullptr;
    QLabel* pageLabel = nullptr;
    // A single page gets no bar, so the three pointers stay null. The checks on pageLabel and
    // previous below depend on all three being set together.
    if (pages > 1) {
        auto* bar = new QHBoxLayout;
        previous = new QPushButton("‹");
        next = new QPushButton("›");
        for (QPushButton* button : {previous, next}) button->setFlat(true);
        previous->setAccessibleName("Previous page");
        next->setAccessibleName("Next page");
        pageLabel = plainLabel("", TextStyle::tiny, Tone::secondary);
        pageLabel->setObjectName("pageLabel");
        bar->addWidget(previous);
        bar->addStretch();
        bar->addWidget(pageLabel);
        bar->addStretch();
        bar->addWidget(next);
        content->addLayout(bar);
    }
    // Captures by copy, the entries included, since this runs on later clicks when the caller's
    // vector may be gone. The widgets are captured as plain pointers, so show must not run after
    // the popover's contents are destroyed.
    auto show = [=] {
        // The old page goes first, with its closing stretch; otherwise the new lines would be
        // added below it.
        clearLayout(lines);
        const size_t start = *page * entriesPerPage;
        // The last page may be short: with 45 entries, page index 2 starts at 40 and ends at 45
        // rather than 60. With no entries both bounds are 0 and nothing is listed.
        const size_t end = std::min(start + entriesPerPage, entries.size());
        for (size_t i = start; i < end; ++i)
            lines->addWidget(bulletLine(entries[i].name, entryDetailLine(entries[i]), 0));
        // The stretch takes up the spare height, so a short page keeps its lines at the top.
        lines->addStretch();
        if (pageLabel) {
            // The index counts from 0 and the label from 1.
            pageLabel->setText(qt(fmt::format("Page {} of {}", *page + 1, pages)));
            previous->setEnabled(*page > 0);
            next->setEnabled(*page + 1 < pages);
        }
    };
    // The first page has to be drawn by hand, as the handlers below run only on a click.
    show();
    if (previous) {
        QObject::connect(previous, &QPushButton::clicked, [=] {
            // The index is unsigned, so going below 0 would wrap to a huge page; the check holds
            // even if the button's enabled state did not.
            if (*page > 0) --*page;
            show();
        });
        QObject::connect(next, &QPushButton::clicked, [=] {
            if (*page + 1 < pages) ++*page;
            show();
        });
    }
}

QWidget* categoryRow(PreflightFileCategoryID category, const std::vector<PreflightFileEntry>& entries) {
    // The row label and the popover's heading are made from the same entries, so their counts and
    // sizes agree.
    return new InfoRow(symbolOf(category), qt(categoryRowLabel(category, entries)), tintOf(category),
                       [category, entries](QVBoxLayout* content) { fillCategoryPopover(content, category, entries); });
}

// Like the text below it, this is a constant with static storage, which trackListRow needs for the
// view that it keeps.
constexpr std::string_view mixedFormatExplanation =
    "Reaper allows clips of different channel layouts (mono + stereo + 5.1…) on a single track. Pro Tools requires "
    "one format per track, so the converter splits each affected Reaper track into one PT track per format. The "
    "original track name gets a format suffix — e.g. \"Drums_mono\", \"Drums_stereo\" — and each clip lands on the "
    "suffix matching its own channel layout.";

constexpr std::string_view folderExplanation =
    "Reaper allows a folder track to act both as a routing container AND as a regular audio track with its own clips. "
    "Pro Tools routing folders cannot hold clips, so the converter emits a separate sibling audio track named "
    "\"<folder>_Audio\", placed immediately before the routing folder, that carries the clips. Output routing of the "
    "new audio track matches the original folder's output.";

/// The split and folder rows: a count, and a popover listing the tracks.
QWidget* trackListRow(const std::string& rowText, const std::string& heading, std::string_view explanation,
                      const std::string& unnamed, int messageLines, const PreflightPanelContent::Entries& entries) {
    // The copy capture duplicates the strings and entries, but of the explanation only the view.
    // Its characters must outlive the row, so pass a constant and not a temporary string.
    return new InfoRow("⚠", qt(rowText), orange(), [=](QVBoxLayout* content) {
        popoverHeading(content, "⚠", orange(),
                       fmt::format("{}{} track{}", heading, entries.size(), entries.size() == 1 ? "" : "s"));
        content->addWidget(wrapped(std::string(explanation), TextStyle::caption2, Tone::secondary));
        content->addWidget(divider());
        auto* list = new QWidget;
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 2, 0, 2);
        lines->setSpacing(1);
        // Only an absent track name is replaced by the unnamed text; a name that is present but
        // empty is shown as it is.
        for (const auto& entry : entries)
            lines->addWidget(bulletLine(entry.track.value_or(unnamed), entry.message, messageLines));
        lines->addStretch();
        content->addWidget(new PopoverList(list));
    });
}

/// Whether the entry is about a track or a clip, so that its line names that rather than saying its message.
bool hasSubject(const RPPPreflightReport::Entry& entry) { return entry.clip || entry.track; }

/// The message that every entry of a group about a track or a clip says, when they all say the same.
std::optional<std::string> sharedMessage(const PreflightPanelContent::Entries& entries) {
    std::optional<std::string> shared;
    for (const auto& entry : entries) {
        // Entries without a subject already show their message as their own line, so they neither
        // supply the shared message nor prevent one.
        if (!hasSubject(entry)) continue;
        // One differing message is enough: "A", "A" gives "A", while "A", "B" gives nothing and
        // each entry then says its own.
        if (shared && *shared != entry.message) return std::nullopt;
        shared = entry.message;
    }
    // Still empty when no entry has a subject, in which case there is nothing to say above the
    // list.
    return shared;
}

QWidget* warningGroupRow(const std::string& title, const PreflightPanelContent::Entries& entries) {
    return new InfoRow("⚠", qt(conversionWarningRowText(title, entries.size())), orange(), [=](QVBoxLayout* content) {
        popoverHeading(content, "⚠", orange(), title);
        // A message that every entry says is said once, above them; one that differs is said under its own entry. An
        // entry about nothing in particular is its own line, so its message is not said twice.
        const std::optional<std::string> shared = sharedMessage(entries);
        if (shared) content->addWidget(wrapped(*shared, TextStyle::caption2, Tone::secondary));
        content->addWidget(divider());
        // A long list scrolls, rather than squeeze its lines together or run off the screen.
        auto* list = new QWidget;
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 2, 0, 2);
        lines->setSpacing(1);
        for (const auto& entry : entries) {
            lines->addWidget(wrapped(warningEntryLine(entry), TextStyle::caption2, Tone::primary));
            // Both conditions count: an empty shared message can mean differing messages or no
            // subjects at all, and in the second case the line above has already said it.
            if (!shared && hasSubject(entry)) {
                auto* message = wrapped(entry.message, TextStyle::caption2, Tone::secondary);
                // The left margin of 10 sets the message under the entry that it belongs to.
                message->setContentsMargins(10, 0, 0, 2);
                lines->addWidget(message);
            }
            // The message names the first few of a list; the whole of it follows, one name to a line.
            for (const std::string& name : entry.names)
                lines->addWidget(wrapped("    " + name, TextStyle::caption2, Tone::secondary));
        }
        lines->addStretch();
        content->addWidget(new PopoverList(list));
    });
}

}  // namespace

// Only appends to the column, so a caller that refreshes the panel has to empty the column first.
// Without a preflight result, at most the two red lines at the end appear.
void buildPreflightPanel(QVBoxLayout* column, const std::optional<PTXPreflightResult>& preflight,
                         const std::optional<RPPPreflightReport>& report, const std::function<void()>& openRelink,
                         bool hasLinks) {
    const PreflightPanelContent content = preflightPanelContent(preflight, report);
    if (preflight) {
        // A project's files are those that its items play; a session's are those of its pool, played or not.
        if (const std::string count = fileCountText(*preflight, report ? "" : "Pool: "); !count.empty()) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            const bool missing = !preflight->missing.empty();
            auto* mark = new QLabel(missing ? "⚠" : "✓");
            applyColour(mark, missing ? orange() : green());
            row->addWidget(mark);
            auto* text = plainLabel(count, TextStyle::caption, missing ? Tone::primary : Tone::secondary);
            text->setObjectName("fileCountLine");
            if (missing) applyColour(text, orange());
            row->addWidget(text);
            row->addStretch();
            // Missing files bring up the button by themselves; hasLinks matters only when nothing
            // is missing.
            if (missing || hasLinks) {
                auto* relink = new QPushButton("Relink...");
                relink->setObjectName("relinkButton");
                // The connection stores its own copy of openRelink, so the caller's may go away.
                // It must hold a function, since calling an empty one throws on the click.
                QObject::connect(relink, &QPushButton::clicked, openRelink);
                row->addWidget(relink);
            }
            column->addLayout(row);
        }
        for (const PTXMappingAnomaly& anomaly : preflight->anomalies) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            auto* mark = new QLabel("⚠");
            applyColour(mark, red());
            // Aligned to the top, the mark stays beside the first line when a long message wraps.
            row->addWidget(mark, 0, Qt::AlignTop);
            auto* text = wrapped(anomaly.message, TextStyle::caption, Tone::primary);
            applyColour(text, red());
            row->addWidget(text, 1);
            column->addLayout(row);
        }
        column->addWidget(sectionHeader("Automatic conversions", "The converter will create these files for you."));
        if (content.conversionCategories.empty()) {
            // Having nothing to convert earns a green tick only when no file is missing; otherwise
            // the row warns, as the files not found could not be judged.
            auto* nothing = checkRow(nothingToProcessText(preflight->missing.size()), preflight->missing.empty());
            nothing->setObjectName("nothingToProcess");
            column->addWidget(nothing);
        }
        // Conversion and warning categories share the same row builder; which section a category
        // lands in is decided by preflightPanelContent.
        for (const auto category : content.conversionCategories)
            column->addWidget(categoryRow(category, preflight->fileReport.entriesIn(category)));

        column->addWidget(sectionHeader("Compatibility warnings", "Review these before converting."));
        if (!content.hasWarnings()) column->addWidget(checkRow("No compatibility issues detected."));
        for (const auto category : content.warningCategories)
            column->addWidget(categoryRow(category, preflight->fileReport.entriesIn(category)));
        if (!content.mixedFormatEntries.empty()) {
            // The heading ends in a dash because trackListRow appends the count, as in
            // "Mixed-format track split — 3 tracks". Messages are held to two lines here and three
            // for folders.
            column->addWidget(trackListRow(mixedFormatRowText(content.mixedFormatEntries.size()),
                                           "Mixed-format track split — ", mixedFormatExplanation, "(unnamed track)", 2,
                                           content.mixedFormatEntries));
        }
        if (!content.folderEntries.empty()) {
            column->addWidget(trackListRow(folderWithClipsRowText(content.folderEntries.size()),
                                           "Folder track with clips — ", folderExplanation, "(unnamed folder)", 3,
                                           content.folderEntries));
        }
        for (const auto& [title, entries] : content.warningGroups) column->addWidget(warningGroupRow(title, entries));
    }
    // This and the error count depend on the report alone, so they stand outside the preflight
    // block and appear even without a preflight result.
    if (report && content.wideTrackCount > 0) {
        auto* text = wrapped(wideTrackText(content.wideTrackCount), TextStyle::caption, Tone::primary);
        applyColour(text, red());
        column->addWidget(text);
    }
    if (report && content.errorCount > 0) {
        auto* text = plainLabel(fmt::format("⊗ {} error{}", content.errorCount, pluralS(content.errorCount)),
                                TextStyle::caption);
        applyColour(text, red());
        column->addWidget(text);
    }
}

}  // namespace quorvel::ui
