/*
 * Fills two plain widgets with a bold heading over a line of detail that names the business. Each
 * constructor stores its arguments, sets an object name and passes its texts to fill(), which
 * builds the content once; the stored callbacks are not called here.
 */
#include "app/root/stand_in_screens.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Installs its own layout, so the screen must not have one yet. The labels are children of the
// screen and go with it.
void fill(QWidget* screen, const QString& title, const QString& detail) {
  // Without this attribute a QWidget subclass does not paint its style sheet background.
  screen->setAttribute(Qt::WA_StyledBackground);
  screen->setStyleSheet(QStringLiteral("background: #F8FAFC;"));
  auto* layout = new QVBoxLayout(screen);
  auto* heading = new QLabel(title, screen);
  QFont font = heading->font();
  font.setPixelSize(22);
  font.setWeight(QFont::Bold);
  heading->setFont(font);
  heading->setAlignment(Qt::AlignCenter);
  auto* text = new QLabel(detail, screen);
  text->setObjectName(QStringLiteral("standInDetail"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  layout->addStretch();
  layout->addWidget(heading);
  layout->addWidget(text);
  layout->addStretch();
}

// Only a missing profile gives the fallback text; an empty business name is shown as it is.
QString businessOf(const std::optional<OnboardingProfile>& profile) {
  return profile ? profile->businessName : QStringLiteral("no business yet");
}

}  // namespace

GateStandIn::GateStandIn(OfflineRepository&, CloudSyncGateway&, DeviceIdentityService&,
                         std::optional<OnboardingProfile> profile,
                         std::function<void(CloudAuthResult)> onAuthenticated, QWidget* parent)
    : QWidget(parent), profile_(std::move(profile)), onAuthenticated_(std::move(onAuthenticated)) {
  setObjectName(QStringLiteral("gateStandIn"));
  // Reads the member, since the parameter was moved from above.
  fill(this, QStringLiteral("Sign-in gate (stand-in)"),
       QStringLiteral("Cloud sign-in comes here. Business: %1").arg(businessOf(profile_)));
}

OnboardingStandIn::OnboardingStandIn(std::function<QCoro::Task<>(OnboardingProfile)> onCompleted,
                                     std::optional<OnboardingProfile> initialProfile, bool shopDetailsLocked,
                                     QWidget* parent)
    : QWidget(parent), onCompleted_(std::move(onCompleted)), shopDetailsLocked_(shopDetailsLocked) {
  setObjectName(QStringLiteral("onboardingStandIn"));
  // Both places are filled in one arg() call, so a "%2" inside a business name stays as typed. A
  // locked shop named Asha reads "Proposed business: Asha (locked)".
  fill(this, QStringLiteral("Onboarding (stand-in)"),
       QStringLiteral("Shop set-up comes here. Proposed business: %1%2")
           .arg(businessOf(initialProfile), shopDetailsLocked ? QStringLiteral(" (locked)") : QString()));
}
