/*
 * Builds the billing screen in the constructor and afterwards swaps stacked pages, moves the two
 * cards and places the keyboard focus. Input goes down as calls on state_, and the state answers
 * with signals: changed() refreshes the picker and the checkout, the others show a toast, a snack
 * bar or the invoice preview. view_ decides the page, the button styles and the bottom bar, so it
 * is set before showView() and notifyBottomBar() run. Dialogs are registered with watchDialog(),
 * which lets the scan field know when it may take the focus again.
 */
#include "features/billing/billing_workspace.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/toolkit/busy_indicator.h"
#include "app/toolkit/flow_layout.h"
#include "app/toolkit/guarded_task.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/support/timer_scheduler.h"
#include "features/billing/add_item_toast.h"
#include "features/billing/billing_beep.h"
#include "features/billing/billing_panels.h"
#include "features/billing/billing_scan_field.h"
#include "features/billing/billing_workspace_state.h"
#include "features/billing/inline_customer_dialog.h"
#include "features/billing/invoice_history_panel.h"
#include "features/billing/invoice_preview_opener.h"
#include "features/billing/scanner_capture_dialog.h"

namespace {

// Used for failed scans; other snack bars keep the default duration of showSnack().
constexpr std::chrono::milliseconds kScanSnackDuration{2000};

// The content follows the viewport's width, so only vertical scrolling is offered; a child with a
// larger minimum width would be cut off with no bar to reach it.
QScrollArea* scrollOf(const QString& name, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(name);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return scroll;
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
  // The state borrows beep_ as a raw pointer and calls back into this screen for translation and
  // data changes, so it must be gone before the members are; the destructor sees to that.
  state_ = new BillingWorkspaceState(context.profile,
                                     {.repository = context.repository,
                                      .crashLog = &context.crashLog,
                                      .dataChanged = [this] { context_.notifyDataChanged(); },
                                      .beep = beep_.get(),
                                      .translate = [this](const QString& text) { return svT(this, text); }},
                                     this);
  toaster_ = new AddItemToaster(this, scheduler_);

  pages_ = new QStackedLayout(this);
  // While loading: only a card with a turning ring.
  auto* ringHost = new QWidget;
  auto* ringColumn = new QVBoxLayout(ringHost);
  ringColumn->addWidget(new BusyIndicator, 0, Qt::AlignCenter);
  loadingCard_ = new SVCard(ringHost, {}, this);
  loadingCard_->setObjectName(QStringLiteral("billingLoading"));
  pages_->addWidget(loadingCard_);

  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* switcher = new QWidget(content_);
  switcher->setObjectName(QStringLiteral("billingViewSwitcher"));
  auto* flow = new FlowLayout(switcher);
  newBillButton_ = new SVButton(
      svT(this, QStringLiteral("New Bill")), [this] { setBillingView(BillingView::newBill); },
      {.icon = QStringLiteral("done")}, switcher);
  newBillButton_->setObjectName(QStringLiteral("newBillViewButton"));
  historyButton_ = new SVButton(
      svT(this, QStringLiteral("Invoice History")), [this] { setBillingView(BillingView::history); },
      {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("receipt_long")}, switcher);
  historyButton_->setObjectName(QStringLiteral("historyViewButton"));
  flow->addWidget(newBillButton_);
  flow->addWidget(historyButton_);
  column->addWidget(switcher);

  auto* viewsHost = new QWidget(content_);
  views_ = new QStackedLayout(viewsHost);
  column->addWidget(viewsHost, 1);

  // New bill: the two cards either in two scrolling halves or in one scrolling column.
  newBillView_ = new QWidget;
  newBillView_->setObjectName(QStringLiteral("newBillView"));
  arrangements_ = new QStackedLayout(newBillView_);
  auto* sideBySide = new QWidget;
  auto* halves = new QHBoxLayout(sideBySide);
  halves->setContentsMargins(0, 0, 0, 0);
  halves->setSpacing(12);
  pickerScroll_ = scrollOf(QStringLiteral("pickerScroll"), sideBySide);
  checkoutScroll_ = scrollOf(QStringLiteral("checkoutScroll"), sideBySide);
  halves->addWidget(pickerScroll_, 1);
  halves->addWidget(checkoutScroll_, 1);
  // Added first, so this is index 0 and the stacked column below is index 1; arrangeNewBill()
  // selects them by these numbers.
  arrangements_->addWidget(sideBySide);
  stackedScroll_ = scrollOf(QStringLiteral("stackedScroll"), newBillView_);
  auto* stacked = new QWidget;
  stackedColumn_ = new QVBoxLayout(stacked);
  stackedColumn_->setContentsMargins(0, 0, 0, 0);
  stackedColumn_->setSpacing(12);
  stackedScroll_->setWidget(stacked);
  arrangements_->addWidget(stackedScroll_);

  // Made under this screen, so they read its language; their cards take them after.
  picker_ = new BillingCatalogPicker(*state_, scheduler_, this);
  checkout_ = new BillingCheckoutPanel(
      *state_, [this] { openCustomerDialog(); }, [this] { save(); }, this);
  // arrangeNewBill() finds each card as the parentWidget() of its panel, so nothing may be put
  // between a panel and its card.
  auto* pickerCard = new SVCard(picker_, {});
  pickerCard->setObjectName(QStringLiteral("catalogPickerCard"));
  auto* checkoutCard = new SVCard(checkout_, {});
  checkoutCard->setObjectName(QStringLiteral("checkoutCard"));
  stackedColumn_->addWidget(pickerCard);
  stackedColumn_->addWidget(checkoutCard);
  // Takes the spare height, which keeps the cards at the top. It stays last because the cards are
  // later put back at positions 0 and 1.
  stackedColumn_->addStretch(1);
  views_->addWidget(newBillView_);
  // The view is a plain QWidget, so its resizes are seen through eventFilter() instead of an
  // override.
  newBillView_->installEventFilter(this);

  historyHost_ = new QWidget;
  historyHost_->setObjectName(QStringLiteral("historyView"));
  auto* historyLayout = new QVBoxLayout(historyHost_);
  historyLayout->setContentsMargins(0, 0, 0, 0);
  views_->addWidget(historyHost_);
  pages_->addWidget(content_);

  BillingScanField* scan = picker_->scanField();
  connect(scan, &BillingScanField::submitted, this, &BillingWorkspace::submitScan);
  connect(scan, &BillingScanField::scannerRequested, this, &BillingWorkspace::openScannerCapture);
  connect(state_, &BillingWorkspaceState::changed, this, &BillingWorkspace::refresh);
  connect(state_, &BillingWorkspaceState::itemAdded, this,
          [this](const BillingCatalogItem& item, double quantity) { toaster_->show(item.name, quantity); });
  // The failure message is looked up for translation here, while the text of snackRequested below
  // is shown as it comes.
  connect(state_, &BillingWorkspaceState::scanFailed, this,
          [this](const QString& message) { showErrorSnack(this, svT(this, message), kScanSnackDuration); });
  connect(state_, &BillingWorkspaceState::snackRequested, this,
          [this](const QString& text) { showSnack(this, text); });
  connect(state_, &BillingWorkspaceState::previewRequested, this, [this](const QString& invoiceLocalId) {
    watchDialog(openInvoicePreview(this, context_, invoiceLocalId));
  });

  // Sets a first arrangement from whatever width the view has before it is laid out; the resize
  // that follows corrects it.
  arrangeNewBill();
  // Comes after the widgets and connections, so a signal sent during the call already finds its
  // receivers.
  state_->loadBillingData();
  showView();
  scanField()->focusField();
  // After the first frame: the bar, the back handler and the focus, once the shell's
  // inputs have arrived.
  QTimer::singleShot(0, this, [this] {
    notifyBottomBar();
    if (inputs_.setBackHandler) {
      // The shell holds this handler, so it keeps a QPointer instead of a bare this; once the
      // screen is gone it answers with nullopt.
      QPointer<BillingWorkspace> self(this);
      inputs_.setBackHandler([self]() -> QCoro::Task<std::optional<bool>> {
        if (self.isNull()) co_return std::nullopt;
        co_return self->handleBack();
      });
    }
    if (view_ == BillingView::newBill) scanField()->focusField();
  });
}

BillingWorkspace::~BillingWorkspace() {
  // The shell's hooks are not called from here: the shell shows the bar again and drops
  // the back handler itself on every module switch, and when the shell itself goes its
  // state is already gone by the time its children are deleted.
  // The state's signals reach widgets that are going; it goes first.
  disconnect(state_, nullptr, this, nullptr);
  // Left to QWidget's destructor, the state would be deleted with the other children, after beep_
  // and context_ had already been destroyed.
  delete state_;
}

BillingScanField* BillingWorkspace::scanField() const { return picker_->scanField(); }

// Switches the view only on the first inputs or when their history flag flips. If the user opened
// the history by button while the flag is false, further inputs with false leave the history
// showing. The date filter is passed on in either case.
void BillingWorkspace::receiveShellInputs(const ModuleShellInputs& inputs) {
  const bool first = !receivedInputs_;
  // Must be compared before inputs_ is overwritten on the next line.
  const bool modeChanged = first || inputs.billing.history != inputs_.billing.history;
  inputs_ = inputs;
  receivedInputs_ = true;
  if (history_) history_->setInitialDateFilter(invoiceDateFilterFromName(inputs_.billing.dateFilter));
  if (!modeChanged) return;
  view_ = inputs_.billing.history ? BillingView::history : BillingView::newBill;
  showView();
  // For the first inputs the constructor's deferred call reports the bar.
  if (!first) {
    QTimer::singleShot(0, this, [this] { notifyBottomBar(); });
  }
}

void BillingWorkspace::setBillingView(BillingView view) {
  view_ = view;
  showView();
  notifyBottomBar();
  if (view == BillingView::newBill) focusScanLater();
}

bool BillingWorkspace::handleBack() {
  if (view_ != BillingView::history) return false;
  view_ = BillingView::newBill;
  showView();
  notifyBottomBar();
  focusScanLater();
  return true;
}

// Reads view_, so callers change that first. The hook is empty until the shell's inputs have
// arrived, and then nothing is reported.
void BillingWorkspace::notifyBottomBar() {
  if (inputs_.setBottomBarVisible) inputs_.setBottomBarVisible(view_ == BillingView::newBill);
}

// The conditions are checked when the timer runs, not now, so a view switch or a dialog opened in
// between still counts. With this as context the call is dropped if the screen is destroyed first.
void BillingWorkspace::focusScanLater() {
  QTimer::singleShot(0, this, [this] { focusScanIfFree(); });
}

void BillingWorkspace::focusScanIfFree() {
  if (!isVisible() || view_ != BillingView::newBill) return;
  // A dialog or sheet on top keeps the keyboard: a scanner burst must not reach the cart
  // behind it.
  for (const QPointer<QDialog>& dialog : std::as_const(dialogs_)) {
    if (dialog && dialog->isVisible()) return;
  }
  scanField()->focusField();
}

void BillingWorkspace::watchDialog(QDialog* dialog) {
  if (dialog == nullptr) return;
  // QPointers become null when their dialog is deleted; clearing them out here keeps the list from
  // growing with every dialog opened.
  dialogs_.removeAll(nullptr);
  dialogs_.append(dialog);
  // However it closes (a button, Escape, a click beside it), the next scan has a field.
  connect(dialog, &QDialog::finished, this, [this] { focusScanLater(); });
}

void BillingWorkspace::showView() {
  newBillButton_->setVariant(view_ == BillingView::newBill ? SVButtonVariant::primary
                                                           : SVButtonVariant::secondary);
  historyButton_->setVariant(view_ == BillingView::history ? SVButtonVariant::primary
                                                           : SVButtonVariant::secondary);
  if (view_ == BillingView::history) {
    // The history panel is made on the first visit and reused after that. Until then
    // receiveShellInputs() has no panel to pass a date filter to, so the current one is handed
    // over here.
    if (!history_) {
      history_ = new InvoiceHistoryPanel(
          {.repository = context_.repository,
           .query = &historyQuery_,
           .dateFilter = invoiceDateFilterFromName(inputs_.billing.dateFilter),
           .openInvoice = [this](const QString& id) { watchDialog(openInvoicePreview(this, context_, id)); }},
          historyHost_);
      historyHost_->layout()->addWidget(history_);
    }
    views_->setCurrentWidget(historyHost_);
  } else {
    views_->setCurrentWidget(newBillView_);
  }
}

// Runs on every resize of the view but acts only when the width crosses the limit: 899 px is
// stacked, 900 px is side by side, and going from 1200 to 950 changes nothing. The same two cards
// are moved between the arrangements and never rebuilt, so what was typed in them stays.
void BillingWorkspace::arrangeNewBill() {
  const bool wide = newBillView_->width() >= kSideBySideWidth;
  // sideBySide_ starts as false, so without arranged_ a narrow first call would look like no
  // change and return.
  if (arranged_ && wide == sideBySide_) return;
  arranged_ = true;
  sideBySide_ = wide;
  QWidget* pickerCard = picker_->parentWidget();
  QWidget* checkoutCard = checkout_->parentWidget();
  if (wide) {
    pickerScroll_->setWidget(pickerCard);
    checkoutScroll_->setWidget(checkoutCard);
    arrangements_->setCurrentIndex(0);
  } else {
    // The scroll area must let go of the card before the column takes it, or it would go on
    // treating it as its own widget. On the first narrow call the halves are still empty, hence
    // the checks.
    if (pickerScroll_->widget() == pickerCard) pickerScroll_->takeWidget();
    if (checkoutScroll_->widget() == checkoutCard) checkoutScroll_->takeWidget();
    stackedColumn_->insertWidget(0, pickerCard);
    stackedColumn_->insertWidget(1, checkoutCard);
    // Changing a widget's parent hides it, so a card coming from a scroll area has to be shown
    // again.
    pickerCard->show();
    checkoutCard->show();
    arrangements_->setCurrentIndex(1);
  }
}

bool BillingWorkspace::eventFilter(QObject* watched, QEvent* event) {
  // The width that counts is the view's own.
  if (watched == newBillView_ && event->type() == QEvent::Resize) arrangeNewBill();
  // The event is only observed; passing it on lets the view handle its own resize.
  return QWidget::eventFilter(watched, event);
}

// Reached by Enter and by the automatic submit alike. The outcome is not awaited: it comes back
// through the state's itemAdded and scanFailed signals.
void BillingWorkspace::submitScan(const QString& code) {
  // A lookup still running keeps the field's text for the next try.
  if (state_->isScanning()) return;
  state_->scanAndAdd(code);
  scanField()->clear();
  scanField()->focusField();
}

void BillingWorkspace::openScannerCapture() {
  // A code still waiting in the field would otherwise be submitted behind the dialog.
  scanField()->cancelPendingSubmit();
  scanField()->clearFocus();
  // Codes from the dialog go straight to the state and not through submitScan(), so the text of
  // the scan field is neither used nor cleared.
  auto* dialog = new ScannerCaptureDialog([this](const QString& code) { return state_->scanAndAdd(code); },
                                          scheduler_, this);
  // The dialog is a child of this screen and would otherwise stay in memory until the screen goes.
  connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  watchDialog(dialog);
  dialog->open();
}

void BillingWorkspace::openCustomerDialog() {
  auto* dialog = new InlineCustomerDialog(state_->partyLabel(), this);
  watchDialog(dialog);
  connect(dialog, &QDialog::finished, this, [this, dialog] {
    // The deletion waits for the event loop, so reading result() below is still valid.
    dialog->deleteLater();
    // No result means the dialog closed without a customer to create.
    if (!dialog->result()) return;
    if (const std::optional<QString> snack = state_->createCustomer(*dialog->result()))
      showSnack(this, *snack);
  });
  dialog->open();
}

void BillingWorkspace::save() {
  // A second click while a sale is being saved must not start another one.
  if (state_->isSaving()) return;
  // The preview a sale opens keeps the focus; it comes back when the preview closes.
  runGuarded<void>(this, context_.crashLog, state_->saveInvoice(), [this] { focusScanIfFree(); });
}

// Runs on each changed() of the state. While loading, only the ring page is shown and the panels
// are left as they are; the first change after loading brings them up to date.
void BillingWorkspace::refresh() {
  const bool loading = state_->isLoading();
  pages_->setCurrentWidget(loading ? loadingCard_ : content_);
  if (loading) return;
  picker_->refresh();
  checkout_->refresh();
}
