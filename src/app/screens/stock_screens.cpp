#include "app/screens/stock_screens.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <QCoroTask>

#include <memory>

#include "app/i18n/language_scope.h"
#include "app/toolkit/file_dialogs.h"
#include "app/workspace_context.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/network/network_status_service.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_backup_service.h"
#include "core/offline/offline_data_core.h"
#include "core/offline/offline_store.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/security/pos_session_manager.h"
#include "core/support/timer_scheduler.h"
#include "features/stock/adjust_stock_dialog.h"
#include "features/stock/product_dialog.h"
#include "features/stock/stock_history_sheet.h"
#include "features/stock/stock_workspace.h"

namespace {

void spinUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <class T>
T await(QCoro::Task<T> task) {
  std::optional<T> result;
  auto driver = [&]() -> QCoro::Task<> { result.emplace(co_await std::move(task)); };
  QCoro::Task<> running = driver();
  spinUntil([&] { return result.has_value(); });
  return std::move(*result);
}

// A small shop of the general-retail template, made once per run and kept.
struct SampleShop {
  SampleShop() {
    qputenv("STORVELLA_POS_DATA_DIR", dir.path().toUtf8());
    profile.businessName = QStringLiteral("Sharma General Store");
    profile.ownerName = QStringLiteral("Ravi Sharma");
    profile.categoryLabel = QStringLiteral("General retail");
    profile.businessTemplate = BusinessTemplate::generalRetail;
    await(core.repository.ensureInitialized(profile, QStringLiteral("screens-device")));
    const QStringList names{"Aashirvaad Atta 5kg",
                            "Amul Butter 500g",
                            "Basmati Rice 1kg",
                            "Bournvita 500g",
                            "Colgate Toothpaste",
                            "Dettol Soap",
                            "Fortune Sunflower Oil 1L",
                            "Good Day Biscuits",
                            "Haldiram Bhujia",
                            "Lux Soap",
                            "Maggi Noodles",
                            "Parle-G",
                            "Surf Excel 1kg",
                            "Tata Salt 1kg",
                            "Tata Tea Gold 250g",
                            "Toor Dal 1kg"};
    const QStringList categories{"Grocery", "Food & Beverage", "Grocery", "Food & Beverage",
                                 "Other",   "Other",           "Grocery", "Food & Beverage"};
    for (int index = 0; index < 58; ++index) {
      clock.advanceMicroseconds(1000);
      AddProductInput input;
      input.name = names.at(index % names.size()) +
                   (index < names.size() ? QString() : QStringLiteral(" #%1").arg(index / names.size() + 1));
      input.category = categories.at(index % categories.size());
      input.unit = index % 5 == 0 ? QStringLiteral("kg") : QStringLiteral("piece");
      input.sku = QStringLiteral("SKU-%1").arg(100 + index);
      input.salePrice = 20 + (index * 37) % 480;
      input.purchasePrice = input.salePrice * 0.8;
      input.gstRate = index % 3 == 0 ? 5 : 18;
      input.openingStock = (index * 7) % 40;
      input.minimumStock = 5;
      core.repository.addProduct(input);
    }
    first = core.repository.searchStockItems().at(0);
    clock.advanceMicroseconds(3600LL * 1000000);
    core.repository.adjustStock({first.id, 12, QStringLiteral("purchase")});
    clock.advanceMicroseconds(3600LL * 1000000);
    core.repository.adjustStock({first.id, -2, QStringLiteral("damage: broken seal")});
    first = core.repository.searchStockItems().at(0);
  }

  WorkspaceContext context(const QString& languageCode) {
    return WorkspaceContext{.repository = core.repository,
                            .changes = core.repository.changes(),
                            .sessionManager = sessionManager,
                            .network = network,
                            .crashLog = crashLog,
                            .fileDialogs = fileDialogs,
                            .profile = profile,
                            .role = ShellRole::owner,
                            .languageCode = languageCode};
  }

  static SampleShop& instance() {
    // Kept for the whole run: the screens drawn from it read it while they live.
    static SampleShop* shop = new SampleShop;
    return *shop;
  }

  QTemporaryDir dir;
  FixedClock clock{DateTime::local(2025, 4, 1, 10, 0, 0)};
  OfflineStore store{clock};
  StorvellaDatabase database{StorvellaDatabase::pathIn(dir.path())};
  OfflineBackupService backups{
      []() -> QCoro::Task<QString> { co_return QStringLiteral("screens-backup-key"); }, clock};
  InMemorySecureStorage secureStorage;
  SecureSessionStore sessionStore{secureStorage};
  PosSessionManager sessionManager{sessionStore};
  OfflineDataCore core{{store, database, backups, sessionManager, nullptr, clock}};
  NetworkStatusService network{TimerScheduler::system(),
                               QUrl(QStringLiteral("http://127.0.0.1:9/manifest.json")),
                               [](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; }};
  CrashLogService crashLog{clock};
  DesktopFileDialogs fileDialogs;
  OnboardingProfile profile;
  StockListItem first;
};

// A window that opens its dialog once it has its drawn size, laid in it as a child so
// that the picture holds both.
class DialogStage final : public QWidget {
 public:
  DialogStage(const QString& languageCode, std::function<QDialog*(QWidget* stage)> make, bool embed = true)
      : make_(std::move(make)), embed_(embed) {
    new AppLanguageScope(this, languageCode);
    setStyleSheet(QStringLiteral("DialogStage { background: #94A3B8; }"));
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(0x94, 0xA3, 0xB8));
    setPalette(shade);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (dialog_ != nullptr) return;
    dialog_ = make_(this);
    if (embed_) {
      dialog_->setWindowFlags(Qt::Widget);
      dialog_->setAutoFillBackground(true);
      dialog_->adjustSize();
      const QSize size = dialog_->size().boundedTo(this->size() - QSize(0, 16));
      dialog_->resize(size);
      dialog_->move((width() - size.width()) / 2, std::max(0, (height() - size.height()) / 2));
      dialog_->show();
    } else {
      dialog_->open();
    }
  }

 private:
  std::function<QDialog*(QWidget*)> make_;
  bool embed_;
  QDialog* dialog_ = nullptr;
};

QWidget* workspaceScreen(const QString& languageCode) {
  auto* root = new QWidget();
  new AppLanguageScope(root, languageCode);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(16, 16, 16, 16);
  auto* workspace = new StockWorkspace(SampleShop::instance().context(languageCode), root);
  layout->addWidget(workspace);
  spinUntil([&] { return !workspace->state().loading; });
  return root;
}

const Clock& screensClock() { return SampleShop::instance().clock; }

}  // namespace

QList<ScreenEntry> stockScreens() {
  return {
      {QStringLiteral("stock-workspace"),
       [](const QString& language, const ScreenTranslate&) { return workspaceScreen(language); }},
      {QStringLiteral("stock-product-add"),
       [](const QString& language, const ScreenTranslate&) -> QWidget* {
         return new DialogStage(language, [](QWidget* stage) {
           SampleShop& shop = SampleShop::instance();
           return new ProductDialog(BusinessTemplate::medicalExpiry, std::nullopt,
                                    {shop.fileDialogs, QString(), screensClock()}, stage);
         });
       }},
      {QStringLiteral("stock-product-edit"),
       [](const QString& language, const ScreenTranslate&) -> QWidget* {
         return new DialogStage(language, [](QWidget* stage) {
           SampleShop& shop = SampleShop::instance();
           return new ProductDialog(BusinessTemplate::generalRetail, shop.first,
                                    {shop.fileDialogs, QString(), screensClock()}, stage);
         });
       }},
      {QStringLiteral("stock-adjust"),
       [](const QString& language, const ScreenTranslate&) -> QWidget* {
         return new DialogStage(language, [](QWidget* stage) {
           return new AdjustStockDialog(SampleShop::instance().first, true, stage);
         });
       }},
      {QStringLiteral("stock-history"),
       [](const QString& language, const ScreenTranslate&) -> QWidget* {
         return new DialogStage(
             language,
             [](QWidget* stage) {
               SampleShop& shop = SampleShop::instance();
               return new StockHistorySheet(shop.first, shop.core.repository.loadStockLedger(shop.first.id),
                                            stage);
             },
             false);
       }},
  };
}
