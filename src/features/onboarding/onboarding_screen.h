#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "core/onboarding/onboarding_profile.h"
#include "features/onboarding/onboarding_state.h"

// The full-window onboarding form: business type, category with its template preview,
// the shop details (read-only when the cloud account proposed them) and the start
// button that hands the new profile to the root.
class OnboardingScreen final : public QWidget {
  Q_OBJECT

 public:
  OnboardingScreen(std::function<QCoro::Task<>(OnboardingProfile)> onCompleted,
                   std::optional<OnboardingProfile> initialProfile, bool shopDetailsLocked,
                   QWidget* parent = nullptr);

  OnboardingState& state() { return *state_; }
  bool shopDetailsLocked() const { return state_->shopDetailsLocked(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QWidget* sectionCard(const QString& number, const QString& icon, const QString& title,
                       const QString& subtitle, QWidget* content);
  QWidget* typeSection();
  QWidget* categorySection();
  QWidget* shopSection();
  QWidget* templatePreview();
  QWidget* lockedShopDetails();
  QWidget* errorNotice(const QString& message);
  QWidget* footer();
  QWidget* fieldWithMessage(QWidget* field, const std::optional<QString>& message);

  OnboardingState* state_;
  QPointer<QWidget> content_;
  std::optional<bool> builtWide_;
  std::optional<bool> builtFooterNarrow_;
};
