/*
 * Records where a session lies, once as a block of its own and once as folder names inside the
 * views of its audio strips. Both writers split the output path into volume and components first,
 * and leave the image alone where nothing follows the volume.
 */
#include "ptx/write/session/self_path.hpp"

#include "media/volumes.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/templates/self_path_block.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// Where in the payload of an audio strip's view a counted list of folder names lies.
struct PathList {
    size_t begin;
    size_t end;
};

/// The list stands behind the view's leading children and one u32.
std::optional<PathList> findPathList(const Block& view) {
    size_t at = 0;
    while (const auto child = view.childAt(at)) at = view.endOf(*child);
    const Field<uint32_t> count{at + sizeof(uint32_t)};
    const auto volume = view.text(count.end());
    // The name of the boot volume tells the list from other data. The loop below reads it again as
    // the first counted name.
    if (!volume || volume->text != bootVolumeName) return std::nullopt;

    PathList list{count.offset, count.end()};
    for (uint32_t left = *view.read(count); left > 0; --left) {
        const auto name = view.text(list.end);
        if (!name) return std::nullopt;
        list.end = name->end;
    }
    return list;
}

}  // namespace

std::vector<std::string> selfPathComponents(const std::string& path) {
    auto [volume, components] = splitVolumePath(path);
    components.insert(components.begin(), volume);
    return components;
}

void writeSelfPathBlock(Bytes& image, const std::string& outputPath) {
    const auto components = selfPathComponents(outputPath);
    if (components.size() < 2) return;
    ImageEdits edits;
    edits.replace(requireBlock(image, ContentType::sessionPath), selfPathBlock(components));
    edits.applyTo(image);
}

void rewriteSelfPath(Bytes& image, const std::string& outputPath) {
    const auto components = selfPathComponents(outputPath);
    if (components.size() < 2) return;
    const Bytes folders = textList(std::span(components).first(components.size() - 1));
    for (const Block& strip : requireBlock(image, ContentType::channelStripList).items(ContentType::audioStrip)) {
        const auto view = strip.child(ContentType::audioView);
        const auto list = view ? findPathList(*view) : std::nullopt;
        // A longer path is skipped, since the payload must not grow.
        if (!list || folders.size() > list->end - list->begin) continue;
        const size_t freed = list->end - list->begin - folders.size();
        // What follows the list moves up and zeros fill the end: if 60 bytes of list become 40,
        // the rest moves by 20 and 20 zeros close the payload. No block changes its size.
        patch(image, *view, list->begin, concat(folders, clampedSlice(view->payload, list->end), zeros(freed)));
    }
}

}  // namespace quorvel::ptx::write
