#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/shell/module_workspaces.h"
#include "app/workspace_context.h"
#include "features/billing/invoice_history_panel.h"

class AddItemToaster;
class BillingBeep;
class BillingCatalogPicker;
class BillingCheckoutPanel;
class BillingScanField;
class BillingWorkspaceState;
class QDialog;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class SVButton;
class TimerScheduler;

enum class BillingView { newBill, history };

// The billing counter: a new bill (catalogue picker and checkout, side by side from
// 900 px and stacked below) or the invoice history, switched at the top. The screen
// only lays out and forwards input; the rules live in BillingWorkspaceState.
class BillingWorkspace : public QWidget, public ModuleInputsReceiver {
  Q_OBJECT

 public:
  static constexpr int kSideBySideWidth = 900;

  BillingWorkspace(const WorkspaceContext& context, QWidget* parent = nullptr);
  // `scheduler` times the scan field's automatic submit, the scanner dialog and the toast.
  BillingWorkspace(const WorkspaceContext& context, QWidget* parent, TimerScheduler& scheduler);
  ~BillingWorkspace() override;

  void receiveShellInputs(const ModuleShellInputs& inputs) override;
  const ModuleShellInputs& shellInputs() const { return inputs_; }

  BillingWorkspaceState& state() const { return *state_; }
  BillingScanField* scanField() const;
  AddItemToaster& toaster() const { return *toaster_; }
  BillingView view() const { return view_; }
  bool isSideBySide() const { return sideBySide_; }
  InvoiceHistoryPanel* historyPanel() const { return history_; }
  BillingCheckoutPanel* checkoutPanel() const { return checkout_; }
  BillingCatalogPicker* catalogPicker() const { return picker_; }

  void setBillingView(BillingView view);
  // The narrow layout's back: from the history to the new bill (true); false otherwise.
  bool handleBack();
  void openScannerCapture();
  void openCustomerDialog();
  void save();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void submitScan(const QString& code);
  void refresh();
  void arrangeNewBill();
  void showView();
  void notifyBottomBar();
  // After the current event: focus the scan field if the screen is still shown.
  void focusScanLater();
  // Now, unless the screen is hidden, shows the history, or a dialog of its own is open.
  void focusScanIfFree();
  // A dialog or sheet this screen opened: while it shows the scan field stays unfocused,
  // and its closing gives the scan field the focus back.
  void watchDialog(QDialog* dialog);

  WorkspaceContext context_;
  TimerScheduler& scheduler_;
  std::unique_ptr<BillingBeep> beep_;
  BillingWorkspaceState* state_;
  AddItemToaster* toaster_;
  ModuleShellInputs inputs_;
  bool receivedInputs_ = false;
  BillingView view_ = BillingView::newBill;
  QString historyQuery_;
  bool sideBySide_ = false;
  bool arranged_ = false;

  QStackedLayout* pages_;
  QWidget* loadingCard_;
  QWidget* content_;
  SVButton* newBillButton_;
  SVButton* historyButton_;
  QStackedLayout* views_;
  QWidget* newBillView_;
  QStackedLayout* arrangements_;
  QScrollArea* pickerScroll_;
  QScrollArea* checkoutScroll_;
  QScrollArea* stackedScroll_;
  QVBoxLayout* stackedColumn_;
  BillingCatalogPicker* picker_;
  BillingCheckoutPanel* checkout_;
  QWidget* historyHost_;
  QPointer<InvoiceHistoryPanel> history_;
  QList<QPointer<QDialog>> dialogs_;
};
