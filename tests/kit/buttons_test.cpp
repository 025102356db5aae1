/*
 * Checks the text button and the icon button on what a user meets: whether clicks and keys reach
 * the action, how large the button is, and which label and leading mark it shows. The drawn parts
 * are read from the button's content() rather than from pixels. Buttons are put on screen through
 * the fixture's shown() before they are measured or clicked, since layout settles only then.
 */
#include <QHBoxLayout>
#include <QTest>

#include <memory>

#include "app/kit/sv_button.h"
#include "app/kit/sv_icon_button.h"
#include "kit_fixture.h"

namespace {

class ButtonTest : public KitTest {};

TEST_F(ButtonTest, LoadingButtonIgnoresClicksAndShowsTheRingInPlaceOfItsIcon) {
  // The action holds this counter by reference, so it is declared before the button and outlives
  // it.
  int taps = 0;
  auto button = std::make_unique<SVButton>(
      QStringLiteral("Save"), [&taps] { ++taps; },
      SVButtonOptions{.icon = QStringLiteral("save"), .loading = true});
  shown(button.get());

  QTest::mouseClick(button.get(), Qt::LeftButton, {}, button->rect().center());
  // The space bar is a second way to press a Qt button, so it has to be blocked as well as the
  // mouse.
  QTest::keyClick(button.get(), Qt::Key_Space);
  EXPECT_EQ(taps, 0);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->content().leading, SVButton::Leading::ring);

  // Once loading ends, the same action runs again and the icon takes back the place of the ring.
  button->setLoading(false);
  QTest::mouseClick(button.get(), Qt::LeftButton, {}, button->rect().center());
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(button->content().leading, SVButton::Leading::icon);
}

TEST_F(ButtonTest, WithoutAnActionTheButtonsAreDisabled) {
  // A null action is what disables the button; no option is set for it.
  auto button = std::make_unique<SVButton>(QStringLiteral("Save"), nullptr);
  auto iconButton =
      std::make_unique<SVIconButton>(QStringLiteral("refresh"), nullptr, QStringLiteral("Refresh"));
  shown(button.get());
  shown(iconButton.get());
  QTest::mouseClick(button.get(), Qt::LeftButton);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(iconButton->isEnabled());
  EXPECT_EQ(iconButton->toolTip(), QStringLiteral("Refresh"));
  EXPECT_EQ(iconButton->size(), QSize(44, 44));
}

TEST_F(ButtonTest, VariantsKeepTheirMinimumHeights) {
  const struct {
    SVButtonVariant variant;
    int minimum;
  } cases[] = {{SVButtonVariant::primary, 40},
               {SVButtonVariant::ghost, 40},
               {SVButtonVariant::secondary, 44},
               {SVButtonVariant::danger, 44}};
  for (const auto& c : cases) {
    auto button = std::make_unique<SVButton>(
        QStringLiteral("Go"), [] {}, SVButtonOptions{.variant = c.variant});
    shown(button.get());
    // Resizes the button to its own size hint, so the height measured is the one it asks for and
    // not one given by the fixture.
    button->adjustSize();
    EXPECT_GE(button->height(), c.minimum) << button->variantName().toStdString();
  }
}

TEST_F(ButtonTest, LabelAloneIsCentredWithNoLeadingSpaceAndCutWhenNarrow) {
  auto button = std::make_unique<SVButton>(QStringLiteral("Collect payment"), [] {});
  shown(button.get(), 300);
  const SVButton::Content content = button->content();
  EXPECT_EQ(content.leading, SVButton::Leading::none);
  EXPECT_TRUE(content.leadingRect.isNull());
  EXPECT_EQ(content.shownLabel, QStringLiteral("Collect payment"));
  // Centres are whole pixels, so one pixel of rounding is allowed.
  EXPECT_NEAR(content.labelRect.center().x(), button->rect().center().x(), 1);

  button->setFixedWidth(90);
  QApplication::processEvents();
  // U+2026 is the ellipsis that ends a cut label. At a width of 90 the label may reach x = 74 at
  // most, which keeps 16 pixels free on the right.
  EXPECT_TRUE(button->content().shownLabel.endsWith(QChar(0x2026)))
      << button->content().shownLabel.toStdString();
  EXPECT_LE(button->content().labelRect.right(), 90 - 16);
}

TEST_F(ButtonTest, AButtonAtItsOwnWidthShowsItsWholeLabel) {
  // The three sets of options cover no leading mark, an icon and a loading ring, each of which
  // changes the width the label needs.
  for (const SVButtonOptions& options :
       {SVButtonOptions{}, SVButtonOptions{.variant = SVButtonVariant::ghost, .icon = QStringLiteral("save")},
        SVButtonOptions{.variant = SVButtonVariant::danger, .loading = true}}) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* button = new SVButton(
        QStringLiteral("Save bill"), [] {}, options);
    layout->addWidget(button);
    // The stretch takes the spare width, so the button stays at its size hint and the hint itself
    // is put to the test.
    layout->addStretch();
    shown(&row, 600, 80);
    EXPECT_EQ(button->content().shownLabel, QStringLiteral("Save bill"))
        << button->width() << " of " << button->sizeHint().width();
  }
}

TEST_F(ButtonTest, FullWidthButtonStretchesAndOtherButtonsStayNarrow) {
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  auto* wide = new SVButton(QStringLiteral("Pay"), [] {}, {.fullWidth = true});
  auto* narrow = new SVButton(QStringLiteral("Pay"), [] {}, {});
  layout->addWidget(wide);
  layout->addWidget(narrow);
  shown(&row, 600);
  // Both share a row of 600: the narrow button keeps its size hint and the wide one takes what is
  // left.
  EXPECT_GT(wide->width(), 400);
  EXPECT_EQ(narrow->width(), narrow->sizeHint().width());
}

}  // namespace
