#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/root/cloud_auth_result.h"
#include "core/onboarding/onboarding_profile.h"
#include "core/support/timer_scheduler.h"
#include "features/gate/cloud_account_gate_state.h"

class CloudSyncGateway;
class DeviceIdentityService;
class OfflineRepository;
class QLabel;
class QLineEdit;
class QPushButton;
class SVButton;
class SVInput;

// The full-window sign-in gate: a brand panel beside the form from 640 pixels on, one
// scrolling column below that. The form card shows the current step of the state.
class CloudAccountGateScreen final : public QWidget {
  Q_OBJECT

 public:
  CloudAccountGateScreen(OfflineRepository& repository, CloudSyncGateway& cloudClient,
                         DeviceIdentityService& deviceIdentity, std::optional<OnboardingProfile> profile,
                         std::function<void(CloudAuthResult)> onAuthenticated,
                         TimerScheduler& scheduler = TimerScheduler::system(), QWidget* parent = nullptr);

  CloudAccountGateState& state() { return *state_; }
  const std::optional<OnboardingProfile>& profile() const { return state_->profile(); }
  bool isNarrow() const { return narrow_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct BoundField {
    SVInput* input;
    QString AuthGateFields::*field;
  };

  void stateChanged();
  void rebuild();
  void refresh();
  QWidget* buildBrandPanel();
  QWidget* buildFormCard();
  QWidget* buildCurrentStep();
  QWidget* mobileStep();
  QWidget* otpStep();
  QWidget* emailStep();
  QWidget* createAccountStep();
  QWidget* deviceRecoveryStep();
  QWidget* recoveryOtpStep();
  QWidget* recoverySuccessStep();

  // Builders shared by the steps; each registers what refresh() keeps up to date.
  QLabel* title(const QString& text);
  QLabel* subtitle(const QString& text);
  QWidget* screenHeader(const QString& icon, const QString& titleText, const QString& subtitleText);
  SVInput* gateTextField(const QString& objectName, const QString& label, QString AuthGateFields::*field,
                         bool obscured, std::function<void()> onSubmit, QWidget* page, const QString& icon);
  SVButton* mainButton(const QString& objectName, const QString& label, std::function<void()> action,
                       const QString& icon = QString(), bool pleaseWait = false);
  SVButton* outlinedButton(const QString& objectName, const QString& label, const QString& icon,
                           std::function<void()> action);
  QPushButton* linkButton(const QString& objectName, const QString& label, std::function<void()> action,
                          bool disabledWhileBusy = false);
  QWidget* promptWithLink(const QString& prompt, QPushButton* link);
  QWidget* divider();
  QLabel* errorLine();
  QWidget* resendButton(std::function<void()> action);
  void run(QCoro::Task<> task);

  CloudAccountGateState* state_;
  bool narrow_ = false;
  std::optional<AuthGateStep> builtStep_;
  std::optional<bool> builtNarrow_;
  QPointer<QWidget> content_;

  // What refresh() updates on the shown step.
  QList<BoundField> fields_;
  QList<QPointer<QWidget>> busyDisabled_;
  struct MainButton {
    QPointer<SVButton> button;
    QString label;
    bool pleaseWait;
  };
  QList<MainButton> mainButtons_;
  QPointer<QLabel> error_;
  QPointer<QPushButton> resend_;
  QPointer<QLabel> resendText_;
  // The field that gets the cursor once the gate is idle: the step's first field when
  // the step is built, or the one a request disabled under the cursor.
  QPointer<QLineEdit> focusWhenIdle_;
  bool busyShown_ = false;
};
