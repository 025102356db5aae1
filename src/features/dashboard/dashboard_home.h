#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>

#include "app/toolkit/guarded_task.h"
#include "app/workspace_context.h"
#include "features/dashboard/dashboard_state.h"

class QVBoxLayout;
class OfflineRepository;

// The shell's home module: this month's and today's figures, alerts and the roads to the
// other modules, as metric cards on a wide area or as the mobile home on a narrow one.
// It loads once per visit and changes no data.
class DashboardHome : public QWidget {
  Q_OBJECT

 public:
  DashboardHome(const WorkspaceContext& context, QWidget* parent = nullptr);

  // How a new bill and the invoice history ("today", "all", empty for the month) open;
  // the shell hands them in after building the screen.
  void setOpeners(std::function<void()> newBill, std::function<void(const QString& dateFilter)> history);

  const DashboardState& state() const { return state_; }
  // Both reports of a visit, each read away from the UI thread while the report cache
  // of the counter's connection is still to build.
  static QCoro::Task<DashboardFigures> loadFigures(OfflineRepository& repository, DateTime now);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void load();
  void showPhase();
  void clearPage();
  void buildDesktop();
  void buildMobile();
  void runAction(const QString& action);
  // The layout the figures were last drawn in: 0 mobile, else the metric columns.
  int layoutKind() const;

  WorkspaceContext context_;
  DashboardState state_;
  LoadGuard loads_;
  int generation_ = 0;
  int shownKind_ = -1;
  QVBoxLayout* page_ = nullptr;
  QWidget* floating_ = nullptr;
  std::function<void()> newBill_;
  std::function<void(const QString&)> history_;
};
