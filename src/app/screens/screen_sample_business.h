#pragma once

#include "app/workspace_context.h"

// A small business in a temporary data directory, made once per run of the screens
// tool, for the screens that read the data core: the long-lived services a root would
// own (offline network monitor, scripted-free desktop file dialogs, a clock fixed at
// 1 April 2025, 12:00) and a few customers with credit of different ages.
// The context's callbacks do nothing.
WorkspaceContext sampleWorkspaceContext(const QString& languageCode);
