#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include "app/toolkit/guarded_task.h"
#include "app/workspace_context.h"
#include "features/stock/stock_list_views.h"
#include "features/stock/stock_workspace_state.h"

class QLabel;
class QStackedWidget;
class QToolButton;
class SVButton;
class SVIconButton;
class SVInput;
class SVPaginationBar;

// The inventory module: the product list with its filters, pages and summary, and the
// flows that add and edit products, adjust stock and show a product's history. A
// business of the service template sees its service catalogue instead.
class StockWorkspace final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideFrom = 820;

  StockWorkspace(const WorkspaceContext& context, QWidget* parent = nullptr);
  ~StockWorkspace() override;

  const StockWorkspaceState& state() const { return state_; }
  StockListView* listView() const { return list_; }

  // The flows, as the buttons and row actions start them.
  QCoro::Task<void> showAddProductDialog();
  QCoro::Task<void> showEditProductDialog(StockListItem item);
  QCoro::Task<void> showAdjustDialog(StockListItem item, bool reduce);
  QCoro::Task<void> showStockHistory(StockListItem item);
  // The adjustment flow once its dialog has closed with a draft: the facade's change,
  // the list's update and the snack bar, or the refusal in the error line.
  void adjust(const StockListItem& item, const StockAdjustmentDraft& draft);
  // Reads the products (off the UI thread) and shows them.
  QCoro::Task<void> load(bool showProgress = true);

  // The inventory file flows: each runs only while no other file flow runs.
  QCoro::Task<void> showInventoryActionsSheet();
  QCoro::Task<void> chooseInventoryExport();
  QCoro::Task<void> exportInventoryCsv();
  QCoro::Task<void> exportInventoryXlsx();
  QCoro::Task<void> downloadImportTemplate();
  QCoro::Task<void> importInventory();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  QWidget* buildHeader();
  QWidget* buildToolbar();
  void refresh();
  void refreshList();
  void runAction(StockAction action, const StockListItem& item);
  void showFailure(const QString& message);
  void afterChange(const QString& snack);
  QString text(const QString& english) const;
  // Asks where to save the file the builder makes (off the UI thread), writes it and
  // confirms; a refusal goes to the error line.
  QCoro::Task<void> saveInventoryFile(const std::function<QByteArray()>& build, const QString& proposedName,
                                      const QString& filter, const QString& confirmation);
  // A sheet of entries (icon, title, subtitle, object name); the chosen index, or -1.
  QCoro::Task<int> chooseFromSheet(const QList<QStringList>& entries, const QString& objectName);
  void setFileOperationRunning(bool running);

  WorkspaceContext context_;
  StockWorkspaceState state_;
  LoadGuard loads_;
  bool isService_;
  bool ownWrite_ = false;

  QStackedWidget* stack_ = nullptr;
  QWidget* progress_ = nullptr;
  QWidget* serviceHolder_ = nullptr;
  QWidget* main_ = nullptr;
  QWidget* wideHeader_ = nullptr;
  QWidget* compactHeader_ = nullptr;
  QList<QWidget*> fileButtons_;
  QLabel* productsPill_ = nullptr;
  QLabel* lowPill_ = nullptr;
  QLabel* outPill_ = nullptr;
  QLabel* shown_ = nullptr;
  SVInput* search_ = nullptr;
  QToolButton* filters_ = nullptr;
  QWidget* filterPanel_ = nullptr;
  QLabel* error_ = nullptr;
  QStackedWidget* listStack_ = nullptr;
  StockListView* list_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* pagerHolder_ = nullptr;
  SVPaginationBar* pager_ = nullptr;
};
