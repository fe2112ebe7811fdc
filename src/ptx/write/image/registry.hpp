#pragma once

#include "ptx/format/registry.hpp"

/// The block that ends a session and records where the other blocks lie.
namespace quorvel::ptx::write::PTXRegistry {

/// The parent of a top-level block.
constexpr uint32_t noParent = format::registryTopLevel;

using PathElement = format::RegistryPathElement;
using Entry = format::RegistryEntry;

/// A change of length in front of `position`, which is an offset in the image before any change.
struct Insertion {
    size_t position = 0;
    int64_t length = 0;
};

/// The entries of a registry block; throws an `Error` when they break its grammar.
std::vector<Entry> parseEntries(const format::Block& registry);

/// Moves each recorded offset by the lengths of the insertions at or before it.
void applyInsertions(std::vector<Entry>& entries, std::vector<Insertion> insertions);

/// Appends a registry block with these entries to an image that has none, and points the header at it.
void appendEntries(Bytes& image, const std::vector<Entry>& entries);

}  // namespace quorvel::ptx::write::PTXRegistry
