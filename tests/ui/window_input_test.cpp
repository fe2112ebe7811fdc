/*
 * Drops sessions on the window and checks what it shows after a load, a failed conversion, a
 * successful one and a second load. Most steps look at both the model's fields and the visible
 * widgets, so neither can keep old state unnoticed. Each drop or conversion is followed by a wait
 * under ASSERT, because the fields read next are settled only once the work has ended. Two tests
 * share the fixture's kind of folder and window, while the third opens a new window for each
 * broken file.
 */
#include <QLabel>
#include <QMessageBox>

#include "platform/atomic_file.hpp"
#include "support/paths.hpp"
#include "testing/wav_files.hpp"
#include "ui/summary_texts.hpp"
#include "window.hpp"

namespace quorvel::ui {
namespace {

using test::findVisible;

TEST_F(WindowTest, ALoadedSessionShowsNothingOfTheOneBefore) {
    const std::string first = writeProject(folder.path() + "/One");
    // Comes after writeProject, which creates the folder "One" but not the audio that its project
    // plays.
    test::writeWav(folder.path() + "/One/kick.wav");
    createDirectories(folder.path() + "/Two");
    // The rate differs from the first session's 48000, so a leftover of that session can be
    // recognised at the end. The tracks hold no items and so need no audio.
    writeFileAtomically(folder.path() + "/Two/pair.rpp", rppProjectText(rppTrackText("A") + rppTrackText("B"), 44100));
    // A regular file where the output's parent folder should be: no folder can be created below
    // it, so the first conversion has to fail while the analysis still succeeds.
    writeFileAtomically(folder.path() + "/file", "not a folder");
    window.model().setSetting("outputMode", int64_t{1});
    window.model().setSetting("standaloneParentDir_rpp", folder.path() + "/file");
    ASSERT_TRUE(analyse({first}));
    // The bundle's folder is told whole.
    EXPECT_THAT(window.window.findChild<QLabel*>("outputExplanation")->text().toStdString(),
                testing::EndsWith("Files will be created in:\n" + folder.path() + "/file/kick/Audio Files/"));

    // A run that writes nothing ends with the "Error" alert and leaves its reason under the input...
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    auto* error = findVisible<QMessageBox>("errorAlert");
    // An ASSERT, since the pointer is used right after it.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text().toStdString(), "Error");
    EXPECT_EQ(error->icon(), QMessageBox::Warning);
    EXPECT_FALSE(window.model().lastOutputPath);
    EXPECT_TRUE(window.window.findChild<QLabel*>("inputError")->isVisible());
    // The alert is closed before the convert button is clicked again, so none stays open over the
    // window.
    error->button(QMessageBox::Ok)->click();

    // ...until the output is changed, and the next run succeeds.
    window.model().setSetting("standaloneParentDir_rpp", folder.path() + "/Out");
    // There is no wait here: changing the setting has to remove the error at once.
    EXPECT_FALSE(window.window.findChild<QLabel*>("inputError")->isVisible());
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    EXPECT_FALSE(window.model().lastErrorText);
    EXPECT_FALSE(window.window.findChild<QLabel*>("inputError")->isVisible());
    EXPECT_THAT(window.model().statusMessage, testing::StartsWith("Done! 2 tracks written"));
    // The project's name gives both the folder and the file: "kick.rpp" becomes "kick/kick.ptx"
    // below the new parent.
    EXPECT_TRUE(isRegularFile(folder.path() + "/Out/kick/kick.ptx"));

    // The second session is dropped right after a successful run, when the status and output path
    // are filled, so the checks below show that loading clears them.
    ASSERT_TRUE(analyse({folder.path() + "/Two/pair.rpp"}));
    EXPECT_EQ(window.model().statusMessage, "");
    EXPECT_FALSE(window.window.findChild<QWidget*>("statusMessage")->isVisible());
    EXPECT_FALSE(window.model().progressFraction);
    EXPECT_FALSE(window.model().lastOutputPath);
    EXPECT_EQ(window.model().convertButtonTitle(), "Convert to PTX");
    EXPECT_EQ(window.model().rppReport->trackCount, 2);
    const std::vector<std::string> summary = inputSummaryTextsOnceShown(window.window, "Session SR: ");
    EXPECT_THAT(summary, testing::Contains(testing::StartsWith("Session SR: 44100 Hz")));
    // No text of the summary may mention the old rate, not merely the line about the session's
    // rate.
    EXPECT_THAT(summary, testing::Not(testing::Contains(testing::HasSubstr("48000"))));
}

TEST(MainWindow, ASessionThatDidNotLoadCannotBeConverted) {
    const TemporaryDirectory folder;
    // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8, so reading this as text has to fail.
    writeFileAtomically(folder.path() + "/bad.rpp", "\xff\xfe not text");
    writeFileAtomically(folder.path() + "/bad.ptx", "neither a session nor anything else");
    for (const std::string name : {"bad.rpp", "bad.ptx"}) {
        // A new window for each file, so that the first file's error cannot satisfy the checks for
        // the second.
        Window window(folder.path() + "/settings.json");
        window.drop({folder.path() + "/" + name});
        ASSERT_TRUE(window.analysed());
        // An ASSERT, because the optional is dereferenced below to build the expected reason.
        ASSERT_TRUE(window.model().lastErrorText) << name;
        EXPECT_FALSE(window.convertButton()->isEnabled()) << name;
        auto* reason = window.window.findChild<QLabel*>("convertBlockedReason");
        EXPECT_TRUE(reason->isVisible()) << name;
        EXPECT_THAT(reason->text().toStdString(), testing::HasSubstr("did not load, so there is nothing to convert: " +
                                                                     *window.model().lastErrorText));
        // Goes past the disabled button to the model, which has to refuse the conversion by
        // itself.
        window.model().requestConversion();
        EXPECT_FALSE(window.model().isConverting) << name;
        // Nor does it promise a bundle.
        window.model().setSetting("outputMode", int64_t{1});
        // Every label is searched, as the promise could stand in any of them. Hidden ones may keep
        // old text and do not count.
        for (QLabel* label : window.window.findChildren<QLabel*>()) {
            if (label->isVisible()) {
                EXPECT_THAT(label->text().toStdString(), testing::Not(testing::HasSubstr("Will create")));
            }
        }
    }
}

TEST_F(WindowTest, ShowsWhyAProjectCannotBeRead) {
    writeFileAtomically(folder.path() + "/bad.rpp", "\xff\xfe not text");
    ASSERT_TRUE(analyse({folder.path() + "/bad.rpp"}));
    // With value_or a missing error fails the match instead of dereferencing an empty optional.
    EXPECT_THAT(window.model().lastErrorText.value_or(""), testing::HasSubstr("Not UTF-8"));
    EXPECT_FALSE(window.model().rppReport);
    auto* error = window.window.findChild<QLabel*>("inputError");
    EXPECT_TRUE(error->isVisible());
}

}  // namespace
}  // namespace quorvel::ui
