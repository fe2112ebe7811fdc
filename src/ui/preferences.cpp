/*
 * Shows a popover with the audio and video folder names for both directions and stores each valid
 * name as it is typed, with no separate step to confirm. An edit passes the field's validator
 * first, then folderNameProblem, whose answer goes to the note under the field and decides whether
 * the model gets the name. Each field shares one refusal text among its handlers, so a refused
 * change can stay explained across later keystrokes.
 */
#include "ui/preferences.hpp"

#include <memory>

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "media/folder_names.hpp"
#include "ui/widgets.hpp"

namespace quorvel::ui {

// The handlers keep a reference to the model, so it has to outlive the popover.
void showPreferences(QWidget* anchor, WindowModel& model) {
    const TitledPopover made = titledPopover(anchor, "preferencesPopover", 360, 16, 12, "Folder Names");
    Popover* popover = made.popover;
    QVBoxLayout* column = made.column;
    auto* explanation = plainLabel(
        "Customize default subfolder names for Standalone bundles. Defaults match each DAW's "
        "convention; override to match your own template (e.g. set both PT names to "
        "“Audio Files” to keep video alongside audio).",
        TextStyle::caption, Tone::secondary);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    const auto group = [&](const char* groupTitle,
                           std::initializer_list<std::tuple<const char*, const char*, const char*>> rows) {
        auto* box = new QGroupBox(groupTitle);
        auto* form = new QFormLayout(box);
        form->setContentsMargins(6, 6, 6, 6);
        form->setVerticalSpacing(6);
        form->setLabelAlignment(Qt::AlignRight);
        for (const auto& [label, key, placeholder] : rows) {
            auto* field = new QLineEdit(qt(model.settings.text(key)));
            field->setPlaceholderText(placeholder);
            field->setAccessibleName(QString(groupTitle) + " " + label);
            // The setting's key doubles as the object name, so a field can be looked up by the
            // setting that it edits.
            field->setObjectName(key);
            // Why a name is refused is said right under its field, as it is typed.
            auto* problemNote = plainLabel("", TextStyle::caption);
            problemNote->setObjectName("folderNameProblem");
            problemNote->setWordWrap(true);
            applyColour(problemNote, red());
            problemNote->hide();
            // The popover grows to the note's lines, so that no reason is cut off. Why a key or a paste was refused
            // stays while the name is typed on, until the field is left or the name has a problem of its own.
            auto refusal = std::make_shared<std::optional<std::string>>();
            // A problem with the name itself comes first and wipes the stored refusal. With no
            // such problem the refusal, if there is one, keeps showing, and with neither the note
            // is hidden.
            const auto showProblem = [problemNote, popover, refusal](const std::optional<std::string>& problem) {
                if (problem) refusal->reset();
                const std::optional<std::string>& shown = problem ? problem : *refusal;
                problemNote->setText(qt(shown.value_or("")));
                problemNote->setVisible(shown.has_value());
                popover->adjustSize();
            };
            // The refusal is stored and then shown by passing no problem. Passed as a problem, it
            // would vanish at the next valid keystroke.
            field->setValidator(
                new NameValidator(field, folderNameProblem, [showProblem, refusal](const std::string& problem) {
                    *refusal = problem + " The change was not taken.";
                    showProblem(std::nullopt);
                }));
            // Leaving the field drops the refusal but checks the text again, so a name that is
            // still bad keeps its reason on view.
            QObject::connect(field, &QLineEdit::editingFinished, popover, [field, showProblem, refusal] {
                refusal->reset();
                showProblem(folderNameProblem(field->text().toStdString()));
            });
            // A stored name may already break the rules, and its reason then shows as soon as the
            // popover opens.
            if (const auto problem = folderNameProblem(model.settings.text(key))) showProblem(problem);
            // Reacts to the user's edits and not to text set by code. The key is copied into the
            // handler because the row it comes from is gone by the time that runs.
            QObject::connect(field, &QLineEdit::textEdited, popover,
                             [&model, key = std::string(key), showProblem](const QString& text) {
                                 const std::string name = text.toStdString();
                                 const auto problem = folderNameProblem(name);
                                 showProblem(problem);
                                 // A bad name stays in the field but is not stored, so the setting
                                 // keeps the last name that passed.
                                 if (!problem) model.setSetting(key, name);
                             });
            form->addRow(label, field);
            form->addRow(problemNote);
        }
        column->addWidget(box);
    };
    // These two keys are the ones that OutputContext reads for an .rpp input, and the pair below
    // serves the other inputs.
    group("Pro Tools direction (RPP → PTX)", {{"Audio folder:", ptAudioFolderSetting.key, "Audio Files"},
                                              {"Video folder:", ptVideoFolderSetting.key, "Video Files"}});
    group("Reaper direction (PTX → RPP)", {{"Audio folder:", reaperAudioFolderSetting.key, "Media"},
                                           {"Video folder:", reaperVideoFolderSetting.key, "Video Files"}});
    auto* footnote = plainLabel("Set audio and video folder to the same name to collapse both into one folder.",
                                TextStyle::caption2, Tone::secondary);
    footnote->setWordWrap(true);
    column->addWidget(footnote);
    // Shown last, once all the rows and notes are in place.
    popover->showBelowAnchor();
}

}  // namespace quorvel::ui
