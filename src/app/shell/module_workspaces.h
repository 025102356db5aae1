#pragma once

#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "app/settings_kit/settings_kit.h"
#include "app/shell/pos_module.h"
#include "app/shell/pos_shell_state.h"
#include "app/workspace_context.h"

// What the shell hands a workspace besides its context, again each time the shell
// changes while the module stays: how billing is to open, and the narrow layout's
// hooks (empty on the desktop layout).
struct ModuleShellInputs {
  BillingOpening billing;
  // The cloud's base address of the session the shell shows (the default without one).
  QString cloudBaseUrl;
  std::function<void()> openNewBill;
  std::function<void(const QString& dateFilter)> openInvoiceHistory;
  // Narrow layout only.
  std::function<void(bool visible)> setBottomBarVisible;
  std::function<void(PosShellState::BackHandler handler)> setBackHandler;
};

// A workspace that wants the shell's inputs implements this; the module host calls it
// once after building the workspace and again whenever the inputs change.
class ModuleInputsReceiver {
 public:
  virtual ~ModuleInputsReceiver() = default;
  virtual void receiveShellInputs(const ModuleShellInputs& inputs) = 0;
};

// Builds one module's workspace. One builder per module, all in module_workspaces.cpp.
using ModuleWorkspaceBuilder = QWidget* (*)(const WorkspaceContext& context, QWidget* parent);
ModuleWorkspaceBuilder moduleWorkspaceBuilder(PosModule module);

// How the host frames a module: filling a 12 px margin (billing, catalogue), the
// dashboard's own width rule, or a scrolling list with 16 px padding.
enum class ModuleFrame { margin12, dashboard, list };
ModuleFrame moduleFrame(PosModule module);
