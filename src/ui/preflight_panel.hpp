#pragma once

#include <functional>
#include <optional>

#include "model/report.hpp"
#include "preflight/preflight.hpp"

class QVBoxLayout;

namespace quorvel::ui {

/// Fills the "Preflight" group: the file count with its Relink button, mapping issues, automatic conversions and
/// compatibility warnings.
/// With `hasLinks`, the relink button stays once no file is missing, for the links to be looked over.
void buildPreflightPanel(QVBoxLayout* column, const std::optional<PTXPreflightResult>& preflight,
                         const std::optional<RPPPreflightReport>& report, const std::function<void()>& openRelink,
                         bool hasLinks = false);

}  // namespace quorvel::ui
