#include <QLabel>
#include <QPushButton>

#include <QMessageBox>

#include "convert/session_files.hpp"
#include "platform/atomic_file.hpp"
#include "ptx/format/container.hpp"
#include "ptx/read/import.hpp"
#include "ui/relink_sheet.hpp"
#include "ui/relink_window.hpp"
#include "window.hpp"

namespace quorvel::ui {
namespace {

using test::application;
using test::findVisible;
using test::waitFor;

constexpr std::string_view film = "ptx/v2021.3-film.ptx";

/// A path as the answer writes it, with every slash escaped.
std::string escapedSlashes(const std::string& path) {
    std::string escaped;
    for (const char c : path) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    return escaped;
}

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
        std::optional<std::string> answer;
        int status = -1;
        RelinkWindow window(path, [&](const std::optional<std::string>& text, int code) {
            answer = text;
            status = code;
        });
        window.show();
        window.loadPreflight();
        ASSERT_TRUE(waitFor([&] { return findVisible<QLabel>("loadError") != nullptr || status != -1; }));
        ASSERT_NE(findVisible<QLabel>("loadError"), nullptr) << answer.value_or("(no answer)");
        EXPECT_EQ(findVisible<QLabel>("loadError")->text().toStdString(), each.reason);
        clickButton(&window, "Cancel");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(answer, std::nullopt);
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
    const PTXPreflightResult preflight =
        runPTXPreflight(ptx::read::openWholeSession(path), audioFilesFolder(path), videoFilesFolder(path));
    RelinkSheet::Links plain;
    RelinkSheet::Links latin;
    for (const PTXMissingFile& file : preflight.missing) {
        if (file.name == "passi .wav") plain[file.index] = folder / "Plain/passi .wav";
        if (file.name != "passi .wav" && latin.empty()) latin[file.index] = folder.path() + "/B\xE4nd/" + file.name;
    }
    ASSERT_EQ(plain.size(), 1u);
    std::optional<std::string> answer;
    int status = -1;
    RelinkWindow window(path, [&](const std::optional<std::string>& text, int code) {
        answer = text;
        status = code;
    });
    window.show();
    window.loadPreflight();
    ASSERT_TRUE(waitFor([&] { return window.sheet() != nullptr || status != -1; }));
    ASSERT_NE(window.sheet(), nullptr);

    RelinkSheet::Links both = plain;
    both.insert(latin.begin(), latin.end());
    window.sheet()->setLinks(both);
    clickButton(window.sheet(), "Commit Links");
    auto* alert = findVisible<QMessageBox>("uncarriedLinks");
    ASSERT_NE(alert, nullptr);
    EXPECT_THAT(alert->informativeText().toStdString(), testing::HasSubstr("/B"));
    EXPECT_EQ(status, -1);
    alert->button(QMessageBox::Ok)->click();

    window.sheet()->setLinks(plain);
    clickButton(window.sheet(), "Commit Links");
    ASSERT_TRUE(waitFor([&] { return status != -1; }));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(answer, R"({"passi .wav":")" + escapedSlashes(folder / "Plain/passi .wav") + R"("})");
}

}  // namespace
}  // namespace quorvel::ui
