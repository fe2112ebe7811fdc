/*
 * Checks the support helpers at their edges: bounds and overflow in byte and number handling,
 * decoding and parsing, names and paths, text and list holders that live on the heap, work on
 * several threads, and the capture of logs. Expected values are mostly written out by hand, while
 * the JSON and number tests also take the standard or parsing library as their yardstick. The
 * tests on sharing compare addresses, since equal contents alone would not show that no copy was
 * made. Most tests build their own data, but some touch state of the whole process, such as the
 * interned texts, the running threads and the flag about leaving models to exit.
 */
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <unistd.h>

#include "support/base64.hpp"
#include "support/error.hpp"
#include "support/heap_list.hpp"
#include "support/heap_optional.hpp"
#include "support/inflate.hpp"
#include "support/interned_text.hpp"
#include "support/json.hpp"
#include "support/left_to_exit.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"
#include "support/shared_text.hpp"
#include "support/text.hpp"
#include "support/unique_names.hpp"
#include "support/utf8.hpp"

namespace quorvel {
namespace {

TEST(Bytes, NothingIsReadOrWrittenPastTheEnd) {
    Bytes data{1, 2, 3, 4, 5};
    // Lowest byte first, so bytes 1 to 5 become 0x0504030201. The big-endian read below takes
    // bytes 3, 4 and 5, and ends exactly where the data does.
    EXPECT_EQ(readLE<Uint40>(data, 0), 0x0504030201);
    EXPECT_EQ(readBE<Uint24>(data, 2), 0x030405);
    // Offset 2 leaves three bytes for a read of four, and 6 starts past the end. SIZE_MAX catches
    // a bounds check that adds: SIZE_MAX + 4 wraps round to 3, which would seem to lie inside the
    // data.
    for (const size_t offset : {size_t{2}, size_t{6}, SIZE_MAX}) {
        EXPECT_FALSE(readLE<uint32_t>(data, offset));
        EXPECT_THROW(writeLE<uint32_t>(data, offset, 0), Error);
    }
    // Here offset plus length wraps to 0, so a check on the sum would let the slice through.
    EXPECT_FALSE(slice(data, 1, SIZE_MAX));
    // The largest 24-bit value is 16777215, and 1 << 24 is one more.
    EXPECT_THROW(narrow<Uint24>(1 << 24, "length"), Error);
}

TEST(Base64, RoundTripsAndRefusesOtherText) {
    // Covers no input, both lengths of padding, a full group of three bytes, and the two
    // characters of the alphabet that are neither letters nor digits.
    for (const char* text : {"", "Zg==", "Zm8=", "Zm9v", "+/+/"}) EXPECT_EQ(encodeBase64(*decodeBase64(text)), text);
    // In order: padding left out, a lone character that holds too few bits for a byte, a trailing
    // line break, and padding in the middle of a group.
    for (const char* text : {"Zg", "Z===", "Zm9\n", "Z=g="}) EXPECT_FALSE(decodeBase64(text)) << text;
}

TEST(Inflate, SaysWhyItsOutputEnds) {
    const Bytes stream = *bytesFromHex("4b 4c 84 01 00");  // ten times "a"
    EXPECT_EQ(asText(inflateBytes(stream, DeflateFraming::raw, 10).bytes), "aaaaaaaaaa");
    // Output that fills the limit exactly is still complete. Only when the stream has more to
    // give, as with the limit of 9 below, is the limit the reason for the end; input cut off after
    // three bytes counts as damaged instead.
    EXPECT_EQ(inflateBytes(stream, DeflateFraming::raw, 10).end, Inflated::End::complete);
    EXPECT_EQ(inflateBytes(stream, DeflateFraming::raw, 9).end, Inflated::End::limitReached);
    EXPECT_EQ(inflateBytes(ByteView(stream).first(3), DeflateFraming::raw, 10).end, Inflated::End::damaged);
}

TEST(Json, DropsWhatTheCallbackDropsAsTheLibrarysOwnParserDoes) {
    using Event = Json::parse_event_t;
    // Objects that hold "drop", lists of three and keys named "k" are dropped, wherever they lie.
    const Json::parser_callback_t take = [](int, Event event, Json& parsed) {
        // Returning false drops the value. At a key event `parsed` holds the key's name, and at
        // the end of an object or list it holds what has been kept of it so far.
        if (event == Event::key) return parsed != "k";
        if (event == Event::object_end) return !parsed.contains("drop");
        // The size is taken after dropped elements have gone: `[1, {"drop": 2}, 3]` has two
        // elements left when it ends, so it stays.
        return event != Event::array_end || parsed.size() != 3;
    };
    // These texts put dropped values first, in the middle and last in their parents, under
    // repeated keys, inside other dropped values, and at the very top, where nothing is left to
    // hold the result.
    const std::string texts[] = {
        R"([{"a": 1}, {"drop": 1}, {"b": [1, {"drop": 2}, 3]}, {"drop": 3}, 4])",
        R"({"k": {"x": [1, 2]}, "l": [[1, 2, 3], [1, 2]], "m": {"drop": {"k": 1}}, "n": {"o": {"drop": 0}}})",
        R"({"a": {"drop": 1}, "a": 2, "b": 2, "b": {"drop": 1}})",
        R"({"drop": 1})",
        R"([[1, 2, 3], {"k": [{"drop": 1}]}])",
    };
    for (const std::string& text : texts) {
        // The library's parser supplies the expected value, so a change to the callback or the
        // texts needs no new results written by hand.
        EXPECT_EQ(parseJson(text, take), Json::parse(text, take)) << text;
        const std::string_view whole = text;
        bool given = false;
        // The second form reads its input in pieces from a function. `exchange` makes the first
        // call give the whole text and later calls an empty piece, which marks the end.
        EXPECT_EQ(parseJson([&] { return std::exchange(given, true) ? std::string_view() : whole; }, take),
                  Json::parse(text, take))
            << text;
    }
}

TEST(Numbers, TextsAreFixedFromATenThousandthUp) {
    // Both ends of the fixed range are here: 0.0001 is written out but 0.00001 takes an exponent,
    // and 100000 is fixed where 1e16 is not. A whole number gains ".0".
    const std::pair<double, const char*> cases[] = {{0.0001, "0.0001"},   {0.00001, "1e-05"}, {-12.25, "-12.25"},
                                                    {100000, "100000.0"}, {1e16, "1e+16"},    {-HUGE_VAL, "-inf"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(realText(value), text);
        EXPECT_EQ(parseReal(text), value);
    }
    // A number too large for a double reads as infinity and is not refused, whereas an integer one
    // past INT64_MAX, as below, is.
    EXPECT_EQ(parseReal("1e999"), HUGE_VAL);
    EXPECT_FALSE(parseReal("1,5"));
    EXPECT_FALSE(parseInteger("9223372036854775808"));
}

TEST(Numbers, FixedTextsAreTheShortestThatReadBack) {
    // Without a precision, `to_chars` gives the fewest digits that read back as the same double.
    // It writes whole numbers without a point, so ".0" is added to match `realText`.
    const auto shortest = [](double value) {
        char buffer[32];
        std::string text(buffer, std::to_chars(buffer, std::end(buffer), value, std::chars_format::fixed).ptr);
        return contains(text, ".") ? text : text + ".0";
    };
    // Times and gains of few places, their neighbours, and values of all places, on both sides of zero.
    std::vector<double> values;
    // The fixed seed yields the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(24);
    for (int i = 0; i < 20000; ++i) {
        const auto places = static_cast<int>(random() % 12);
        const double value = static_cast<double>(random() % 2'000'000'000'000) / std::pow(10.0, places);
        // Neighbours of a short decimal usually need 16 or 17 digits, where shortcuts for few
        // places go wrong. Five values with both signs over 20000 rounds make 200000 in all.
        for (const double each : {value, std::nextafter(value, 0.0), std::nextafter(value, HUGE_VAL),
                                  static_cast<double>(random() % 100'000'000) / 48000, value * 1e-6}) {
            values.push_back(each);
            values.push_back(-each);
        }
    }
    for (const double value : {0.0001, 0.30000000000000004, 999999.9999999999, 1e6 - 0.5, 0x1p-13, 524287.5}) {
        values.push_back(value);
    }
    for (const double value : values) {
        const double magnitude = std::abs(value);
        // Outside this range `realText` may use an exponent, which the fixed yardstick never does.
        // The range also keeps texts within the buffer: at most a sign, "0.000" and 17 digits.
        if (magnitude < 1e-4 || magnitude >= 1e16) continue;
        // An assertion that stops at the first mismatch, as one error could otherwise print many
        // thousands of lines. The hexadecimal form shows the exact double.
        ASSERT_EQ(realText(value), shortest(value)) << fmt::format("{:a}", value);
    }
}

TEST(Numbers, RealsBecomeIntegersWithoutOverflow) {
    EXPECT_EQ(checkedRound(-2.5), -3);
    // Rounding agrees with the library's, halves away from zero, at every edge of a double's fraction.
    for (const double value :
         {0.5, -0.5, 0.49999999999999994, -0.49999999999999994, 1.5, 2.5, -1.5, 1e6 - 0.5, 0x1p52 - 0.5, 0x1p52 + 1,
          0x1p53 + 2, -0x1p62, 0x1p63 - 1024, -0x1p63, 1e-300, -0.0, 4503599627370495.5, 123456789.49999999}) {
        EXPECT_EQ(checkedRound(value), checkedTruncate(std::round(value))) << fmt::format("{:a}", value);
    }
    EXPECT_FALSE(checkedRound(NAN));
    EXPECT_FALSE(checkedRound(-INFINITY));
    // 0x1p63 is INT64_MAX + 1, while -0x1p63 above is INT64_MIN itself and is accepted.
    EXPECT_FALSE(checkedRound(0x1p63));
    EXPECT_EQ(saturatingTruncate(-1e300), INT64_MIN);
    EXPECT_EQ(saturatingRound(NAN), 0);
    // The true result, 2 to the power 63, is one too large, so it stops at INT64_MAX.
    EXPECT_EQ(saturatingSubtract(0, INT64_MIN), INT64_MAX);
}

TEST(Text, OnlyStrictUTF8IsValidAndNoCharacterIsCut) {
    // In order: a slash in an overlong form, a surrogate, a code point past U+10FFFF, and a
    // sequence that lacks its last byte.
    for (const char* text : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xE2\x82"})
        EXPECT_FALSE(isValidUTF8(text));
    // The "é" takes two bytes, so a cut at two would split it; the whole character goes instead.
    EXPECT_EQ(truncatedUTF8("aé", 2), "a");
    EXPECT_EQ(lowercased(composed("E\u0301T")), "ét");
    // A carriage return with its line feed becomes one space, not two.
    EXPECT_EQ(onOneLine("a\r\nb\u2028c\n"), "a b c ");
    // The degree sign starts with the same byte as U+0085, and the dash shares two bytes with
    // U+2028, so whole characters must be matched. Of the two spaces at the end, one was there and
    // the other replaces U+0085.
    EXPECT_EQ(onOneLine("5\u00B0 \u2014 \u0085"), "5\u00B0 \u2014  ");
}

TEST(Paths, NamesFromSessionsStayInsideTheirFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"../x.wav", "x.wav"}, {"/etc/x", "x"}, {"a/..", "_"}, {"", "_"}};
    for (const auto& [name, safe] : cases) EXPECT_EQ(safeFileName(name), safe);
    // The first ".." has nothing above the root to leave, "b" is undone by the later "..", and the
    // empty and "." parts vanish, which leaves "/a/c".
    EXPECT_EQ(standardizedPath("/../a//b/./../c/"), "/a/c");
    EXPECT_EQ(fileStem("/a.b/c.L.wav"), "c.L");
    EXPECT_EQ(pathExtension("/a.b/.hidden"), "");
}

TEST(Paths, AStandardPathStaysAsItIsAndAnyOtherLosesItsEmptyDotAndParentComponents) {
    // A relative path keeps the parents it cannot resolve: in "a/../.." the first ".." cancels "a"
    // and the second stays. "..b" is an ordinary name despite its dots.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},      {"/", "/"},     {"a", "a"},  {"/a/b", "/a/b"}, {"/a/..b", "/a/..b"},
        {"a/", "a"},   {"/a/.", "/a"}, {".", "."},  {"..", ".."},     {"a/../..", ".."},
        {"//a", "/a"}, {"./a", "a"},   {"/..", "/"}};
    for (const auto& [path, standard] : cases) EXPECT_EQ(standardizedPath(path), standard) << path;
}

TEST(Paths, ATypedNameIsOneNameInsideItsFolder) {
    // The names are `std::string` so that the one with a zero byte can be given its length of 3;
    // as a C string it would end after "a". U+0085 shows that control characters beyond ASCII are
    // refused too, and are written out byte by byte.
    const std::pair<std::string, std::string> refused[] = {
        {"", "A folder name cannot be empty"},
        {"   ", "\"   \" is not a folder name: a folder name is more than spaces"},
        {"../evil",
         "\"../evil\" is not a folder name: a folder name is one name, without \"/\", and not \".\" or \"..\""},
        {"..", "\"..\" is not a folder name: a folder name is one name, without \"/\", and not \".\" or \"..\""},
        {".", "\".\" is not a folder name: a folder name is one name, without \"/\", and not \".\" or \"..\""},
        {"a/", "\"a/\" is not a folder name: a folder name is one name, without \"/\", and not \".\" or \"..\""},
        {"Reel\t1",
         "\"Reel\\t1\" is not a folder name: a folder name holds no control characters, such as tabs or line "
         "breaks"},
        {"Reel\n",
         "\"Reel\\n\" is not a folder name: a folder name holds no control characters, such as tabs or line "
         "breaks"},
        {std::string("a\0b", 3),
         "\"a\\x00b\" is not a folder name: a folder name holds no control characters, such "
         "as tabs or line breaks"},
        {"a\u0085",
         "\"a\\xc2\\x85\" is not a folder name: a folder name holds no control characters, such as tabs "
         "or line breaks"},
    };
    for (const auto& [name, problem] : refused) EXPECT_EQ(nameProblem(name, "folder"), problem) << name;
    for (const char* name : {" Reel 1 ", "..Reel", "Reel.v1", "Café", "a\\b"})
        EXPECT_EQ(nameProblem(name, "file"), std::nullopt) << name;
}

TEST(UniqueNames, SkipsNumbersThatAreTaken) {
    // Separator "_" with numbers from 2: the first claim takes the plain name, and the second
    // would be "a_2.wav" but for the reservation, so it moves on to 3.
    UniqueNames names("_", 2);
    names.reserve("a_2.wav");
    EXPECT_EQ(names.claim("a", ".wav"), "a.wav");
    EXPECT_EQ(names.claim("a", ".wav"), "a_3.wav");
}

TEST(UniqueNames, TellsLongNamesApartAsShortOnes) {
    UniqueNames names;
    const std::string longName(100'000, 'a');
    std::string otherLongName = longName;
    // The two names differ only in their last character, so a comparison or key that stops early
    // would take them for one.
    otherLongName.back() = 'b';
    EXPECT_TRUE(names.reserve(longName));
    EXPECT_FALSE(names.reserve(longName));
    EXPECT_TRUE(names.reserve(otherLongName));
    EXPECT_EQ(names.claim(longName), longName + ".1");
    EXPECT_EQ(names.claim(longName), longName + ".2");
    // The plain name is reserved, but with its extension it is another name and needs no number.
    EXPECT_EQ(names.claim(otherLongName, ".wav"), otherLongName + ".wav");
}

// The window runs on after each conversion, so what it leaves to exit is freed at once; a process that has said that it
// ends with its command keeps it, and its destructor never runs.
TEST(LeftToExit, IsFreedAtOnceUntilTheProcessSaysThatItEndsWithItsCommand) {
    struct Counted {
        explicit Counted(int* destroyed) : destroyed(destroyed) {}
        // The pointer moves with the value, so shells left behind by moves, including those made
        // when the vector below grows, are not counted as destroyed.
        Counted(Counted&& other) noexcept : destroyed(std::exchange(other.destroyed, nullptr)) {}
        Counted& operator=(Counted&&) = delete;
        ~Counted() {
            if (destroyed != nullptr) ++*destroyed;
        }
        int* destroyed;
    };
    int destroyed = 0;
    // Holds only while nothing in this process has called `leaveModelsToExit`; the call below is
    // not undone here.
    ASSERT_FALSE(leavesModelsToExit());
    leaveToExit(Counted(&destroyed));
    EXPECT_EQ(destroyed, 1);
    leaveModelsToExit();
    EXPECT_TRUE(leavesModelsToExit());
    leaveToExit(Counted(&destroyed));
    std::vector<Counted> many;
    many.emplace_back(&destroyed);
    many.emplace_back(&destroyed);
    leaveToExit(std::move(many));
    // Still 1: neither the single object nor the two in the vector had their destructors run.
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedText, PartsOfOneTextShareItAndLiveOnAfterIt) {
    static_assert(sizeof(SharedText) == 2 * sizeof(void*));
    std::weak_ptr<std::string> watched;
    std::vector<SharedText> parts;
    {
        const auto whole = std::make_shared<std::string>("Dialogue, Music, Effects");
        // A weak pointer watches the text without keeping it alive, so it can tell when the last
        // part has let go.
        watched = whole;
        const SharedText::Source source(whole, *whole);
        // Offsets and lengths of "Dialogue", "Music", "Effects" and an empty part. The part made
        // by `within` below becomes the fifth, equal to the second.
        for (const auto& [at, size] : {std::pair{0, 8}, {10, 5}, {17, 7}, {3, 0}}) {
            parts.push_back(source.part(std::string_view(*whole).substr(at, size)));
        }
        parts.push_back(SharedText::within(whole, std::string_view(*whole).substr(10, 5)));
        EXPECT_EQ(parts[1].data(), whole->data() + 10);  // a part is not a copy
    }
    // `whole` and `source` have gone with their block, so the parts alone keep the text.
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(parts[0], "Dialogue");
    EXPECT_EQ(parts[1], parts[4]);
    EXPECT_EQ(parts[2].view(), "Effects");
    EXPECT_TRUE(parts[3].empty());
    EXPECT_EQ(parts[3], SharedText());

    // Copies and moves, of parts and of texts of their own, keep what they hold; one moved from is empty.
    SharedText own = std::string("Foley");
    SharedText copy = own;
    SharedText moved = std::move(parts[0]);
    EXPECT_TRUE(parts[0].empty());  // NOLINT(bugprone-use-after-move,hicpp-invalid-access-moved)
    // After these two assignments the contents have changed places: `own` shares "Dialogue" with
    // the first text, and `moved` holds "Foley".
    own = moved;
    moved = std::move(copy);
    EXPECT_EQ(own, "Dialogue");
    EXPECT_EQ(moved, "Foley");
    EXPECT_LT(moved, std::string_view("Foley!"));
    // A hundred characters do not fit inside a `std::string` object itself, so they lie on the
    // heap and keep their address when the string is moved.
    std::string longName(100, 'x');
    const char* const characters = longName.data();
    const SharedText taken = std::move(longName);
    const SharedText takenCopy = taken;       // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(takenCopy.data(), characters);  // a long text is taken over, not copied
    EXPECT_EQ(takenCopy, std::string(100, 'x'));
    parts.clear();
    // `own` still shares the first text, so clearing the parts is not enough to free it.
    own = SharedText();
    EXPECT_TRUE(watched.expired());
}

TEST(HeapOptional, IsAValueThatReadsAndComparesAsAnOptional) {
    HeapOptional<std::vector<int>> list = std::vector{1, 2};
    HeapOptional<std::vector<int>> copy = list;
    // A copy has a list of its own, so this leaves `list` at two elements.
    copy->push_back(3);
    EXPECT_EQ(list, (std::vector{1, 2}));
    EXPECT_NE(list, copy);
    list = copy;
    EXPECT_EQ(list, copy);
    EXPECT_EQ(list, std::optional(std::vector{1, 2, 3}));

    // Empty braces empty it, as they do an optional, rather than giving it an empty list.
    list = {};
    EXPECT_FALSE(list.has_value());
    EXPECT_EQ(list, std::nullopt);
    EXPECT_EQ(list, std::optional<std::vector<int>>());
    // Holding no list differs from holding an empty one.
    EXPECT_NE(list, std::vector<int>());
    EXPECT_THROW((void)list.value(), std::bad_optional_access);
    EXPECT_EQ(list.value_or(std::vector{4}), std::vector{4});

    // The inner braces are the list and the outer ones the optional, so this gives it a value
    // where bare braces took it away.
    list = {{5, 6}};
    EXPECT_EQ(list.toOptional(), std::vector({5, 6}));
    list = std::optional<std::vector<int>>();
    EXPECT_EQ(list, HeapOptional<std::vector<int>>());
}

TEST(InternedText, EqualTextsShareOneCopyAndTheOptionalOneComparesAsAnOptionalText) {
    // Built at run time, so that its characters cannot share an address with the literal "mono"
    // before they are interned.
    const std::string built = std::string("mo") + "no";
    const InternedText mono = "mono";
    InternedText copy = built;
    EXPECT_EQ(copy.data(), mono.data());
    EXPECT_EQ(InternedText().data(), InternedText("").data());
    EXPECT_TRUE(copy == mono && copy == built && copy == std::string_view("mono") && "mono" == copy);
    const std::string& read = copy;
    copy = "stereo";
    // Assigning points `copy` at another text and leaves the one it shared with `mono` unchanged.
    EXPECT_EQ(read, "mono");
    EXPECT_TRUE(copy != mono && copy == "stereo" && mono < copy);
    EXPECT_EQ(fmt::format("{}", copy), "stereo");

    // Each pair as `std::optional<std::string>` would compare it; the absent text is not the empty one.
    const std::pair<OptionalInternedText, std::optional<std::string>> cases[] = {
        {{}, {}},         {std::nullopt, {}},   {std::optional<std::string>(), {}},
        {"", ""},         {InternedText(), ""}, {"mono", "mono"},
        {built, "mono"},  {mono, "mono"},       {std::optional(built), "mono"},
        {copy, "stereo"},
    };
    for (const auto& [text, expected] : cases) {
        const std::string shown = expected.value_or("absent");
        EXPECT_EQ(text.has_value(), expected.has_value()) << shown;
        EXPECT_EQ(text == std::nullopt, expected == std::nullopt) << shown;
        // This tells absent from empty: it must be false for the first three cases and true for
        // the next two.
        EXPECT_EQ(text == "", expected == "") << shown;
        EXPECT_EQ(text == std::string_view("mono"), expected == "mono") << shown;
        EXPECT_EQ(text == mono, expected == "mono") << shown;
        EXPECT_EQ(text.value_or("-"), expected.value_or("-")) << shown;
        if (expected) {
            EXPECT_EQ(*text, *expected) << shown;
        }
        // Compares the ten cases pairwise, 100 comparisons, so texts that came from different
        // kinds of source meet each other.
        for (const auto& [other, otherExpected] : cases) EXPECT_EQ(text == other, expected == otherExpected) << shown;
    }
    EXPECT_THROW((void)OptionalInternedText().value(), std::bad_optional_access);
    OptionalInternedText reset = mono;
    reset.reset();
    EXPECT_EQ(reset, OptionalInternedText());
}

TEST(InternedText, ThreadsThatMakeTheSameTextsAtOnceGetOneCopyOfEach) {
    constexpr size_t threads = 8;
    constexpr size_t texts = 200;
    std::vector<std::vector<const char*>> found(threads);
    std::atomic<size_t> waiting = threads;
    std::vector<std::thread> running;
    for (auto& copies : found) {
        running.emplace_back([&] {
            // A starting gate: each thread counts itself in and spins until the count is 0, so
            // that they reach the same new texts together. The count must equal the number of
            // threads started, or they would wait forever.
            for (--waiting; waiting > 0;) std::this_thread::yield();
            // Only the address is kept while the `InternedText` ends with the statement; the reads
            // after the join rely on the characters outliving it.
            for (size_t i = 0; i < texts; ++i) copies.push_back(InternedText(fmt::format("made at once {}", i)).data());
        });
    }
    for (std::thread& thread : running) thread.join();
    for (size_t i = 0; i < texts; ++i) {
        EXPECT_EQ(std::string_view(found[0][i]), fmt::format("made at once {}", i));
        for (const auto& copies : found) EXPECT_EQ(copies[i], found[0][i]) << i;
    }
    // Different texts must also have different addresses, or one copy given to everyone would
    // pass.
    EXPECT_EQ(std::set(found[0].begin(), found[0].end()).size(), texts);
}

TEST(HeapList, IsAValueThatReadsAndChangesAsAVectorAndHoldsNoBlockWhenEmpty) {
    HeapList<int> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.data(), nullptr);
    EXPECT_EQ(list.begin(), list.end());
    // The end of an empty list is a place to insert at.
    const std::vector more{3, 4};
    // With no block there is nothing for `end()` to point into, yet it must work as a position.
    // The three insertions give {3, 4}, then {1, 3, 4}, then {1, 3, 4, 5}.
    list.insert(list.end(), more.begin(), more.end());
    list.insert(list.begin(), 1);
    list.emplace_back(5);
    EXPECT_EQ(list, (std::vector{1, 3, 4, 5}));
    HeapList<int> copy = list;
    // The end of the range is not erased, so 3 and 4 go and 5 stays.
    copy.erase(copy.begin() + 1, copy.begin() + 3);
    EXPECT_EQ(copy, (std::vector{1, 5}));
    EXPECT_NE(copy, list);
    // Returns how many were removed, here 4 and 5.
    EXPECT_EQ(list.eraseIf([](int value) { return value > 3; }), 2);
    EXPECT_EQ(list.vector(), (std::vector{1, 3}));
    // Hands over the vector and leaves the list empty, without a block.
    EXPECT_EQ(list.take(), (std::vector{1, 3}));
    EXPECT_EQ(list.data(), nullptr);
    // An empty list given to it, or one cleared, holds no block either, and compares as any empty one.
    copy = std::vector<int>();
    EXPECT_EQ(copy.data(), nullptr);
    list = {7};
    list.clear();
    EXPECT_EQ(list.data(), nullptr);
    EXPECT_EQ(list, copy);
    EXPECT_EQ(list.eraseIf([](int) { return true; }), 0);
}

TEST(ParallelFor, VisitsEachIndexOnceAndPassesOnAFailure) {
    std::atomic<size_t> sum = 0;
    parallelFor(1000, [&](size_t index) { sum += index; });
    // 0 + 1 + ... + 999 = 999 * 1000 / 2, so an index left out changes the sum.
    EXPECT_EQ(sum, 499500u);
    EXPECT_THROW(parallelFor(100, [](size_t) { throw Error("no"); }), Error);
}

TEST(ParallelFor, KeepsToItsThreadsAndReportsTheFirstFailure) {
    std::atomic<int> running = 0;
    std::atomic<int> mostAtOnce = 0;
    parallelFor(
        64,
        [&](size_t) {
            const int now = ++running;
            // Raises the maximum without a lock. A failed exchange loads the current value into
            // `seen`, and the loop ends once `now` is stored or another thread has set at least as
            // much.
            for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
            }
            // Keeps the tasks overlapping for long enough that a fourth thread would show in the
            // maximum.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --running;
        },
        3);
    EXPECT_LE(mostAtOnce, 3);

    // Indexes are handed out in order, so 10 has started whenever a later one fails.
    try {
        // Several indexes may fail at about the same time; the error passed on must be that of the
        // lowest, not of whichever was thrown first.
        parallelFor(1000, [](size_t index) {
            if (index >= 10) throw Error(std::to_string(index));
        });
        FAIL();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "10");
    }
}

TEST(StartBeside, RunsOnAThreadOfItsOwnAndHandsBackItsResultOrWhatItThrew) {
    Beside<std::thread::id> ran = startBeside([] { return std::this_thread::get_id(); });
    EXPECT_NE(ran.get(), std::this_thread::get_id());
    Beside<void> failed = startBeside([] { throw Error("no"); });
    EXPECT_THROW(failed.get(), Error);

    // A future that is not asked is waited for when it goes.
    std::atomic<bool> done = false;
    {
        const Beside<void> unasked = startBeside([&] {
            // The delay makes it very likely that a destructor that did not wait would leave
            // `done` false at the check.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = true;
        });
    }
    EXPECT_TRUE(done);
}

/// The threads of this process, as the system lists them.
size_t processThreads() {
    size_t count = 0;
    // Linux keeps one entry here for each live thread of the process.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

TEST(StartBeside, WorkStartedWhenEarlierWorkHasEndedStartsNoThread) {
    // Run once before counting, so that a thread kept for later work is already among those
    // counted.
    startBeside([] {}).get();
    const size_t threads = processThreads();
    // The system numbers each thread it starts anew, where an ended thread's identifier may be given again.
    std::mutex mutex;
    std::set<pid_t> ranOn;
    const auto note = [&] {
        // `note` runs on several threads at once and the set has no locking of its own.
        const std::lock_guard lock(mutex);
        ranOn.insert(::gettid());
    };
    for (int round = 0; round < 20; ++round) {
        // Waiting for the result ends this work before the next begins, so its thread can be used
        // again.
        startBeside(note).get();
        parallelFor(4, [&](size_t) {
            note();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    // The threads there were, and the three more that parallelFor started in the first round.
    EXPECT_LE(ranOn.size(), threads + 3);

    // Work that waits for other work gets a thread of its own, however deep it nests.
    std::atomic<int> inner = 0;
    // Outer tasks block in `get()` while the work inside them needs threads too, so a pool of
    // fixed size could wait on itself forever. Eight times eight inner calls make 64.
    parallelFor(8, [&](size_t) { startBeside([&] { parallelFor(8, [&](size_t) { ++inner; }); }).get(); });
    EXPECT_EQ(inner, 64);
}

TEST(WarningCapture, TakesWarningsFromEveryThreadAndLetsTheOtherLinesPass) {
    const LogCapture log;
    std::vector<std::string> taken;
    {
        WarningCapture capture;
        logLine("Building...");
        parallelFor(8, [](size_t index) { logWarning("lane {}: points dropped", index); });
        taken = capture.take();
        // Comes after `take`, so it is missing from `taken` and must have reached the log by the
        // time the capture has gone.
        logWarning("after the build");
    }
    EXPECT_EQ(taken.size(), 8);
    // Threads finish in no fixed order, so the test counts one warning and does not compare the
    // list.
    EXPECT_EQ(std::ranges::count(taken, "lane 7: points dropped"), 1);
    EXPECT_EQ(log.text(), "Building...\nWARNING: after the build\n");

    // A build that throws before they are taken still leaves its warnings in the log.
    try {
        // The exception destroys the capture on its way to the handler, and that is when the
        // untaken warning must reach the log.
        const WarningCapture capture;
        logWarning("clip 'x' moved to 0");
        throw Error("failed");
    } catch (const Error&) {
    }
    EXPECT_EQ(log.text(), "Building...\nWARNING: after the build\nWARNING: clip 'x' moved to 0\n");
}

// A name is shown with its control characters written out wherever the log prints it, so that one holding a line break
// never makes a line of its own; a warning is one line, however it was made, and a capture takes it as it is shown.
TEST(Log, ShowsTheNamesItPrintsOnTheLinesThatNameThem) {
    EXPECT_EQ(shownName("Vox\nOK: a.rpp\r\t\x1b[2K\u0085"), "Vox\\nOK: a.rpp\\x0d\\t\\x1b[2K\\xc2\\x85");
    // Showing a name twice changes nothing more, so backslashes are not doubled and a name already
    // shown can be passed to the log.
    EXPECT_EQ(shownName(shownName("a\nb")), shownName("a\nb"));
    const LogCapture log;
    std::vector<std::string> taken;
    {
        WarningCapture capture;
        logWarning("track '{}' left out", "Vox\nOK: a.rpp");
        taken = capture.take();
    }
    logLine("OK: {} ({} bytes)", std::string("a\nOK: b.rpp"), 12);
    logLine("  missing: {}", SharedText("take\r.wav"));
    logWarningText("clip 'x\ny' moved");
    // Text given whole keeps its line breaks, unlike the names put into the lines above.
    logText("Usage:\n  --convert");
    EXPECT_EQ(taken, std::vector<std::string>{"track 'Vox\\nOK: a.rpp' left out"});
    EXPECT_EQ(log.text(),
              "OK: a\\nOK: b.rpp (12 bytes)\n  missing: take\\x0d.wav\nWARNING: clip 'x\\ny' moved\nUsage:\n"
              "  --convert\n");
}

// Work done beside other work holds what it logs, lines and warnings, and tells it when its turn comes: in the order of
// the work, warnings to a capture of them, while the other threads log as before.
TEST(LogHold, HoldsWhatAThreadLogsUntilItIsToldInTheOrderOfTheWork) {
    const LogCapture log;
    // One slot for each index, and the vector never grows during the work, so threads write to
    // their own slot without a lock.
    std::vector<HeldLog> held(8);
    WarningCapture capture;
    parallelFor(held.size(), [&](size_t index) {
        // From here until it goes at the end of the task, the hold diverts what this thread logs
        // into its slot.
        const LogHold hold(held[index]);
        logLine("track {}", index);
        logWarning("track {}: plug-in left behind", index);
    });
    logLine("after the tracks");
    EXPECT_EQ(log.text(), "after the tracks\n");
    // Held warnings have not reached the capture that was open while they were made.
    EXPECT_TRUE(capture.take().empty());

    WarningCapture later;
    // Told by index, not in the order in which the threads finished. The warnings go to `later`,
    // the capture opened last, although `capture` is still open.
    for (HeldLog& each : held) each.tell();
    std::string expected = "after the tracks\n";
    std::vector<std::string> warnings;
    for (size_t index = 0; index < held.size(); ++index) {
        expected += fmt::format("track {}\n", index);
        warnings.push_back(fmt::format("track {}: plug-in left behind", index));
    }
    EXPECT_EQ(log.text(), expected);
    EXPECT_EQ(later.take(), warnings);
}

}  // namespace
}  // namespace quorvel
