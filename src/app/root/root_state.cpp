#include "app/root/root_state.h"

#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>

#include "app/root/root_services.h"
#include "app/root/uncaught_errors.h"
#include "core/support/memory_release.h"
#include "core/support/user_message.h"

namespace {

// The onboarding answers rebuilt from a business that the legacy store already keeps.
OnboardingProfile profileFromBusiness(const LocalBusinessProfile& business) {
  OnboardingProfile profile;
  profile.businessType = business.businessType;
  profile.categoryLabel = business.categoryLabel;
  profile.businessTemplate = business.businessTemplate;
  profile.businessName = business.businessName;
  profile.ownerName = business.ownerName;
  profile.phone = business.phone;
  profile.email = business.email;
  profile.city = business.city;
  profile.state = business.state;
  return profile;
}

}  // namespace

RootState::RootState(RootServices& services, TimerScheduler& scheduler, QObject* parent)
    : QObject(parent), services_(services), scheduler_(scheduler) {
  // A zero interval runs one slice per turn of the event loop, so the loading screen
  // keeps drawing between slices.
  warmup_.setInterval(0);
  connect(&warmup_, &QTimer::timeout, this, &RootState::warmupStep);
}

RootState::~RootState() = default;

void RootState::start() { uncaught_errors::runDetached(loadProfile(), services_.crashLog); }

QCoro::Task<> RootState::loadProfile() {
  QPointer<RootState> self(this);
  const int load = ++loadNumber_;
  minimumElapsed_ = false;
  loaded_.reset();
  minimumTimer_ = scheduler_.once(minimumLoadingTime, [this, load] {
    if (load != loadNumber_) return;
    minimumElapsed_ = true;
    finishLoadingWhenReady();
  });
  QCoro::Task<LoadResult> reading = readFirstScreen();
  LoadResult result = co_await reading;
  if (!self || load != loadNumber_) co_return;
  // The caches warm while the loading screen is still up, in slices between frames.
  if (result.profile && !result.failure) startCacheWarmup();
  loaded_ = std::move(result);
  finishLoadingWhenReady();
}

QCoro::Task<RootState::LoadResult> RootState::readFirstScreen() {
  // Everything here may be gone when a step resumes; the services outlive this state.
  RootServices& services = services_;
  LoadResult result;
  try {
    result.profile = services.onboardingStore.load();
    // Before any read opens the UI thread's connection: an older program's file may need
    // its indexes built, which takes long enough on a large business to freeze the window.
    QCoro::Task<> upgrading = upgradeDatabaseFile();
    co_await upgrading;
    QCoro::Task<> migrating = services.sessionManager.migrateLegacyCloudAuthCookie(services.offlineStore);
    co_await migrating;
    if (!result.profile) {
      // A counter set up before the onboarding file existed keeps its business in the
      // legacy store: rebuild the file from it. The profiles alone are read, not the lists.
      const std::optional<ShellSnapshot> stored = services.repository.loadShellSnapshot();
      if (stored) {
        result.profile = profileFromBusiness(stored->businessProfile);
        services.onboardingStore.save(*result.profile);
      }
    }
    if (result.profile) {
      QCoro::Task<QString> identifying = services.deviceIdentity.stableDeviceId();
      const QString deviceId = co_await identifying;
      QCoro::Task<OfflineDatabaseState> initializing =
          services.repository.ensureInitialized(*result.profile, deviceId);
      co_await initializing;
      result.snapshot = services.repository.loadShellSnapshot();
      if (result.snapshot) {
        QCoro::Task<LocalCloudSession> restoring =
            services.sessionManager.restoreSecureSession(result.snapshot->cloudSession);
        const LocalCloudSession session = co_await restoring;
        result.connected = session.isConnected;
      }
    }
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    uncaught_errors::record(services.crashLog, error, uncaught_errors::detachedSource);
    result = LoadResult{};
    result.failure = userMessageOf(error);
  }
  co_return result;
}

QCoro::Task<> RootState::upgradeDatabaseFile() {
  QPointer<RootState> self(this);
  const QString path = services_.database.filePath();
  // Lives on the UI thread until the work has ended: the work's thread posts each move of
  // the share (in thousandths, so at most a thousand) to it, and the posts arrive before
  // the end of the work does.
  QObject relay;
  QObject* target = &relay;
  QFuture<void> work = QtConcurrent::run([path, target, self] {
    int shown = -1;
    const auto report = [&](double done) {
      const int share = static_cast<int>(done * 1000);
      if (share == shown) return;
      shown = share;
      QMetaObject::invokeMethod(
          target,
          [self, share] {
            if (self) self->setUpgradeProgress(share / 1000.0);
          },
          Qt::QueuedConnection);
    };
    try {
      StorvellaDatabase::prepareFile(path, report);
    } catch (...) {
      // The UI thread's connection runs the same steps when it opens, and a failure
      // there ends on the load-failed screen as any failed opening does.
    }
  });
  co_await work;
  if (self) self->setUpgradeProgress(std::nullopt);
}

void RootState::setUpgradeProgress(std::optional<double> progress) {
  if (upgradeProgress_ == progress) return;
  upgradeProgress_ = progress;
  emit upgradeProgressChanged();
}

void RootState::finishLoadingWhenReady() {
  if (!minimumElapsed_ || !loaded_) return;
  LoadResult result = std::move(*loaded_);
  loaded_.reset();
  minimumTimer_.reset();
  if (result.failure) {
    loadFailure_ = result.failure;
  } else {
    profile_ = std::move(result.profile);
    snapshot_ = std::move(result.snapshot);
    cloudConnected_ = result.connected;
  }
  loading_ = false;
  emit changed();
}

void RootState::retryLoad() {
  if (!loadFailure_) return;
  loadFailure_.reset();
  loading_ = true;
  emit changed();
  start();
}

RootScreen RootState::screen() const {
  if (loading_) return RootScreen::loading;
  if (loadFailure_) return RootScreen::loadFailed;
  if ((cloudConnected_ || awaitingOnboarding_) && !profile_) return RootScreen::onboarding;
  if (cloudConnected_ && profile_) return RootScreen::shell;
  return RootScreen::gate;
}

QString RootState::screenKey() const {
  switch (screen()) {
    case RootScreen::loading: return QStringLiteral("splash");
    case RootScreen::loadFailed: return QStringLiteral("load-failed");
    case RootScreen::onboarding: return QStringLiteral("onboarding");
    case RootScreen::shell: return QStringLiteral("shell");
    case RootScreen::gate: break;
  }
  return awaitingOnboarding_ && profile_ && !cloudConnected_ ? QStringLiteral("gate2")
                                                             : QStringLiteral("gate");
}

void RootState::handleCloudAuthenticated(CloudAuthResult result) {
  resetFailure_.reset();
  if (!profile_) {
    pendingCloudProfile_ = std::move(result.profile);
    pendingCredentials_ = std::move(result.credentials);
    awaitingOnboarding_ = true;
    cloudConnected_ = false;
  } else {
    // The gate has connected the local session through the facade already.
    pendingCloudProfile_.reset();
    pendingCredentials_.reset();
    awaitingOnboarding_ = false;
    cloudConnected_ = true;
  }
  emit changed();
}

QCoro::Task<> RootState::saveProfile(OnboardingProfile profile) {
  QPointer<RootState> self(this);
  RootServices& services = services_;
  const std::optional<PendingCloudCredentials> credentials = pendingCredentials_;
  services.onboardingStore.save(profile);
  QCoro::Task<QString> identifying = services.deviceIdentity.stableDeviceId();
  const QString deviceId = co_await identifying;
  QCoro::Task<OfflineDatabaseState> initializing = services.repository.ensureInitialized(profile, deviceId);
  co_await initializing;
  bool connected = false;
  if (credentials) {
    const QString baseUrl = credentials->baseUrl.value_or(QString());
    if (credentials->verifiedLogin) {
      QCoro::Task<LocalSyncSummary> connecting =
          services.repository.connectCloudSyncWithVerifiedLogin(baseUrl, *credentials->verifiedLogin);
      connected = (co_await connecting).isConnected;
    } else if (credentials->loginMethod == CloudLoginMethod::mobileOtp) {
      QCoro::Task<LocalSyncSummary> connecting = services.repository.connectCloudSyncWithOtp(
          baseUrl, credentials->mobile.value_or(QString()), credentials->otp.value_or(QString()));
      connected = (co_await connecting).isConnected;
    } else {
      QCoro::Task<LocalSyncSummary> connecting = services.repository.connectCloudSync(
          baseUrl, credentials->email.value_or(QString()), credentials->password.value_or(QString()));
      connected = (co_await connecting).isConnected;
    }
  }
  std::optional<ShellSnapshot> snapshot = services.repository.loadShellSnapshot();
  if (!self) co_return;
  profile_ = std::move(profile);
  snapshot_ = std::move(snapshot);
  pendingCloudProfile_.reset();
  pendingCredentials_.reset();
  awaitingOnboarding_ = false;
  cloudConnected_ = connected;
  startCacheWarmup();
  emit changed();
}

void RootState::requireCloudLogin() {
  snapshot_.reset();
  awaitingOnboarding_ = false;
  cloudConnected_ = false;
  emit changed();
}

QCoro::Task<> RootState::resetProfile() {
  QPointer<RootState> self(this);
  RootServices& services = services_;
  loading_ = true;
  resetFailure_.reset();
  warmup_.stop();
  emit changed();
  bool deleted = false;
  std::exception_ptr failure;
  try {
    services.onboardingStore.clear();
    deleted = true;
    services.repository.clear();
    // The reset promises to remove the local session: its cookie goes too. The device
    // secret and the backup key stay, so old backups can still be opened.
    QCoro::Task<> clearingSession = services.sessionManager.clearCloudSession();
    co_await clearingSession;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && !deleted) {
    // Nothing is gone yet: the previous screen comes back and the caller shows why.
    if (self) {
      loading_ = false;
      emit changed();
    }
    std::rethrow_exception(failure);
  }
  if (!self) co_return;
  // Part of the shop is deleted: the shell must not come back over what is left. The
  // gate shows what failed.
  if (failure) {
    uncaught_errors::record(services.crashLog, failure, uncaught_errors::detachedSource);
    resetFailure_ = userMessageOf(failure);
  }
  profile_.reset();
  snapshot_.reset();
  pendingCloudProfile_.reset();
  pendingCredentials_.reset();
  awaitingOnboarding_ = false;
  cloudConnected_ = false;
  loading_ = false;
  emit changed();
}

void RootState::startCacheWarmup() {
  if (!warmup_.isActive()) warmup_.start();
}

void RootState::warmupStep() {
  try {
    if (!services_.dataCore.cacheWarmup.step()) {
      warmup_.stop();
      // The build leaves the allocator holding what its slices freed (GiBs over years
      // of sales); what the caches keep stays. On a thread of its own: handing back that
      // much takes longer than a step of the UI thread may, and the UI thread's own
      // allocations do not wait for it.
      static_cast<void>(QtConcurrent::run(releaseFreedMemory));
    }
  } catch (...) {
    // The caches build themselves on first use; a failed warm-up only costs that wait.
    warmup_.stop();
    uncaught_errors::record(services_.crashLog, std::current_exception(), uncaught_errors::detachedSource);
  }
}
