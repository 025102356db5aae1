#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "app/shell/module_workspaces.h"

// Shows one module at a time. A different module deletes the old workspace and builds
// the new one, which fades and slides in; the same module keeps its workspace and only
// receives the new inputs. A module the role's navigation does not offer is never
// built: the role-restricted panel stands in its place, whichever road led there.
class ModuleHost final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIncomingMilliseconds = 180;
  static constexpr int kOutgoingMilliseconds = 120;
  static constexpr double kSlideFraction = 0.015;

  explicit ModuleHost(QWidget* parent = nullptr);

  void showModule(PosModule module, const WorkspaceContext& context, const ModuleShellInputs& inputs);

  std::optional<PosModule> currentModule() const { return module_; }
  // The module's own widget (its workspace, a stand-in or the restricted panel).
  QWidget* currentWorkspace() const { return workspace_; }
  bool showsRestrictedPanel() const { return restricted_; }
  // How many workspaces this host has built.
  int builds() const { return builds_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The module's frame, shown in this host; `body` is the widget whose layout takes the
  // workspace.
  QWidget* frame(PosModule module, QWidget*& body);
  void animateIn(QWidget* incoming);
  void fadeOut(QWidget* outgoing);

  std::optional<PosModule> module_;
  bool restricted_ = false;
  QPointer<QWidget> frame_;
  QPointer<QWidget> workspace_;
  int builds_ = 0;
};
