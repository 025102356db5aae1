#pragma once

#include <QWidget>

#include <memory>

#include "app/workspace_context.h"

class AddItemToaster;
class BillingBeep;
class BillingScanField;
class BillingWorkspaceState;
class QLabel;
class QVBoxLayout;
class SVButton;
class TimerScheduler;

// The billing counter: the scan field, the cart, the totals and the save. The screen
// only lays out and forwards input; the rules live in BillingWorkspaceState.
class BillingWorkspace : public QWidget {
  Q_OBJECT

 public:
  BillingWorkspace(const WorkspaceContext& context, QWidget* parent = nullptr);
  // `scheduler` times the scan field's automatic submit, the scanner dialog and the toast.
  BillingWorkspace(const WorkspaceContext& context, QWidget* parent, TimerScheduler& scheduler);
  ~BillingWorkspace() override;

  BillingWorkspaceState& state() const { return *state_; }
  BillingScanField* scanField() const { return scanField_; }
  AddItemToaster& toaster() const { return *toaster_; }
  void openScannerCapture();
  void openCustomerDialog();
  void save();

 private:
  void submitScan(const QString& code);
  void refresh();

  WorkspaceContext context_;
  TimerScheduler& scheduler_;
  std::unique_ptr<BillingBeep> beep_;
  BillingWorkspaceState* state_;
  AddItemToaster* toaster_;
  BillingScanField* scanField_;
  QLabel* scanStatus_;
  QLabel* customer_;
  QVBoxLayout* cartRows_;
  QLabel* totals_;
  QLabel* error_;
  SVButton* saveButton_;
};
