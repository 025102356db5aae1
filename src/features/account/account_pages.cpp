/*
 * Draws the owner profile page and the staff and roles page, together with the dialogs they open.
 * The activity, device, deletion and staff panels each hold a state object that is given the cloud
 * gateway; its changed signal leads to rebuild, which builds a fresh column from the state and
 * swaps it for the old one. The pages load first and then pass the session down through
 * setSession, which starts the panel's own load. Actions are coroutines that can outlast the click
 * that started them, so they watch their widget through a QPointer and check it after waiting
 * before touching it again.
 */
#include "features/account/account_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/elided_label.h"
#include "app/kit/material_icon.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"
#include "app/settings_kit/settings_kit.h"
#include "app/toolkit/await_dialog.h"
#include "app/toolkit/busy_indicator.h"
#include "app/toolkit/flow_layout.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/offline/offline_repository.h"
#include "core/security/pos_session_manager.h"
#include "core/support/format_routines.h"
#include "core/support/user_message.h"

namespace {

QLabel* textLabel(const QString& text, int pixelSize, const QString& color, bool bold = false,
                  QWidget* parent = nullptr) {
  return settingsLabel(text, pixelSize, color, bold ? QFont::DemiBold : QFont::Normal, parent);
}

// A banner like the form notices: green for good news, red for trouble.
QLabel* notice(const QString& text, bool good, const char* name, QWidget* parent = nullptr) {
  auto* label =
      textLabel(text, 13, good ? QStringLiteral("#15803D") : QStringLiteral("#991B1B"), false, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setStyleSheet(
      good ? QStringLiteral("background: #F0FDF4; border: 1px solid #BBF7D0; border-radius: 8px; "
                            "color: #15803D; padding: 10px 12px;")
           : QStringLiteral("background: #FEF2F2; border: 1px solid #FECACA; border-radius: 8px; "
                            "color: #991B1B; padding: 10px 12px;"));
  return label;
}

// Gives back the widget and, through the reference, its layout. The widget has no parent yet, so
// the caller must place it in a layout or hand it to a panel that takes it over. Zero margins let
// columns nest without adding padding of their own.
QWidget* column(QVBoxLayout*& layout, int spacing = 8) {
  auto* widget = new QWidget;
  layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return widget;
}

// A panel whose body is swapped on every state change; the body's layout is returned.
QWidget* swappablePanel(QWidget* owner, const QString& title, const QString& subtitle, QVBoxLayout*& body) {
  // The inner column's layout is written to the caller's variable. The panels pass their body_
  // member here and later hand the same layout to replaceContent, so the title and frame stay
  // while the content below them changes.
  QWidget* inner = column(body, 8);
  auto* outer = new QVBoxLayout(owner);
  outer->setContentsMargins(0, 0, 0, 0);
  QWidget* panel = settingsPanel(title, subtitle, inner, owner);
  outer->addWidget(panel);
  return panel;
}

// Deletes the old content at once, which also takes it out of the layout, and remembers the new
// one for the next swap. Deleting a null pointer does nothing, so a content that starts null works
// the first time. Because the deletion is immediate, this must not run inside a signal handler of
// a widget within the old content.
void replaceContent(QVBoxLayout* body, QWidget*& content, QWidget* next) {
  delete content;
  content = next;
  body->addWidget(next);
}

// Replaces the whole label while busy and adds nothing to it: "Cancel" becomes "Saving...", not
// "Cancel...".
QString trailingDots(bool busy, const QString& label) { return busy ? QStringLiteral("Saving...") : label; }

SVInput* field(const QString& label, const QString& text, const char* name, bool hidden = false) {
  SVInputOptions options;
  options.label = label;
  options.text = text;
  if (hidden) options.echoMode = QLineEdit::Password;
  auto* input = new SVInput(options);
  input->setObjectName(QString::fromLatin1(name));
  return input;
}

// A dialog's scrolling content: `width` wide where there is room, narrower on a small
// window, never wider.
class DialogScroll final : public QScrollArea {
 public:
  // The content must already have its layout when it comes here, as the columns do. The scroll
  // area owns it from setWidget on. A width of 440 caps the content at 440 px and the area at 464
  // px, and as the horizontal bar is off, a narrower window has to squeeze the content.
  DialogScroll(QWidget* content, int width) : width_(width) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content);
    content->setMaximumWidth(width);
    setMaximumWidth(width + 24);
  }
  // Asks the content each time, so the preferred height follows it when the error notice appears
  // or goes. A width of 440 gives a preferred width of 464.
  QSize sizeHint() const override { return {width_ + 24, widget()->sizeHint().height() + 4}; }
  // A small fixed minimum lets the dialog shrink below the height of its fields, which then
  // scroll.
  QSize minimumSizeHint() const override { return {200, 120}; }

 private:
  int width_;
};

QWidget* scrolling(QWidget* content, int width) { return new DialogScroll(content, width); }

// A section followed by an owner-only card, 16 px apart; a hidden card leaves no gap.
QWidget* withOwnerCard(QWidget* section, QWidget* ownerCard) {
  QVBoxLayout* layout = nullptr;
  QWidget* pair = column(layout, 16);
  layout->addWidget(section);
  layout->addWidget(ownerCard);
  return pair;
}

// Every value other than "owner" and "manager" reads as Cashier, an empty or unknown role
// included, so the label alone does not prove what the stored role is.
QString roleLabel(const QString& role) {
  if (role == QStringLiteral("owner")) return QStringLiteral("Owner");
  if (role == QStringLiteral("manager")) return QStringLiteral("Manager");
  return QStringLiteral("Cashier");
}

}  // namespace

// Builds the dialog without showing it: the caller waits for it with awaitDialog, compares the
// answer with QDialog::Accepted and then calls deleteLater. As a child of `parent` it is also
// destroyed with it, so a caller that waited must check that the parent still exists before
// touching the dialog.
QDialog* accountConfirmDialog(QWidget* parent, const QString& title, const QString& text,
                              const QString& noLabel, const QString& yesLabel) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("confirmDialog"));
  dialog->setWindowTitle(svT(parent, title));
  auto* layout = new QVBoxLayout(dialog);
  auto* heading = textLabel(svT(parent, title), 18, QStringLiteral("#0F172A"), true, dialog);
  heading->setObjectName(QStringLiteral("confirmTitle"));
  layout->addWidget(heading);
  auto* body = textLabel(svT(parent, text), 14, QStringLiteral("#475569"), false, dialog);
  body->setObjectName(QStringLiteral("confirmText"));
  // Keeps the question at least 360 px wide, however short its text is.
  body->setMinimumWidth(360);
  layout->addWidget(body);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* no =
      new SVButton(svT(parent, noLabel), [dialog] { dialog->reject(); }, {.variant = SVButtonVariant::ghost});
  no->setObjectName(QStringLiteral("confirmNo"));
  auto* yes = new SVButton(svT(parent, yesLabel), [dialog] { dialog->accept(); });
  yes->setObjectName(QStringLiteral("confirmYes"));
  row->addWidget(no);
  row->addWidget(yes);
  layout->addLayout(row);
  return dialog;
}

// ---- Account security dialog ----

AccountSecurityDialog::AccountSecurityDialog(CloudSyncGateway* client,
                                             std::optional<LocalCloudSession> session, const QString& name,
                                             const std::optional<QString>& phone,
                                             const std::optional<QString>& email,
                                             const CrashLogService* crashLog, QWidget* parent)
    : QDialog(parent), state_(new AccountSecurityState(client, std::move(session), crashLog, this)) {
  // The state object is a child of the dialog and goes away with it, so a save still running then
  // must not reach back into the dialog.
  setObjectName(QStringLiteral("accountSecurityDialog"));
  setWindowTitle(svT(parent, QStringLiteral("Account security")));
  auto* layout = new QVBoxLayout(this);
  auto* title =
      textLabel(svT(parent, QStringLiteral("Account security")), 18, QStringLiteral("#0F172A"), true);
  layout->addWidget(title);
  QVBoxLayout* fields = nullptr;
  QWidget* content = column(fields, 12);
  name_ = field(svT(parent, QStringLiteral("Full name")), name, "fullName");
  phone_ = field(svT(parent, QStringLiteral("Phone")), phone.value_or(QString()), "phone");
  email_ = field(svT(parent, QStringLiteral("Email")), email.value_or(QString()), "email");
  password_ = field(svT(parent, QStringLiteral("New password")), {}, "newPassword", true);
  confirm_ = field(svT(parent, QStringLiteral("Confirm password")), {}, "confirmPassword", true);
  for (SVInput* input : {name_, phone_, email_, password_, confirm_}) fields->addWidget(input);
  // The hints choose a suitable on-screen keyboard and do not validate: the text reaches the
  // state's save as it was typed. The line edit is checked because lineEdit() gives a pointer that
  // may be null.
  if (auto* edit = phone_->lineEdit()) edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  if (auto* edit = email_->lineEdit()) edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  error_ = notice({}, false, "securityError");
  fields->addWidget(error_);
  // The stretch gives spare height to the fields, while the title and the button row keep their
  // own height and stay in view when the fields scroll.
  layout->addWidget(scrolling(content, 440), 1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  cancel_ = new SVButton(svT(parent, QStringLiteral("Cancel")), [this] { reject(); },
                         {.variant = SVButtonVariant::ghost});
  cancel_->setObjectName(QStringLiteral("securityCancel"));
  save_ =
      new SVButton(svT(parent, QStringLiteral("Save")), [this] { save(); }, {.icon = QStringLiteral("save")});
  save_->setObjectName(QStringLiteral("securitySave"));
  row->addWidget(cancel_);
  row->addWidget(save_);
  layout->addLayout(row);
  // A direct connection is enough here because showState only updates widgets that already exist
  // and deletes none.
  connect(state_, &AccountSecurityState::changed, this, [this] { showState(); });
  // The first call hides the error notice, which was created with an empty text, and sets the
  // buttons to the state's starting values.
  showState();
}

// Copies the state into the widgets in one go, so it can run after any change and in any order. An
// empty error text hides the notice and with it its gap in the column.
void AccountSecurityDialog::showState() {
  error_->setText(svT(this, state_->error()));
  error_->setVisible(!state_->error().isEmpty());
  save_->setLoading(state_->busy());
  save_->setLabel(svT(this, state_->busy() ? QStringLiteral("Saving...") : QStringLiteral("Save")));
  // Cancel is off while a save runs, so the button cannot reject the dialog before the answer is
  // in.
  cancel_->setEnabled(!state_->busy());
}

// The lambda captures nothing and takes all it needs as parameters. Parameters are copied into the
// coroutine's frame, whereas captures live in the `run` object, which is gone when save returns
// and the coroutine is still waiting. Dropping the returned task does not stop it: a QCoro task
// runs on to its end.
void AccountSecurityDialog::save() {
  QPointer<AccountSecurityDialog> self(this);
  auto run = [](QPointer<AccountSecurityDialog> self,
                QCoro::Task<std::optional<AccountSecuritySaveResult>> task) -> QCoro::Task<void> {
    // The dialog may have been destroyed during the wait, so `self` is checked first. An empty
    // result leaves the dialog open with its fields as typed, ready for another try.
    auto result = co_await std::move(task);
    if (!self || !result) co_return;
    // The result is stored before accept() because accepting ends the wait in manageSecurity,
    // which then reads it through result().
    self->result_ = result;
    self->accept();
  };
  QCoro::Task<void> running = run(
      self, state_->save(name_->text(), phone_->text(), email_->text(), password_->text(), confirm_->text()));
}

// ---- Recent activity ----

BusinessActivityPanel::BusinessActivityPanel(CloudSyncGateway* client, const CrashLogService* crashLog,
                                             QWidget* parent)
    : QWidget(parent), state_(new AccountActivityState(client, crashLog, this)) {
  setObjectName(QStringLiteral("activityPanel"));
  swappablePanel(this, QStringLiteral("Recent account activity"),
                 QStringLiteral("Profile, security, device, and deletion changes"), body_);
  // The connection is queued because rebuild deletes the current content. A direct call could run
  // while a widget in that content, or the state, is still in the middle of the call that caused
  // the change. Each queued call reads the state as it is when it runs, so several changes in a
  // row end with the latest one on screen.
  connect(
      state_, &AccountActivityState::changed, this, [this] { rebuild(); }, Qt::QueuedConnection);
  // Fills the panel once now, since changed may not come until a session is set.
  rebuild();
}

// The session must be in place before reload starts. first_ is read before it is lowered: the call
// that finds it set passes false to reload, and the calls after it pass true.
void BusinessActivityPanel::setSession(std::optional<LocalCloudSession> session) {
  state_->setSession(std::move(session));
  const bool clear = !first_;
  first_ = false;
  QCoro::Task<void> loading = state_->reload(clear);
}

// Only a different number starts a reload, so repeating the signal with the same value costs
// nothing. With counter_ at 3, another 3 is ignored and a 4 is stored and reloads the list.
void BusinessActivityPanel::setRefreshCounter(int counter) {
  if (counter == counter_) return;
  counter_ = counter;
  QCoro::Task<void> loading = state_->reload(true);
}

// The cases are ordered by weight: no session, then an error, then an empty list, then the items.
// An error therefore hides items that are already loaded.
void BusinessActivityPanel::rebuild() {
  QVBoxLayout* list = nullptr;
  QWidget* next = column(list, 8);
  if (!state_->connected()) {
    list->addWidget(notice(
        svT(this,
            QStringLiteral("Sign in again from the Storvella login screen to view recent account activity.")),
        false, "activitySignIn"));
  } else if (state_->error()) {
    list->addWidget(notice(svT(this, *state_->error()), false, "activityError"));
  } else if (state_->items().isEmpty()) {
    // The busy indicator stands in for an empty list only. If the state keeps its items during a
    // reload, they stay visible until the new ones arrive.
    if (state_->loading()) {
      list->addWidget(new BusyIndicator);
    } else {
      auto* empty = textLabel(svT(this, QStringLiteral("No recent account activity found.")), 13,
                              QStringLiteral("#64748B"));
      empty->setObjectName(QStringLiteral("activityEmpty"));
      list->addWidget(empty);
    }
  } else {
    for (const CloudBusinessActivityItem& item : state_->items()) {
      auto* tile = new QFrame;
      tile->setObjectName(QStringLiteral("activityTile"));
      // The selector names the tile, so the border is drawn around it and is not inherited by the
      // labels inside, as a bare border rule would be.
      tile->setStyleSheet(QStringLiteral("#activityTile { border: 1px solid #E2E8F0; border-radius: 8px; }"));
      auto* row = new QHBoxLayout(tile);
      row->setContentsMargins(12, 10, 12, 10);
      row->addWidget(MaterialIcon::label(QStringLiteral("history"), 20, QColor(0x47, 0x55, 0x69)), 0,
                     Qt::AlignTop);
      QVBoxLayout* text = nullptr;
      QWidget* texts = column(text, 2);
      auto* top = new QHBoxLayout;
      // The stretch gives the title the spare width and pushes the pill to the right edge.
      top->addWidget(textLabel(svT(this, item.title), 14, QStringLiteral("#0F172A"), true), 1);
      top->addWidget(
          miniStatusPill(item.activityLabel.toUpper(), QColor(0x1D, 0x4E, 0xD8), QColor(0xDB, 0xEA, 0xFE)));
      text->addLayout(top);
      text->addWidget(textLabel(svT(this, item.description), 13, QStringLiteral("#334155")));
      // The three parts are joined before svT sees them, so it receives one text such as "Name -
      // Owner - Today" and not the separate parts.
      auto* actor = textLabel(svT(this, item.actorName + QStringLiteral(" - ") + item.actorRoleLabel +
                                            QStringLiteral(" - ") + item.occurredAtLabel),
                              12, QStringLiteral("#64748B"));
      actor->setObjectName(QStringLiteral("activityActor"));
      text->addWidget(actor);
      row->addWidget(texts, 1);
      list->addWidget(tile);
    }
  }
  // The swap comes last, when the new column is complete, so the old content stays in place while
  // the new one is being built.
  replaceContent(body_, content_, next);
}

// ---- Active devices ----

ActiveDevicesPanel::ActiveDevicesPanel(CloudSyncGateway* client, const CrashLogService* crashLog,
                                       QWidget* parent)
    : QWidget(parent), state_(new ActiveDevicesState(client, crashLog, this)) {
  setObjectName(QStringLiteral("devicesPanel"));
  swappablePanel(this, QStringLiteral("Active devices"),
                 QStringLiteral("Owner-managed devices allowed to open this business"), body_);
  // Queued for the same reason as in the activity panel, and more plainly needed here: the
  // Transfer and Remove buttons are part of the content that rebuild deletes, and their clicks
  // lead to state changes.
  connect(
      state_, &ActiveDevicesState::changed, this, [this] { rebuild(); }, Qt::QueuedConnection);
  rebuild();
}

// The load runs on its own and reports through changed, so the caller does not wait for it.
void ActiveDevicesPanel::setSession(std::optional<LocalCloudSession> session) {
  state_->setSession(std::move(session));
  QCoro::Task<void> loading = state_->load();
}

// Takes the device by value, because the state's list may be replaced and the tile rebuilt while
// the question is open. The copy lives in the coroutine's frame, so the title asked about and the
// id acted on belong to the same device.
QCoro::Task<void> ActiveDevicesPanel::confirmAndAct(CloudBusinessDevice device, bool transfer) {
  // Both checks come before the dialog, so nobody is asked to confirm an action that cannot start.
  // A running action is tested first, and then refuseWithoutSession is not called at all.
  if (state_->busy() || state_->refuseWithoutSession()) co_return;
  QPointer<ActiveDevicesPanel> self(this);
  QDialog* dialog =
      transfer ? accountConfirmDialog(
                     this, QStringLiteral("Start device transfer"),
                     device.title +
                         QStringLiteral(
                             " will be locked online and can be recovered on a replacement device for a "
                             "limited time."),
                     QStringLiteral("Cancel"), QStringLiteral("Start transfer"))
               : accountConfirmDialog(
                     this, QStringLiteral("Remove device access"),
                     device.title + QStringLiteral(" will no longer be able to open this business "
                                                   "account."),
                     QStringLiteral("Keep device"), QStringLiteral("Remove access"));
  const int answer = co_await awaitDialog(dialog);
  // The dialog is a child of the panel. If the panel has gone, the dialog went with it and its
  // pointer must not be used, so this check has to stand before deleteLater.
  if (!self) co_return;
  dialog->deleteLater();
  if (answer != QDialog::Accepted) co_return;
  // Nothing after these waits touches the panel, so `self` needs no second check. The state
  // reports the outcome through changed.
  if (transfer)
    co_await state_->startTransfer(device.id);
  else
    co_await state_->removeAccess(device.id);
}

// Unlike the activity panel, an error does not replace the list: the devices stay visible and the
// outcome of the last action is added below them.
void ActiveDevicesPanel::rebuild() {
  QVBoxLayout* list = nullptr;
  QWidget* next = column(list, 8);
  if (!state_->connected()) {
    list->addWidget(notice(svT(this, ActiveDevicesState::signInText()), false, "devicesSignIn"));
  } else if (state_->devices().isEmpty()) {
    if (state_->loading()) {
      list->addWidget(new BusyIndicator);
    } else {
      auto* empty =
          textLabel(svT(this, QStringLiteral("No active devices found.")), 13, QStringLiteral("#64748B"));
      empty->setObjectName(QStringLiteral("devicesEmpty"));
      list->addWidget(empty);
    }
  } else {
    for (const CloudBusinessDevice& device : state_->devices()) {
      auto* tile = new QFrame;
      tile->setObjectName(QStringLiteral("deviceTile"));
      // All tiles share one object name, so the id is kept as a property to tell them apart.
      tile->setProperty("deviceId", device.id);
      tile->setStyleSheet(QStringLiteral("#deviceTile { border: 1px solid #E2E8F0; border-radius: 8px; }"));
      auto* outer = new QVBoxLayout(tile);
      outer->setContentsMargins(12, 10, 12, 10);
      outer->setSpacing(4);
      auto* top = new QHBoxLayout;
      top->addWidget(MaterialIcon::label(QStringLiteral("devices"), 20, QColor(0x47, 0x55, 0x69)), 0,
                     Qt::AlignTop);
      QVBoxLayout* names = nullptr;
      QWidget* nameBlock = column(names, 2);
      names->addWidget(textLabel(svT(this, device.title), 14, QStringLiteral("#0F172A"), true));
      names->addWidget(
          textLabel(svT(this, device.counterLabel + QStringLiteral(" · ") + device.platformLabel +
                                  QStringLiteral(" · ") + device.signedInAs),
                    12, QStringLiteral("#64748B")));
      top->addWidget(nameBlock, 1);
      // Green is the starting choice and stays for every state not named below, an unknown one
      // included. "removed" turns grey, "recovery_required" red, and "needs_attention" and
      // "transfer_pending" share amber.
      QColor text(0x04, 0x78, 0x57), background(0xD1, 0xFA, 0xE5);
      if (device.state == QStringLiteral("removed")) {
        text = QColor(0x6B, 0x72, 0x80);
        background = QColor(0xF1, 0xF5, 0xF9);
      } else if (device.state == QStringLiteral("recovery_required")) {
        text = QColor(0xEF, 0x44, 0x44);
        background = QColor(0xFE, 0xF2, 0xF2);
      } else if (device.state == QStringLiteral("needs_attention") ||
                 device.state == QStringLiteral("transfer_pending")) {
        text = QColor(0x92, 0x40, 0x0E);
        background = QColor(0xFE, 0xF3, 0xC7);
      }
      auto* pill = miniStatusPill(device.stateLabel.toUpper(), text, background);
      pill->setObjectName(QStringLiteral("deviceState"));
      top->addWidget(pill, 0, Qt::AlignTop);
      outer->addLayout(top);
      outer->addWidget(textLabel(svT(this, device.roleLabel + QStringLiteral(" · ") + device.appVersionLabel +
                                               QStringLiteral(" · Last active ") + device.lastActiveLabel),
                                 13, QStringLiteral("#334155")));
      if (!device.dataSafetyLabel.isEmpty())
        outer->addWidget(textLabel(svT(this, device.dataSafetyLabel), 12, QStringLiteral("#64748B")));
      // The deadline needs both the pending state and a label: a label left on a device in another
      // state is not shown, and a pending transfer without one gets no empty "Approved until"
      // line.
      if (device.state == QStringLiteral("transfer_pending") && !device.transferExpiresAtLabel.isEmpty()) {
        auto* until = textLabel(svT(this, QStringLiteral("Approved until ") + device.transferExpiresAtLabel),
                                12, "#B45309");
        until->setObjectName(QStringLiteral("transferUntil"));
        outer->addWidget(until);
      }
      // The row is made only when at least one action is allowed, so a device without actions has
      // no blank strip under its text.
      if (device.canTransfer || device.canRemove) {
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        // This helper may capture by reference because it is called right below, within the same
        // pass of the loop. The click handler inside it outlives the loop and so copies the device
        // and the `transfer` flag.
        const auto add = [&](bool transfer, const char* label, const char* icon, const char* name) {
          auto* button = new SVButton(
              svT(this, QString::fromLatin1(label)),
              [this, device, transfer] { QCoro::Task<void> running = confirmAndAct(device, transfer); },
              {.variant = SVButtonVariant::ghost, .icon = QString::fromLatin1(icon)});
          button->setObjectName(QString::fromLatin1(name));
          // The button's state is fixed when the tile is built and follows later changes through
          // the next rebuild. A click that slips in before that rebuild is stopped by the busy
          // check in confirmAndAct.
          button->setEnabled(!state_->busy());
          buttons->addWidget(button);
        };
        if (device.canTransfer) add(true, "Transfer", "sync", "transferDevice");
        if (device.canRemove) add(false, "Remove access", "link_off", "removeDevice");
        outer->addLayout(buttons);
      }
      list->addWidget(tile);
    }
  }
  // Success and error are tested separately from the list above, so either can stand below the
  // devices or below the empty text.
  if (!state_->success().isEmpty())
    list->addWidget(notice(svT(this, state_->success()), true, "devicesSuccess"));
  // Without a session the sign-in notice at the top already explains the trouble, so the error is
  // left out then.
  if (!state_->error().isEmpty() && state_->connected())
    list->addWidget(notice(svT(this, state_->error()), false, "devicesError"));
  replaceContent(body_, content_, next);
}

// ---- Account deletion ----

AccountDeletionRequestDialog::AccountDeletionRequestDialog(const QString& businessName, QWidget* parent)
    : QDialog(parent), businessName_(businessName) {
  setObjectName(QStringLiteral("deletionRequestDialog"));
  setWindowTitle(svT(parent, QStringLiteral("Request account deletion")));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(textLabel(svT(parent, QStringLiteral("Request account deletion")), 18,
                              QStringLiteral("#0F172A"), true));
  QVBoxLayout* fields = nullptr;
  QWidget* content = column(fields, 12);
  fields->addWidget(textLabel(
      svT(parent, QStringLiteral("Type your business name exactly to schedule deletion after the grace "
                                 "period.")),
      13, QStringLiteral("#64748B")));
  // The field's label is the business name itself, untranslated, so the user sees the exact text
  // to type.
  confirmation_ = field(businessName, {}, "deletionConfirmation");
  fields->addWidget(confirmation_);
  SVInputOptions reason;
  reason.label = svT(parent, QStringLiteral("Reason (optional)"));
  reason.maxLines = 3;
  reason.minLines = 3;
  reason_ = new SVInput(reason);
  reason_->setObjectName(QStringLiteral("deletionReason"));
  fields->addWidget(reason_);
  // The notice starts hidden and first appears when submit refuses the typed name.
  error_ = notice({}, false, "deletionDialogError");
  error_->hide();
  fields->addWidget(error_);
  layout->addWidget(scrolling(content, 460), 1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* cancel = new SVButton(svT(parent, QStringLiteral("Cancel")), [this] { reject(); },
                              {.variant = SVButtonVariant::ghost});
  cancel->setObjectName(QStringLiteral("deletionDialogCancel"));
  auto* schedule = new SVButton(svT(parent, QStringLiteral("Schedule deletion")), [this] { submit(); },
                                {.variant = SVButtonVariant::danger, .icon = QStringLiteral("delete")});
  schedule->setObjectName(QStringLiteral("scheduleDeletion"));
  row->addWidget(cancel);
  row->addWidget(schedule);
  layout->addLayout(row);
}

// Closes the dialog only when the typed name passes. The text is handed to the check as typed,
// without trimming here, and a refusal leaves the dialog open with both fields untouched.
void AccountDeletionRequestDialog::submit() {
  const QString typed = confirmation_->text();
  if (const auto error = AccountDeletionState::confirmationError(typed, businessName_)) {
    error_->setText(svT(this, *error));
    error_->show();
    return;
  }
  const QString reason = reason_->text();
  // Trimming only decides whether there is a reason at all. Three spaces give none, while "
  // closing down " is kept with its spaces. The input must be set before accept(), because
  // startRequest reads it once the dialog has closed.
  input_ =
      AccountDeletionRequestInput{typed, reason.trimmed().isEmpty() ? std::nullopt : std::optional(reason)};
  accept();
}

// The business name may be empty at first, as the profile page passes it, and is replaced by
// setBusinessName before a session arrives. refreshActivity is called after a request or a
// cancellation the state reports as accepted, and may be an empty function.
AccountDeletionPanel::AccountDeletionPanel(CloudSyncGateway* client, const CrashLogService* crashLog,
                                           QString businessName, std::function<void()> refreshActivity,
                                           QWidget* parent)
    : QWidget(parent),
      state_(new AccountDeletionState(client, crashLog, this)),
      businessName_(std::move(businessName)),
      refreshActivity_(std::move(refreshActivity)) {
  setObjectName(QStringLiteral("deletionPanel"));
  swappablePanel(this, QStringLiteral("Account deletion"),
                 QStringLiteral("Owner-only request with a 30 day safety period"), body_);
  // Queued because the action tile that starts a request or a cancellation sits in the content
  // that rebuild deletes.
  connect(
      state_, &AccountDeletionState::changed, this, [this] { rebuild(); }, Qt::QueuedConnection);
  rebuild();
}

// Each new session asks for the status again, since the status decides which action the panel
// offers.
void AccountDeletionPanel::setSession(std::optional<LocalCloudSession> session) {
  state_->setSession(std::move(session));
  QCoro::Task<void> loading = state_->loadStatus();
}

// Runs in the order of checks, dialog, request, refresh. Each step that fails or is declined ends
// it with nothing sent.
QCoro::Task<void> AccountDeletionPanel::startRequest() {
  if (state_->busy() || state_->refuseWithoutSession(false)) co_return;
  // The request tile is also offered while the status is notConnected, so a click can get this far
  // without an active account. Such a click goes no further than this line, whatever
  // refuseWithoutSession answered.
  if (state_->status() != AccountDeletionState::Status::active) co_return;
  QPointer<AccountDeletionPanel> self(this);
  auto* dialog = new AccountDeletionRequestDialog(businessName_, this);
  const int answer = co_await awaitDialog(dialog);
  // The dialog is a child of the panel, so its input may be read only after the panel is known to
  // exist.
  if (!self) co_return;
  // Copied out before the dialog is given up, so the request below does not depend on the dialog's
  // lifetime.
  const auto input = dialog->input();
  dialog->deleteLater();
  if (answer != QDialog::Accepted || !input) co_return;
  const bool accepted = co_await state_->request(*input);
  // The panel may have gone while the request was running, hence the second look at `self`. The
  // function is tested as well, because calling an empty std::function throws. On the profile page
  // it leads to refreshActivity on the page's state, which is how the activity card learns of the
  // change.
  if (self && accepted && refreshActivity_) refreshActivity_();
}

// The counterpart of startRequest, open only while a deletion is scheduled. Mind the direction of
// the answer: Accepted comes from "Cancel deletion" and keeps the account, while "Keep scheduled"
// rejects the dialog and leaves the deletion in place.
QCoro::Task<void> AccountDeletionPanel::startCancel() {
  if (state_->busy() || state_->refuseWithoutSession(true)) co_return;
  if (state_->status() != AccountDeletionState::Status::scheduled) co_return;
  QPointer<AccountDeletionPanel> self(this);
  QDialog* dialog = accountConfirmDialog(
      this, QStringLiteral("Cancel account deletion"),
      QStringLiteral("This keeps your Storvella account active and removes the scheduled deletion request."),
      QStringLiteral("Keep scheduled"), QStringLiteral("Cancel deletion"));
  const int answer = co_await awaitDialog(dialog);
  if (!self) co_return;
  dialog->deleteLater();
  if (answer != QDialog::Accepted) co_return;
  const bool accepted = co_await state_->cancel();
  if (self && accepted && refreshActivity_) refreshActivity_();
}

// The status rows and the explanation are shown in every state, even without a session. The
// notices after them are independent tests, so more than one can appear at once, and a failed
// status load is told apart from a failed action.
void AccountDeletionPanel::rebuild() {
  QVBoxLayout* list = nullptr;
  QWidget* next = column(list, 8);
  const AccountDeletionState::Status status = state_->status();
  const bool scheduled = status == AccountDeletionState::Status::scheduled;
  auto* statusRow = profileRow(QStringLiteral("Status"), state_->statusText(), false);
  statusRow->setObjectName(QStringLiteral("deletionStatus"));
  list->addWidget(statusRow);
  list->addWidget(profileRow(QStringLiteral("Scheduled for"), state_->scheduledForText(), true));
  list->addWidget(textLabel(
      svT(this, scheduled
                    ? QStringLiteral("Your account remains usable during the grace period. Cancel before the "
                                     "scheduled date to keep it active.")
                    : QStringLiteral("Request deletion only when you are ready to permanently remove the "
                                     "business account after the grace period.")),
      13, QStringLiteral("#64748B")));
  if (!state_->connected())
    list->addWidget(
        notice(svT(this, QStringLiteral("Sign in again from the Storvella login screen before managing "
                                        "account deletion.")),
               false, "deletionSignIn"));
  if (!state_->loadError().isEmpty())
    list->addWidget(notice(svT(this, state_->loadError()), false, "deletionLoadError"));
  if (!state_->success().isEmpty())
    list->addWidget(notice(svT(this, state_->success()), true, "deletionSuccess"));
  if (!state_->error().isEmpty()) list->addWidget(notice(svT(this, state_->error()), false, "deletionError"));
  // Until the cloud has said whether a deletion is scheduled, neither action is offered.
  const bool offerRequest =
      status == AccountDeletionState::Status::active || status == AccountDeletionState::Status::notConnected;
  // With any status other than active, notConnected or scheduled, no tile is made at all.
  if (offerRequest || scheduled) {
    const bool busy = state_->busy();
    // The same `scheduled` flag picks the texts, the action and the object name, so a tile cannot
    // offer one action and start the other. While the state is busy the button text reads
    // "Saving...", and a click is dropped by the busy check at the start of either coroutine.
    auto* tile =
        scheduled
            ? new SettingsActionTile(QStringLiteral("undo"), QStringLiteral("Cancel account deletion"),
                                     QStringLiteral("Keep this business account active"),
                                     trailingDots(busy, QStringLiteral("Cancel")),
                                     [this] { QCoro::Task<void> running = startCancel(); })
            : new SettingsActionTile(QStringLiteral("delete"), QStringLiteral("Request account deletion"),
                                     QStringLiteral("Schedule deletion after the safety grace period"),
                                     trailingDots(busy, QStringLiteral("Request")),
                                     [this] { QCoro::Task<void> running = startRequest(); });
    tile->setObjectName(scheduled ? QStringLiteral("cancelDeletionTile")
                                  : QStringLiteral("requestDeletionTile"));
    list->addWidget(tile);
  }
  replaceContent(body_, content_, next);
}

// ---- Owner profile page ----

OwnerProfilePage::OwnerProfilePage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      state_(new OwnerProfileState(context.repository, context.sessionManager, context.profile,
                                   &context.crashLog, this)) {
  setObjectName(QStringLiteral("ownerProfilePage"));
  auto* page = new SettingsPage({}, {}, {}, false);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(page);

  // The header and the summary are empty slots here. showState fills them and later swaps their
  // content, so the slots must exist before its first call.
  QWidget* headerBox = column(headerSlot_, 0);
  page->addSection(new SVCard(headerBox, {}));
  QWidget* summaryBox = column(summarySlot_, 0);
  page->addSection(settingsPanel(QStringLiteral("Account Summary"), {}, summaryBox));

  QWidget* security = settingsPanel(
      QStringLiteral("Account Security"), QStringLiteral("Account identity, password, and security settings"),
      new SettingsActionTile(QStringLiteral("shield"), QStringLiteral("Security settings"),
                             QStringLiteral("Update your account name, phone, email, or password"),
                             QStringLiteral("Manage"),
                             [this] { QCoro::Task<void> running = manageSecurity(); }));

  CloudSyncGateway* client = context.cloudClient;
  // The owner's cards start hidden and without a session. They appear when showState finds a
  // loaded owner, and they load when reload passes them the session.
  activity_ = new BusinessActivityPanel(client, &context.crashLog);
  activity_->hide();
  // The security section and the activity card share one page section, so hiding the card for
  // other roles leaves the page's spacing as it is.
  page->addSection(withOwnerCard(security, activity_));

  QVBoxLayout* controls = nullptr;
  QWidget* controlTiles = column(controls, 8);
  auto* backup = new SettingsActionTile(
      QStringLiteral("backup"), QStringLiteral("Data and backup"),
      QStringLiteral("Review cloud login, sync queue, and local backup tools"), QStringLiteral("Open"),
      [this] { context_.requestModule(QStringLiteral("dataBackupSettings")); });
  backup->setObjectName(QStringLiteral("dataBackupTile"));
  controls->addWidget(backup);
  auto* alerts = new SettingsActionTile(
      QStringLiteral("notifications"), QStringLiteral("Notification preferences"),
      QStringLiteral("Manage sync, backup, billing, and system alerts"), QStringLiteral("Open"),
      [this] { context_.requestModule(QStringLiteral("notificationSettings")); });
  alerts->setObjectName(QStringLiteral("notificationTile"));
  controls->addWidget(alerts);
  QWidget* dataControls = settingsPanel(QStringLiteral("Data Controls"),
                                        QStringLiteral("Backup and notification shortcuts"), controlTiles);

  devices_ = new ActiveDevicesPanel(client, &context.crashLog);
  devices_->hide();
  page->addSection(withOwnerCard(dataControls, devices_));

  QVBoxLayout* danger = nullptr;
  QWidget* dangerTiles = column(danger, 8);
  auto* logout =
      new SettingsActionTile(QStringLiteral("logout"), QStringLiteral("Log out this device"),
                             QStringLiteral("Disconnect cloud backup on this POS without deleting offline "
                                            "data"),
                             QStringLiteral("Logout"), [this] { context_.requestLogOut(); });
  logout->setObjectName(QStringLiteral("logoutTile"));
  danger->addWidget(logout);
  auto* reset =
      new SettingsActionTile(QStringLiteral("cleaning_services"), QStringLiteral("Reset local device data"),
                             QStringLiteral("Remove this POS setup and offline data from this device only"),
                             QStringLiteral("Reset"), [this] { context_.requestDeviceReset(); });
  reset->setObjectName(QStringLiteral("resetTile"));
  danger->addWidget(reset);
  QWidget* dangerZone =
      settingsPanel(QStringLiteral("Danger Zone"),
                    QStringLiteral("Session, local device reset, and account deletion"), dangerTiles);

  // The business name is not known until the page has loaded, so it starts empty and reload sets
  // it. The callback makes the state refresh the activity, which comes back as
  // activityRefreshChanged below.
  deletion_ =
      new AccountDeletionPanel(client, &context.crashLog, QString(), [this] { state_->refreshActivity(); });
  deletion_->hide();
  page->addSection(withOwnerCard(dangerZone, deletion_));

  // Connected directly, unlike the panels: the parts showState deletes are labels and pills that
  // start no action, while the tiles with actions are built once in this constructor and stay.
  connect(state_, &OwnerProfileState::changed, this, [this] { showState(); });
  // Carries the state's refresh counter to the activity card, which reloads when the number
  // differs from its last one. This is the last step of the path from an accepted deletion request
  // or cancellation to a fresh activity list.
  connect(state_, &OwnerProfileState::activityRefreshChanged, activity_,
          &BusinessActivityPanel::setRefreshCounter);
  // Draws the page from what the state knows before the load, so the slots are not blank while
  // reload waits.
  showState();
  reload();
}

// Used both at the start and after a security change. As in the security dialog's save, the lambda
// gets everything through parameters, because the coroutine outlives the `run` object.
void OwnerProfilePage::reload() {
  QPointer<OwnerProfilePage> self(this);
  auto run = [](QPointer<OwnerProfilePage> self, QCoro::Task<void> task) -> QCoro::Task<void> {
    co_await std::move(task);
    // For anyone but an owner it ends here: the cards get no session and send no load of their
    // own, besides being hidden.
    if (!self || !self->state_->view().isOwner) co_return;
    // A new session for the owner's cards after every load of the page.
    const auto session = self->state_->session();
    // The name goes in before the session, so that by the time the deletion card can offer a
    // request, its dialog asks for the right business name.
    self->deletion_->setBusinessName(self->state_->view().businessName);
    self->activity_->setSession(session);
    self->devices_->setSession(session);
    self->deletion_->setSession(session);
  };
  QCoro::Task<void> running = run(self, state_->load());
}

// Redraws the header and the summary from a copy of the view and decides which cards are visible.
// It loads nothing itself, so it can run on every change.
void OwnerProfilePage::showState() {
  const ProfileView view = state_->view();
  // Both conditions are needed: before the load has finished the owner's cards stay hidden, even
  // if the starting view already says owner.
  const bool owner = state_->loaded() && view.isOwner;
  activity_->setVisible(owner);
  devices_->setVisible(owner);
  deletion_->setVisible(owner);

  QWidget* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* avatar = new QLabel(initials(view.name), header);
  avatar->setObjectName(QStringLiteral("profileAvatar"));
  // A radius of 28 px on a square of 56 px makes the avatar a full circle, so the two numbers must
  // change together.
  avatar->setFixedSize(56, 56);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setStyleSheet(
      QStringLiteral("background: #DBEAFE; color: #1D4ED8; border-radius: 28px; "
                     "font-size: 20px; font-weight: 600;"));
  row->addWidget(avatar);
  QVBoxLayout* names = nullptr;
  QWidget* nameBlock = column(names, 4);
  // The elided labels are given a finished font, so size and weight are set on a copy of the
  // page's font and not through a style sheet.
  QFont nameFont = font();
  nameFont.setPixelSize(18);
  nameFont.setWeight(QFont::DemiBold);
  auto* name = new ElidedLabel(view.name, nameFont, QColor(0x0F, 0x17, 0x2A));
  name->setObjectName(QStringLiteral("profileName"));
  names->addWidget(name);
  QFont businessFont = font();
  businessFont.setPixelSize(13);
  auto* business = new ElidedLabel(view.businessName, businessFont, QColor(0x64, 0x74, 0x8B));
  business->setObjectName(QStringLiteral("profileBusiness"));
  names->addWidget(business);
  auto* pills = new QHBoxLayout;
  pills->setSpacing(8);
  auto* rolePill = miniStatusPill(view.role.toUpper(), QColor(0x1D, 0x4E, 0xD8), QColor(0xDB, 0xEA, 0xFE));
  rolePill->setObjectName(QStringLiteral("rolePill"));
  pills->addWidget(rolePill);
  auto* cloudPill =
      view.connected
          ? miniStatusPill(QStringLiteral("CONNECTED"), QColor(0x04, 0x78, 0x57), QColor(0xD1, 0xFA, 0xE5))
          : miniStatusPill(QStringLiteral("LOCAL"), QColor(0x92, 0x40, 0x0E), QColor(0xFE, 0xF3, 0xC7));
  cloudPill->setObjectName(QStringLiteral("cloudPill"));
  pills->addWidget(cloudPill);
  pills->addStretch();
  names->addLayout(pills);
  row->addWidget(nameBlock, 1);
  replaceContent(headerSlot_, header_, header);

  QVBoxLayout* rows = nullptr;
  QWidget* summary = column(rows, 0);
  // Adds one row to the summary and marks it with a key that does not depend on the visible label,
  // so a row can be found whatever its text says. `last` is passed on to profileRow and is true
  // for the final row only.
  const auto add = [&](const char* name, const QString& label, const QString& value, bool last = false) {
    QWidget* line = profileRow(label, value, last);
    line->setProperty("rowKey", QString::fromLatin1(name));
    rows->addWidget(line);
  };
  add("name", QStringLiteral("User name"), account_text::emptyDash(view.name));
  add("phone", QStringLiteral("User phone"), account_text::emptyDash(view.phone));
  // The suffix is added after emptyDash, so a pending verification is shown even when the current
  // email is empty.
  add("email", QStringLiteral("User email"),
      account_text::emptyDash(view.email) +
          (view.pendingVerificationEmail ? QStringLiteral(" (verification pending)") : QString()));
  // The notice sits directly under the email row because it is added at this point of the column.
  // The address it names is the pending one, which may differ from the email in the row above.
  if (view.pendingVerificationEmail) {
    rows->addWidget(
        notice(svT(this, QStringLiteral("Email verification pending. Check ") +
                             *view.pendingVerificationEmail + QStringLiteral(" to complete the change.")),
               true, "verificationNotice"));
  }
  add("role", QStringLiteral("Role"), view.role);
  add("device", QStringLiteral("Device code"), view.deviceCode);
  add("cloud", QStringLiteral("Cloud sync"),
      view.connected ? QStringLiteral("Connected") : QStringLiteral("Local only"));
  add("lastSynced", QStringLiteral("Last synced"), account_text::formatProfileDateTime(view.lastSyncedAt),
      true);
  replaceContent(summarySlot_, summary_, summary);
}

// Opens the security dialog with the current details and, after a successful save, applies the
// result to the page's state before loading the account again.
QCoro::Task<void> OwnerProfilePage::manageSecurity() {
  // Without the means to save there is no point in a form, so the user gets a short message and
  // the dialog is not built.
  if (!state_->canManageSecurity()) {
    showSnack(
        this,
        svT(this, QStringLiteral(
                      "Sign in again from the Storvella login screen before updating account security.")));
    co_return;
  }
  QPointer<OwnerProfilePage> self(this);
  // A copy of the view, so the values the dialog starts with do not depend on the state changing
  // meanwhile.
  const ProfileView view = state_->view();
  auto* dialog = new AccountSecurityDialog(context_.cloudClient, state_->session(), view.name, view.phone,
                                           view.email, &context_.crashLog, this);
  const int answer = co_await awaitDialog(dialog);
  if (!self) co_return;
  // This is the dialog's own optional result, stored by its save, and not QDialog's number; that
  // one comes back as `answer`. It is copied before the dialog is given up.
  const auto result = dialog->result();
  dialog->deleteLater();
  if (answer != QDialog::Accepted || !result) co_return;
  // Applied first, so the page's state has the saved details before the reload at the end starts.
  state_->applySecurityResult(*result);
  showSnack(this, svT(this, result->message));
  // The cards read the account again: the change is in its activity now.
  reload();
}

// ---- Staff and roles ----

StaffManagementPanel::StaffManagementPanel(CloudSyncGateway* client, const CrashLogService* crashLog,
                                           QWidget* parent)
    : QWidget(parent), state_(new StaffState(client, crashLog, this)) {
  setObjectName(QStringLiteral("staffPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  body_ = new QVBoxLayout;
  outer->addLayout(body_);
  // Queued because the Invite button, the role selectors and the checkboxes all sit in the content
  // that rebuild deletes, and each of them starts a change of the state.
  connect(
      state_, &StaffState::changed, this, [this] { rebuild(); }, Qt::QueuedConnection);
  rebuild();
}

// The address is stored before the load starts because rebuild shows it on the sign-in tile.
void StaffManagementPanel::setSession(std::optional<LocalCloudSession> session, const QString& cloudBaseUrl) {
  baseUrl_ = cloudBaseUrl;
  state_->setSession(std::move(session));
  QCoro::Task<void> loading = state_->load();
}

// Sends the form as it stands in form_. If no member is created the form is left alone, so the
// typed values are still there for a correction.
void StaffManagementPanel::invite() {
  QPointer<StaffManagementPanel> self(this);
  auto run = [](QPointer<StaffManagementPanel> self, QCoro::Task<bool> task) -> QCoro::Task<void> {
    const bool created = co_await std::move(task);
    if (!self || !created) co_return;
    // The role stays as chosen; the four fields start again.
    self->form_ = StaffInviteForm{{}, {}, {}, {}, self->form_.role};
    // The inputs take their text from form_ only when they are created, so clearing form_ alone
    // would leave the old text on screen.
    self->rebuild();
  };
  QCoro::Task<void> running = run(self, state_->invite(form_));
}

// Builds the inputs from form_, where each edit is written back at once. That is what lets typed
// text survive when a state change throws the widgets away and creates new ones.
QWidget* StaffManagementPanel::inviteForm() {
  auto* form = new QWidget;
  auto* flow = new FlowLayout(form, 8, 8);
  const bool busy = state_->busy();
  // The pointer to member ties one input to one text of the form: with &StaffInviteForm::mobile
  // the input starts with form_.mobile and each edit is stored there again. The pointer is copied
  // into the change handler, which outlives this helper.
  const auto input = [&](const char* label, QString StaffInviteForm::*member, int width, const char* name,
                         bool hidden = false) {
    SVInputOptions options;
    options.label = QString::fromLatin1(label);
    options.text = form_.*member;
    if (hidden) options.echoMode = QLineEdit::Password;
    options.onChanged = [this, member](const QString& text) { form_.*member = text; };
    auto* field = new SVInput(options);
    field->setObjectName(QString::fromLatin1(name));
    field->setFixedWidth(width);
    field->setEnabled(!busy);
    flow->addWidget(field);
    return field;
  };
  input("Staff name", &StaffInviteForm::fullName, 220, "staffName");
  SVInput* mobile = input("Mobile", &StaffInviteForm::mobile, 180, "staffMobile");
  if (auto* edit = mobile->lineEdit()) edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  SVInput* email = input("Email", &StaffInviteForm::email, 220, "staffEmail");
  if (auto* edit = email->lineEdit()) edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  input("Temporary password", &StaffInviteForm::password, 180, "staffPassword", true);
  // Owner is not among the choices, so an invitation made here is for a cashier or a manager.
  auto* role = SVSelectInput::create<QString>(
      {QStringLiteral("cashier"), QStringLiteral("manager")}, form_.role, QStringLiteral("Role"),
      [](const QString& value) { return roleLabel(value); },
      [this](const QString& value) { form_.role = value; });
  role->setObjectName(QStringLiteral("staffRole"));
  role->setFixedWidth(150);
  role->setEnabled(!busy);
  flow->addWidget(role);
  // `this->` is required in the handler: the local variable named invite is already in scope there
  // and hides the method.
  auto* invite = new SVButton(QStringLiteral("Invite"), [this] { this->invite(); },
                              {.icon = QStringLiteral("person_add"), .loading = busy});
  invite->setObjectName(QStringLiteral("inviteStaff"));
  flow->addWidget(invite);
  return form;
}

// Builds one member's row. The handlers take a copy of the member, because the state's list may be
// replaced while the row still exists.
QWidget* StaffManagementPanel::memberRow(const CloudStaffMember& member) {
  auto* row = new QFrame;
  row->setObjectName(QStringLiteral("staffRow"));
  row->setProperty("memberId", member.id);
  row->setStyleSheet(QStringLiteral("#staffRow { border-bottom: 1px solid #E2E8F0; }"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 8, 0, 8);
  QVBoxLayout* text = nullptr;
  QWidget* texts = column(text, 2);
  text->addWidget(textLabel(member.fullName, 14, QStringLiteral("#0F172A"), true));
  // A member without an email shows the phone followed by a space, and no placeholder.
  auto* contact = textLabel(member.phone + QLatin1Char(' ') + member.email.value_or(QString()), 12,
                            QStringLiteral("#64748B"));
  contact->setObjectName(QStringLiteral("staffContact"));
  text->addWidget(contact);
  layout->addWidget(texts, 1);
  // Both conditions are needed: the member must be one the state allows to change, and no other
  // action may be running. The row follows later changes through the next rebuild.
  const bool editable = StaffState::isEditable(member) && !state_->busy();
  QList<QString> roles{QStringLiteral("cashier"), QStringLiteral("manager")};
  const QString shown = StaffState::shownRole(member);
  // The owner's own row names the owner's role; it is never changed from here.
  if (!roles.contains(shown)) roles.prepend(shown);
  auto* role = SVSelectInput::create<QString>(
      roles, shown, QStringLiteral("Role"), [](const QString& value) { return roleLabel(value); },
      [this, member](const QString& value) {
        // Sends the role alone, with no value for the active flag. The checkbox below does the
        // reverse, so one click asks for one change.
        QCoro::Task<void> running = state_->update(member, value, std::nullopt);
      });
  role->setObjectName(QStringLiteral("memberRole"));
  role->setFixedWidth(140);
  role->setEnabled(editable);
  layout->addWidget(role);
  auto* active = new QCheckBox(row);
  active->setObjectName(QStringLiteral("memberActive"));
  // Checked before the signal is connected: setChecked emits toggled when the value changes, so
  // the other order would send an update for each active member whenever the list is drawn.
  active->setChecked(member.isActive);
  active->setEnabled(editable);
  connect(active, &QCheckBox::toggled, this,
          [this, member](bool on) { QCoro::Task<void> running = state_->update(member, std::nullopt, on); });
  layout->addWidget(active);
  return row;
}

// Without a session the sign-in tile replaces everything, the invitation form included, and the
// method returns early after its own swap. Otherwise the form comes first, then the note, then
// either the load error or the members.
void StaffManagementPanel::rebuild() {
  QVBoxLayout* list = nullptr;
  QWidget* next = column(list, 8);
  if (!state_->connected()) {
    // The tile only informs: its action text is the cloud address and its click does nothing.
    auto* tile =
        new SettingsActionTile(QStringLiteral("cloud_off"), QStringLiteral("Cloud login required"),
                               QStringLiteral("Sign in from the Storvella login screen before managing "
                                              "staff."),
                               baseUrl_, [] {});
    tile->setObjectName(QStringLiteral("staffSignIn"));
    list->addWidget(tile);
    replaceContent(body_, content_, next);
    return;
  }
  list->addWidget(inviteForm());
  if (!state_->note().isEmpty()) {
    auto* note = textLabel(state_->note(), 13, QStringLiteral("#475569"), true);
    note->setObjectName(QStringLiteral("staffNote"));
    list->addWidget(note);
  }
  // A failed load takes the place of the list, so "No staff members yet." is not shown when the
  // members are simply unknown.
  if (!state_->loadError().isEmpty()) {
    auto* error = textLabel(state_->loadError(), 13, QStringLiteral("#DC2626"), true);
    error->setObjectName(QStringLiteral("staffLoadError"));
    list->addWidget(error);
  } else if (state_->members().isEmpty()) {
    auto* empty = textLabel(QStringLiteral("No staff members yet."), 13, QStringLiteral("#64748B"));
    empty->setObjectName(QStringLiteral("staffEmpty"));
    list->addWidget(empty);
  } else {
    for (const CloudStaffMember& member : state_->members()) list->addWidget(memberRow(member));
  }
  replaceContent(body_, content_, next);
}

StaffRolesPage::StaffRolesPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("staffRolesPage"));
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  // A refused role gets the restriction panel alone. The early return also skips the load at the
  // end, which must not run here because staff_ has not been created.
  if (const auto refusal = settingsRefusal(PosModule::staff, context.role)) {
    frame->addWidget(new RoleRestrictedPanel(*refusal, context.role, this));
    return;
  }
  auto* page =
      new SettingsPage(QStringLiteral("Staff and roles"),
                       QStringLiteral("Create manager and cashier accounts from your Storvella account"),
                       QStringLiteral("badge"), true);
  frame->addWidget(page);
  staff_ = new StaffManagementPanel(context.cloudClient, &context.crashLog);
  page->addSection(settingsPanel(QStringLiteral("Staff controls"),
                                 QStringLiteral("Owner-only account and role management"), staff_));
  auto* cards = new QWidget;
  auto* flow = new FlowLayout(cards, 12, 12);
  QList<QWidget*> roleCards;
  struct Card {
    const char* title;
    const char* text;
    QColor color;
  };
  for (const Card& card :
       {Card{"Owner", "Full access to staff, billing, wallet, settings, reports, and data controls.",
             QColor(0x33, 0x41, 0x55)},
        Card{"Manager", "Can run store operations and review business work, without owner account controls.",
             QColor(0x25, 0x63, 0xEB)},
        Card{"Cashier", "Counter-first access for invoices and customer credit collection.",
             QColor(0x16, 0xA3, 0x4A)}}) {
    // The cards are made for a width of 230 px; the height measured below uses the same number, so
    // the two must change together.
    QWidget* box = infoCard(230, QString::fromLatin1(card.title), QString::fromLatin1(card.text),
                            QStringLiteral("verified_user"), card.color);
    flow->addWidget(box);
    roleCards.append(box);
  }
  // The flow places its items by their size hints, which do not wrap the text: the
  // cards take the height their wrapped text needs, all the same.
  int tallest = 0;
  for (QWidget* box : roleCards) {
    // Polishing applies the style and its fonts first; measuring before that could give a height
    // for the wrong font. With cards needing 118, 134 and 118 px, all three get 134.
    box->ensurePolished();
    tallest = std::max(tallest, box->layout()->totalHeightForWidth(230));
  }
  for (QWidget* box : roleCards) {
    box->setFixedHeight(tallest);
    // The stretch takes up the extra height at the bottom of the shorter cards, so their text
    // stays at the top and is not spread out.
    if (auto* inner = qobject_cast<QVBoxLayout*>(box->layout())) inner->addStretch();
  }
  page->addSection(settingsPanel(QStringLiteral("Role permissions"),
                                 QStringLiteral("Current POS visibility follows the account role"), cards));
  // Started last because a QCoro task runs at once up to its first wait. When the snapshot cannot
  // be read there is no wait at all, and load reaches staff_ before this constructor returns.
  QCoro::Task<void> loading = load();
}

// Ends in setSession on every path where the page still exists: a failed snapshot or a failed
// restore gives an empty session, not an exception.
QCoro::Task<void> StaffRolesPage::load() {
  QPointer<StaffRolesPage> self(this);
  std::optional<ShellSnapshot> snapshot;
  try {
    snapshot = context_.repository.loadShellSnapshot();
  } catch (...) {
    (void)userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("StaffRolesPage"));
  }
  std::optional<LocalCloudSession> session;
  QString baseUrl;
  if (snapshot) {
    // Taken before the restore is tried, so the sign-in tile can still show the address when no
    // session comes back.
    baseUrl = snapshot->cloudSession.baseUrl;
    PosSessionManager& sessions = context_.sessionManager;
    try {
      // The snapshot lives in the coroutine's frame, so the cloud session passed here stays valid
      // for the whole wait.
      session = co_await sessions.restoreSecureSession(snapshot->cloudSession);
    } catch (...) {
      // A failed restore counts as not being signed in.
      session.reset();
    }
  }
  // Placed after the try block so it covers success and failure alike. No member of the page is
  // used between the wait and this line.
  if (!self) co_return;
  staff_->setSession(session, baseUrl);
}
