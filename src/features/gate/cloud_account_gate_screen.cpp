/*
 * Walks the owner through signing in, registering or recovering a device, showing one page for the
 * current step of the state object. The screen keeps no form values of its own: inputs write into
 * the state's fields, buttons start the state's coroutines, and the state's changed signal comes
 * back to the screen. That signal leads either to a full rebuild, when the step or the narrow/wide
 * layout differs from what was built, or to a light refresh of texts, enabled flags, error and
 * countdown. Building a page registers its inputs and buttons in lists, and the refresh works
 * through those lists, so a control left out of them does not follow the state.
 */
#include "features/gate/cloud_account_gate_screen.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/progress_ring.h"
#include "app/kit/storvella_responsive.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"

namespace {

// The same green is written out again as #16A34A in the brand headline and as RGB bytes in the
// brand background, so a change of shade has to be made in all three places.
constexpr QRgb kBrandGreen = 0xFF16A34A;
constexpr QRgb kWhatsAppGreen = 0xFF25D366;

// Starts from the widget's own font, so the family is kept and just the size and weight change.
// The size is in pixels, to fit the pixel-based margins and fixed sizes around it.
QFont pixelFont(const QWidget* widget, int pixels, QFont::Weight weight) {
  QFont font = widget->font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// Word wrap is on by default here. Callers that put a label in a row between stretches turn it off
// again, because a wrapping label settles for less than the width of its one line and would break
// into several. The colour passes through name(), which gives #rrggbb, so an alpha value in it is
// lost.
QLabel* textLabel(const QString& text, int pixels, QFont::Weight weight, QRgb color,
                  QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setFont(pixelFont(label, pixels, weight));
  label->setStyleSheet(
      QStringLiteral("color: %1; background: transparent;").arg(PosColors::color(color).name()));
  label->setWordWrap(true);
  return label;
}

// The small green WhatsApp badge: a circle with a white phone glyph.
QLabel* whatsAppBadge(int size) {
  auto* badge = new QLabel;
  badge->setObjectName(QStringLiteral("whatsAppBadge"));
  // The pixmap holds twice the pixels in each direction and is marked with a ratio of 2, so
  // painting still uses logical units while the badge stays sharp on dense displays. For size 16
  // that is a 32 by 32 pixmap, painted as 16 by 16, with a glyph of 16 * 2 / 3 = 10 in integer
  // arithmetic.
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(PosColors::color(kWhatsAppGreen));
  painter.drawEllipse(QRectF(0, 0, size, size));
  MaterialIcon::paint(painter, QRectF(0, 0, size, size), QStringLiteral("phone"), size * 2 / 3, Qt::white);
  // Painting ends before the label receives the pixmap, because a QPixmap should not be copied
  // while a painter is still active on it.
  painter.end();
  badge->setPixmap(pixmap);
  badge->setFixedSize(size, size);
  return badge;
}

// Decoration of the brand panel: a pale green field with two faint circles and a
// small pattern of dots near the lower left corner.
class BrandBackground final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0xF0, 0xFD, 0xF4));
    painter.setPen(Qt::NoPen);
    // Alpha 18 of 255 is about 7 %, and both circle centres lie near a corner, so parts of the
    // circles run out of the panel. The centres scale with the panel while the radii stay at 180
    // and 140.
    painter.setBrush(QColor(0x16, 0xA3, 0x4A, 18));
    painter.drawEllipse(QPointF(width() * 0.9, height() * 0.08), 180, 180);
    painter.drawEllipse(QPointF(width() * 0.05, height() * 0.95), 140, 140);
    // 16 dots of 5 px with 10 px gaps, in an 80 px square at 15 % opacity.
    painter.setOpacity(0.15);
    painter.setBrush(QColor(0x0F, 0x17, 0x2A));
    // The origin is measured from the bottom edge: 32 px of margin plus the 80 px square. With a
    // height of 600 the first row starts at y = 488. Columns start 0, 15, 30 and 45 px from the
    // origin, 5 px of dot and 10 px of gap each, so the pattern itself is 50 px wide.
    const QPointF origin(32, height() - 32 - 80);
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        painter.drawEllipse(QRectF(origin.x() + column * 15, origin.y() + row * 15, 5, 5));
      }
    }
  }
};

QWidget* featureBadge(const QString& icon, QRgb tint, const QString& titleText, const QString& caption) {
  auto* badge = new QWidget;
  auto* layout = new QVBoxLayout(badge);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto* square = new QLabel;
  square->setFixedSize(48, 48);
  square->setAlignment(Qt::AlignCenter);
  // The square's background is the icon's tint at alpha 36 of 255, about 14 %, so one colour
  // argument gives both the pale field and the strong glyph on it.
  QColor light = PosColors::color(tint);
  light.setAlpha(36);
  square->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 12px;")
                            .arg(light.red())
                            .arg(light.green())
                            .arg(light.blue())
                            .arg(light.alpha()));
  square->setFont(MaterialIcon::font(24));
  square->setText(MaterialIcon::glyph(icon));
  // setStyleSheet replaces the whole sheet, so the glyph colour is appended to the text already
  // set. Setting the colour alone would drop the background and the rounded corners.
  square->setStyleSheet(square->styleSheet() +
                        QStringLiteral("color: %1;").arg(PosColors::color(tint).name()));
  layout->addWidget(square, 0, Qt::AlignHCenter);
  auto* heading = textLabel(titleText, 14, QFont::Bold, PosColors::heading);
  heading->setAlignment(Qt::AlignCenter);
  layout->addWidget(heading);
  auto* text = textLabel(caption, 12, QFont::Normal, PosColors::mutedText);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
  return badge;
}

// The success step's turning ring.
class Spinner final : public QWidget {
 public:
  // The timer is a child of the widget and ends with it, so leaving the step stops the animation
  // once the page is deleted. Each tick of 80 ms turns the ring by 30 degrees, which makes a full
  // turn in 12 ticks, or 960 ms.
  Spinner() {
    setFixedSize(36, 36);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
      angle_ = (angle_ + 30) % 360;
      update();
    });
    timer->start(80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring is drawn 4 px inside the 36 px widget, leaving a 28 px box, so a 3 px stroke is not
    // cut off at the edges.
    ProgressRing::paint(painter, QRectF(rect()).adjusted(4, 4, -4, -4), PosColors::color(PosColors::primary),
                        angle_, 3);
  }

 private:
  int angle_ = 0;
};

// A radius of half the size turns the square label into a circle, and the glyph takes the same
// half: size 64 gives a 32 px radius and a 32 px glyph, size 44 gives 22 for both.
QWidget* logoBadge(int size) {
  auto* circle = new QLabel;
  circle->setObjectName(QStringLiteral("gateLogo"));
  circle->setFixedSize(size, size);
  circle->setAlignment(Qt::AlignCenter);
  circle->setFont(MaterialIcon::font(size / 2));
  circle->setText(MaterialIcon::glyph(QStringLiteral("receipt_long")));
  circle->setStyleSheet(
      QStringLiteral("background: #2563EB; color: white; border-radius: %1px;").arg(size / 2));
  return circle;
}

}  // namespace

// The order in the body matters. The layout has to exist and narrow_ has to be set before
// rebuild(), which adds its page to layout() and picks the arrangement from narrow_. The width
// read here is the one before the window has been laid out, so it is a first value that
// resizeEvent corrects.
CloudAccountGateScreen::CloudAccountGateScreen(OfflineRepository& repository, CloudSyncGateway& cloudClient,
                                               DeviceIdentityService& deviceIdentity,
                                               std::optional<OnboardingProfile> profile,
                                               std::function<void(CloudAuthResult)> onAuthenticated,
                                               TimerScheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      state_(new CloudAccountGateState(repository, cloudClient, deviceIdentity, std::move(profile),
                                       std::move(onAuthenticated), scheduler, this)) {
  setObjectName(QStringLiteral("cloudAccountGate"));
  // A QWidget subclass does not paint a style sheet background by itself; this attribute makes it
  // do so.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#cloudAccountGate { background: #F8FAFC; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  narrow_ = StorvellaResponsive::isMobileWidth(width());
  connect(state_, &CloudAccountGateState::changed, this, &CloudAccountGateScreen::stateChanged);
  rebuild();
}

void CloudAccountGateScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = StorvellaResponsive::isMobileWidth(width());
  // Only crossing the mobile width rebuilds the page. Other size changes are left to the layouts,
  // so dragging the window edge does not recreate the inputs on each event. Typed text survives a
  // rebuild because it lives in the state's fields.
  if (narrow == narrow_) return;
  narrow_ = narrow;
  rebuild();
}

// Escape is the desktop's back request: it never leaves the gate.
void CloudAccountGateScreen::keyPressEvent(QKeyEvent* event) {
  // Returning without calling the base class leaves the event accepted, so it does not travel on
  // to the parent widget. Which step follows, if any, is up to the state.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    state_->goBackToMobile();
    return;
  }
  QWidget::keyPressEvent(event);
}

// A QCoro task starts running when its function is called, so the work has already begun when it
// arrives here, and destroying the task object does not cancel it. Nothing awaits the result: the
// screen learns of progress through the state's changed signal, not through this call.
void CloudAccountGateScreen::run(QCoro::Task<> task) {
  // The state's actions catch their own failures; the task runs on by itself.
  QCoro::Task<> running = std::move(task);
}

void CloudAccountGateScreen::stateChanged() {
  // The comparison is with what was last built, not with the previous signal, so several signals
  // within one step cost no rebuild. Keeping the page on those signals also keeps the cursor
  // position and the focus.
  if (builtStep_ != state_->step() || builtNarrow_ != narrow_) {
    rebuild();
  } else {
    refresh();
  }
}

void CloudAccountGateScreen::rebuild() {
  // The lists point at the widgets of the old page, so they are emptied before the new builders
  // append to them. Without this, refresh() would go on treating the old inputs as part of the
  // form, and the first entry, which gets the cursor, would be an old one.
  fields_.clear();
  busyDisabled_.clear();
  mainButtons_.clear();
  // Later: a button of the old step may be the one whose click asked for this.
  if (content_) {
    // The old page stays in the layout until the event loop deletes it. Hidden, it takes no room
    // there, so the two pages never share the space.
    content_->hide();
    content_->deleteLater();
  }
  builtStep_ = state_->step();
  builtNarrow_ = narrow_;

  auto* content = new QWidget(this);
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* scroll = new QScrollArea(content);
  scroll->setObjectName(QStringLiteral("gateScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, #gateScrollBody { background: transparent; }"));
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("gateScrollBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(12);
  // This stretch and the one after the card share the spare height equally and centre the content
  // vertically. When the window is too low they shrink to nothing and the scroll area takes over.
  column->addStretch();
  if (narrow_) {
    column->addWidget(logoBadge(64), 0, Qt::AlignHCenter);
    auto* name = textLabel(QStringLiteral("Storvella"), 28, QFont::Bold, PosColors::heading);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
  } else {
    // The brand panel exists in the wide layout only, and its factor of 5 stands against 6 for the
    // form: of 1100 px they get about 500 and 600, as long as their minimum sizes allow it.
    row->addWidget(buildBrandPanel(), 5);
  }
  QWidget* card = buildFormCard();
  card->setMaximumWidth(440);
  // The card takes the width up to its maximum and stays centred.
  auto* centred = new QHBoxLayout;
  // With 568 px to fill, a share of 100 in 102 would be about 556 px, so the card stops at its
  // maximum of 440 and the two stretches take 64 px each. With 400 px the card gets nearly the
  // whole width.
  centred->addStretch(1);
  centred->addWidget(card, 100);
  centred->addStretch(1);
  column->addLayout(centred);
  column->addStretch();
  scroll->setWidget(body);
  row->addWidget(scroll, 6);
  layout()->addWidget(content);
  content_ = content;
  // Each step opens with the cursor in its first field, so the owner types at once
  // (the old step's focused field went with its page).
  focusWhenIdle_ = fields_.isEmpty() ? nullptr : fields_.first().input->lineEdit();
  // The builders leave the error line, the resend words and the enabled flags unset; this call
  // fills them in from the state. It also gives the first field the cursor, at once when no
  // request is running and otherwise when the request ends.
  refresh();
}

QWidget* CloudAccountGateScreen::buildBrandPanel() {
  auto* panel = new BrandBackground;
  panel->setObjectName(QStringLiteral("brandPanel"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(40, 32, 40, 32);
  layout->setSpacing(16);
  layout->addStretch();
  auto* brand = new QHBoxLayout;
  brand->addStretch();
  brand->addWidget(logoBadge(44));
  brand->addWidget(textLabel(QStringLiteral("Storvella"), 24, QFont::Bold, PosColors::heading));
  brand->addStretch();
  layout->addLayout(brand);
  // The style sheet below sets the dark colour for the whole headline and the span overrides it
  // for its own words, which is why the label has to be in rich text format.
  auto* headline =
      new QLabel(QStringLiteral("Business OS<br>for <span style=\"color:#16A34A\">Indian SMEs</span>"));
  headline->setObjectName(QStringLiteral("brandHeadline"));
  headline->setTextFormat(Qt::RichText);
  headline->setFont(pixelFont(headline, 34, QFont::ExtraBold));
  headline->setStyleSheet(QStringLiteral("color: #0F172A; background: transparent;"));
  headline->setAlignment(Qt::AlignCenter);
  layout->addWidget(headline);
  auto* line =
      textLabel(QStringLiteral(
                    "Manage your invoicing, inventory, expenses\nand reports. All in one powerful platform."),
                14, QFont::Normal, 0xFF475569);
  line->setAlignment(Qt::AlignCenter);
  layout->addWidget(line);
  auto* badges = new QHBoxLayout;
  badges->setSpacing(16);
  badges->addWidget(featureBadge(QStringLiteral("verified"), PosColors::primary, QStringLiteral("Secure"),
                                 QStringLiteral("Your data is safe\nwith us")));
  badges->addWidget(featureBadge(QStringLiteral("bolt"), kBrandGreen, QStringLiteral("Fast"),
                                 QStringLiteral("Built for speed\nand performance")));
  badges->addWidget(featureBadge(QStringLiteral("cloud"), 0xFF7C3AED, QStringLiteral("Reliable"),
                                 QStringLiteral("Access your business\nanytime, anywhere")));
  layout->addSpacing(8);
  layout->addLayout(badges);
  layout->addStretch();
  return panel;
}

QWidget* CloudAccountGateScreen::buildFormCard() {
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("gateFormCard"));
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(
      QStringLiteral("#gateFormCard { background: white; border: 1px solid #E5E7EB; border-radius: 16px; }"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(24, 24, 24, 20);
  layout->setSpacing(16);
  // Only this part differs between steps; the footer below it is the same on each. The step
  // builder registers its controls as it runs, so it must be called once per rebuild.
  layout->addWidget(buildCurrentStep());
  auto* footer = new QHBoxLayout;
  footer->addStretch();
  footer->addWidget(
      MaterialIcon::label(QStringLiteral("shield"), 14, PosColors::color(PosColors::mutedText)));
  QLabel* secured =
      textLabel(QStringLiteral("Secured with 256-bit encryption"), 12, QFont::Normal, PosColors::mutedText);
  secured->setWordWrap(false);
  footer->addWidget(secured);
  footer->addStretch();
  layout->addLayout(footer);
  return card;
}

// The mobile step leaves the switch and shares the final return, so a value outside the listed
// cases also ends on the mobile page instead of leaving the card without content.
QWidget* CloudAccountGateScreen::buildCurrentStep() {
  switch (state_->step()) {
    case AuthGateStep::otp: return otpStep();
    case AuthGateStep::email: return emailStep();
    case AuthGateStep::createAccount: return createAccountStep();
    case AuthGateStep::deviceRecovery: return deviceRecoveryStep();
    case AuthGateStep::recoveryOtp: return recoveryOtpStep();
    case AuthGateStep::recoverySuccess: return recoverySuccessStep();
    case AuthGateStep::mobile: break;
  }
  return mobileStep();
}

QLabel* CloudAccountGateScreen::title(const QString& text) {
  auto* label = textLabel(text, 24, QFont::Bold, PosColors::heading);
  label->setObjectName(QStringLiteral("gateTitle"));
  return label;
}

QLabel* CloudAccountGateScreen::subtitle(const QString& text) {
  auto* label = textLabel(text, 14, QFont::Normal, PosColors::mutedText);
  label->setObjectName(QStringLiteral("gateSubtitle"));
  return label;
}

QWidget* CloudAccountGateScreen::screenHeader(const QString& icon, const QString& titleText,
                                              const QString& subtitleText) {
  auto* header = new QWidget;
  auto* layout = new QVBoxLayout(header);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  QLabel* heading = title(titleText);
  QLabel* text = subtitle(subtitleText);
  // The icon and the centring belong to the narrow layout; in the wide one the icon argument goes
  // unused and the texts keep their default alignment. The choice is made while building, which is
  // one reason why crossing the width limit needs a rebuild and not just a refresh.
  if (narrow_) {
    QLabel* symbol = MaterialIcon::label(icon, 48, PosColors::color(PosColors::primary));
    symbol->setObjectName(QStringLiteral("gateHeaderIcon"));
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    heading->setAlignment(Qt::AlignCenter);
    text->setAlignment(Qt::AlignCenter);
  }
  layout->addWidget(heading);
  layout->addWidget(text);
  return header;
}

// Binds one text field of the state to an input through a pointer to member: the current value
// fills the input, typing writes back, and refresh() uses the same pointer to carry changes made
// by the state into the input. The page must already have a layout, because the caption and the
// input are added to it here; callers must not add the returned input again. Call order sets both
// the order on the page and which field gets the first focus.
SVInput* CloudAccountGateScreen::gateTextField(const QString& objectName, const QString& label,
                                               QString AuthGateFields::*field, bool obscured,
                                               std::function<void()> onSubmit, QWidget* page,
                                               const QString& icon) {
  auto* caption = textLabel(label, 13, QFont::DemiBold, 0xFF334155);
  SVInputOptions options;
  options.text = state_->fields().*field;
  // The hint comes from the label: "Business Name" becomes "Enter business name".
  options.hint = QStringLiteral("Enter ") + label.toLower();
  options.prefixIcon = icon;
  options.echoMode = obscured ? QLineEdit::Password : QLineEdit::Normal;
  options.onChanged = [this, field](const QString& text) { state_->editFields().*field = text; };
  // An empty onSubmit is allowed and makes Enter do nothing here. Fields in the middle of a form
  // use that and get their move to the next field from a separate connection.
  options.onSubmitted = [onSubmit = std::move(onSubmit)](const QString&) {
    if (onSubmit) onSubmit();
  };
  auto* input = new SVInput(options);
  input->setObjectName(objectName);
  page->layout()->addWidget(caption);
  page->layout()->addWidget(input);
  fields_.append({input, field});
  busyDisabled_.append(input);
  return input;
}

// Unlike a text field, the button is returned without being placed, so the caller adds it to the
// page. Its label is stored along with it because refresh() replaces the label during a request
// and needs the original to put back. It is not in busyDisabled_; refresh() switches it to its
// loading look instead.
SVButton* CloudAccountGateScreen::mainButton(const QString& objectName, const QString& label,
                                             std::function<void()> action, const QString& icon,
                                             bool pleaseWait) {
  SVButtonOptions options;
  options.fullWidth = true;
  options.icon = icon;
  auto* button = new SVButton(label, std::move(action), options);
  button->setObjectName(objectName);
  button->setMinimumHeight(48);
  mainButtons_.append({button, label, pleaseWait});
  return button;
}

SVButton* CloudAccountGateScreen::outlinedButton(const QString& objectName, const QString& label,
                                                 const QString& icon, std::function<void()> action) {
  SVButtonOptions options;
  options.variant = SVButtonVariant::secondary;
  options.fullWidth = true;
  options.icon = icon;
  auto* button = new SVButton(label, std::move(action), options);
  button->setObjectName(objectName);
  // Joining this list is what makes refresh() disable the button during a request, so the step
  // cannot be switched from here while one is running.
  busyDisabled_.append(button);
  return button;
}

// The action is called without a check, so it must not be empty: calling an empty std::function
// throws. Pass a lambda that does nothing for a link without an effect. With disabledWhileBusy
// false the link stays clickable during a request.
QPushButton* CloudAccountGateScreen::linkButton(const QString& objectName, const QString& label,
                                                std::function<void()> action, bool disabledWhileBusy) {
  auto* link = new QPushButton(label);
  link->setObjectName(objectName);
  link->setFlat(true);
  link->setCursor(Qt::PointingHandCursor);
  link->setStyleSheet(
      QStringLiteral("QPushButton { color: #2563EB; font-weight: 600; border: none; "
                     "background: transparent; padding: 2px; } "
                     "QPushButton:disabled { color: #94A3B8; }"));
  connect(link, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
  if (disabledWhileBusy) busyDisabled_.append(link);
  return link;
}

QWidget* CloudAccountGateScreen::promptWithLink(const QString& prompt, QPushButton* link) {
  auto* line = new QWidget;
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addStretch();
  layout->addWidget(textLabel(prompt, 13, QFont::Normal, PosColors::mutedText));
  layout->addWidget(link);
  layout->addStretch();
  return line;
}

QWidget* CloudAccountGateScreen::divider() {
  auto* line = new QWidget;
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 4, 0, 4);
  // A layout needs a separate widget for each side, so the lambda makes a new line per call. Equal
  // stretch on both keeps the words in the middle.
  const auto rule = [] {
    auto* frame = new QFrame;
    frame->setFixedHeight(1);
    frame->setStyleSheet(QStringLiteral("background: #E5E7EB;"));
    return frame;
  };
  layout->addWidget(rule(), 1);
  auto* text = textLabel(QStringLiteral("or continue with"), 12, QFont::Normal, PosColors::mutedText);
  text->setWordWrap(false);
  layout->addWidget(text);
  layout->addWidget(rule(), 1);
  return line;
}

// Keeps the label in error_, so a page can have one error line at most; a second call would leave
// the first label without updates. The label starts empty, and the refresh that closes a rebuild
// hides it when there is no error.
QLabel* CloudAccountGateScreen::errorLine() {
  auto* label = textLabel(QString(), 13, QFont::DemiBold, PosColors::error);
  label->setObjectName(QStringLiteral("gateError"));
  error_ = label;
  return label;
}

// The badge has to stand between words, which a button's own text and single icon cannot do, so
// the button carries a row of labels instead. Clicks on those labels still reach the button
// because a plain QLabel ignores mouse presses and Qt passes them to its parent. Both resend_ and
// resendText_ are set here together, and refresh() relies on that when it tests just the first.
QWidget* CloudAccountGateScreen::resendButton(std::function<void()> action) {
  auto* row = new QWidget;
  auto* outer = new QHBoxLayout(row);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addStretch();
  auto* button = new QPushButton;
  button->setObjectName(QStringLiteral("resendButton"));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  auto* inner = new QHBoxLayout(button);
  inner->setContentsMargins(4, 2, 4, 2);
  inner->setSpacing(4);
  inner->addWidget(MaterialIcon::label(QStringLiteral("refresh"), 16, PosColors::color(PosColors::primary)));
  QLabel* resendOn = textLabel(QStringLiteral("Resend on"), 13, QFont::DemiBold, PosColors::primary);
  resendOn->setWordWrap(false);
  inner->addWidget(resendOn);
  inner->addWidget(whatsAppBadge(16));
  auto* words = textLabel(QString(), 13, QFont::DemiBold, PosColors::primary);
  words->setWordWrap(false);
  words->setObjectName(QStringLiteral("resendLabel"));
  inner->addWidget(words);
  // QPushButton works out its size from its own text and icon, both empty here, and not from a
  // layout placed inside it. Without this minimum the row of labels would be squeezed.
  button->setMinimumSize(inner->sizeHint());
  connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
  outer->addWidget(button);
  resend_ = button;
  resendText_ = words;
  return row;
}

namespace {

// Callers reach this layout through page->layout(), whose type is the general QLayout. Its
// addWidget takes no alignment, so the steps add a widget first and call setAlignment on it
// afterwards.
QWidget* newPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  return page;
}

}  // namespace

// Enter in the field and the Login button start the same action. The two ways out, email and
// registration, only ask the state for another step; the page changes when the state's signal
// arrives with that step.
QWidget* CloudAccountGateScreen::mobileStep() {
  QWidget* page = newPage();
  auto* layout = page->layout();
  layout->addWidget(title(QStringLiteral("Welcome Back!")));
  layout->addWidget(subtitle(QStringLiteral("Login to your Storvella account")));
  SVInput* identifier = gateTextField(
      QStringLiteral("identifierField"), QStringLiteral("Email or Mobile Number"),
      &AuthGateFields::identifier, false, [this] { run(state_->sendOtp()); }, page, QStringLiteral("mail"));
  identifier->lineEdit()->setPlaceholderText(QStringLiteral("Enter email or mobile number"));
  identifier->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  layout->addWidget(errorLine());
  layout->addWidget(
      mainButton(QStringLiteral("loginButton"), QStringLiteral("Login"), [this] { run(state_->sendOtp()); }));
  layout->addWidget(divider());
  layout->addWidget(outlinedButton(QStringLiteral("continueWithEmail"), QStringLiteral("Continue with Email"),
                                   QStringLiteral("mail"), [this] { state_->setStep(AuthGateStep::email); }));
  layout->addWidget(
      promptWithLink(QStringLiteral("Don't have an account?"),
                     linkButton(QStringLiteral("createAccountLink"), QStringLiteral("Create Account"),
                                [this] { state_->setStep(AuthGateStep::createAccount); })));
  return page;
}

QWidget* CloudAccountGateScreen::otpStep() {
  QWidget* page = newPage();
  auto* layout = page->layout();
  layout->addWidget(title(QStringLiteral("Verify OTP")));
  // The sentence is split over two labels with the badge between them. The last part takes the
  // spare width, so a long number wraps inside it and does not push the badge away.
  auto* status = new QWidget;
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(0, 0, 0, 0);
  statusRow->setSpacing(4);
  statusRow->addWidget(textLabel(QStringLiteral("OTP sent on"), 14, QFont::Normal, PosColors::mutedText));
  statusRow->addWidget(whatsAppBadge(18));
  auto* to = textLabel(QStringLiteral("WhatsApp to ") +
                           state_->maskedLoginMobile().value_or(QStringLiteral("your mobile number")),
                       14, QFont::Normal, PosColors::mutedText);
  to->setObjectName(QStringLiteral("otpStatus"));
  statusRow->addWidget(to, 1);
  layout->addWidget(status);
  layout->addWidget(textLabel(QStringLiteral("OTP Code"), 13, QFont::DemiBold, 0xFF334155));
  // This input is put together by hand because it needs a length limit and centred large digits,
  // which gateTextField does not offer. It therefore has to enter itself in fields_ and
  // busyDisabled_ below; without the first it would miss the opening focus and texts set by the
  // state, without the second it would stay editable during a request.
  SVInputOptions options;
  options.text = state_->fields().otp;
  options.hint = QStringLiteral("000000");
  options.maxLength = 6;
  options.onChanged = [this](const QString& text) { state_->editFields().otp = text; };
  options.onSubmitted = [this](const QString&) { run(state_->verifyOtp()); };
  auto* code = new SVInput(options);
  code->setObjectName(QStringLiteral("otpField"));
  code->lineEdit()->setAlignment(Qt::AlignCenter);
  code->lineEdit()->setFont(pixelFont(code, 22, QFont::Bold));
  code->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  fields_.append({code, &AuthGateFields::otp});
  busyDisabled_.append(code);
  layout->addWidget(code);
  layout->addWidget(resendButton([this] {
    // The button's enabled flag is as old as the last refresh, so availability is asked again at
    // the moment of the click. A resend is simply the first sending started once more.
    if (state_->resendAvailable()) run(state_->sendOtp());
  }));
  layout->addWidget(errorLine());
  layout->addWidget(mainButton(QStringLiteral("verifyButton"), QStringLiteral("Verify"),
                               [this] { run(state_->verifyOtp()); }));
  auto* change = linkButton(QStringLiteral("changeNumberButton"), QStringLiteral("Change Number"),
                            [this] { state_->changeNumber(); });
  layout->addWidget(change);
  layout->setAlignment(change, Qt::AlignHCenter);
  return page;
}

QWidget* CloudAccountGateScreen::emailStep() {
  QWidget* page = newPage();
  auto* layout = page->layout();
  layout->addWidget(title(QStringLiteral("Welcome Back!")));
  layout->addWidget(subtitle(QStringLiteral("Login with your email and password")));
  SVInput* email = gateTextField(QStringLiteral("emailField"), QStringLiteral("Email"),
                                 &AuthGateFields::email, false, {}, page, QStringLiteral("mail"));
  SVInput* password = gateTextField(
      QStringLiteral("passwordField"), QStringLiteral("Password"), &AuthGateFields::password, true,
      [this] { run(state_->authenticateFromEmail()); }, page, QStringLiteral("lock"));
  // The password's line edit is the context object of the connection, so the connection ends when
  // that input is deleted. Enter thus moves from email to password, and from password it submits.
  connect(email->lineEdit(), &QLineEdit::returnPressed, password->lineEdit(),
          [password] { password->lineEdit()->setFocus(); });
  auto* forgot = linkButton(QStringLiteral("forgotPasswordLink"), QStringLiteral("Forgot Password?"), [] {});
  layout->addWidget(forgot);
  layout->setAlignment(forgot, Qt::AlignRight);
  layout->addWidget(errorLine());
  layout->addWidget(mainButton(QStringLiteral("emailLoginButton"), QStringLiteral("Login"),
                               [this] { run(state_->authenticateFromEmail()); }));
  layout->addWidget(divider());
  layout->addWidget(outlinedButton(QStringLiteral("continueWithMobile"),
                                   QStringLiteral("Continue with Mobile OTP"), QStringLiteral("phone"),
                                   [this] { state_->setStep(AuthGateStep::mobile); }));
  layout->addWidget(
      promptWithLink(QStringLiteral("Don't have an account?"),
                     linkButton(QStringLiteral("createAccountLink"), QStringLiteral("Create Account"),
                                [this] { state_->setStep(AuthGateStep::createAccount); })));
  return page;
}

QWidget* CloudAccountGateScreen::createAccountStep() {
  QWidget* page = newPage();
  auto* layout = page->layout();
  layout->addWidget(title(QStringLiteral("Create Account")));
  layout->addWidget(subtitle(QStringLiteral("Create the owner account first. Business setup opens next.")));
  struct FieldLine {
    const char* name;
    const char* label;
    QString AuthGateFields::*field;
    const char* icon;
    bool obscured;
  };
  // The fields are split into two tables because the business type, which is not a text field,
  // stands between State and Email. The order of the entries is the order on the page and also the
  // order in which Enter moves.
  const FieldLine before[] = {
      {"businessNameField", "Business Name", &AuthGateFields::businessName, "storefront", false},
      {"ownerNameField", "Owner Name", &AuthGateFields::ownerName, "person", false},
      {"phoneField", "Phone", &AuthGateFields::phone, "phone", false},
      {"cityField", "City", &AuthGateFields::city, "location_city", false},
      {"stateField", "State", &AuthGateFields::state, "map", false},
  };
  const FieldLine after[] = {
      {"registerEmailField", "Email", &AuthGateFields::registerEmail, "mail", false},
      {"registerPasswordField", "Password", &AuthGateFields::registerPassword, "lock", true},
      {"confirmPasswordField", "Confirm Password", &AuthGateFields::confirmPassword, "lock_reset", true},
  };
  QList<SVInput*> inputs;
  // Only the last field of the form gets a submit action; for the others the function stays empty
  // and Enter just moves on.
  const auto add = [&](const FieldLine& entry, bool last) {
    std::function<void()> submit;
    if (last) submit = [this] { run(state_->registerOwner()); };
    inputs.append(gateTextField(QString::fromLatin1(entry.name), QString::fromLatin1(entry.label),
                                entry.field, entry.obscured, submit, page, QString::fromLatin1(entry.icon)));
  };
  for (const FieldLine& entry : before) add(entry, false);
  layout->addWidget(textLabel(QStringLiteral("Business Type"), 13, QFont::DemiBold, 0xFF334155));
  auto* type = SVSelectInput::create<QString>(
      CloudAccountGateState::kBusinessTypeChoices, state_->businessTypeChoice(),
      QStringLiteral("Select business type"), [](const QString& item) { return item; },
      [this](const QString& item) { state_->setBusinessTypeChoice(item); });
  type->setObjectName(QStringLiteral("businessTypeField"));
  // Typing filters the entries; text that names no entry gives the old choice back.
  QComboBox* combo = type->comboBox();
  // The combo has to be made editable first: completer() and lineEdit() return null on a QComboBox
  // that is not, and the calls below use both results directly.
  combo->setEditable(true);
  // Without this policy, Enter on an unknown text would add it to the list as a new entry.
  combo->setInsertPolicy(QComboBox::NoInsert);
  // An editable combo completes inline from the start of an entry by default. Matching anywhere in
  // the entry needs the popup mode set below, since the typed text may be from the middle of a
  // word.
  combo->completer()->setFilterMode(Qt::MatchContains);
  combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
  // editingFinished comes with Enter and also when the field loses focus, so a half-typed text
  // does not stay behind when the user moves on. Setting the index rewrites the shown text even if
  // the index is already the current one. A choice that is not in the list gives -1, which leaves
  // the combo without a selection.
  connect(combo->lineEdit(), &QLineEdit::editingFinished, combo, [this, combo] {
    if (combo->lineEdit()->text() != state_->businessTypeChoice()) {
      combo->setCurrentIndex(static_cast<int>(
          CloudAccountGateState::kBusinessTypeChoices.indexOf(state_->businessTypeChoice())));
    }
  });
  busyDisabled_.append(type);
  layout->addWidget(type);
  // The second table has three entries, so i = 2 gives 3 == 3 and marks Confirm Password as last.
  for (std::size_t i = 0; i < std::size(after); ++i) add(after[i], i + 1 == std::size(after));
  // Enter moves on to the next field.
  for (qsizetype i = 0; i + 1 < inputs.size(); ++i) {
    QLineEdit* next = inputs[i + 1]->lineEdit();
    connect(inputs[i]->lineEdit(), &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
  }
  layout->addWidget(errorLine());
  layout->addWidget(mainButton(QStringLiteral("registerButton"), QStringLiteral("Create Account"),
                               [this] { run(state_->registerOwner()); }));
  layout->addWidget(divider());
  layout->addWidget(outlinedButton(QStringLiteral("useMobileOtp"), QStringLiteral("Use Mobile OTP"),
                                   QStringLiteral("phone"),
                                   [this] { state_->setStep(AuthGateStep::mobile); }));
  layout->addWidget(promptWithLink(QStringLiteral("Already have an account?"),
                                   linkButton(QStringLiteral("signInLink"), QStringLiteral("Sign In"),
                                              [this] { state_->setStep(AuthGateStep::mobile); })));
  return page;
}

// This page has no input, so a rebuild to it clears the remembered focus and leaves no field
// waiting for the cursor. Its main button asks for the "Please wait..." text, as does the one on
// the recovery code page.
QWidget* CloudAccountGateScreen::deviceRecoveryStep() {
  QWidget* page = newPage();
  auto* layout = page->layout();
  layout->addWidget(
      screenHeader(QStringLiteral("phonelink_lock"), QStringLiteral("Device Verification Required"),
                   QStringLiteral("This device appears to be new or has been reset.\n\nTo protect "
                                  "your business data, please verify ownership before continuing.")));
  layout->addWidget(mainButton(
      QStringLiteral("verifyOwnershipButton"), QStringLiteral("Verify Ownership"),
      [this] { run(state_->startDeviceRecovery()); }, QStringLiteral("verified_user"), true));
  layout->addWidget(outlinedButton(QStringLiteral("contactSupportButton"), QStringLiteral("Contact Support"),
                                   QStringLiteral("support_agent"), [this] { state_->contactSupport(); }));
  layout->addWidget(errorLine());
  return page;
}

QWidget* CloudAccountGateScreen::recoveryOtpStep() {
  QWidget* page = newPage();
  auto* layout = page->layout();
  // The number is optional, and the fallback is chosen to fit the sentence: without one it reads
  // "to owner mobile number."
  layout->addWidget(screenHeader(QStringLiteral("security"), QStringLiteral("Verify Ownership"),
                                 QStringLiteral("OTP sent on WhatsApp to owner mobile ") +
                                     state_->maskedOwnerMobile().value_or(QStringLiteral("number")) +
                                     QStringLiteral(".")));
  SVInputOptions options;
  options.text = state_->fields().otp;
  options.label = QStringLiteral("Owner OTP");
  options.prefixIcon = QStringLiteral("password");
  options.maxLength = 6;
  options.onChanged = [this](const QString& text) { state_->editFields().otp = text; };
  options.onSubmitted = [this](const QString&) { run(state_->completeDeviceRecovery()); };
  auto* code = new SVInput(options);
  code->setObjectName(QStringLiteral("ownerOtpField"));
  code->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  // The login code page binds the same otp field. Whatever the state holds there when this page is
  // built is shown in it, so clearing an old code between the two is a matter for the state.
  fields_.append({code, &AuthGateFields::otp});
  busyDisabled_.append(code);
  layout->addWidget(code);
  layout->addWidget(resendButton([this] {
    if (state_->resendAvailable()) run(state_->startDeviceRecovery());
  }));
  layout->addWidget(errorLine());
  layout->addWidget(mainButton(
      QStringLiteral("recoverDeviceButton"), QStringLiteral("Recover Device"),
      [this] { run(state_->completeDeviceRecovery()); }, QStringLiteral("check_circle"), true));
  // The link is disabled during a request, so the user cannot leave the page while the recovery is
  // still being decided.
  auto* back = linkButton(
      QStringLiteral("recoveryBackLink"), QStringLiteral("Back"),
      [this] { state_->setStep(AuthGateStep::deviceRecovery); }, true);
  // This replaces linkButton's sheet completely, so the disabled colour has to be given again
  // along with the grey of the normal state.
  back->setStyleSheet(
      QStringLiteral("QPushButton { color: #64748B; border: none; background: transparent; } "
                     "QPushButton:disabled { color: #CBD5E1; }"));
  layout->addWidget(back);
  layout->setAlignment(back, Qt::AlignHCenter);
  return page;
}

// The page has no field, button or error line: nothing on it waits for the user, and only the ring
// moves until the screen is left or the state changes step.
QWidget* CloudAccountGateScreen::recoverySuccessStep() {
  QWidget* page = newPage();
  auto* layout = page->layout();
  layout->addWidget(screenHeader(QStringLiteral("verified"), QStringLiteral("Device Verified"),
                                 QStringLiteral("This POS device has been authorized for your business.")));
  auto* ring = new Spinner;
  ring->setObjectName(QStringLiteral("recoverySpinner"));
  layout->addWidget(ring);
  layout->setAlignment(ring, Qt::AlignHCenter);
  return page;
}

// Brings the page up to date without creating widgets, and may run as often as the state changes,
// for example with the resend countdown. The order is fixed by focus handling: note the focused
// field, then disable or enable, then give the focus back.
void CloudAccountGateScreen::refresh() {
  const bool busy = state_->busy();
  for (const BoundField& bound : fields_) {
    const QString& text = state_->fields().*(bound.field);
    // Text that already matches is left alone, since QLineEdit::setText puts the cursor at the
    // end. Otherwise a refresh while the owner corrects the middle of a word would throw the
    // cursor out of place.
    if (bound.input->text() != text) bound.input->setText(text);
    // A request disables the fields and Qt moves the cursor away: it comes back after.
    if (busy && !busyShown_ && window()->focusWidget() == bound.input->lineEdit()) {
      focusWhenIdle_ = bound.input->lineEdit();
    }
  }
  // The entries are guarded pointers that become null when their widget is deleted, hence the test
  // before each use.
  for (const QPointer<QWidget>& widget : busyDisabled_) {
    if (widget) widget->setEnabled(!busy);
  }
  busyShown_ = busy;
  // A disabled widget cannot take the focus, so this comes after the loop that enables the fields.
  // The pointer is cleared after use; otherwise each later refresh would pull the cursor back to
  // this field from wherever the user had moved it.
  if (!busy && focusWhenIdle_) {
    focusWhenIdle_->setFocus(Qt::OtherFocusReason);
    focusWhenIdle_ = nullptr;
  }
  for (const MainButton& main : mainButtons_) {
    if (!main.button) continue;
    main.button->setLoading(busy);
    // Idle shows the stored label. During a request a button built with pleaseWait shows the
    // waiting text, and the others show no words, leaving just the loading look.
    main.button->setLabel(!busy             ? main.label
                          : main.pleaseWait ? QStringLiteral("Please wait...")
                                            : QString());
  }
  if (error_) {
    error_->setText(state_->error().value_or(QString()));
    // The line is hidden when there is no error, so it takes no room between the fields and the
    // button.
    error_->setVisible(state_->error().has_value());
  }
  if (resend_) {
    // The resend button is not in busyDisabled_; this line alone decides whether it can be
    // clicked, so the busy loop above cannot enable it during a countdown.
    resend_->setEnabled(state_->resendAvailable());
    resendText_->setText(CloudAccountGateState::resendLabel(state_->resendCountdown()));
    // The button's own size follows the words inside it.
    resend_->setMinimumSize(resend_->layout()->sizeHint());
  }
}
