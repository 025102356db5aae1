/*
 * Builds a scrolling sample page that shows the kit's widgets in their different states, with
 * fixed sample data and actions that do nothing. buildKitGallery picks the translator and hands it
 * to one builder per section; each builder makes its widgets without a parent and nests them
 * through the small layout helpers, and the finished sections go into one grid under a fixed top
 * bar. Texts are translated once, while the page is built, so another language needs a new page.
 */
#include "app/kit/kit_gallery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/kit/pos_theme.h"
#include "app/kit/sv_bottom_navigation.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_empty_state.h"
#include "app/kit/sv_form_grid.h"
#include "app/kit/sv_form_section.h"
#include "app/kit/sv_icon_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_pagination_bar.h"
#include "app/kit/sv_select_input.h"
#include "app/kit/sv_sidebar_item.h"
#include "app/kit/sv_top_bar.h"

namespace {

using Translate = std::function<QString(const QString&)>;

// Stands in for a real handler where a sample should count as having one. The "Disabled" buttons
// and the "Edit" icon button get nullptr instead, so replacing one with the other changes the
// state being shown.
const std::function<void()> kNoop = [] {};

// Sets the colour through the WindowText role, which QLabel draws plain text with, and copies the
// label's own palette first so that its other roles stay as they were. Word wrap lets long
// translations grow downwards instead of widening the page. The label has no parent until a layout
// takes it.
QLabel* text(const QString& value, const QFont& font, QRgb color) {
  auto* label = new QLabel(value);
  label->setFont(font);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, PosColors::color(color));
  label->setPalette(palette);
  return label;
}

// Stacks the children from top to bottom. The layout is already installed on the box, so addWidget
// makes the box their parent and they are deleted with it. The margins are zero because columns
// are nested inside cards and other columns, where default margins would add up.
QWidget* column(const QList<QWidget*>& children, int spacing = 12) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* child : children) layout->addWidget(child);
  return box;
}

QWidget* wrapRow(const QList<QWidget*>& children) {
  // Buttons of a row wrap like form cells so the narrow page shows them all.
  auto* box = new QWidget;
  auto* layout = new FormGridLayout(140, 12, box);
  for (QWidget* child : children) layout->addWidget(child);
  // The fewer buttons fit side by side, the more lines the row needs, so its height is declared to
  // depend on its width.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  box->setSizePolicy(policy);
  return box;
}

// Puts a heading over a body inside a card. The title is translated here, so callers pass it in
// English, while the body arrives with its texts already translated. The 16 pixels between the two
// are wider than the default spacing of 12 used inside most bodies.
QWidget* section(const Translate& tr, const QString& title, QWidget* body) {
  return new SVCard(
      column({text(tr(title), posFont(PosTextStyle::titleSmall), PosColors::heading), body}, 16));
}

// Shows the button variants first, then the loading and disabled states, a full-width button and
// two icon buttons. The loading samples keep a handler, so they differ from the disabled ones,
// which have none. A button without a variant in its options shows the default one.
QWidget* buttons(const Translate& tr) {
  return section(
      tr, QStringLiteral("Buttons"),
      column({
          wrapRow({
              new SVButton(tr(QStringLiteral("Save bill")), kNoop, {.icon = QStringLiteral("save")}),
              new SVButton(tr(QStringLiteral("Export")), kNoop,
                           {.variant = SVButtonVariant::secondary, .icon = QStringLiteral("download")}),
              new SVButton(tr(QStringLiteral("Cancel")), kNoop, {.variant = SVButtonVariant::ghost}),
              new SVButton(tr(QStringLiteral("Delete")), kNoop,
                           {.variant = SVButtonVariant::danger, .icon = QStringLiteral("delete")}),
          }),
          wrapRow({
              new SVButton(tr(QStringLiteral("Saving...")), kNoop,
                           {.icon = QStringLiteral("save"), .loading = true}),
              new SVButton(tr(QStringLiteral("Syncing...")), kNoop,
                           {.variant = SVButtonVariant::secondary, .loading = true}),
              new SVButton(tr(QStringLiteral("Disabled")), nullptr, {}),
              new SVButton(tr(QStringLiteral("Disabled")), nullptr, {.variant = SVButtonVariant::secondary}),
          }),
          new SVButton(tr(QStringLiteral("Collect payment")), kNoop,
                       {.icon = QStringLiteral("payments"), .fullWidth = true}),
          wrapRow({
              new SVIconButton(QStringLiteral("refresh"), kNoop, tr(QStringLiteral("Refresh"))),
              new SVIconButton(QStringLiteral("edit"), nullptr, tr(QStringLiteral("Edit"))),
          }),
      }));
}

QWidget* cards(const Translate& tr) {
  // Takes texts that are ready to show and does no translating itself, which lets the Hindi and
  // Gujarati samples below go in as they are, whatever the page's language.
  const auto cardText = [](const QString& title, const QString& body) {
    return column({text(title, posFont(PosTextStyle::titleSmall), PosColors::text),
                   text(body, posFont(PosTextStyle::bodyMedium), PosColors::mutedText)},
                  4);
  };
  // Cards with empty options show the default look, and one card alone has onTap, so a tap can be
  // compared with the cards that have no handler.
  auto* grid = new SVFormGrid(
      {
          new SVCard(cardText(tr(QStringLiteral("Standard")), tr(QStringLiteral("16 inside"))), {}),
          new SVCard(cardText(tr(QStringLiteral("Compact")), tr(QStringLiteral("12 inside"))),
                     {.variant = SVCardVariant::compact}),
          new SVCard(cardText(tr(QStringLiteral("Elevated")), tr(QStringLiteral("With a shadow"))),
                     {.variant = SVCardVariant::elevated}),
          new SVCard(cardText(tr(QStringLiteral("Tap me")), tr(QStringLiteral("Reacts to taps"))),
                     {.onTap = kNoop}),
          // Sample Indian-script texts: they must show real glyphs, never boxes.
          new SVCard(cardText(QStringLiteral("नमस्ते"), QStringLiteral("आज की बिक्री ₹1,250")), {}),
          new SVCard(cardText(QStringLiteral("નમસ્તે"), QStringLiteral("આજનું વેચાણ ₹1,250")),
                     {.variant = SVCardVariant::compact}),
      },
      140, 12);
  return section(tr, QStringLiteral("Cards"), grid);
}

// Goes through the input's states: empty with a hint, filled with help and icons on both sides, a
// hint without a label, and a note whose two lines match its minLines of 2 and may grow to 4. The
// note is looked up for translation as one text, line break included. The select starts on "kg",
// one of its three options; its units are shown untranslated and a new choice is ignored.
QWidget* inputs(const Translate& tr) {
  return section(
      tr, QStringLiteral("Inputs"),
      column({
          new SVInput({.label = tr(QStringLiteral("Customer name")),
                       .hint = tr(QStringLiteral("Type a name")),
                       .prefixIcon = QStringLiteral("person")}),
          new SVInput({.text = QStringLiteral("9876543210"),
                       .label = tr(QStringLiteral("Mobile number")),
                       .help = tr(QStringLiteral("Used for bill reminders on WhatsApp.")),
                       .prefixIcon = QStringLiteral("phone"),
                       .suffixIcon = QStringLiteral("check_circle")}),
          new SVInput({.hint = tr(QStringLiteral("Search products"))}),
          new SVInput({.text = tr(QStringLiteral("Deliver after 5 pm.\nCall before coming.")),
                       .label = tr(QStringLiteral("Notes")),
                       .maxLines = 4,
                       .minLines = 2}),
          SVSelectInput::create<QString>(
              {QStringLiteral("pcs"), QStringLiteral("kg"), QStringLiteral("litre")}, QStringLiteral("kg"),
              tr(QStringLiteral("Unit")), [](const QString& unit) { return unit; }, [](const QString&) {}),
      }));
}

// Translates its own title and returns the form section directly, without the card that section()
// puts around the others. The sample values stay untranslated, while labels and help go through
// the translator.
QWidget* formSection(const Translate& tr) {
  return new SVFormSection(
      tr(QStringLiteral("Product details")),
      {new SVFormGrid({
          new SVInput(
              {.text = QStringLiteral("Basmati rice 5 kg"), .label = tr(QStringLiteral("Product name"))}),
          new SVInput({.text = QStringLiteral("SKU-1042"), .label = tr(QStringLiteral("SKU"))}),
          new SVInput({.text = QStringLiteral("520"), .label = tr(QStringLiteral("Selling price"))}),
          new SVInput({.label = tr(QStringLiteral("HSN code")), .help = tr(QStringLiteral("Optional"))}),
      })});
}

// Places a full sidebar beside a collapsed one. The full list mixes the states on purpose:
// selected without a badge, a badge without selection, both together, three-digit counts such as
// 120 and 250, a trailing icon, and sub-items, with two labels long enough to test a narrow width.
// Its spacing of 0 lets the items touch.
QWidget* sidebar(const Translate& tr) {
  auto* items = column(
      {
          new SVSidebarItem({.icon = QStringLiteral("dashboard"),
                             .label = tr(QStringLiteral("Dashboard")),
                             .selected = true,
                             .action = kNoop}),
          new SVSidebarItem({.icon = QStringLiteral("receipt_long"),
                             .label = tr(QStringLiteral("Billing")),
                             .action = kNoop,
                             .badgeCount = 3}),
          new SVSidebarItem({.icon = QStringLiteral("inventory_2"),
                             .label = tr(QStringLiteral("Stock")),
                             .selected = true,
                             .action = kNoop,
                             .badgeCount = 120}),
          new SVSidebarItem({.icon = QStringLiteral("people"),
                             .label = tr(QStringLiteral("Customers and credit ledger with reminders")),
                             .action = kNoop,
                             .badgeCount = 250}),
          new SVSidebarItem({.icon = QStringLiteral("settings"),
                             .label = tr(QStringLiteral("Settings")),
                             .action = kNoop,
                             .trailingIcon = QStringLiteral("expand_less")}),
          new SVSidebarItem({.icon = QStringLiteral("receipt"),
                             .label = tr(QStringLiteral("Invoice and payment settings for every bill")),
                             .selected = true,
                             .action = kNoop,
                             .subItem = true}),
          new SVSidebarItem({.icon = QStringLiteral("translate"),
                             .label = tr(QStringLiteral("Language")),
                             .action = kNoop,
                             .subItem = true}),
      },
      0);
  auto* collapsed = new QWidget;
  auto* collapsedColumn = new QVBoxLayout(collapsed);
  collapsedColumn->setContentsMargins(0, 0, 0, 0);
  collapsedColumn->setSpacing(0);
  // The first of the three icons is selected. They share one label and a badge of 5, since the
  // samples differ just in icon and selection.
  for (const auto& [icon, selected] :
       {std::pair{QStringLiteral("dashboard"), true}, std::pair{QStringLiteral("receipt_long"), false},
        std::pair{QStringLiteral("inventory_2"), false}}) {
    auto* item = new SVSidebarItem({.icon = icon,
                                    .label = tr(QStringLiteral("Dashboard")),
                                    .selected = selected,
                                    .action = kNoop,
                                    .collapsed = true,
                                    .badgeCount = 5});
    item->setFixedWidth(60);
    collapsedColumn->addWidget(item);
  }
  // The list beside this column is taller, so the stretch takes the spare height and keeps the
  // three items together at the top.
  collapsedColumn->addStretch();
  auto* both = new QWidget;
  auto* row = new QHBoxLayout(both);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  // The list has the stretch in the row below, so without this limit it would spread over a wide
  // card. It reaches 260 once the row is 332 wide: 260, the gap of 12 and the 60 of the collapsed
  // items.
  items->setMaximumWidth(260);
  row->addWidget(items, 1);
  row->addWidget(collapsed, 0);
  return section(tr, QStringLiteral("Sidebar"), both);
}

QWidget* bars(const Translate& tr) {
  auto* topBar = new SVTopBar(
      tr(QStringLiteral("Dashboard")),
      {new SVIconButton(QStringLiteral("sync"), kNoop, tr(QStringLiteral("Sync status"))),
       new SVIconButton(QStringLiteral("notifications"), kNoop, tr(QStringLiteral("Notifications"))),
       new SVIconButton(QStringLiteral("logout"), kNoop, tr(QStringLiteral("Logout")))});
  // Has onNext but no handler for going back, which fits the first of three pages. The summary is
  // a fixed text, so pressing next does not change it.
  auto* pager = new SVPaginationBar({.summary = tr(QStringLiteral("120 products - Page 1 of 3")),
                                     .onNext = kNoop,
                                     .previousTooltip = tr(QStringLiteral("Previous page")),
                                     .nextTooltip = tr(QStringLiteral("Next page"))});
  // Selection and highlight sit on different items, so the two looks can be compared side by side.
  auto* navigation = new SVBottomNavigation({
      {.icon = QStringLiteral("home"),
       .label = tr(QStringLiteral("Home")),
       .selected = true,
       .action = kNoop},
      {.icon = QStringLiteral("receipt_long"), .label = tr(QStringLiteral("Billing")), .action = kNoop},
      {.icon = QStringLiteral("inventory_2"),
       .label = tr(QStringLiteral("Stock")),
       .action = kNoop,
       .highlighted = true},
      {.icon = QStringLiteral("menu"), .label = tr(QStringLiteral("More")), .action = kNoop},
  });
  return section(
      tr, QStringLiteral("Bars"),
      column({topBar, pager, navigation,
              new SVEmptyState(QStringLiteral("inventory_2"), tr(QStringLiteral("No products yet")),
                               tr(QStringLiteral("Add your first product to start billing.")))}));
}

}  // namespace

QWidget* buildKitGallery(const std::function<QString(const QString&)>& translate, QWidget* parent) {
  // Calling an empty std::function throws, so without a translator the texts pass through
  // unchanged. The builders use tr while they run and give it to no widget, so it may go out of
  // scope when this function returns.
  const Translate tr = translate ? translate : [](const QString& value) { return value; };
  // With a null parent the caller owns the page; everything added below belongs to the page and is
  // deleted with it.
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("kitGallery"));
  page->setAutoFillBackground(true);
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn->setContentsMargins(0, 0, 0, 0);
  pageColumn->setSpacing(0);
  // Added to the page and not to the scrolled content, so the bar stays in place while the
  // sections move.
  pageColumn->addWidget(new SVTopBar(tr(QStringLiteral("Component kit"))));

  auto* content = new QWidget;
  content->setAutoFillBackground(true);
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(16, 16, 16, 16);
  contentColumn->addWidget(
      new SVFormGrid({buttons(tr), cards(tr), inputs(tr), formSection(tr), sidebar(tr), bars(tr)}));
  // Takes the height left over in a tall window, so the sections keep to the top instead of being
  // spread out.
  contentColumn->addStretch();

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("kitGalleryScroll"));
  // Lets the content follow the viewport's width, so the grids arrange themselves again when the
  // window is resized. Without it the content would keep its own size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Comes after the content has its layout, as QScrollArea requires for the widget to be shown,
  // and passes ownership of the content to the scroll area.
  scroll->setWidget(content);
  pageColumn->addWidget(scroll, 1);
  return page;
}
