#include "app/screens/screen_registry.h"

#include <QAbstractButton>
#include <QDialog>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/kit_gallery.h"
#include "app/root/app_loading_screen.h"
#include "app/root/load_failed_screen.h"
#include "app/root/root_services.h"
#include "app/screens/billing_screens.h"
#include "app/screens/customers_screens.h"
#include "app/screens/sample_shell.h"
#include "app/screens/sample_shop.h"
#include "app/screens/sample_workspace_host.h"
#include "app/screens/stock_screens.h"
#include "app/shell/pos_shell.h"
#include "core/security/in_memory_secure_storage.h"
#include "features/billing/billing_workspace.h"
#include "features/billing/billing_workspace_state.h"
#include "features/expenses/expense_form_dialog.h"
#include "features/expenses/expenses_workspace.h"
#include "features/gate/cloud_account_gate_screen.h"
#include "features/onboarding/onboarding_screen.h"
#include "features/reports/reports_workspace.h"

namespace {

// The gate needs the root's services to exist; drawing it sends nothing and touches no file.
RootServices& sampleServices() {
  static InMemorySecureStorage storage;
  static RootServices services({.secureStorage = &storage});
  return services;
}

ScreenEntry gateEntry(const QString& name, AuthGateStep step, std::optional<QString> error = std::nullopt) {
  return {name, [step, error](const QString&, const ScreenTranslate&) {
            RootServices& services = sampleServices();
            auto* gate =
                new CloudAccountGateScreen(services.repository, services.cloudClient, services.deviceIdentity,
                                           std::nullopt, [](CloudAuthResult) {});
            gate->state().showSample(step, error);
            return gate;
          }};
}

OnboardingProfile sampleAccountProfile() {
  OnboardingProfile profile;
  profile.businessType = BusinessType::retail;
  profile.categoryLabel = QStringLiteral("Kirana / Grocery");
  profile.businessTemplate = BusinessTemplate::groceryKirana;
  profile.businessName = QStringLiteral("Kesari Traders");
  profile.ownerName = QStringLiteral("Jatin Kesari");
  profile.phone = QStringLiteral("9876543210");
  profile.email = QStringLiteral("jatin@kesari.in");
  return profile;
}

// The billing counter of the sample shop with three scans in its cart.
QWidget* billingWithCart(const QString& languageCode) {
  auto* host = new SampleWorkspaceHost();
  new AppLanguageScope(host, languageCode);
  auto* workspace = new BillingWorkspace(host->context(), host);
  host->setWorkspace(workspace);
  for (const char* code : {"89010001", "89010001", "89010005"})
    workspace->state().scanAndAdd(QString::fromLatin1(code));
  workspace->state().discountText = QStringLiteral("20");
  workspace->state().selectPaymentMethod(LocalPaymentMethod::upi);
  return host;
}

// A root in the language, holding the screen that `make` builds inside it (so the screen
// finds its language while it is built).
QWidget* inLanguage(const QString& languageCode, const std::function<QWidget*(QWidget* root)>& make) {
  auto* root = new QWidget;
  new AppLanguageScope(root, languageCode);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(make(root));
  return root;
}

// A dialog drawn in place over a dimmed backdrop, as it shows over its screen.
QWidget* dialogOver(const QString& languageCode, const std::function<QDialog*(QWidget* root)>& make) {
  auto* root = new QWidget;
  new AppLanguageScope(root, languageCode);
  root->setAutoFillBackground(true);
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, QColor(0x47, 0x55, 0x69));
  root->setPalette(palette);
  root->resize(1280, 720);
  QDialog* dialog = make(root);
  dialog->setWindowFlags(Qt::Widget);
  dialog->setAutoFillBackground(true);
  dialog->setStyleSheet(QStringLiteral("QDialog { background: white; border-radius: 12px; }"));
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(12, 16, 12, 16);
  layout->addWidget(dialog, 0, Qt::AlignCenter);
  return root;
}

void press(QWidget* screen, const char* name) {
  if (auto* button = screen->findChild<QAbstractButton*>(QLatin1String(name))) button->click();
}

ExpenseRow sampleExpense() {
  return {QStringLiteral("exp-3"),
          QStringLiteral("electricity"),
          99.5,
          QStringLiteral("State Power Board"),
          QStringLiteral("Meter reading 4512"),
          LocalPaymentMethod::upi,
          DateTime::local(2025, 4, 5)};
}

}  // namespace

QList<ScreenEntry> screenRegistry() {
  QList<ScreenEntry> entries{
      {QStringLiteral("kit-gallery"),
       [](const QString&, const ScreenTranslate& translate) { return buildKitGallery(translate); }},
      // The start-up screens are always in English: no language scope is placed there.
      {QStringLiteral("app-loading"),
       [](const QString&, const ScreenTranslate&) {
         auto* screen = new AppLoadingScreen();
         screen->finishFadeIn();
         return screen;
       }},
      {QStringLiteral("load-failed"),
       [](const QString&, const ScreenTranslate&) {
         return new LoadFailedScreen(QStringLiteral("Offline state could not be read."), [] {});
       }},
      // The sign-in gate and onboarding are always in English too.
      gateEntry(QStringLiteral("gate-mobile"), AuthGateStep::mobile),
      gateEntry(QStringLiteral("gate-mobile-error"), AuthGateStep::mobile,
                QStringLiteral("Enter a valid 10-digit Indian mobile number.")),
      gateEntry(QStringLiteral("gate-otp"), AuthGateStep::otp),
      gateEntry(QStringLiteral("gate-email"), AuthGateStep::email),
      gateEntry(QStringLiteral("gate-create-account"), AuthGateStep::createAccount),
      gateEntry(QStringLiteral("gate-device-recovery"), AuthGateStep::deviceRecovery),
      gateEntry(QStringLiteral("gate-recovery-otp"), AuthGateStep::recoveryOtp),
      gateEntry(QStringLiteral("gate-recovery-success"), AuthGateStep::recoverySuccess),
      {QStringLiteral("onboarding"),
       [](const QString&, const ScreenTranslate&) {
         return new OnboardingScreen([](OnboardingProfile) -> QCoro::Task<> { co_return; }, std::nullopt,
                                     false);
       }},
      {QStringLiteral("onboarding-other-invalid"),
       [](const QString&, const ScreenTranslate&) {
         auto* screen =
             new OnboardingScreen([](OnboardingProfile) -> QCoro::Task<> { co_return; }, std::nullopt, false);
         screen->state().setCategory(OnboardingState::categories().last());
         screen->state().validate();
         return screen;
       }},
      {QStringLiteral("onboarding-locked"),
       [](const QString&, const ScreenTranslate&) {
         auto* screen = new OnboardingScreen([](OnboardingProfile) -> QCoro::Task<> { co_return; },
                                             sampleAccountProfile(), true);
         screen->state().showSampleError(QStringLiteral("Enter cloud URL, email, and password."));
         return screen;
       }},
      {QStringLiteral("billing-workspace"),
       [](const QString& languageCode, const ScreenTranslate&) { return billingWithCart(languageCode); }},
      // The signed-in shell as the owner and as a cashier sees it, and the owner's More page.
      {QStringLiteral("shell-owner"),
       [](const QString& language, const ScreenTranslate&) {
         return buildSampleShell(QStringLiteral("owner"), language);
       }},
      {QStringLiteral("shell-cashier"),
       [](const QString& language, const ScreenTranslate&) {
         return buildSampleShell(QStringLiteral("cashier"), language, PosModule::billing);
       }},
      {QStringLiteral("shell-owner-more"),
       [](const QString& language, const ScreenTranslate&) {
         return buildSampleShell(QStringLiteral("owner"), language, PosModule::more);
       }},
      {QStringLiteral("shell-cashier-refused"),
       [](const QString& language, const ScreenTranslate&) {
         return buildSampleShell(QStringLiteral("cashier"), language, PosModule::expenses);
       }},
      {QStringLiteral("expenses"),
       [](const QString& code, const ScreenTranslate&) {
         return inLanguage(code, [code](QWidget* root) {
           return new ExpensesWorkspace(SampleShop::instance().context(code), root);
         });
       }},
      {QStringLiteral("expenses-range"),
       [](const QString& code, const ScreenTranslate&) {
         QWidget* screen = inLanguage(code, [code](QWidget* root) {
           return new ExpensesWorkspace(SampleShop::instance().context(code), root);
         });
         press(screen, "rangeToggle");
         return screen;
       }},
      {QStringLiteral("expense-add"),
       [](const QString& code, const ScreenTranslate&) {
         return dialogOver(code, [](QWidget* root) -> QDialog* {
           return new ExpenseFormDialog(std::nullopt, SampleShop::instance().clock(),
                                        SampleShop::instance().crashLog(), root);
         });
       }},
      {QStringLiteral("expense-edit"),
       [](const QString& code, const ScreenTranslate&) {
         return dialogOver(code, [](QWidget* root) -> QDialog* {
           return new ExpenseFormDialog(sampleExpense(), SampleShop::instance().clock(),
                                        SampleShop::instance().crashLog(), root);
         });
       }},
      {QStringLiteral("expense-delete"),
       [](const QString& code, const ScreenTranslate&) {
         return dialogOver(code,
                           [](QWidget* root) { return makeDeleteExpenseDialog(sampleExpense(), root); });
       }},
      {QStringLiteral("reports"),
       [](const QString& code, const ScreenTranslate&) {
         return inLanguage(code, [code](QWidget* root) {
           return new ReportsWorkspace(SampleShop::instance().context(code), root);
         });
       }},
      {QStringLiteral("reports-period"),
       [](const QString& code, const ScreenTranslate&) {
         QWidget* screen = inLanguage(code, [code](QWidget* root) {
           return new ReportsWorkspace(SampleShop::instance().context(code), root);
         });
         press(screen, "periodToggle");
         press(screen, "reportPreset-4");
         return screen;
       }},
  };
  entries << stockScreens();
  entries << customersScreens();
  entries << billingScreens();
  return entries;
}
