/*
 * Builds the account pictures as fresh widget trees: pages sit in a scroll area, dialogs on a
 * shaded stage. Pages go through pageScreen, which stores a session cookie, builds the page over
 * the canned cloud, lets events run and then overwrites the cookie, and those steps must keep that
 * order. Dialog entries return a DialogStage, which makes its dialog at the first show, when there
 * is a size to fit it to. The sample shop and the canned cloud are single shared objects, so what
 * one entry changes in them is seen by the next.
 */
#include "app/screens/account_screens.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

#include "app/i18n/language_scope.h"
#include "app/root/root_services.h"
#include "app/screens/sample_shop.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/security/pos_session_manager.h"
#include "features/account/account_pages.h"

namespace {

// Turns the end of an asynchronous job into a blocking wait: each pass handles pending events for
// up to 10 ms and then asks again. There is no time limit, so `done` must be something that the
// event loop itself will make true.
void spinUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// For work that reports no end: a bounded number of event passes instead of a condition. A pass
// returns early when nothing is pending, so this gives queued work its turns but does not
// guarantee any delay.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The cloud of the pictures: fixed answers for the account and staff calls; nothing
// else is ever asked of it.
class CannedAccountCloud final : public CloudSyncGateway {
 public:
  // Built at the first call and kept until the process ends, so the plain pointers given to
  // contexts and dialogs stay valid however long a widget lives.
  static CannedAccountCloud& instance() {
    static CannedAccountCloud cloud;
    return cloud;
  }

// The generated bodies contain no co_await or co_return, so they are ordinary functions and the
// exception leaves at the call itself, not when the task is awaited. The parameter list is
// variadic because it contains commas; the result type must not have one outside parentheses.
#define SV_UNUSED_CALL(Result, Name, ...) \
  QCoro::Task<Result> Name(__VA_ARGS__) override { throw std::logic_error("not drawn"); }
  SV_UNUSED_CALL(CloudLoginResult, login, QString, std::optional<LocalDeviceProfile>, QString, QString)
  SV_UNUSED_CALL(CloudOtpStartResult, startOtpLogin, QString, LocalDeviceProfile, QString)
  SV_UNUSED_CALL(CloudLoginResult, verifyOtpLogin, QString, LocalDeviceProfile, QString, QString, QString)
  SV_UNUSED_CALL(CloudLoginResult, registerOwnerAccount, QString, QString, QString, QString, QString, QString,
                 QString, QString)
  SV_UNUSED_CALL(CloudDeviceRecoveryOtpResult, startDeviceRecovery, QString, QString)
  SV_UNUSED_CALL(CloudLoginResult, recoverLostDevice, QString, LocalDeviceProfile, QString, QString, QString)
  SV_UNUSED_CALL(void, logout, LocalDeviceProfile, LocalCloudSession)
  SV_UNUSED_CALL(CloudSyncPushResult, pushPending, LocalDeviceProfile, QList<CloudSyncPushItem>,
                 LocalCloudSession)
  SV_UNUSED_CALL(CloudPullResult, pullLatest, LocalDeviceProfile, int, LocalCloudSession,
                 std::optional<DateTime>)
  SV_UNUSED_CALL(CloudReconciliationResult, reconcile, LocalDeviceProfile, LocalCloudSession)
  SV_UNUSED_CALL(CloudNotificationResult, fetchNotifications, LocalCloudSession)
  SV_UNUSED_CALL(void, markNotificationRead, bool, QString, LocalCloudSession)
  SV_UNUSED_CALL(CloudNotificationPreferences, fetchNotificationPreferences, LocalCloudSession)
  SV_UNUSED_CALL(CloudNotificationPreferences, saveNotificationPreferences, CloudNotificationPreferences,
                 LocalCloudSession)
  SV_UNUSED_CALL(void, updateStaffMember, QString, std::optional<QString>, std::optional<bool>,
                 LocalCloudSession)
  SV_UNUSED_CALL(CloudStaffInviteResult, inviteStaffMember, QString, QString, QString, QString, QString,
                 LocalCloudSession)
  SV_UNUSED_CALL(void, revokeBusinessDevice, QString, LocalCloudSession)
  SV_UNUSED_CALL(void, startBusinessDeviceTransfer, QString, LocalCloudSession)
  SV_UNUSED_CALL(CloudAccountProfileUpdateResult, updateAccountProfile, QString, QString,
                 std::optional<QString>, QString, LocalCloudSession)
  SV_UNUSED_CALL(CloudAccountDeletionState, requestAccountDeletion, QString, std::optional<QString>,
                 LocalCloudSession)
  SV_UNUSED_CALL(CloudAccountDeletionState, cancelAccountDeletion, LocalCloudSession)
  SV_UNUSED_CALL(CloudReferralSummary, fetchReferralSummary, LocalCloudSession)
  SV_UNUSED_CALL(CloudReferralHistoryResult, fetchReferralHistory, LocalCloudSession)
  SV_UNUSED_CALL(CloudWalletSummary, fetchWalletSummary, LocalCloudSession)
  SV_UNUSED_CALL(CloudWalletTransactionsResult, fetchWalletTransactions, LocalCloudSession)
  SV_UNUSED_CALL(void, postSupportRequest, QString, Json, LocalCloudSession)
#undef SV_UNUSED_CALL

  QCoro::Task<QList<CloudStaffMember>> fetchStaffMembers(LocalCloudSession) override {
    // The rows differ so that the list shows its variants: the third has no e-mail, and the fourth
    // ends in false where the others have true. Nothing is awaited, so the answer needs no
    // network.
    co_return QList<CloudStaffMember>{
        {"u1", "Asha Sharma", "9876543210", QStringLiteral("asha@sharmakirana.in"), "owner", true},
        {"u2", "Ravi Kumar", "9811111111", QStringLiteral("ravi@sharmakirana.in"), "manager", true},
        {"u3", "Meena Patil", "9822222222", std::nullopt, "cashier", true},
        {"u4", "Sunil Rao", "9833333333", QStringLiteral("sunil@sharmakirana.in"), "cashier", false}};
  }
  QCoro::Task<QList<CloudBusinessDevice>> fetchBusinessDevices(LocalCloudSession) override {
    CloudBusinessDevice counter;
    counter.id = QStringLiteral("dr-1");
    counter.title = QStringLiteral("Front counter");
    counter.counterLabel = QStringLiteral("Counter A1");
    counter.platformLabel = QStringLiteral("Windows desktop");
    counter.signedInAs = QStringLiteral("Asha Sharma");
    counter.roleLabel = QStringLiteral("Owner");
    counter.appVersionLabel = QStringLiteral("v2.4.0");
    counter.state = QStringLiteral("active");
    counter.stateLabel = QStringLiteral("Active");
    counter.lastActiveLabel = QStringLiteral("Just now");
    counter.dataSafetyLabel = QStringLiteral("All sales backed up");
    counter.canTransfer = true;
    // Starts as a copy, so whatever is not set again below is shared with the first device: the
    // platform label, the version label and canTransfer. A field added to `counter` above this
    // line therefore appears on both devices, while canRemove and the transfer expiry text are set
    // on the second alone.
    CloudBusinessDevice back = counter;
    back.id = QStringLiteral("dr-2");
    back.title = QStringLiteral("Back office laptop");
    back.counterLabel = QStringLiteral("Counter B2");
    back.signedInAs = QStringLiteral("Ravi Kumar");
    back.roleLabel = QStringLiteral("Manager");
    back.state = QStringLiteral("transfer_pending");
    back.stateLabel = QStringLiteral("Transfer pending");
    back.lastActiveLabel = QStringLiteral("2 days ago");
    back.dataSafetyLabel = QStringLiteral("3 changes waiting to sync");
    back.transferExpiresAtLabel = QStringLiteral("17 Apr 2025, 10:00");
    back.canRemove = true;
    co_return QList<CloudBusinessDevice>{counter, back};
  }
  QCoro::Task<QList<CloudBusinessActivityItem>> fetchBusinessActivity(LocalCloudSession) override {
    // The times are finished texts, not timestamps, so the picture reads the same on whatever day
    // it is drawn.
    co_return QList<CloudBusinessActivityItem>{
        {"Password changed", "The owner's password was updated.", "Asha Sharma", "Owner", "Security",
         "Today, 11:20"},
        {"Device transfer started", "Back office laptop can be recovered until tomorrow.", "Asha Sharma",
         "Owner", "Device", "Yesterday, 18:05"},
        {"Staff invited", "Meena Patil was invited as cashier.", "Storvella", "System", "Staff",
         "12 Apr 2025"}};
  }
  QCoro::Task<CloudAccountDeletionState> fetchAccountDeletionStatus(LocalCloudSession) override {
    // The time is given in UTC: 04:30 is 10:00 at UTC+5:30.
    co_return CloudAccountDeletionState{QStringLiteral("pending_deletion"),
                                        DateTime::utc(2025, 5, 16, 4, 30)};
  }
};

// The sample shop signed in as `role`, with a cookie in its secure storage while the
// page restores its session; the cookie goes again so that later pictures are as before.
WorkspaceContext signedInContext(const QString& languageCode, const QString& role, ShellRole shellRole) {
  SampleShop& shop = SampleShop::instance();
  // Signing in comes before the context is taken from the shop. `role` and `shellRole` arrive
  // separately and are not compared here, so callers must pass a matching pair, such as "cashier"
  // with ShellRole::cashier.
  shop.signIn(role);
  WorkspaceContext context = shop.context(languageCode);
  // Set on this local copy of the context; the canned cloud is not owned by it.
  context.cloudClient = &CannedAccountCloud::instance();
  context.role = shellRole;
  return context;
}

// Page must be constructible from a WorkspaceContext. The call blocks while it pumps events, so
// other queued work of the application can run inside it. The returned root has no parent and
// belongs to the caller.
template <class Page>
QWidget* pageScreen(const QString& languageCode, const QString& role, ShellRole shellRole) {
  auto* root = new QWidget();
  new AppLanguageScope(root, languageCode);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(16, 16, 16, 16);
  SampleShop& shop = SampleShop::instance();
  bool stored = false;
  // The coroutine takes its objects as parameters and captures nothing, because the lambda is a
  // temporary that is gone once the coroutine has suspended. The reference to `stored` stays good
  // because this function waits below until it is set.
  [](PosSessionManager& sessions, bool& done) -> QCoro::Task<void> {
    co_await sessions.persistCloudAuthCookie(QStringLiteral("sid=screens"));
    done = true;
  }(shop.services().sessionManager, stored);
  // The page is built only after the cookie is stored; otherwise its session restore could look
  // for the cookie too early.
  spinUntil([&] { return stored; });
  // The shell scrolls its module; so does the picture.
  auto* scroll = new QScrollArea(root);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The scroll area takes ownership of the page, and through it the root does.
  scroll->setWidget(new Page(signedInContext(languageCode, role, shellRole)));
  layout->addWidget(scroll);
  // Gives the page its turns to restore the session while the cookie is still there. Moving this
  // below the next block would let the page start without it.
  settle();
  bool cleared = false;
  [](PosSessionManager& sessions, bool& done) -> QCoro::Task<void> {
    co_await sessions.persistCloudAuthCookie(QString());
    done = true;
  }(shop.services().sessionManager, cleared);
  // Waits for the second write as well, so that no write is still under way when the next screen
  // signs in.
  spinUntil([&] { return cleared; });
  settle();
  return root;
}

// A backdrop that places one dialog inside itself. The dialog is made in showEvent and not in the
// constructor, since the final size of the stage is not known before it is shown.
class DialogStage final : public QWidget {
 public:
  DialogStage(const QString& languageCode, std::function<QDialog*(QWidget* stage)> make)
      : make_(std::move(make)) {
    new AppLanguageScope(this, languageCode);
    // A child widget does not paint its palette's Window colour by itself; this makes the shade
    // visible in either case.
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(0x94, 0xA3, 0xB8));
    setPalette(shade);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // A widget can be shown more than once; the first dialog is kept and `make_` is not called
    // again.
    if (dialog_ != nullptr) return;
    dialog_ = make_(this);
    // Makes the dialog an ordinary child drawn within the stage instead of a window of its own.
    // Changing the flags can hide a widget, so show() comes last.
    dialog_->setWindowFlags(Qt::Widget);
    dialog_->setAutoFillBackground(true);
    dialog_->adjustSize();
    // The natural size is cut to the stage, less 16 pixels of height. On a 400 by 600 stage a 480
    // by 700 dialog becomes 400 by 584 and is moved to (0, 8).
    const QSize size = dialog_->size().boundedTo(this->size() - QSize(0, 16));
    dialog_->resize(size);
    dialog_->move((width() - size.width()) / 2, std::max(0, (height() - size.height()) / 2));
    dialog_->show();
  }

 private:
  std::function<QDialog*(QWidget*)> make_;
  QDialog* dialog_ = nullptr;
};

}  // namespace

// Each entry pairs a name with a function, so nothing is built until that function is called with
// a language.
QList<ScreenEntry> accountScreens() {
  return {
      {QStringLiteral("account-profile-owner"),
       [](const QString& language, const ScreenTranslate&) {
         return pageScreen<OwnerProfilePage>(language, QStringLiteral("owner"), ShellRole::owner);
       }},
      {QStringLiteral("account-profile-cashier"),
       [](const QString& language, const ScreenTranslate&) {
         return pageScreen<OwnerProfilePage>(language, QStringLiteral("cashier"), ShellRole::cashier);
       }},
      {QStringLiteral("account-security-dialog"),
       [](const QString& language, const ScreenTranslate&) -> QWidget* {
         return new DialogStage(language, [](QWidget* stage) {
           // The canned cloud throws on updateAccountProfile, so this picture holds the dialog as
           // it opens, before anything is sent.
           auto* dialog = new AccountSecurityDialog(
               &CannedAccountCloud::instance(), std::nullopt, QStringLiteral("Asha Sharma"),
               QStringLiteral("9876543210"), QStringLiteral("asha@sharmakirana.in"), nullptr, stage);
           return dialog;
         });
       }},
      {QStringLiteral("account-deletion-request"),
       [](const QString& language, const ScreenTranslate&) -> QWidget* {
         return new DialogStage(language, [](QWidget* stage) {
           auto* dialog =
               new AccountDeletionRequestDialog(SampleShop::instance().profile().businessName, stage);
           // Runs before the stage measures the dialog, so the added line is counted in its size.
           dialog->submit();  // shows the mismatch line under the empty field
           return dialog;
         });
       }},
      {QStringLiteral("account-staff-owner"),
       [](const QString& language, const ScreenTranslate&) {
         return pageScreen<StaffRolesPage>(language, QStringLiteral("owner"), ShellRole::owner);
       }},
      {QStringLiteral("account-staff-cashier"),
       [](const QString& language, const ScreenTranslate&) {
         return pageScreen<StaffRolesPage>(language, QStringLiteral("cashier"), ShellRole::cashier);
       }},
  };
}
