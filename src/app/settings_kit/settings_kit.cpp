/*
 * Holds the building blocks that settings pages are put together from: a page column, titled
 * panels, tiles, notices, inputs and small rows, plus the table of roles that each module refuses.
 * Most blocks get their text from settingsLabel(), and panels are wrapped in a card by
 * settingsPanel(). A page can call showSettingsRefusal() before it builds anything; when that
 * returns true the refusal panel already fills the page. Text given to bindText() or svT() goes
 * through translation, while text given straight to a label is shown as it is.
 */
#include "app/settings_kit/settings_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"

namespace {

// Forwards to settingsLabel() with weight and colour in the other order.
QLabel* styledLabel(const QString& text, int pixelSize, QFont::Weight weight, const QString& color,
                    QWidget* parent) {
  return settingsLabel(text, pixelSize, color, weight, parent);
}

// Draws an icon on a round background. The side is twice the radius and the corners use the full
// radius, so a radius of 20 gives a circle 40 pixels across. The icon itself is asked for at the
// radius, about half that width.
QLabel* badge(const QString& icon, int radius, const QColor& color, const QString& background,
              QWidget* parent) {
  auto* label = MaterialIcon::label(icon, radius, color, parent);
  label->setFixedSize(radius * 2, radius * 2);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(background).arg(radius));
  return label;
}

}  // namespace

// Size and weight go into the font and only the colours into the style sheet. A caller can
// therefore replace the style sheet, as the banners and the pill do, without losing the font.
// Wrapping is on, so callers that need a single line switch it off.
QLabel* settingsLabel(const QString& text, int pixelSize, const QString& color, QFont::Weight weight,
                      QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
  return label;
}

// ---- Page and panel ----

SettingsPage::SettingsPage(const QString& title, const QString& subtitle, const QString& icon,
                           bool showHeader, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)), showHeader_(showHeader) {
  setObjectName(QStringLiteral("settingsPage"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // The header is the first item of the column when shown. addSection() and clearSections() use
  // showHeader_ to know whether it is there.
  if (showHeader) {
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(12);
    row->addWidget(badge(icon, 20, QColor(0x25, 0x63, 0xEB), QStringLiteral("#DBEAFE"), body));
    auto* sentence = styledLabel({}, 13, QFont::Normal, QStringLiteral("#475569"), body);
    sentence->setObjectName(QStringLiteral("pageHeaderSentence"));
    bindText(sentence, QStringLiteral("Owner web module. POS keeps counter work light and fast."));
    row->addWidget(sentence, 1);
    auto* header = settingsPanel(title, subtitle, body, this);
    header->setObjectName(QStringLiteral("pageHeader"));
    column_->addWidget(header);
  }
  // Takes the spare height so that sections stay at the top. It must remain the last item, because
  // sections are inserted just before it and clearSections() skips it by position.
  column_->addStretch();
}

// Appends a section below the others, with a gap of 16 above it unless it is the very first thing
// on the page. Without a header, two calls give section, gap, section, stretch.
void SettingsPage::addSection(QWidget* section) {
  const bool gap = showHeader_ || !sections_.isEmpty();
  // The stretch stays last.
  const int at = column_->count() - 1;
  if (gap) column_->insertSpacing(at, 16);
  // The position is counted again because a gap may just have moved the stretch one place down.
  column_->insertWidget(column_->count() - 1, section);
  sections_.append(section);
}

// Deletes the sections after the first `keep`, together with the gaps they leave behind. Pointers
// to the removed sections are invalid afterwards.
void SettingsPage::clearSections(int keep) {
  // A negative count keeps none and a count that is too large keeps them all.
  keep = std::clamp(keep, 0, static_cast<int>(sections_.size()));
  while (sections_.size() > keep) delete sections_.takeLast();
  // Drop the gaps after what stays; the header (when shown), the kept sections and the
  // stretch stay.
  const int first = keep > 0 ? column_->indexOf(sections_[keep - 1]) + 1 : (showHeader_ ? 1 : 0);
  // Starts just before the stretch and goes backwards, so that removing an item doesn't shift
  // those still to be visited. With a header and three sections, keep = 1 leaves header, gap,
  // section, gap, gap, stretch; first is 3, so indexes 4 and 3 are removed.
  for (int i = column_->count() - 2; i >= first; --i) {
    QLayoutItem* item = column_->itemAt(i);
    if (item->spacerItem() != nullptr) delete column_->takeAt(i);
  }
}

// Stacks title, optional subtitle and body in a card. The body may be null, and once added it
// belongs to the panel. The texts are shown as given, so a caller that wants them translated has
// to pass them translated.
QWidget* settingsPanel(const QString& title, const QString& subtitle, QWidget* body, QWidget* parent) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* titleLabel = styledLabel(title, 16, QFont::Medium, QStringLiteral("#0F172A"), content);
  // RoleRestrictedPanel::build() looks up this name and the subtitle's, so they have to change
  // together.
  titleLabel->setObjectName(QStringLiteral("panelTitle"));
  column->addWidget(titleLabel);
  if (!subtitle.isEmpty()) {
    auto* subtitleLabel = styledLabel(subtitle, 13, QFont::Normal, QStringLiteral("#475569"), content);
    subtitleLabel->setObjectName(QStringLiteral("panelSubtitle"));
    column->addWidget(subtitleLabel);
  }
  column->addSpacing(8);
  if (body != nullptr) column->addWidget(body);
  return new SVCard(content, {}, parent);
}

// ---- Action tile ----

SettingsActionTile::SettingsActionTile(const QString& icon, const QString& title, const QString& subtitle,
                                       const QString& trailing, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("settingsActionTile"));
  setAttribute(Qt::WA_StyledBackground);
  setCursor(Qt::PointingHandCursor);
  // Lets the tile take focus by Tab as well as by click; without focus keyPressEvent() would get
  // no keys.
  setFocusPolicy(Qt::StrongFocus);
  setStyleSheet(QStringLiteral(
      "SettingsActionTile { background: white; border: 1px solid #E2E8F0; border-radius: 8px; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);
  row->addWidget(badge(icon, 18, QColor(0x43, 0x38, 0xCA), QStringLiteral("#E0E7FF"), this));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // Both labels start empty because bindText() fills them below.
  title_ = styledLabel({}, 14, QFont::Medium, QStringLiteral("#0F172A"), this);
  title_->setObjectName(QStringLiteral("tileTitle"));
  subtitle_ = styledLabel({}, 13, QFont::Normal, QStringLiteral("#64748B"), this);
  subtitle_->setObjectName(QStringLiteral("tileSubtitle"));
  bindText(title_, title);
  bindText(subtitle_, subtitle);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  auto* trailingLabel = styledLabel({}, 13, QFont::Medium, QStringLiteral("#2563EB"), this);
  // The trailing text stays on one line, and the stretch on the title column gives it the rest of
  // the width.
  trailingLabel->setWordWrap(false);
  trailingLabel->setObjectName(QStringLiteral("tileTrailing"));
  bindText(trailingLabel, trailing);
  row->addWidget(trailingLabel);
  row->addWidget(MaterialIcon::label(QStringLiteral("chevron_right"), 20, QColor(0x25, 0x63, 0xEB), this));
}

void SettingsActionTile::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release rather than on press, and only while the pointer is still over the tile, so
  // dragging off before letting go cancels the tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  QFrame::mouseReleaseEvent(event);
}

void SettingsActionTile::keyPressEvent(QKeyEvent* event) {
  // Return and Space do what a click does and go no further. Other keys, and these two when there
  // is no callback, go on to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    return;
  }
  QFrame::keyPressEvent(event);
}

// ---- Notices ----

SettingsNotices::SettingsNotices(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settingsNotices"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const auto banner = [this](const char* name, const char* background, const char* border, const char* text) {
    auto* label = styledLabel({}, 13, QFont::Medium, QString::fromLatin1(text), this);
    label->setObjectName(QString::fromLatin1(name));
    // Replaces the style sheet from settingsLabel(), so the text colour has to be given again
    // here.
    label->setStyleSheet(
        QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px; color: %3; "
                       "padding: 10px 12px;")
            .arg(QString::fromLatin1(background), QString::fromLatin1(border), QString::fromLatin1(text)));
    return label;
  };
  success_ = banner("successNotice", "#F0FDF4", "#BBF7D0", "#15803D");
  error_ = banner("errorNotice", "#FEF2F2", "#FECACA", "#991B1B");
  column->addWidget(success_);
  column->addWidget(error_);
  // The banners hold translated text, so a language change translates the stored originals again.
  onLanguageChanged(this, [this] { update(); });
  // Both texts are empty at this point, so this hides the banners and the whole widget.
  update();
}

// Leaves the error as it is, so both banners can show at once. An empty text hides this banner.
void SettingsNotices::setSuccess(const QString& text) {
  successText_ = text;
  update();
}

void SettingsNotices::setError(const QString& text) {
  errorText_ = text;
  update();
}

void SettingsNotices::clear() {
  successText_.clear();
  errorText_.clear();
  update();
}

// Brings the banners in line with the stored texts. It hides QWidget::update(), so calling it on
// this type refreshes the notices and is not the usual repaint request.
void SettingsNotices::update() {
  success_->setText(svT(this, successText_));
  error_->setText(svT(this, errorText_));
  success_->setVisible(!successText_.isEmpty());
  error_->setVisible(!errorText_.isEmpty());
  // With nothing to say the whole widget is hidden, so it takes no room in the page's layout.
  setVisible(!successText_.isEmpty() || !errorText_.isEmpty());
}

// ---- Role refusals ----

std::optional<SettingsRefusal> settingsRefusal(PosModule module, ShellRole role) {
  // Turns one row of the table into a result: nothing when the role is let in, otherwise the
  // title, icon and message to show.
  const auto refuse = [&](bool refused, const char* title, const char* icon,
                          const char* message) -> std::optional<SettingsRefusal> {
    if (!refused) return std::nullopt;
    return SettingsRefusal{QString::fromUtf8(title), QString::fromLatin1(icon), QString::fromUtf8(message)};
  };
  // The rows know two levels. A manager, for example, is refused where notOwner is used but let in
  // where cashier is used.
  const bool notOwner = role != ShellRole::owner;
  const bool cashier = role == ShellRole::cashier;
  switch (module) {
    case PosModule::invoicePaymentSettings:
      return refuse(notOwner, "Invoices & Payments", "receipt_long",
                    "Invoice branding, signature, and payment details are available for the owner only.");
    case PosModule::reminderSettings:
      return refuse(
          notOwner, "Credit Reminders", "notifications_active",
          "Credit reminder timing and templates are managed by the owner because they affect customer "
          "communication.");
    case PosModule::languageSettings:
      return refuse(notOwner, "Language", "translate",
                    "Language preference is managed by the business owner because it affects shared reports "
                    "and AI copy.");
    case PosModule::staff:
      return refuse(notOwner, "Staff", "badge",
                    "Only the owner can add staff, change roles, or deactivate users.");
    case PosModule::refer:
      return refuse(notOwner, "Refer & Earn", "share",
                    "Refer & Earn is available for the business owner only because rewards connect to wallet "
                    "payouts.");
    case PosModule::wallet:
      return refuse(notOwner, "Rewards & Payouts", "account_balance_wallet",
                    "Only the owner can view reward balance, payout requests, and ledger details.");
    // From here on the rows refuse only the cashier.
    case PosModule::notificationSettings:
      return refuse(cashier, "Notifications", "tune",
                    "Notification controls are available for owner and manager roles.");
    case PosModule::dataBackupSettings:
      return refuse(cashier, "Data & Backup", "cloud_sync",
                    "Backup, sync, and device data controls are available for owner or manager roles.");
    case PosModule::marketing:
      return refuse(cashier, "Marketing", "campaign",
                    "Marketing tools are available for owner and manager roles only.");
    case PosModule::aiInsights:
      return refuse(cashier, "AI Insights", "auto_awesome",
                    "AI action suggestions are available for owner and manager roles only.");
    // A module without a row is refused to nobody by this table.
    default: break;
  }
  return std::nullopt;
}

// Returns true when the role is refused and the panel has been placed. The caller should then
// build nothing more, and must not have given the page a layout before, since a widget takes only
// one.
bool showSettingsRefusal(QWidget* page, PosModule module, ShellRole role) {
  const auto refusal = settingsRefusal(module, role);
  if (!refusal) return false;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new RoleRestrictedPanel(*refusal, role, page));
  return true;
}

QString RoleRestrictedPanel::messageFor(PosModule module) {
  // The cashier is refused by every row of the table, so its message is the page's own.
  if (auto refusal = settingsRefusal(module, ShellRole::cashier)) return refusal->message;
  // Reached only for a module that has no row in the table.
  return QStringLiteral(
      "This module is not part of your role's navigation. Ask the business owner for access.");
}

RoleRestrictedPanel::RoleRestrictedPanel(const SettingsRefusal& refusal, ShellRole role, QWidget* parent)
    : QWidget(parent) {
  build(refusal, role);
}

// Builds the panel from a module alone, without asking whether the role is really refused; the
// role only appears in the text.
RoleRestrictedPanel::RoleRestrictedPanel(PosModule module, ShellRole role, QWidget* parent)
    : QWidget(parent), module_(module) {
  setProperty("moduleKey", moduleKey(module));
  SettingsRefusal refusal{moduleEnglishLabel(module), moduleIcon(module), messageFor(module)};
  // Looks the row up as the cashier whatever the role, because every row refuses the cashier.
  // Asking as a manager would find nothing for notificationSettings. A row replaces title, icon
  // and message together; otherwise the module's own label and icon stay.
  if (auto own = settingsRefusal(module, ShellRole::cashier)) refusal = *own;
  build(refusal, role);
}

void RoleRestrictedPanel::build(const SettingsRefusal& refusal, ShellRole role) {
  setObjectName(QStringLiteral("roleRestrictedPanel"));
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(badge(refusal.icon, 22, QColor(0xB4, 0x53, 0x09), QStringLiteral("#FEF3C7"), body), 0,
                 Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* message = styledLabel(refusal.message, 14, QFont::Medium, QStringLiteral("#0F172A"), body);
  message->setObjectName(QStringLiteral("restrictedMessage"));
  auto* roleLine = styledLabel({}, 13, QFont::Normal, QStringLiteral("#64748B"), body);
  roleLine->setObjectName(QStringLiteral("restrictedRole"));
  // The whole sentence, role name included, is bound as one text, so that is what the translation
  // has to match.
  bindText(roleLine, QStringLiteral("Current role: ") + roleDisplayName(role));
  texts->addWidget(message);
  texts->addWidget(roleLine);
  row->addLayout(texts, 1);
  auto* panel = settingsPanel(refusal.title, QStringLiteral("Owner-only module"), body, this);
  // Renames the panel's labels, so that a search for panelTitle or panelSubtitle no longer finds
  // those of a refusal.
  if (auto* title = panel->findChild<QLabel*>(QStringLiteral("panelTitle")))
    title->setObjectName(QStringLiteral("restrictedTitle"));
  if (auto* subtitle = panel->findChild<QLabel*>(QStringLiteral("panelSubtitle")))
    subtitle->setObjectName(QStringLiteral("restrictedSubtitle"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  // Keeps the panel at the top instead of letting it stretch over the page.
  layout->addStretch();
}

// ---- Inputs ----

SVInput* settingsTextInput(const QString& label, const QString& text, int lines,
                           std::function<void(const QString&)> onChanged, QWidget* parent) {
  SVInputOptions options;
  options.text = text;
  options.label = label;
  // Zero or negative line counts become one. Minimum and maximum are equal, so the field keeps its
  // number of lines instead of growing with the text.
  options.maxLines = std::max(1, lines);
  options.minLines = std::max(1, lines);
  options.onChanged = std::move(onChanged);
  return new SVInput(std::move(options), parent);
}

SettingsDropdownInput::SettingsDropdownInput(const QString& value, const QStringList& options,
                                             std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("settingsDropdown"));
  // The empty item stands for no choice and comes first. Empty options are left out below, so it
  // appears only once.
  QStringList items{QString()};
  for (const QString& option : options)
    if (!option.isEmpty()) items.append(option);
  // A value that is not among the options is shown as no choice: with Goa and Kerala offered,
  // Punjab gives "Select state". The callback isn't called for this here, so the caller's stored
  // value stays.
  const QString shown = items.contains(value) ? value : QString();
  select_ = SVSelectInput::create<QString>(
      items, shown, QStringLiteral("State"),
      [](const QString& item) { return item.isEmpty() ? QStringLiteral("Select state") : item; },
      [onChanged = std::move(onChanged)](const QString& item) {
        // Going back to "Select state" reports an empty string, not the wording on screen.
        if (onChanged) onChanged(item);
      },
      this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(select_);
}

// Reads what the combo box displays, which can differ from the value passed to the callback.
QString SettingsDropdownInput::shownValue() const { return select_->comboBox()->currentText(); }

// ---- Small blocks ----

QWidget* infoCard(int width, const QString& title, const QString& body, const QString& icon,
                  const QColor& iconColor, QWidget* parent) {
  auto* box = new QFrame(parent);
  box->setObjectName(QStringLiteral("infoCard"));
  // Only the width is fixed; the height follows from how the texts wrap.
  box->setFixedWidth(width);
  // Selecting by object name keeps the border and background off the labels inside, which a sheet
  // without a selector would also reach.
  box->setStyleSheet(
      QStringLiteral("#infoCard { background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 8px; }"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(6);
  column->addWidget(MaterialIcon::label(icon, 22, iconColor, box));
  column->addWidget(styledLabel(title, 14, QFont::Medium, QStringLiteral("#0F172A"), box));
  column->addWidget(styledLabel(body, 13, QFont::Normal, QStringLiteral("#64748B"), box));
  return box;
}

QLabel* miniStatusPill(const QString& label, const QColor& text, const QColor& background, QWidget* parent) {
  // QColor::name() gives #RRGGBB, so any transparency in the two colours is dropped.
  auto* pill = styledLabel(label, 12, QFont::Medium, text.name(), parent);
  pill->setWordWrap(false);
  pill->setObjectName(QStringLiteral("miniStatusPill"));
  pill->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 2px 10px;")
                          .arg(text.name(), background.name()));
  return pill;
}

QWidget* profileRow(const QString& label, const QString& value, bool last, QWidget* parent) {
  auto* row = new QFrame(parent);
  row->setObjectName(QStringLiteral("profileRow"));
  // The line separates a row from the next one, so the last row goes without.
  if (!last) row->setStyleSheet(QStringLiteral("#profileRow { border-bottom: 1px solid #E2E8F0; }"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 8, 0, 8);
  auto* labelText = styledLabel(label, 13, QFont::Medium, QStringLiteral("#64748B"), row);
  // The same width in each row lines the values up in a column.
  labelText->setFixedWidth(140);
  layout->addWidget(labelText);
  layout->addWidget(styledLabel(value, 13, QFont::Medium, QStringLiteral("#0F172A"), row), 1);
  return row;
}

// Pass translate as false for texts that are already in the right language or are data; they are
// then shown unchanged. With true the labels start empty and bindText() fills them.
QWidget* settingsSwitchRow(const QString& title, const QString& subtitle, bool on,
                           std::function<void(bool)> onToggled, bool translate, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 4, 0, 4);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLabel =
      styledLabel(translate ? QString() : title, 14, QFont::Medium, QStringLiteral("#0F172A"), row);
  auto* subtitleLabel =
      styledLabel(translate ? QString() : subtitle, 13, QFont::Normal, QStringLiteral("#64748B"), row);
  if (translate) {
    bindText(titleLabel, title);
    bindText(subtitleLabel, subtitle);
  }
  texts->addWidget(titleLabel);
  texts->addWidget(subtitleLabel);
  layout->addLayout(texts, 1);
  auto* box = new QCheckBox(row);
  box->setObjectName(QStringLiteral("switch"));
  // Set before the signal is connected, so that the starting state isn't reported as a change.
  box->setChecked(on);
  // The signal also fires when code changes the box later, so setChecked() with a new value
  // reaches the callback just as a click does.
  QObject::connect(box, &QCheckBox::toggled, row, [onToggled = std::move(onToggled)](bool value) {
    if (onToggled) onToggled(value);
  });
  layout->addWidget(box);
  return row;
}
