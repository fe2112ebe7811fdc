/*
 * Turns a session into the JSON text of a .zel file. `encode` builds the whole tree in memory and
 * prints it last, so a number that can't be written throws before there is any text. The tree
 * grows by recursion: the type of a member picks the overload of `value`, and for a record the
 * tables in layout.hpp decide whether it becomes an object or an array and which keys are left
 * out.
 */
#include <cmath>

#include "model/zel/layout.hpp"
#include "model/zel/zel_serialization.hpp"
#include "support/base64.hpp"
#include "support/json.hpp"

namespace quorvel::ZelSerialization {
namespace {

using namespace zel;

/// A class, so that the overloads can call each other in any order.
struct Encoder {
    static Json value(bool flag) { return flag; }
    static Json value(int64_t integer) { return integer; }
    static Json value(const std::string& text) { return text; }
    static Json value(const SharedText& text) { return text.view(); }
    static Json value(InternedText text) { return text.str(); }
    static Json value(OptionalInternedText present) { return *present; }
    static Json value(const std::map<std::string, std::string>& texts) { return texts; }
    static Json value(const Bytes& data) { return encodeBase64(data); }
    static Json value(const ZelTrackKind& kind) { return kind.rawText(); }
    static Json value(ZelFadeCurve curve) { return rawText(curve); }
    static Json value(RGB color) { return Json::array({color.r, color.g, color.b}); }

    static Json value(double number) {
        if (!std::isfinite(number))
            throw ZelError("Session contains a non-finite number the .zel encoding can't carry");
        return number;
    }

    // NaN and +infinity become the same text as silence, so nothing throws here: -6.0 stays a
    // number, -infinity becomes "-inf".
    static Json gain(double dB) { return std::isfinite(dB) ? Json(dB) : Json(silenceText); }

    template <typename T>
    static Json value(const std::optional<T>& present) {
        // Needs a value to be there. The object overload passes over an absent member beforehand,
        // as long as its default is absent too.
        return value(*present);
    }

    template <typename T>
    static Json value(const HeapOptional<T>& present) {
        return value(*present);
    }

    template <typename T>
    static Json value(const std::vector<T>& list) {
        Json::array_t array;
        array.reserve(list.size());
        for (const T& element : list) array.push_back(value(element));
        return array;
    }

    template <typename T>
    static Json value(const HeapList<T>& list) {
        return value(list.vector());
    }

    template <StoredAsArray Point>
    static Json value(const Point& point) {
        Json::array_t array;
        forEach(columns<Point>.members, [&](auto member) {
            const auto cell = point.*member;
            // Counts the cells written so far, so a 0 among the required ones stays: with
            // `required` at 2, [0, 0] keeps both and only a third 0 is dropped.
            if (array.size() >= columns<Point>.required && !cell) return;
            // A bool is integral as well, so such a cell is written as 0 or 1.
            if constexpr (std::is_integral_v<decltype(cell)>) {
                array.emplace_back(int64_t{cell});
            } else {
                array.push_back(std::is_same_v<Point, VolumePoint> ? gain(cell) : value(cell));
            }
        });
        return array;
    }

    template <StoredAsObject Record>
    static Json value(const Record& record) {
        // Built once for each record type. Comparing with it needs `==` on the type of every
        // member whose key is not `always`.
        static const Record defaults;
        Json::object_t object;
        forEach(keys<Record>, [&]<typename K>(const K& key) {
            const auto& member = key.of(record);
            if (K::when != always && member == key.of(defaults)) return;
            if constexpr (K::when == asGain) {
                object.emplace(key.name, gain(*member));
            } else if constexpr (K::when == unlessEmpty) {
                if (!member->empty()) object.emplace(key.name, value(member));
            } else {
                object.emplace(key.name, value(member));
            }
        });
        return object;
    }

    // Has its own overload because its lanes come from `forEachSurroundLane` and not from a key
    // table.
    static Json value(const ZelSurroundPan& panner) {
        Json::object_t object;
        if (panner.isStereo) object.emplace("isStereo", true);
        const auto addLane = [&](const char* name, const auto& lane) {
            if (lane) object.emplace(name, value(lane));
        };
        forEachSurroundLane(addLane, panner);
        return object;
    }
};

}  // namespace

std::string encode(const ZelSession& session, const std::optional<std::string>& audioDir) {
    Json envelope{{"zel", formatVersion}};
    envelope["session"] = Encoder::value(session);
    if (audioDir) envelope["audioDir"] = *audioDir;
    return prettyJson(envelope) + "\n";
}

}  // namespace quorvel::ZelSerialization
