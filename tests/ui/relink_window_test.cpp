#include <QLabel>
#include <QPushButton>

#include <QMessageBox>

#include "platform/atomic_file.hpp"
#include "ptx/format/container.hpp"
#include "support/json.hpp"
#include "testing/wav_files.hpp"
#include "ui/relink_sheet.hpp"
#include "ui/relink_window.hpp"
#include "window.hpp"

namespace quorvel::ui {
namespace {

using test::application;
using test::findVisible;
using test::waitFor;

constexpr std::string_view film = "ptx/v2021.3-film.ptx";

/// What the window answered, with its status: -1 until it ends.
struct Answered {
    std::optional<std::string> text;
    int status = -1;

    std::function<void(const std::optional<std::string>&, int)> taker() {
        return [this](const std::optional<std::string>& answer, int code) {
            text = answer;
            status = code;
        };
    }
};

struct DamagedFile {
    std::string name;
    std::string fileName;
    std::function<Bytes()> contents;
    std::string reason;
};

// A file that is no whole session holds no media that the preflight finds missing; the window is not to answer "{}",
// which a caller reads as "all is linked", but to fail with the reason, as for a file that is not there.
TEST(RelinkWindow, FailsWithTheReasonForAFileThatIsNoWholeSession) {
    SKIP_WITHOUT_CORPUS();
    application();
    const auto session = [] { return readFile(test::corpusPath(film)); };
    const auto randomBytes = [] {
        Bytes bytes(100);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 151 + 7);
        return bytes;
    };
    const std::string notASession = "The file is not a Pro Tools session.";
    const std::string damaged = "The Pro Tools session is cut short or damaged.";
    const DamagedFile cases[] = {
        {"100 bytes of noise", "noise.ptx", randomBytes, notASession},
        {"an empty file", "empty.ptx", [] { return Bytes(); }, notASession},
        {"a REAPER project", "project.rpp", [] { return readFile(test::corpusPath("rpp/v6-song.rpp")); }, notASession},
        {"a session cut in half", "cut.ptx",
         [&] {
             Bytes bytes = session();
             bytes.resize(bytes.size() / 2);
             return bytes;
         },
         damaged},
        {"a session cut by one byte", "cut.ptx",
         [&] {
             Bytes bytes = session();
             bytes.pop_back();
             return bytes;
         },
         damaged},
        {"a session whose header's bytes are flipped", "flipped.ptx",
         [&] {
             Bytes bytes = session();
             for (size_t i = 0; i < ptx::format::fileHeader::length; ++i) bytes[i] ^= 0xFF;
             return bytes;
         },
         notASession},
    };
    for (const DamagedFile& each : cases) {
        SCOPED_TRACE(each.name);
        const TemporaryDirectory folder;
        const std::string path = folder / each.fileName;
        writeFileAtomically(path, each.contents());
        Answered answered;
        RelinkWindow window(path, answered.taker());
        window.show();
        window.loadPreflight();
        ASSERT_TRUE(waitFor([&] { return findVisible<QLabel>("loadError") != nullptr || answered.status != -1; }));
        ASSERT_NE(findVisible<QLabel>("loadError"), nullptr) << answered.text.value_or("(no answer)");
        EXPECT_EQ(findVisible<QLabel>("loadError")->text().toStdString(), each.reason);
        clickButton(&window, "Cancel");
        EXPECT_EQ(answered.status, 1);
        EXPECT_EQ(answered.text, std::nullopt);
    }
}

// A link that the answer cannot carry is shown to the user before the window ends, rather than left out of the answer,
// which would say that the file was left unlinked.
TEST(RelinkWindow, ShowsALinkThatItsAnswerCannotCarryAndEndsOnlyOnceNoneIsLeft) {
    SKIP_WITHOUT_CORPUS();
    application();
    const TemporaryDirectory folder;
    const std::string path = folder / "film.ptx";
    writeFileAtomically(path, readFile(test::corpusPath(film)));
    Answered answered;
    RelinkWindow window(path, answered.taker());
    window.show();
    window.loadPreflight();
    ASSERT_TRUE(waitFor([&] { return window.sheet() != nullptr || answered.status != -1; }));
    ASSERT_NE(window.sheet(), nullptr);
    // Two missing files, one found in a folder of a plain name, one in a folder whose name another system wrote.
    const std::vector<PTXMissingFile>& missing = window.sheet()->state().missing;
    ASSERT_GE(missing.size(), 2u);
    const std::string plain = test::writeWav(folder.path() + "/Plain/" + missing[0].name);
    const std::string latin = test::writeWav(folder.path() + "/B\xE4nd/" + missing[1].name);
    window.sheet()->addSearchFolder(folder.path() + "/Plain");
    window.sheet()->addSearchFolder(folder.path() + "/B\xE4nd");
    clickRadioButton(window.sheet(), "Find By Name");
    window.sheet()->startCandidateSearch();
    ASSERT_TRUE(waitFor([&] { return window.sheet()->state().links.size() == 2; }));

    clickButton(window.sheet(), "Commit Links");
    auto* alert = findVisible<QMessageBox>("uncarriedLinks");
    ASSERT_NE(alert, nullptr);
    EXPECT_THAT(alert->informativeText().toStdString(), testing::HasSubstr(missing[1].name));
    EXPECT_EQ(answered.status, -1);
    alert->button(QMessageBox::Ok)->click();

    window.sheet()->setLinks({{missing[0].index, plain}});
    clickButton(window.sheet(), "Commit Links");
    EXPECT_EQ(answered.status, 0);
    Json expected = Json::object();
    expected[missing[0].name] = plain;
    EXPECT_EQ(parseJson(answered.text.value_or("")), expected);
}

}  // namespace
}  // namespace quorvel::ui
