#include "app/screens/sample_shop.h"

#include <QUrl>

#include "app/root/root_services.h"
#include "core/support/timer_scheduler.h"

namespace {

DateTime april(int day, int hour = 10, int minute = 0) { return DateTime::local(2025, 4, day, hour, minute); }

LocalInvoice invoiceOf(int number, const QString& customer, double total, LocalPaymentMethod method,
                       const DateTime& at) {
  LocalInvoice invoice;
  invoice.localId = QStringLiteral("inv-%1").arg(number);
  invoice.invoiceNumber = QStringLiteral("INV-25-A1-%1").arg(number, 6, 10, QLatin1Char('0'));
  invoice.customerLocalId = customer;
  invoice.subtotal = total;
  invoice.totalAmount = total;
  invoice.paymentMethod = method;
  invoice.paymentStatus =
      method == LocalPaymentMethod::credit ? QStringLiteral("pending") : QStringLiteral("paid");
  invoice.createdAt = at;
  return invoice;
}

LocalExpense expenseOf(int number, const QString& category, double amount, std::optional<QString> vendor,
                       std::optional<QString> description, LocalPaymentMethod method, const DateTime& at) {
  return {QStringLiteral("exp-%1").arg(number),
          category,
          amount,
          std::move(vendor),
          std::move(description),
          method,
          LocalSyncStatus::pending,
          at};
}

}  // namespace

SampleShop& SampleShop::instance() {
  static SampleShop shop;
  return shop;
}

SampleShop::SampleShop() : clock_(april(16, 15, 30)) {
  // The data core finds its directory through the environment on first use.
  qputenv("STORVELLA_POS_DATA_DIR", dir_.path().toUtf8());
  services_ = std::make_unique<RootServices>(
      RootServices::Options{.secureStorage = &secureStorage_, .clock = clock_});
  // Built but never started: the screens drawn here do not watch the network.
  network_ = std::make_unique<NetworkStatusService>(
      TimerScheduler::system(), QUrl(QStringLiteral("http://127.0.0.1:9/")),
      [](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; });
  profile_.businessName = QStringLiteral("Sharma Kirana");
  profile_.ownerName = QStringLiteral("Asha Sharma");
  profile_.categoryLabel = QStringLiteral("Kirana / Grocery");
  profile_.businessTemplate = BusinessTemplate::generalRetail;
  store();
}

SampleShop::~SampleShop() = default;

const CrashLogService& SampleShop::crashLog() const { return services_->crashLog; }

void SampleShop::store() {
  OfflineDatabaseState state;
  state.deviceProfile = {QStringLiteral("device-1"), QStringLiteral("A1"), april(1)};
  state.businessProfile.businessName = profile_.businessName;
  state.businessProfile.ownerName = profile_.ownerName;
  state.businessProfile.businessTemplate = profile_.businessTemplate;
  state.customers = {
      {.localId = "cust-1", .name = "Anil Traders", .phone = "9000000001", .outstandingBalance = 1850},
      {.localId = "cust-2", .name = "Bina Stores", .phone = "9000000002", .outstandingBalance = 420}};
  const auto product = [](const char* id, const char* name, double sale, double purchase, double stock,
                          double minimum) {
    LocalProduct p;
    p.localId = id;
    p.name = name;
    p.unit = QStringLiteral("piece");
    p.salePrice = sale;
    p.purchasePrice = purchase;
    p.currentStock = stock;
    p.minimumStock = minimum;
    return p;
  };
  state.products = {product("prod-1", "Basmati Rice 5 kg", 640, 540, 3, 5),
                    product("prod-2", "Sunflower Oil 1 L", 165, 140, 48, 10),
                    product("prod-3", "Toor Dal 1 kg", 150, 126, 0, 4),
                    product("prod-4", "Masala Tea 250 g", 120, 96, 30, 6),
                    product("prod-5", "Detergent Powder 1 kg", 110, 88, 22, 5)};
  const struct {
    const char* id;
    const char* name;
    double price;
  } items[] = {{"prod-1", "Basmati Rice 5 kg", 640},
               {"prod-2", "Sunflower Oil 1 L", 165},
               {"prod-3", "Toor Dal 1 kg", 150},
               {"prod-4", "Masala Tea 250 g", 120},
               {"prod-5", "Detergent Powder 1 kg", 110}};
  int number = 1;
  for (int day = 1; day <= 16; ++day) {
    for (int sale = 0; sale < 1 + day % 3; ++sale) {
      const auto& item = items[(day + sale) % 5];
      const double quantity = 1 + (day * 7 + sale) % 4;
      const double total = quantity * item.price;
      const LocalPaymentMethod method =
          (day + sale) % 5 == 0
              ? LocalPaymentMethod::credit
              : ((day + sale) % 2 == 0 ? LocalPaymentMethod::upi : LocalPaymentMethod::cash);
      LocalInvoice invoice =
          invoiceOf(number, day % 2 == 0 ? "cust-1" : "cust-2", total, method, april(day, 9 + sale));
      state.invoices.append(invoice);
      state.invoiceItems.append({QStringLiteral("item-%1").arg(number), invoice.localId, item.id, item.name,
                                 std::nullopt, quantity, item.price, 0, 0, 0, total});
      if (method != LocalPaymentMethod::credit)
        state.payments.append({QStringLiteral("pay-%1").arg(number), invoice.localId, total, method,
                               LocalSyncStatus::pending, invoice.createdAt});
      ++number;
    }
  }
  state.expenses = {
      expenseOf(1, "rent", 18000, "Gupta Properties", "April shop rent", LocalPaymentMethod::upi, april(1)),
      expenseOf(2, "salary", 9500, "Ramesh", "Helper wages", LocalPaymentMethod::cash, april(1, 18)),
      expenseOf(3, "electricity", 2240.5, "State Power Board", std::nullopt, LocalPaymentMethod::upi,
                april(5)),
      expenseOf(4, "transport", 650, "City Tempo", "Stock pickup from the market", LocalPaymentMethod::cash,
                april(8)),
      expenseOf(5, "packaging", 480, std::nullopt, "Carry bags", LocalPaymentMethod::cash, april(11)),
      expenseOf(6, "maintenance", 1200, "Cool Air Services", "Freezer repair", LocalPaymentMethod::card,
                april(13)),
      expenseOf(7, "other", 150, std::nullopt, std::nullopt, LocalPaymentMethod::cash, april(15)),
      expenseOf(8, "transport", 300, "City Tempo", std::nullopt, LocalPaymentMethod::upi, april(16, 11)),
  };
  services_->offlineStore.save(state);
  services_->dataCore.writer.replaceCoreState(state);
  // Builds the report figures now, so the screens show them at once.
  services_->repository.loadDashboardReport();
}

WorkspaceContext SampleShop::context(const QString& languageCode) {
  return WorkspaceContext{
      .repository = services_->repository,
      .changes = services_->repository.changes(),
      .cloudClient = nullptr,
      .sessionManager = services_->sessionManager,
      .network = *network_,
      .crashLog = services_->crashLog,
      .fileDialogs = fileDialogs_,
      .profile = profile_,
      .role = ShellRole::owner,
      .languageCode = languageCode,
  };
}
