/*
 * Drives the stock screen through Qt as a user would, with key clicks, mouse clicks and menu
 * actions, and then checks both the visible text and what the offline repository holds. The
 * fixture owns a world, with its repository, clock, profile and file dialogs, and the workspace
 * built from that world's context. Tests put products and settings into the world before opening
 * the workspace, because opening returns once loading has ended. Dialogs and saves may finish
 * later in the event loop, so the tests poll for a visible widget, a snack message or a state
 * change before checking results.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/kit/sv_icon_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_pagination_bar.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/offline/offline_repository.h"
#include "features/stock/adjust_stock_dialog.h"
#include "features/stock/product_dialog.h"
#include "features/stock/stock_history_sheet.h"
#include "features/stock/stock_workspace.h"
#include "support/scoped_env.h"
#include "support/workspace_world.h"

namespace {

// Sets the fields the tests depend on and leaves the others at the struct's defaults. The default
// price of 100 spares tests that don't care about price from giving one.
AddProductInput productInput(const QString& name, double stock, double price = 100) {
  AddProductInput input;
  input.name = name;
  input.category = QStringLiteral("Grocery");
  input.unit = QStringLiteral("piece");
  input.salePrice = price;
  input.openingStock = stock;
  return input;
}

// Repeats the lookup on every poll, since the widget may not exist yet when the call starts. An
// omitted name matches a child of type T under any name. Returns null when the wait times out,
// even if a hidden match was found, so callers must check the result before using it.
template <class T>
T* waitForChild(QWidget* parent, const QString& name = {}) {
  T* found = nullptr;
  const bool shown = QTest::qWaitFor([&] {
    found = parent->findChild<T*>(name);
    return found != nullptr && found->isVisible();
  });
  return shown ? found : nullptr;
}

class StockWorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.initializeBusiness();
    world.profile.businessTemplate = BusinessTemplate::generalRetail;
  }

  // Can be called again within a test: the new workspace replaces the old one, and pointers to the
  // old one's widgets are then dead. Returns after loading has ended, so callers can check rows
  // and labels at once.
  StockWorkspace* open(int width = 1280) {
    workspace = std::make_unique<StockWorkspace>(world.context());
    workspace->resize(width, 720);
    workspace->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !workspace->state().loading; }));
    return workspace.get();
  }

  // Gives an empty string both when there is no host and when the host has no message, so a test
  // can poll for non-empty text without a null check.
  QString lastSnack() const {
    SnackBarHost* host = SnackBarHost::find(workspace.get());
    return host != nullptr ? host->lastMessage() : QString();
  }

  QLabel* label(const QString& name) const { return workspace->findChild<QLabel*>(name); }

  // Clears the field first because key clicks add to the text already there. Typing an empty
  // string therefore just empties the field. A missing field ends this helper but not the calling
  // test.
  void type(QWidget* dialog, const QString& field, const QString& text) {
    auto* input = dialog->findChild<SVInput*>(field);
    ASSERT_NE(input, nullptr) << field.toStdString();
    input->lineEdit()->clear();
    QTest::keyClicks(input->lineEdit(), text);
  }

  void click(QWidget* parent, const QString& name) {
    auto* button = parent->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Runs a row's action through its menu.
  void rowAction(int row, StockAction action) {
    // Triggers the menu entry directly without popping the menu up. Each entry carries its action
    // as an integer in its data, so the match doesn't depend on the entry's text or position.
    QTableView* table = workspace->listView()->table();
    QWidget* cell = table->indexWidget(table->model()->index(row, StockTableModel::actions));
    ASSERT_NE(cell, nullptr);
    auto* menuButton = cell->findChild<QToolButton*>(QStringLiteral("stockActionMenu"));
    for (QAction* entry : menuButton->menu()->actions()) {
      if (entry->data().toInt() == static_cast<int>(action)) entry->trigger();
    }
  }

  // Declared before the workspace so that it is destroyed after it; the workspace is built from
  // this object's context.
  WorkspaceWorld world;
  std::unique_ptr<StockWorkspace> workspace;
};

TEST_F(StockWorkspaceTest, AnEmptyInventoryShowsTheEmptyPanelAndNoPager) {
  open();
  EXPECT_TRUE(workspace->findChild<QWidget*>(QStringLiteral("stockEmptyPanel"))->isVisible());
  // With no products the pager is expected not to exist at all, rather than to be hidden.
  EXPECT_EQ(workspace->findChild<SVPaginationBar*>(QStringLiteral("stockPager")), nullptr);
  EXPECT_EQ(label("productsPill")->text(), "0 Products");
  EXPECT_EQ(label("lowPill")->text(), "0 Low");
  EXPECT_EQ(label("outPill")->text(), "0 Out");
  EXPECT_EQ(label("shownCount")->text(), "0 shown / 0");
}

TEST_F(StockWorkspaceTest, ListsPagesSearchesAndFilters) {
  // One product more than a page of 50, so the second page holds exactly one row.
  for (int index = 0; index < 51; ++index) {
    world.offline.clock.advanceMicroseconds(1000);
    // The two-digit padding makes name order equal number order, and keeps the later search exact:
    // "item 4" matches Item 40 to Item 49, while an unpadded "Item 4" would make eleven.
    world.offline.repository.addProduct(
        productInput(QStringLiteral("Item %1").arg(index, 2, 10, QLatin1Char('0')), index));
  }
  open();
  EXPECT_EQ(workspace->listView()->table()->model()->rowCount(), 50);
  auto* pager = workspace->findChild<SVPaginationBar*>(QStringLiteral("stockPager"));
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->summaryLabel()->text(), "51 products - Page 1 of 2");
  QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return workspace->listView()->table()->model()->rowCount() == 1; }));
  EXPECT_EQ(workspace->listView()
                ->table()
                ->model()
                ->data(workspace->listView()->table()->model()->index(0, 0))
                .toString(),
            "Item 50");

  auto* search = workspace->findChild<SVInput*>(QStringLiteral("stockSearch"));
  QTest::keyClicks(search->lineEdit(), QStringLiteral("item 4"));
  EXPECT_EQ(label("shownCount")->text(), "10 shown / 10");
  // The search began on page 2, but its ten matches fit on one page, so the workspace must have
  // gone back to the first.
  EXPECT_EQ(workspace->state().heldPage(), 1);
  // These keys are added to the existing text, so the search becomes "item 4zz" and matches
  // nothing.
  QTest::keyClicks(search->lineEdit(), QStringLiteral("zz"));
  EXPECT_TRUE(workspace->findChild<QWidget*>(QStringLiteral("stockEmptyPanel"))->isVisible());

  search->lineEdit()->clear();
  auto* filters = workspace->findChild<QToolButton*>(QStringLiteral("stockFilters"));
  EXPECT_EQ(filters->text(), "Filters");
  QTest::mouseClick(filters, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return workspace->findChild<QWidget*>(QStringLiteral("statusDropdown"))->isVisible(); }));
  EXPECT_TRUE(filters->property("highlighted").toBool());
}

TEST_F(StockWorkspaceTest, AddingAProductSavesReloadsAndConfirms) {
  open();
  click(workspace.get(), QStringLiteral("addProduct"));
  auto* dialog = waitForChild<ProductDialog>(workspace.get());
  ASSERT_NE(dialog, nullptr);
  type(dialog, QStringLiteral("productName"), QStringLiteral("Premium Rice"));
  // Only the name has been filled in, so this save must be refused for its missing price.
  click(dialog, QStringLiteral("productSave"));
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("productError"))->text(),
            "Selling price must be greater than zero.");
  EXPECT_TRUE(dialog->isVisible()) << "a refused save keeps the dialog open";
  type(dialog, QStringLiteral("purchasePrice"), QStringLiteral("540"));
  type(dialog, QStringLiteral("salePrice"), QStringLiteral("620"));
  // The margin is 620 - 540 = 80, and the percentage is taken of the purchase price: 80 / 540 =
  // 14.8%. Taken of the selling price it would be 12.9%.
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("marginText"))->text(),
            QString::fromUtf8("Estimated margin: \u20B980 (14.8%)"));
  type(dialog, QStringLiteral("openingStock"), QStringLiteral("12"));
  click(dialog, QStringLiteral("gstChip_5"));
  click(dialog, QStringLiteral("productSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lastSnack().isEmpty(); }));
  EXPECT_EQ(lastSnack(), "Product saved offline. Pending sync: 1");
  // The refused save must not have reported a change; just the accepted one counts.
  EXPECT_EQ(world.dataChangedCalls, 1);
  const QList<StockListItem> stored = world.offline.repository.searchStockItems();
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored.at(0).gstRate, 5);
  EXPECT_EQ(stored.at(0).currentStock, 12);
  EXPECT_EQ(workspace->state().productCount(), 1);
}

TEST_F(StockWorkspaceTest, EditingOnlyTheNameKeepsTheStoredValues) {
  // The unit, category, price, tax rate and minimum stock differ from what productInput gives, so
  // a value that the dialog resets on saving shows up in the checks below.
  AddProductInput bag = productInput(QStringLiteral("Basmati"), 4, 12.75);
  bag.unit = QStringLiteral("bag");
  bag.gstRate = 3;
  bag.category = QStringLiteral("Pulses");
  bag.minimumStock = 1.25;
  bag.templateFields = {{"importedNote", "from cloud"}};
  world.offline.repository.addProduct(bag);
  open();
  rowAction(0, StockAction::edit);
  auto* dialog = waitForChild<ProductDialog>(workspace.get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<SVInput*>(QStringLiteral("salePrice"))->text(), "12.75");
  EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("gstChip_3"))->isChecked());
  type(dialog, QStringLiteral("productName"), QStringLiteral("Basmati Gold"));
  click(dialog, QStringLiteral("productSave"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lastSnack().isEmpty(); }));
  // Adding and then editing the same unsynced product leaves one pending entry, not two.
  EXPECT_EQ(lastSnack(), "Product updated offline. Pending sync: 1");
  const StockListItem stored = world.offline.repository.searchStockItems().at(0);
  EXPECT_EQ(stored.name, "Basmati Gold");
  EXPECT_EQ(stored.salePrice, 12.75);
  EXPECT_EQ(stored.unit, "bag");
  EXPECT_EQ(stored.gstRate, 3);
  EXPECT_EQ(stored.category, "Pulses");
  EXPECT_EQ(stored.minimumStock, 1.25);
  EXPECT_EQ(stored.templateFields.value(QStringLiteral("importedNote")), "from cloud");
}

TEST_F(StockWorkspaceTest, AdjustingStockReportsTheNewStockOrTheRefusal) {
  world.offline.repository.addProduct(productInput(QStringLiteral("Sugar"), 3));
  open();
  const auto adjust = [&](StockAction action, const QString& quantity, const QString& notes = {}) {
    // Moves the clock on by a second so that successive ledger entries have different times, which
    // keeps their order definite.
    world.offline.clock.advanceMicroseconds(1000000);
    rowAction(0, action);
    auto* dialog = waitForChild<AdjustStockDialog>(workspace.get());
    ASSERT_NE(dialog, nullptr);
    type(dialog, QStringLiteral("adjustQuantity"), quantity);
    if (!notes.isEmpty()) type(dialog, QStringLiteral("adjustNotes"), notes);
    click(dialog, QStringLiteral("adjustUpdate"));
    // Waits until the dialog is gone as a child, not merely hidden, so the next call cannot pick
    // up the old one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<AdjustStockDialog*>() == nullptr; }));
  };
  // An empty quantity still closes the dialog; the refusal appears in the workspace's own error
  // label, unlike in the product dialog, which stays open.
  adjust(StockAction::add, QString());
  EXPECT_EQ(label("stockError")->text(), "Enter stock quantity to adjust.");
  // 3 - 5 would give -2, so the stock must stay at 3 and no data change may be reported.
  adjust(StockAction::reduce, QStringLiteral("5"));
  EXPECT_EQ(label("stockError")->text(), "Stock cannot go below zero.");
  EXPECT_EQ(world.offline.repository.searchStockItems().at(0).currentStock, 3);
  EXPECT_EQ(world.dataChangedCalls, 0);

  // 3 - 3 = 0 is allowed, as zero is the lower limit. The pending count is 2: the added product
  // and this movement. The spaces around the note are expected to be trimmed.
  adjust(StockAction::reduce, QStringLiteral("3"), QStringLiteral(" broken seal "));
  EXPECT_EQ(lastSnack(), "Stock updated to 0. Pending sync: 2");
  EXPECT_FALSE(label("stockError")->isVisible());
  EXPECT_EQ(label("outPill")->text(), "1 Out");
  adjust(StockAction::add, QStringLiteral("2.5"));
  // A whole stock shows without decimals and a fractional one with two, hence "0" above and "2.50"
  // here.
  EXPECT_EQ(lastSnack(), "Stock updated to 2.50. Pending sync: 3") << lastSnack().toStdString();
  EXPECT_EQ(world.dataChangedCalls, 2);
  // The ledger runs newest first: index 0 is the addition of 2.5, index 1 this reduction and index
  // 2 the opening stock.
  EXPECT_EQ(world.offline.repository.loadStockLedger(world.offline.repository.searchStockItems().at(0).id)
                .at(1)
                .reason,
            "damage: broken seal");

  rowAction(0, StockAction::history);
  auto* sheet = waitForChild<StockHistorySheet>(workspace.get());
  ASSERT_NE(sheet, nullptr);
  QStringList reasons;
  for (QLabel* reason : sheet->findChildren<QLabel*>(QStringLiteral("historyReason")))
    reasons << reason->text();
  EXPECT_EQ(reasons, (QStringList{"Purchase", "Damage: broken seal", "Opening stock"}));
  QStringList quantities;
  for (QLabel* quantity : sheet->findChildren<QLabel*>(QStringLiteral("historyQuantity")))
    quantities << quantity->text();
  // The signs show the direction of each movement, and together they give the current stock: 3 - 3
  // + 2.5 = 2.5.
  EXPECT_EQ(quantities, (QStringList{"+2.50", "-3", "+3"}));
  sheet->reject();
}

TEST_F(StockWorkspaceTest, HistoryWithoutMovementsSaysSo) {
  open();
  // Built directly with an empty ledger instead of through a row's menu. It is a local object with
  // a parent, which works because it leaves scope before the workspace is destroyed and so is
  // removed from its children first.
  StockHistorySheet empty(StockListItem{.id = "p", .name = "Nothing"}, {}, workspace.get());
  EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("historyTitle"))->text(), "Nothing");
  EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("historyEmpty"))->text(), "No stock movement found.");
}

TEST_F(StockWorkspaceTest, APickedImageIsCheckedAndCopiedIntoTheProductImagesFolder) {
  // Declared before the environment overrides, so the folder still exists when they are undone in
  // reverse order.
  QTemporaryDir home;
  ScopedEnv homeEnv("HOME", home.path().toUtf8());
  ScopedEnv documents("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());
  const QString picked = home.filePath(QStringLiteral("shelf.PNG"));
  QFile file(picked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // These few bytes must be enough to be accepted, so the check cannot rely on decoding a whole
  // picture. The text file below has a .png name yet must be refused, so the name alone doesn't
  // decide either.
  file.write(QByteArray::fromHex("89504E470D0A1A0A0000000D49484452"));
  file.close();
  const QString text = home.filePath(QStringLiteral("notes.png"));
  QFile notImage(text);
  ASSERT_TRUE(notImage.open(QIODevice::WriteOnly));
  notImage.write("plain text, not an image");
  notImage.close();

  open();
  click(workspace.get(), QStringLiteral("addProduct"));
  auto* dialog = waitForChild<ProductDialog>(workspace.get());
  ASSERT_NE(dialog, nullptr);
  // The answer has to be queued before the click that asks for a file.
  world.fileDialogs.queueAnswer(text);
  click(dialog, QStringLiteral("chooseImage"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->form().errorText.has_value(); }));
  EXPECT_EQ(dialog->form().errorText, std::optional<QString>("Only JPG, PNG, or WebP images allowed."));
  world.fileDialogs.queueAnswer(picked);
  click(dialog, QStringLiteral("chooseImage"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->form().imagePath.has_value(); }));
  ASSERT_TRUE(dialog->form().imagePath.has_value());
  const QFileInfo copy(*dialog->form().imagePath);
  EXPECT_EQ(copy.dir().dirName(), "product_images");
  EXPECT_TRUE(copy.fileName().startsWith(QStringLiteral("product_")));
  // The picked file ends in .PNG, so the copy's extension must have been put into lower case.
  EXPECT_TRUE(copy.fileName().endsWith(QStringLiteral(".png")));
  EXPECT_TRUE(copy.exists());
  // An accepted image also clears the error left by the refused one.
  EXPECT_FALSE(dialog->form().errorText.has_value());
  EXPECT_EQ(world.fileDialogs.calls().at(0).filter, "Product images (*.jpg *.jpeg *.png *.webp)");
  click(dialog, QStringLiteral("removeImage"));
  EXPECT_FALSE(dialog->form().imagePath.has_value());
  EXPECT_TRUE(copy.exists()) << "removing the image deletes no file";
  dialog->reject();
}

TEST_F(StockWorkspaceTest, NarrowWidthShowsTilesAndTheServiceTemplateShowsItsCatalogue) {
  world.offline.repository.addProduct(productInput(QStringLiteral("Soap"), 6));
  open(400);
  EXPECT_FALSE(workspace->listView()->showsTable());
  const QList<QWidget*> tiles = workspace->findChildren<QWidget*>(QStringLiteral("stockTile"));
  ASSERT_EQ(tiles.size(), 1);
  EXPECT_EQ(tiles.at(0)->findChild<QLabel*>(QStringLiteral("stockTileQuantity"))->text(), "6");

  world.profile.businessTemplate = BusinessTemplate::service;
  // Opens a new workspace under the changed template; the tile pointers collected above belong to
  // the old one and must not be used after this.
  open();
  EXPECT_TRUE(workspace->findChild<QWidget*>(QStringLiteral("serviceCatalogCard"))->isVisible());
  EXPECT_EQ(workspace->findChild<QTableView*>(QStringLiteral("stockTable"))->isVisible(), false);
}

TEST_F(StockWorkspaceTest, TheActionsMenuOpensInsideTheWindow) {
  world.offline.repository.addProduct(productInput(QStringLiteral("Rice"), 5));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // A window narrower and shorter than the screen, its right edge well inside it.
  for (const int width : {1000, 700, 420}) {
    SCOPED_TRACE(width);
    open(width);
    // open() sets a height of 720, so the smaller height has to be applied afterwards.
    workspace->resize(width, 420);
    workspace->move(screen.topLeft() + QPoint(10, 10));
    // Lets pending resize and layout events run before a button is looked up and clicked.
    QTest::qWait(0);
    QToolButton* button = nullptr;
    for (QToolButton* candidate : workspace->findChildren<QToolButton*>(QStringLiteral("stockActionMenu"))) {
      // Buttons of this name may also exist in a hidden layout, and just a visible one can be
      // clicked.
      if (candidate->isVisible()) button = candidate;
    }
    ASSERT_NE(button, nullptr);
    QRect shown;
    // Armed before the click, because a tool button's menu can hold the click in its own event
    // loop until it closes. The timer then records the menu's place and closes it, letting the
    // test go on.
    QTimer::singleShot(50, [&] {
      if (QMenu* menu = button->menu(); menu->isVisible()) {
        shown = menu->geometry();
        menu->close();
      }
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // Outlasts the 50 ms timer in case the click returned at once, so the callback runs while the
    // locals it refers to are still alive.
    QTest::qWait(100);
    // Mapped to global coordinates because a popup menu's geometry is given in those too.
    const QRect window(workspace->mapToGlobal(QPoint(0, 0)), workspace->size());
    // A null rectangle means the menu was not open when the timer fired, which this keeps apart
    // from a menu in the wrong place.
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(window.contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height() << " in "
        << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
  }
}

}  // namespace
