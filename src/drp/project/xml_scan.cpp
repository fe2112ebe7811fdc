#include "drp/project/xml_scan.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <utility>

#include "support/numbers.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace quorvel::drp {
namespace {

constexpr size_t npos = std::string_view::npos;

/// Where `needle` first stands in `text` at or after `from`, as `std::string_view::find` tells it. The library's
/// search skips ahead by more than one byte, where `find` stops at every byte that the needle begins with (in XML,
/// every '<').
size_t findIn(std::string_view text, std::string_view needle, size_t from = 0) {
    if (from > text.size()) return npos;
    if (needle.empty()) return from;
    // An empty text may have no bytes at all to point at, which the library's search does not take.
    if (text.size() - from < needle.size()) return npos;
    const void* found = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return found == nullptr ? npos : static_cast<size_t>(static_cast<const char*>(found) - text.data());
}

/// The search for one tag through a text, made once for all the elements of that tag that are taken from it. A long
/// text is searched by the last byte of each place that could hold the tag, which skips past most of it; the library's
/// search of any needle steps by far fewer bytes through XML, whose pairs of letters recur in every tag.
class TagSearch {
public:
    explicit TagSearch(std::string_view tag) : tag_(tag), searcher_(tag.begin(), tag.end()) {}

    std::string_view tag() const { return tag_; }

    /// Where the tag first stands in `text` at or after `from`, else `npos`.
    size_t find(std::string_view text, size_t from) const {
        if (from > text.size()) return npos;
        const auto found = std::search(text.begin() + static_cast<ptrdiff_t>(from), text.end(), searcher_);
        return found == text.end() && !tag_.empty() ? npos : static_cast<size_t>(found - text.begin());
    }

private:
    std::string_view tag_;
    std::boyer_moore_horspool_searcher<std::string_view::const_iterator> searcher_;
};

/// Removes the first element with the tag from the front of `text` and returns its body. Where there is none, whether
/// one opens that does not close goes to `endsOpen`.
std::optional<std::string_view> takeElement(std::string_view& text, const TagSearch& search, bool* endsOpen = nullptr) {
    const std::string_view tag = search.tag();
    size_t depth = 0;
    size_t bodyStart = 0;
    for (size_t at = 1; (at = search.find(text, at)) != npos; at += tag.size()) {
        const std::string_view before = text.substr(0, at);
        const std::string_view after = text.substr(at + tag.size());
        if (before.ends_with('<') && (after.starts_with(' ') || after.starts_with('>'))) {
            if (depth++ == 0) bodyStart = at + tag.size() + 1;
        } else if (depth > 0 && before.ends_with("</") && after.starts_with('>') && --depth == 0) {
            text = after;
            return before.substr(bodyStart, at - 2 - bodyStart);
        }
    }
    if (endsOpen) *endsOpen = depth > 0;
    return std::nullopt;
}

std::optional<std::string_view> textBetween(std::string_view text, std::string_view opening, std::string_view closing) {
    const size_t start = findIn(text, opening);
    if (start == npos) return std::nullopt;
    text.remove_prefix(start + opening.size());
    const size_t end = findIn(text, closing);
    if (end == npos) return std::nullopt;
    return text.substr(0, end);
}

std::optional<char32_t> entityValue(std::string_view name) {
    constexpr std::pair<std::string_view, char> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, character] : named) {
        if (name == entity) return character;
    }
    if (!name.starts_with('#')) return std::nullopt;
    const bool hexadecimal = name.starts_with("#x");
    name.remove_prefix(hexadecimal ? 2 : 1);
    uint32_t code = 0;
    const auto parsed = std::from_chars(name.data(), name.data() + name.size(), code, hexadecimal ? 16 : 10);
    if (code == 0 || parsed.ptr != name.data() + name.size()) return std::nullopt;
    return code;
}

std::string decodeEntities(std::string_view text) {
    constexpr size_t longestEntity = 12;
    std::string decoded;
    for (size_t at; (at = text.find('&')) != npos;) {
        decoded += text.substr(0, at);
        text.remove_prefix(at + 1);
        const size_t end = text.substr(0, longestEntity).find(';');
        const auto value = end == npos ? std::nullopt : entityValue(text.substr(0, end));
        appendUTF8(decoded, value.value_or('&'));
        if (value) text.remove_prefix(end + 1);
    }
    return decoded.append(text);
}

/// The text after the declaration, the comments and the white space that may stand before a document's element.
std::string_view afterProlog(std::string_view text) {
    for (;;) {
        text = trimmed(text, " \t\r\n");
        const std::string_view end = text.starts_with("<?") ? "?>" : text.starts_with("<!--") ? "-->" : "";
        if (end.empty()) return text;
        const size_t at = text.find(end);
        if (at == npos) return {};
        text.remove_prefix(at + end.size());
    }
}

}  // namespace

std::optional<std::string_view> unclosedElement(std::string_view document) {
    const std::string_view text = afterProlog(document);
    if (!text.starts_with('<')) return "";
    const std::string_view name = text.substr(1, text.find_first_of(" \t\r\n/>") - 1);
    const size_t tagEnd = text.find('>');
    if (name.empty() || tagEnd == npos) return name;
    const bool closesItself = text[tagEnd - 1] == '/';
    const std::string_view rest = trimmed(text.substr(closesItself ? tagEnd + 1 : 0), " \t\r\n");
    if (closesItself ? rest.empty() : rest.ends_with("</" + std::string(name) + ">")) return std::nullopt;
    return name;
}

std::optional<std::optional<std::string_view>> unclosedElement(std::string_view head, std::string_view tail) {
    using Found = std::optional<std::string_view>;
    // All that the element's opening tag tells must lie in the head, and its closing tag in the tail.
    const std::string_view text = afterProlog(head);
    if (text.empty()) return std::nullopt;
    if (!text.starts_with('<')) return Found("");
    const size_t nameEnd = text.find_first_of(" \t\r\n/>");
    const size_t tagEnd = text.find('>');
    if (nameEnd == npos || tagEnd == npos) return std::nullopt;
    const std::string_view name = text.substr(1, nameEnd - 1);
    if (name.empty()) return Found(name);
    // Whether all that follows an element that closes itself is white space, the ends cannot tell.
    if (text[tagEnd - 1] == '/') return std::nullopt;
    const std::string_view end = tail.substr(0, tail.find_last_not_of(" \t\r\n") + 1);
    if (end.size() < name.size() + 3) return std::nullopt;
    return end.ends_with("</" + std::string(name) + ">") ? Found() : Found(name);
}

std::vector<std::string_view> elementBodies(std::string_view text, std::string_view tag) {
    bool endsOpen = false;
    return elementBodies(text, tag, endsOpen);
}

std::vector<std::string_view> elementBodies(std::string_view text, std::string_view tag, bool& endsOpen) {
    std::vector<std::string_view> bodies;
    const TagSearch search(tag);
    while (const auto body = takeElement(text, search, &endsOpen)) bodies.push_back(*body);
    return bodies;
}

std::optional<std::string_view> elementBody(std::string_view text, std::string_view tag) {
    return takeElement(text, TagSearch(tag));
}

std::optional<std::string> databaseId(std::string_view body) {
    const auto id = textBetween(body.substr(0, body.find('>')), "DbId=\"", "\"");
    if (!id) return std::nullopt;
    return std::string(*id);
}

std::optional<std::string_view> elementText(std::string_view text, std::string_view tag) {
    const std::string ending = std::string(tag) + ">";
    return textBetween(text, "<" + ending, "</" + ending);
}

namespace {

/// The first '<' from `at` on, or `end`. In a document's elements tags stand a few bytes apart, nearer than a call of
/// the library's search pays for, so the first bytes are looked at a word at a time, and only a long text is left to
/// it.
const char* nextBracket(const char* at, const char* end) {
    constexpr uint64_t ones = 0x0101010101010101;
    constexpr uint64_t highBits = 0x8080808080808080;
    constexpr uint64_t brackets = ones * '<';
    constexpr int wordsLookedAt = 4;
    for (int i = 0; i < wordsLookedAt && end - at >= 8; ++i, at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        word ^= brackets;
        // The lowest byte that is marked here is the first that was a '<' (bytes lie in little-endian order).
        const uint64_t marked = (word - ones) & ~word & highBits;
        if (marked != 0) return at + std::countr_zero(marked) / 8;
    }
    if (at == end) return end;
    const void* found = std::memchr(at, '<', static_cast<size_t>(end - at));
    return found == nullptr ? end : static_cast<const char*>(found);
}

/// Where the first closing tag of this name starts. Every tag starts at a '<', and what lies between a field's tags
/// seldom holds one, so the search goes from '<' to '<'.
std::optional<size_t> closingTag(std::string_view text, std::string_view tag) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* at = begin; (at = nextBracket(at, end)) < end; ++at) {
        const char* const name = at + 2;
        if (static_cast<size_t>(end - at) > tag.size() + 2 && at[1] == '/' && name[tag.size()] == '>' &&
            std::memcmp(name, tag.data(), tag.size()) == 0)
            return at - begin;
    }
    return std::nullopt;
}

std::string nameOf(std::optional<std::string_view> text) {
    const std::string_view raw = text.value_or("");
    // Most names hold no entity, and are copied once.
    if (raw.find('&') == npos) return repairedUTF8(raw);
    return repairedUTF8(decodeEntities(raw));
}

std::optional<int64_t> integerOf(std::optional<std::string_view> text) { return parseInteger(text.value_or("")); }

Bytes hexDataOf(std::optional<std::string_view> text) { return bytesFromHex(text.value_or("")).value_or(Bytes{}); }

double framesOf(std::optional<std::string_view> text) {
    // The parts between the bars that are not empty; only whether there are two or more matters of the third.
    std::array<std::string_view, 3> parts;
    size_t count = 0;
    for (std::string_view rest = text.value_or(""); count < parts.size();) {
        const size_t bar = rest.find('|');
        if (bar != 0 && !rest.empty()) parts[count++] = rest.substr(0, bar);
        if (bar == npos) break;
        rest.remove_prefix(bar + 1);
    }
    if (count == 0) return 0;
    // A count of whole frames that does not read, such as "nan" or one beyond any integer, is none, which places
    // nothing; a text without one counts none.
    const auto integer = parseInteger(parts[0]);
    if (!integer && !text->starts_with('|')) return std::numeric_limits<double>::quiet_NaN();
    const auto whole = static_cast<double>(integer.value_or(0));
    const auto fraction = count == 2 ? bytesFromHex(parts[1]) : std::nullopt;
    return fraction && fraction->size() == sizeof(double) ? whole + *readLE<double>(*fraction, 0) : whole;
}

}  // namespace

std::string elementName(std::string_view text, std::string_view tag) { return nameOf(elementText(text, tag)); }

std::optional<int64_t> elementInteger(std::string_view text, std::string_view tag) {
    return integerOf(elementText(text, tag));
}

Bytes elementHexData(std::string_view text, std::string_view tag) { return hexDataOf(elementText(text, tag)); }

double elementFrames(std::string_view text, std::string_view tag) { return framesOf(elementText(text, tag)); }

std::vector<std::string_view> ElementStream::add(std::string_view piece) {
    const uint64_t keep =
        std::max(heldFrom_, std::min(depth_ > 0 ? bodyFrom_ : searched_, searched_ < 2 ? 0 : searched_ - 2));
    std::vector<char>& held = *held_;
    const auto kept = held.begin() + static_cast<std::ptrdiff_t>(keep - heldFrom_);
    if (held_.use_count() > 1 || gaveBodies_) {
        // The bodies given last are still being read, here or elsewhere: what is needed of their text goes on in
        // another, one that an earlier text left once no one read it any more, whose pages are the process's already.
        // It is given a little room to spare, as what is kept of the text before a piece changes from piece to piece.
        auto next = takeSpare();
        const size_t needed = static_cast<size_t>(held.end() - kept) + piece.size();
        if (next->capacity() < needed) next->reserve(needed + needed / 8);
        next->assign(kept, held.end());
        previous_ = std::exchange(held_, std::move(next));
    } else {
        // Nothing of the text is being read: it goes on where it is, without what is no longer needed.
        held.erase(held.begin(), kept);
        previous_.reset();
    }
    held_->insert(held_->end(), piece.begin(), piece.end());
    heldFrom_ = keep;
    const std::string_view text(held_->data(), held_->size());
    const uint64_t end = heldFrom_ + held_->size();
    std::vector<std::string_view> bodies;
    for (;;) {
        const size_t found = findIn(text, tag_, searched_ - heldFrom_);
        if (found == npos) {
            // A tag that began in this piece may end in the next.
            searched_ = std::max(searched_, end - std::min<uint64_t>(end, tag_.size() - 1));
            break;
        }
        const uint64_t tag = heldFrom_ + found;
        const uint64_t after = tag + tag_.size();
        // What follows the tag tells what it is; at the text's end, nothing follows and it is neither.
        if (after >= end) {
            searched_ = tag;
            break;
        }
        const char next = at(after);
        if (at(tag - 1) == '<' && (next == ' ' || next == '>')) {
            if (depth_++ == 0) bodyFrom_ = after + 1;
            searched_ = after;
        } else if (depth_ > 0 && tag - afterLast_ >= 2 && at(tag - 2) == '<' && at(tag - 1) == '/' && next == '>' &&
                   --depth_ == 0) {
            bodies.push_back(text.substr(bodyFrom_ - heldFrom_, tag - 2 - bodyFrom_));
            afterLast_ = after;
            searched_ = after + 1;
        } else {
            searched_ = after;
        }
    }
    gaveBodies_ = !bodies.empty();
    return bodies;
}

std::shared_ptr<std::vector<char>> ElementStream::takeSpare() {
    std::unique_ptr<std::vector<char>> text;
    {
        const std::lock_guard lock(spares_->mutex);
        if (!spares_->texts.empty()) {
            text = std::move(spares_->texts.back());
            spares_->texts.pop_back();
        }
    }
    if (text) {
        text->clear();
    } else {
        text = std::make_unique<std::vector<char>>();
    }
    // Its last reader gives it back, to be filled again, or frees it where a few are kept already.
    return {text.release(), [spares = spares_](std::vector<char>* unread) {
                std::unique_ptr<std::vector<char>> owned(unread);
                const std::lock_guard lock(spares->mutex);
                if (spares->texts.size() < Spares::mostKept) spares->texts.push_back(std::move(owned));
            }};
}

void ElementTextStream::add(std::string_view piece) {
    if (isClosed_) return;
    if (!isOpen_) {
        // Only the end of what came before is held, where an opening tag may begin that this piece finishes.
        const std::string joint = held_ + std::string(piece.substr(0, opening_.size() - 1));
        size_t start = findIn(joint, opening_);
        if (start != npos) {
            piece.remove_prefix(start + opening_.size() - held_.size());
        } else if ((start = findIn(piece, opening_)) != npos) {
            piece.remove_prefix(start + opening_.size());
        } else {
            held_ = joint.substr(joint.size() - std::min(joint.size(), opening_.size() - 1));
            if (piece.size() >= opening_.size() - 1) held_ = piece.substr(piece.size() - (opening_.size() - 1));
            return;
        }
        held_.clear();
        isOpen_ = true;
    }
    const size_t searchFrom = held_.size() - std::min(held_.size(), closing_.size() - 1);
    held_.append(piece);
    const size_t end = findIn(held_, closing_, searchFrom);
    if (end != npos) {
        held_.resize(end);
        isClosed_ = true;
    }
}

std::optional<std::string_view> ElementTextStream::text() const {
    if (!isClosed_) return std::nullopt;
    return held_;
}

ElementFields::ElementFields(std::string_view body, std::initializer_list<std::string_view> tags) {
    if (tags.size() > mostTags) throw std::length_error("An element's fields are read for more tags than they hold");
    for (const std::string_view tag : tags) fields_[fieldCount_++].tag = tag;
    const std::span<Field> fields(fields_.data(), fieldCount_);
    // Every opening tag starts at a '<', so the first '<' at which one stands is where `elementText` finds it.
    size_t left = fieldCount_;
    const char* const end = body.data() + body.size();
    for (const char* at = body.data(); left > 0 && (at = nextBracket(at, end)) < end; ++at) {
        const char* const name = at + 1;
        const auto room = static_cast<size_t>(end - name);
        // No element's name begins with '/': a closing tag opens no field.
        if (room == 0 || *name == '/') continue;
        for (Field& field : fields) {
            const size_t length = field.tag.size();
            if (field.found || room <= length || name[length] != '>' || name[0] != field.tag[0] ||
                std::memcmp(name, field.tag.data(), length) != 0)
                continue;
            const std::string_view inside(name + length + 1, room - length - 1);
            if (const auto close = closingTag(inside, field.tag)) field.text = inside.substr(0, *close);
            field.found = true;  // Whether it closes or not: only the first is looked at.
            --left;
            break;
        }
    }
}

std::optional<std::string_view> ElementFields::text(std::string_view tag) const {
    for (const Field& field : std::span(fields_.data(), fieldCount_)) {
        // The tags asked for and those looked up are most often the same spelling in one place.
        if (field.tag.size() == tag.size() && (field.tag.data() == tag.data() || field.tag == tag)) return field.text;
    }
    return std::nullopt;
}

std::string ElementFields::name(std::string_view tag) const { return nameOf(text(tag)); }

std::optional<int64_t> ElementFields::integer(std::string_view tag) const { return integerOf(text(tag)); }

Bytes ElementFields::hexData(std::string_view tag) const { return hexDataOf(text(tag)); }

double ElementFields::frames(std::string_view tag) const { return framesOf(text(tag)); }

void ElementNesting::add(std::string_view piece) {
    const uint64_t pieceAt = added_;
    added_ += piece.size();
    if (fault_) return;
    size_t from = 0;
    if (!carried_.empty()) {
        const size_t end = piece.find('>');
        if (end == npos) {
            carried_.append(piece);
            return;
        }
        carried_.append(piece.substr(0, end + 1));
        take(std::exchange(carried_, {}), carriedAt_);
        from = end + 1;
    }
    for (size_t at; !fault_ && (at = piece.find('<', from)) != npos;) {
        const size_t end = piece.find('>', at);
        if (end == npos) {
            carried_ = piece.substr(at);
            carriedAt_ = pieceAt + at;
            return;
        }
        take(piece.substr(at, end + 1 - at), pieceAt + at);
        from = end + 1;
    }
}

void ElementNesting::take(std::string_view tag, uint64_t at) {
    // A declaration, a comment or an element that closes itself opens nothing, whatever a comment holds.
    if (tag.size() < 3 || tag[1] == '?' || tag[1] == '!') return;
    if (tag.find('<', 1) != npos) {
        fault_ = fmt::format("the tag at byte {} breaks off before it ends", at);
        return;
    }
    if (tag[tag.size() - 2] == '/') return;
    const bool closes = tag[1] == '/';
    const std::string_view rest = tag.substr(closes ? 2 : 1, tag.size() - (closes ? 3 : 2));
    const std::string_view name = rest.substr(0, rest.find_first_of(" \t\r\n"));
    if (!closes) {
        open_.emplace_back(names_.size(), at);
        names_.append(name).push_back('<');
        return;
    }
    const auto opened = [&](size_t index) {
        const size_t begin = open_[index].first;
        const size_t end = index + 1 < open_.size() ? open_[index + 1].first : names_.size();
        return std::string_view(names_).substr(begin, end - begin - 1);
    };
    if (!open_.empty() && opened(open_.size() - 1) == name) {
        names_.resize(open_.back().first);
        open_.pop_back();
        return;
    }
    for (size_t index = open_.size(); index-- > 0;) {
        if (opened(index) != name) continue;
        const size_t last = open_.size() - 1;
        fault_ = fmt::format("the element <{}> that opens at byte {} does not close", opened(last), open_[last].second);
        return;
    }
    fault_ = fmt::format("the tag </{}> at byte {} closes no element that is open", name, at);
}

}  // namespace quorvel::drp
