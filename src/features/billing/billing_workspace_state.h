#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "core/billing/billing_catalog_item.h"
#include "core/billing/create_customer_input.h"
#include "core/offline/local_enums.h"
#include "core/offline/local_records.h"
#include "core/offline/usecases/invoice_rules.h"
#include "core/onboarding/onboarding_profile.h"
#include "core/support/format_routines.h"
#include "core/values/date_time.h"

class BillingBeep;
class CrashLogService;
class OfflineRepository;

// One line of the cart: the item as it was first added (its stock is the limit the
// cart checks against), the quantity and the unit price, which the cashier may edit.
struct BillingCartLine {
  BillingCatalogItem item;
  double quantity = 0;
  double unitPrice = 0;

  BillingCartLine copyWith(std::optional<double> newQuantity, std::optional<double> newUnitPrice = {}) const {
    return {item, newQuantity.value_or(quantity), newUnitPrice.value_or(unitPrice)};
  }
  double taxable() const { return quantity * unitPrice; }
  // GST is added on top of the price.
  double gstAmount() const { return taxable() * (item.gstRate / 100); }
  double grossTotal() const { return taxable() + (item.gstRate / 100) * taxable(); }
};

// The tax of one GST rate over the cart.
struct GstBreakdownEntry {
  double rate = 0;
  double taxable = 0;
  double tax = 0;
};

// "product:<id>" or "service:<id>": one cart line per key.
QString catalogSelectionKey(const BillingCatalogItem& item);
// The enabled methods in their fixed order, repeats once; all four when none is left.
QList<LocalPaymentMethod> normalizedPaymentMethods(const std::optional<QList<LocalPaymentMethod>>& methods);
LocalPaymentMethod defaultPaymentMethod(const QList<LocalPaymentMethod>& methods,
                                        std::optional<LocalPaymentMethod> preferred);
// The credit due date: ISO-8601, year first, fields beyond their range rolled over; none
// for anything else (a date written day first included).
std::optional<DateTime> readDueDate(const QString& text);
// The text a failure shows on the billing screen: a refused rule as "Bad state: " and
// its message; anything unexpected is recorded and shown in plain words (a full disk
// says that `change` was not saved).
QString billingFailureText(const std::exception_ptr& error, const CrashLogService* crashLog,
                           const QString& change = QStringLiteral("The change"));

// The grey summary of a catalogue tile: the template fields the counter cares about,
// " / " between them; a prefixed or suffixed field counts even when blank.
QString billingCatalogSummary(const BillingCatalogItem& item);
// "Stock 12.50 kg", or the unit alone for an item without stock.
QString catalogStockText(const BillingCatalogItem& item);
// The rate field's text: the price with its decimals, so Enter without an edit keeps it.
QString rateFieldText(double price);
// A customer chip: the name, with " - ₹N due" while the customer owes.
QString customerChipText(const LocalCustomer& customer);
// The cart header's line: "2 lines • 3 items", singular at exactly one.
QString cartCountText(const QList<BillingCartLine>& cart);

// The billing counter's state and rules, without widgets: catalogue and customer
// lists, the cart and its totals, scanning, and checkout with the steps after a sale.
// The screen shows what it holds and redraws on changed(); feedback that needs the
// screen (toast, snack bars, the preview) is asked for through the signals.
class BillingWorkspaceState : public QObject {
  Q_OBJECT

 public:
  struct Services {
    OfflineRepository& repository;
    const CrashLogService* crashLog = nullptr;
    // The shell's data-changed callback.
    std::function<void()> dataChanged;
    // Null: no beep (tests of the rules).
    BillingBeep* beep = nullptr;
    // The translation of a whole text in the screen's language (English when unset).
    std::function<QString(const QString&)> translate;
  };

  BillingWorkspaceState(const OnboardingProfile& profile, Services services, QObject* parent = nullptr);

  // ---- Loading ----
  // Catalogue (with the catalogue search text), customers (with the customer search
  // text) and payment methods. A failure keeps the lists and shows its text.
  void loadBillingData();
  // After a change made elsewhere (a pull from the cloud, another screen): the catalogue
  // and the customers again for the typed searches, without the loading view. The cart,
  // the selected customer (customers are never deleted) and the typed texts stay; with
  // none selected, the first listed customer is. A failure keeps the lists.
  void reloadLists();
  void searchCatalog(const QString& query);
  void searchCustomers(const QString& query);
  void selectCustomer(const QString& customerId);
  void selectPaymentMethod(LocalPaymentMethod method);
  // After the quick dialog: creates the customer, reloads the list and selects it.
  // The snack text on success, none on failure (the error line shows it).
  std::optional<QString> createCustomer(const CreateCustomerInput& input);
  // "Client" on the service template, else "Customer".
  QString partyLabel() const;
  bool isService() const;

  // ---- Cart ----
  bool addItem(const BillingCatalogItem& item);
  void incrementLine(int index);
  void decrementLine(int index);
  void removeLine(int index);
  void updateLineQuantity(int index, double quantity);
  void updateLinePrice(int index, double price);
  QMap<QString, double> selectedCatalogQuantities() const;

  // ---- Totals, read from the cart and the discount text each time ----
  double subtotal() const;
  double gstAmount() const;
  double discount() const;
  double total() const;
  // By rate, in the order each rate first appears; only lines with tax.
  QList<GstBreakdownEntry> gstBreakdown() const;

  // ---- Scanning ----
  // One lookup at a time; a code that arrives while one runs is dropped. True when the
  // item went into the cart. A lookup that fails shows its error and ends the scan.
  bool scanAndAdd(const QString& code);
  bool isScanning() const { return scanning_; }

  // ---- Checkout ----
  // The checks, the save and the steps after it: clear, reload, the shell's callback,
  // automatic printing, the confirmation and the preview.
  QCoro::Task<void> saveInvoice();
  // The input the checks let through (for the save and its tests).
  std::optional<CreateLocalInvoiceInput> checkedInvoiceInput();

  // ---- Text fields the screen edits ----
  QString catalogSearchText;
  QString customerSearchText;
  QString discountText;
  QString dueDateText;
  QString notesText;

  // ---- What the screen shows ----
  const QList<BillingCatalogItem>& catalogItems() const { return catalogItems_; }
  const QList<LocalCustomer>& customers() const { return customers_; }
  const QList<BillingCartLine>& cart() const { return cart_; }
  const QList<LocalPaymentMethod>& enabledPaymentMethods() const { return enabledMethods_; }
  std::optional<LocalPaymentMethod> selectedPaymentMethod() const { return selectedMethod_; }
  std::optional<QString> selectedCustomerId() const { return selectedCustomerId_; }
  std::optional<QString> errorText() const { return errorText_; }
  bool isLoading() const { return loading_; }
  bool isSaving() const { return saving_; }
  std::optional<QString> scanStatusText() const { return scanStatusText_; }
  bool scanStatusIsSuccess() const { return scanStatusIsSuccess_; }

 signals:
  void changed();
  // An item went into the cart (the toast; the beep has started).
  void itemAdded(const BillingCatalogItem& item, double quantity);
  // A scan that added nothing: the red snack bar.
  void scanFailed(const QString& message);
  // A confirmation for the snack bar, already in the screen's language.
  void snackRequested(const QString& text);
  // Open the preview of a saved invoice.
  void previewRequested(const QString& invoiceLocalId);

 private:
  QString tr(const QString& text) const;
  void setError(std::optional<QString> text);
  void fail(const std::exception_ptr& error, const QString& change = QStringLiteral("The change"));
  void showScanFeedback(const QString& message);
  void showItemAddedFeedback(const BillingCatalogItem& item, double quantity);
  bool lineExists(int index) const { return index >= 0 && index < cart_.size(); }
  std::optional<QString> lowStockRefusal(const BillingCatalogItem& item, double quantity) const;
  QCoro::Task<std::optional<QString>> autoPrintIfEnabled(QString invoiceLocalId);
  // One reload after the current event however many areas a change told.
  void scheduleReload();

  OnboardingProfile profile_;
  Services services_;
  QList<BillingCatalogItem> catalogItems_;
  QList<LocalCustomer> customers_;
  QList<BillingCartLine> cart_;
  QList<LocalPaymentMethod> enabledMethods_ = allPaymentMethods();
  std::optional<LocalPaymentMethod> selectedMethod_;
  std::optional<QString> selectedCustomerId_;
  std::optional<QString> errorText_;
  // A write of this screen's own runs: the change hub's signals it causes are not news.
  bool writing_ = false;
  bool reloadQueued_ = false;
  bool loading_ = true;
  bool saving_ = false;
  bool scanning_ = false;
  std::optional<QString> scanStatusText_;
  bool scanStatusIsSuccess_ = true;
};
