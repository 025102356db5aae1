/*
 * Shows a set-up form of three numbered cards and a footer, built entirely from a state object.
 * Controls pass what the user enters to the state through callbacks, and the state's changed
 * signal makes the screen throw the form away and build a new one. A resize does the same when it
 * crosses a layout threshold. The section builders therefore keep nothing of their own: whatever
 * must outlive a rebuild has to be in the state.
 */
#include "features/onboarding/onboarding_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"

// Lets the option structs be stored in a QVariant. The macro specialises a Qt template, so it has
// to stay at global scope, outside the namespace below.
Q_DECLARE_METATYPE(BusinessCategoryOption)
Q_DECLARE_METATYPE(BusinessTypeOption)

namespace {

constexpr int kMaxFormWidth = 760;
constexpr int kWidePageFrom = 960;
// Compared with the room inside the footer's frame, not with the window's width.
constexpr int kNarrowFooterBelow = 560;

int pagePadding(int windowWidth) { return windowWidth >= kWidePageFrom ? 24 : 16; }

// Works out the footer's inner width before any widget is laid out, so it must follow the margins
// used in rebuild() and footer(); 13 is a 12 pixel margin plus a 1 pixel border. A 617 pixel
// window gives 617 - 32 - 26 = 559 and a narrow footer; 618 gives 560 and a wide one.
bool footerIsNarrow(int windowWidth) {
  const int form = std::min(kMaxFormWidth, windowWidth - 2 * pagePadding(windowWidth));
  // The footer's border and padding.
  return form - 2 * 13 < kNarrowFooterBelow;
}

// The label is returned without a parent; the layout it is added to gives it one. name() writes
// the colour as #rrggbb, so an alpha value in the argument has no effect on the text.
QLabel* textLabel(const QString& text, int pixels, QFont::Weight weight, QRgb color) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  label->setFont(font);
  label->setStyleSheet(
      QStringLiteral("color: %1; background: transparent;").arg(PosColors::color(color).name()));
  label->setWordWrap(true);
  return label;
}

// Lays its items out in rows, wrapping when a row is full: the template's field chips.
class FlowLayout final : public QLayout {
 public:
  // The spacing is used both between the items of a row and between rows.
  explicit FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
  }
  // QLayout leaves its items to the subclass, so they are deleted here. The widgets they wrap
  // belong to the parent widget and are not deleted with them.
  ~FlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { items_.append(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  // Gives null for an index out of range, which Qt relies on when it walks a layout until no item
  // is left.
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  // The bounds check provides the null that ends the destructor's loop; QList::takeAt() itself
  // requires a valid index.
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of the same arrangement that setGeometry() carries out, so the height asked for
  // matches the rows that are then placed.
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    arrange(rect, true);
  }
  QSize sizeHint() const override { return minimumSize(); }
  // The size of the largest item in each direction, so the layout may shrink until there is one
  // item to a row. The height really needed depends on the width and comes from heightForWidth().
  QSize minimumSize() const override {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
  }

 private:
  // Walks the items once and returns the height they use, moving them only when `place` is true.
  // With a width of 100, a gap of 6 and three items of 40 x 20, the first two start at 0 and 46;
  // the third would end at 132, so it goes to y = 26 and the result is 46. No items give 0.
  int arrange(const QRect& rect, bool place) const {
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
      const QSize hint = item->sizeHint();
      // QRect::right() is one less than the true edge, hence the + 1. An item too wide for any row
      // stays where it is when the row is still empty; without the rowHeight test it would first
      // leave a blank gap above itself.
      if (x + hint.width() > rect.right() + 1 && rowHeight > 0) {
        x = rect.x();
        y += rowHeight + gap_;
        rowHeight = 0;
      }
      if (place) item->setGeometry(QRect(QPoint(x, y), hint));
      x += hint.width() + gap_;
      rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y();
  }

  QList<QLayoutItem*> items_;
  int gap_;
};

}  // namespace

// The state is a child of the screen and is deleted with it. The page layout must exist before the
// first rebuild(), which adds the form to it.
OnboardingScreen::OnboardingScreen(std::function<QCoro::Task<>(OnboardingProfile)> onCompleted,
                                   std::optional<OnboardingProfile> initialProfile, bool shopDetailsLocked,
                                   QWidget* parent)
    : QWidget(parent),
      state_(
          new OnboardingState(std::move(onCompleted), std::move(initialProfile), shopDetailsLocked, this)) {
  setObjectName(QStringLiteral("onboardingScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  connect(state_, &OnboardingState::changed, this, &OnboardingScreen::rebuild);
  rebuild();
}

// The scroll area and the form's body are styled transparent in rebuild() to let this background
// through.
void OnboardingScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), PosColors::color(PosColors::pageBackground));
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  gradient.setColorAt(0, QColor(0xEF, 0xF6, 0xFF));
  gradient.setColorAt(1, QColor(0xF8, 0xFA, 0xFC));
  painter.fillRect(rect(), gradient);
}

// Rebuilds only when a threshold is crossed, since ordinary resizing is handled by the layouts.
// Going from 1200 to 1000 pixels keeps the form; going on to 900 changes the page padding and
// rebuilds it.
void OnboardingScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (builtWide_ != (width() >= kWidePageFrom) || builtFooterNarrow_ != footerIsNarrow(width())) rebuild();
}

// Builds the new form completely from the current state. The scroll area is new too, so nothing
// held only in the old widgets, such as the scroll position, carries over.
void OnboardingScreen::rebuild() {
  // Later: the control whose signal asked for this may belong to the old form.
  if (content_) {
    // The old form lives on until control returns to the event loop. Hidden, it takes no room in
    // the page layout, so the new one gets the whole page at once.
    content_->hide();
    content_->deleteLater();
  }
  // Both flags must be set before the sections are built, because footer() reads the second one.
  // They also record what resizeEvent() compares the next width with.
  builtWide_ = width() >= kWidePageFrom;
  builtFooterNarrow_ = footerIsNarrow(width());
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("onboardingScroll"));
  // Makes the body follow the width of the visible area, so the form reflows instead of keeping
  // its preferred size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, #onboardingBody { background: transparent; }"));
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("onboardingBody"));
  auto* outer = new QHBoxLayout(body);
  const int padding = pagePadding(width());
  outer->setContentsMargins(padding, padding, padding, padding);
  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("onboardingForm"));
  form->setMaximumWidth(kMaxFormWidth);
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(typeSection());
  column->addWidget(categorySection());
  column->addWidget(shopSection());
  column->addSpacing(4);
  if (state_->error()) {
    column->addWidget(errorNotice(*state_->error()));
  }
  column->addWidget(footer());
  // Takes up the spare height of a tall window, so the cards stay together at the top.
  column->addStretch();
  outer->addStretch();
  // With the only stretch factor in the row, the form takes all the width up to its maximum; the
  // spacers on either side share the rest and keep it centred.
  outer->addWidget(form, 1);
  outer->addStretch();
  scroll->setWidget(body);
  layout()->addWidget(scroll);
  content_ = scroll;
}

// The number is both the badge's text and the end of the card's object name, so it must differ
// between cards shown together and suit a style sheet selector: "2" gives #sectionCard2. Selecting
// by name keeps the border off the widgets inside the card, which takes over `content` as a child.
QWidget* OnboardingScreen::sectionCard(const QString& number, const QString& icon, const QString& title,
                                       const QString& subtitle, QWidget* content) {
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("sectionCard") + number);
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(QStringLiteral("#sectionCard%1 { background: white; border: 1px solid #E5E7EB; "
                                     "border-radius: 8px; }")
                          .arg(number));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  auto* badge = new QLabel;
  badge->setFixedSize(34, 34);
  // 68 device pixels at a ratio of 2 make a 34 x 34 badge, drawn below in logical coordinates,
  // which stays sharp on dense screens.
  QPixmap pixmap(68, 68);
  pixmap.setDevicePixelRatio(2);
  // A new pixmap has undefined contents; clearing it leaves the corners outside the rounded square
  // transparent.
  pixmap.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the pixmap before the label
    // receives it.
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PosColors::color(PosColors::primary));
    painter.drawRoundedRect(QRectF(0, 0, 34, 34), 8, 8);
    // The icon is white at 107 of 255, about 42 % opaque, so the solid white number drawn over it
    // stands out.
    MaterialIcon::paint(painter, QRectF(0, 0, 34, 34), icon, 25, QColor(255, 255, 255, 107));
    QFont font = badge->font();
    font.setPixelSize(12);
    font.setWeight(QFont::ExtraBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, 34, 34), Qt::AlignCenter, number);
  }
  badge->setPixmap(pixmap);
  head->addWidget(badge, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* heading = textLabel(title, 16, QFont::ExtraBold, PosColors::heading);
  heading->setObjectName(QStringLiteral("sectionTitle"));
  texts->addWidget(heading);
  texts->addWidget(textLabel(subtitle, 12, QFont::Normal, PosColors::mutedText));
  head->addLayout(texts, 1);
  layout->addLayout(head);
  layout->addWidget(content);
  return card;
}

// Puts the error text, if there is one, under the field. Its object name comes from the field's,
// so the field must be named before this call: "ownerNameField" gives "ownerNameFieldMessage".
QWidget* OnboardingScreen::fieldWithMessage(QWidget* field, const std::optional<QString>& message) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(field);
  if (message) {
    QLabel* text = textLabel(*message, 12, QFont::Normal, PosColors::error);
    text->setObjectName(field->objectName() + QStringLiteral("Message"));
    layout->addWidget(text);
  }
  return box;
}

QWidget* OnboardingScreen::typeSection() {
  const bool saving = state_->saving();
  QList<BusinessType> types;
  // The selector works with the bare type values, as the state does, so they are taken out of the
  // options here; the label is looked up again for each value.
  for (const BusinessTypeOption& option : OnboardingState::businessTypes()) types.append(option.type);
  auto* select = SVSelectInput::create<BusinessType>(
      types, state_->businessType(), svT(this, QStringLiteral("Type")),
      [this](const BusinessType& type) { return svT(this, OnboardingState::typeLabel(type)); },
      [this](const BusinessType& type) { state_->setBusinessType(type); });
  select->setObjectName(QStringLiteral("businessTypeSelect"));
  // Disabled while the state is saving, like the other inputs of the form, so the answers cannot
  // be edited from here in the meantime.
  select->setEnabled(!saving);
  return sectionCard(QStringLiteral("1"), QStringLiteral("storefront"), QStringLiteral("Business type"),
                     QStringLiteral("Select how this counter will mainly be used."), select);
}

QWidget* OnboardingScreen::categorySection() {
  const bool saving = state_->saving();
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* select = SVSelectInput::create<BusinessCategoryOption>(
      OnboardingState::categories(), state_->category(), svT(this, QStringLiteral("Category")),
      [this](const BusinessCategoryOption& option) { return svT(this, option.label); },
      [this](const BusinessCategoryOption& option) { state_->setCategory(option); });
  select->setObjectName(QStringLiteral("categorySelect"));
  select->setEnabled(!saving);
  layout->addWidget(select);
  // The field exists only while the state asks for it. Its text is read back from the state, so
  // what was typed returns when the field is built again.
  if (state_->showsCustomCategory()) {
    SVInputOptions options;
    options.text = state_->customCategory();
    options.label = svT(this, QStringLiteral("Custom category"));
    options.hint = svT(this, QStringLiteral("Enter your business category"));
    options.onChanged = [this](const QString& text) { state_->setCustomCategory(text); };
    auto* custom = new SVInput(options);
    custom->setObjectName(QStringLiteral("customCategoryField"));
    custom->setEnabled(!saving);
    layout->addWidget(fieldWithMessage(custom, state_->fieldErrors().customCategory));
  }
  layout->addWidget(templatePreview());
  return sectionCard(QStringLiteral("2"), QStringLiteral("category"), QStringLiteral("Business category"),
                     QStringLiteral("Storvella will tailor billing, stock, and reports from this."), content);
}

// Follows the chosen category: the template comes from the state's category, and its name and
// visible fields are read from BusinessTemplateDetails at each rebuild.
QWidget* OnboardingScreen::templatePreview() {
  const BusinessTemplate chosen = state_->category().businessTemplate;
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("templatePreview"));
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(
      QStringLiteral("#templatePreview { background: #EFF6FF; border: 1px solid #BFDBFE; "
                     "border-radius: 8px; }"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(
      MaterialIcon::label(QStringLiteral("auto_awesome"), 20, PosColors::color(PosColors::primary)));
  // Prefix and template name go to svT() as one text, not as two separate ones.
  QLabel* name = textLabel(svT(this, QStringLiteral("Template: ") + BusinessTemplateDetails::label(chosen)),
                           14, QFont::ExtraBold, 0xFF1E40AF);
  name->setObjectName(QStringLiteral("templateName"));
  head->addWidget(name, 1);
  layout->addLayout(head);
  auto* chips = new QWidget;
  chips->setObjectName(QStringLiteral("templateFields"));
  // Passing the widget as parent also installs the layout on it. The chips wrap to a new row when
  // the card is too narrow for all of them.
  auto* flow = new FlowLayout(chips, 6);
  for (const QString& field : BusinessTemplateDetails::visibleFields(chosen)) {
    auto* chip = new QLabel(field);
    chip->setObjectName(QStringLiteral("templateChip"));
    chip->setStyleSheet(
        QStringLiteral("background: white; border: 1px solid #BFDBFE; border-radius: 6px; "
                       "padding: 2px 8px; color: #1E3A8A; font-size: 12px;"));
    flow->addWidget(chip);
  }
  layout->addWidget(chips);
  return box;
}

// Gives card 3 in one of two forms: read-only rows when the details are locked, otherwise two
// editable fields. Returning early means the inputs are not even created in the locked case.
QWidget* OnboardingScreen::shopSection() {
  if (state_->shopDetailsLocked()) {
    return sectionCard(QStringLiteral("3"), QStringLiteral("badge"), QStringLiteral("Shop details confirmed"),
                       QStringLiteral("These details come from your Storvella account."),
                       lockedShopDetails());
  }
  const bool saving = state_->saving();
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  SVInputOptions business;
  business.text = state_->businessName();
  business.label = svT(this, QStringLiteral("Business name"));
  business.hint = svT(this, QStringLiteral("e.g. Kesari Traders"));
  business.prefixIcon = QStringLiteral("store");
  business.onChanged = [this](const QString& text) { state_->setBusinessName(text); };
  auto* businessField = new SVInput(business);
  businessField->setObjectName(QStringLiteral("businessNameField"));
  businessField->setEnabled(!saving);
  SVInputOptions owner;
  owner.text = state_->ownerName();
  owner.label = svT(this, QStringLiteral("Owner name"));
  owner.hint = svT(this, QStringLiteral("e.g. Jatin Kesari"));
  owner.prefixIcon = QStringLiteral("person");
  owner.onChanged = [this](const QString& text) { state_->setOwnerName(text); };
  auto* ownerField = new SVInput(owner);
  ownerField->setObjectName(QStringLiteral("ownerNameField"));
  ownerField->setEnabled(!saving);
  QLineEdit* ownerEdit = ownerField->lineEdit();
  // Enter in the first field moves on to the second. With the owner's line edit as context object,
  // Qt drops the connection when that widget is destroyed, so the captured pointer is not used
  // after that.
  connect(businessField->lineEdit(), &QLineEdit::returnPressed, ownerEdit,
          [ownerEdit] { ownerEdit->setFocus(); });
  layout->addWidget(fieldWithMessage(businessField, state_->fieldErrors().businessName));
  layout->addWidget(fieldWithMessage(ownerField, state_->fieldErrors().ownerName));
  return sectionCard(QStringLiteral("3"), QStringLiteral("badge"), QStringLiteral("Shop details"),
                     QStringLiteral("These names appear on receipts, reports, and backup records."), content);
}

// Requires the state to hold an initial profile, as it is dereferenced at once. shopSection()
// calls this only for locked details.
QWidget* OnboardingScreen::lockedShopDetails() {
  const OnboardingProfile& profile = *state_->initialProfile();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("lockedShopDetails"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // The label is translated for display but added untranslated to the object name, so that name,
  // such as "lockedPhone", is the same in every language.
  const auto addRow = [&](const QString& icon, const QString& label, const QString& value) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(MaterialIcon::label(icon, 20, PosColors::color(PosColors::icon)), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(svT(this, label), 12, QFont::Normal, PosColors::mutedText));
    QLabel* shown = textLabel(value, 14, QFont::Bold, PosColors::text);
    shown->setObjectName(QStringLiteral("locked") + label);
    texts->addWidget(shown);
    row->addLayout(texts, 1);
    layout->addLayout(row);
  };
  addRow(QStringLiteral("store"), QStringLiteral("Business"), profile.businessName);
  addRow(QStringLiteral("person"), QStringLiteral("Owner"), profile.ownerName);
  // Phone and email are optional: a missing value and one of spaces only both end up empty after
  // trimming, and the row is left out. Business and owner above are shown in any case.
  const QString phone = profile.phone.value_or(QString()).trimmed();
  if (!phone.isEmpty()) addRow(QStringLiteral("phone"), QStringLiteral("Phone"), phone);
  const QString email = profile.email.value_or(QString()).trimmed();
  if (!email.isEmpty()) addRow(QStringLiteral("mail"), QStringLiteral("Email"), email);
  return box;
}

QWidget* OnboardingScreen::errorNotice(const QString& message) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("onboardingError"));
  box->setAttribute(Qt::WA_StyledBackground);
  // The alpha values count to 255: the fill is about 8 % opaque and the border about 24 %.
  box->setStyleSheet(
      QStringLiteral("#onboardingError { background: rgba(239,68,68,20); "
                     "border: 1px solid rgba(239,68,68,61); border-radius: 8px; }"));
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(8);
  layout->addWidget(MaterialIcon::label(QStringLiteral("error"), 18, PosColors::color(PosColors::error)), 0,
                    Qt::AlignTop);
  QLabel* text = textLabel(svT(this, message), 12, QFont::DemiBold, PosColors::error);
  text->setObjectName(QStringLiteral("onboardingErrorText"));
  layout->addWidget(text, 1);
  return box;
}

// Relies on the narrow flag that rebuild() has just set, and so cannot be called before it. Using
// the stored flag instead of measuring again keeps the footer in step with what resizeEvent()
// checks.
QWidget* OnboardingScreen::footer() {
  const bool saving = state_->saving();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("onboardingFooter"));
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral(
      "#onboardingFooter { background: white; border: 1px solid #E5E7EB; border-radius: 8px; }"));
  QLabel* note = textLabel(svT(this, QStringLiteral("Choose the counter type once. Your Storvella account is "
                                                    "already linked for secure backup.")),
                           12, QFont::Normal, PosColors::mutedText);
  SVButtonOptions options;
  options.icon = QStringLiteral("arrow_forward");
  options.loading = saving;
  options.fullWidth = *builtFooterNarrow_;
  // Caption and loading mark follow the saving flag as it was when the footer was built. A click
  // starts state_->complete() and lets the returned task go at once; a QCoro coroutine runs on to
  // its end without it.
  auto* start = new SVButton(
      saving ? svT(this, QStringLiteral("Setting up counter..."))
             : svT(this, QStringLiteral("Start using Storvella")),
      [this] { QCoro::Task<> running = state_->complete(); }, options);
  start->setObjectName(QStringLiteral("startButton"));
  start->setMinimumHeight(44);
  // The same note and button are either stacked, with the button across the full width, or set
  // side by side, where the note's stretch factor gives it the spare width.
  if (*builtFooterNarrow_) {
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(note);
    layout->addWidget(start);
  } else {
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(note, 1);
    layout->addWidget(start);
  }
  return box;
}
