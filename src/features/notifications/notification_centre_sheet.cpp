/*
 * Shows the stored notifications in a bottom sheet with three filters, and lets the user open,
 * dismiss or mark them read. Each action changes the local store first and then tries to tell the
 * cloud, through coroutines that copy what they need from the tile. When an action ends, the sheet
 * reads the store again and rebuilds its tiles, or closes and routes to the notification's target.
 * A failed cloud send does not undo the local change: the receipt stays marked as pending.
 */
#include "features/notifications/notification_centre_sheet.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

#include "app/kit/elided_label.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_empty_state.h"
#include "app/kit/sv_icon_button.h"
#include "app/toolkit/guarded_task.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/notifications/local_notification_repository.h"
#include "core/offline/offline_repository.h"
#include "core/security/pos_session_manager.h"

namespace {

const QColor kUnreadDot(0x25, 0x63, 0xEB);

QString colorName(QRgb color) { return PosColors::color(color).name(); }

QFont pixelFont(const QFont& base, int pixels, QFont::Weight weight) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// Makes one checkable filter button with its icon. The caller sets the style sheet, since the
// rounded corners depend on the button's place in the row.
QPushButton* segment(const QString& icon, const QString& text, const QString& objectName) {
  auto* button = new QPushButton(text);
  button->setObjectName(objectName);
  button->setCheckable(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setToolTip(text);
  QPixmap glyph(36, 36);
  glyph.fill(Qt::transparent);
  QPainter painter(&glyph);
  MaterialIcon::paint(painter, QRectF(0, 0, 36, 36), icon, 32, PosColors::color(PosColors::icon));
  // The painter has to let go of the pixmap before it is changed and copied into the icon.
  painter.end();
  // Set after painting, so the drawing above could use all 36 device pixels. With a ratio of 2 the
  // pixmap then measures 18 by 18 logical pixels and stays sharp on dense screens.
  glyph.setDevicePixelRatio(2);
  button->setIcon(QIcon(glyph));
  return button;
}

// Store calls that fail stop the action where they failed; the guarded runner writes
// the failure to the crash log.
QCoro::Task<void> openRow(NotificationCentreServices services, PosNotificationItem item) {
  services.store.markRead(item.localId);
  // The receipt is marked as pending before the send is tried, so a send that fails or never
  // starts leaves a trace in the store. The flag false stands for read, true for dismissed.
  services.store.markCloudReceiptPending(item.localId, false);
  co_await sendNotificationReceipt(services, item, false);
}

// Same order as openRow(): local change, pending mark, then the send. Only the flag differs, and
// it must be the same in both calls so that the stored receipt and the sent one agree.
QCoro::Task<void> dismissRow(NotificationCentreServices services, PosNotificationItem item) {
  services.store.dismiss(item.localId);
  services.store.markCloudReceiptPending(item.localId, true);
  co_await sendNotificationReceipt(services, item, true);
}

// Every unread cloud row of the table owes a receipt, also those beyond the listed
// newest ones; they are read before they are marked, then sent one after the other.
QCoro::Task<void> markAllRows(NotificationCentreServices services) {
  const QList<PosNotificationItem> owed = services.store.unreadCloudNotifications();
  services.store.markAllRead();
  // sendNotificationReceipt() swallows its own failures, so one receipt that cannot be sent does
  // not keep the next ones from being tried. A store call that throws does end the loop.
  for (const PosNotificationItem& item : owed) {
    services.store.markCloudReceiptPending(item.localId, false);
    co_await sendNotificationReceipt(services, item, false);
  }
}

}  // namespace

// Tries once to report a read or dismissed notification to the cloud and never throws to its
// awaiter from the sending steps. Each early return leaves the pending mark as the caller set it.
// The mark is cleared only when the client's task has finished without an exception. The snapshot
// and the session are fetched anew for each receipt, also within a mark-all run.
QCoro::Task<void> sendNotificationReceipt(NotificationCentreServices services, PosNotificationItem item,
                                          bool dismissed) {
  const std::optional<QString> cloudId = NotificationCentreState::cloudIdOf(item);
  // A row without a cloud id has no counterpart to report to, and without a client there is no way
  // to send.
  if (!cloudId || services.cloudClient == nullptr) co_return;
  try {
    const std::optional<ShellSnapshot> snapshot = services.repository.loadShellSnapshot();
    if (!snapshot) co_return;
    // The task is kept in a local variable, which lives in the coroutine's frame across the
    // suspension; the snapshot it was started from lives there too.
    QCoro::Task<LocalCloudSession> restoring =
        services.sessionManager.restoreSecureSession(snapshot->cloudSession);
    const LocalCloudSession session = co_await restoring;
    // Being connected is not enough: a session without its cookie is also treated as not able to
    // send.
    if (!session.isConnected || session.authCookie.isEmpty()) co_return;
    QCoro::Task<void> sending = services.cloudClient->markNotificationRead(dismissed, *cloudId, session);
    co_await sending;
    services.store.markCloudReceiptSynced(item.localId);
  } catch (...) {
    // The receipt stays marked as waiting; the shell sends it at a later connected load.
  }
}

// Builds the header, the filter row and an empty scrolling list, then fills the list through
// reload(). That call comes last because showRows() needs both filterButtons_ and listLayout_.
NotificationCentreSheet::NotificationCentreSheet(NotificationCentreServices services,
                                                 std::function<void(const QString&)> openTarget,
                                                 QWidget* context)
    : BottomSheet(context, kDefaultHeightFraction),
      services_(std::move(services)),
      openTarget_(std::move(openTarget)) {
  setObjectName(QStringLiteral("notificationCentre"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 12);
  layout->setSpacing(12);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Notifications"));
  title->setFont(pixelFont(title->font(), 20, QFont::DemiBold));
  title->setStyleSheet(QStringLiteral("color: %1;").arg(colorName(PosColors::heading)));
  header->addWidget(title, 1);
  auto* markAll = new SVButton(QStringLiteral("Mark all read"), [this] { markAllRead(); },
                               {.variant = SVButtonVariant::ghost, .icon = QStringLiteral("done_all")});
  markAll->setObjectName(QStringLiteral("markAllRead"));
  header->addWidget(markAll);
  layout->addLayout(header);

  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  // The order here must follow the numeric values of NotificationFilter, since showRows() compares
  // a button's index with int(filter) to find the checked one.
  const struct {
    const char* icon;
    const char* text;
    const char* name;
    NotificationFilter filter;
  } choices[] = {{"inbox", "All", "filterAll", NotificationFilter::all},
                 {"mark_email_unread", "Unread", "filterUnread", NotificationFilter::unread},
                 {"priority_high", "Critical", "filterCritical", NotificationFilter::critical}};
  for (int i = 0; i < 3; ++i) {
    QPushButton* button = segment(QString::fromLatin1(choices[i].icon), QString::fromLatin1(choices[i].text),
                                  QString::fromLatin1(choices[i].name));
    // Only the outer corners of the first and last button are rounded, so the three look like one
    // bar. The middle one puts an empty text into the style sheet.
    const QString radius =
        i == 0   ? QStringLiteral("border-top-left-radius: 18px; border-bottom-left-radius: 18px;")
        : i == 2 ? QStringLiteral("border-top-right-radius: 18px; border-bottom-right-radius: 18px;")
                 : QString();
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; padding: 8px 12px; background: %2;"
                       " color: %3; %4 }"
                       "QPushButton:checked { background: %5; color: %6; font-weight: 600; }")
            .arg(colorName(PosColors::outlinedBorder), colorName(PosColors::surface),
                 colorName(PosColors::text), radius, colorName(PosColors::primaryContainer),
                 colorName(PosColors::primary)));
    // Copied out of the array, which is gone when the constructor returns, so that the click
    // handler owns its value.
    const NotificationFilter filter = choices[i].filter;
    connect(button, &QPushButton::clicked, this, [this, filter] { setFilter(filter); });
    filterButtons_.append(button);
    segments->addWidget(button, 1);
  }
  layout->addLayout(segments);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("notificationList"));
  listLayout_ = new QVBoxLayout(list);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(8);
  scroll->setWidget(list);
  layout->addWidget(scroll, 1);

  reload();
}

// Reads the list from the store again and shows it. The chosen filter lives in state_ and is not
// set here.
void NotificationCentreSheet::reload() {
  try {
    state_.setRows(services_.store.listNotifications());
  } catch (...) {
    (void)userMessageOf(std::current_exception(), services_.crashLog,
                        QStringLiteral("NotificationCentreSheet"));
    state_.loadFailed();
  }
  showRows();
}

// Works on the rows already held in state_, without another read of the store.
void NotificationCentreSheet::setFilter(NotificationFilter filter) {
  state_.setFilter(filter);
  showRows();
}

// Rebuilds the whole list from state_, whatever changed. It also sets the checked state of all
// filter buttons, which undoes the toggle when the user clicks the filter that is already active.
void NotificationCentreSheet::showRows() {
  for (int i = 0; i < filterButtons_.size(); ++i) filterButtons_[i]->setChecked(int(state_.filter()) == i);
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    // The layout item does not own its widget, so the tile is deleted on its own before the item.
    delete item->widget();
    delete item;
  }
  const QList<PosNotificationItem> rows = state_.filtered();
  // The same card is shown whether there are no rows at all or the filter leaves none.
  if (rows.isEmpty()) {
    auto* empty = new SVEmptyState(QStringLiteral("notifications"), QStringLiteral("No notifications"),
                                   QStringLiteral("Important POS alerts will appear here."));
    empty->setObjectName(QStringLiteral("noNotifications"));
    listLayout_->addWidget(empty);
  } else {
    for (const PosNotificationItem& item : rows) listLayout_->addWidget(buildTile(item));
  }
  // takeAt() removes this stretch along with the tiles, so it is added again on each rebuild to
  // keep short lists at the top.
  listLayout_->addStretch(1);
}

// Builds a tile as a snapshot of one item; it does not follow later changes. Unread rows stand out
// by a heavier title, a dot and an elevated card. The relative time is also worked out just once
// and moves on only when the list is rebuilt.
QWidget* NotificationCentreSheet::buildTile(const PosNotificationItem& item) {
  const bool unread = item.readState == PosNotificationReadState::unread;
  const NotificationCentreState::TileColors colors = NotificationCentreState::tileColors(item.severity);

  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);

  auto* badge = new QLabel(MaterialIcon::glyph(NotificationCentreState::typeIcon(item.type)));
  badge->setObjectName(QStringLiteral("notificationBadge"));
  badge->setFont(MaterialIcon::font(20));
  badge->setAlignment(Qt::AlignCenter);
  badge->setFixedSize(40, 40);
  badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px;")
                           .arg(colors.background.name(), colors.foreground.name()));
  row->addWidget(badge, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(6);
  auto* title = new ElidedLabel(item.title, pixelFont(font(), 15, unread ? QFont::DemiBold : QFont::Medium),
                                PosColors::color(PosColors::text), 2);
  title->setObjectName(QStringLiteral("notificationTitle"));
  titleLine->addWidget(title, 1);
  if (unread) {
    auto* dot = new QLabel;
    dot->setObjectName(QStringLiteral("unreadDot"));
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(kUnreadDot.name()));
    titleLine->addWidget(dot, 0, Qt::AlignVCenter);
  }
  texts->addLayout(titleLine);
  auto* message = new ElidedLabel(item.message, pixelFont(font(), 13, QFont::Normal),
                                  PosColors::color(PosColors::mutedText), 3);
  message->setObjectName(QStringLiteral("notificationMessage"));
  texts->addWidget(message);
  auto* footer = new QHBoxLayout;
  footer->setSpacing(8);
  auto* pill = new QLabel(notificationSeverityName(item.severity));
  pill->setObjectName(QStringLiteral("severityPill"));
  pill->setFont(pixelFont(font(), 11, QFont::DemiBold));
  pill->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 2px 8px;")
                          .arg(colors.background.name(), colors.foreground.name()));
  footer->addWidget(pill);
  auto* when = new QLabel(NotificationCentreState::relativeTime(services_.clock.now(), item.createdAt));
  when->setObjectName(QStringLiteral("notificationTime"));
  when->setFont(pixelFont(font(), 12, QFont::Normal));
  when->setStyleSheet(QStringLiteral("color: %1;").arg(colorName(PosColors::mutedText)));
  footer->addWidget(when);
  footer->addStretch(1);
  texts->addLayout(footer);
  row->addLayout(texts, 1);

  auto* actions = new QVBoxLayout;
  actions->setSpacing(4);
  const bool hasTarget = item.actionTarget && !item.actionTarget->isEmpty();
  // One button serves two cases: with a target it opens it, without one, or with an empty one, it
  // only marks the row read. Both end in openNotification(), which makes the same test again.
  auto* open = new SVIconButton(
      hasTarget ? QStringLiteral("open_in_new") : QStringLiteral("mark_email_read"),
      [this, item] { openNotification(item); },
      hasTarget ? QStringLiteral("Open") : QStringLiteral("Mark read"));
  open->setObjectName(QStringLiteral("openNotification"));
  auto* dismiss = new SVIconButton(
      QStringLiteral("close"), [this, item] { dismissNotification(item); }, QStringLiteral("Dismiss"));
  dismiss->setObjectName(QStringLiteral("dismissNotification"));
  actions->addWidget(open);
  actions->addWidget(dismiss);
  actions->addStretch(1);
  row->addLayout(actions);

  auto* card = new SVCard(body, {.variant = unread ? SVCardVariant::elevated : SVCardVariant::standard});
  card->setObjectName(QStringLiteral("notificationTile"));
  card->setProperty("localId", item.localId);
  return card;
}

// Marks the row read, tries the receipt and only then acts on the target. The target is copied for
// the callback, so it does not depend on the tile or its item still being there.
void NotificationCentreSheet::openNotification(const PosNotificationItem& item) {
  const std::optional<QString> target =
      item.actionTarget && !item.actionTarget->isEmpty() ? item.actionTarget : std::nullopt;
  runGuarded<void>(this, services_.crashLog, openRow(services_, item), [this, target] {
    // Without a target the sheet stays open, so its list has to be read again to show the row as
    // read. With a target it closes and the reload is left out.
    if (!target) {
      reload();
      emit actionFinished();
      return;
    }
    emit actionFinished();
    // The shell routes once the sheet is out of the way.
    accept();
    // The callback is optional; with none set the sheet still closes and the row is still marked
    // read.
    if (openTarget_) openTarget_(*target);
  });
}

// The tile disappears through the reload and not directly, so the list shows what the store holds
// after the action.
void NotificationCentreSheet::dismissNotification(const PosNotificationItem& item) {
  runGuarded<void>(this, services_.crashLog, dismissRow(services_, item), [this] {
    reload();
    emit actionFinished();
  });
}

// The reload comes after the last receipt has been tried, so with many unread cloud rows the tiles
// keep their unread look until the sends are over.
void NotificationCentreSheet::markAllRead() {
  runGuarded<void>(this, services_.crashLog, markAllRows(services_), [this] {
    reload();
    emit actionFinished();
  });
}
