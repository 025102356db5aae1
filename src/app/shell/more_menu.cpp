/*
 * Turns a static table of rows into a column of tappable cards, where a tap either asks the
 * context for something or copies text to the clipboard. The constructor filters the table by
 * role, chooses an action for each remaining row, has the row widget built and passes each
 * finished group to addSection, which relies on the column layout already being installed.
 * sectionsFor applies the same filter to produce labels without creating widgets. The rows are
 * fixed at construction; afterwards the cloud address is the one value the shell can still change,
 * and the share action reads it when tapped.
 */
#include "app/shell/more_menu.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/elided_label.h"
#include "app/kit/material_icon.h"
#include "app/toolkit/clipboard_actions.h"
#include "core/support/format_routines.h"
#include "core/support/storvella_support_config.h"

namespace {

// A module row navigates through the context, while the other three copy a link or number and open
// nothing themselves.
enum class RowAction { module, shareApp, chatSupport, callSupport };

// Rows are filled by position, and omitted trailing values take the defaults below. {"Invoices",
// "description", "billing"} is therefore a module row that every role sees, while an owner-only
// row must spell out its action to reach the last field.
struct MoreRow {
  const char* label;
  const char* icon;
  // Spelled like the keys in pos_module.cpp; a mistyped key still compiles. It is null for the
  // other actions, and only the module case reads it.
  const char* module;  // the module to show, for RowAction::module
  RowAction action = RowAction::module;
  // Hides the row from managers and cashiers. The rows marked so lead to wallet and staff, the
  // same two modules that moreMenuModules in pos_module.cpp adds for the owner alone.
  bool ownerOnly = false;
};

struct MoreSection {
  const char* title;
  QList<MoreRow> rows;
};

const QList<MoreSection>& sections() {
  // Built on the first call and kept until the program ends, which is why the constructor may hold
  // pointers to single rows.
  static const QList<MoreSection> all{
      {"My Business",
       {{"Invoices", "description", "billing"},
        {"Inventory", "inventory_2", "catalog"},
        {"Customers", "groups", "customers"},
        {"Credit Ledger", "credit_card", "credit"},
        {"Expenses", "account_balance_wallet", "expenses"},
        {"Reports", "bar_chart", "reports"}}},
      {"Grow Business",
       {{"Marketing", "campaign", "marketing"},
        {"AI Insights", "auto_awesome", "aiInsights"},
        {"Refer & Earn", "share", "refer"},
        {"Feedback", "star_outline", "help"},
        {"Share App", "ios_share", nullptr, RowAction::shareApp}}},
      {"Account",
       {{"Rewards & Payouts", "account_balance_wallet", "wallet", RowAction::module, true},
        {"Settings", "settings", "settings"},
        {"Staff", "manage_accounts", "staff", RowAction::module, true},
        {"Hardware", "print", "hardware"}}},
      {"Help",
       {{"FAQ", "help_outline", "help"},
        {"Chat support", "chat_bubble_outline", nullptr, RowAction::chatSupport},
        {"Call support", "call", nullptr, RowAction::callSupport},
        {"Email support", "mail_outline", "help"},
        {"Report bug", "bug_report", "help"}}},
      {"About",
       {{"About Storvella", "info_outline", "about"},
        {"Terms of Use", "description", "terms"},
        {"Privacy Policy", "lock_outline", "privacy"},
        {"Refund Policy", "autorenew", "refund"}}},
  };
  return all;
}

const QColor kIconColor(0x25, 0x63, 0xEB);
// Also acts as a marker: actionRow compares the icon colour with it to decide whether the label
// turns red too.
const QColor kDangerColor(0xDC, 0x26, 0x26);

// A frame that runs its action on a click anywhere inside it.
class TapFrame final : public QFrame {
 public:
  TapFrame(std::function<void()> action, QWidget* parent) : QFrame(parent), action_(std::move(action)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release can arrive after the pointer has left the frame, so the position test lets the
    // user cancel a press by dragging away. An empty action is skipped, since calling an empty
    // std::function throws.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_)
      action_();
  }

 private:
  std::function<void()> action_;
};

ElidedLabel* elided(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color,
                    QWidget* parent) {
  // The label does not exist yet, so the font starts from the parent's and keeps its family;
  // setTextStyle does the same from an existing label's own font.
  QFont font = parent->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return new ElidedLabel(text, font, color, 1, parent);
}

void setTextStyle(QLabel* label, int pixelSize, QFont::Weight weight, const QColor& color) {
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  QPalette palette = label->palette();
  // A QLabel draws its text in WindowText. The palette carries the colour here because the page's
  // one sheet sets a text colour for the avatar alone.
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

// One sheet for the whole page: a style sheet per row would be parsed once per row.
const char* const kMoreStyle =
    "#moreRow { background: transparent; border: none; border-bottom: 1px solid #E2E8F0; }"
    "#moreRow[last=\"true\"] { border-bottom: none; }"
    "#moreSection, #moreHeader, #moreLogout, #moreReset {"
    " background: white; border: 1px solid #E2E8F0; border-radius: 12px; }"
    "#moreAvatar { border-radius: 22px; background: #DBEAFE; color: #1D4ED8; font-weight: 600; }";

QLabel* chevronIn(QWidget* parent) {
  auto* chevron = MaterialIcon::label(QStringLiteral("chevron_right"), 20, QColor(0x94, 0xA3, 0xB8), parent);
  return chevron;
}

// One row: the icon in the row's colour, the label on one line, a chevron; a divider
// under every row but the section's last.
TapFrame* actionRow(const QString& icon, const QColor& color, const QString& label, bool translated,
                    std::function<void()> action, bool last, QWidget* parent) {
  auto* frame = new TapFrame(std::move(action), parent);
  frame->setObjectName(QStringLiteral("moreRow"));
  frame->setProperty("rowLabel", label);
  frame->setFixedHeight(MoreMenu::kRowHeight);
  // The sheet's [last="true"] selector reads this property when the style is applied, so it is set
  // before the row is shown. Changing it later would need the row to be polished again.
  frame->setProperty("last", last);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(16, 0, 12, 0);
  row->setSpacing(14);
  auto* glyph = MaterialIcon::label(icon, 22, color, frame);
  // Ordinary rows pair a blue icon with near-black text, while danger rows use red for both.
  const QColor ink = color == kDangerColor ? kDangerColor : QColor(0x0F, 0x17, 0x2A);
  ElidedLabel* text = elided(translated ? svT(parent, label) : label, 15, QFont::Normal, ink, frame);
  text->setObjectName(QStringLiteral("moreRowLabel"));
  // The untranslated label is captured, so each language change translates from the source text
  // and not from the previous translation.
  if (translated) onLanguageChanged(text, [text, label] { text->setText(svT(text, label)); });
  row->addWidget(glyph);
  row->addWidget(text, 1);
  row->addWidget(chevronIn(frame));
  return frame;
}

}  // namespace

QList<QPair<QString, QStringList>> MoreMenu::sectionsFor(ShellRole role) {
  QList<QPair<QString, QStringList>> result;
  for (const MoreSection& section : sections()) {
    QStringList labels;
    for (const MoreRow& row : section.rows) {
      // The same test as in the constructor; change both together. A manager's "Account" section,
      // for example, yields just "Settings" and "Hardware". A section left without rows would
      // still be listed with an empty label list.
      if (!row.ownerOnly || role == ShellRole::owner) labels << QString::fromUtf8(row.label);
    }
    result.append({QString::fromUtf8(section.title), labels});
  }
  return result;
}

MoreMenu::MoreMenu(const WorkspaceContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("moreMenu"));
  setStyleSheet(QString::fromLatin1(kMoreStyle));
  // Until the shell hands its session's address, the default one serves.
  cloudBaseUrl_ = ::cloudBaseUrl(std::nullopt);

  // Giving the layout this widget as parent installs it as layout(), which addSection casts back
  // to QVBoxLayout. It must therefore exist, with this type, before the first section is added.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  // Header: avatar, business and owner, a chevron; opens the profile.
  auto* header = new TapFrame([this] { context_.requestModule(QStringLiteral("profile")); }, this);
  header->setObjectName(QStringLiteral("moreHeader"));
  header->setFixedHeight(72);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 0, 12, 0);
  headerRow->setSpacing(12);
  auto* avatar = new QLabel(initials(context_.profile.ownerName), header);
  avatar->setObjectName(QStringLiteral("moreAvatar"));
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setFixedSize(44, 44);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  ElidedLabel* business =
      elided(context_.profile.businessName, 15, QFont::DemiBold, QColor(0x0F, 0x17, 0x2A), header);
  ElidedLabel* owner =
      elided(context_.profile.ownerName, 12, QFont::Normal, QColor(0x64, 0x74, 0x8B), header);
  names->addWidget(business);
  names->addWidget(owner);
  headerRow->addWidget(avatar);
  headerRow->addLayout(names, 1);
  headerRow->addWidget(chevronIn(header));
  column->addWidget(header);

  for (const MoreSection& section : sections()) {
    // Filtering comes before building so that "last" refers to the visible rows: a cashier's
    // "Account" has two, and "Hardware" at index 1 loses its divider. Testing against the full
    // table would go wrong once a hidden row stood at the end.
    QList<const MoreRow*> shown;
    for (const MoreRow& row : section.rows) {
      if (!row.ownerOnly || context_.role == ShellRole::owner) shown.append(&row);
    }
    QList<QWidget*> rows;
    for (qsizetype i = 0; i < shown.size(); ++i) {
      const MoreRow& row = *shown[i];
      std::function<void()> action;
      switch (row.action) {
        case RowAction::module: {
          const QString module = QString::fromLatin1(row.module);
          // The key is captured by value because the local string is gone by the time the row is
          // tapped.
          action = [this, module] { context_.requestModule(module); };
          break;
        }
        case RowAction::shareApp:
          action = [this] {
            // The address is read through this at the tap, not copied now, so one that the shell
            // delivers after construction is used. The path is appended as it stands, so the
            // address should not end in a slash.
            copyToClipboard(this, cloudBaseUrl_ + QStringLiteral("/download"),
                            QStringLiteral("Storvella app link copied."));
          };
          break;
        case RowAction::chatSupport:
          action = [this] {
            copyToClipboard(
                this, StorvellaSupportConfig::whatsAppUrl(QStringLiteral("Hi, I need help with Storvella.")),
                QStringLiteral("WhatsApp support link copied."));
          };
          break;
        case RowAction::callSupport:
          action = [this] {
            copyToClipboard(this, QStringLiteral("tel:+") + StorvellaSupportConfig::supportPhoneDigits(),
                            QStringLiteral("Support phone copied."));
          };
          break;
      }
      rows.append(actionRow(QString::fromLatin1(row.icon), kIconColor, QString::fromUtf8(row.label), false,
                            std::move(action), i == shown.size() - 1, this));
    }
    addSection(QString::fromUtf8(section.title), rows);
  }

  TapFrame* logout = actionRow(
      QStringLiteral("logout"), kDangerColor, QStringLiteral("Logout"), true,
      [this] { context_.requestLogOut(); }, true, this);
  // Replacing the name "moreRow" moves the frame from the row style to the rounded card style,
  // which suits a row standing alone. The reset row below does the same.
  logout->setObjectName(QStringLiteral("moreLogout"));
  TapFrame* reset = actionRow(
      QStringLiteral("delete_sweep"), kDangerColor, QStringLiteral("Reset this device data"), true,
      [this] { context_.requestDeviceReset(); }, true, this);
  reset->setObjectName(QStringLiteral("moreReset"));
  column->addWidget(logout);
  column->addWidget(reset);
  auto* version = new QLabel(this);
  version->setObjectName(QStringLiteral("moreVersion"));
  version->setAlignment(Qt::AlignCenter);
  setTextStyle(version, 12, QFont::Normal, QColor(0x94, 0xA3, 0xB8));
  bindText(version, QStringLiteral("Storvella v1.0.14+15"));
  column->addWidget(version);
  column->addStretch();
}

void MoreMenu::receiveShellInputs(const ModuleShellInputs& inputs) {
  // An empty address leaves the previous one in place, so the default from the constructor
  // survives until a real one arrives.
  if (!inputs.cloudBaseUrl.isEmpty()) cloudBaseUrl_ = inputs.cloudBaseUrl;
}

void MoreMenu::addSection(const QString& title, const QList<QWidget*>& rows) {
  auto* heading = new QLabel(title, this);
  setTextStyle(heading, 12, QFont::DemiBold, QColor(0x64, 0x74, 0x8B));
  auto* group = new QFrame(this);
  group->setObjectName(QStringLiteral("moreSection"));
  group->setProperty("sectionTitle", title);
  auto* list = new QVBoxLayout(group);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(0);
  for (QWidget* row : rows) {
    // The rows arrive as children of the menu; from here the group owns them and deletes them with
    // itself.
    row->setParent(group);
    list->addWidget(row);
  }
  auto* block = new QVBoxLayout;
  block->setSpacing(6);
  block->addWidget(heading);
  block->addWidget(group);
  // The heading and its group are nested as one block, so they sit 6 px apart while the page's 16
  // px spacing separates whole sections.
  static_cast<QVBoxLayout*>(layout())->addLayout(block);
}
