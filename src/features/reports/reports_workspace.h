#pragma once

#include <QWidget>

#include "app/toolkit/guarded_task.h"
#include "app/workspace_context.h"
#include "features/reports/reports_state.h"

class QBoxLayout;
class QVBoxLayout;

// The reports dashboard of a chosen period: business overview, top products, profit and
// loss, credit summary, inventory health and daily sales. The first report of a session
// may have to be built from the tables; that runs away from the UI thread while a busy
// ring shows. It changes no data.
class ReportsWorkspace final : public QWidget {
  Q_OBJECT

 public:
  ReportsWorkspace(const WorkspaceContext& context, QWidget* parent = nullptr);

  const ReportsState& state() const { return state_; }

 private:
  void load();
  void setRange(RangePreset preset);
  void pickCustomDate(bool start);
  void showPhase();
  QWidget* buildPeriodBar();
  void clearPage();

  WorkspaceContext context_;
  ReportsState state_;
  LoadGuard loads_;
  // Numbers the loads, so a result waiting for its turn is dropped when a newer load began.
  int generation_ = 0;
  QVBoxLayout* page_;
};
