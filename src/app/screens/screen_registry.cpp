/*
 * Lists the screens that can be drawn by name. An entry pairs a name with a builder that returns a
 * new widget for a language, so making an entry builds no screen yet. The helpers before the list
 * wrap a screen in a language scope, lay a dialog over a backdrop, press buttons by object name or
 * fill in fixed sample data. Many entries draw over the single SampleShop, so they see what
 * earlier ones stored there, such as the session role or the notification inbox.
 */
#include "app/screens/screen_registry.h"

#include <QAbstractButton>
#include <QDialog>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "app/i18n/language_scope.h"
#include "app/kit/kit_gallery.h"
#include "app/root/app_loading_screen.h"
#include "app/root/load_failed_screen.h"
#include "app/root/root_services.h"
#include "app/screens/account_screens.h"
#include "app/screens/billing_screens.h"
#include "app/screens/customers_screens.h"
#include "app/screens/dashboard_screens.h"
#include "app/screens/growth_screens.h"
#include "app/screens/inventory_files_screens.h"
#include "app/screens/invoice_screens.h"
#include "app/screens/sample_shell.h"
#include "app/screens/sample_shop.h"
#include "app/screens/settings_screens.h"
#include "app/screens/stock_screens.h"
#include "app/screens/support_screens.h"
#include "app/shell/pos_shell.h"
#include "app/toolkit/file_dialogs.h"
#include "app/workspace_context.h"
#include "core/network/network_status_service.h"
#include "core/support/timer_scheduler.h"
#include "features/billing/billing_workspace.h"
#include "features/billing/billing_workspace_state.h"
#include "features/expenses/expense_form_dialog.h"
#include "features/expenses/expenses_workspace.h"
#include "features/gate/cloud_account_gate_screen.h"
#include "features/hardware/hardware_workspace.h"
#include "features/notifications/notification_centre_sheet.h"
#include "features/onboarding/onboarding_screen.h"
#include "features/reports/reports_workspace.h"

namespace {

// The gate needs the root's services to exist; drawing it sends nothing.
RootServices& sampleServices() { return SampleShop::instance().services(); }

// Packs a step and an optional error text into an entry. Both are captured by value, because the
// builder runs after this call has returned. The gate's result callback is empty, and showSample
// puts the gate straight at the step.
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

// A root in the language, holding the screen that `make` builds inside it (so
// the screen finds its language while it is built).
QWidget* inLanguage(const QString& languageCode, const std::function<QWidget*(QWidget* root)>& make) {
  auto* root = new QWidget;
  new AppLanguageScope(root, languageCode);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(make(root));
  return root;
}

// The billing counter of the sample shop with three scans in its cart.
QWidget* billingWithCart(const QString& languageCode) {
  // Set by the lambda below, which inLanguage calls before it returns, so the pointer is ready
  // when the scans use it.
  BillingWorkspace* workspace = nullptr;
  QWidget* screen = inLanguage(languageCode, [&](QWidget* root) {
    workspace = new BillingWorkspace(SampleShop::instance().context(languageCode), root);
    return workspace;
  });
  // The codes come from storeSales in the sample shop: 89010001 is the rice at 640, scanned twice,
  // and 89010005 the detergent at 110. The sale prices add up to 1390 before the discount.
  for (const char* code : {"89010001", "89010001", "89010005"})
    workspace->state().scanAndAdd(QString::fromLatin1(code));
  workspace->state().discountText = QStringLiteral("20");
  workspace->state().selectPaymentMethod(LocalPaymentMethod::upi);
  return screen;
}

// A dialog drawn in place over a dimmed backdrop, as it shows over its screen.
QWidget* dialogOver(const QString& languageCode, const std::function<QDialog*(QWidget* root)>& make) {
  // The order matters: the language scope and the backdrop are on root before make builds the
  // dialog, and only then is the dialog laid out inside it.
  auto* root = new QWidget;
  new AppLanguageScope(root, languageCode);
  root->setAutoFillBackground(true);
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, QColor(0x47, 0x55, 0x69));
  root->setPalette(palette);
  root->resize(1280, 720);
  QDialog* dialog = make(root);
  // A QDialog is a window of its own by default, even with a parent. Qt::Widget turns it into an
  // ordinary child that the layout can hold.
  dialog->setWindowFlags(Qt::Widget);
  dialog->setAutoFillBackground(true);
  // Gives the dialog its own white background; as a child it would otherwise take over the dark
  // Window colour of root's palette.
  dialog->setStyleSheet(QStringLiteral("QDialog { background: white; border-radius: 12px; }"));
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(12, 16, 12, 16);
  layout->addWidget(dialog, 0, Qt::AlignCenter);
  return root;
}

// Searches all descendants by object name and clicks the match. When no button has the name,
// nothing happens and the screen is drawn as it was, so a renamed button shows only in the
// picture.
void press(QWidget* screen, const char* name) {
  if (auto* button = screen->findChild<QAbstractButton*>(QLatin1String(name))) button->click();
}

// Passed straight to the edit and delete dialogs and not read from the shop. The id, category,
// vendor and day match the shop's third expense, but the amount is 99.5 instead of 2240.5 and
// there is a description.
ExpenseRow sampleExpense() {
  return {QStringLiteral("exp-3"),
          QStringLiteral("electricity"),
          99.5,
          QStringLiteral("State Power Board"),
          QStringLiteral("Meter reading 4512"),
          LocalPaymentMethod::upi,
          DateTime::local(2025, 4, 5)};
}

// What the shell hands a workspace, over the sample services; the network is never probed.
WorkspaceContext sampleWorkspaceContext(const QString& languageCode) {
  RootServices& services = sampleServices();
  // Static, because the screen that gets the context lives on after this function returns. One
  // network and one file dialogs object are made on the first call and serve the later ones too.
  static NetworkStatusService network(
      TimerScheduler::system(), QUrl(QStringLiteral("http://127.0.0.1:9/")),
      [](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; });
  static DesktopFileDialogs fileDialogs;
  return WorkspaceContext{.repository = services.repository,
                          .changes = services.repository.changes(),
                          .cloudClient = nullptr,
                          .sessionManager = services.sessionManager,
                          .network = network,
                          .crashLog = services.crashLog,
                          .fileDialogs = fileDialogs,
                          .profile = sampleAccountProfile(),
                          .role = ShellRole::owner,
                          .languageCode = languageCode};
}

// A workspace as the shell shows it: in the language's scope.
QWidget* inLanguage(QWidget* screen, const QString& languageCode) {
  // This overload takes a finished screen and puts the scope on the screen itself, with no root
  // around it. The other overload sets the scope first and builds the screen inside.
  new AppLanguageScope(screen, languageCode);
  return screen;
}

HardwareSummary sampleHardwareSummary() {
  HardwareSummary summary;
  summary.profile.printerEnabled = true;
  summary.profile.printerConnection = QStringLiteral("usb");
  summary.profile.printerName = QStringLiteral("TVS RP3160 Gold");
  summary.profile.printerAddress = QStringLiteral("usb://TVS/RP3160");
  summary.profile.paperWidthChars = 40;
  summary.profile.autoPrintAfterInvoice = true;
  // The pending and failed counts match the rows below, two and one. The sent count is larger than
  // the two synced rows, as the rows are just the recent jobs.
  summary.pendingCount = 2;
  summary.failedCount = 1;
  summary.sentCount = 14;
  const DateTime base = DateTime::local(2025, 4, 1, 18, 5, 0);
  const struct {
    const char* number;
    LocalSyncStatus status;
    int attempts;
    int minutes;
  } rows[] = {{"INV-25-A1-000142", LocalSyncStatus::pending, 0, 0},
              {"INV-25-A1-000141", LocalSyncStatus::pending, 0, -4},
              {"INV-25-A1-000140", LocalSyncStatus::failed, 2, -11},
              {"INV-25-A1-000139", LocalSyncStatus::synced, 1, -26},
              {"INV-25-A1-000138", LocalSyncStatus::synced, 1, -40}};
  // Turns each row into a job. A row with attempts gets a second time 30 seconds after its
  // creation, and one without gets none: the failed row is created 11 minutes before 18:05, at
  // 17:54:00, and its second time is 17:54:30. The error text goes only to the failed row.
  for (const auto& row : rows) {
    const DateTime created = base.addSeconds(row.minutes * 60);
    summary.recentJobs.append(
        {QString::fromLatin1(row.number), summary.profile.printerName, row.status, row.attempts, created,
         row.attempts > 0 ? std::optional<DateTime>(created.addSeconds(30)) : std::nullopt,
         row.status == LocalSyncStatus::failed
             ? std::optional<QString>(
                   QStringLiteral("Windows printer could not be opened. Printer queue \"") +
                   summary.profile.printerName + QStringLiteral("\" was not found."))
             : std::nullopt});
  }
  return summary;
}

// Captures only the status line; the workspace and its summary are built when the entry is drawn.
// showSample gives the page the fixed summary above, along with the status line if there is one.
ScreenEntry hardwareEntry(const QString& name, std::optional<HardwareWorkspaceState::StatusLine> status) {
  return {name, [status](const QString& languageCode, const ScreenTranslate&) {
            auto* screen = new HardwareWorkspace(sampleWorkspaceContext(languageCode));
            screen->showSample(sampleHardwareSummary(), status);
            return inLanguage(screen, languageCode);
          }};
}

// The inbox the notification centre samples show, written once into the sample database.
void fillSampleInbox() {
  // A function-local static is initialised once, so the first call writes the rows and later calls
  // do nothing. If a write throws, the static stays uninitialised and the next call tries again.
  static const bool filled = [] {
    LocalNotificationRepository& store = sampleServices().notificationStore;
    // Ages count back from the system clock, not from the shop's fixed one: 42 is 42 minutes ago,
    // and 60 * 27 is 27 hours ago.
    const DateTime now = SystemClock::instance().now();
    const struct {
      const char* key;
      PosNotificationType type;
      PosNotificationSeverity severity;
      const char* title;
      const char* message;
      const char* target;
      int minutesAgo;
      bool read;
    } rows[] = {
        {"sync_failed", PosNotificationType::syncFailed, PosNotificationSeverity::critical, "Sync failed",
         "3 changes could not reach the cloud. Check the internet connection and retry from the sync panel.",
         "sync", 0, false},
        {"low_stock:rice", PosNotificationType::lowStock, PosNotificationSeverity::warning,
         "Low stock: Basmati Rice 5 kg",
         "Only 2 left, at or below the minimum of 5. Reorder before the weekend rush so the shelf does not "
         "run empty, and check the other rice packs while you are at it.",
         "stock", 42, false},
        {"cloud:cn-1", PosNotificationType::announcement, PosNotificationSeverity::info,
         "GST filing reminder", "GSTR-1 for March is due on the 11th.", "", 60 * 5, true},
        {"update_available:1.4.0", PosNotificationType::updateAvailable, PosNotificationSeverity::info,
         "Update available", "Version 1.4.0 is ready to install.", "update", 60 * 27, true},
    };
    for (const auto& row : rows) {
      PosNotificationDraft draft;
      draft.type = row.type;
      draft.severity = row.severity;
      draft.title = QString::fromUtf8(row.title);
      draft.message = QString::fromUtf8(row.message);
      // An empty target leaves actionTarget unset, as for the GST reminder.
      if (*row.target) draft.actionTarget = QString::fromLatin1(row.target);
      draft.source = QStringLiteral("sample");
      draft.dedupeKey = QString::fromLatin1(row.key);
      draft.createdAt = now.addSeconds(-60 * row.minutesAgo);
      const PosNotificationItem item = store.upsertNotification(draft);
      // Needs the id that upsertNotification returns, so a row is written first and then marked.
      // The last two rows are read, which leaves the first two for the unread filter.
      if (row.read) store.markRead(item.localId);
    }
    return true;
  }();
  Q_UNUSED(filled);
}

// The centre opened over an empty window, as the shell opens it from its bell.
QWidget* notificationCentreSample(const QString& languageCode, const char* filter) {
  // The filter is the object name of the button to press. It is pressed before the sheet is
  // opened; a name that is not found leaves the sheet as it starts.
  auto* window = new QWidget;
  window->setObjectName(QStringLiteral("notificationCentreHost"));
  window->setStyleSheet(QStringLiteral("#notificationCentreHost { background: #F8FAFC; }"));
  new AppLanguageScope(window, languageCode);
  fillSampleInbox();
  RootServices& services = sampleServices();
  auto* sheet = new NotificationCentreSheet(
      {services.notificationStore, services.repository, nullptr, services.sessionManager, services.crashLog},
      [](const QString&) {}, window);
  if (auto* segment = sheet->findChild<QAbstractButton*>(QString::fromLatin1(filter))) segment->click();
  sheet->open();
  return window;
}

}  // namespace

// Embeds a dialog in the window and returns the window, so a builder can hand it on. Unlike
// dialogOver it uses no layout: the dialog is centred by hand. The window owns the dialog
// afterwards.
QWidget* dialogInside(QWidget* window, QDialog* dialog) {
  dialog->setWindowFlags(Qt::Widget);
  dialog->setAttribute(Qt::WA_StyledBackground);
  // Changing the parent hides the dialog, which is why place has to call show.
  dialog->setParent(window);
  // The size is read after show, since a first show may still adjust it. The top is held at 0 for
  // a dialog taller than the window: heights of 720 and 800 would give -40 and cut off the upper
  // edge.
  auto place = [dialog, window] {
    dialog->raise();
    dialog->show();
    dialog->move((window->width() - dialog->width()) / 2,
                 std::max(0, (window->height() - dialog->height()) / 2));
  };
  // Waits for the event loop, by which time a window shown by the caller has its real size. With
  // window as the context object, nothing runs if the window is deleted first.
  QTimer::singleShot(0, window, place);
  return window;
}

// Returns a new list on each call. The builders written here capture no widgets, so an entry can
// be drawn more than once, in one language after another.
QList<ScreenEntry> screenRegistry() {
  QList<ScreenEntry> entries{
      {QStringLiteral("kit-gallery"),
       [](const QString&, const ScreenTranslate& translate) { return buildKitGallery(translate); }},
      // The start-up screens are always in English: no language scope is placed
      // there.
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
         // The callback finishes at once and saves nothing, so the form can be drawn without a
         // place to store the profile.
         return new OnboardingScreen([](OnboardingProfile) -> QCoro::Task<> { co_return; }, std::nullopt,
                                     false);
       }},
      {QStringLiteral("onboarding-other-invalid"),
       [](const QString&, const ScreenTranslate&) {
         auto* screen =
             new OnboardingScreen([](OnboardingProfile) -> QCoro::Task<> { co_return; }, std::nullopt, false);
         // No profile is passed in, so validate runs over a form in which only the last category
         // has been chosen.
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
      // The signed-in shell as the owner and as a cashier sees it, and the
      // owner's More page.
      {QStringLiteral("shell-owner"),
       [](const QString& language, const ScreenTranslate&) {
         // buildSampleShell signs in with the given role each time, so this does not depend on
         // which shell was drawn before.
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
           // No expense means a new one; the edit entry passes a row instead. The clock is the
           // shop's, fixed at 16 April 2025, so the form gets the same date in each run.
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
         // Pressed after the toggle: press searches again on each call, so it also finds a button
         // that the toggle has just created.
         press(screen, "reportPreset-4");
         return screen;
       }},
      hardwareEntry(QStringLiteral("hardware"), std::nullopt),
      hardwareEntry(QStringLiteral("hardware-dispatch-mixed"),
                    HardwareWorkspaceState::StatusLine{
                        QStringLiteral("1 print job sent. 1 print job needs printer attention."), true}),
      {QStringLiteral("notification-centre"),
       [](const QString& languageCode, const ScreenTranslate&) {
         return notificationCentreSample(languageCode, "filterAll");
       }},
      {QStringLiteral("notification-centre-unread"),
       [](const QString& languageCode, const ScreenTranslate&) {
         return notificationCentreSample(languageCode, "filterUnread");
       }},
  };
  // A new group of screens has to be appended here to be in the registry.
  entries << stockScreens();
  entries << inventoryFilesScreens();
  entries << customersScreens();
  entries << invoiceScreens();
  entries << dashboardScreens();
  entries << billingScreens();
  entries << settingsScreens();
  entries << supportScreens();
  entries << growthScreens();
  entries << accountScreens();
  return entries;
}
