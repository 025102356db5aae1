#pragma once

#include <QWidget>

#include <QCoroTask>

#include <optional>

#include "app/toolkit/guarded_task.h"
#include "app/workspace_context.h"
#include "features/expenses/expenses_state.h"

class ExpensesTableModel;
class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;
class SVIconButton;
class SVInput;

// The expenses of a chosen period: search, category and sort, category totals, pages of
// 20, and adding, editing and deleting an expense. Its rows are the report's expense
// rows, loaded away from the UI thread when the report still has to be built.
class ExpensesWorkspace final : public QWidget {
  Q_OBJECT

 public:
  // Below this window width the rows are a list instead of a table.
  static constexpr int kTableWidth = 900;
  // Below this width of their box the filters stand one under the other.
  static constexpr int kFilterRowWidth = 720;

  ExpensesWorkspace(const WorkspaceContext& context, QWidget* parent = nullptr);

  const ExpensesState& state() const { return state_; }
  ExpensesTableModel* tableModel() const { return model_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openExpenseDialog(const std::optional<ExpenseRow>& row);
  void confirmDeleteExpense(const ExpenseRow& row);
  void load();
  void setRange(RangePreset preset);
  void pickCustomDate(bool start);
  void showPhase();
  void buildReadyPage();
  void refreshReady();
  void refreshRangeToggle();
  void refreshRangePanel();
  void refreshTotals();
  void refreshRows();
  void layOutFilters();
  bool showsTable() const;
  QWidget* actionButtons(const ExpenseRow& row, int index);
  QCoro::Task<void> runExpenseDialog(std::optional<ExpenseRow> row);
  QCoro::Task<void> runDelete(ExpenseRow row);
  void afterChange(const QString& confirmation);

  WorkspaceContext context_;
  ExpensesState state_;
  LoadGuard loads_;
  // Numbers the loads, so a result waiting for its turn is dropped when a newer load began.
  int generation_ = 0;
  ExpensesTableModel* model_;

  QStackedWidget* stack_;
  QWidget* busyPage_;
  QWidget* failedPage_ = nullptr;
  QWidget* readyPage_ = nullptr;

  // Parts of the ready page that change without a rebuild.
  QWidget* header_ = nullptr;
  QBoxLayout* headerLayout_ = nullptr;
  QLabel* headerPill_ = nullptr;
  QFrame* filters_ = nullptr;
  QBoxLayout* filterLayout_ = nullptr;
  SVInput* search_ = nullptr;
  QPushButton* rangeToggle_ = nullptr;
  QWidget* categoryFilter_ = nullptr;
  QWidget* sortFilter_ = nullptr;
  QFrame* rangePanel_ = nullptr;
  QFrame* totals_ = nullptr;
  QLabel* records_ = nullptr;
  QTableView* table_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QLabel* noRows_ = nullptr;
  QLabel* pageText_ = nullptr;
  SVIconButton* previous_ = nullptr;
  SVIconButton* next_ = nullptr;
  bool shownAsTable_ = true;
};
