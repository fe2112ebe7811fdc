#include "ptx/write/image/list_members.hpp"

namespace quorvel::ptx::write {
using namespace format;

void appendMembers(ImageEdits& edits, const Block& list, Members members, std::optional<ContentType> closing) {
    if (members.count == 0) return;
    const auto last = closing ? list.items(*closing).first() : std::nullopt;
    edits.splice(list, 0, listCount.end(), concat(u32(list.read(listCount).value() + members.count)));
    // Members added one at a time leave the list with room to spare, which would be held until the edits are applied.
    members.bytes.shrink_to_fit();
    edits.insert(list, last ? list.startOf(*last) : list.payload.size(), std::move(members.bytes));
}

}  // namespace quorvel::ptx::write
