/*
 * Tests the stock workspace's export, template and import flows, with scripted answers in place of
 * a file chooser. The fixture stores two products, and open() shows the workspace and waits until
 * its list is loaded. A flow test queues the chooser's answer, clicks through the buttons, waits
 * for the message or the error line, and then checks the saved file or the stored products. Two
 * tests skip the workspace and build the preview dialog straight from an import plan.
 */
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/kit/pos_theme.h"
#include "app/kit/sv_select_input.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/offline/offline_repository.h"
#include "core/stock/inventory_import_export_service.h"
#include "features/stock/import_preview_dialog.h"
#include "features/stock/product_form_rules.h"
#include "features/stock/stock_workspace.h"
#include "support/workspace_world.h"

namespace {

// The fixed purchase price 40 and unit kg let the import test see that values missing from a file
// survive an update.
AddProductInput productInput(const QString& name, double stock, const QString& barcode) {
  AddProductInput input;
  input.name = name;
  input.category = QStringLiteral("Grocery");
  input.unit = QStringLiteral("kg");
  input.salePrice = 50;
  input.purchasePrice = 40;
  input.openingStock = stock;
  input.barcode = barcode;
  return input;
}

template <class T>
T* waitForChild(QWidget* parent, const QString& name = {}) {
  // Counts a widget only once it is visible, and runs the event loop while waiting. Null means it
  // never appeared, so callers check the result. With an empty name any child of type T will do.
  T* found = nullptr;
  const bool shown = QTest::qWaitFor([&] {
    found = parent->findChild<T*>(name);
    return found != nullptr && found->isVisible();
  });
  return shown ? found : nullptr;
}

class InventoryFilesWorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.initializeBusiness();
    world.profile.businessTemplate = BusinessTemplate::generalRetail;
    world.offline.repository.addProduct(productInput("Basmati Rice", 12, "8901"));
    // Moves the clock on by one millisecond, so the two products are not added at the same
    // instant.
    world.offline.clock.advanceMicroseconds(1000);
    world.offline.repository.addProduct(productInput("Toor Dal", 4, "8902"));
  }

  void open(int width = 1280) {
    workspace = std::make_unique<StockWorkspace>(world.context());
    workspace->resize(width, 720);
    workspace->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->state().loading; }));
  }

  void click(QWidget* parent, const QString& name) {
    // Waiting for visibility also covers entries of a sheet that the previous click has just
    // opened. Nothing is awaited after the click: the caller waits for its effect.
    auto* button = waitForChild<QAbstractButton>(parent, name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }

  QString lastSnack() const {
    // Empty without a host, so a wait can poll this before the first message.
    SnackBarHost* host = SnackBarHost::find(workspace.get());
    return host != nullptr ? host->lastMessage() : QString();
  }
  QString errorLine() const { return workspace->findChild<QLabel*>("stockError")->text(); }
  bool idle() const { return !workspace->state().fileOperationRunning; }

  QString writeImport(const QByteArray& csv) {
    // Each call overwrites the same import.csv, and the file is closed when it goes out of scope,
    // before the path is used.
    QFile file(dir.filePath("import.csv"));
    file.open(QIODevice::WriteOnly);
    file.write(csv);
    return file.fileName();
  }

  QString metric(ImportPreviewDialog* dialog, const QString& label) {
    return dialog->findChild<QLabel*>("importMetric" + label)->text();
  }

  // Presses a key on a row's choice and waits until the dialog has redrawn.
  void press(ImportPreviewDialog* dialog, const QString& select, Qt::Key key) {
    // A redraw replaces the selects, so the guarded pointer turning null shows that it has
    // happened. Afterwards the select has to be looked up again by name.
    QPointer<SVSelectInput> input = dialog->findChild<SVSelectInput*>(select);
    ASSERT_NE(input, nullptr) << select.toStdString();
    input->comboBox()->setFocus();
    QTest::keyClick(input->comboBox(), key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.isNull(); })) << "the preview did not redraw";
  }

  QList<StockListItem> products() { return world.offline.repository.searchStockItems(); }

  QTemporaryDir dir;
  WorkspaceWorld world;
  // Declared last, so it is destroyed before the world whose context it uses.
  std::unique_ptr<StockWorkspace> workspace;
};

TEST_F(InventoryFilesWorkspaceTest, ThePreviewShowsItsChoicesAndReasonsWhole) {
  const QStringList categories = product_form::categories();
  // Widget names carry the file's row number, with the header as row 1: item 0 is row 2, and item
  // 2, with price 0 and stock -2, is row 4.
  const QList<QStringList> rows{
      {"Product Name", "Category", "Barcode", "SKU", "Sale Price", "Opening Stock"},
      {"Kissan Jam 500g", "Food & Beverage", "", "JAM-500", "145", "4"},
      {"Kissan Jam 500g", "Food & Beverage", "", "JAM-500", "145", "4"},
      {"Patanjali Ghee 1L", "grocery", "", "", "0", "-2"},
  };
  const InventoryImportPlan plan =
      InventoryImportExportService().planImportRows(categories, {}, rows, "a.csv");
  ASSERT_TRUE(plan.items.at(2).error.has_value());
  // Measured in the program's own theme, restored afterwards for the other tests.
  const QString sheet = qApp->styleSheet();
  const QPalette palette = QApplication::palette();
  const QFont font = QApplication::font();
  installPosTheme(*qApp);
  // The guard also runs when a failed assertion leaves the test early.
  const auto restore = qScopeGuard([&] {
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(palette);
    QApplication::setFont(font);
  });
  for (const int width : {1280, 400}) {
    SCOPED_TRACE(width);
    QWidget window;
    window.resize(width, 720);
    window.show();
    // The window owns the dialog and deletes it at the end of each round.
    auto* dialog = new ImportPreviewDialog(plan, categories, &window);
    dialog->show();
    QTest::qWait(0);
    // "Update Existing" and "Food & Beverage" stand whole in their selects.
    press(dialog, "importAction-3", Qt::Key_Up);
    // The row starts at Create New; the first key gives Skip, this one Update Existing.
    press(dialog, "importAction-3", Qt::Key_Up);
    ASSERT_EQ(dialog->findChild<SVSelectInput*>("importAction-3")->comboBox()->currentText(),
              "Update Existing");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog->findChild<SVSelectInput*>("importAction-3")->isVisible(); }));
    QTest::qWait(0);
    for (SVSelectInput* select : dialog->findChildren<SVSelectInput*>()) {
      QComboBox* combo = select->comboBox();
      QStyleOptionComboBox option;
      option.initFrom(combo);
      // initFrom() copies only general widget state, so the editable flag is set by hand.
      option.editable = combo->isEditable();
      // Text is measured against the edit field, since the frame and the arrow take part of the
      // combo's width.
      const QRect field =
          combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
      EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->currentText()), field.width())
          << select->objectName().toStdString() << ": " << combo->currentText().toStdString();
    }
    if (width < 760) continue;  // cards: no rows to line up
    // The columns stand side by side, none over another.
    for (QWidget* row : dialog->findChildren<QWidget*>()) {
      if (!row->objectName().startsWith("inventoryImportPreviewRow-")) continue;
      QList<QWidget*> cells = row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
      // findChildren() promises no order by position, so the cells are sorted from left to right
      // before neighbours are compared.
      std::sort(cells.begin(), cells.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
      // QRect::right() is x + width - 1: a cell at 0 that is 100 wide ends at 99, and a neighbour
      // starting at 100 passes.
      for (qsizetype i = 1; i < cells.size(); ++i)
        EXPECT_LE(cells[i - 1]->geometry().right(), cells[i]->x())
            << row->objectName().toStdString() << " " << i;
      EXPECT_LE(cells.last()->geometry().right(), row->width()) << row->objectName().toStdString();
    }
    // The reason of a refused row is read to its end.
    auto* reason = dialog->findChild<QLabel*>("importStatus-4");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), *plan.items.at(2).error);
    // heightForWidth() is the height the wrapped text needs at this width; a lower label would cut
    // it off.
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width())) << reason->text().toStdString();
  }
}

}  // namespace

TEST_F(InventoryFilesWorkspaceTest, ExportsSaveWhereChosenUnderTheProposedNames) {
  open();
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  struct Case {
    // An empty sheetEntry means the button acts at once, without a sheet of choices.
    QString button, sheetEntry, name, filter, snack;
  };
  const std::vector<Case> cases{
      {"fileExport", "exportCsv", "storvella-inventory-" + today + ".csv", "CSV file (*.csv)",
       "Inventory CSV export saved."},
      {"fileExport", "exportXlsx", "storvella-inventory-" + today + ".xlsx", "Excel workbook (*.xlsx)",
       "Inventory Excel export saved."},
      {"fileTemplate", "", "storvella-inventory-template.xlsx", "Excel workbook (*.xlsx)",
       "Sample template saved."},
  };
  const InventoryImportExportService service;
  for (const Case& c : cases) {
    const QString target = dir.filePath(c.name);
    world.fileDialogs.queueAnswer(target);
    click(workspace.get(), c.button);
    if (!c.sheetEntry.isEmpty()) click(workspace.get(), c.sheetEntry);
    // The three messages differ, so one left over from the previous case cannot end this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastSnack() == c.snack; })) << c.name.toStdString();
    EXPECT_TRUE(idle());
    EXPECT_EQ(world.fileDialogs.calls().last().suggestedPath, c.name);
    EXPECT_EQ(world.fileDialogs.calls().last().filter, c.filter);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    if (c.sheetEntry == "exportCsv") {
      EXPECT_EQ(bytes, service.buildInventoryCsv(workspace->state().catalog().items).toUtf8());
    } else {
      // The saved workbook reads back to the same rows.
      const auto rows = InventoryImportExportService::parseXlsx(bytes);
      // Header plus the two stored products make 3 rows; the template reads back as 2.
      EXPECT_EQ(rows.size(), c.button == "fileTemplate" ? 2 : 3);
    }
  }
  // Cancelling the chooser ends quietly and frees the buttons.
  world.fileDialogs.queueAnswer(std::nullopt);
  click(workspace.get(), "fileTemplate");
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
  EXPECT_TRUE(workspace->findChild<QWidget*>("fileImport")->isEnabled());
  EXPECT_TRUE(errorLine().isEmpty());
}

TEST_F(InventoryFilesWorkspaceTest, NarrowLayoutReachesTheFlowsThroughTheActionsSheet) {
  open(400);
  world.fileDialogs.queueAnswer(dir.filePath("t.xlsx"));
  // At 400 wide the template entry sits in a sheet, which leads to the same chooser and message.
  click(workspace.get(), "moreInventoryActions");
  click(workspace.get(), "inventoryActionTemplate");
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastSnack() == "Sample template saved."; }));
  EXPECT_TRUE(QFile::exists(dir.filePath("t.xlsx")));
}

TEST_F(InventoryFilesWorkspaceTest, PreviewEditsChangeTheMetricsAndTheApplyConfirms) {
  open();
  world.fileDialogs.queueAnswer(
      writeImport("Product Name,Barcode,Sale Price,Opening Stock\n"
                  "Basmati Rice,8901,65,20\n"
                  "Moong Dal,,90,5\n"
                  "Poha,,40,7\n"));
  click(workspace.get(), "fileImport");
  auto* dialog = waitForChild<ImportPreviewDialog>(workspace.get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(workspace->findChild<QWidget*>("fileExport")->isEnabled()) << "buttons wait for the import";
  // Basmati Rice matches the stored barcode 8901 and counts as an update and a duplicate; the
  // other two rows are new.
  EXPECT_EQ(metric(dialog, "Rows"), "Rows  3");
  EXPECT_EQ(metric(dialog, "Create"), "Create  2");
  EXPECT_EQ(metric(dialog, "Update"), "Update  1");
  EXPECT_EQ(metric(dialog, "Duplicates"), "Duplicates  1");
  EXPECT_EQ(dialog->findChild<QLabel*>("importStatus-2")->text(), "barcode match: Basmati Rice");

  // Create New -> Skip on the last row (the choices run Update Existing, Skip, Create New).
  press(dialog, "importAction-4", Qt::Key_Up);
  EXPECT_EQ(metric(dialog, "Create"), "Create  1");
  EXPECT_EQ(dialog->plan().items[2].action, InventoryImportAction::skip);
  // The empty category fell back to Other, the last choice; one up is Food & Beverage.
  press(dialog, "importCategory-3", Qt::Key_Up);
  EXPECT_EQ(dialog->plan().items[1].draft.category, "Food & Beverage");

  click(dialog, "saveImport");
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastSnack().startsWith("Import saved: "); }));
  // Moong Dal is created, Basmati Rice updated and Poha skipped. The pending count is left out of
  // the comparison.
  EXPECT_TRUE(lastSnack().startsWith("Import saved: 1 created, 1 updated, 1 skipped. Pending sync: "));
  EXPECT_TRUE(idle());
  EXPECT_EQ(world.dataChangedCalls, 1);
  EXPECT_EQ(workspace->state().productCount(), 3);
  for (const StockListItem& p : products()) {
    if (p.name == "Basmati Rice") {
      // The file's stock replaces the stored 12; adding would give 32.
      EXPECT_EQ(p.currentStock, 20);
      EXPECT_EQ(p.salePrice, 65);
      EXPECT_EQ(p.purchasePrice, 40) << "a column the file lacks keeps the stored value";
      EXPECT_EQ(p.unit, "kg");
    }
    if (p.name == "Moong Dal") {
      EXPECT_EQ(p.category, "Food & Beverage");
    }
  }
}

TEST_F(InventoryFilesWorkspaceTest, RefusedPlansAndFailingAppliesChangeNothing) {
  open();
  const QList<StockListItem> before = products();
  // A new row whose barcode another product already has: the plan passes, the apply refuses.
  world.fileDialogs.queueAnswer(writeImport("Product Name,Barcode,Sale Price\nNew Oil,8902,10\nGhee,,5\n"));
  click(workspace.get(), "fileImport");
  auto* dialog = waitForChild<ImportPreviewDialog>(workspace.get());
  ASSERT_NE(dialog, nullptr);
  // Barcode 8902 belongs to Toor Dal, so the row starts as an update and has to be moved to Create
  // New by hand. Both keys go to the same combo without running the event loop in between; press()
  // would wait for a redraw after the first.
  QComboBox* action = dialog->findChild<SVSelectInput*>("importAction-2")->comboBox();
  action->setFocus();
  QTest::keyClick(action, Qt::Key_Down);  // Update Existing -> Skip
  QTest::keyClick(action, Qt::Key_Down);  // -> Create New
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return dialog->plan().items[0].action == InventoryImportAction::createNew; }));
  click(dialog, "saveImport");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !errorLine().isEmpty(); }));
  EXPECT_EQ(errorLine(), "Barcode already exists for another product.");
  EXPECT_TRUE(idle());
  EXPECT_FALSE(workspace->state().loading) << "the list comes back after a refused apply";
  // Ghee was a valid new row, yet it is missing too: the apply stores all rows or none.
  EXPECT_EQ(products(), before);
  EXPECT_EQ(world.dataChangedCalls, 0);

  // A file the planner refuses shows why and opens no preview.
  world.fileDialogs.queueAnswer(writeImport("Name,Sale Price\nRice,5\n"));
  click(workspace.get(), "fileImport");
  // The full text is compared because the line may still show the earlier refusal.
  ASSERT_TRUE(QTest::qWaitFor([&] { return errorLine() == "Product Name column is required."; }));
  EXPECT_TRUE(idle());

  // A row in error keeps "Save import" disabled.
  world.fileDialogs.queueAnswer(writeImport("Product Name,Sale Price\nRice,0\n"));
  click(workspace.get(), "fileImport");
  dialog = waitForChild<ImportPreviewDialog>(workspace.get());
  ASSERT_NE(dialog, nullptr);
  // A sale price of 0 puts the row in error, which also locks its action choice.
  EXPECT_FALSE(dialog->findChild<QWidget*>("saveImport")->isEnabled());
  EXPECT_FALSE(dialog->findChild<SVSelectInput*>("importAction-2")->isEnabled());
  // Cancelling ends the file operation and stores nothing.
  click(dialog, "importCancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
  EXPECT_EQ(products(), before);
}

TEST_F(InventoryFilesWorkspaceTest, ThePreviewListsTheFirstHundredRowsAndKeepsTheRest) {
  QList<QStringList> rows{{"Product Name", "Sale Price"}};
  for (int i = 0; i < 150; ++i) rows << QStringList{QString("Item %1").arg(i), "5"};
  const QStringList categories{"Grocery", "Other"};
  const InventoryImportPlan plan =
      InventoryImportExportService().planImportRows(categories, {}, rows, "big.csv");
  QWidget window;
  window.resize(1280, 720);
  // Its labels can be read without showing it. It is declared after its parent window, so it is
  // destroyed first and the window does not delete it again.
  ImportPreviewDialog dialog(plan, categories, &window);
  EXPECT_EQ(dialog.findChild<QLabel*>("importPreviewNote")->text(),
            "Showing first 100 of 150 rows. All valid rows will be saved.");
  int shownRows = 0;
  for (QWidget* row : dialog.findChildren<QWidget*>()) {
    shownRows += row->objectName().startsWith("inventoryImportPreviewRow-") ? 1 : 0;
  }
  EXPECT_EQ(shownRows, 100);
  // The metric counts the whole plan, not the 100 rows on display.
  EXPECT_EQ(dialog.findChild<QLabel*>("importMetricRows")->text(), "Rows  150");
  EXPECT_EQ(dialog.plan().items.size(), 150) << "the rows beyond the preview are saved too";
  EXPECT_TRUE(dialog.findChild<QWidget*>("saveImport")->isEnabled());
}
