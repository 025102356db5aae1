/*
 * Checks the layout widgets by comparing exact pixel positions after shown() has sized them and
 * let their layouts run. Child labels are built without a parent and handed to the grid, card or
 * section under test, and the test keeps plain pointers to read their geometry afterwards. Tables
 * of cases sit on both sides of each width limit, so a limit that shifts by one pixel fails. The
 * card tests also count taps through both the callback and the clicked signal.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "app/kit/storvella_responsive.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_empty_state.h"
#include "app/kit/sv_form_grid.h"
#include "app/kit/sv_form_section.h"
#include "kit_fixture.h"

namespace {

class LayoutTest : public KitTest {};

// The fixed height of 40 makes row positions predictable: with a gap of 16, rows start at 0, 56
// and 112. The labels have no parent, so the caller must pass them to a widget that takes them
// over.
QList<QWidget*> fields(int count) {
  QList<QWidget*> widgets;
  for (int i = 0; i < count; ++i) {
    auto* field = new QLabel(QStringLiteral("Field %1").arg(i));
    field->setFixedHeight(40);
    widgets.append(field);
  }
  return widgets;
}

// Two columns need 300 + 16 + 300 = 616. At 900 each column is (900 - 16) / 2 = 442 wide, and the
// second starts at 442 + 16 = 458.
TEST_F(LayoutTest, FormGridUsesTwoColumnsFrom616Wide) {
  const struct {
    int width;
    int columns;
    QRect second;  // where the second field lands
    QRect third;
  } cases[] = {
      {615, 1, QRect(0, 56, 615, 40), QRect(0, 112, 615, 40)},
      {616, 2, QRect(316, 0, 300, 40), QRect(0, 56, 300, 40)},
      {900, 2, QRect(458, 0, 442, 40), QRect(0, 56, 442, 40)},
  };
  for (const auto& c : cases) {
    const QList<QWidget*> children = fields(3);
    auto grid = std::make_unique<SVFormGrid>(children);
    shown(grid.get(), c.width, grid->heightForWidth(c.width));
    EXPECT_EQ(grid->columnCount(), c.columns) << c.width;
    EXPECT_EQ(children[0]->geometry().topLeft(), QPoint(0, 0)) << c.width;
    EXPECT_EQ(children[1]->geometry(), c.second) << c.width;
    EXPECT_EQ(children[2]->geometry(), c.third) << c.width;
    // Nothing is added after the last row.
    EXPECT_EQ(grid->heightForWidth(c.width), c.third.bottom() + 1) << c.width;
  }
}

TEST_F(LayoutTest, FormGridSkipsHiddenChildren) {
  const QList<QWidget*> children = fields(3);
  auto grid = std::make_unique<SVFormGrid>(children);
  // Hidden only after the grid has been built, so the grid has to notice the change. The third
  // field then moves up into the second cell, at (700 - 16) / 2 + 16 = 358, and a single row of 40
  // remains.
  children[1]->hide();
  shown(grid.get(), 700, grid->heightForWidth(700));
  EXPECT_EQ(children[2]->geometry(), QRect(358, 0, 342, 40));
  EXPECT_EQ(grid->heightForWidth(700), 40);
}

TEST_F(LayoutTest, CardPaddingFollowsTheVariantUnlessGiven) {
  const struct {
    SVCardOptions options;
    int padding;
  } cases[] = {
      {{.variant = SVCardVariant::standard}, 16},
      {{.variant = SVCardVariant::compact}, 12},
      {{.variant = SVCardVariant::elevated}, 16},
      {{.variant = SVCardVariant::compact, .padding = 20}, 20},
  };
  // The last case sets both a variant and a padding: the explicit 20 must win over the 12 of
  // compact.
  for (const auto& c : cases) {
    auto* child = new QLabel(QStringLiteral("Inside"));
    auto card = std::make_unique<SVCard>(child, c.options);
    shown(card.get(), 300, 120);
    EXPECT_EQ(card->padding(), c.padding);
    // The child starts that far inside the box (an elevated card keeps room for its shadow).
    EXPECT_EQ(child->geometry().topLeft(), card->boxRect().topLeft() + QPoint(c.padding, c.padding));
  }
}

TEST_F(LayoutTest, OnlyACardWithATapActionReactsToTaps) {
  int taps = 0;
  auto tappable = std::make_unique<SVCard>(new QLabel(QStringLiteral("Open")),
                                           SVCardOptions{.onTap = [&taps] { ++taps; }});
  auto plain = std::make_unique<SVCard>(new QLabel(QStringLiteral("Info")));
  shown(tappable.get(), 200, 80);
  shown(plain.get(), 200, 80);
  QSignalSpy tappableSpy(tappable.get(), &SVCard::clicked);
  QSignalSpy plainSpy(plain.get(), &SVCard::clicked);

  QTest::mouseClick(tappable.get(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(plain.get(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(taps, 1);
  // One tap has to reach both the onTap action and the clicked signal, exactly once each.
  EXPECT_EQ(tappableSpy.count(), 1);
  EXPECT_EQ(plainSpy.count(), 0);
  EXPECT_FALSE(plain->isTappable());
}

TEST_F(LayoutTest, FormSectionAndEmptyStateShowTheirTexts) {
  auto* field = new QLabel(QStringLiteral("field"));
  auto section = std::make_unique<SVFormSection>(QStringLiteral("Pricing"), QList<QWidget*>{field});
  shown(section.get(), 400);
  auto* title = section->findChild<QLabel*>(QStringLiteral("svFormSectionTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Pricing"));
  EXPECT_EQ(field->mapTo(section.get(), QPoint(0, 0)).x(), 16);
  // bottom() is inclusive, so the extra 1 leaves the count of free rows between title and field: a
  // bottom of 35 and a top of 52 give 52 - 35 - 1 = 16.
  EXPECT_EQ(field->geometry().top() - title->geometry().bottom() - 1, 16);

  auto withMessage =
      std::make_unique<SVEmptyState>(QStringLiteral("notifications"), QStringLiteral("No notifications"),
                                     QStringLiteral("Important POS alerts will appear here."));
  auto withoutMessage =
      std::make_unique<SVEmptyState>(QStringLiteral("inventory_2"), QStringLiteral("No products"));
  EXPECT_NE(withMessage->findChild<QLabel*>(QStringLiteral("svEmptyStateMessage")), nullptr);
  // Without a message no label is created at all, rather than one with empty text.
  EXPECT_EQ(withoutMessage->findChild<QLabel*>(QStringLiteral("svEmptyStateMessage")), nullptr);
}

TEST_F(LayoutTest, MobileBelow640) {
  const struct {
    int width;
    bool mobile;
  } cases[] = {{320, true}, {639, true}, {640, false}, {1280, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(StorvellaResponsive::isMobileWidth(c.width), c.mobile) << c.width;
    QWidget window;
    auto* inner = new QWidget(&window);
    shown(&window, c.width, 400);
    // The inner widget is never given a size of its own, so the answer has to come from the width
    // of the window around it.
    EXPECT_EQ(StorvellaResponsive::isMobile(inner), c.mobile) << c.width;
  }
}

}  // namespace
