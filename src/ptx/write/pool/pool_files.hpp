#pragma once

#include <unordered_map>

#include "model/session_spec.hpp"

namespace quorvel::ptx::write {

/// A choice of a session's pool files, which must outlive it.
using PoolFiles = std::vector<const ZelPoolFile*>;

PoolFiles audioPoolFiles(const PTXSessionSpec& spec);
PoolFiles videoPoolFiles(const PTXSessionSpec& spec);

/// The files folder by folder, the folders in the order in which they first appear.
PoolFiles groupedByFolder(const PoolFiles& files);

/// Tells which pool file a clip means by its `sourceFile`.
class PoolNames {
public:
    PoolNames() = default;

    /// Warns of files that share a display name, since no clip can tell them apart.
    explicit PoolNames(const PoolFiles& files);

    /// The first file with this display name, or null.
    const ZelPoolFile* displayedAs(const std::string& name) const;

    /// That file, else the only one whose path, file name, or either name without a media extension is `name`.
    const ZelPoolFile* find(const std::string& name) const;

private:
    std::unordered_map<std::string, const ZelPoolFile*> byDisplayName_;
    std::unordered_map<std::string, const ZelPoolFile*> byOtherName_;  ///< Null where files share the name.
};

}  // namespace quorvel::ptx::write
