#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "model/zel/layout.hpp"
#include "model/zel/zel_serialization.hpp"
#include "support/base64.hpp"
#include "support/json.hpp"
#include "support/numbers.hpp"

namespace quorvel::ZelSerialization {
namespace {

using namespace zel;

bool isNumeric(const Json& json) { return json.is_number() || json.is_boolean(); }

bool isFraction(const Json& json) {
    return json.is_number_float() && json.get<double>() != std::trunc(json.get<double>());
}

/// What JSON calls a value's type, with a fraction told apart from a whole number.
std::string foundType(const Json& json) { return isFraction(json) ? "number with a fraction" : json.type_name(); }

bool isArrayOf(const Json& json, bool (*test)(const Json&)) {
    return json.is_array() && std::ranges::all_of(json, test);
}

bool isNumberArray(const Json& json) { return isArrayOf(json, isNumeric); }

/// A value of a known key that has another type than the key needs. It gathers the path to the value as it goes up.
struct WrongType {
    std::string path;
    std::string needed;
    std::string found;
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsOptional<HeapOptional<T>> : std::true_type {};

template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<std::vector<T>> : std::true_type {};
template <typename T>
struct IsList<HeapList<T>> : std::true_type {};

/// What a value for a member of type `T` must be, as a reader of the file would say it.
template <typename T>
std::string neededType() {
    if constexpr (IsOptional<T>::value) {
        return neededType<typename T::value_type>();
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return "a text in base64";
    } else if constexpr (std::is_same_v<T, RGB>) {
        return "a list of three numbers";
    } else if constexpr (IsList<T>::value) {
        if constexpr (StoredAsArray<typename T::value_type>) return "a list of points, each a list of numbers";
        return "a list";
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, InternedText> ||
                         std::is_same_v<T, OptionalInternedText> || std::is_same_v<T, ZelTrackKind> ||
                         std::is_same_v<T, ZelFadeCurve>) {
        return "a text";
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        return "a whole number";
    } else if constexpr (std::is_arithmetic_v<T>) {
        return "a number";
    } else if constexpr (std::is_same_v<T, std::map<std::string, std::string>>) {
        return "an object of texts";
    } else {
        return "an object";
    }
}

/// The texts that a reading gives to the names of tracks and of the tracks in folders, side by side in blocks that
/// the texts share, so that a name costs its characters rather than a block of the heap of its own. A long text has a
/// block of its own, so that the few names kept of a list never hold many blocks. While one lives, the reading on its
/// thread puts texts in it.
class TextBlocks {
public:
    TextBlocks() { current = this; }
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;
    ~TextBlocks() { current = nullptr; }

    static thread_local TextBlocks* current;

    SharedText add(std::string_view text) {
        if (text.size() > longestShared) return SharedText(text);
        if (text.empty()) return {};
        if (!block_ || block_->size() + text.size() > block_->capacity()) {
            block_ = std::make_shared<std::string>();
            block_->reserve(blockSize);
            source_.emplace(block_, std::string_view(block_->data(), block_->capacity()));
        }
        // The block never grows beyond the room it was made with, so the texts in it stay where they are.
        const size_t at = block_->size();
        block_->append(text);
        return source_->part(std::string_view(*block_).substr(at));
    }

private:
    static constexpr size_t blockSize = size_t{64} << 10;
    static constexpr size_t longestShared = 256;

    std::shared_ptr<std::string> block_;
    std::optional<SharedText::Source> source_;  ///< The block, which its texts share one hold on.
};

thread_local TextBlocks* TextBlocks::current = nullptr;

/// Each `read` stores the value and returns true, or leaves its target alone and returns false when the value has
/// another type; a value inside it of another type than its key needs throws `WrongType`. A class, so that the
/// overloads can call each other in any order.
struct Decoder {
    /// A boolean is no number, and a fraction no whole number.
    static bool read(const Json& json, double& number) {
        if (!json.is_number()) return false;
        number = json.get<double>();
        return true;
    }

    static bool read(const Json& json, int64_t& integer) {
        if (!json.is_number() || isFraction(json)) return false;
        if (json.is_number_float()) {
            integer = saturatingTruncate(json.get<double>());
        } else if (json.is_number_unsigned()) {
            integer = clampedTo<int64_t>(json.get<uint64_t>());
        } else {
            integer = json.get<int64_t>();
        }
        return true;
    }

    /// A flag is true or false, or a number whose whole part is 0 for false.
    static bool read(const Json& json, bool& flag) {
        if (json.is_boolean()) {
            flag = json.get<bool>();
            return true;
        }
        if (!json.is_number()) return false;
        flag = std::trunc(json.get<double>()) != 0;
        return true;
    }

    static bool read(const Json& json, std::string& text) {
        if (json.is_string()) json.get_to(text);
        return json.is_string();
    }

    static bool read(const Json& json, SharedText& text) {
        if (!json.is_string()) return false;
        const auto& read = json.get_ref<const std::string&>();
        text = TextBlocks::current ? TextBlocks::current->add(read) : SharedText(read);
        return true;
    }

    static bool read(const Json& json, InternedText& text) {
        if (json.is_string()) text = json.get_ref<const std::string&>();
        return json.is_string();
    }

    static bool read(const Json& json, OptionalInternedText& text) {
        if (json.is_string()) text = json.get_ref<const std::string&>();
        return json.is_string();
    }

    static bool read(const Json& json, ZelTrackKind& kind) {
        return readAs<std::string>(json, [&](const std::string& text) { kind = ZelTrackKind::fromRawText(text); });
    }

    /// A text that names no curve leaves the fade's curve standard, as it would be read.
    static bool read(const Json& json, std::optional<ZelFadeCurve>& curve) {
        if (!json.is_string()) return false;
        if (const auto named = fadeCurveFromRawText(json.get_ref<const std::string&>())) curve = *named;
        return true;
    }

    static bool read(const Json& json, Bytes& data) {
        auto decoded = json.is_string() ? decodeBase64(json.get_ref<const std::string&>()) : std::nullopt;
        if (decoded) data = std::move(*decoded);
        return decoded.has_value();
    }

    static bool read(const Json& json, RGB& color) {
        std::vector<int64_t> parts;
        if (!read(json, parts) || parts.size() != 3) return false;
        color = {clampedTo<uint8_t>(parts[0]), clampedTo<uint8_t>(parts[1]), clampedTo<uint8_t>(parts[2])};
        return true;
    }

    static bool read(const Json& json, std::map<std::string, std::string>& texts) {
        if (!json.is_object() || !std::ranges::all_of(json, &Json::is_string)) return false;
        json.get_to(texts);
        return true;
    }

    static bool readGain(const Json& json, double& dB) {
        if (!json.is_string() || json.get_ref<const std::string&>() != silenceText) return read(json, dB);
        dB = silenceDB;
        return true;
    }

    template <typename T, typename Store>
    static bool readAs(const Json& json, Store store) {
        T value{};
        if (!read(json, value)) return false;
        store(std::move(value));
        return true;
    }

    template <typename T>
    static bool read(const Json& json, std::optional<T>& optional) {
        return readAs<T>(json, [&](T value) { optional = std::move(value); });
    }

    template <typename T>
    static bool read(const Json& json, HeapOptional<T>& optional) {
        return readAs<T>(json, [&](T value) { optional = std::move(value); });
    }

    /// One element of another type is a value of the wrong type, found at its place in the list.
    template <typename T>
    static bool read(const Json& json, std::vector<T>& list) {
        if (!json.is_array()) return false;
        std::vector<T> elements;
        for (const Json& element : json) {
            const std::string step = fmt::format("[{}]", elements.size());
            within(step, element, elements.emplace_back());
        }
        list = std::move(elements);
        return true;
    }

    template <typename T>
    static bool read(const Json& json, HeapList<T>& list) {
        return readAs<std::vector<T>>(json, [&](std::vector<T> read) { list = std::move(read); });
    }

    /// Reads a value that must be there at `step`, or throws `WrongType` with the path to it.
    template <typename T>
    static void within(const std::string& step, const Json& json, T& target) {
        try {
            if (read(json, target)) return;
        } catch (WrongType& wrong) {
            wrong.path.insert(0, step);
            throw;
        }
        throw WrongType{step, neededType<T>(), foundType(json)};
    }

    /// In a list of points, one that is too short is only skipped; one with a cell of another type is refused.
    template <StoredAsArray Point>
    static bool read(const Json& json, std::vector<Point>& points) {
        constexpr bool mayHoldText = std::is_same_v<Point, VolumePoint>;
        if (!isArrayOf(json, [](const Json& row) { return mayHoldText ? row.is_array() : isNumberArray(row); })) {
            return false;
        }
        for (size_t index = 0; index < json.size(); ++index) {
            try {
                if (const auto point = readPoint<Point>(json[index])) points.push_back(*point);
            } catch (WrongType& wrong) {
                wrong.path.insert(0, fmt::format("[{}]", index));
                throw;
            }
        }
        return true;
    }

    /// A point, or nothing for a row without all the columns that a point needs. A cell of another type is a
    /// `WrongType`.
    template <typename Point>
    static std::optional<Point> readPoint(const Json& row) {
        Point point;
        size_t column = 0;
        forEach(columns<Point>.members, [&]<typename Cell>(Cell Point::*member) {
            if (column >= row.size()) return;
            const Json& cell = row[column];
            if constexpr (std::is_same_v<Cell, double>) {
                if (!readGain(cell, point.*member)) {
                    throw WrongType{fmt::format("[{}]", column), fmt::format("a number or \"{}\"", silenceText),
                                    foundType(cell)};
                }
            } else if (!read(cell, point.*member)) {
                throw WrongType{fmt::format("[{}]", column), neededType<Cell>(), foundType(cell)};
            }
            ++column;
        });
        return column >= columns<Point>.required ? std::optional(point) : std::nullopt;
    }

    /// Whether the key is there; a value of another type than its member's is a `WrongType`.
    template <typename T>
    static bool readKey(const Json& object, const char* name, T& target) {
        const auto found = object.find(name);
        if (found == object.end()) return false;
        within(std::string(".") + name, *found, target);
        return true;
    }

    template <StoredAsObject Record>
    static bool read(const Json& json, Record& record) {
        if (!json.is_object()) return false;
        forEach(keys<Record>, [&]<typename K>(const K& key) {
            // The member is reached only for a key that is there, which leaves a record's extras unmade without one.
            const auto found = json.find(key.name);
            if (found == json.end()) return;
            if constexpr (K::when == asGain) {
                if (double dB = 0; readGain(*found, dB)) {
                    key.toChange(record) = dB;
                } else {
                    throw WrongType{std::string(".") + key.name, fmt::format("a number or \"{}\"", silenceText),
                                    foundType(*found)};
                }
            } else {
                within(std::string(".") + key.name, *found, key.toChange(record));
            }
        });
        return true;
    }

    static bool read(const Json& json, ZelSurroundPan& panner) {
        if (!json.is_object()) return false;
        readKey(json, "isStereo", panner.isStereo);
        forEachSurroundLane([&](const char* name, auto& lane) { readKey(json, name, lane); }, panner);
        return true;
    }

    /// A meter's number that no 64-bit whole number holds is also kept as the file gives it, for its refusal to quote.
    static bool read(const Json& json, ZelMeterPoint& meter) {
        if (!read<ZelMeterPoint>(json, meter)) return false;
        const auto asRead = [&](const char* key) -> std::optional<std::string> {
            const auto found = json.find(key);
            if (found == json.end()) return std::nullopt;
            const bool isHeld = found->is_number_float()      ? checkedTruncate(found->get<double>()).has_value()
                                : found->is_number_unsigned() ? fits<int64_t>(found->get<uint64_t>())
                                                              : true;
            return isHeld ? std::nullopt : std::optional(found->dump());
        };
        meter.numAsRead = asRead("num");
        meter.denomAsRead = asRead("denom");
        return true;
    }

    /// A rate needs both its numbers, and they must be divisible; one without them is left out.
    static bool read(const Json& json, std::optional<ZelFrameRate>& optional) {
        ZelFrameRate rate;
        if (!read(json, rate)) return false;
        if (json.contains("num") && json.contains("den") && rate.isValid()) optional = rate;
        return true;
    }

    /// A section needs both its numbers, and something to repeat; a clip without one loops its whole file.
    static bool read(const Json& json, HeapOptional<ZelLoopSection>& optional) {
        ZelLoopSection section;
        if (!read(json, section)) return false;
        const bool repeats =
            json.contains("start") && json.contains("length") && section.start >= 0 && section.length > 0;
        if (repeats) optional = section;
        return true;
    }
};

/// "an object" for "object": what JSON calls a value's type, as a phrase.
std::string article(const std::string& typeName) {
    return (std::string_view("aeiou").find(typeName.front()) == std::string_view::npos ? "a " : "an ") + typeName;
}

void checkEnvelope(const Json& envelope) {
    double version = 0;
    const auto found = envelope.find("zel");
    if (found == envelope.end() || !Decoder::read(*found, version) || version != std::trunc(version)) {
        throw ZelError("Not an .zel file (missing envelope)");
    }
    if (version != formatVersion) {
        throw ZelError(fmt::format("Unsupported .zel version {:.0f} (this build reads {})", version, formatVersion));
    }
}

/// Reads the session's tracks, pool files and markers as the document is parsed, each as it closes, and drops it from
/// the document, so that the document is never held whole beside what is read from it; so too the clips of each
/// track, which its track takes in front of any left in the document. From the first element of a list that does not
/// read as one of its kind on, the elements stay in the document, to be read, and refused, in their turn; a track that
/// does not read keeps none of the clips that were read of it.
class ListsAsParsed {
public:
    /// `trackClips` holds the clips of the track being parsed.
    ListsAsParsed(std::vector<ZelTrack>& tracks, std::vector<ZelPoolFile>& poolFiles, std::vector<ZelMarker>& markers,
                  std::vector<ZelNestedClip>& trackClips, size_t& clipsOfUnreadTrack, TrackLimit& limit,
                  void (*releaseFreedMemory)())
        : releaseFreedMemory_(releaseFreedMemory),
          tracks_{.elements = tracks, .most = limit.most, .beyond = &limit.beyond},
          poolFiles_{poolFiles},
          markers_{markers},
          clips_{trackClips, false, false},
          clipsOfUnreadTrack_(clipsOfUnreadTrack) {}

    bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
        using Event = Json::parse_event_t;
        if (event == Event::key && depth < std::ssize(keys_)) {
            keys_.at(depth) = parsed.get<std::string>();
        } else if (inList_ == List::tracks && depth >= elementDepth && depth <= clipDepth) {
            return takeTrack(depth, event, parsed);
        } else if (depth == listDepth && (event == Event::array_start || event == Event::array_end)) {
            const bool inSession = event == Event::array_start && keys_[1] == "session";
            inList_ = !inSession                ? List::none
                      : keys_[2] == "tracks"    ? List::tracks
                      : keys_[2] == "poolFiles" ? List::poolFiles
                      : keys_[2] == "markers"   ? List::markers
                                                : List::none;
        } else if (depth == elementDepth && isElementEnd(event)) {
            if (inList_ == List::tracks) return !read(tracks_, event, parsed);
            if (inList_ == List::poolFiles) return !read(poolFiles_, event, parsed);
            if (inList_ == List::markers) return !read(markers_, event, parsed);
        }
        return true;
    }

private:
    static constexpr int listDepth = 2;
    static constexpr int elementDepth = 3;
    static constexpr int trackKeyDepth = 4;
    static constexpr int clipDepth = 5;

    enum class List { none, tracks, poolFiles, markers };

    template <typename T>
    struct Read {
        std::vector<T>& elements;
        bool stopped = false;
        /// A list of the session grows by `grownCapacity`; the clips of a track, of which there are many lists, as a
        /// list does by itself until it is as long as `grownCapacity` starts, so that a track of one clip holds no
        /// room for more.
        bool growsByEight = true;
        /// Beyond this many, elements that read are counted in `beyond` and let go, and those read before with them.
        size_t most = SIZE_MAX;
        size_t* beyond = nullptr;
    };

    /// Room for more elements than were read: eight times as many while that is a small block, else twice as many.
    /// The system gives a block its memory only where it is filled, so the room left over costs none, but each block
    /// that a list outgrows is held by the heap after it; growing by eight leaves a seventh of the list behind, rather
    /// than all of it.
    static constexpr size_t firstCapacity = 64;

    template <typename T>
    static size_t grownCapacity(const std::vector<T>& elements) {
        constexpr size_t smallBlock = size_t{64} << 20;
        const size_t factor = elements.capacity() * sizeof(T) < smallBlock ? 8 : 2;
        return std::max(firstCapacity, elements.capacity() * factor);
    }

    /// Where an element of the list closes, whatever it is.
    static bool isElementEnd(Json::parse_event_t event) {
        using Event = Json::parse_event_t;
        return event == Event::object_end || event == Event::array_end || event == Event::value;
    }

    /// A list that outgrows a block at least this large has the block's pages given back at once: the heap would keep
    /// them, and the list of a session's many tracks would be held twice over.
    static constexpr size_t releasedBlock = size_t{4} << 20;

    /// Whether the element was read, and is to be dropped.
    template <typename T>
    bool read(Read<T>& list, Json::parse_event_t event, Json& parsed) {
        if (list.stopped) return false;
        T element;
        try {
            list.stopped = event != Json::parse_event_t::object_end || !Decoder::read(parsed, element);
        } catch (const WrongType&) {
            list.stopped = true;
        }
        if (list.stopped) return false;
        if (list.beyond && (*list.beyond > 0 || list.elements.size() >= list.most)) {
            if (++*list.beyond == 1) list.elements = {};
            return true;
        }
        if (list.elements.size() == list.elements.capacity() &&
            (list.growsByEight || list.elements.size() >= firstCapacity)) {
            const size_t outgrown = list.elements.capacity() * sizeof(T);
            list.elements.reserve(grownCapacity(list.elements));
            if (outgrown >= releasedBlock && releaseFreedMemory_) releaseFreedMemory_();
        }
        list.elements.push_back(std::move(element));
        return true;
    }

    /// A track's own events, and those of its clips.
    bool takeTrack(int depth, Json::parse_event_t event, Json& parsed) {
        using Event = Json::parse_event_t;
        if (depth == elementDepth && (event == Event::object_start || event == Event::array_start)) {
            keys_[trackKeyDepth].clear();
            clips_.elements.clear();
            clips_.stopped = tracks_.stopped || event != Event::object_start;
        } else if (depth == trackKeyDepth && (event == Event::array_start || event == Event::array_end)) {
            inClips_ = event == Event::array_start && keys_[trackKeyDepth] == "clips";
        } else if (depth == clipDepth && inClips_ && isElementEnd(event)) {
            return !read(clips_, event, parsed);
        } else if (depth == elementDepth && isElementEnd(event)) {
            if (!read(tracks_, event, parsed)) {
                if (tracks_.stopped && clipsOfUnreadTrack_ == 0) clipsOfUnreadTrack_ = clips_.elements.size();
                return true;
            }
            std::vector<ZelNestedClip>& clips = clips_.elements;
            if (*tracks_.beyond > 0) {
                clips = {};
                return false;
            }
            std::vector<ZelNestedClip>& unread = tracks_.elements.back().clips;
            clips.insert(clips.end(), std::make_move_iterator(unread.begin()), std::make_move_iterator(unread.end()));
            unread = std::move(clips);
            clips = {};
            return false;
        }
        return true;
    }

    void (*releaseFreedMemory_)();
    Read<ZelTrack> tracks_;
    Read<ZelPoolFile> poolFiles_;
    Read<ZelMarker> markers_;
    Read<ZelNestedClip> clips_;
    bool inClips_ = false;
    size_t& clipsOfUnreadTrack_;  ///< Of the first track that did not read, the clips that were read.
    std::array<std::string, clipDepth> keys_;
    List inList_ = List::none;
};

/// The elements of the session's list under `key`: those read as the document was parsed, and behind them those that
/// were not, which are all that the document's list still holds, and which it reads from there, taking the list out
/// of the document. `letGo` were read in front of them and not kept.
template <typename T>
std::vector<T> readList(Json& envelope, const char* key, std::vector<T>& parsed, size_t letGo = 0) {
    std::vector<T> read = std::move(parsed);
    const auto session = envelope.find("session");
    if (session == envelope.end() || !session->is_object() || !session->contains(key)) return read;
    const Json& list = session->at(key);
    const std::string path = fmt::format(".session.{}", key);
    if (!list.is_array()) {
        std::vector<T> none;
        Decoder::within(path, list, none);
    }
    const size_t readAsParsed = read.size() + letGo;
    for (size_t index = 0; index < list.size(); ++index) {
        try {
            Decoder::within(fmt::format("[{}]", readAsParsed + index), list[index], read.emplace_back());
        } catch (WrongType& wrong) {
            wrong.path.insert(0, path);
            throw;
        }
    }
    session->erase(key);
    return read;
}

/// A path into the list that `prefix` opens, such as ".session.markers[", with its index moved on by `by`.
void shiftIndex(std::string& path, std::string_view prefix, size_t by) {
    if (by == 0 || !path.starts_with(prefix)) return;
    const size_t end = path.find(']', prefix.size());
    const auto index = parseInteger(std::string_view(path).substr(prefix.size(), end - prefix.size()));
    if (index) path.replace(prefix.size(), end - prefix.size(), std::to_string(static_cast<size_t>(*index) + by));
}

template <typename Text>
Document decodeText(const Text& text, TrackLimit* limit = nullptr, void (*releaseFreedMemory)() = nullptr) {
    std::vector<ZelTrack> tracks;
    std::vector<ZelPoolFile> poolFiles;
    std::vector<ZelMarker> markers;
    std::vector<ZelNestedClip> trackClips;
    size_t clipsOfUnreadTrack = 0;
    TrackLimit none;
    TrackLimit& tracksKept = limit ? *limit : none;
    const TextBlocks texts;
    Json envelope = parseJson(text, ListsAsParsed(tracks, poolFiles, markers, trackClips, clipsOfUnreadTrack,
                                                  tracksKept, releaseFreedMemory));
    checkEnvelope(envelope);
    Document document;
    try {
        std::vector<ZelTrack> readTracks;
        const size_t letGo = tracksKept.beyond > 0 ? tracksKept.most + tracksKept.beyond : 0;
        // The first track that did not read as the document was parsed lacks the clips that were read of it.
        const std::string unreadClips = fmt::format(".session.tracks[{}].clips[", tracks.size() + letGo);
        try {
            readTracks = readList(envelope, "tracks", tracks, letGo);
        } catch (WrongType& wrong) {
            shiftIndex(wrong.path, unreadClips, clipsOfUnreadTrack);
            throw;
        }
        std::vector<ZelPoolFile> readPoolFiles = readList(envelope, "poolFiles", poolFiles);
        // The markers that were not read as the document was parsed are read in the session's turn, which comes
        // after keys that a file may get wrong as well; those read are put in front of them.
        try {
            if (!Decoder::readKey(envelope, "session", document.session)) {
                throw WrongType{".session", neededType<ZelSession>(), "missing"};
            }
        } catch (WrongType& wrong) {
            shiftIndex(wrong.path, ".session.markers[", markers.size());
            throw;
        }
        std::vector<ZelMarker>& unread = document.session.markers;
        markers.insert(markers.end(), std::make_move_iterator(unread.begin()), std::make_move_iterator(unread.end()));
        unread = std::move(markers);
        document.session.poolFiles = std::move(readPoolFiles);
        document.session.tracks = std::move(readTracks);
        Decoder::readKey(envelope, "audioDir", document.audioDir);
    } catch (const WrongType& wrong) {
        const size_t name = wrong.path.rfind('.') + 1;
        const std::string key = wrong.path.substr(name, wrong.path.find('[', name) - name);
        const std::string found = wrong.found == "missing" ? "and it is missing" : "not " + article(wrong.found);
        throw ZelError(fmt::format("The .zel file's key \"{}\" at {} must be {}, {}", key, wrong.path.substr(1),
                                   wrong.needed, found));
    }
    return document;
}

}  // namespace

Document decode(std::string_view text) { return decodeText(text); }

Document decode(const JsonPieces& pieces, TrackLimit* limit, void (*releaseFreedMemory)()) {
    return decodeText(pieces, limit, releaseFreedMemory);
}

}  // namespace quorvel::ZelSerialization
