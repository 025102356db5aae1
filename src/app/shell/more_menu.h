#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "app/shell/module_workspaces.h"
#include "app/workspace_context.h"

// The narrow layout's "More" page: grouped shortcuts to the other modules, the support
// contacts, logout, device reset and the version.
class MoreMenu final : public QWidget, public ModuleInputsReceiver {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 52;

  MoreMenu(const WorkspaceContext& context, QWidget* parent = nullptr);

  // The row labels of each section, in order, as this role sees them.
  static QList<QPair<QString, QStringList>> sectionsFor(ShellRole role);

  // "Share App" copies this address followed by "/download".
  const QString& cloudBaseUrl() const { return cloudBaseUrl_; }
  void receiveShellInputs(const ModuleShellInputs& inputs) override;

 private:
  void addSection(const QString& title, const QList<QWidget*>& rows);

  WorkspaceContext context_;
  QString cloudBaseUrl_;
};
