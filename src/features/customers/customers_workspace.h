#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include "app/workspace_context.h"
#include "features/customers/customers_workspace_state.h"

class CustomerCreditModel;
class QBoxLayout;
class QLabel;
class QTableView;
class QVBoxLayout;
class SVButton;
class SVInput;
class SVPaginationBar;

// The customers and credit screen: the customer list (spend and balance) or the credit
// ledger (who owes, for how long), searched, filtered, sorted and paged in memory over
// one read of every customer; the summary strip, reminders on the clipboard, the
// create and payment dialogs and the customer's detail sheet.
class CustomersWorkspace final : public QWidget {
  Q_OBJECT

 public:
  // Below these widths of the card's content the toolbar stacks and rows become tiles.
  static constexpr int kToolbarBreakpoint = 720;
  static constexpr int kTableBreakpoint = 900;

  CustomersWorkspace(const WorkspaceContext& context, QWidget* parent = nullptr,
                     CustomersWorkspaceMode mode = CustomersWorkspaceMode::customers);
  ~CustomersWorkspace() override;

  const CustomersWorkspaceState& state() const { return state_; }
  CustomerCreditModel* model() const { return model_; }

  // Reads every customer again; false (and the error line set) when the read failed.
  bool load();

  // The screen's actions, as its buttons run them.
  void copyReminder(const CustomerCreditRow& row);
  void copyAllReminders();
  void showCreateCustomerDialog();
  void showPaymentDialog(const CustomerCreditRow& row);
  void showCustomerDetail(const CustomerCreditRow& row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<void> createFlow();
  QCoro::Task<void> paymentFlow(CustomerCreditRow row);
  QCoro::Task<void> detailFlow(CustomerCreditRow row);
  void runFlow(QCoro::Task<void> flow);
  void scheduleReload();

  void buildFrame();
  void rebuildFrame();
  // Everything that follows the state: the header button, the strip, the rows, the pager.
  void refresh();
  void layoutToolbar();
  void fillSummary();
  void fillTable(const QList<CustomerCreditRow>& rows);
  QWidget* buildTiles(const QList<CustomerCreditRow>& rows);
  QWidget* buildEmptyTable();
  QWidget* rowActions(const CustomerCreditRow& row, bool tile);
  int availableWidth() const;
  QString translated(const QString& english) const;

  WorkspaceContext context_;
  CustomersWorkspaceState state_;
  CustomerCreditModel* model_ = nullptr;

  QWidget* frame_ = nullptr;
  QWidget* spinner_ = nullptr;
  QWidget* main_ = nullptr;
  SVButton* addButton_ = nullptr;
  SVButton* remindersButton_ = nullptr;
  QVBoxLayout* summaryHost_ = nullptr;
  QWidget* summary_ = nullptr;
  QList<CustomerSummaryMetric> shownMetrics_;
  bool summaryWide_ = true;
  QBoxLayout* toolbar_ = nullptr;
  SVInput* search_ = nullptr;
  QWidget* selector_ = nullptr;
  QLabel* error_ = nullptr;
  SVButton* retry_ = nullptr;
  QVBoxLayout* tableHost_ = nullptr;
  QTableView* table_ = nullptr;
  // Tiles or the empty table.
  QVBoxLayout* bodyLayout_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* pagerLayout_ = nullptr;
  SVPaginationBar* pager_ = nullptr;

  bool wideToolbar_ = true;
  bool tableLayout_ = true;
  bool oneLineTiles_ = true;
  bool writing_ = false;
  bool reloadQueued_ = false;
};
