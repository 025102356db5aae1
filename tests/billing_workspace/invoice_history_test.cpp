/*
 * Tests the invoice history on three levels: the model that filters and pages a list of entries,
 * the panel that shows it, and the repository read that supplies it. The model tests pass the
 * clock in as an argument, so date ranges and page contents come out the same on any day. The
 * panel tests build a real widget in a shared fixture, drive it with clicks, typing and combo box
 * signals, then read its labels back by object name. The last tests switch from made-up lists to
 * invoices stored in the repository, which storeBusiness has to fill first.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "app/kit/sv_button.h"
#include "app/kit/sv_icon_button.h"
#include "app/kit/sv_input.h"
#include "billing_test_support.h"
#include "features/billing/invoice_history_model.h"
#include "features/billing/invoice_history_panel.h"

namespace {

// The id is the number with "id-" in front, so the two can't be mistaken for each other in a
// comparison. The defaults give a paid invoice of 100 for a walk-in customer.
InvoiceHistoryEntry entry(const QString& number, const DateTime& createdAt, const QString& status = "paid",
                          double total = 100, const QString& customer = QStringLiteral("Walk-in")) {
  return {QStringLiteral("id-") + number,
          number,
          customer,
          LocalPaymentMethod::cash,
          status,
          createdAt,
          1,
          total};
}

// `count` invoices, newest first, one a minute back from the clock.
QList<InvoiceHistoryEntry> entries(int count, const DateTime& newest) {
  // With a count of 120 the list runs from INV-0120 down to INV-0001, zero-padded to four digits
  // so that a prefix search has a predictable number of hits. A noon clock puts the oldest one 119
  // minutes back at 10:01, still the same day. Each total is 10, so a page total is ten times its
  // row count.
  QList<InvoiceHistoryEntry> list;
  for (int i = 0; i < count; ++i) {
    list << entry(QStringLiteral("INV-%1").arg(count - i, 4, 10, QLatin1Char('0')),
                  DateTime::fromSeconds(newest.secondsSinceEpoch() - 60 * i), "paid", 10);
  }
  return list;
}

// Reduces entries to their numbers in list order, so a comparison checks the order as well as the
// selection.
QStringList numbersOf(const QList<InvoiceHistoryEntry>& list) {
  QStringList numbers;
  for (const InvoiceHistoryEntry& e : list) numbers << e.invoiceNumber;
  return numbers;
}

TEST(InvoiceHistoryModel, DateFiltersCountCalendarDaysAcrossMonthAndYearEnds) {
  // The range is half open: from is the first midnight inside it and to is the first midnight
  // after it.
  struct Case {
    const char* name;
    InvoiceDateFilter filter;
    DateTime now;
    DateTime from;
    DateTime to;
  };
  // A week is today and the six days before it. From 3 March 2026 that reaches 25 February, but
  // from 3 March 2024 only 26 February, because the 29th takes up one of the seven days. A month
  // runs from its first day to the first of the next, so December ends on 1 January 2027.
  const QList<Case> cases{
      {"today", InvoiceDateFilter::today, DateTime::local(2026, 3, 3, 15), DateTime::local(2026, 3, 3),
       DateTime::local(2026, 3, 4)},
      {"week over February", InvoiceDateFilter::week, DateTime::local(2026, 3, 3, 15),
       DateTime::local(2026, 2, 25), DateTime::local(2026, 3, 4)},
      {"week in a leap year", InvoiceDateFilter::week, DateTime::local(2024, 3, 3, 0),
       DateTime::local(2024, 2, 26), DateTime::local(2024, 3, 4)},
      {"month on the last day", InvoiceDateFilter::month, DateTime::local(2026, 1, 31, 23, 59),
       DateTime::local(2026, 1, 1), DateTime::local(2026, 2, 1)},
      {"December", InvoiceDateFilter::month, DateTime::local(2026, 12, 15), DateTime::local(2026, 12, 1),
       DateTime::local(2027, 1, 1)},
      {"week over the year", InvoiceDateFilter::week, DateTime::local(2027, 1, 2, 9),
       DateTime::local(2026, 12, 27), DateTime::local(2027, 1, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InvoiceDateRange range = invoiceDateRange(c.filter, c.now);
    // Both ends are optional, so they must be known to be set before they are dereferenced below.
    // A failure here leaves the whole test, not just this case.
    ASSERT_TRUE(range.from && range.to);
    EXPECT_EQ(range.from->microsecondsSinceEpoch(), c.from.microsecondsSinceEpoch());
    EXPECT_EQ(range.to->microsecondsSinceEpoch(), c.to.microsecondsSinceEpoch());
  }
  // The all filter has no lower bound, and custom sets no upper bound here, since its days are
  // picked on the model instead.
  EXPECT_FALSE(invoiceDateRange(InvoiceDateFilter::all, DateTime::local(2026, 3, 3)).from);
  EXPECT_FALSE(invoiceDateRange(InvoiceDateFilter::custom, DateTime::local(2026, 3, 3)).to);
}

TEST(InvoiceHistoryModel, TodayStartsAtMidnightAndACustomToDayIncludesItsWholeDay) {
  const DateTime now = DateTime::local(2026, 3, 10, 12);
  InvoiceHistoryModel model(InvoiceDateFilter::today);
  // A and D sit exactly on the two midnights around 10 March: the first belongs to the day, the
  // second no longer does. The entries are not sorted by time, and the results below keep the
  // order given here.
  model.setEntries(
      {entry("A", DateTime::local(2026, 3, 10, 0, 0)), entry("B", DateTime::local(2026, 3, 9, 23, 59)),
       entry("C", DateTime::local(2026, 3, 10, 23, 59, 59)), entry("D", DateTime::local(2026, 3, 11))});
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the braces.
  EXPECT_EQ(numbersOf(model.filtered(now)), (QStringList{"A", "C"}));

  model.setDateFilter(InvoiceDateFilter::custom);
  EXPECT_EQ(model.filtered(now).size(), 4);  // no days: nothing excluded
  model.pickCustomTo(QDate(2026, 3, 10));
  EXPECT_EQ(numbersOf(model.filtered(now)), (QStringList{"A", "B", "C"}));
  // A from day after the to day carries the to day along, and back.
  model.pickCustomFrom(QDate(2026, 3, 11));
  // The to day was 10 March, earlier than the new from day, so it moves to the 11th and the range
  // becomes that single day. Picking 9 March as the to day then pulls the from day back the same
  // way.
  EXPECT_EQ(model.customTo(), QDate(2026, 3, 11));
  EXPECT_EQ(numbersOf(model.filtered(now)), (QStringList{"D"}));
  model.pickCustomTo(QDate(2026, 3, 9));
  EXPECT_EQ(model.customFrom(), QDate(2026, 3, 9));
  EXPECT_EQ(inputDateLabel(*model.customFrom()), "2026-03-09");
  EXPECT_EQ(invoiceDateLabel(DateTime::local(2026, 3, 7, 23, 30)), "07/03/2026");

  // The picker opens on the end's own day, else the other end's, else today.
  model.clearCustomDays();
  // Passing true asks for the from end. With both ends cleared it gives today; once only the to
  // day is set, it gives that day, the 5th.
  EXPECT_EQ(model.pickerStart(true, QDate(2026, 3, 10)), QDate(2026, 3, 10));
  model.pickCustomTo(QDate(2026, 3, 5));
  EXPECT_EQ(model.pickerStart(true, QDate(2026, 3, 10)), QDate(2026, 3, 5));
  // The picker covers whole years around today: from 1 January five years back to 1 January of
  // next year.
  EXPECT_EQ(InvoiceHistoryModel::pickerFirstDay(QDate(2026, 3, 10)), QDate(2021, 1, 1));
  EXPECT_EQ(InvoiceHistoryModel::pickerLastDay(QDate(2026, 3, 10)), QDate(2027, 1, 1));
}

TEST(InvoiceHistoryModel, QueryAndStatusFilter) {
  const DateTime now = DateTime::local(2026, 3, 10, 12);
  InvoiceHistoryModel model(InvoiceDateFilter::all);
  model.setEntries({entry("INV-0042", now, "paid", 4200, "Anil Kumar"),
                    entry("INV-0043", now, "partial", 42, "Bina"),
                    entry("INV-0044", now, "pending", 10, "Chetan")});
  struct Case {
    QString query;
    InvoiceStatusFilter status;
    QStringList expected;
  };
  // The query is trimmed, ignores case and matches part of the number or the customer name. 4200
  // is the total of INV-0042 and must still find nothing. The last case shows that query and
  // status must both match: Bina's invoice exists but is partial, not paid.
  const QList<Case> cases{
      {"  inv-004 ", InvoiceStatusFilter::all, {"INV-0042", "INV-0043", "INV-0044"}},
      {"KUMAR", InvoiceStatusFilter::all, {"INV-0042"}},
      {"4200", InvoiceStatusFilter::all, {}},  // never the amount
      {"", InvoiceStatusFilter::pending, {"INV-0044"}},
      {"", InvoiceStatusFilter::partial, {"INV-0043"}},
      {"bina", InvoiceStatusFilter::paid, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.toStdString());
    model.setQuery(c.query);
    model.setStatusFilter(c.status);
    EXPECT_EQ(numbersOf(model.filtered(now)), c.expected);
  }
}

TEST(InvoiceHistoryModel, PagesOfFiftyWithAClampedPageAndResetOnEveryFilterChange) {
  const DateTime now = DateTime::local(2026, 3, 10, 12);
  InvoiceHistoryModel model(InvoiceDateFilter::all);
  model.setEntries(entries(120, now));
  // 120 rows make pages of 50, 50 and 20. Page 3 therefore starts at the 101st newest, INV-0020,
  // and its 20 rows of 10 add up to 200.
  model.setPage(3);
  InvoiceHistoryPage page = model.page(now);
  EXPECT_EQ(page.pageCount, 3);
  EXPECT_EQ(page.shownPage, 3);
  EXPECT_EQ(page.rows.size(), 20);
  EXPECT_EQ(page.capacity, 50);
  EXPECT_EQ(page.pageTotal, 200);
  EXPECT_EQ(page.rows.first().invoiceNumber, "INV-0020");

  model.setPage(9);  // shown clamped, the request kept
  EXPECT_EQ(model.page(now).shownPage, 3);
  EXPECT_EQ(model.requestedPage(), 9);

  // INV-0001 to INV-0099 fill two pages, so clamping the old request of 9 would show page 2.
  // Getting page 1 proves that the request itself was reset.
  model.setQuery("INV-00");  // still 99 rows, but the search went back to page 1
  EXPECT_EQ(model.requestedPage(), 1);
  EXPECT_EQ(model.page(now).shownPage, 1);

  model.setEntries(entries(30, now));
  model.setQuery("");
  // Capacity shrinks to 30 when only 30 rows match, but goes back to the full 50 when none do, as
  // checked below.
  EXPECT_EQ(model.page(now).capacity, 30);
  model.setQuery("nothing");
  page = model.page(now);
  EXPECT_EQ(page.matching, 0);
  EXPECT_EQ(page.pageCount, 1);
  EXPECT_EQ(page.shownPage, 1);
  EXPECT_EQ(page.capacity, 50);
  // The unary plus turns each lambda into a plain function pointer. Without it the four would have
  // different types and the braced list could not be deduced.
  for (auto change : {+[](InvoiceHistoryModel& m) { m.setDateFilter(InvoiceDateFilter::week); },
                      +[](InvoiceHistoryModel& m) { m.setStatusFilter(InvoiceStatusFilter::paid); },
                      +[](InvoiceHistoryModel& m) { m.pickCustomFrom(QDate(2026, 1, 1)); },
                      +[](InvoiceHistoryModel& m) { m.clearCustomDays(); }}) {
    // The query still matches nothing, but the request is stored unclamped, so it stays at 2
    // unless the change resets it.
    model.setPage(2);
    change(model);
    EXPECT_EQ(model.requestedPage(), 1);
  }
}

class InvoiceHistoryPanelTest : public ::testing::Test {
 protected:
  WorkspaceWorld world;
  QWidget window;
  // Shared with the panel by pointer: what is typed into the search box ends up here.
  QString query;
  QStringList opened;
  // Read through a callback whenever the panel asks for the time, so a test that needs another day
  // sets it before calling open().
  DateTime now = DateTime::local(2026, 3, 10, 12);

  // Builds a panel on a fixed list instead of the repository's invoices. The window owns the
  // panel, so a test that opens several deletes each one before the next. The list is captured by
  // value because the callback may run after this function has returned.
  InvoiceHistoryPanel* open(QList<InvoiceHistoryEntry> list, int width,
                            InvoiceDateFilter filter = InvoiceDateFilter::all) {
    auto* panel = new InvoiceHistoryPanel({.repository = world.offline.repository,
                                           .query = &query,
                                           .dateFilter = filter,
                                           .openInvoice = [this](const QString& id) { opened << id; },
                                           .now = [this] { return now; },
                                           .load = [list] { return list; }},
                                          &window);
    window.resize(width, 700);
    // The window has no layout, so resizing it does not resize the panel, whose own width decides
    // between table and list.
    panel->resize(width, 700);
    panel->show();
    window.show();
    return panel;
  }
  // The label must exist, because the lookup result is dereferenced without a check.
  static QString text(QWidget* panel, const char* name) { return panel->findChild<QLabel*>(name)->text(); }
};

TEST_F(InvoiceHistoryPanelTest, TableFrom820AndListBelow) {
  // The two widths are the last one that gives a list and the first one that gives a table. In
  // both cases the other view must be absent altogether, not just hidden.
  for (const auto& [width, table] : {std::pair{819, false}, std::pair{820, true}}) {
    SCOPED_TRACE(width);
    InvoiceHistoryPanel* panel = open(entries(3, now), width);
    EXPECT_EQ(panel->showsTable(), table);
    EXPECT_EQ(panel->findChild<QWidget*>("historyTable") != nullptr, table);
    EXPECT_EQ(panel->findChild<QWidget*>("historyList") != nullptr, !table);
    delete panel;
  }
}

TEST_F(InvoiceHistoryPanelTest, PagerAndHeaderTextsFollowThePage) {
  InvoiceHistoryPanel* panel = open(entries(120, now), 900);
  EXPECT_EQ(text(panel, "historySummary"), "50/50 rows - Total ₹500");
  EXPECT_EQ(text(panel, "historyPagerText"), "50 shown / 120 invoices");
  EXPECT_EQ(text(panel, "historyPageText"), "1 / 3");
  // Looked up once and used again after page changes and searches, so the panel has to keep the
  // same button objects when it refreshes.
  auto* previous = panel->findChild<SVIconButton*>("historyPrevious");
  auto* next = panel->findChild<SVIconButton*>("historyNext");
  EXPECT_FALSE(previous->isEnabled());
  QTest::mouseClick(next, Qt::LeftButton);
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(text(panel, "historySummary"), "20/50 rows - Total ₹200");
  EXPECT_EQ(text(panel, "historyPagerText"), "20 shown / 120 invoices");
  EXPECT_EQ(text(panel, "historyPageText"), "3 / 3");
  EXPECT_FALSE(next->isEnabled());
  EXPECT_TRUE(previous->isEnabled());

  // Typing a search goes back to page 1 and writes the workspace's query.
  QTest::keyClicks(panel->findChild<SVInput*>("historySearch")->lineEdit(), "INV-01");
  EXPECT_EQ(query, "INV-01");
  EXPECT_EQ(text(panel, "historyPageText"), "1 / 1");
  // INV-0100 to INV-0120 match, 21 rows that fit on one page. The x typed next is appended to this
  // text and leaves no match.
  EXPECT_EQ(text(panel, "historyPagerText"), "21 shown / 21 invoices");

  QTest::keyClicks(panel->findChild<SVInput*>("historySearch")->lineEdit(), "x");
  EXPECT_NE(panel->findChild<QWidget*>("historyEmpty"), nullptr);
  EXPECT_EQ(text(panel, "historyPagerText"), "0 shown / 0 invoices");
  EXPECT_EQ(text(panel, "historySummary"), "0/50 rows - Total ₹0");
  EXPECT_FALSE(next->isEnabled());
  EXPECT_FALSE(previous->isEnabled());
}

TEST_F(InvoiceHistoryPanelTest, FiltersFromTheDropdownsAndTheCustomBar) {
  now = DateTime::local(2026, 3, 3, 12);  // the week reaches back into February
  QList<InvoiceHistoryEntry> list{entry("TODAY", DateTime::local(2026, 3, 3, 9)),
                                  entry("FEB", DateTime::local(2026, 2, 28, 9), "pending")};
  InvoiceHistoryPanel* panel = open(list, 900, InvoiceDateFilter::month);
  // The month starts on 1 March, so the invoice of 28 February is left out. The week filter below
  // starts on 25 February and brings it back.
  EXPECT_EQ(text(panel, "historyPagerText"), "1 shown / 1 invoices");
  auto* dates = panel->findChild<QComboBox*>("historyDateFilter");
  EXPECT_EQ(dates->currentText(), "This month");
  // Setting the index from code does not emit activated, which Qt reserves for a user's choice, so
  // the signal is sent by hand. The cast relies on the items standing in the order of the enum.
  dates->setCurrentIndex(static_cast<int>(InvoiceDateFilter::week));
  emit dates->activated(dates->currentIndex());
  EXPECT_EQ(text(panel, "historyPagerText"), "2 shown / 2 invoices");
  auto* statuses = panel->findChild<QComboBox*>("historyStatusFilter");
  statuses->setCurrentIndex(static_cast<int>(InvoiceStatusFilter::pending));
  emit statuses->activated(statuses->currentIndex());
  EXPECT_EQ(text(panel, "historyPagerText"), "1 shown / 1 invoices");

  // The bar exists from the start and is only hidden. Visibility is asked relative to the panel,
  // so the state of the window around it does not matter.
  EXPECT_FALSE(panel->findChild<QWidget*>("customDateBar")->isVisibleTo(panel));
  dates->setCurrentIndex(static_cast<int>(InvoiceDateFilter::custom));
  emit dates->activated(dates->currentIndex());
  EXPECT_TRUE(panel->findChild<QWidget*>("customDateBar")->isVisibleTo(panel));
  EXPECT_EQ(panel->findChild<SVButton*>("customFromButton")->accessibleName(), "From date");
  EXPECT_EQ(panel->findChild<SVButton*>("customToButton")->accessibleName(), "To date");

  // The shell asks for another filter: taken, the status kept.
  panel->setInitialDateFilter(InvoiceDateFilter::today);
  EXPECT_EQ(dates->currentText(), "Today");
  EXPECT_EQ(panel->model().statusFilter(), InvoiceStatusFilter::pending);
}

TEST_F(InvoiceHistoryPanelTest, TappingARowOpensItsInvoiceInTableAndList) {
  // No load callback is passed below, so the rows come from the repository, which has to be filled
  // before the panels are built.
  storeBusiness(world);
  for (const int width : {1000, 500}) {
    // Without this the second pass would find the ids of both clicks in the list.
    opened.clear();
    auto* panel = new InvoiceHistoryPanel({.repository = world.offline.repository,
                                           .query = &query,
                                           .openInvoice = [this](const QString& id) { opened << id; },
                                           .now = [] { return DateTime::local(2025, 3, 20); }},
                                          &window);
    window.resize(width, 700);
    panel->resize(width, 700);
    panel->show();
    window.show();
    const QList<QFrame*> rows = panel->findChildren<QFrame*>("historyRow");
    // Stops the test before first() is called on a list that might be empty.
    ASSERT_EQ(rows.size(), 2);  // the fixture's two March invoices, newest first
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"inv-2"});
    delete panel;
  }
}

TEST(InvoiceHistoryRead, ListsTheSameInvoicesAsThePreviewsInOneRead) {
  WorkspaceWorld world;
  storeBusiness(world);
  const QList<InvoicePreview> previews = world.offline.repository.loadRecentInvoicePreviews();
  const QList<InvoiceHistoryEntry> history = world.offline.repository.loadRecentInvoiceHistory();
  // Equal sizes are required before the loop, which uses one index for both lists.
  ASSERT_EQ(history.size(), previews.size());
  for (int i = 0; i < history.size(); ++i) {
    const InvoicePreview& p = previews.at(i);
    // Whole entries are compared position by position, so the order has to agree too. The line
    // count is cast because a braced initializer does not allow narrowing the list's size type to
    // int.
    EXPECT_EQ(history.at(i), (InvoiceHistoryEntry{p.invoiceLocalId, p.invoiceNumber, p.customerName,
                                                  p.paymentMethod, p.paymentStatus, p.createdAt,
                                                  static_cast<int>(p.lines.size()), p.totalAmount}));
  }
}

}  // namespace
