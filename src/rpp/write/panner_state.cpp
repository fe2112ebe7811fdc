/*
 * Builds the saved state of a ReaSurroundPan as base64 lines, from a speaker layout and one or two
 * inputs. The binary form has three sections: a header, the state itself and a fixed closing. The
 * state is built before the header, which carries its size, and both take the same layout because
 * each stores the number of speakers. Every section is encoded on its own and then cut into lines.
 */
#include "rpp/write/panner_state.hpp"

#include "support/base64.hpp"

namespace quorvel::rpp::write {
namespace {

// A multiple of four, so that each full line holds whole base64 groups: 128 characters stand for
// 96 bytes.
constexpr size_t lineLength = 128;
constexpr uint32_t pluginMagic = 0xFEED5EEE;
constexpr uint32_t inputPins = 2;
constexpr uint8_t closingSection[] = {0x00, 0x00, 0x10, 0x00, 0x00, 0x00};

// In the layouts below, x runs from -1 at the left to 1 at the right, y from -1 at the rear to 1
// at the front, and z is 1 for the height speakers.
struct Speaker {
    std::string_view name;
    double x, y, z;
    uint32_t flag = 0;
};

// The speakers are written in the order listed, and their count also sets the number of output
// pins in the header.
struct Layout {
    uint32_t code;
    std::vector<Speaker> speakers;
};

struct Input {
    std::string_view name;
    double position;
    uint32_t flag;
    uint32_t color;
};

constexpr Speaker leftFront{"left front", -1, 1, 0};
constexpr Speaker rightFront{"right front", 1, 1, 0};
constexpr Speaker center{"center front", 0, 1, 0};
constexpr Speaker lfe{"LFE", 0, 0, 0, 4};
constexpr Speaker leftSurround{"left surround", -1, -1, 0};
constexpr Speaker rightSurround{"right surround", 1, -1, 0};
constexpr Speaker leftRear{"left rear", -1, -1, 0};
constexpr Speaker rightRear{"right rear", 1, -1, 0};
constexpr Speaker leftSide{"left side", -1, 0, 0};
constexpr Speaker rightSide{"right side", 1, 0, 0};
constexpr Speaker leftHeight{"left side height", -1, 0, 1};
constexpr Speaker rightHeight{"right side height", 1, 0, 1};

Layout layoutFor(std::string_view format) {
    // The order is part of the layout: the rear pair comes before the side pair here, but after it
    // in 7.1.2.
    if (format == "7.1") return {19, {leftFront, rightFront, center, lfe, leftRear, rightRear, leftSide, rightSide}};
    if (format == "7.1.2") {
        return {
            7, {leftFront, rightFront, center, lfe, leftSide, rightSide, leftRear, rightRear, leftHeight, rightHeight}};
    }
    return {5, {leftFront, rightFront, center, lfe, leftSurround, rightSurround}};
}

std::vector<Input> inputsFor(bool monoInput) {
    constexpr uint32_t white = 0xFFF0F0F0;
    constexpr uint32_t red = 0xFFFF2020;
    if (monoInput) return {{"channel 1", 0, 0, white}};
    return {{"channel 1", -1, 0, white}, {"channel 2", 1, 8, red}};
}

// Callers name T because it sets the width of each value: {1, 1} takes 16 bytes as double but 8 as
// uint32_t.
template <typename T>
void appendEach(Bytes& out, std::initializer_list<T> values) {
    for (const T value : values) appendLE<T>(out, value);
}

// The cast lets a size stand in a braced list of uint32_t, where an implicit narrowing from size_t
// would not compile.
uint32_t sizeOf(const auto& list) { return static_cast<uint32_t>(list.size()); }

Bytes stateSection(const Layout& layout, const std::vector<Input>& inputs) {
    Bytes out;
    appendEach<uint32_t>(out, {4, 0, layout.code, 0, 0, 0, 1, 2});
    appendEach<double>(out, {1, 1});
    // Both counts come ahead of the two lists, which follow in the same order, inputs first.
    appendEach<uint32_t>(out, {sizeOf(inputs), sizeOf(layout.speakers)});
    for (const Input& input : inputs) {
        appendEach<double>(out, {1, 0, input.position, 1, 0, 0, 0});
        // A name follows its length in bytes, which is 9 for "channel 1".
        appendEach<uint32_t>(out, {input.flag, sizeOf(input.name)});
        append(out, input.name);
        appendLE<uint32_t>(out, input.color);
    }
    for (const Speaker& speaker : layout.speakers) {
        appendEach<double>(out, {1, speaker.x, speaker.y, speaker.z, 1});
        appendEach<uint32_t>(out, {speaker.flag, sizeOf(speaker.name)});
        append(out, speaker.name);
    }
    appendLE<double>(out, -3);
    return out;
}

// Writes the count and then a 64-bit mask for each pin with only the bit of its own number set, so
// two pins give the masks 1 and 2. The shift limits the count to 64.
void appendPins(Bytes& out, uint32_t count) {
    appendLE<uint32_t>(out, count);
    for (uint32_t pin = 0; pin < count; ++pin) appendLE<uint64_t>(out, uint64_t{1} << pin);
}

Bytes headerSection(const Layout& layout, const Bytes& state) {
    Bytes out = toBytes("2rsr");
    appendLE<uint32_t>(out, pluginMagic);
    // The header has two input pins even for a mono input, where the state lists a single input.
    appendPins(out, inputPins);
    appendPins(out, sizeOf(layout.speakers));
    appendEach<uint32_t>(out, {sizeOf(state), 1, 0x00100000});
    return out;
}

}  // namespace

std::vector<std::string> surroundPannerState(std::string_view format, bool monoInput) {
    const Layout layout = layoutFor(format);
    const Bytes state = stateSection(layout, inputsFor(monoInput));
    std::vector<std::string> lines;
    for (const std::string& text :
         {encodeBase64(headerSection(layout, state)), encodeBase64(state), encodeBase64(closingSection)}) {
        // Each section starts on a new line, so its last line may be short: 300 characters become
        // lines of 128, 128 and 44.
        for (size_t at = 0; at < text.size(); at += lineLength) lines.push_back(text.substr(at, lineLength));
    }
    return lines;
}

}  // namespace quorvel::rpp::write
