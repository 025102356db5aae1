/*
 * Keeps one full-window child screen in step with the root state. Each changed() signal compares
 * the state's screen key with the key on display, and a different key has a new screen built,
 * sized and shown before the old one fades and is deleted. What the user does goes back through
 * callbacks into RootState, whose next changed() ends here again. The state and the services are
 * held by reference, so both must outlive this widget.
 */
#include "app/root/root_widget.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>

#include "app/root/app_loading_screen.h"
#include "app/root/load_failed_screen.h"
#include "app/root/root_services.h"
#include "app/root/root_state.h"
#include "app/shell/pos_shell.h"
#include "core/network/network_status_service.h"
#include "core/support/timer_scheduler.h"
#include "features/gate/cloud_account_gate_screen.h"
#include "features/onboarding/onboarding_screen.h"

RootWidget::RootWidget(RootState& state, RootServices& services, QWidget* parent)
    : QWidget(parent), state_(state), services_(services) {
  setObjectName(QStringLiteral("storvellaRoot"));
  connect(&state_, &RootState::changed, this, &RootWidget::showChosenScreen);
  // The signal reports later changes only, so the first screen is built by hand here.
  showChosenScreen();
}

void RootWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout manages the screens, so each resize must pass the new size on.
  if (current_) current_->setGeometry(rect());
}

void RootWidget::showChosenScreen() {
  const QString key = state_.screenKey();
  if (current_ && key == currentKey_) return;
  // Kept aside because current_ is about to point at the new screen.
  QWidget* old = current_;
  currentKey_ = key;
  current_ = buildScreen();
  current_->setGeometry(rect());
  current_->show();
  if (old != nullptr) {
    // Runs before the hide, while the old screen can still be pictured, and after the new one is
    // shown, so that the picture lies on top.
    fadeOut(old);
    // Later: the old screen may be the one whose button asked for this change.
    old->hide();
    old->deleteLater();
  }
}

QWidget* RootWidget::buildScreen() {
  // The lambdas below capture the RootState behind this reference, not the local name, so they
  // stay valid after the return.
  RootState& state = state_;
  switch (state.screen()) {
    case RootScreen::loading: {
      auto* loading = new AppLoadingScreen(this);
      loading->setUpgradeProgress(state.upgradeProgress());
      // With the loading screen as context, the connection ends when that screen is destroyed and
      // the lambda cannot reach a deleted widget.
      connect(&state, &RootState::upgradeProgressChanged, loading,
              [loading, &state] { loading->setUpgradeProgress(state.upgradeProgress()); });
      return loading;
    }
    case RootScreen::loadFailed:
      return new LoadFailedScreen(
          state.loadFailure().value_or(QString()), [&state] { state.retryLoad(); }, this);
    case RootScreen::onboarding:
      return new OnboardingScreen([&state](OnboardingProfile profile) { return state.saveProfile(profile); },
                                  state.pendingCloudProfile(), state.pendingCloudProfile().has_value(), this);
    case RootScreen::shell: {
      RootServices& services = services_;
      PosShellServices shellServices{
          .repository = services.repository,
          .notifications = services.notificationStore,
          .cloudClient = services.cloudClient,
          .toasts = services.toastService,
          .pushHook = services.pushHook,
          .sessionManager = services.sessionManager,
          .network = services.network,
          .crashLog = services.crashLog,
          .fileDialogs = services.fileDialogs,
          .scheduler =
              services.schedulerOverride != nullptr ? *services.schedulerOverride : TimerScheduler::system(),
          .checkForUpdate = services.checkForUpdate,
          .hostChannels = services.messenger,
      };
      PosShell::Callbacks callbacks{
          .resetDevice = [&state] { return state.resetProfile(); },
          .requireCloudLogin = [&state] { state.requireCloudLogin(); },
          .closeApplication = {},
      };
      // The profile can be dereferenced because screen() answers shell only when one is present;
      // the snapshot may be absent.
      return new PosShell(std::move(shellServices), *state.profile(), state.snapshot(), std::move(callbacks),
                          this);
    }
    case RootScreen::gate: break;
  }
  auto* gate = new CloudAccountGateScreen(
      services_.repository, services_.cloudClient, services_.deviceIdentity, state.profile(),
      [&state](CloudAuthResult result) { state.handleCloudAuthenticated(std::move(result)); },
      state.scheduler(), this);
  // After a reset that failed part-way the key goes from "splash" to "gate", so a new gate is
  // built and picks the message up here.
  if (state.resetFailure()) gate->state().setError(*state.resetFailure());
  return gate;
}

// The old screen's last picture lies over the new screen and fades away.
void RootWidget::fadeOut(QWidget* old) {
  // A hidden window or an empty screen gives nothing to fade, so the switch is immediate.
  if (!isVisible() || old->size().isEmpty()) return;
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("rootCrossFade"));
  picture->setPixmap(old->grab());
  picture->setGeometry(old->geometry());
  // Clicks reach the new screen during the fade.
  picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* opacity = new QGraphicsOpacityEffect(picture);
  picture->setGraphicsEffect(opacity);
  picture->show();
  picture->raise();
  auto* animation = new QPropertyAnimation(opacity, "opacity", picture);
  animation->setDuration(crossFadeMilliseconds);
  animation->setStartValue(1.0);
  animation->setEndValue(0.0);
  // The effect and the animation belong to the picture, so deleting it frees all three.
  connect(animation, &QPropertyAnimation::finished, picture, &QObject::deleteLater);
  animation->start();
}
