/*
 * Builds two static information pages out of settings panels: one presenting the product, the
 * other showing a legal document chosen by kind. The helpers for the first page each make a body
 * widget, fill it and return it wrapped by settingsPanel, and the constructor stacks the results
 * from top to bottom. That page reads the stored cloud session once, while it is constructed, to
 * settle the address its copy buttons use. The second page keeps its content as a member, because
 * its copy button reads it again long after construction.
 */
#include "features/support/about_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/settings_kit/settings_kit.h"
#include "app/toolkit/clipboard_actions.h"
#include "app/toolkit/flow_layout.h"
#include "core/offline/offline_repository.h"
#include "core/support/format_routines.h"
#include "core/support/user_message.h"
#include "features/support/support_labels.h"

const QString AboutStorvellaPage::kFooter =
    QStringLiteral("Storvella POS. Made for Indian shops and the people who run them.");

namespace {

const QColor kSlate(0x47, 0x55, 0x69);
const QColor kGrey(0x64, 0x74, 0x8B);

// Gives a bare widget whose layout is a QVBoxLayout without margins. Callers reach that layout
// through layout() and, in the legal page, cast it back to QVBoxLayout, so the layout type set
// here must stay the same.
QWidget* column(QWidget* parent, int spacing) {
  auto* body = new QWidget(parent);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return body;
}

QLabel* avatar(const QString& businessName, QWidget* parent) {
  auto* label = new QLabel(initials(businessName), parent);
  label->setObjectName(QStringLiteral("aboutAvatar"));
  label->setFixedSize(48, 48);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(posFont(16, QFont::DemiBold));
  // A radius of 24 is half the fixed size of 48, which turns the square label into a circle.
  // Change the two together.
  label->setStyleSheet(
      QStringLiteral("QLabel { background: #DBEAFE; color: #1D4ED8; border-radius: 24px; }"));
  return label;
}

QWidget* introPanel(QWidget* page, const QString& businessName) {
  QWidget* body = column(page, 12);
  auto* head = new QWidget(body);
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(avatar(businessName, head));
  QWidget* names = column(head, 2);
  names->layout()->addWidget(supportLabel(svT(page, QStringLiteral("Storvella")), 16, QFont::Bold,
                                          PosColors::color(PosColors::heading)));
  names->layout()->addWidget(
      supportLabel(svT(page, QStringLiteral("Version 1.0")), 13, QFont::Normal, kGrey));
  // The stretch of 1 gives the names the spare width, so the avatar stays at the left edge with
  // the names right beside it.
  row->addWidget(names, 1);
  body->layout()->addWidget(head);
  for (const char* paragraph :
       {"Storvella helps shops manage billing, stock, customers, credit, and daily business reporting from "
        "one "
        "connected workspace.",
        "The goal is to reduce manual mistakes and make day-to-day operations easier for growing stores."}) {
    body->layout()->addWidget(
        supportLabel(svT(page, QString::fromUtf8(paragraph)), 14, QFont::Normal, kSlate));
  }
  return settingsPanel(QStringLiteral("About Storvella"), QStringLiteral("Built for Indian retailers"), body);
}

QWidget* bulletsPanel(QWidget* page) {
  QWidget* body = column(page, 8);
  for (const char* line :
       {"Create invoices quickly", "Track stock and low inventory",
        "Manage customer balances and collections", "Review reports, expenses, and simple growth actions"}) {
    auto* bullet = new QWidget(body);
    bullet->setObjectName(QStringLiteral("aboutBullet"));
    auto* row = new QHBoxLayout(bullet);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Top alignment keeps the icon beside the first line when a narrow page wraps the text; the
    // label's stretch of 1 then takes the remaining width.
    row->addWidget(
        MaterialIcon::label(QStringLiteral("check_circle"), 18, PosColors::color(PosColors::secondary)), 0,
        Qt::AlignTop);
    row->addWidget(
        supportLabel(QString::fromUtf8(line), 14, QFont::Normal, PosColors::color(PosColors::text)), 1);
    body->layout()->addWidget(bullet);
  }
  return settingsPanel(QStringLiteral("What Storvella helps you do"),
                       QStringLiteral("Daily store operations in one place"), body);
}

QWidget* featuresPanel(QWidget* page) {
  auto* body = new QWidget(page);
  auto* flow = new FlowLayout(body, 12, 12);
  flow->setContentsMargins(0, 0, 0, 0);
  const std::pair<const char*, const char*> chips[] = {
      {"Invoicing", "Fast invoice flow and payment tracking"},
      {"Inventory", "Product stock and low stock visibility"},
      {"Customers", "Customer profiles and outstanding balances"},
      {"Reports", "Sales, profit, and expense summary"},
  };
  for (const auto& [title, text] : chips) {
    auto* chip = new QFrame(body);
    chip->setObjectName(QStringLiteral("featureChip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    // The selector goes by object name, so the border and background stay on the chip itself. Bare
    // declarations would also be inherited by the labels inside it. The name set above must match.
    chip->setStyleSheet(QStringLiteral(
        "#featureChip { background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 8px; }"));
    // Within the 190 to 260 pixels a chip may take: four fit on a wide page's row.
    chip->setFixedWidth(220);
    // One height for all, so a row of chips lines up whatever their texts wrap to.
    chip->setMinimumHeight(88);
    auto* layout = new QVBoxLayout(chip);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    layout->addWidget(
        supportLabel(QString::fromUtf8(title), 14, QFont::DemiBold, PosColors::color(PosColors::heading)));
    layout->addWidget(supportLabel(QString::fromUtf8(text), 13, QFont::Normal, kGrey));
    // Takes up the height left under short texts, so title and text stay together at the top of a
    // chip.
    layout->addStretch();
    flow->addWidget(chip);
  }
  return settingsPanel(QStringLiteral("Key features"),
                       QStringLiteral("Billing, inventory, customers, and reports"), body);
}

// Each tile opens its page by asking the workspace for a module key, so the keys in this table
// must be ones that requestModule understands. The refund entry has an empty subtitle.
QWidget* legalPanel(QWidget* page, const WorkspaceContext& context) {
  QWidget* body = column(page, 8);
  const struct {
    const char* icon;
    const char* title;
    const char* subtitle;
    const char* module;
  } tiles[] = {
      {"description", "Terms of Use", "Use of service, account security, and availability", "terms"},
      {"lock", "Privacy Policy", "Information collected, usage, and data protection", "privacy"},
      {"refresh", "Refund Policy", "", "refund"},
  };
  for (const auto& tile : tiles) {
    const QString module = QString::fromLatin1(tile.module);
    // The callback holds its own copies of context and module, since it runs on a click, after
    // this function's locals and the loop variable are gone.
    auto* action = new SettingsActionTile(
        QString::fromLatin1(tile.icon), QString::fromUtf8(tile.title), QString::fromUtf8(tile.subtitle),
        QStringLiteral("Open"), [context, module] { context.requestModule(module); }, body);
    // Carries the same key that a click requests, so a tile can be told apart without reading its
    // title.
    action->setProperty("moduleKey", module);
    body->layout()->addWidget(action);
  }
  return settingsPanel(QStringLiteral("Legal"), QStringLiteral("Policy pages available locally and online"),
                       body);
}

// Takes the concrete page type rather than QWidget because the buttons call websiteLink() and
// aboutLink() on it. They do so at click time, so the panel itself needs no address while it is
// being built.
QWidget* linksPanel(AboutStorvellaPage* page) {
  auto* body = new QWidget(page);
  auto* flow = new FlowLayout(body, 12, 12);
  flow->setContentsMargins(0, 0, 0, 0);
  auto* website = new SVButton(
      svT(page, QStringLiteral("Copy website")),
      [page] { copyToClipboard(page, page->websiteLink(), QStringLiteral("Website link copied.")); },
      {SVButtonVariant::secondary, QStringLiteral("language")}, body);
  website->setObjectName(QStringLiteral("copyWebsite"));
  auto* about = new SVButton(
      svT(page, QStringLiteral("Copy about link")),
      [page] { copyToClipboard(page, page->aboutLink(), QStringLiteral("About link copied.")); },
      {SVButtonVariant::secondary, QStringLiteral("info_outline")}, body);
  about->setObjectName(QStringLiteral("copyAboutLink"));
  flow->addWidget(website);
  flow->addWidget(about);
  return settingsPanel(QStringLiteral("Website and support"),
                       QStringLiteral("Copy online links when internet is available"), body);
}

}  // namespace

// A failed read of the stored session does not stop the page: session just stays empty, as it also
// does when there is no snapshot, and the address is worked out from that. The panels are then
// added in reading order.
AboutStorvellaPage::AboutStorvellaPage(const WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("aboutStorvellaPage"));
  std::optional<LocalCloudSession> session;
  try {
    if (const auto snapshot = context.repository.loadShellSnapshot()) session = snapshot->cloudSession;
  } catch (...) {
    // The links then name the default address; the page itself needs nothing stored.
    (void)userMessageOf(std::current_exception(), context.crashLog, QStringLiteral("AboutStorvellaPage"));
  }
  websiteLink_ = cloudBaseUrl(session);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  layout->addWidget(introPanel(this, context.profile.businessName));
  layout->addWidget(bulletsPanel(this));
  layout->addWidget(featuresPanel(this));
  layout->addWidget(legalPanel(this, context_));
  layout->addWidget(linksPanel(this));
  auto* footer = supportLabel(svT(this, kFooter), 12, QFont::Normal, kGrey, true, this);
  footer->setObjectName(QStringLiteral("aboutFooter"));
  footer->setAlignment(Qt::AlignCenter);
  layout->addWidget(footer);
  // Absorbs spare height, so on a tall window the panels keep their natural size instead of being
  // spread apart.
  layout->addStretch();
}

// content_ is filled in the initialiser list, before the body loops over its sections. Each
// section becomes a heading and a text, and the copy button follows the last one inside the same
// panel.
LegalDocumentPage::LegalDocumentPage(LegalDocumentKind kind, QWidget* parent)
    : QWidget(parent), content_(legalContent(kind)) {
  setObjectName(QStringLiteral("legalDocumentPage"));
  QWidget* body = column(this, 0);
  for (const LegalSection& section : content_.sections) {
    auto* heading = supportLabel(section.heading, 16, QFont::Medium, PosColors::color(PosColors::heading));
    heading->setObjectName(QStringLiteral("legalHeading"));
    body->layout()->addWidget(heading);
    // The cast is needed because layout() returns a QLayout, which has no addSpacing; it holds
    // because column() installs a QVBoxLayout. The column's own spacing is 0, so the gaps are
    // exactly 4 pixels under a heading and 16 after a text, the last of which also sets off the
    // button.
    static_cast<QVBoxLayout*>(body->layout())->addSpacing(4);
    auto* text = supportLabel(section.body, 14, QFont::Normal, kSlate);
    text->setObjectName(QStringLiteral("legalBody"));
    body->layout()->addWidget(text);
    static_cast<QVBoxLayout*>(body->layout())->addSpacing(16);
  }
  auto* copy = new SVButton(
      svT(this, QStringLiteral("Copy policy text")),
      [this] { copyToClipboard(this, content_.copyText(), content_.title + QStringLiteral(" copied.")); },
      {SVButtonVariant::secondary, QStringLiteral("content_copy")}, body);
  copy->setObjectName(QStringLiteral("copyPolicyText"));
  body->layout()->addWidget(copy);
  // Without an alignment the vertical layout could stretch the button across the full panel width.
  body->layout()->setAlignment(copy, Qt::AlignLeft);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The subtitle is optional; a document without one passes an empty string to the panel.
  layout->addWidget(settingsPanel(content_.title, content_.subtitle.value_or(QString()), body));
  layout->addStretch();
}
