// bench-tool: makes the inputs of bench/run and measures its runs.
//
//   bench-tool measure RUNS COMMAND...           the best wall time of RUNS runs in seconds, and the peak memory in KiB
//   bench-tool tracks PROJECT TRACKS CLIPS       a REAPER project, with one short file per track in Media/
//   bench-tool resolve ARCHIVE TRACKS CLIPS      a Resolve archive of the same shape, its files in Media/
//   bench-tool resolve-large ARCHIVE SOURCE COPIES  the real archive SOURCE, each main-timeline clip COPIES times
//   bench-tool resolve-bomb ARCHIVE MIB          a Resolve archive whose one sequence claims MIB MiB of deflated zeros
//   bench-tool files PROJECT COUNT KIB           a project of COUNT files of about KIB each, on ten tracks
//   bench-tool mixed PROJECT KIB                 the same of 300 files, 40 of them at another rate and 20 MP3s
//   bench-tool compressed PROJECT KIB            the same of 7 MP3s, 7 FLAC files and 6 Ogg files
//   bench-tool split-mono PROJECT MIB            a project of six mono files of MIB each, named as split-mono channels
//   bench-tool takes PROJECT ITEMS               one freely positioned track of ITEMS overlapping items of two takes
//   bench-tool media ZEL FOLDER                  the audio files of an exported session, of their lengths

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "drp/archive.hpp"
#include "media/tools.hpp"
#include "media/wav_writer.hpp"
#include "model/zel/zel_serialization.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "testing/zip_writer.hpp"

namespace quorvel {
namespace {

constexpr int64_t sampleRate = 48000;

/// A 24-bit file of that many frames, holding a quiet ramp rather than silence.
void writeWav(const std::string& path, int64_t frames, int64_t channels = 1, int64_t rate = sampleRate) {
    const WavFormat format{.sampleRate = rate, .channels = channels, .bitsPerSample = 24};
    WavStreamWriter writer(path, format);
    Bytes block(static_cast<size_t>(format.frameSize()) * 16384);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i % 3 == 0 ? i / 3 % 256 : 0);
    for (int64_t left = frames * format.frameSize(); left > 0; left -= std::ssize(block)) {
        writer.append(ByteView(block).first(static_cast<size_t>(std::min<int64_t>(left, std::ssize(block)))));
    }
    writer.commit();
}

std::string projectHead() { return "<REAPER_PROJECT 0.1 \"7.0/linux64\" 0\n  SAMPLERATE 48000 0 0\n  TEMPO 120 4 4\n"; }

/// An item that plays `length` seconds of a file from `offset`.
std::string item(const std::string& file, double position, double length, double offset, const std::string& name) {
    return fmt::format(
        "    <ITEM\n      POSITION {}\n      LENGTH {}\n      SOFFS {}\n      NAME \"{}\"\n"
        "      <SOURCE WAVE\n        FILE \"{}\"\n      >\n    >\n",
        position, length, offset, name, file);
}

std::string track(const std::string& name, const std::string& items) {
    return fmt::format("  <TRACK\n    NAME \"{}\"\n{}  >\n", name, items);
}

void writeText(const std::string& path, const std::string& text) {
    createDirectories(parentPath(absolutePath(path)));
    writeFileAtomically(path, text);
}

std::string mediaFolder(const std::string& path) {
    const std::string folder = joinPath(parentPath(absolutePath(path)), "Media");
    createDirectories(folder);
    return folder;
}

/// Each track plays its own file of one second, in clips of half a second from ever other offsets.
void makeTracks(const std::string& path, int64_t tracks, int64_t clips) {
    const std::string media = mediaFolder(path);
    std::string text = projectHead();
    for (int64_t t = 1; t <= tracks; ++t) {
        const std::string file = fmt::format("track {}.wav", t);
        writeWav(joinPath(media, file), sampleRate);
        std::string items;
        for (int64_t c = 0; c < clips; ++c) {
            items += item("Media/" + file, static_cast<double>(c), 0.5, static_cast<double>(c % 5) / 10,
                          fmt::format("T{} C{}", t, c + 1));
        }
        text += track(fmt::format("Track {}", t), items);
    }
    writeText(path, text + ">\n");
}

void makeFiles(const std::string& path, int64_t count, int64_t kibibytes) {
    const std::string media = mediaFolder(path);
    std::vector<std::string> items(10);
    const int64_t frames = kibibytes * 1024 / 3;
    for (int64_t f = 0; f < count; ++f) {
        const std::string file = fmt::format("file {}.wav", f + 1);
        writeWav(joinPath(media, file), frames);
        items[static_cast<size_t>(f % 10)] +=
            item("Media/" + file, static_cast<double>(f / 10), 0.5, 0, fmt::format("F{}", f + 1));
    }
    std::string text = projectHead();
    for (size_t t = 0; t < items.size(); ++t) text += track(fmt::format("Files {}", t + 1), items[t]);
    writeText(path, text + ">\n");
}

/// A compressed kind of file, as ffmpeg writes it.
struct Coding {
    const char* extension;
    std::vector<std::string> options;
};

const Coding mp3{"mp3", {"-c:a", "libmp3lame", "-b:a", "192k", "-f", "mp3"}};
const Coding flac{"flac", {"-c:a", "flac", "-f", "flac"}};
const Coding ogg{"ogg", {"-c:a", "libvorbis", "-q:a", "5", "-f", "ogg"}};

/// A project of `kept` files at the project's rate, which a bundle copies, and `otherRate` at another rate and one
/// compressed file for each of `coded`, which it converts, all of about KIB each as WAV. The files are named by kind,
/// so that what a bundle would do with each can be done by hand.
void makeBundle(const std::string& path, int64_t kibibytes, int64_t kept, int64_t otherRate,
                const std::vector<const Coding*>& coded) {
    const std::string media = mediaFolder(path);
    const int64_t frames = kibibytes * 1024 / 3;
    std::vector<std::string> items(10);
    const int64_t count = kept + otherRate + std::ssize(coded);
    for (int64_t f = 0; f < count; ++f) {
        std::string file;
        if (f < kept) {
            file = fmt::format("kept {}.wav", f + 1);
            writeWav(joinPath(media, file), frames);
        } else if (f < kept + otherRate) {
            file = fmt::format("rate {}.wav", f + 1);
            writeWav(joinPath(media, file), frames * 44100 / sampleRate, 1, 44100);
        } else {
            const Coding& coding = *coded[static_cast<size_t>(f - kept - otherRate)];
            file = fmt::format("coded {}.{}", f + 1, coding.extension);
            const std::string wav = joinPath(media, fmt::format("coded {}.wav", f + 1));
            writeWav(wav, frames);
            Bytes encoded;
            runFFmpeg(wav, coding.options,
                      [&](ByteView data) { encoded.insert(encoded.end(), data.begin(), data.end()); });
            writeFileAtomically(joinPath(media, file), encoded);
            removeAll(wav);
        }
        items[static_cast<size_t>(f % 10)] +=
            item("Media/" + file, static_cast<double>(f / 10) * 20, 15, 0, fmt::format("M{}", f + 1));
    }
    std::string text = projectHead();
    for (size_t t = 0; t < items.size(); ++t) text += track(fmt::format("Mixed {}", t + 1), items[t]);
    writeText(path, text + ">\n");
}

/// 240 files to copy, and 40 at another rate and 20 MP3s to convert.
void makeMixed(const std::string& path, int64_t kibibytes) {
    makeBundle(path, kibibytes, 240, 40, std::vector<const Coding*>(20, &mp3));
}

/// 20 compressed files to convert: 7 MP3s, 7 FLAC files and 6 Ogg files.
void makeCompressed(const std::string& path, int64_t kibibytes) {
    std::vector<const Coding*> coded(7, &mp3);
    coded.insert(coded.end(), 7, &flac);
    coded.insert(coded.end(), 6, &ogg);
    makeBundle(path, kibibytes, 0, 0, coded);
}

void makeSplitMono(const std::string& path, int64_t mebibytes) {
    const std::string media = mediaFolder(path);
    std::string text = projectHead();
    const double seconds = static_cast<double>(mebibytes * 1024 * 1024 / 3) / sampleRate;
    for (const char* channel : {"L", "C", "R", "Ls", "Rs", "LFE"}) {
        const std::string file = fmt::format("stem.{}.wav", channel);
        writeWav(joinPath(media, file), mebibytes * 1024 * 1024 / 3);
        text += track(channel, item("Media/" + file, 0, seconds, 0, channel));
    }
    writeText(path, text + ">\n");
}

/// Each item starts a second behind the last and lasts a second and a half, so that every one overlaps the next; its
/// two takes play two files from ever other offsets.
void makeTakes(const std::string& path, int64_t items) {
    const std::string media = mediaFolder(path);
    for (const char* file : {"take A.wav", "take B.wav"}) writeWav(joinPath(media, file), 4 * sampleRate);
    std::string text;
    for (int64_t i = 0; i < items; ++i) {
        const double offset = static_cast<double>(i % 5) / 2;
        text += fmt::format(
            "    <ITEM\n      POSITION {}\n      LENGTH 1.5\n      NAME \"A{}\"\n      SOFFS {}\n"
            "      <SOURCE WAVE\n        FILE \"Media/take A.wav\"\n      >\n      TAKE\n      NAME \"B{}\"\n"
            "      SOFFS {}\n      <SOURCE WAVE\n        FILE \"Media/take B.wav\"\n      >\n    >\n",
            i, i + 1, offset, i + 1, 2 - offset);
    }
    writeText(path, projectHead() + track("Takes", "    FREEMODE 1\n" + text) + ">\n");
}

/// A file for each audio file of a session, of its length and channels, under its name.
void makeSessionMedia(const std::string& zelPath, const std::string& folder) {
    const ZelSession session = ZelSerialization::decode(readTextFile(zelPath)).session;
    createDirectories(folder);
    for (const ZelPoolFile& file : session.poolFiles) {
        if (file.isVideo()) continue;
        writeWav(joinPath(folder, file.displayName()), std::max<int64_t>(file.durationFrames.value_or(1), 1),
                 std::max<int64_t>(file.channelsHint.value_or(1), 1), session.sampleRate);
    }
}

/// The archives here store their documents, as Resolve's own would be after unpacking.
constexpr auto stored = test::ZipPacking::stored;

/// A timeline at 24 fps of `tracks` mono audio tracks, each playing its own file in `clips` clips of half a second.
void makeResolveArchive(const std::string& path, int64_t tracks, int64_t clips) {
    const std::string media = mediaFolder(path);
    std::string sequence =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sm2SequenceContainer DbId=\"seq\">\n <AudioTrackVec>\n";
    for (int64_t t = 1; t <= tracks; ++t) {
        const std::string file = joinPath(media, fmt::format("track {}.wav", t));
        writeWav(file, sampleRate);
        sequence += fmt::format(
            "  <Element>\n   <Sm2TiTrack DbId=\"track-{}\">\n    <Type>1</Type>\n    <SubType>1</SubType>\n"
            "    <Items>\n",
            t);
        for (int64_t c = 0; c < clips; ++c) {
            sequence += fmt::format(
                "     <Element>\n      <Sm2TiAudioClip DbId=\"clip-{}-{}\">\n       <Name>T{} C{}</Name>\n"
                "       <Start>{}</Start>\n       <Duration>12</Duration>\n       <In>{}</In>\n"
                "       <MediaFilePath>{}</MediaFilePath>\n      </Sm2TiAudioClip>\n     </Element>\n",
                t, c, t, c + 1, 86400 + 24 * c, c % 5, file);
        }
        sequence += "    </Items>\n    <UserDefinedName/>\n   </Sm2TiTrack>\n  </Element>\n";
    }
    sequence += " </AudioTrackVec>\n</Sm2SequenceContainer>\n";

    test::ZipWriter zip;
    zip.add("project.xml",
            asBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--DbAppVer=\"20.0.0.0000\" DbPrjVer=\"15\"-->\n"
                    "<SM_Project DbId=\"project\"/>\n"),
            stored);
    zip.add("SeqContainer/seq.xml", asBytes(sequence), stored);
    writeFileAtomically(path, std::move(zip).finish());
}

/// A real archive whose main timeline plays each of its tracks' clips `copies` times over, its documents stored as
/// they are once unpacked.
void makeLargeResolveArchive(const std::string& path, const std::string& source, int64_t copies) {
    const drp::ArchiveEntries documents = drp::readZipFile(source);
    const auto main = std::ranges::max_element(documents, {}, [](const auto& entry) {
        return entry.first.starts_with("SeqContainer/") ? entry.second.size() : 0;
    });
    test::ZipWriter zip;
    for (const auto& [name, content] : documents) {
        std::string text(asText(content));
        if (name == main->first) {
            constexpr std::string_view opening = "<Items>";
            std::string repeated;
            size_t at = 0;
            for (size_t items; (items = text.find(opening, at)) != std::string::npos;) {
                const size_t start = items + opening.size();
                const size_t end = text.find("</Items>", start);
                if (end == std::string::npos) break;
                repeated.append(text, at, start - at);
                for (int64_t copy = 0; copy < copies; ++copy) repeated.append(text, start, end - start);
                at = end;
            }
            repeated.append(text, at);
            text = std::move(repeated);
        }
        zip.add(name, asBytes(text), stored);
    }
    createDirectories(parentPath(absolutePath(path)));
    writeFileAtomically(path, std::move(zip).finish());
}

/// An archive whose one sequence document is `mebibytes` MiB of zeros, deflated as tightly as DEFLATE packs them. After
/// a full flush nothing refers back, so the packing of one mebibyte stands for each.
void makeResolveBomb(const std::string& path, int64_t mebibytes) {
    const Bytes zeros(1 << 20, 0);
    Bytes block(1 << 16);
    Bytes end(64);
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = block.data();
    stream.avail_out = static_cast<uInt>(block.size());
    deflate(&stream, Z_FULL_FLUSH);
    block.resize(block.size() - stream.avail_out);
    stream.next_out = end.data();
    stream.avail_out = static_cast<uInt>(end.size());
    deflate(&stream, Z_FINISH);
    end.resize(end.size() - stream.avail_out);
    deflateEnd(&stream);

    Bytes packed;
    uint32_t crc = 0;
    const auto zerosCrc = crc32(0, zeros.data(), static_cast<uInt>(zeros.size()));
    for (int64_t chunk = 0; chunk < mebibytes; ++chunk) {
        packed.insert(packed.end(), block.begin(), block.end());
        crc = static_cast<uint32_t>(crc32_combine(crc, zerosCrc, static_cast<z_off_t>(zeros.size())));
    }
    packed.insert(packed.end(), end.begin(), end.end());
    test::ZipWriter zip;
    zip.add("project.xml", asBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SM_Project/>\n"), stored);
    zip.addDeflated("SeqContainer/bomb.xml", packed, static_cast<uint64_t>(mebibytes) << 20, crc);
    createDirectories(parentPath(absolutePath(path)));
    writeFileAtomically(path, std::move(zip).finish());
}

/// Runs a command with its output thrown away; the wall time in seconds, and its peak memory in KiB.
std::pair<double, long> runOnce(char** command) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        if (!getenv("BENCH_SHOW_ERRORS")) dup2(null, STDERR_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) throw Error("Cannot run " + std::string(command[0]));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // BENCH_REFUSED: the command is to refuse its input, and measured as it does.
    const bool refuses = getenv("BENCH_REFUSED") != nullptr;
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0) != refuses)
        throw Error(std::string(command[0]) + (refuses ? " did not refuse its input" : " failed"));
    return {elapsed.count(), usage.ru_maxrss};
}

void measure(int64_t runs, char** command) {
    double best = INFINITY;
    long peak = 0;
    for (int64_t run = 0; run < runs; ++run) {
        const auto [seconds, kibibytes] = runOnce(command);
        best = std::min(best, seconds);
        peak = std::max(peak, kibibytes);
    }
    fmt::print("{:.6f} {}\n", best, peak);
}

int64_t count(const char* text) {
    const auto value = parseInteger(text);
    if (!value || *value < 1) throw Error(fmt::format("Not a count: {}", text));
    return *value;
}

int run(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "measure" && argc > 3) {
        measure(count(argv[2]), argv + 3);
    } else if (command == "tracks" && argc == 5) {
        makeTracks(argv[2], count(argv[3]), count(argv[4]));
    } else if (command == "resolve" && argc == 5) {
        makeResolveArchive(argv[2], count(argv[3]), count(argv[4]));
    } else if (command == "resolve-large" && argc == 5) {
        makeLargeResolveArchive(argv[2], argv[3], count(argv[4]));
    } else if (command == "resolve-bomb" && argc == 4) {
        makeResolveBomb(argv[2], count(argv[3]));
    } else if (command == "files" && argc == 5) {
        makeFiles(argv[2], count(argv[3]), count(argv[4]));
    } else if (command == "media" && argc == 4) {
        makeSessionMedia(argv[2], argv[3]);
    } else if (command == "mixed" && argc == 4) {
        makeMixed(argv[2], count(argv[3]));
    } else if (command == "compressed" && argc == 4) {
        makeCompressed(argv[2], count(argv[3]));
    } else if (command == "split-mono" && argc == 4) {
        makeSplitMono(argv[2], count(argv[3]));
    } else if (command == "takes" && argc == 4) {
        makeTakes(argv[2], count(argv[3]));
    } else {
        logToStandardError(
            "Usage: bench-tool "
            "measure|tracks|resolve|resolve-large|resolve-bomb|files|mixed|compressed|split-mono|takes|"
            "media ...; see bench/tool.cpp");
        return 2;
    }
    return 0;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    try {
        return quorvel::run(argc, argv);
    } catch (const std::exception& error) {
        quorvel::logToStandardError(error.what());
        return 1;
    }
}
