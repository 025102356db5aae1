#pragma once

#include <QString>

#include <optional>

#include "app/shell/pos_module.h"

class PosShell;

// The shell over the sample shop, for drawing: customers who owe money and
// changes waiting for the cloud, no network, no update. `role` is the session's
// role text; `module` the module shown, the home by default.
PosShell* buildSampleShell(const QString& role, const QString& languageCode,
                           std::optional<PosModule> module = std::nullopt);
