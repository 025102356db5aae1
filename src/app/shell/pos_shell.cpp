/*
 * Builds the frame around the shown module and turns the user's clicks and keys into calls on the
 * shell state. The state object holds the selected module, role, language and counts; when it
 * reports a change, rebuild reads them, makes new bars for the desktop or the narrow layout, and
 * hands the module host a fresh context. Controls in those bars call back into the state, which
 * leads to the next rebuild. Sheets, logout and reset are coroutines started detached, so each one
 * looks again whether the shell still exists after a wait before it touches it.
 */
#include "app/shell/pos_shell.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <QCoroFuture>

#include "app/i18n/language_scope.h"
#include "app/kit/elided_label.h"
#include "app/kit/material_icon.h"
#include "app/kit/sv_bottom_navigation.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_icon_button.h"
#include "app/kit/sv_sidebar_item.h"
#include "app/kit/sv_top_bar.h"
#include "app/root/uncaught_errors.h"
#include "app/toolkit/await_dialog.h"
#include "app/toolkit/bottom_sheet.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/notifications/fcm_push_notification_service.h"
#include "core/notifications/pos_notification_records.h"
#include "core/offline/offline_repository.h"
#include "core/support/format_routines.h"
#include "core/support/timer_scheduler.h"
#include "core/support/user_message.h"
#include "core/values/state_error.h"
#include "features/notifications/notification_centre_sheet.h"
#include "features/sync/sync_status_panel.h"
#include "features/update/update_dialogs.h"

namespace {

// The text a logout or reset failure shows: a refused rule as "Bad state: " and its
// message, anything else as the plain sentence (recorded in the crash log).
QString failureText(const std::exception_ptr& error, const CrashLogService& crashLog) {
  // The rethrow is there to pick the case by exception type. The empty catch-all swallows
  // everything that is not a StateError, so control reaches the return below with the original
  // pointer still in hand.
  try {
    std::rethrow_exception(error);
  } catch (const StateError& refused) {
    return refused.toString();
  } catch (...) {
  }
  return userMessageOf(error, crashLog, QStringLiteral("PosShell"));
}

// Resumes after `delay` on the shell's scheduler.
QCoro::Task<> pause(TimerScheduler& scheduler, std::chrono::milliseconds delay) {
  // The promise is shared with the timer's callback, so it lives as long as either side needs it.
  // Destroying a started promise before it is finished would cancel the future instead of
  // completing it.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> done = promise->future();
  // The timer handle is a local of the coroutine, so it is kept in the frame until the wait is
  // over.
  std::unique_ptr<ScheduledTimer> timer = scheduler.once(delay, [promise] { promise->finish(); });
  co_await done;
}

// The bell: a round outlined button with the unread count in a red pill.
class HeaderNotificationButton final : public QPushButton {
 public:
  HeaderNotificationButton(qint64 count, std::function<void()> action, QWidget* parent)
      : QPushButton(parent), count_(count) {
    setObjectName(QStringLiteral("notificationBell"));
    // The count is fixed at construction and has no setter. A new number needs a new button, which
    // the rebuild of the chrome supplies; the properties make the count and its text readable by
    // name from outside the class.
    setProperty("count", count);
    setProperty("pillText", pillText());
    setFixedSize(46, 44);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
  }

  QString pillText() const {
    // Caps the count before it is narrowed to int: 5,000,000,000 would not fit, and goes in as
    // 1000. Counts up to 1000 pass unchanged.
    return SVSidebarItem::badgeTextFor(static_cast<int>(std::min<qint64>(count_, 1000)));
  }

 protected:
  // Paints the whole button without calling the base class, so the style draws neither frame nor
  // text. The hover shade comes from underMouse at the time of painting.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle ends at x 40.5 and y 42.5 inside the 46 by 44 button, which leaves room at the
    // top right for the pill to overlap its edge.
    const QRectF circle(1.5, 3.5, 39, 39);
    painter.setPen(QPen(QColor(0xCB, 0xD5, 0xE1), 1));
    painter.setBrush(underMouse() ? QColor(0xF1, 0xF5, 0xF9) : QColor(Qt::white));
    painter.drawEllipse(circle);
    MaterialIcon::paint(painter, circle, QStringLiteral("notifications_none"), 20, QColor(0x33, 0x41, 0x55));
    const QString pill = pillText();
    // An empty text means no pill, and the plain bell is already complete here.
    if (pill.isEmpty()) return;
    QFont font = this->font();
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    const int textWidth = QFontMetrics(font).horizontalAdvance(pill);
    // The pill is at least 18 wide and grows to the left, with its right edge held 1 pixel inside
    // the button. Text 6 wide gives a box of 18 from x 27 to 45; text 14 wide gives 22, from 23 to
    // 45.
    const QRectF box(width() - std::max(18, textWidth + 8) - 1, 0, std::max(18, textWidth + 8), 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xDC, 0x26, 0x26));
    painter.drawRoundedRect(box, 8, 8);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, pill);
  }

 private:
  qint64 count_;
};

ElidedLabel* elided(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color,
                    QWidget* parent) {
  // Starts from the parent's font, so that only the size and weight given here differ from the
  // surrounding text.
  QFont font = parent->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return new ElidedLabel(text, font, color, 1, parent);
}

QLabel* avatarLabel(const QString& name, int size, QWidget* parent) {
  auto* avatar = new QLabel(initials(name), parent);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setFixedSize(size, size);
  // A radius of half the side turns the square label into a disc: 15 for a size of 30, 20 for 40.
  avatar->setStyleSheet(
      QStringLiteral("border-radius: %1px; background: #DBEAFE; color: #1D4ED8; font-weight: 600;")
          .arg(size / 2));
  return avatar;
}

// A modal dialog with a title, a body and two buttons; Cancel rejects, the other accepts.
QDialog* confirmDialog(QWidget* parent, const QString& objectName, const QString& title, const QString& body,
                       const QString& confirmLabel, const QString& confirmIcon) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(objectName);
  dialog->setWindowTitle(title);
  // The dialog is deleted once it is accepted or rejected, so a caller must take the answer from
  // the awaited result and not go back to the pointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setMinimumWidth(360);
  dialog->setMaximumWidth(480);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(12);
  auto* heading = new QLabel(title, dialog);
  heading->setObjectName(QStringLiteral("dialogTitle"));
  heading->setWordWrap(true);
  QFont font = heading->font();
  font.setPixelSize(18);
  font.setWeight(QFont::DemiBold);
  heading->setFont(font);
  auto* text = new QLabel(body, dialog);
  text->setObjectName(QStringLiteral("dialogBody"));
  text->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // Only Cancel is translated here, through the parent. The title, body and confirm label are
  // shown exactly as passed. The button lambdas can hold the bare dialog pointer because the
  // buttons are its children.
  auto* cancel = new SVButton(
      svT(parent, QStringLiteral("Cancel")), [dialog] { dialog->reject(); }, {SVButtonVariant::ghost},
      dialog);
  cancel->setObjectName(QStringLiteral("dialogCancel"));
  auto* confirm = new SVButton(
      confirmLabel, [dialog] { dialog->accept(); }, {SVButtonVariant::primary, confirmIcon}, dialog);
  confirm->setObjectName(QStringLiteral("dialogConfirm"));
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  column->addWidget(heading);
  column->addWidget(text);
  column->addLayout(buttons);
  return dialog;
}

// A widget that edits text: a line, a text area, a spin box or an editable list.
bool isTextField(const QWidget* widget) {
  // The focus widget is null when nothing in the application has the focus.
  if (widget == nullptr) return false;
  // Line edits and spin boxes count even when they are read-only, unlike the text areas below.
  if (qobject_cast<const QLineEdit*>(widget) != nullptr ||
      qobject_cast<const QAbstractSpinBox*>(widget) != nullptr)
    return true;
  // A read-only area takes no typing, so it does not count as a field and Escape pressed in it
  // still means back.
  if (const auto* area = qobject_cast<const QPlainTextEdit*>(widget)) return !area->isReadOnly();
  if (const auto* area = qobject_cast<const QTextEdit*>(widget)) return !area->isReadOnly();
  if (const auto* list = qobject_cast<const QComboBox*>(widget)) return list->isEditable();
  return false;
}

}  // namespace

// Sets things up in the order they depend on each other: the state first, since the language scope
// starts from its code, then the host and the layouts, then the signals. The rebuild at the end
// puts in the first chrome, as no signal has asked for one yet.
PosShell::PosShell(PosShellServices services, OnboardingProfile profile,
                   std::optional<ShellSnapshot> initialState, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("posShell"));
  // A QWidget subclass does not paint a style sheet background by itself; this attribute makes it
  // do so. The rule is bound to the object name, so child widgets do not inherit the colour.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#posShell { background: #F8FAFC; }"));
  // Lets the shell take the keyboard focus, which it needs for keyPressEvent to see back presses
  // when no child holds the focus.
  setFocusPolicy(Qt::StrongFocus);
  state_ = new PosShellState(std::move(services), std::move(profile), std::move(initialState), this);
  scope_ = new AppLanguageScope(this, state_->languageCode());
  host_ = new ModuleHost(this);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  column_ = new QVBoxLayout;
  column_->setSpacing(0);
  // The host is the one lasting item of the column and takes all spare height. The bars and the
  // update banner are placed around it later.
  column_->addWidget(host_, 1);
  row_->addLayout(column_, 1);
  connect(state_, &PosShellState::changed, this, &PosShell::rebuild);
  // The end of an update check touches only the banner, so the chrome and the module are left
  // alone.
  connect(state_, &PosShellState::updateCheckFinished, this, &PosShell::refreshUpdateBanner);
  // The labels in the bars are made in the language of the moment, so switching the scope is
  // followed by building them again.
  connect(state_, &PosShellState::languageChanged, this, [this](const QString& code) {
    scope_->setLanguageCode(code);
    rebuild();
  });
  rebuild();
}

PosShell::~PosShell() = default;

void PosShell::start(QCoro::Task<> task) {
  // The caller does not wait for the task. It runs on by itself, with the crash log given along
  // for what it throws.
  uncaught_errors::runDetached(std::move(task), state_->services().crashLog);
}

// Collects what a workspace may use: services, the current profile, role and language, and
// callbacks into the shell. The last three are read at the time of the call, so rebuild asks for a
// new context each time.
WorkspaceContext PosShell::contextFor(PosModule module) {
  const PosShellServices& services = state_->services();
  // The callbacks can be held longer than the shell lives. Through the guarded pointer they then
  // do nothing instead of reaching a deleted object.
  QPointer<PosShell> self(this);
  // Only the workspaces that change business data refresh the shell.
  static const QSet<PosModule> changing{PosModule::billing, PosModule::catalog,  PosModule::customers,
                                        PosModule::credit,  PosModule::expenses, PosModule::hardware};
  WorkspaceContext context{
      .repository = services.repository,
      .changes = services.repository.changes(),
      .cloudClient = &services.cloudClient,
      .sessionManager = services.sessionManager,
      .network = services.network,
      .crashLog = services.crashLog,
      .fileDialogs = services.fileDialogs,
      .hostChannels = services.hostChannels,
      .profile = state_->profile(),
      .role = state_->role(),
      .languageCode = state_->languageCode(),
  };
  // For a module outside the set, such as reports, dataChanged is left unset. A workspace that
  // starts to write business data has to be added to the set, or the shell's counts are not
  // refreshed through this path.
  if (changing.contains(module)) {
    context.dataChanged = [self] {
      if (self) self->state_->refreshShell();
    };
  }
  context.showSyncStatus = [self] {
    if (self) self->start(self->showSyncStatus());
  };
  context.applyLanguage = [self](const QString& code) {
    if (self) self->state_->applyShellLanguage(code);
  };
  // An unknown key yields no module and the request is dropped, leaving the current one in place.
  context.openModule = [self](const QString& key) {
    const std::optional<PosModule> target = moduleFromKey(key);
    if (self && target) self->state_->navigateToModule(*target);
  };
  context.logOut = [self] {
    if (self) self->start(self->logoutDevice());
  };
  context.resetDeviceData = [self] {
    if (self) self->start(self->resetDeviceData());
  };
  return context;
}

// Supplies the inputs that come from the shell itself. It reads desktop_, so rebuild must have
// settled the layout before calling it.
ModuleShellInputs PosShell::shellInputs() {
  QPointer<PosShell> self(this);
  ModuleShellInputs inputs;
  inputs.billing = state_->billingOpening();
  const std::optional<ShellSnapshot>& shown = state_->shownState();
  // Without a loaded snapshot the address is asked for with no session at all.
  inputs.cloudBaseUrl =
      cloudBaseUrl(shown ? std::optional<LocalCloudSession>(shown->cloudSession) : std::nullopt);
  inputs.openNewBill = [self] {
    if (self) self->state_->openNewBill();
  };
  inputs.openInvoiceHistory = [self](const QString& filter) {
    if (self) self->state_->openInvoiceHistory(filter);
  };
  // Only the narrow layout has a bottom bar and a back press to take over, so on the desktop both
  // setters stay unset.
  if (!desktop_) {
    inputs.setBottomBarVisible = [self](bool visible) {
      if (self) self->state_->setMobileBottomNavVisible(visible);
    };
    inputs.setBackHandler = [self](PosShellState::BackHandler handler) {
      if (self) self->state_->setActiveMobileBackHandler(std::move(handler));
    };
  }
  return inputs;
}

void PosShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool desktop = width() >= kDesktopBreakpoint;
  // Resizing on one side of the breakpoint leaves everything as it is; only crossing it, or having
  // no top bar yet, costs a rebuild.
  if (desktop != desktop_ || !chrome_.top) rebuild();
}

// Brings the bars, the module host and the banner in line with the state. It runs for each
// reported change, so it must be repeatable: whatever has to survive, such as the open sidebar
// groups and the sidebar width, is kept in members and not in the widgets.
void PosShell::rebuild() {
  // A load may bring the business's own language; the same code changes nothing.
  scope_->setLanguageCode(state_->languageCode());
  const bool desktop = width() >= kDesktopBreakpoint;
  if (desktop != desktop_) {
    desktop_ = desktop;
    // The desktop has no bottom bar and no back press; the sidebar's groups start
    // again from the module shown.
    if (desktop_) state_->setActiveMobileBackHandler(nullptr);
    groupsFollow_.reset();
  }
  const PosModule selected = state_->selectedModule();
  // The groups follow the selection only when it changes. A group the user opened by hand
  // therefore survives later rebuilds: with the same module selected this block is skipped and
  // groups_ keeps the user's choice.
  if (groupsFollow_ != selected) {
    groups_.syncOpenState(selected);
    groupsFollow_ = selected;
  }
  const ShellText text = ShellText::forCode(state_->languageCode());
  const ShellRole role = state_->role();
  const BusinessTemplate businessTemplate = state_->profile().businessTemplate;
  const QList<PosDestination> destinations =
      desktop_ ? desktopDestinationsFor(businessTemplate, role, state_->counts(), text)
               : mobileDestinationsFor(businessTemplate, role, state_->counts(), text);
  const PosDestination current = selectedDestination(destinations, selected);

  // The chrome is made anew around the module host, which stays where it is: moving a
  // workspace to another parent would restyle every widget in it.
  const ChromePieces old = chrome_;
  // The new pieces are built while the old ones still exist, which is why the old pointers are
  // copied first; this assignment would otherwise lose them.
  chrome_ = desktop_ ? buildDesktopChrome(destinations, current) : buildNarrowChrome(destinations, current);
  for (QWidget* piece : {old.sidebar.data(), old.top.data(), old.bottom.data()}) {
    if (piece == nullptr) continue;
    // Later: the piece may hold the button whose click led here.
    piece->hide();
    piece->deleteLater();
  }
  // The sidebar goes left of the column, the top bar to the column's start and the bottom bar to
  // its end. With the host staying put, the order is top, banner if any, host, bottom.
  if (chrome_.sidebar) row_->insertWidget(0, chrome_.sidebar);
  column_->insertWidget(0, chrome_.top);
  if (chrome_.bottom) column_->addWidget(chrome_.bottom);
  // The host is told on every rebuild, even when the module is the same, so that it gets the
  // current role, language and callbacks.
  host_->showModule(current.module, contextFor(current.module), shellInputs());
  refreshUpdateBanner();
}

// Removes the present banner in any case and makes a new one if an update is still on offer: a
// check has finished, it found an update, and the user has not dismissed it.
void PosShell::refreshUpdateBanner() {
  const std::optional<UpdateCheckResult>& result = state_->updateCheckResult();
  const bool offered = !state_->updateBannerDismissed() && result && result->isUpdateAvailable();
  if (updateBanner_) {
    // Later: its close button may be the sender.
    updateBanner_->hide();
    updateBanner_->deleteLater();
    updateBanner_ = nullptr;
  }
  if (!offered) return;
  QPointer<PosShell> self(this);
  // The buttons work on this copy, so a download started later is for the update the banner
  // showed, even if another check has replaced the state's result.
  const UpdateCheckResult shown = *result;
  updateBanner_ = new UpdateAvailableBanner(
      shown,
      [self] {
        if (self) self->state_->dismissUpdateBanner();
      },
      [self, shown] {
        if (self) self->start(self->showUpdateDownloadDialog(shown));
      },
      this);
  // Inserting at the host's index pushes the host down by one: with top at 0 and host at 1, the
  // banner becomes 1 and the host 2.
  column_->insertWidget(column_->indexOf(host_), updateBanner_);
}

// Prefers the downloader from the services and falls back to the system's when none is set.
QCoro::Task<> PosShell::showUpdateDownloadDialog(UpdateCheckResult result) {
  UpdateDownloader downloader = state_->services().downloadUpdate
                                    ? UpdateDownloader(state_->services().downloadUpdate)
                                    : systemUpdateDownloader();
  // The leading colons pick the free function; without them the name would mean this method. The
  // task is passed on as it is, with no coroutine of its own in between.
  return ::showUpdateDownloadDialog(this, std::move(result), std::move(downloader));
}

// Makes the sidebar and the top bar as children of the shell but does not place them; rebuild does
// that.
PosShell::ChromePieces PosShell::buildDesktopChrome(const QList<PosDestination>& destinations,
                                                    const PosDestination& selected) {
  QPointer<PosShell> self(this);
  QWidget* chrome = this;

  DesktopSidebar::Inputs sidebarInputs;
  sidebarInputs.destinations = destinations;
  sidebarInputs.selected = state_->selectedModule();
  sidebarInputs.collapsed = state_->sidebarCollapsed();
  sidebarInputs.role = state_->role();
  // The sidebar works on a copy of the groups and reports changes through groupsChanged, so
  // groups_ stays the one lasting record.
  sidebarInputs.groups = groups_;
  sidebarInputs.toggleCollapsed = [self] {
    if (self) self->state_->toggleSidebarCollapsed();
  };
  sidebarInputs.selectModule = [self](PosModule module) {
    if (self) self->state_->navigateToModule(module);
  };
  sidebarInputs.groupsChanged = [self](SidebarGroups groups) {
    if (!self || self->groups_ == groups) return;
    self->groups_ = groups;
    // After the click has been handled: the tile that was clicked goes with the rebuild.
    QMetaObject::invokeMethod(self, &PosShell::rebuild, Qt::QueuedConnection);
  };
  auto* sidebar = new DesktopSidebar(std::move(sidebarInputs), sidebarWidth_, chrome);
  // Remembers the width this sidebar is heading for, because the next rebuild replaces the widget
  // and gives its successor this value to start with.
  sidebarWidth_ = sidebar->targetWidth();
  auto* bell = new HeaderNotificationButton(
      state_->bellCount(),
      [self] {
        if (self) self->start(self->showNotificationCenter());
      },
      chrome);
  bell->setToolTip(svT(this, QStringLiteral("Notifications")));
  auto* sync = new SVIconButton(
      QStringLiteral("cloud_sync"),
      [self] {
        if (self) self->start(self->showSyncStatus());
      },
      QStringLiteral("Sync status"), chrome);
  sync->setObjectName(QStringLiteral("syncStatusButton"));

  // The account chip and its menu.
  const OnboardingProfile& profile = state_->profile();
  auto* account = new QPushButton(chrome);
  account->setObjectName(QStringLiteral("accountMenuButton"));
  account->setToolTip(svT(this, QStringLiteral("Account menu")));
  account->setMaximumWidth(230);
  account->setFixedHeight(40);
  account->setCursor(Qt::PointingHandCursor);
  account->setStyleSheet(
      QStringLiteral("#accountMenuButton { border: 1px solid #E2E8F0; border-radius: 20px; background: "
                     "white; padding: 0 8px; }"));
  auto* chip = new QHBoxLayout(account);
  chip->setContentsMargins(4, 2, 8, 2);
  chip->setSpacing(8);
  chip->addWidget(avatarLabel(profile.ownerName, 30, account));
  ElidedLabel* ownerName = elided(profile.ownerName, 14, QFont::Medium, QColor(0x0F, 0x17, 0x2A), account);
  // A press on the name passes through to the button beneath, so it opens the menu like a press on
  // the chip itself.
  ownerName->setAttribute(Qt::WA_TransparentForMouseEvents);
  chip->addWidget(ownerName, 1);
  auto* arrow =
      MaterialIcon::label(QStringLiteral("keyboard_arrow_down"), 18, QColor(0x47, 0x55, 0x69), account);
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  chip->addWidget(arrow);
  // Adds up avatar 30, gap 8, name, gap 8, arrow 18 and 16 for the sides. A name 100 wide gives
  // 180; from 150 on the result stays at the cap of 230 and a longer name is elided.
  account->setMinimumWidth(std::min(230, 30 + 8 + ownerName->sizeHint().width() + 8 + 18 + 16));

  // The menu belongs to the chip and goes with it when the chrome is replaced.
  auto* menu = new QMenu(account);
  menu->setObjectName(QStringLiteral("accountMenu"));
  menu->setMinimumWidth(276);
  menu->setMaximumWidth(292);
  auto* headerAction = new QWidgetAction(menu);
  auto* menuHeader = new QWidget(menu);
  auto* headerRow = new QHBoxLayout(menuHeader);
  headerRow->setContentsMargins(12, 10, 12, 10);
  headerRow->addWidget(avatarLabel(profile.ownerName, 40, menuHeader));
  auto* names = new QVBoxLayout;
  ElidedLabel* owner = elided(profile.ownerName, 14, QFont::Bold, QColor(0x0F, 0x17, 0x2A), menuHeader);
  ElidedLabel* business =
      elided(profile.businessName, 13, QFont::Normal, QColor(0x64, 0x74, 0x8B), menuHeader);
  names->addWidget(owner);
  names->addWidget(business);
  headerRow->addLayout(names, 1);
  headerAction->setDefaultWidget(menuHeader);
  // Disabled, so the names at the top of the menu are shown but cannot be chosen.
  headerAction->setEnabled(false);
  menu->addAction(headerAction);
  menu->addSeparator();
  // Takes the English label and translates it here. The colour tints the icon only.
  const auto addChoice = [&](const QString& name, const QString& icon, const QString& label,
                             const QColor& color, std::function<void()> action) {
    QAction* choice = menu->addAction(MaterialIcon::icon(icon, 18, color), svT(this, label));
    choice->setObjectName(name);
    connect(choice, &QAction::triggered, this, std::move(action));
  };
  const QColor ink(0x0F, 0x17, 0x2A);
  addChoice(QStringLiteral("accountProfile"), QStringLiteral("person"), QStringLiteral("My Profile"), ink,
            [self] {
              if (self) self->state_->selectModule(PosModule::profile);
            });
  addChoice(QStringLiteral("accountHelp"), QStringLiteral("help_outline"), QStringLiteral("Help & Support"),
            ink, [self] {
              if (self) self->state_->selectModule(PosModule::help);
            });
  addChoice(QStringLiteral("accountReset"), QStringLiteral("delete_sweep"),
            QStringLiteral("Reset this device data"), ink, [self] {
              if (self) self->start(self->resetDeviceData());
            });
  menu->addSeparator();
  addChoice(QStringLiteral("accountLogout"), QStringLiteral("logout"), QStringLiteral("Logout"),
            QColor(0xDC, 0x26, 0x26), [self] {
              if (self) self->start(self->logoutDevice());
            });
  connect(account, &QPushButton::clicked, menu, [account, menu] {
    // Lines up the right edges for a menu at its minimum width of 276: under a chip 230 wide it
    // starts 46 pixels to the left of the chip, and 4 below it.
    menu->popup(account->mapToGlobal(QPoint(account->width() - 276, account->height() + 4)));
  });

  auto* top = new SVTopBar(selected.label, {bell, sync, account}, chrome);
  top->setObjectName(QStringLiteral("shellTopBar"));
  return {sidebar, top, nullptr};
}

// Makes the app bar and, unless a screen has hidden it, the bottom bar. There is no sidebar here,
// so that piece stays null and rebuild skips it.
PosShell::ChromePieces PosShell::buildNarrowChrome(const QList<PosDestination>& destinations,
                                                   const PosDestination& selected) {
  QPointer<PosShell> self(this);
  QWidget* chrome = this;

  auto* appBar = new QWidget(chrome);
  appBar->setObjectName(QStringLiteral("shellAppBar"));
  appBar->setAttribute(Qt::WA_StyledBackground);
  appBar->setStyleSheet(
      QStringLiteral("#shellAppBar { background: white; border-bottom: 1px solid #E2E8F0; }"));
  appBar->setFixedHeight(56);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(16, 0, 8, 0);
  ElidedLabel* title = elided(selected.label, 18, QFont::DemiBold, QColor(0x0F, 0x17, 0x2A), appBar);
  title->setObjectName(QStringLiteral("shellTitle"));
  bar->addWidget(title, 1);
  bar->addWidget(new HeaderNotificationButton(
      state_->bellCount(),
      [self] {
        if (self) self->start(self->showNotificationCenter());
      },
      appBar));

  ChromePieces pieces{nullptr, appBar, nullptr};
  // Hiding means the bar is not created at all; showing it again takes another rebuild.
  if (!state_->mobileBottomNavHidden()) {
    QList<SVBottomNavigationItem> items;
    for (const PosDestination& destination : destinations) {
      // Copied out of the entry, since the lambda is called long after the loop and its list are
      // gone.
      const PosModule module = destination.module;
      items.append({destination.icon, destination.label, module == state_->selectedModule(),
                    [self, module] {
                      if (self) self->state_->navigateToModule(module);
                    },
                    destination.badgeCount > 0});
    }
    auto* nav = new SVBottomNavigation(items, chrome);
    nav->setObjectName(QStringLiteral("bottomNav"));
    pieces.bottom = nav;
  }
  return pieces;
}

void PosShell::keyPressEvent(QKeyEvent* event) {
  // Escape typed in a text field belongs to the field (which leaves it unused): taken as
  // back it would leave billing with the cart mid-scan.
  const bool escapeInField = event->key() == Qt::Key_Escape && isTextField(QApplication::focusWidget());
  // Back and Escape are taken only in the narrow layout. The exception for text fields covers
  // Escape alone, so the Back key works from a field too.
  if (!desktop_ && !escapeInField && (event->key() == Qt::Key_Back || event->key() == Qt::Key_Escape)) {
    // The answer comes later, from a coroutine, so the event is accepted at once without knowing
    // the outcome.
    start(handleBackPress());
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Leaves the decision to the state and acts on two outcomes only: armedExit shows the hint, exit
// closes. Any other outcome needs nothing more here.
QCoro::Task<> PosShell::handleBackPress() {
  QPointer<PosShell> self(this);
  QCoro::Task<BackOutcome> handling = state_->handleBack();
  const BackOutcome outcome = co_await handling;
  if (!self) co_return;
  if (outcome == BackOutcome::armedExit) {
    hideSnack(this);
    showSnack(this, QStringLiteral("Press back again to exit"));
  } else if (outcome == BackOutcome::exit) {
    // The callback, when set, decides how the application ends; otherwise the window that holds
    // the shell is closed.
    if (callbacks_.closeApplication) {
      callbacks_.closeApplication();
    } else {
      window()->close();
    }
  }
}

// Shows the sync panel in a bottom sheet and waits until it closes. The dialog's result is not
// looked at: however it was closed, the shell is refreshed.
QCoro::Task<> PosShell::showSyncStatus() {
  QPointer<PosShell> self(this);
  auto* sheet = new BottomSheet(this);
  sheet->setObjectName(QStringLiteral("syncStatusSheet"));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(0, 8, 0, 0);
  auto* panel = new SyncStatusPanel(state_->services().repository, state_->services().network, sheet);
  connect(panel, &SyncStatusPanel::closeRequested, sheet, &QDialog::reject);
  column->addWidget(panel);
  // Kept so that openNotificationAction can close whichever sheet was opened last.
  openSheet_ = sheet;
  QCoro::Task<int> waiting = awaitDialog(sheet);
  co_await waiting;
  // The shell may have been destroyed while the sheet was open, so no member may be used before
  // this check.
  if (!self) co_return;
  state_->refreshShell();
}

QCoro::Task<> PosShell::showNotificationCenter() {
  QPointer<PosShell> self(this);
  const PosShellServices& services = state_->services();
  // Opening a row with a target closes the sheet; the shell then routes the target.
  auto* sheet = new NotificationCentreSheet(
      {services.notifications, services.repository, &services.cloudClient, services.sessionManager,
       services.crashLog},
      [self](const QString& target) {
        if (self) self->start(self->openNotificationAction(target));
      },
      this);
  sheet->setObjectName(QStringLiteral("notificationCenterSheet"));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  openSheet_ = sheet;
  QCoro::Task<int> waiting = awaitDialog(sheet);
  co_await waiting;
  if (!self) co_return;
  state_->refreshShell();
}

// Closes the open sheet, waits a moment, and only then routes the target, so that the move does
// not happen under a sheet still on screen. The key is taken by value because it has to outlast
// the sheet that supplied it.
QCoro::Task<> PosShell::openNotificationAction(QString actionKey) {
  QPointer<PosShell> self(this);
  if (openSheet_) openSheet_->reject();
  QCoro::Task<> waiting = pause(state_->services().scheduler, kNotificationActionPause);
  co_await waiting;
  if (!self) co_return;
  // A true result means the target is the sync sheet, which the shell has to open itself.
  if (state_->routeNotificationAction(actionKey)) {
    QCoro::Task<> syncSheet = showSyncStatus();
    co_await syncSheet;
  }
}

QCoro::Task<> PosShell::syncCloudNotificationReceipt(PosNotificationItem item, bool dismissed) {
  return state_->syncCloudNotificationReceipt(std::move(item), dismissed);
}

QCoro::Task<> PosShell::logoutDevice() {
  QPointer<PosShell> self(this);
  // A copy, so that the steps after the waits do not depend on the state object.
  const PosShellServices services = state_->services();
  // Reads the stored session from the repository at this moment instead of using the snapshot the
  // state shows. It decides the dialog's text and whether the device is unregistered.
  const std::optional<ShellSnapshot> stored = services.repository.loadShellSnapshot();
  const bool connected = stored && stored->cloudSession.isConnected;
  QDialog* dialog = confirmDialog(
      this, QStringLiteral("logoutDialog"), svT(this, QStringLiteral("Log out this device?")),
      connected
          ? QStringLiteral(
                "This will disconnect online backup on this POS. Offline billing data stays on this "
                "device.")
          : QStringLiteral(
                "This POS is already in local/offline mode. Offline billing data stays on this device."),
      svT(this, QStringLiteral("Logout")), QString());
  QCoro::Task<int> asking = awaitDialog(dialog);
  const int answer = co_await asking;
  if (!self || answer != QDialog::Accepted) co_return;
  std::exception_ptr failure;
  try {
    if (connected) {
      // Unregistering comes first, while the session has not yet been disconnected. A failure here
      // is ignored on purpose of the flow: logout goes on to the disconnect even if the push
      // service cannot be reached.
      try {
        services.pushHook.unregisterDevice(&services.cloudClient, stored->deviceProfile);
      } catch (...) {
      }
    }
    // Runs for a device already offline as well, so both cases end on the same path.
    QCoro::Task<LocalSyncSummary> disconnecting = services.repository.disconnectCloudSync();
    co_await disconnecting;
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure is carried out of the handler so that this check comes before either outcome
  // touches the shell.
  if (!self) co_return;
  if (failure) {
    showSnack(this, failureText(failure, services.crashLog));
    co_return;
  }
  // Reached only after a successful disconnect; on failure the user stays in the shell with the
  // message.
  if (callbacks_.requireCloudLogin) callbacks_.requireCloudLogin();
}

QCoro::Task<> PosShell::resetDeviceData() {
  QPointer<PosShell> self(this);
  // Refuses a second request before asking anything while a reset is running.
  if (state_->resetInProgress()) co_return;
  const CrashLogService& crashLog = state_->services().crashLog;
  QDialog* dialog = confirmDialog(
      this, QStringLiteral("resetDialog"), svT(this, QStringLiteral("Reset this device data?")),
      svT(this, QStringLiteral(
                    "This removes this device setup, offline invoices, stock, customers, settings, sync "
                    "queue, and local session from this device only. Storvella cloud account data is not "
                    "deleted.")),
      svT(this, QStringLiteral("Reset device")), QStringLiteral("delete_sweep"));
  QCoro::Task<int> asking = awaitDialog(dialog);
  const int answer = co_await asking;
  // Asks for the flag again, because another reset may have begun while this dialog was waiting
  // for its answer.
  if (!self || answer != QDialog::Accepted || state_->resetInProgress()) co_return;
  // Set before the first wait of the reset itself, so a request arriving in the meantime meets the
  // guard.
  state_->setResetInProgress(true);
  std::exception_ptr failure;
  try {
    if (callbacks_.resetDevice) {
      QCoro::Task<> resetting = callbacks_.resetDevice();
      co_await resetting;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Only a failure goes on to clear the flag and show a message. After a success it stays set, and
  // this shell accepts no further reset.
  if (!self || !failure) co_return;
  state_->setResetInProgress(false);
  showSnack(this, failureText(failure, crashLog));
}
