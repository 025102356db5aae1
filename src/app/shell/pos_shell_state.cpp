/*
 * Keeps the shell's loaded state, shown module and back rules apart from the widgets, and reports
 * changes through signals. The constructor starts the one update check, the first load and
 * automatic sync. Each load reads the stored snapshot, runs the notification rules over it and,
 * with a connected session, talks to the cloud; role and language are then derived from its
 * result. Loads are coroutines that may overlap and may outlive the object, so they work on copies
 * of the services and check a QPointer before touching members.
 */
#include "app/shell/pos_shell_state.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QPromise>

#include <QCoroFuture>

#include <exception>

#include "app/root/uncaught_errors.h"
#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/network/network_status_service.h"
#include "core/notifications/fcm_push_notification_service.h"
#include "core/notifications/local_notification_engine.h"
#include "core/notifications/local_notification_repository.h"
#include "core/offline/offline_repository.h"
#include "core/security/pos_session_manager.h"
#include "core/support/app_config.h"
#include "core/support/text_routines.h"
#include "core/support/timer_scheduler.h"
#include "core/sync/auto_sync_service.h"

namespace {

// The real check, on an HTTP client of its own that lives as long as the check does.
QCoro::Task<UpdateCheckResult> checkAgainstManifest() {
  // Held in the coroutine's frame and declared before the service that refers to it, so it is
  // destroyed after that service.
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  UpdateService service(*http, QUrl(AppConfig::updateManifestUrl()));
  QCoro::Task<UpdateCheckResult> checking = service.checkForUpdate();
  co_return co_await checking;
}

// Runs the check once and hands its answer to every load that waits for it.
QCoro::Task<> fulfil(std::shared_ptr<QPromise<UpdateCheckResult>> promise,
                     std::function<QCoro::Task<UpdateCheckResult>()> check, QPointer<PosShellState> state,
                     std::function<void(UpdateCheckResult)> done) {
  UpdateCheckResult result;
  try {
    QCoro::Task<UpdateCheckResult> checking = check();
    result = co_await checking;
  } catch (const std::exception& error) {
    result = UpdateCheckResult::unavailable(QString::fromUtf8(error.what()));
  } catch (...) {
    result = UpdateCheckResult::unavailable(QStringLiteral("The update check failed."));
  }
  // The future must be finished before done() runs: done() may start a load, and that load runs
  // the update rule only if it finds the check finished.
  promise->addResult(result);
  promise->finish();
  if (state) done(result);
}

// Gives nothing when the key is missing, is not a string or is empty; callers then send no
// receipt.
std::optional<QString> cloudNotificationIdOf(const PosNotificationItem& item) {
  const auto found = item.metadata.find("cloudNotificationId");
  if (found == item.metadata.end() || !found->is_string()) return std::nullopt;
  const QString id = QString::fromStdString(found->get<std::string>());
  if (id.isEmpty()) return std::nullopt;
  return id;
}

// A missing or non-boolean flag counts as false, so the receipt is sent as read rather than
// dismissed.
bool receiptDismissed(const PosNotificationItem& item) {
  const auto found = item.metadata.find("cloudReceiptDismissed");
  return found != item.metadata.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

PosShellState::PosShellState(PosShellServices services, OnboardingProfile profile,
                             std::optional<ShellSnapshot> initialState, QObject* parent)
    : QObject(parent), services_(std::move(services)), profile_(std::move(profile)) {
  engine_ = std::make_shared<LocalNotificationEngine>(services_.notifications, services_.toasts);

  // The future is set before startLoad(), because each load takes its own copy of it at its start.
  auto promise = std::make_shared<QPromise<UpdateCheckResult>>();
  promise->start();
  updateCheck_ = promise->future();
  auto check = services_.checkForUpdate
                   ? services_.checkForUpdate
                   : std::function<QCoro::Task<UpdateCheckResult>()>(checkAgainstManifest);
  // The task runs on after this local handle is gone. The callback's plain `this` is covered by
  // the QPointer, which fulfil() tests before calling it.
  QCoro::Task<> checking =
      fulfil(promise, std::move(check), QPointer<PosShellState>(this), [this](UpdateCheckResult result) {
        updateResult_ = std::move(result);
        emit updateCheckFinished();
        if (updateRuleWaiting_) {
          updateRuleWaiting_ = false;
          startLoad();
        }
      });

  lastLoadedState_ = std::move(initialState);
  startLoad();

  services_.network.startMonitoring();
  autoSync_ = std::make_unique<AutoSyncService>(services_.repository, services_.network, services_.scheduler);
  autoSync_->start();
}

// Undoes the constructor in reverse: automatic sync ends before the monitor it was given stops.
PosShellState::~PosShellState() {
  autoSync_->dispose();
  services_.network.stopMonitoring();
}

// A newest load that found nothing stored leaves an empty inner optional, and the last loaded
// state is shown instead.
const std::optional<ShellSnapshot>& PosShellState::shownState() const {
  if (newestResult_ && newestResult_->has_value()) return *newestResult_;
  return lastLoadedState_;
}

ShellRole PosShellState::role() const { return roleFromState(shownState()); }

// A language chosen in this session wins over the stored profile, and stays in force however many
// loads follow.
QString PosShellState::languageCode() const {
  if (languageOverride_) return *languageOverride_;
  const std::optional<ShellSnapshot>& state = shownState();
  return normalizeLanguageCode(state ? state->businessProfile.preferredLanguage : QString());
}

QCoro::Task<std::optional<ShellSnapshot>> PosShellState::loadShellStateWithNotifications() {
  // The services outlive the shell; the engine is shared with this load. Nothing of the
  // shell is touched after an await unless it is still there.
  QPointer<PosShellState> self(this);
  // Copied into the coroutine's frame, as are the engine and the future, so the steps after an
  // await need no member of an object that may be gone.
  const PosShellServices services = services_;
  const std::shared_ptr<LocalNotificationEngine> engine = engine_;
  const QFuture<UpdateCheckResult> updateCheck = updateCheck_;

  std::optional<ShellSnapshot> state = services.repository.loadShellSnapshot();
  if (!state) {
    if (self) unreadNotificationCount_ = 0;
    co_return std::nullopt;
  }
  // The chrome takes the session's role and language from the fresh read at once; the
  // notification steps below may wait on the keyring and the cloud.
  if (self && !lastLoadedState_) lastLoadedState_ = state;
  // Not guarded, unlike the update and cloud rules below: an exception here ends the whole load
  // and is recorded by startLoad().
  QCoro::Task<void> rules = engine->refreshFromState(*state);
  co_await rules;
  if (updateCheck.isFinished()) {
    try {
      QCoro::Task<void> updateRule = engine->refreshFromUpdateCheck(*state, updateCheck.result());
      co_await updateRule;
    } catch (...) {
      // An update rule that fails costs only its row.
    }
  } else if (self) {
    // The check (up to its time-out) never holds a load back: the reload after it runs the rule.
    updateRuleWaiting_ = true;
  }
  QCoro::Task<LocalCloudSession> restoring =
      services.sessionManager.restoreSecureSession(state->cloudSession);
  const LocalCloudSession session = co_await restoring;
  // Both are needed: a session marked connected but restored without its cookie stays local.
  if (session.isConnected && !session.authCookie.isEmpty()) {
    try {
      // A failed registration is swallowed so that the receipts and the fetch still run.
      services.pushHook.registerDevice(&services.cloudClient, state->deviceProfile);
    } catch (...) {
    }
    QCoro::Task<> receipts = retryPendingCloudNotificationReceipts(services, session);
    co_await receipts;
    try {
      QCoro::Task<CloudNotificationResult> fetching = services.cloudClient.fetchNotifications(session);
      const CloudNotificationResult fetched = co_await fetching;
      QCoro::Task<void> cloudRule = engine->refreshFromCloudNotifications(fetched.notifications, *state);
      co_await cloudRule;
    } catch (...) {
      // Offline or refused: the local inbox stands as it is.
    }
  }
  // Counted after all the rules have run, so that rows they added or changed are included.
  state->unreadNotificationCount = services.notifications.unreadCount();
  if (self) {
    unreadNotificationCount_ = state->unreadNotificationCount;
    lastLoadedState_ = state;
  }
  co_return state;
}

// Static and given its arguments by value, so it never depends on the shell still existing.
QCoro::Task<> PosShellState::retryPendingCloudNotificationReceipts(PosShellServices services,
                                                                   LocalCloudSession session) {
  const QList<PosNotificationItem> items = services.notifications.pendingCloudReceipts();
  // Items without a cloud id are skipped but still use up the batch: of 25 pending, only the first
  // 20 are looked at, whatever they hold.
  for (qsizetype i = 0; i < std::min(items.size(), kReceiptBatch); ++i) {
    const PosNotificationItem& item = items[i];
    const std::optional<QString> id = cloudNotificationIdOf(item);
    if (!id) continue;
    try {
      QCoro::Task<void> sending =
          services.cloudClient.markNotificationRead(receiptDismissed(item), *id, session);
      co_await sending;
      // Marked only after the send succeeded. If the third of five fails, two are marked and three
      // wait for the next load.
      services.notifications.markCloudReceiptSynced(item.localId);
    } catch (...) {
      // The rest stay pending for the next load.
      co_return;
    }
  }
}

// After its first await this uses only its parameters and locals, so it needs no check that the
// shell is still there.
QCoro::Task<> PosShellState::syncCloudNotificationReceipt(PosNotificationItem item, bool dismissed) {
  const std::optional<QString> id = cloudNotificationIdOf(item);
  if (!id) co_return;
  const PosShellServices services = services_;
  try {
    const std::optional<ShellSnapshot> state = services.repository.loadShellSnapshot();
    if (!state) co_return;
    QCoro::Task<LocalCloudSession> restoring =
        services.sessionManager.restoreSecureSession(state->cloudSession);
    const LocalCloudSession session = co_await restoring;
    if (!session.isConnected || session.authCookie.isEmpty()) co_return;
    QCoro::Task<void> sending = services.cloudClient.markNotificationRead(dismissed, *id, session);
    co_await sending;
    services.notifications.markCloudReceiptSynced(item.localId);
  } catch (...) {
    // Stays pending; the next load sends it.
  }
}

void PosShellState::startLoad() {
  // Numbered before the load starts, which makes any load still running an older one from here on.
  const int number = ++loadNumber_;
  ++runningLoads_;
  // The lambda captures nothing and takes everything as parameters, because those are kept in the
  // coroutine's frame while the lambda object itself dies with this statement.
  QCoro::Task<> running = [](QPointer<PosShellState> self, int number,
                             QCoro::Task<std::optional<ShellSnapshot>> load,
                             const CrashLogService& crashLog) -> QCoro::Task<> {
    // The outer optional stays empty when the load threw; a set outer with an empty inner means
    // the load ran and found nothing stored.
    std::optional<std::optional<ShellSnapshot>> result;
    try {
      result = co_await load;
    } catch (...) {
      // The chrome keeps showing the last state; the failure is kept for diagnosis.
      uncaught_errors::record(crashLog, std::current_exception(), uncaught_errors::detachedSource);
    }
    if (!self) co_return;
    --self->runningLoads_;
    // With loads 1 and 2 running, load 1's result is dropped here whether it ends first or last.
    // It still lowers the running count and signals a change.
    if (result && number == self->loadNumber_) self->newestResult_ = std::move(result);
    emit self->changed();
  }(QPointer<PosShellState>(this), number, loadShellStateWithNotifications(), services_.crashLog);
}

void PosShellState::refreshShell() {
  startLoad();
  autoSync_->notifyLocalMutation();
}

void PosShellState::applyShellLanguage(const QString& languageCode) {
  // Taken before the override is set, so languageChanged is emitted only when the effective
  // language differs; changed is emitted either way.
  const QString before = this->languageCode();
  languageOverride_ = normalizeLanguageCode(languageCode);
  startLoad();
  if (*languageOverride_ != before) emit languageChanged(*languageOverride_);
  emit changed();
}

// Clears what belonged to the module being left: its back handler, the hidden bottom bar and a
// first back press. It emits nothing, so callers signal once all their own fields are set.
void PosShellState::showModule(PosModule module) {
  selectedModule_ = module;
  mobileBottomNavHidden_ = false;
  backHandler_ = nullptr;
  lastBackPressAt_.reset();
}

void PosShellState::selectModule(PosModule module, bool recordHistory) {
  if (module == selectedModule_) {
    setMobileBottomNavVisible(true);
    return;
  }
  if (recordHistory) {
    // Removing both modules first keeps the history free of repeats and of the module about to
    // show. From dashboard with [catalog, billing], choosing billing leaves [catalog, dashboard].
    moduleHistory_.removeAll(module);
    moduleHistory_.removeAll(selectedModule_);
    moduleHistory_.append(selectedModule_);
  }
  // Leaving for another module forgets a history view, so a later plain move to billing opens a
  // new bill.
  if (module != PosModule::billing) billingOpening_ = {};
  showModule(module);
  emit changed();
}

// Unlike selectModule(), this also acts when billing already shows: the history stays as it is,
// but the opening is reset and the change signalled.
void PosShellState::openNewBill() {
  if (selectedModule_ != PosModule::billing) {
    moduleHistory_.removeAll(PosModule::billing);
    moduleHistory_.removeAll(selectedModule_);
    moduleHistory_.append(selectedModule_);
  }
  billingOpening_ = {};
  showModule(PosModule::billing);
  emit changed();
}

void PosShellState::openInvoiceHistory(const QString& dateFilter) {
  if (selectedModule_ != PosModule::billing) {
    moduleHistory_.removeAll(PosModule::billing);
    moduleHistory_.removeAll(selectedModule_);
    moduleHistory_.append(selectedModule_);
  }
  billingOpening_ = {true, dateFilter.isEmpty() ? QStringLiteral("month") : dateFilter};
  showModule(PosModule::billing);
  emit changed();
}

// The sync and backup keys leave the module alone and only return true. An unknown key leads to
// the dashboard, while "stock" leads to the catalog and "update" to the about module.
bool PosShellState::routeNotificationAction(const QString& actionKey) {
  if (actionKey == QLatin1String("sync") || actionKey == QLatin1String("backup")) return true;
  PosModule target = PosModule::dashboard;
  if (actionKey == QLatin1String("stock")) target = PosModule::catalog;
  if (actionKey == QLatin1String("billing")) target = PosModule::billing;
  if (actionKey == QLatin1String("settings")) target = PosModule::settings;
  if (actionKey == QLatin1String("update")) target = PosModule::about;
  navigateToModule(target);
  return false;
}

void PosShellState::toggleSidebarCollapsed() {
  sidebarCollapsed_ = !sidebarCollapsed_;
  emit changed();
}

void PosShellState::setMobileBottomNavVisible(bool visible) {
  // Repeated calls with the same value emit nothing, so the chrome is not told of a change that
  // did not happen.
  if (mobileBottomNavHidden_ == !visible) return;
  mobileBottomNavHidden_ = !visible;
  emit changed();
}

QCoro::Task<BackOutcome> PosShellState::handleBack() {
  QPointer<PosShellState> self(this);
  if (backHandler_) {
    // A copy, because the handler may change the module while it runs, and showModule() clears the
    // member.
    BackHandler handler = backHandler_;
    QCoro::Task<std::optional<bool>> asking = handler();
    const std::optional<bool> consumed = co_await asking;
    if (!self) co_return BackOutcome::consumed;
    // No answer counts as not consumed, and the press goes on to the history.
    if (consumed.value_or(false)) {
      lastBackPressAt_.reset();
      co_return BackOutcome::consumed;
    }
  }
  if (!moduleHistory_.isEmpty()) {
    // Not recorded, or the module just left would be put back and two modules would alternate
    // forever.
    selectModule(moduleHistory_.takeLast(), false);
    co_return BackOutcome::wentBack;
  }
  if (selectedModule_ == PosModule::dashboard) {
    const DateTime now = services_.scheduler.clock().now();
    // A second press 1,999,999 microseconds after the first exits; at 2,000,000 it counts as a new
    // first press and arms again.
    if (!lastBackPressAt_ || now.microsecondsSinceEpoch() - lastBackPressAt_->microsecondsSinceEpoch() >=
                                 kDoubleBackMicroseconds) {
      lastBackPressAt_ = now;
      co_return BackOutcome::armedExit;
    }
    co_return BackOutcome::exit;
  }
  // Also unrecorded, so the history stays empty and the next back press on the dashboard can arm
  // the exit.
  selectModule(PosModule::dashboard, false);
  co_return BackOutcome::wentHome;
}

void PosShellState::setResetInProgress(bool running) {
  if (resetInProgress_ == running) return;
  resetInProgress_ = running;
  emit changed();
}

void PosShellState::dismissUpdateBanner() {
  // Nothing here sets this back, so the banner stays dismissed for as long as this object lives.
  updateBannerDismissed_ = true;
  emit changed();
}
