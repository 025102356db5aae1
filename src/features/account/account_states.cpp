/*
 * Does the cloud and local-store work behind the account pages and keeps what they display. The
 * cloud-backed states share one path: check the session, raise a loading or busy flag, emit
 * changed, wait for the gateway, then store the reply or an error text and emit changed again.
 * OwnerProfileState instead reads a local snapshot, restores the session from it and merges both
 * with recent edits in view(). Since an object can be destroyed during a wait, a QPointer named
 * self is taken beforehand and checked before members are written. Without a connected session no
 * cloud call is made, so the session must be set before loading.
 */
#include "features/account/account_states.h"

#include <QPointer>
#include <QRegularExpression>

#include "core/cloud/auth_error_text.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/offline/offline_repository.h"
#include "core/security/pos_session_manager.h"
#include "core/support/user_message.h"

namespace account_text {

// Gives local time with day, month, hour and minute padded to two digits: 5 March 2024, 9:07
// becomes "05/03/2024 09:07". A missing time gives "-".
QString formatProfileDateTime(const std::optional<DateTime>& time) {
  if (!time) return QStringLiteral("-");
  const DateTime local = time->toLocal();
  const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
  return two(local.day()) + QLatin1Char('/') + two(local.month()) + QLatin1Char('/') +
         QString::number(local.year()) + QLatin1Char(' ') + two(local.hour()) + QLatin1Char(':') +
         two(local.minute());
}

// Missing, empty and blank-only text all become "-"; other text comes back trimmed.
QString emptyDash(const std::optional<QString>& text) {
  const QString trimmed = text.value_or(QString()).trimmed();
  return trimmed.isEmpty() ? QStringLiteral("-") : trimmed;
}

QString profileErrorText(const QString& errorText, const QString& fallback) {
  QString text = errorText;
  // The marker is 11 characters long, which is the count removed, and only its first occurrence
  // goes. "Bad state: No user" becomes "No user", while the marker alone leaves nothing and gives
  // the fallback.
  const int at = text.indexOf(QStringLiteral("Bad state: "));
  if (at >= 0) text.remove(at, 11);
  text = text.trimmed();
  return text.isEmpty() ? fallback : text;
}

// The one test for whether cloud work may start: a session must be marked connected and also hold
// a cookie. Callers check the result for nullopt before they dereference it.
std::optional<LocalCloudSession> connectedCloud(const std::optional<LocalCloudSession>& session) {
  if (!session || !session->isConnected || session->authCookie.isEmpty()) return std::nullopt;
  return session;
}

}  // namespace account_text

namespace {

// The failure's text as the account cards show it; what is not ours to explain is also
// recorded in the crash log.
QString failureText(const std::exception_ptr& error, const CrashLogService* crashLog, const QString& source,
                    const QString& fallback) {
  // The fallback is used only when the message is empty after cleaning, so a specific message wins
  // over the card's general one.
  const QString text = crashLog != nullptr ? userMessageOf(error, *crashLog, source) : userMessageOf(error);
  return account_text::profileErrorText(text, fallback);
}

}  // namespace

// ---- Owner profile ----

OwnerProfileState::OwnerProfileState(OfflineRepository& repository, PosSessionManager& sessions,
                                     OnboardingProfile profile, const CrashLogService* crashLog,
                                     QObject* parent)
    : QObject(parent),
      repository_(repository),
      sessions_(sessions),
      profile_(std::move(profile)),
      crashLog_(crashLog) {}

// Reads the snapshot first because the stored session inside it is the input for restoring the
// secure one. If the snapshot fails, no session is restored either, yet the state still counts as
// loaded so the page can draw from the onboarding profile.
QCoro::Task<void> OwnerProfileState::load() {
  QPointer<OwnerProfileState> self(this);
  ++loadCount_;
  std::optional<ShellSnapshot> snapshot;
  try {
    snapshot = repository_.loadShellSnapshot();
  } catch (...) {
    // The page shows its fallbacks without a state; the failure goes to the log.
    if (crashLog_ != nullptr) (void)userMessageOf(std::current_exception(), *crashLog_, "OwnerProfileState");
  }
  std::optional<LocalCloudSession> session;
  if (snapshot) {
    try {
      session = co_await sessions_.restoreSecureSession(snapshot->cloudSession);
    } catch (...) {
      // A failed restore keeps the stored role and last sync time for display, but drops the
      // connection flag and the cookie, so connectedCloud turns this session down.
      LocalCloudSession offline = snapshot->cloudSession;
      offline.isConnected = false;
      offline.authCookie.clear();
      session = offline;
    }
  }
  if (!self) co_return;
  // Both members are replaced together after the wait. A repaint in the meantime sees the earlier
  // snapshot with the earlier session, not a mix of old and new.
  snapshot_ = std::move(snapshot);
  session_ = std::move(session);
  loaded_ = true;
  emit changed();
}

// Builds the view from what is in memory, taking an edit saved in this page first, then the local
// snapshot, then the onboarding profile for the two names. It is safe to call before load() has
// finished, as each source may be absent.
ProfileView OwnerProfileState::view() const {
  ProfileView view;
  const LocalBusinessProfile* business = snapshot_ ? &snapshot_->businessProfile : nullptr;
  const QString storedOwner = business != nullptr ? business->ownerName : QString();
  view.name = nameOverride_.value_or(storedOwner.isEmpty() ? profile_.ownerName : storedOwner);
  view.businessName = business != nullptr && !business->businessName.isEmpty() ? business->businessName
                                                                               : profile_.businessName;
  // An override counts as soon as it is set, even if its text is empty. A phone number the user
  // has cleared therefore stays blank instead of falling back to the stored one.
  view.phone = phoneOverride_ ? phoneOverride_ : (business != nullptr ? business->phone : std::nullopt);
  view.email = emailOverride_ ? emailOverride_ : (business != nullptr ? business->email : std::nullopt);
  const QString role = session_ ? session_->role : QString();
  view.role = role.isEmpty() ? QStringLiteral("unauthenticated") : role;
  view.connected = session_ && session_->isConnected;
  // The comparison ignores case, so "Owner" and "owner" both count. With no session or an empty
  // role the text is "unauthenticated", which is not an owner.
  view.isOwner = view.role.toLower() == QStringLiteral("owner");
  view.deviceCode = snapshot_ ? QStringLiteral("Counter ") + snapshot_->deviceProfile.counterCode : "-";
  view.lastSyncedAt = session_ ? session_->lastSyncedAt : std::nullopt;
  view.pendingVerificationEmail = pendingVerificationEmail_;
  return view;
}

// Puts the saved values over the loaded ones in memory, so the page shows them without another
// load. The local snapshot is not changed here.
void OwnerProfileState::applySecurityResult(const AccountSecuritySaveResult& result) {
  nameOverride_ = result.fullName;
  phoneOverride_ = result.phone;
  emailOverride_ = result.email;
  // A save that sent no verification mail also clears an address left pending by an earlier save.
  pendingVerificationEmail_ =
      result.emailVerificationSent ? std::optional<QString>(result.email) : std::optional<QString>();
  emit changed();
}

// Raising the number before sending it gives each request a new value, so a receiver can tell a
// fresh request from one it has already handled.
void OwnerProfileState::refreshActivity() {
  ++activityRefresh_;
  emit activityRefreshChanged(activityRefresh_);
}

// ---- Account security ----

AccountSecurityState::AccountSecurityState(CloudSyncGateway* client, std::optional<LocalCloudSession> session,
                                           const CrashLogService* crashLog, QObject* parent)
    : QObject(parent), client_(client), session_(std::move(session)), crashLog_(crashLog) {}

// The order decides which message wins: if a verification mail was sent and the password changed
// too, only the mail is mentioned, because the user still has to act on it. passwordSent separates
// a password the cloud did not change from one that was not entered.
QString AccountSecurityState::messageFor(const CloudAccountProfileUpdateResult& reply, bool passwordSent) {
  if (reply.emailVerificationSent)
    return QStringLiteral("Account saved. Check your email to verify the new address.");
  if (reply.passwordUpdated) return QStringLiteral("Account security updated.");
  if (passwordSent) return QStringLiteral("Account profile updated. The password was not changed.");
  return QStringLiteral("Account profile updated.");
}

// The texts are taken by value because they are used after the wait, when the caller's input
// fields may be gone. A nullopt result means nothing was saved, and unless another save was
// running, the reason is in error_.
QCoro::Task<std::optional<AccountSecuritySaveResult>> AccountSecurityState::save(QString fullName,
                                                                                 QString phone, QString email,
                                                                                 QString newPassword,
                                                                                 QString confirmPassword) {
  if (busy_) co_return std::nullopt;
  // An empty new password means the password stays as it is, and the confirmation field is then
  // not looked at.
  if (!newPassword.isEmpty() && newPassword != confirmPassword) {
    error_ = QStringLiteral("Passwords do not match.");
    emit changed();
    co_return std::nullopt;
  }
  const auto session = account_text::connectedCloud(session_);
  if (client_ == nullptr || !session) {
    error_ =
        QStringLiteral("Sign in again from the Storvella login screen before updating account security.");
    emit changed();
    co_return std::nullopt;
  }
  QPointer<AccountSecurityState> self(this);
  busy_ = true;
  error_.clear();
  emit changed();
  const bool passwordSent = !newPassword.isEmpty();
  std::optional<AccountSecuritySaveResult> result;
  QString failure;
  // Built before the await: a temporary made inside the awaited call's arguments is not
  // safe across the suspension with this compiler.
  std::optional<QString> password;
  if (passwordSent) password = newPassword;
  // Taken before the wait: nothing of this state is read after it until `self` says it lives.
  const CrashLogService* crashLog = crashLog_;
  try {
    QCoro::Task<CloudAccountProfileUpdateResult> updating =
        client_->updateAccountProfile(email, fullName, password, phone, *session);
    const CloudAccountProfileUpdateResult reply = co_await updating;
    result = AccountSecuritySaveResult{messageFor(reply, passwordSent), fullName.trimmed(), phone.trimmed(),
                                       email.trimmed(), reply.emailVerificationSent};
  } catch (...) {
    failure = failureText(std::current_exception(), crashLog, QStringLiteral("AccountSecurityDialog"),
                          QStringLiteral("Unable to update account security."));
  }
  // The account was changed in the cloud even if this state has gone, so a waiting caller still
  // gets the result. Only the member updates are skipped.
  if (!self) co_return result;
  busy_ = false;
  if (!result) error_ = failure;
  emit changed();
  co_return result;
}

// ---- Recent activity ----

AccountActivityState::AccountActivityState(CloudSyncGateway* client, const CrashLogService* crashLog,
                                           QObject* parent)
    : QObject(parent), client_(client), crashLog_(crashLog) {}

// Each call takes the next generation number. If call 1 is waiting when call 2 raises generation_
// to 2, the reply to call 1 finds 1 against 2 and is dropped, so a slow old reply cannot overwrite
// a newer list. clearExisting decides whether the old items stay visible during the wait.
QCoro::Task<void> AccountActivityState::reload(bool clearExisting) {
  QPointer<AccountActivityState> self(this);
  const int generation = ++generation_;
  ++loadCount_;
  if (clearExisting) items_.clear();
  error_.reset();
  const auto session = account_text::connectedCloud(session_);
  if (client_ == nullptr || !session) {
    // The generation has already gone up, so a reply still on its way cannot refill this emptied
    // list. For the same reason loading_ is reset here: the older call will return without
    // touching it.
    items_.clear();
    loading_ = false;
    emit changed();
    co_return;
  }
  loading_ = true;
  emit changed();
  QList<CloudBusinessActivityItem> received;
  std::optional<QString> failure;
  const CrashLogService* crashLog = crashLog_;
  try {
    QCoro::Task<QList<CloudBusinessActivityItem>> fetching = client_->fetchBusinessActivity(*session);
    received = co_await fetching;
  } catch (...) {
    failure = failureText(std::current_exception(), crashLog, QStringLiteral("BusinessActivityPanel"),
                          QStringLiteral("Unable to update profile settings."));
  }
  // self must be tested first, because generation_ is a member and may be read only while the
  // object lives.
  if (!self || generation != generation_) co_return;
  loading_ = false;
  // A failure leaves items_ alone, so a reload that did not clear keeps the earlier entries next
  // to the error.
  if (failure)
    error_ = failure;
  else
    items_ = received;
  emit changed();
}

// ---- Active devices ----

ActiveDevicesState::ActiveDevicesState(CloudSyncGateway* client, const CrashLogService* crashLog,
                                       QObject* parent)
    : QObject(parent), client_(client), crashLog_(crashLog) {}

// Losing the session empties the list, while a failed fetch keeps it. The optional tells that
// failure from a successful reply with no devices, which does replace the list.
QCoro::Task<void> ActiveDevicesState::load() {
  QPointer<ActiveDevicesState> self(this);
  ++loadCount_;
  const auto session = account_text::connectedCloud(session_);
  if (client_ == nullptr || !session) {
    devices_.clear();
    emit changed();
    co_return;
  }
  loading_ = true;
  emit changed();
  std::optional<QList<CloudBusinessDevice>> received;
  const CrashLogService* crashLog = crashLog_;
  try {
    QCoro::Task<QList<CloudBusinessDevice>> fetching = client_->fetchBusinessDevices(*session);
    received = co_await fetching;
  } catch (...) {
    // Not shown: the card keeps what it had. The log still hears of the unexpected.
    (void)failureText(std::current_exception(), crashLog, QStringLiteral("ActiveDevicesPanel"), {});
  }
  if (!self) co_return;
  loading_ = false;
  if (received) devices_ = *received;
  emit changed();
}

// Returns true when the caller must stop, having already set the sign-in message and told the
// page. The old success text is cleared so that the two never show together.
bool ActiveDevicesState::refuseWithoutSession() {
  if (connected()) return false;
  error_ = signInText();
  success_.clear();
  emit changed();
  return true;
}

QCoro::Task<void> ActiveDevicesState::startTransfer(QString deviceId) {
  // Not a coroutine itself: it passes on the task from act(), which owns the moved id for as long
  // as it runs.
  return act(std::move(deviceId), true);
}

QCoro::Task<void> ActiveDevicesState::removeAccess(QString deviceId) {
  return act(std::move(deviceId), false);
}

QCoro::Task<void> ActiveDevicesState::act(QString deviceId, bool transfer) {
  // The order matters: while an action runs, a second click returns before refuseWithoutSession
  // can overwrite the messages. The next line dereferences the session unchecked, so connected()
  // must be true only when connectedCloud gives a value.
  if (busy_ || refuseWithoutSession() || client_ == nullptr) co_return;
  const LocalCloudSession session = *account_text::connectedCloud(session_);
  QPointer<ActiveDevicesState> self(this);
  busy_ = true;
  success_.clear();
  error_.clear();
  emit changed();
  std::optional<QList<CloudBusinessDevice>> received;
  QString failure;
  // Taken before the first wait: after it, nothing of this state is read until `self`
  // says it lives, and a card that has gone asks the cloud for nothing more.
  CloudSyncGateway* client = client_;
  const CrashLogService* crashLog = crashLog_;
  try {
    QCoro::Task<void> acting = transfer ? client->startBusinessDeviceTransfer(deviceId, session)
                                        : client->revokeBusinessDevice(deviceId, session);
    co_await acting;
    if (!self) co_return;
    QCoro::Task<QList<CloudBusinessDevice>> fetching = client->fetchBusinessDevices(session);
    received = co_await fetching;
  } catch (...) {
    failure = failureText(std::current_exception(), crashLog, QStringLiteral("ActiveDevicesPanel"),
                          QStringLiteral("Unable to update profile settings."));
  }
  if (!self) co_return;
  busy_ = false;
  // received is filled only when both the device action and the following list fetch succeeded, so
  // the success text always comes with a fresh list.
  if (received) {
    devices_ = *received;
    success_ =
        transfer ? QStringLiteral("Device transfer started.") : QStringLiteral("Device access removed.");
  } else {
    error_ = failure;
  }
  emit changed();
}

// ---- Account deletion ----

AccountDeletionState::AccountDeletionState(CloudSyncGateway* client, const CrashLogService* crashLog,
                                           QObject* parent)
    : QObject(parent), client_(client), crashLog_(crashLog) {}

// Without a session it only emits changed, since status() then reports notConnected by itself. A
// failed fetch keeps the last known state_ and records the reason in loadError_, apart from
// error_, which belongs to requests and cancellations.
QCoro::Task<void> AccountDeletionState::loadStatus() {
  QPointer<AccountDeletionState> self(this);
  const auto session = account_text::connectedCloud(session_);
  if (client_ == nullptr || !session) {
    emit changed();
    co_return;
  }
  loading_ = true;
  emit changed();
  std::optional<CloudAccountDeletionState> received;
  QString failure;
  try {
    received = co_await client_->fetchAccountDeletionStatus(*session);
  } catch (...) {
    failure = failureText(std::current_exception(), crashLog_, QStringLiteral("AccountDeletionPanel"),
                          QStringLiteral("Unable to load account deletion status."));
  }
  if (!self) co_return;
  loading_ = false;
  if (received) {
    state_ = received;
    loadError_.clear();
  } else {
    loadError_ = failure;
  }
  emit changed();
}

// The connection is checked first, so a status kept from an earlier session is not shown once
// signed out. Loading appears only while there is no status yet; a reload over a known one goes on
// showing it.
AccountDeletionState::Status AccountDeletionState::status() const {
  if (!connected()) return Status::notConnected;
  if (!state_) {
    // A status that never arrived is not "Active": the account may be scheduled.
    if (loading_) return Status::loading;
    return Status::unknown;
  }
  // Only the exact text "pending_deletion" means scheduled; other values read as active.
  return state_->status == QStringLiteral("pending_deletion") ? Status::scheduled : Status::active;
}

QString AccountDeletionState::statusText() const {
  switch (status()) {
    case Status::notConnected: return QStringLiteral("Cloud backup not connected");
    case Status::loading: return QStringLiteral("Loading...");
    case Status::unknown: return QStringLiteral("Unknown");
    case Status::active: return QStringLiteral("Active");
    case Status::scheduled: return QStringLiteral("Deletion scheduled");
  }
  return {};
}

QString AccountDeletionState::scheduledForText() const {
  if (status() != Status::scheduled) return QStringLiteral("-");
  // Reading state_ is valid here because status() gives scheduled only when state_ holds a value.
  // A scheduled account without a date still shows "-".
  return account_text::formatProfileDateTime(state_->scheduledAt);
}

bool AccountDeletionState::refuseWithoutSession(bool cancelling) {
  if (connected()) return false;
  error_ = cancelling
               ? QStringLiteral(
                     "Sign in again from the Storvella login screen before cancelling account deletion.")
               : QStringLiteral(
                     "Sign in again from the Storvella login screen before requesting account deletion.");
  success_.clear();
  emit changed();
  return true;
}

// Spaces at either end are ignored but case counts: " Corner Shop " matches "Corner Shop", while
// "corner shop" does not. Returns nullopt when the names match.
std::optional<QString> AccountDeletionState::confirmationError(const QString& typed,
                                                               const QString& businessName) {
  if (typed.trimmed() != businessName.trimmed())
    return QStringLiteral("Business name confirmation does not match.");
  return std::nullopt;
}

QCoro::Task<bool> AccountDeletionState::request(AccountDeletionRequestInput input) {
  return change(std::move(input));
}

QCoro::Task<bool> AccountDeletionState::cancel() { return change(std::nullopt); }

// One path for both actions: an input means a request and nullopt means a cancellation. Returns
// true only if the cloud answered and this state still exists; a refusal, a failure or a call made
// while busy gives false.
QCoro::Task<bool> AccountDeletionState::change(std::optional<AccountDeletionRequestInput> input) {
  const bool cancelling = !input.has_value();
  if (busy_ || refuseWithoutSession(cancelling) || client_ == nullptr) co_return false;
  // Only what the cloud last said may be acted on: a request for a scheduled account,
  // or a cancellation of an active one, is refused here.
  const Status now = status();
  if (now != (cancelling ? Status::scheduled : Status::active)) co_return false;
  const LocalCloudSession session = *account_text::connectedCloud(session_);
  QPointer<AccountDeletionState> self(this);
  busy_ = true;
  success_.clear();
  error_.clear();
  emit changed();
  std::optional<CloudAccountDeletionState> received;
  QString failure;
  try {
    if (cancelling)
      received = co_await client_->cancelAccountDeletion(session);
    else
      received = co_await client_->requestAccountDeletion(input->confirmationText, input->reason, session);
  } catch (...) {
    failure = failureText(std::current_exception(), crashLog_, QStringLiteral("AccountDeletionPanel"),
                          QStringLiteral("Unable to update account deletion request."));
  }
  if (!self) co_return false;
  busy_ = false;
  if (received) {
    // The reply is itself the new status, so status() and the scheduled date are right at once
    // without another fetch.
    state_ = received;
    loadError_.clear();
    success_ = cancelling ? QStringLiteral("Account deletion cancelled.")
                          : QStringLiteral("Account deletion scheduled.");
  } else {
    error_ = failure;
  }
  emit changed();
  co_return received.has_value();
}

// ---- Staff ----

StaffState::StaffState(CloudSyncGateway* client, const CrashLogService* crashLog, QObject* parent)
    : QObject(parent), client_(client), crashLog_(crashLog) {}

QString StaffState::errorText(const std::exception_ptr& error) const {
  // The cleaned text of the failure; the unexpected is also logged.
  if (crashLog_ != nullptr)
    return cleanAuthError(userMessageOf(error, *crashLog_, QStringLiteral("StaffPanel")));
  return cleanAuthError(userMessageOf(error));
}

// Does not test busy_, because invite() and update() call it while they hold the flag. Its
// completed fetch is what lowers the flag for them, so a busy check here would leave them stuck.
QCoro::Task<void> StaffState::load() {
  QPointer<StaffState> self(this);
  ++loadCount_;
  const auto session = account_text::connectedCloud(session_);
  if (client_ == nullptr || !session) {
    loadError_ = QStringLiteral("Sign in again before managing staff.");
    emit changed();
    co_return;
  }
  busy_ = true;
  loadError_.clear();
  emit changed();
  std::optional<QList<CloudStaffMember>> received;
  QString failure;
  try {
    received = co_await client_->fetchStaffMembers(*session);
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  if (!self) co_return;
  busy_ = false;
  if (received)
    members_ = *received;
  else
    loadError_ = failure;
  emit changed();
}

// Accepts ten digits starting with 6 to 9, after an optional 91 or +91. "+919876543210" passes and
// "5876543210" fails. "9198765432" also passes: taking 91 as the prefix leaves only eight digits,
// so the match falls back to reading all ten as the number.
bool StaffState::isValidMobile(const QString& mobile) {
  static const QRegularExpression pattern(QStringLiteral("^(?:\\+?91)?[6-9]\\d{9}$"));
  return pattern.match(mobile.trimmed()).hasMatch();
}

// Name, mobile and email are judged without outer spaces, so "A " is too short as a name. The
// password is counted as typed, spaces included.
bool StaffState::passesChecks(const StaffInviteForm& form) {
  return form.fullName.trimmed().size() >= 2 && isValidMobile(form.mobile) &&
         form.email.trimmed().contains(QLatin1Char('@')) && form.password.size() >= 8;
}

// Roles other than owner and manager are displayed as cashier. update() compares against this
// shown role, not the stored one.
QString StaffState::shownRole(const CloudStaffMember& member) {
  if (member.role == QStringLiteral("owner") || member.role == QStringLiteral("manager")) return member.role;
  return QStringLiteral("cashier");
}

// Returns true once the cloud has created the invite. The other outcomes give false and, except
// when busy or when the state has gone, leave the reason in note_.
QCoro::Task<bool> StaffState::invite(StaffInviteForm form) {
  if (busy_) co_return false;
  const auto session = account_text::connectedCloud(session_);
  if (client_ == nullptr || !session) {
    note_ = QStringLiteral("Sign in again before inviting staff.");
    emit changed();
    co_return false;
  }
  if (!passesChecks(form)) {
    note_ = QStringLiteral("Enter name, valid mobile, email, and an 8 character password.");
    emit changed();
    co_return false;
  }
  QPointer<StaffState> self(this);
  busy_ = true;
  note_.clear();
  emit changed();
  std::optional<CloudStaffInviteResult> result;
  QString failure;
  try {
    result = co_await client_->inviteStaffMember(form.fullName, form.mobile, form.email, form.role,
                                                 form.password, *session);
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  if (!self) co_return false;
  if (!result) {
    // No reload follows a failed invite, so the flag has to be lowered here.
    busy_ = false;
    note_ = failure;
    emit changed();
    co_return false;
  }
  note_ = QStringLiteral("Invite created for ") + result->member.fullName + QStringLiteral(". WhatsApp: ") +
          result->deliveryMode + QStringLiteral(".");
  // busy_ stays up until the list is reloaded, which blocks a second invite in between. load()
  // writes loadError_ but not note_, so the invite message survives it. No member is touched
  // afterwards, as the state may have gone during this wait.
  co_await load();
  co_return true;
}

QCoro::Task<void> StaffState::update(CloudStaffMember member, std::optional<QString> role,
                                     std::optional<bool> isActive) {
  const auto session = account_text::connectedCloud(session_);
  if (busy_ || client_ == nullptr || !session || !isEditable(member)) co_return;
  // Picking the role already on display sends nothing. A member whose stored role is unlisted
  // shows as cashier, so picking cashier for them also ends here.
  if (role && *role == shownRole(member)) co_return;
  QPointer<StaffState> self(this);
  busy_ = true;
  emit changed();
  std::optional<QString> failure;
  try {
    co_await client_->updateStaffMember(member.id, role, isActive, *session);
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  if (!self) co_return;
  if (failure) note_ = *failure;
  // Reloads after a failure too, so the list goes back to what the cloud holds while note_ keeps
  // the reason.
  co_await load();
}
