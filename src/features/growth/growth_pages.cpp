/*
 * Builds four workspace pages as Qt widgets: a WhatsApp campaign editor, AI guidance with copyable
 * links, and two cloud panels for referrals and the wallet. Each page first asks
 * showSettingsRefusal about the role and builds nothing more when refused. The campaign page keeps
 * its data in state_: handlers change it, then refresh() redraws the fixed controls and
 * refreshList() the customer rows. Its load runs over several event loop turns, and saving is a
 * coroutine that must check the page still exists after each wait. The cloud pages show a spinner,
 * run one guarded load, and swap in data, a sign-in notice or an error.
 */
#include "features/growth/growth_pages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "app/kit/elided_label.h"
#include "app/kit/material_icon.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_empty_state.h"
#include "app/kit/sv_input.h"
#include "app/settings_kit/settings_kit.h"
#include "app/toolkit/busy_indicator.h"
#include "app/toolkit/clipboard_actions.h"
#include "app/toolkit/flow_layout.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/network/network_status_service.h"
#include "core/offline/offline_repository.h"
#include "core/support/format_routines.h"
#include "core/support/user_message.h"

namespace {

QLabel* textLabel(const QString& text, int pixelSize, const QString& color, bool medium = false) {
  return settingsLabel(text, pixelSize, color, medium ? QFont::Medium : QFont::Normal);
}

// A rounded toggle for the type chips and the mode segments.
QPushButton* choiceButton(const QString& label, const QString& objectName) {
  auto* button = new QPushButton(label);
  button->setObjectName(objectName);
  // A checkable button flips itself on a click, so a click on the chip already chosen would leave
  // it unchecked. The click handlers call refresh(), which sets the checked state again from
  // state_, and so one chip stays lit.
  button->setCheckable(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(34);
  button->setStyleSheet(QStringLiteral(
      "QPushButton { border: 1px solid #CBD5E1; border-radius: 16px; padding: 4px 14px; background: white; "
      "color: #334155; } QPushButton:checked { background: #DBEAFE; border-color: #2563EB; color: #1D4ED8; } "
      "QPushButton:disabled { color: #94A3B8; }"));
  return button;
}

// The box starts with an empty vertical layout and usually no parent; it gains one when it is
// handed to a panel or added to another layout.
QWidget* column(QWidget* parent = nullptr) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  return box;
}

// The cast is unchecked, so pass only boxes made by column(). A box from flowOf() holds a
// FlowLayout and would be misread here.
QVBoxLayout* columnOf(QWidget* box) { return static_cast<QVBoxLayout*>(box->layout()); }

// Items arrive without a parent and belong to the box once its layout takes them. Deleting the box
// then deletes the cards or chips too.
QWidget* flowOf(const QList<QWidget*>& items) {
  auto* box = new QWidget;
  auto* flow = new FlowLayout(box, 12, 12);
  flow->setContentsMargins(0, 0, 0, 0);
  for (QWidget* item : items) flow->addWidget(item);
  return box;
}

const QColor blue(0x25, 0x63, 0xEB);
const QColor green(0x16, 0xA3, 0x4A);
const QColor amber(0xD9, 0x77, 0x06);
const QColor violet(0x7C, 0x3A, 0xED);
const QColor slate(0x47, 0x55, 0x69);
const QColor red(0xDC, 0x26, 0x26);

// The names come from the wire text and not from the label on screen, so rewording a label leaves
// the object name as it was.
QString campaignObjectName(WhatsAppCampaignType type) { return QStringLiteral("type-") + wireText(type); }
QString modeObjectName(WhatsAppRecipientMode mode) { return QStringLiteral("mode-") + wireText(mode); }

}  // namespace

QWidget* cloudMetricCard(const QString& label, const QString& value, const QString& icon, const QColor& color,
                         QWidget* parent) {
  // The value goes in before the label because infoCard takes its title line first: the figure
  // becomes the title and the label the line beneath. buildCustomers() relies on this when it
  // looks up the title label to update.
  return infoCard(190, value, label, icon, color, parent);
}

// ---- Marketing ----

MarketingPage::MarketingPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      state_(context.profile.businessName, context.profile.categoryLabel) {
  setObjectName(QStringLiteral("marketingPage"));
  // After a refusal the members for notices, chips and list are not set up, so refresh() and
  // refreshList() must not run. The load is not scheduled on this path either.
  if (showSettingsRefusal(this, PosModule::marketing, context.role)) return;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* page = new SettingsPage({}, {}, {}, false, this);
  layout->addWidget(page);
  notices_ = new SettingsNotices;
  page->addSection(notices_);
  page->addSection(buildSetup());
  page->addSection(buildCustomers());
  page->addSection(buildPreview());
  // Both redraws run once before any data is read, so that counters, checked buttons and the list
  // match the state as constructed and not the empty texts the builders left.
  refresh();
  refreshList();
  // The page shows first; the audience arrives at the next turn of the loop.
  QTimer::singleShot(0, this, [this] { load(); });
}

// Three turns of the loop, none holding the counter long on a large business: the
// profiles and session (the shell's snapshot), then every customer with their newest
// invoice and the two audiences, then the list of up to 80 rows.
void MarketingPage::load() {
  // notices_ stands for "the page was built": without it there is nothing to draw into, and the
  // refresh() calls further down would use unset widgets.
  if (notices_ == nullptr) return;
  std::optional<ShellSnapshot> snapshot;
  try {
    snapshot = context_.repository.loadShellSnapshot();
  } catch (...) {
    // A failed snapshot ends the chain here. The audience already in state_ stays, so after a
    // failed reload the earlier customers are still shown beside the error.
    state_.errorText =
        userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("MarketingPage"));
    refresh();
    return;
  }
  if (!snapshot) return;
  // The three values are copied into the lambda because the snapshot is a local that is gone when
  // the timer fires. Passing this as the context object drops the call if the page is destroyed
  // first.
  QTimer::singleShot(
      0, this,
      [this, name = snapshot->businessProfile.businessName,
       category = snapshot->businessProfile.categoryLabel,
       connected = snapshot->cloudSession.isConnected] { loadAudience(name, category, connected); });
}

void MarketingPage::loadAudience(const QString& businessName, const QString& categoryLabel, bool connected) {
  try {
    // The audience is completed in a local and moved into the state in one step. If reading the
    // customers throws, the state keeps its previous audience and not a half-filled one. The time
    // comes from the repository's clock, so a repository with a different clock also shifts what
    // counts as recent.
    MarketingAudience audience = MarketingAudience::of(context_.repository.loadCustomersWithNewestInvoice(),
                                                       context_.repository.clock().now());
    audience.businessName = businessName;
    audience.categoryLabel = categoryLabel;
    audience.connected = connected;
    state_.setAudience(std::move(audience));
  } catch (...) {
    state_.errorText =
        userMessageOf(std::current_exception(), context_.crashLog, QStringLiteral("MarketingPage"));
  }
  refresh();
  // The list is rebuilt on its own turn, after failure as well as success, and then shows whatever
  // audience the state holds. The counters and the preview are therefore up to date slightly
  // before the rows.
  QTimer::singleShot(0, this, [this] { refreshList(); });
}

QWidget* MarketingPage::buildSetup() {
  auto* body = column();
  QList<QWidget*> chips;
  for (WhatsAppCampaignType type : campaignTypeOrder()) {
    auto* chip = choiceButton(campaignTypeLabel(type), campaignObjectName(type));
    // The state changes first, then the editor takes over the state's message, and only then do
    // the redraws read both. The list is rebuilt as well, since the rows shown come from the same
    // state.
    connect(chip, &QPushButton::clicked, this, [this, type] {
      state_.applyCampaignType(type);
      setMessageText(state_.message());
      refresh();
      refreshList();
    });
    // chips_ must keep the order of campaignTypeOrder(), because refresh() pairs button and type
    // by index. The local list beside it only feeds the layout.
    chips_.append(chip);
    chips.append(chip);
  }
  columnOf(body)->addWidget(flowOf(chips));
  auto* row = new QHBoxLayout;
  row->addWidget(textLabel(QStringLiteral("Message"), 14, QStringLiteral("#0F172A"), true));
  row->addStretch();
  // Replaces the text in the editor with the template. It touches only the message, so the
  // customer list needs no rebuild.
  suggested_ = new SVButton(QStringLiteral("Suggested"),
                            [this] {
                              state_.applyTemplate();
                              setMessageText(state_.message());
                              refresh();
                            },
                            {.variant = SVButtonVariant::ghost, .icon = QStringLiteral("auto_awesome")});
  suggested_->setObjectName(QStringLiteral("suggested"));
  row->addWidget(suggested_);
  columnOf(body)->addLayout(row);
  message_ = new SVInput({.hint = QStringLiteral("Write the WhatsApp campaign message"),
                          .maxLines = 3,
                          .maxLength = MarketingState::maxMessageLength,
                          .onChanged = [this](const QString& text) {
                            // Ignores changes that setMessageText() makes itself. Without this,
                            // writing the state's text into the field could come back here as
                            // typing and start another round of updates.
                            if (settingMessage_) return;
                            // The state is updated before the length test, because an overlong
                            // text is replaced by what the state kept. With a limit of N, pasting
                            // N + 5 characters makes the test true and the field is rewritten from
                            // state_.message(); at exactly N the field is left alone and the
                            // cursor stays where it was.
                            state_.setMessage(text);
                            // The multi-line field has no limit of its own: text past it goes.
                            if (text.size() > MarketingState::maxMessageLength)
                              setMessageText(state_.message());
                            refresh();
                          }});
  message_->setObjectName(QStringLiteral("campaignMessage"));
  columnOf(body)->addWidget(message_);
  counter_ = textLabel({}, 12, QStringLiteral("#64748B"));
  counter_->setObjectName(QStringLiteral("messageCounter"));
  counter_->setAlignment(Qt::AlignRight);
  columnOf(body)->addWidget(counter_);
  return settingsPanel(QStringLiteral("Campaign setup"),
                       QStringLiteral("Choose offer type and write the customer message"), body);
}

QWidget* MarketingPage::buildCustomers() {
  auto* body = column();
  // Built once; a redraw sets the values (the title line of each card).
  QList<QWidget*> cards{
      cloudMetricCard(QStringLiteral("Eligible customers"), QString(), QStringLiteral("groups"), blue),
      cloudMetricCard(QStringLiteral("No purchase 30 days"), QString(), QStringLiteral("history"), amber),
      cloudMetricCard(QStringLiteral("Selected now"), QString(), QStringLiteral("check_circle"), green)};
  // Picks the second QLabel of each card, in child order, which is the title line holding the
  // figure. A label added earlier inside infoCard would shift the index and refresh() would
  // overwrite the wrong text. The order eligible, no purchase, selected must match indices 0, 1
  // and 2 there.
  for (QWidget* card : cards) metricValues_.append(card->findChildren<QLabel*>().at(1));
  columnOf(body)->addWidget(flowOf(cards));
  QList<QWidget*> segments;
  for (WhatsAppRecipientMode mode : recipientModeOrder()) {
    auto* segment = choiceButton(recipientModeLabel(mode), modeObjectName(mode));
    // A new mode changes more than the lit segment: the recipient count and preview come from
    // refresh(), while the rows and whether their boxes can be ticked come from refreshList().
    connect(segment, &QPushButton::clicked, this, [this, mode] {
      state_.setMode(mode);
      refresh();
      refreshList();
    });
    // As with the chips, the position in segments_ must equal the position in
    // recipientModeOrder().
    segments_.append(segment);
    segments.append(segment);
  }
  columnOf(body)->addWidget(flowOf(segments));
  search_ = new SVInput({.label = QStringLiteral("Search customer"),
                         .prefixIcon = QStringLiteral("search"),
                         .onChanged = [this](const QString& text) {
                           state_.setSearch(text);
                           refreshList();
                         }});
  search_->setObjectName(QStringLiteral("customerSearch"));
  columnOf(body)->addWidget(search_);
  auto* scroll = new QScrollArea;
  listScroll_ = scroll;
  scroll->setObjectName(QStringLiteral("customerListBox"));
  scroll->setWidgetResizable(true);
  // This limit holds until the first fitList(), which then fixes an exact height under the same
  // ceiling. Change both numbers together.
  scroll->setMaximumHeight(300);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(
      QStringLiteral("#customerListBox { border: 1px solid #E2E8F0; border-radius: 8px; }"));
  listBox_ = new QWidget;
  listBox_->setObjectName(QStringLiteral("customerList"));
  // The rules are keyed on object names, so refreshList() styles a row just by naming it. Renaming
  // customerRow or customerDetail there silently loses the divider or the grey text.
  listBox_->setStyleSheet(
      QStringLiteral("#customerRow { border: none; border-bottom: 1px solid #E2E8F0; } "
                     "#customerDetail { color: #64748B; }"));
  list_ = new QVBoxLayout(listBox_);
  list_->setContentsMargins(8, 4, 8, 4);
  list_->setSpacing(0);
  // The layout is already installed on listBox_ at this point; a scroll area may not show a widget
  // whose layout is added only afterwards.
  scroll->setWidget(listBox_);
  columnOf(body)->addWidget(scroll);
  return settingsPanel(QStringLiteral("Customers"),
                       QStringLiteral("Send only to customers with a saved phone number"), body);
}

QWidget* MarketingPage::buildPreview() {
  auto* body = column();
  // Created empty; refresh() fills it from the state on every change, so the preview follows the
  // message as it is typed.
  preview_ = textLabel({}, 14, QStringLiteral("#14532D"));
  preview_->setObjectName(QStringLiteral("campaignPreview"));
  preview_->setStyleSheet(QStringLiteral(
      "#campaignPreview { color: #14532D; background: #DCFCE7; border-radius: 8px; padding: 12px; }"));
  columnOf(body)->addWidget(preview_);
  auto* buttons = new QHBoxLayout;
  // Both buttons take the same path and differ only in the flag: false stops after queueing on
  // this device, true checks the network first and runs the online sync afterwards.
  save_ = new SVButton(QStringLiteral("Save campaign"), [this] { queueCampaign(false); },
                       {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("save")});
  save_->setObjectName(QStringLiteral("saveCampaign"));
  sendNow_ = new SVButton(QStringLiteral("Back up and send now"), [this] { queueCampaign(true); },
                          {.icon = QStringLiteral("send")});
  sendNow_->setObjectName(QStringLiteral("sendCampaignNow"));
  buttons->addWidget(save_);
  buttons->addWidget(sendNow_);
  buttons->addStretch();
  columnOf(body)->addLayout(buttons);
  // The note is built once with fixed text, and refresh() shows it only while the state reports no
  // connection.
  offlineNote_ =
      textLabel(QStringLiteral("Sign in to your Storvella account to send WhatsApp messages. Saved "
                               "campaigns stay waiting until online backup is connected."),
                12, QStringLiteral("#64748B"));
  offlineNote_->setObjectName(QStringLiteral("sendOfflineNote"));
  columnOf(body)->addWidget(offlineNote_);
  return settingsPanel(QStringLiteral("Preview and send"),
                       QStringLiteral("Review the message before sending"), body);
}

void MarketingPage::setMessageText(const QString& text) {
  // The flag covers the text change and the cursor move, and is dropped again before returning so
  // that the next real keystroke counts.
  settingMessage_ = true;
  message_->setText(text);
  // Replacing the whole text puts the cursor at the start. Moving it to the end lets someone who
  // typed past the limit carry on there and not in front of the first word. The call is skipped
  // when the input has no multi-line editor.
  if (QPlainTextEdit* edit = message_->textEdit()) edit->moveCursor(QTextCursor::End);
  settingMessage_ = false;
}

// Copies the state into the fixed controls and changes nothing in the state itself, so it can be
// called after any change. It leaves the customer rows alone because it runs on every keystroke,
// and rebuilding them each time would be costly.
void MarketingPage::refresh() {
  notices_->setSuccess(state_.successText);
  notices_->setError(state_.errorText);
  // While a save runs, the inputs are locked so that the screen keeps showing the campaign being
  // saved.
  const bool idle = !state_.saving;
  for (qsizetype i = 0; i < chips_.size(); ++i) {
    // setChecked() does not emit clicked, so the chip handlers, which call refresh() themselves,
    // are not triggered from here.
    chips_[i]->setChecked(campaignTypeOrder()[i] == state_.type());
    chips_[i]->setEnabled(idle);
  }
  for (qsizetype i = 0; i < segments_.size(); ++i) {
    segments_[i]->setChecked(recipientModeOrder()[i] == state_.mode());
    segments_[i]->setEnabled(idle);
  }
  suggested_->setEnabled(idle);
  message_->setEnabled(idle);
  search_->setEnabled(idle);
  listBox_->setEnabled(idle);
  // size() counts UTF-16 units, not visible characters: "Hi" counts 2, and an emoji outside the
  // basic plane adds 2 more, giving 4. The limit test in the editor's handler uses the same count,
  // so the two agree.
  counter_->setText(
      QStringLiteral("%1/%2").arg(state_.message().size()).arg(MarketingState::maxMessageLength));

  const MarketingAudience& audience = state_.audience();
  metricValues_[0]->setText(QStringLiteral("%1 with phone").arg(audience.withPhone.size()));
  metricValues_[1]->setText(QStringLiteral("%1 customers").arg(audience.reEngagement.size()));
  metricValues_[2]->setText(QStringLiteral("%1 recipients").arg(state_.recipientCount()));

  preview_->setText(state_.previewText());
  save_->setLabel(state_.saving ? QStringLiteral("Saving...") : QStringLiteral("Save campaign"));
  save_->setEnabled(state_.canSave());
  sendNow_->setEnabled(state_.canSendNow());
  offlineNote_->setVisible(!state_.isConnected());
}

void MarketingPage::refreshList() {
  // Empties the layout from the front until takeAt() returns null. The trailing stretch is an item
  // without a widget, and deleting the null pointer it gives is harmless. The item itself must be
  // deleted too, because takeAt() hands over ownership.
  while (QLayoutItem* item = list_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QList<CustomerNewestInvoiceRow> shown = state_.shownCustomers();
  // One message row takes the place of the list when the audience is empty or the search matches
  // nobody. The height is fitted here as well, or the box would keep the size of the previous
  // list.
  if (shown.isEmpty()) {
    auto* empty =
        textLabel(QStringLiteral("No customer found for this audience."), 13, QStringLiteral("#64748B"));
    empty->setObjectName(QStringLiteral("noCustomerFound"));
    empty->setContentsMargins(0, 12, 0, 12);
    list_->addWidget(empty);
    fitList();
    return;
  }
  // Boxes show their tick in every mode but can be changed only in the selected mode, as in the
  // others the mode itself decides who is included.
  const bool selectable = state_.mode() == WhatsAppRecipientMode::selected;
  // Fonts and colours are set per widget, the dividers by the box's one style sheet:
  // a style sheet per row would be parsed 80 times on every redraw of the list.
  QFont nameFont = font();
  nameFont.setPixelSize(14);
  nameFont.setWeight(QFont::Medium);
  QFont detailFont = font();
  detailFont.setPixelSize(12);
  const QColor nameColor(0x0F, 0x17, 0x2A);
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const CustomerNewestInvoiceRow& customer = shown[i];
    auto* row = new QFrame;
    // Only rows with another one below them get the divider. With three customers, rows 0 and 1
    // are customerRow, and for row 2 the test 3 < 3 fails, so it becomes lastCustomerRow, which
    // has no style rule. A single customer is the last row at once.
    row->setObjectName(i + 1 < shown.size() ? QStringLiteral("customerRow")
                                            : QStringLiteral("lastCustomerRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    auto* box = new QCheckBox(row);
    box->setObjectName(QStringLiteral("pick-") + customer.id);
    // The tick is set before the signal is connected. The other way round, showing an already
    // ticked customer would fire toggled and untick that customer in the state.
    box->setChecked(state_.isTicked(customer.id));
    box->setEnabled(selectable);
    // The handler outlives this function and the local list, so it keeps its own copy of the id.
    const QString id = customer.id;
    // The new value is ignored and the state flips its own entry, which works as long as box and
    // state start out equal. The handler calls refresh() but must not call refreshList(), since
    // that would delete this very checkbox while its signal is still being delivered.
    connect(box, &QCheckBox::toggled, this, [this, id](bool) {
      if (state_.mode() != WhatsAppRecipientMode::selected) return;
      state_.toggleCustomer(id);
      refresh();
    });
    line->addWidget(box);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new ElidedLabel(customer.name, nameFont, nameColor, 1, row);
    name->setObjectName(QStringLiteral("customerName"));
    texts->addWidget(name);
    QString detail = customer.phone;
    // Only a positive balance is mentioned. At zero or below, the line holds the phone number
    // alone.
    if (customer.outstandingBalance > 0)
      detail += QStringLiteral(" - due ") + money(customer.outstandingBalance);
    auto* detailLabel = new QLabel(detail, row);
    detailLabel->setObjectName(QStringLiteral("customerDetail"));
    detailLabel->setFont(detailFont);
    texts->addWidget(detailLabel);
    // The stretch factor gives the texts the width left beside the checkbox, which is the room the
    // name has before it is cut short.
    line->addLayout(texts, 1);
    list_->addWidget(row);
  }
  // Takes up spare height so that a short list stays at the top with its rows at their natural
  // height.
  list_->addStretch();
  fitList();
}

// Needs to run after each rebuild of the rows. The 2 extra pixels make room for the one-pixel
// border above and below: rows of 120 pixels give a box of 122, while rows of 400 give 402, which
// is cut to 300 and scrolls inside.
void MarketingPage::fitList() {
  // As tall as its rows, at most 300: a page that scrolls as a whole would squeeze it.
  listScroll_->setFixedHeight(std::min(300, listBox_->sizeHint().height() + 2));
}

// Starts the coroutine for both buttons and ignores a click while a save is marked as running. No
// completion handler is passed, since saveCampaign() writes its outcome into the state itself.
void MarketingPage::queueCampaign(bool sendNow) {
  if (state_.saving) return;
  runGuarded<void>(this, context_.crashLog, saveCampaign(sendNow), {});
}

QCoro::Task<void> MarketingPage::saveCampaign(bool sendNow) {
  // Becomes null when the page is destroyed. After each co_await, it has to be tested before any
  // member is touched, because this may then point to a deleted page.
  QPointer<MarketingPage> self(this);
  // The services outlive the page; the page itself may go while this waits.
  OfflineRepository& repository = context_.repository;
  // Taken as a local for the catch block below, which can run after the page has gone, when
  // reaching it through context_ would read a dead object.
  const CrashLogService& crashLog = context_.crashLog;
  // The campaign is captured before the first wait, so what gets queued is what stood on the page
  // at the click, even if the message or ticks change during the network check.
  const QueueWhatsAppCampaignInput input = state_.campaignInput();
  if (sendNow) {
    const bool online = co_await context_.network.checkNow(true);
    if (!self) co_return;
    // Being offline stops a send before anything is queued, and the saving flag has not been
    // raised yet, so there is nothing to undo. Saving without sending skips this check and works
    // offline.
    if (!online) {
      state_.successText.clear();
      state_.errorText =
          QStringLiteral("Internet connection not available. Connect internet to use WhatsApp sending.");
      refresh();
      co_return;
    }
  }
  // The flag must be set before refresh(), which reads it to lock the controls and switch the
  // button label to "Saving...". Old notices are cleared in the same redraw.
  state_.saving = true;
  state_.successText.clear();
  state_.errorText.clear();
  refresh();
  // The outcome is collected in locals and not in state_, because the sync can end after the page
  // is closed. It moves into the state only once self has been tested.
  QString confirmation;
  QString error;
  try {
    const QueueWhatsAppCampaignResult queued = repository.queueWhatsAppCampaign(input);
    // Other views hear of the queued campaign before the sync starts, so they need not wait for
    // the network. No wait lies between the start of the save and this call, so context_ can still
    // be reached through the page.
    context_.notifyDataChanged();
    confirmation = campaignQueuedText(queued.recipientCount, queued.pendingSyncCount);
    if (sendNow) {
      // If this throws, the campaign queued above is not taken back; the page reports the error.
      // On success, the text with the synced and failed counts replaces the queueing confirmation.
      const CloudSyncPushResult pushed = co_await repository.runOnlineSync();
      confirmation = campaignSentText(pushed.synced, pushed.failed);
    }
  } catch (...) {
    error = userMessageOf(std::current_exception(), crashLog, QStringLiteral("MarketingPage"));
  }
  // A page closed during the save shows nothing.
  if (!self) co_return;
  // Has to come before either redraw, since refresh() would otherwise leave the controls locked.
  state_.saving = false;
  if (error.isEmpty()) {
    state_.successText = confirmation;
    load();
  } else {
    state_.errorText = error;
    refresh();
  }
}

// ---- AI insights ----

AiInsightsPage::AiInsightsPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("aiInsightsPage"));
  if (showSettingsRefusal(this, PosModule::aiInsights, context.role)) return;
  // The facts are read once, when the page is built. Activity recorded while it stays open does
  // not change the readiness card until the page is created again.
  facts_ = AiInsightsFacts::read(context.repository);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* page = new SettingsPage(
      QStringLiteral("AI Insights"),
      QStringLiteral("Today actions, priority suggestions, and growth ideas from Storvella AI"),
      QStringLiteral("auto_awesome"), true, this);
  layout->addWidget(page);

  // Makes the four link tiles of this page. They copy the same suggestions link and differ in
  // texts and confirmation: the feature "AI reminders" yields "AI reminders link copied."
  const auto copyTile = [this](const QString& icon, const QString& title, const QString& subtitle,
                               const QString& trailing, const QString& feature, const QString& objectName) {
    const QString confirmation = feature + QStringLiteral(" link copied.");
    // feature and confirmation are captured by value, as the click comes long after the arguments
    // are gone. The link is read from facts_ at the click, through the page that owns the tile.
    auto* tile = new SettingsActionTile(icon, title, subtitle, trailing, [this, feature, confirmation] {
      // The coroutine starts at once and carries on after this handle goes out of scope, so the
      // click returns without waiting for the network.
      QCoro::Task<void> copying =
          copyOnlineLink(this, feature, confirmation, context_.network, facts_.suggestionsLink);
    });
    tile->setObjectName(objectName);
    return tile;
  };

  auto* today = column();
  // Readiness only changes the wording of the card. The tile below it and the other panels are
  // offered in both cases.
  auto* card =
      infoCard(10,
               facts_.ready ? QStringLiteral("Ready for AI suggestions")
                            : QStringLiteral("Use Storvella for more data"),
               facts_.ready ? QStringLiteral("Storvella AI can review sales, stock, customers, credit, "
                                             "expenses, and marketing signals.")
                            : QStringLiteral("Storvella waits for enough business activity before "
                                             "showing reliable insights."),
               QStringLiteral("tips_and_updates"), violet);
  // Lifts the width limits set by infoCard, so that this one card stretches across the panel where
  // the others keep a set width.
  card->setMinimumWidth(0);
  card->setMaximumWidth(QWIDGETSIZE_MAX);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The card keeps its own name (its style is keyed on it); the holder names it for finders.
  auto* readiness = new QWidget;
  readiness->setObjectName(QStringLiteral("readinessCard"));
  auto* holder = new QVBoxLayout(readiness);
  holder->setContentsMargins(0, 0, 0, 0);
  holder->addWidget(card);
  columnOf(today)->addWidget(readiness);
  columnOf(today)->addWidget(copyTile(
      QStringLiteral("open_in_new"), QStringLiteral("Open AI action center"),
      QStringLiteral(
          "Review top suggestion, why it matters, next action, done/remind controls, and team resolution"),
      QStringLiteral("Copy link"), QStringLiteral("AI Insights"), QStringLiteral("openActionCenter")));
  page->addSection(settingsPanel(QStringLiteral("Today action center"),
                                 QStringLiteral("Start with the highest-priority suggestion"), today));

  // These cards are fixed explanations of the urgency levels; they hold no counts and do not
  // depend on facts_.
  page->addSection(settingsPanel(
      QStringLiteral("Suggestion groups"), QStringLiteral("Storvella groups actions by urgency"),
      flowOf({infoCard(210, QStringLiteral("Fix today"),
                       QStringLiteral("High priority action that should be handled first"),
                       QStringLiteral("priority_high"), red),
              infoCard(210, QStringLiteral("Do this week"),
                       QStringLiteral("Medium priority business cleanup or review"),
                       QStringLiteral("calendar_month"), amber),
              infoCard(210, QStringLiteral("Growth ideas"),
                       QStringLiteral("Lower urgency actions for sales and customer growth"),
                       QStringLiteral("trending_up"), green)})));

  // The tiles in this panel only copy the link. Clicking "Done for today" or "Resolved for team"
  // changes no suggestion here; the action itself is taken online.
  auto* actions = column();
  columnOf(actions)->addWidget(
      copyTile(QStringLiteral("done_all"), QStringLiteral("Done for today"),
               QStringLiteral("Hide an action for the current user without changing team state"),
               QStringLiteral("Online"), QStringLiteral("AI action center"), QStringLiteral("doneForToday")));
  columnOf(actions)->addWidget(copyTile(QStringLiteral("alarm"), QStringLiteral("Remind tomorrow"),
                                        QStringLiteral("Bring the suggestion back on the next work day"),
                                        QStringLiteral("Online"), QStringLiteral("AI reminders"),
                                        QStringLiteral("remindTomorrow")));
  columnOf(actions)->addWidget(copyTile(
      QStringLiteral("groups"), QStringLiteral("Resolved for team"),
      QStringLiteral("Owner/manager action that marks the suggestion resolved across the team"),
      QStringLiteral("Online"), QStringLiteral("AI team resolution"), QStringLiteral("resolvedForTeam")));
  page->addSection(settingsPanel(QStringLiteral("AI actions"),
                                 QStringLiteral("Actions stay online so team status stays shared"), actions));
}

// ---- Refer & Earn and Rewards & Payouts ----

namespace {

// Equal stretches above and below keep the ring in the middle of whatever height the page has.
QWidget* spinner() {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->addStretch();
  auto* ring = new BusyIndicator(box);
  ring->setObjectName(QStringLiteral("cloudPageLoading"));
  layout->addWidget(ring, 0, Qt::AlignCenter);
  layout->addStretch();
  return box;
}

SettingsPage* framed(QWidget* parent) { return new SettingsPage({}, {}, {}, false, parent); }

// The error sits in its own notices widget inside the panel, so it goes away together with the
// panel when the content is replaced. The object name tells this result apart from loading, not
// connected and data.
QWidget* failurePanel(const QString& title, const QString& subtitle, const QString& message) {
  auto* notices = new SettingsNotices;
  notices->setError(message);
  auto* page = framed(nullptr);
  page->addSection(settingsPanel(title, subtitle, notices));
  page->setObjectName(QStringLiteral("cloudPageFailed"));
  return page;
}

QWidget* notConnectedPanel(const QString& title, const QString& subtitle, const QString& text) {
  auto* page = framed(nullptr);
  page->addSection(settingsPanel(
      title, subtitle,
      new SVEmptyState(QStringLiteral("cloud_off"), QStringLiteral("Cloud account not connected"), text)));
  page->setObjectName(QStringLiteral("cloudPageNotConnected"));
  return page;
}

// A tap on such a tile only shows a message. context is held as a plain pointer, so it must live
// at least as long as the tile; the callers pass the page that contains it.
SettingsActionTile* growthTile(QWidget* context, const GrowthTileTexts& texts, const QString& objectName) {
  // Copied out because texts usually refers to a temporary that is gone by the time of the tap.
  const QString message = texts.tapMessage;
  auto* tile = new SettingsActionTile(texts.icon, texts.title, texts.subtitle, texts.trailing,
                                      [context, message] { showSnack(context, message); });
  tile->setObjectName(objectName);
  return tile;
}

}  // namespace

ReferEarnPage::ReferEarnPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("referEarnPage"));
  // Refused roles see the card and nothing is asked of the cloud.
  if (showSettingsRefusal(this, PosModule::refer, context.role)) return;
  // The column exists only past the refusal, and replace() depends on it.
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  // The spinner goes in before the load starts. If the load finished at once, its result would
  // replace the spinner; in the reverse order, the spinner would cover the result.
  replace(spinner());
  runGuarded<ReferralPanelData>(
      this, load_, context.crashLog,
      loadReferralPanelData(context.repository, context.sessionManager, context.cloudClient),
      [this](ReferralPanelData data) { showData(data); },
      [this](const QString& message) { showFailure(message); });
}

void ReferEarnPage::replace(QWidget* content) {
  // Deleting a widget also removes it from its layout, so the column holds one content at a time.
  // An immediate delete works because the calls come from the constructor and the load callbacks.
  // A button inside the content must not call this, as it would delete itself in the middle of its
  // click.
  delete content_;
  content_ = content;
  column_->addWidget(content);
}

void ReferEarnPage::showFailure(const QString& message) {
  status_ = CloudPanelStatus::failed;
  replace(failurePanel(QStringLiteral("Unable to load referrals"),
                       QStringLiteral("Referral data comes from the connected account"), message));
}

void ReferEarnPage::showData(const ReferralPanelData& data) {
  // Both parts are needed: a summary without a history still counts as not connected, so the code
  // below can dereference either one without another test.
  if (!data.summary || !data.history) {
    status_ = CloudPanelStatus::notConnected;
    replace(
        notConnectedPanel(QStringLiteral("Connect account to view referrals"),
                          QStringLiteral("Referral rewards require owner cloud sign-in"),
                          QStringLiteral("Sign in from the Storvella login screen to load referral data.")));
    return;
  }
  status_ = CloudPanelStatus::data;
  const CloudReferralSummary& summary = *data.summary;
  auto* page = framed(nullptr);
  page->setObjectName(QStringLiteral("referralData"));
  // A disabled program changes only the subtitle; figures, links and history still appear. An
  // empty referral code reads "Unavailable", so the card does not have a blank title.
  page->addSection(settingsPanel(
      QStringLiteral("Referral summary"),
      summary.isEnabled ? QStringLiteral("Owner referral program is active for this business")
                        : QStringLiteral("Owner referral program is currently disabled"),
      flowOf({cloudMetricCard(
                  QStringLiteral("Referral code"),
                  summary.referralCode.isEmpty() ? QStringLiteral("Unavailable") : summary.referralCode,
                  QStringLiteral("link"), blue),
              cloudMetricCard(QStringLiteral("Total referrals"), QString::number(summary.totalReferrals),
                              QStringLiteral("group_add"), green),
              cloudMetricCard(QStringLiteral("Qualified"), QString::number(summary.qualifiedReferrals),
                              QStringLiteral("verified"), amber),
              cloudMetricCard(QStringLiteral("Potential rewards"), money(summary.totalPotentialReward),
                              QStringLiteral("redeem"), violet)})));

  auto* invite = column();
  // A copy for the click handlers, since data is only valid during this call.
  const QString url = summary.referralUrl;
  auto* share = new SettingsActionTile(
      QStringLiteral("share"), QStringLiteral("Share referral link"), url, QStringLiteral("Copy link"),
      [this, url] { copyToClipboard(this, url, QStringLiteral("Refer & Earn link copied.")); });
  share->setObjectName(QStringLiteral("shareReferralLink"));
  columnOf(invite)->addWidget(share);
  // The campaign tile appears only when a campaign is active. It copies the same address as the
  // tile above and differs only in its texts and confirmation.
  if (const std::optional<CloudReferralCampaign>& campaign = summary.activeCampaign) {
    const QString bonus = money(campaign->bonusAmount);
    // A missing and an empty description are treated alike, and the bonus fills the gap. With a
    // bonus shown as B, the subtitle becomes "Campaign bonus B"; B also stands at the end of the
    // tile in either case.
    const QString subtitle = campaign->description && !campaign->description->isEmpty()
                                 ? *campaign->description
                                 : QStringLiteral("Campaign bonus ") + bonus;
    auto* tile = new SettingsActionTile(
        QStringLiteral("campaign"), campaign->name, subtitle, bonus,
        [this, url] { copyToClipboard(this, url, QStringLiteral("Campaign referral link copied.")); });
    tile->setObjectName(QStringLiteral("campaignReferralLink"));
    columnOf(invite)->addWidget(tile);
  }
  page->addSection(settingsPanel(QStringLiteral("Share invite"),
                                 QStringLiteral("Copy the referral URL generated by your account"), invite));

  auto* history = column();
  if (data.history->items.isEmpty()) {
    columnOf(history)->addWidget(
        new SVEmptyState(QStringLiteral("group_add"), QStringLiteral("No referrals yet"),
                         QStringLiteral("Share your referral link to start tracking signups.")));
  }
  // Runs zero times for an empty history, so the empty notice above needs no early return and the
  // panel with its heading is still added.
  for (const CloudReferralHistoryItem& item : data.history->items) {
    columnOf(history)->addWidget(
        growthTile(this, referralHistoryTile(item), QStringLiteral("referralHistoryTile")));
  }
  // The heading uses the total reported with the history, not the number of rows. If 20 items came
  // with a total of 45, it would count 45 above 20 tiles.
  page->addSection(settingsPanel(QStringLiteral("Referral history"),
                                 countFoundText(data.history->total, QStringLiteral("referral")), history));
  // The page is swapped in only when complete, so the spinner stays until then.
  replace(page);
}

RewardsPage::RewardsPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("rewardsPage"));
  // Returns before the load is started, so a refused role causes no wallet request.
  if (showSettingsRefusal(this, PosModule::wallet, context.role)) return;
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  replace(spinner());
  // Follows the same course as the referral page: one load per page, ending in either showData()
  // or showFailure(). There is no reload from here; a new attempt takes a new page.
  runGuarded<WalletPanelData>(
      this, load_, context.crashLog,
      loadWalletPanelData(context.repository, context.sessionManager, context.cloudClient),
      [this](WalletPanelData data) { showData(data); },
      [this](const QString& message) { showFailure(message); });
}

void RewardsPage::replace(QWidget* content) {
  // content_ must not be used between these two lines, as it still points to the deleted widget
  // until the new one is stored.
  delete content_;
  content_ = content;
  column_->addWidget(content);
}

void RewardsPage::showFailure(const QString& message) {
  status_ = CloudPanelStatus::failed;
  replace(failurePanel(QStringLiteral("Unable to load wallet"),
                       QStringLiteral("Wallet data comes from the connected account"), message));
}

void RewardsPage::showData(const WalletPanelData& data) {
  // Either part missing leads to the sign-in notice, which is kept apart from a failed load: this
  // is a normal answer for an account that is not connected, and status_ records the difference.
  if (!data.summary || !data.transactions) {
    status_ = CloudPanelStatus::notConnected;
    replace(
        notConnectedPanel(QStringLiteral("Connect account to view wallet"),
                          QStringLiteral("Wallet balance requires owner cloud sign-in"),
                          QStringLiteral("Sign in from the Storvella login screen to load wallet data.")));
    return;
  }
  status_ = CloudPanelStatus::data;
  const CloudWalletSummary& summary = *data.summary;
  auto* page = framed(nullptr);
  page->setObjectName(QStringLiteral("walletData"));
  // As with referrals, a disabled wallet changes the subtitle but not the figures, so an existing
  // balance stays visible.
  page->addSection(settingsPanel(
      QStringLiteral("Wallet summary"),
      summary.isEnabled ? QStringLiteral("Live balance from your Storvella account")
                        : QStringLiteral("Wallet is currently disabled for this account"),
      flowOf({cloudMetricCard(QStringLiteral("Available balance"), money(summary.availableBalance),
                              QStringLiteral("account_balance_wallet"), blue),
              cloudMetricCard(QStringLiteral("Total credits"), money(summary.totalCredits),
                              QStringLiteral("savings"), green),
              cloudMetricCard(QStringLiteral("Pending payouts"), money(summary.pendingPayoutAmount),
                              QStringLiteral("schedule"), violet),
              cloudMetricCard(QStringLiteral("Ledger entries"), QString::number(summary.transactionCount),
                              QStringLiteral("receipt_long"), slate)})));

  auto* payout = column();
  // The tile shows the message prepared by payoutTile() when tapped and does not request a payout.
  columnOf(payout)->addWidget(growthTile(this, payoutTile(summary), QStringLiteral("payoutTile")));
  // Written as used, then cap: 20 used of a cap of 100 reads as the money texts for 20 and 100
  // with a slash between. Nothing is compared here, so a use above its cap would be shown as it
  // is.
  columnOf(payout)->addWidget(profileRow(
      QStringLiteral("Daily payout used"),
      money(summary.dailyPayoutUsed) + QStringLiteral(" / ") + money(summary.payoutDailyCap), false));
  columnOf(payout)->addWidget(profileRow(
      QStringLiteral("Monthly payout used"),
      money(summary.monthlyPayoutUsed) + QStringLiteral(" / ") + money(summary.payoutMonthlyCap), true));
  // payoutEnabled selects only this subtitle; the usage rows are listed even while payouts are
  // disabled.
  page->addSection(settingsPanel(QStringLiteral("Payout controls"),
                                 summary.payoutEnabled
                                     ? QStringLiteral("Payouts are available when safeguards pass")
                                     : QStringLiteral("Payout requests are currently disabled"),
                                 payout));

  auto* ledger = column();
  if (data.transactions->items.isEmpty()) {
    columnOf(ledger)->addWidget(
        new SVEmptyState(QStringLiteral("receipt_long"), QStringLiteral("No wallet transactions yet"),
                         QStringLiteral("Qualified referral rewards and payout activity will appear here.")));
  }
  for (const CloudWalletTransaction& transaction : data.transactions->items) {
    columnOf(ledger)->addWidget(
        growthTile(this, walletTransactionTile(transaction), QStringLiteral("walletTransactionTile")));
  }
  // Counts the reported total, which can be higher than the number of tiles listed, just as in the
  // referral history.
  page->addSection(settingsPanel(QStringLiteral("Wallet ledger"),
                                 countFoundText(data.transactions->total, QStringLiteral("transaction")),
                                 ledger));
  replace(page);
}
