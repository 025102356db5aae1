/*
 * Checks the sidebar item, pager, top bar and bottom navigation, each built from options and shown
 * at a fixed width. The widgets expose what they paint as text lines and rectangles, so the tests
 * compare those instead of pixels; an empty list or a null rectangle stands for something not
 * drawn. Taps are sent as simulated clicks, and their callbacks write to locals declared before
 * the widget.
 */
#include <QTest>

#include <memory>

#include "app/kit/elided_label.h"
#include "app/kit/sv_bottom_navigation.h"
#include "app/kit/sv_icon_button.h"
#include "app/kit/sv_pagination_bar.h"
#include "app/kit/sv_sidebar_item.h"
#include "app/kit/sv_top_bar.h"
#include "kit_fixture.h"

namespace {

class NavigationTest : public KitTest {};

// Has to stay too long for one line at 240 and 300 wide, and for two lines of a sub-item at 240;
// otherwise the ellipsis checks would fail.
const QString kLongLabel = QStringLiteral("Invoice and payment settings for every counter of the shop");

// The cases sit on both sides of each switch: 0 gives no badge at all, 99 is still written out,
// and 100 is the first count shown as 99+.
TEST_F(NavigationTest, SidebarBadgeShowsTheCountUpTo99ThenPlus) {
  const struct {
    int count;
    const char* shown;
  } cases[] = {{0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {250, "99+"}};
  for (const auto& c : cases) {
    auto item = std::make_unique<SVSidebarItem>(SVSidebarItemOptions{
        .icon = QStringLiteral("inventory_2"), .label = QStringLiteral("Stock"), .badgeCount = c.count});
    shown(item.get(), 240);
    EXPECT_EQ(item->badgeText(), QString::fromUtf8(c.shown)) << c.count;
    EXPECT_EQ(item->badgeRect().isNull(), c.count == 0) << c.count;
  }
}

// The label, a badge count of 5 and a trailing icon are all set on purpose: collapsing must win
// over options that would otherwise show up.
TEST_F(NavigationTest, CollapsedSidebarItemShowsOnlyItsIcon) {
  auto item =
      std::make_unique<SVSidebarItem>(SVSidebarItemOptions{.icon = QStringLiteral("inventory_2"),
                                                           .label = QStringLiteral("Stock"),
                                                           .collapsed = true,
                                                           .badgeCount = 5,
                                                           .trailingIcon = QStringLiteral("expand_more")});
  shown(item.get(), 60);
  EXPECT_TRUE(item->badgeText().isEmpty());
  EXPECT_TRUE(item->labelLines().isEmpty());
}

TEST_F(NavigationTest, SidebarLabelIsCutToOneLineWhileASubItemWrapsToTwo) {
  auto normal = std::make_unique<SVSidebarItem>(
      SVSidebarItemOptions{.icon = QStringLiteral("receipt"), .label = kLongLabel, .badgeCount = 3});
  auto sub = std::make_unique<SVSidebarItem>(
      SVSidebarItemOptions{.icon = QStringLiteral("receipt"), .label = kLongLabel, .subItem = true});
  shown(normal.get(), 240);
  // A sub-item grows with its wrapped label, so its height is asked for at the width it will have.
  // The normal item above always keeps one line and can use its size hint.
  shown(sub.get(), 240, sub->heightForWidth(240));

  const QStringList one = normal->labelLines();
  ASSERT_EQ(one.size(), 1);
  EXPECT_TRUE(one.first().endsWith(QChar(0x2026)));
  EXPECT_EQ(normal->height(), 44 + 4);

  const QStringList two = sub->labelLines();
  ASSERT_EQ(two.size(), 2);
  // The first line ends at a wrap, not a cut; only the last permitted line may carry the ellipsis.
  EXPECT_FALSE(two.first().endsWith(QChar(0x2026)));
  EXPECT_TRUE(two.last().endsWith(QChar(0x2026)));
  EXPECT_GT(sub->height(), 44 + 4);  // it grew to hold the second line

  auto shortSub = std::make_unique<SVSidebarItem>(SVSidebarItemOptions{
      .icon = QStringLiteral("translate"), .label = QStringLiteral("Language"), .subItem = true});
  shown(shortSub.get(), 240, shortSub->heightForWidth(240));
  EXPECT_EQ(shortSub->labelLines(), QStringList{QStringLiteral("Language")});
  // One line fits the base height of 48, so being a sub-item does not by itself make the tile
  // taller.
  EXPECT_EQ(shortSub->height(), 44 + 4);
}

TEST_F(NavigationTest, SidebarItemTapRunsItsActionOnlyInsideTheTile) {
  int taps = 0;
  auto item = std::make_unique<SVSidebarItem>(SVSidebarItemOptions{.icon = QStringLiteral("dashboard"),
                                                                   .label = QStringLiteral("Dashboard"),
                                                                   .action = [&taps] { ++taps; }});
  shown(item.get(), 240);
  QTest::mouseClick(item.get(), Qt::LeftButton, {}, item->tileRect().center());
  // Same height as the first click and only x differs, so the horizontal margin alone must be what
  // keeps the action from running.
  QTest::mouseClick(item.get(), Qt::LeftButton, {},
                    QPoint(2, item->tileRect().center().y()));  // in the margin
  EXPECT_EQ(taps, 1);
}

// Only onNext is given. The previous arrow must still exist with its icon and tooltip, but
// disabled, so the bar keeps its shape on the first page.
TEST_F(NavigationTest, PagerDisablesAnArrowWithoutAnAction) {
  int nextTaps = 0;
  auto pager = std::make_unique<SVPaginationBar>(SVPaginationBarOptions{
      .summary = QStringLiteral("120 products - Page 1 of 3"),
      .onNext = [&nextTaps] { ++nextTaps; },
      .previousTooltip = QStringLiteral("Previous page"),
      .nextTooltip = QStringLiteral("Next page"),
  });
  shown(pager.get(), 500);
  auto* previous = pager->findChild<SVIconButton*>(QStringLiteral("svPreviousPage"));
  auto* next = pager->findChild<SVIconButton*>(QStringLiteral("svNextPage"));
  ASSERT_NE(previous, nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(previous->isEnabled());
  EXPECT_EQ(previous->iconName(), QStringLiteral("chevron_left"));
  EXPECT_EQ(previous->toolTip(), QStringLiteral("Previous page"));
  QTest::mouseClick(previous, Qt::LeftButton);
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(nextTaps, 1);
}

TEST_F(NavigationTest, TopBarCutsItsTitleToOneLine) {
  auto bar = std::make_unique<SVTopBar>(kLongLabel,
                                        QList<QWidget*>{new SVIconButton(QStringLiteral("sync"), [] {}, {})});
  shown(bar.get(), 300);
  EXPECT_EQ(bar->height(), 56);
  const QStringList lines = bar->titleLabel()->shownLines();
  // The size check also guards first() below, which needs a list that is not empty.
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines.first().endsWith(QChar(0x2026)));
}

TEST_F(NavigationTest, BottomNavigationTilesShareTheWidthAndMarkSelectionAndNews) {
  QStringList tapped;
  // Builds one action per tile. The name is captured by value because the parameter is gone once
  // tap() returns, while the list is captured by reference so that all tiles append to the same
  // one.
  const auto tap = [&tapped](const QString& name) { return [&tapped, name] { tapped.append(name); }; };
  auto navigation = std::make_unique<SVBottomNavigation>(QList<SVBottomNavigationItem>{
      {.icon = QStringLiteral("home"),
       .label = QStringLiteral("Home"),
       .selected = true,
       .action = tap("home")},
      {.icon = QStringLiteral("receipt_long"), .label = QStringLiteral("Billing"), .action = tap("billing")},
      {.icon = QStringLiteral("inventory_2"),
       .label = QStringLiteral("Stock"),
       .action = tap("stock"),
       .highlighted = true},
  });
  shown(navigation.get(), 400);
  EXPECT_EQ(navigation->barRect().height(), 60);
  EXPECT_EQ(navigation->barRect().left(), 12);
  const QList<SVBottomNavigationTile*> tiles = navigation->tiles();
  ASSERT_EQ(tiles.size(), 3);
  // A width that does not divide evenly by three leaves some tiles a pixel wider, hence the
  // tolerance of 1.
  EXPECT_LE(std::abs(tiles[0]->width() - tiles[2]->width()), 1);

  EXPECT_EQ(tiles[0]->selectionBarRect().size(), QSize(32, 2));
  EXPECT_TRUE(tiles[1]->selectionBarRect().isNull());
  EXPECT_TRUE(tiles[0]->dotRect().isNull());
  // The dot is placed from the right edge: in a tile 125 wide it starts at x = 99, spans 8 and
  // leaves 18 free beside it.
  EXPECT_EQ(tiles[2]->dotRect(), QRect(tiles[2]->width() - 26, 8, 8, 8));

  // The number in the object name counts from zero, so 1 is Billing, the second tile.
  auto* billing = navigation->findChild<SVBottomNavigationTile*>(QStringLiteral("svBottomNavigationTile1"));
  ASSERT_NE(billing, nullptr);
  QTest::mouseClick(billing, Qt::LeftButton);
  EXPECT_EQ(tapped, QStringList{QStringLiteral("billing")});
}

}  // namespace
