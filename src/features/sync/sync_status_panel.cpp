/*
 * Draws the backup and sync panel from the controller's state, replacing its widgets at each
 * change instead of updating them. The controller's changed signal and a change of language lead
 * to rebuild, which shows a busy, failed or ready page by phase. Button presses go to the
 * controller, whose next signal brings the result back to the screen. Two parts are spared the
 * full redraw: the internet pill is swapped alone inside pillHolder_, and the queue list in queue_
 * is used again while its rows, the role and the language stay the same.
 */
#include "features/sync/sync_status_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_icon_button.h"
#include "app/toolkit/busy_indicator.h"
#include "core/network/network_status_service.h"
#include "core/support/text_routines.h"

namespace {

// The label is made without a parent and belongs to nobody until a layout takes it in. Word wrap
// lets a long text grow downwards instead of widening the panel.
QLabel* text(const QString& value, const QString& name = {}, const QString& style = {}) {
  auto* label = new QLabel(value);
  if (!name.isEmpty()) label->setObjectName(name);
  label->setWordWrap(true);
  if (!style.isEmpty()) label->setStyleSheet(style);
  return label;
}

// `name` does two jobs: it is the object name and the selector in the style sheet, so the
// background applies to the box and not to the labels inside it. It must therefore be a valid
// style sheet identifier, without spaces.
QWidget* pill(const QString& name, const QString& icon, const QString& label, QRgb color, QRgb background) {
  auto* box = new QWidget;
  box->setObjectName(name);
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 11px; }")
                         .arg(name, PosColors::color(background).name()));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(8, 2, 10, 2);
  row->setSpacing(4);
  row->addWidget(MaterialIcon::label(icon, 14, PosColors::color(color)));
  auto* caption = new QLabel(label);
  // Derived from the box's name, so "internetPill" has its caption in "internetPillText".
  caption->setObjectName(name + QStringLiteral("Text"));
  caption->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(PosColors::color(color).name()));
  row->addWidget(caption);
  return box;
}

QWidget* sessionDetail(const QString& label, const QString& value) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* name = new QLabel(label);
  name->setFixedWidth(80);
  name->setStyleSheet(QStringLiteral("color: #6B7280;"));
  // An empty value is shown as "-", so the row does not look cut off.
  auto* shown = new QLabel(value.isEmpty() ? QStringLiteral("-") : value);
  // The object name contains the label as it is, as in "detail_Tenant"; rewording a label changes
  // the name with it.
  shown->setObjectName(QStringLiteral("detail_") + label);
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(name);
  layout->addWidget(shown, 1);
  return row;
}

}  // namespace

SyncStatusPanel::SyncStatusPanel(OfflineRepository& repository, NetworkStatusService& network,
                                 QWidget* parent)
    : QWidget(parent), controller_(repository, network, this), network_(network) {
  setObjectName(QStringLiteral("syncStatusPanel"));
  // rebuild empties and refills this layout but never replaces it, so the margins and spacing set
  // here last as long as the panel.
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(20, 16, 20, 16);
  page_->setSpacing(12);
  // Connected before reload() at the end of the constructor, so the first change the controller
  // reports already reaches rebuild.
  connect(&controller_, &SyncStatusController::changed, this, &SyncStatusPanel::rebuild);
  // Only while shown: the connection goes with the panel; monitoring itself goes on.
  // Only the pill shows the network's state: a check (checking, then online) redraws it
  // alone, not the whole panel with its queue.
  connect(&network_, &NetworkStatusService::statusChanged, this, &SyncStatusPanel::refreshInternetPill);
  // The queue rows' looks, set once here rather than on each of their labels.
  setStyleSheet(
      QStringLiteral("QLabel#queueTitle { font-weight: 600; }\n"
                     "QLabel#queueStatus, QLabel#queueTime { color: #6B7280; }"));
  // The texts are translated while the widgets are built, so a new language needs a full rebuild.
  onLanguageChanged(this, [this] { rebuild(); });
  network_.startMonitoring();
  controller_.reload();
}

// Lets a controller task run on without waiting for it. A QCoro task starts running when it is
// called, and destroying the Task object at the end of this function does not stop the coroutine.
void SyncStatusPanel::start(QCoro::Task<> task) {
  // The controller keeps its own guard; nothing is awaited here.
  QCoro::Task<> running = std::move(task);
}

// All three states use the same object name, so the pill is found under one name whatever the
// network does.
QWidget* SyncStatusPanel::internetPill() {
  switch (network_.status()) {
    case InternetStatus::online:
      return pill(QStringLiteral("internetPill"), QStringLiteral("wifi"),
                  svT(this, QStringLiteral("Internet ready")), 0xFF15803D, 0xFFDCFCE7);
    case InternetStatus::offline:
      return pill(QStringLiteral("internetPill"), QStringLiteral("wifi_off"),
                  svT(this, QStringLiteral("No internet")), 0xFFB91C1C, 0xFFFEE2E2);
    // Shares the neutral pill below, which also serves as the result after the switch.
    case InternetStatus::checking: break;
  }
  return pill(QStringLiteral("internetPill"), QStringLiteral("sync"), svT(this, QStringLiteral("Checking")),
              0xFF475569, 0xFFF1F5F9);
}

// Builds the card in two shapes. Both have the heading and the internet pill; without a connection
// the card ends with the sign-in hint, and with one it goes on to the role, the times, the buttons
// and the account details. It also sets pillHolder_, which refreshInternetPill depends on.
QWidget* SyncStatusPanel::connectionCard(const LocalSyncSummary& summary) {
  using Action = SyncStatusController::Action;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* head = new QHBoxLayout;
  const bool connected = summary.isConnected;
  head->addWidget(MaterialIcon::label(connected ? QStringLiteral("cloud_done") : QStringLiteral("cloud"), 24,
                                      PosColors::color(connected ? 0xFF16A34A : PosColors::primary)),
                  0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->addWidget(
      text(connected ? QStringLiteral("Cloud backup is active") : QStringLiteral("Connect Storvella Cloud"),
           QStringLiteral("connectionTitle"), QStringLiteral("font-weight: 600;")));
  if (connected)
    titles->addWidget(text(QStringLiteral("This counter can back up sales, stock, customers, and settings."),
                           {}, QStringLiteral("color: #6B7280;")));
  head->addLayout(titles, 1);
  // A holder of its own gives refreshInternetPill a fixed place to swap the pill without touching
  // the rest of the heading.
  pillHolder_ = new QWidget;
  auto* pillRow = new QHBoxLayout(pillHolder_);
  pillRow->setContentsMargins(0, 0, 0, 0);
  pillRow->addWidget(internetPill());
  head->addWidget(pillHolder_, 0, Qt::AlignTop);
  column->addLayout(head);

  if (!connected) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("signInHint"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#signInHint { background: #EFF6FF; border-radius: 8px; }"));
    auto* row = new QHBoxLayout(box);
    row->addWidget(MaterialIcon::label(QStringLiteral("login"), 20, PosColors::color(PosColors::primary)));
    row->addWidget(
        text(svT(this, QStringLiteral("Sign in from the Storvella login screen to connect this counter."))),
        1);
    column->addWidget(box);
    // Returns here so that a counter without a connection is offered no backup, update or health
    // check button.
    return new SVCard(body);
  }

  column->addWidget(sessionDetail(QStringLiteral("Role"), SyncStatusTexts::roleLabel(summary.role)));
  // Each of these lines is added only when its value exists, so a counter that has not backed up
  // yet shows no empty date.
  if (summary.lastSyncedAt)
    column->addWidget(
        text(svT(this, QStringLiteral("Last backup: ") + SyncStatusTexts::timeLabel(*summary.lastSyncedAt)),
             QStringLiteral("lastBackup")));
  if (summary.lastPulledAt)
    column->addWidget(
        text(svT(this, QStringLiteral("Last update: ") + SyncStatusTexts::timeLabel(*summary.lastPulledAt)),
             QStringLiteral("lastUpdate")));
  if (summary.offlineAuthExpiresAt)
    column->addWidget(text(
        svT(this, QStringLiteral("Offline login valid until: ") + dateLabel(*summary.offlineAuthExpiresAt)),
        QStringLiteral("offlineLoginUntil")));
  // The message is shown as the summary holds it, without translation.
  if (summary.lastErrorMessage)
    column->addWidget(text(*summary.lastErrorMessage, QStringLiteral("lastError"),
                           QStringLiteral("color: %1;").arg(PosColors::color(PosColors::error).name())));

  auto* buttons = new QHBoxLayout;
  // The busy state is asked for each action separately: a running backup disables and renames its
  // own button and leaves the other two usable. The caption is fixed when the button is built, so
  // it changes only with the next rebuild.
  const bool backingUp = controller_.isBusy(Action::backUp);
  auto* backUp = new SVButton(backingUp ? QStringLiteral("Backing up") : QStringLiteral("Back up now"),
                              [this] { start(controller_.syncNow()); },
                              {SVButtonVariant::primary, QStringLiteral("backup")});
  backUp->setObjectName(QStringLiteral("backUpNow"));
  backUp->setEnabled(!backingUp);
  const bool updating = controller_.isBusy(Action::getLatest);
  auto* latest = new SVButton(updating ? QStringLiteral("Updating") : QStringLiteral("Get latest"),
                              [this] { start(controller_.pullLatest()); },
                              {SVButtonVariant::secondary, QStringLiteral("cloud_download")});
  latest->setObjectName(QStringLiteral("getLatest"));
  latest->setEnabled(!updating);
  buttons->addWidget(backUp, 1);
  buttons->addWidget(latest, 1);
  column->addLayout(buttons);

  // Collapsed at first.
  auto* advancedToggle = new QToolButton;
  // Whether the details are open is known only to this button; a rebuild makes a new one, closed
  // again.
  advancedToggle->setObjectName(QStringLiteral("advancedDetailsToggle"));
  advancedToggle->setText(svT(this, QStringLiteral("Advanced account details")));
  advancedToggle->setCheckable(true);
  advancedToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  advancedToggle->setArrowType(Qt::RightArrow);
  advancedToggle->setAutoRaise(true);
  auto* advanced = new QWidget;
  advanced->setObjectName(QStringLiteral("advancedDetails"));
  auto* advancedColumn = new QVBoxLayout(advanced);
  advancedColumn->setContentsMargins(8, 0, 0, 0);
  advancedColumn->addWidget(sessionDetail(QStringLiteral("Tenant"), summary.tenantId));
  advancedColumn->addWidget(sessionDetail(QStringLiteral("User"), summary.userId));
  advancedColumn->addWidget(sessionDetail(QStringLiteral("Account URL"), summary.baseUrl));
  // Hidden explicitly, so the widget stays hidden when the card around it is shown.
  advanced->setVisible(false);
  // `advanced` is the context of the connection, so it ends when either widget is destroyed and
  // neither captured pointer is used after that.
  connect(advancedToggle, &QToolButton::toggled, advanced, [advancedToggle, advanced](bool open) {
    advanced->setVisible(open);
    advancedToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  });
  column->addWidget(advancedToggle);
  column->addWidget(advanced);

  const bool checking = controller_.isBusy(Action::healthCheck);
  SVButtonOptions healthOptions{SVButtonVariant::secondary, QStringLiteral("shield")};
  healthOptions.fullWidth = true;
  // The loading look comes on top of the changed caption and the disabled state set below.
  healthOptions.loading = checking;
  auto* health = new SVButton(
      checking ? QStringLiteral("Checking") : QStringLiteral("Health check"),
      [this] { start(controller_.healthCheck()); }, healthOptions);
  health->setObjectName(QStringLiteral("healthCheck"));
  health->setEnabled(!checking);
  column->addWidget(health);
  return new SVCard(body);
}

// Builds one line of the queue: an icon for the state, the title and status, and at the right
// either the conflict menu or the time. The summary is needed only for the role, which decides
// whether the menu is offered.
QWidget* SyncStatusPanel::queueRow(const LocalSyncSummary& summary, const SyncQueueRow& row) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("queueRow_") + row.localId);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(4, 6, 4, 6);
  // The clock icon stands for every status other than failed and synced, so a new status gets it
  // without a change here.
  QString icon = QStringLiteral("schedule");
  QRgb color = PosColors::icon;
  if (row.status == LocalSyncStatus::failed) {
    icon = QStringLiteral("error");
    color = PosColors::error;
  } else if (row.status == LocalSyncStatus::synced) {
    icon = QStringLiteral("check_circle");
    color = 0xFF16A34A;
  }
  layout->addWidget(MaterialIcon::label(icon, 20, PosColors::color(color)));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // These object names repeat in every row on purpose: the style sheet set once in the constructor
  // finds the labels by them.
  texts->addWidget(text(row.title, QStringLiteral("queueTitle")));
  texts->addWidget(text(SyncStatusTexts::workStatusText(row), QStringLiteral("queueStatus")));
  layout->addLayout(texts, 1);
  // Both tests must hold. A conflict seen by a role that may not resolve it shows its time like
  // any other row.
  if (SyncStatusTexts::isStockConflict(row) && SyncStatusTexts::canResolveStockConflict(summary.role)) {
    auto* menuButton = new QToolButton;
    menuButton->setObjectName(QStringLiteral("resolveConflict"));
    menuButton->setToolTip(QStringLiteral("Resolve stock conflict"));
    menuButton->setIcon(
        MaterialIcon::icon(QStringLiteral("more_vert"), 20, PosColors::color(PosColors::icon)));
    // The button has no action of its own, so a press opens the menu at once.
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setAutoRaise(true);
    // QToolButton::setMenu does not take ownership, so the button is made the parent and the menu
    // is destroyed with it.
    auto* menu = new QMenu(menuButton);
    menu->setObjectName(QStringLiteral("resolveConflictMenu"));
    // Copied because the action may be triggered long after this call, when `row`, a reference
    // into the summary's list, may no longer be valid.
    const QString localId = row.localId;
    // The first text is what the user reads; the second is both the action's object name and the
    // value handed to the controller. Rewording a label therefore does not change what is done.
    for (const auto& [label, value] : {std::pair{QStringLiteral("Restock and retry"), kRetryAfterRestock},
                                       std::pair{QStringLiteral("Void and reverse"), kVoidedLocalOnly}}) {
      QAction* action = menu->addAction(label);
      action->setObjectName(value);
      connect(action, &QAction::triggered, this,
              [this, localId, value] { controller_.resolveStockConflict(localId, value); });
    }
    menuButton->setMenu(menu);
    layout->addWidget(menuButton);
  } else {
    layout->addWidget(text(SyncStatusTexts::timeLabel(row.createdAt), QStringLiteral("queueTime")));
  }
  return box;
}

// Returns the scroll area with the queue, either the one kept from the last redraw or a new one.
// The caller must put it into the page again, since rebuild has taken it out of the layout.
QWidget* SyncStatusPanel::queueList(const LocalSyncSummary& summary) {
  // The same rows keep their widgets: a press of a button redraws the panel twice
  // (busy, then done), and drawing twenty rows is most of each redraw.
  const QString key = summary.role + QLatin1Char('|') + AppLanguageScope::languageOf(this);
  // The role and the language are compared besides the rows because they can change how a row is
  // drawn while its data stays equal: the same conflict row has a menu for one role and a time for
  // another.
  if (queue_ && queueRows_ == summary.recentItems && queueKey_ == key) {
    // rebuild has hidden the kept list, so it must be shown again explicitly.
    queue_->show();
    return queue_;
  }
  // The rows, the role or the language differ, so the old list goes. It is hidden at once because
  // deleteLater takes effect only when control is back in the event loop.
  if (queue_) {
    queue_->hide();
    queue_->deleteLater();
  }
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (const SyncQueueRow& row : summary.recentItems) rows->addWidget(queueRow(summary, row));
  // Takes up the spare height, so a few rows stay together at the top instead of spreading out.
  rows->addStretch();
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("syncQueue"));
  // Makes the list follow the width of the view. With the horizontal bar switched off, long texts
  // then wrap instead of running out of sight.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(list);
  // These three belong together: the rows and the key describe what queue_ was drawn from. Setting
  // one without the others would make the next comparison keep an outdated list or drop a good
  // one.
  queue_ = scroll;
  queueRows_ = summary.recentItems;
  queueKey_ = key;
  return scroll;
}

void SyncStatusPanel::refreshInternetPill() {
  if (!pillHolder_) return;  // no card shown: the next rebuild draws the pill
  QLayout* row = pillHolder_->layout();
  // takeAt returns null once the row is empty, which ends the loop.
  while (QLayoutItem* item = row->takeAt(0)) {
    // Deleting a layout item does not delete its widget, so the pill is deleted separately, and
    // first, because the item is what leads to it. Deleting it at once keeps the old and new pills
    // from standing side by side.
    delete item->widget();
    delete item;
  }
  row->addWidget(internetPill());
}

// Clears the page and draws it again for the controller's current phase. The queue list alone
// survives the clearing, so that queueList can decide whether to use it again.
void SyncStatusPanel::rebuild() {
  // Cleared first, since the card that holds it is about to go. On the loading and failed pages it
  // stays null, and refreshInternetPill then does nothing.
  pillHolder_ = nullptr;
  while (QLayoutItem* item = page_->takeAt(0)) {
    if (QWidget* widget = item->widget(); widget != nullptr && widget != queue_) {
      // Hidden and taken out of the panel now, but deleted later: the rebuild may have been set
      // off by a button among these widgets, whose click is then still being handled. Without a
      // parent the old widgets are also no longer found by name beside the new ones.
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    // Deleted for every entry, as stretches have an item but no widget.
    delete item;
  }
  if (queue_) queue_->hide();  // shown again where it is kept
  switch (controller_.phase()) {
    // This page and the failed one return early and skip the clean-up further down, so a kept
    // queue list stays hidden and can be used again once the controller is ready.
    case SyncStatusController::Phase::loading:
      page_->addWidget(new BusyIndicator, 1, Qt::AlignCenter);
      return;
    case SyncStatusController::Phase::failed:
      page_->addWidget(
          text(svT(this, QStringLiteral("Backup status is not ready yet.")), QStringLiteral("syncNotReady")));
      page_->addStretch();
      return;
    case SyncStatusController::Phase::ready: break;
  }
  // Only the ready phase gets here, and the code relies on the controller holding a summary then;
  // there is no test for a missing one.
  const LocalSyncSummary& summary = *controller_.summary();

  auto* header = new QWidget;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  auto* titles = new QVBoxLayout;
  auto* title = text(svT(this, QStringLiteral("Cloud Backup & Sync")), QStringLiteral("syncTitle"),
                     QStringLiteral("font-size: 18px; font-weight: 600;"));
  titles->addWidget(title);
  titles->addWidget(text(svT(this, QStringLiteral("Counter ") + summary.counterCode +
                                       QStringLiteral(" - Local data works offline")),
                         QStringLiteral("syncCounterLine"), QStringLiteral("color: #6B7280;")));
  headerRow->addLayout(titles, 1);
  if (summary.isConnected)
    headerRow->addWidget(pill(QStringLiteral("connectedPill"), QStringLiteral("check_circle"),
                              svT(this, QStringLiteral("Connected")), 0xFF15803D, 0xFFDCFCE7),
                         0, Qt::AlignTop);
  // The panel does not close itself: it emits closeRequested and leaves the rest to whoever
  // listens.
  auto* close = new SVIconButton(
      QStringLiteral("close"), [this] { emit closeRequested(); }, svT(this, QStringLiteral("Close")));
  close->setObjectName(QStringLiteral("syncClose"));
  headerRow->addWidget(close, 0, Qt::AlignTop);
  page_->addWidget(header);

  page_->addWidget(connectionCard(summary));

  // Without a message no label is added, so no empty gap is left under the card.
  if (controller_.message())
    page_->addWidget(text(*controller_.message(), QStringLiteral("syncMessage"),
                          QStringLiteral("color: %1;").arg(PosColors::color(PosColors::primary).name())));

  auto* chips = new QWidget;
  chips->setObjectName(QStringLiteral("syncChips"));
  auto* chipRow = new QHBoxLayout(chips);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(6);
  for (const QString& chip : SyncStatusTexts::chips(summary)) {
    auto* label = new QLabel(svT(this, chip));
    label->setObjectName(QStringLiteral("syncChip"));
    label->setStyleSheet(QStringLiteral(
        "background: #F1F5F9; border: 1px solid #E2E8F0; border-radius: 10px; padding: 2px 8px;"));
    chipRow->addWidget(label);
  }
  // Pushes the chips to the left at their own width instead of letting them share the whole row.
  chipRow->addStretch();
  page_->addWidget(chips);

  if (summary.recentItems.isEmpty()) {
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyBackupQueue"));
    auto* column = new QVBoxLayout(empty);
    const bool connected = summary.isConnected;
    column->addWidget(MaterialIcon::label(connected ? QStringLiteral("cloud_done") : QStringLiteral("cloud"),
                                          36, PosColors::color(connected ? 0xFF16A34A : PosColors::primary)),
                      0, Qt::AlignHCenter);
    auto* heading =
        text(connected ? QStringLiteral("No pending backup") : QStringLiteral("Cloud backup not connected"),
             QStringLiteral("emptyQueueTitle"), QStringLiteral("font-weight: 600;"));
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto* detail =
        text(connected ? QStringLiteral("New bills, stock changes, and customer updates will appear here "
                                        "until they are backed up.")
                       : QStringLiteral("Connect your account to back up this counter when internet is "
                                        "available."),
             {}, QStringLiteral("color: #6B7280;"));
    detail->setAlignment(Qt::AlignHCenter);
    column->addWidget(detail);
    column->addStretch();
    // The stretch factor 1 gives this widget the spare height, as it does for the queue list in
    // the other branch, so the footer stays at the bottom in both cases.
    page_->addWidget(empty, 1);
  } else {
    page_->addWidget(queueList(summary), 1);
  }
  // A queue list no longer shown goes with the rest.
  if (queue_ && page_->indexOf(queue_) < 0) {
    // indexOf gives -1 when the list was not put back into the page, which happens when the empty
    // state has taken its place.
    queue_->hide();
    queue_->deleteLater();
    // Cleared so that the next queueList call cannot return a widget already marked for deletion.
    queue_ = nullptr;
  }

  page_->addWidget(
      text(summary.isConnected
               ? QStringLiteral("New bills, stock, and customer changes back up quietly when internet is "
                                "available.")
               : QStringLiteral("Sign in from the Storvella login screen to enable secure cloud backup."),
           QStringLiteral("syncFooter"), QStringLiteral("color: #6B7280; font-size: 12px;")));
}
