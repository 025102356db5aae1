#include "features/billing/billing_workspace.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "app/i18n/language_scope.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/toolkit/guarded_task.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/support/format_routines.h"
#include "core/support/timer_scheduler.h"
#include "features/billing/add_item_toast.h"
#include "features/billing/billing_beep.h"
#include "features/billing/billing_scan_field.h"
#include "features/billing/billing_workspace_state.h"
#include "features/billing/inline_customer_dialog.h"
#include "features/billing/invoice_preview_opener.h"
#include "features/billing/scanner_capture_dialog.h"

namespace {

constexpr std::chrono::milliseconds kScanSnackDuration{2000};

QString gstRateText(double rate) {
  return rate == std::floor(rate) ? QString::number(rate, 'f', 0) : QString::number(rate, 'f', 2);
}

}  // namespace

BillingWorkspace::BillingWorkspace(const WorkspaceContext& context, QWidget* parent)
    : BillingWorkspace(context, parent, TimerScheduler::system()) {}

BillingWorkspace::BillingWorkspace(const WorkspaceContext& context, QWidget* parent,
                                   TimerScheduler& scheduler)
    : QWidget(parent),
      context_(context),
      scheduler_(scheduler),
      beep_(std::make_unique<BillingBeep>(context.hostChannels, [] { QApplication::beep(); })) {
  setObjectName(QStringLiteral("billingWorkspace"));
  state_ = new BillingWorkspaceState(context.profile,
                                     {.repository = context.repository,
                                      .crashLog = &context.crashLog,
                                      .dataChanged = [this] { context_.notifyDataChanged(); },
                                      .beep = beep_.get(),
                                      .translate = [this](const QString& text) { return svT(this, text); }},
                                     this);
  toaster_ = new AddItemToaster(this, scheduler_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);

  scanField_ = new BillingScanField(scheduler_, this);
  layout->addWidget(scanField_);
  scanStatus_ = new QLabel(this);
  scanStatus_->setObjectName(QStringLiteral("scanStatus"));
  layout->addWidget(scanStatus_);

  auto* customerRow = new QHBoxLayout;
  customer_ = new QLabel(this);
  customer_->setObjectName(QStringLiteral("selectedCustomer"));
  customerRow->addWidget(customer_, 1);
  auto* addCustomer = new SVButton(
      svT(this, QStringLiteral("Add ") + state_->partyLabel()), [this] { openCustomerDialog(); },
      {.variant = SVButtonVariant::ghost, .icon = QStringLiteral("person_add")}, this);
  addCustomer->setObjectName(QStringLiteral("addCustomerButton"));
  customerRow->addWidget(addCustomer);
  layout->addLayout(customerRow);

  auto* cartHost = new QWidget;
  cartRows_ = new QVBoxLayout(cartHost);
  cartRows_->setContentsMargins(0, 0, 0, 0);
  cartRows_->setSpacing(6);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("cartList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(cartHost);
  layout->addWidget(scroll, 1);

  totals_ = new QLabel(this);
  totals_->setObjectName(QStringLiteral("billTotals"));
  totals_->setTextFormat(Qt::PlainText);
  layout->addWidget(totals_);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("billingError"));
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("color: #EF4444;"));
  layout->addWidget(error_);
  saveButton_ = new SVButton(
      svT(this, QStringLiteral("Save offline invoice")), [this] { save(); },
      {.icon = QStringLiteral("receipt_long"), .fullWidth = true}, this);
  saveButton_->setObjectName(QStringLiteral("saveInvoiceButton"));
  layout->addWidget(saveButton_);

  connect(scanField_, &BillingScanField::submitted, this, &BillingWorkspace::submitScan);
  connect(scanField_, &BillingScanField::scannerRequested, this, &BillingWorkspace::openScannerCapture);
  connect(state_, &BillingWorkspaceState::changed, this, &BillingWorkspace::refresh);
  connect(state_, &BillingWorkspaceState::itemAdded, this,
          [this](const BillingCatalogItem& item, double quantity) { toaster_->show(item.name, quantity); });
  connect(state_, &BillingWorkspaceState::scanFailed, this,
          [this](const QString& message) { showErrorSnack(this, svT(this, message), kScanSnackDuration); });
  connect(state_, &BillingWorkspaceState::snackRequested, this,
          [this](const QString& text) { showSnack(this, text); });
  connect(state_, &BillingWorkspaceState::previewRequested, this,
          [this](const QString& invoiceLocalId) { openInvoicePreview(this, context_, invoiceLocalId); });

  state_->loadBillingData();
  scanField_->focusField();
}

BillingWorkspace::~BillingWorkspace() {
  // The state's signals reach widgets that are going; it goes first.
  delete state_;
}

void BillingWorkspace::submitScan(const QString& code) {
  // A lookup still running keeps the field's text for the next try.
  if (state_->isScanning()) return;
  state_->scanAndAdd(code);
  scanField_->clear();
  scanField_->focusField();
}

void BillingWorkspace::openScannerCapture() {
  scanField_->cancelPendingSubmit();
  scanField_->clearFocus();
  auto* dialog = new ScannerCaptureDialog([this](const QString& code) { return state_->scanAndAdd(code); },
                                          scheduler_, this);
  connect(dialog, &QDialog::finished, this, [this, dialog] {
    dialog->deleteLater();
    scanField_->focusField();
  });
  dialog->open();
}

void BillingWorkspace::openCustomerDialog() {
  auto* dialog = new InlineCustomerDialog(state_->partyLabel(), this);
  connect(dialog, &QDialog::finished, this, [this, dialog] {
    dialog->deleteLater();
    if (!dialog->result()) return;
    if (const std::optional<QString> snack = state_->createCustomer(*dialog->result()))
      showSnack(this, *snack);
  });
  dialog->open();
}

void BillingWorkspace::save() {
  if (state_->isSaving()) return;
  runGuarded<void>(this, context_.crashLog, state_->saveInvoice(), {});
}

void BillingWorkspace::refresh() {
  const BillingWorkspaceState& s = *state_;
  const std::optional<QString> status = s.scanStatusText();
  scanStatus_->setVisible(status.has_value());
  scanStatus_->setText(status ? svT(this, *status) : QString());
  scanStatus_->setStyleSheet(s.scanStatusIsSuccess() ? QStringLiteral("color: #10B981;")
                                                     : QStringLiteral("color: #EF4444;"));

  QString customerName;
  for (const LocalCustomer& customer : s.customers()) {
    if (s.selectedCustomerId() == customer.localId) customerName = customer.name;
  }
  customer_->setText(
      s.partyLabel() + QStringLiteral(": ") +
      (customerName.isEmpty() ? s.selectedCustomerId().value_or(QStringLiteral("-")) : customerName));

  while (QLayoutItem* item = cartRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (s.cart().isEmpty()) {
    auto* empty = new QLabel(svT(this, QStringLiteral("Cart is empty.")));
    empty->setObjectName(QStringLiteral("emptyCart"));
    cartRows_->addWidget(empty);
  }
  for (int index = 0; index < s.cart().size(); ++index) {
    const BillingCartLine& line = s.cart().at(index);
    auto* row = new QLabel(QStringLiteral("%1. %2  x %3  @ %4  =  %5")
                               .arg(index + 1)
                               .arg(line.item.name, quantityText(line.quantity), money(line.unitPrice),
                                    money(line.grossTotal())));
    row->setObjectName(QStringLiteral("cartLine"));
    row->setTextFormat(Qt::PlainText);
    cartRows_->addWidget(row);
  }
  cartRows_->addStretch(1);

  QStringList amounts{QStringLiteral("Subtotal  ") + money(s.subtotal()),
                      QStringLiteral("GST  ") + money(s.gstAmount())};
  for (const GstBreakdownEntry& entry : s.gstBreakdown()) {
    amounts << svT(this, QStringLiteral("GST ") + gstRateText(entry.rate) + QStringLiteral("% (") +
                             money(entry.taxable) + QStringLiteral(")")) +
                   QStringLiteral("  ") + money(entry.tax);
  }
  amounts << QStringLiteral("Discount  ") + money(s.discount())
          << QStringLiteral("Total  ") + money(s.total());
  totals_->setText(amounts.join(QLatin1Char('\n')));

  error_->setVisible(s.errorText().has_value());
  error_->setText(s.errorText().value_or(QString()));
  saveButton_->setLoading(s.isSaving());
  saveButton_->setLabel(
      svT(this, s.isSaving() ? QStringLiteral("Saving") : QStringLiteral("Save offline invoice")));
}
