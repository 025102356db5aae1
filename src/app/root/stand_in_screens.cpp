#include "app/root/stand_in_screens.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

void fill(QWidget* screen, const QString& title, const QString& detail) {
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

}  // namespace

ShellStandIn::ShellStandIn(OnboardingProfile profile, std::optional<ShellSnapshot> snapshot,
                           OfflineRepository&, LocalNotificationRepository&, CloudSyncGateway&,
                           LocalOsNotificationService&, FcmPushNotificationService&,
                           std::function<QCoro::Task<>()> resetDevice, std::function<void()> logOut,
                           QWidget* parent)
    : QWidget(parent), resetDevice_(std::move(resetDevice)), logOut_(std::move(logOut)) {
  setObjectName(QStringLiteral("shellStandIn"));
  fill(this, QStringLiteral("Shell (stand-in)"),
       QStringLiteral("Workspaces come here. Business: %1, %2 pending sync")
           .arg(profile.businessName)
           .arg(snapshot ? snapshot->pendingSyncCount : 0));
}
