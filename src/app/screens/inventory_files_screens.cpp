/*
 * Draws the import preview from a small made-up sheet: the rows are planned against the sample
 * shop's products, and the dialog for that plan is placed inside the stage. All of this happens at
 * the first show, because the dialog is fitted to the size the stage has then.
 */
#include "app/screens/inventory_files_screens.h"

#include <QDialog>
#include <QResizeEvent>

#include "app/i18n/language_scope.h"
#include "app/screens/sample_shop.h"
#include "core/offline/offline_repository.h"
#include "core/stock/inventory_import_export_service.h"
#include "features/stock/import_preview_dialog.h"
#include "features/stock/product_form_rules.h"

namespace {

// Lays the preview inside itself once it has its drawn size, so the picture holds it.
class PreviewStage final : public QWidget {
 public:
  explicit PreviewStage(const QString& languageCode) {
    new AppLanguageScope(this, languageCode);
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(0x94, 0xA3, 0xB8));
    setPalette(shade);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // Later shows keep the dialog and do not plan the rows again.
    if (dialog_ != nullptr) return;
    QList<StockListItem> products =
        SampleShop::instance().context(QStringLiteral("en")).repository.searchStockItems();
    // The first data row borrows the name of a product the shop already has, so the sheet mixes a
    // known product with others. The fixed name is used only for an empty shop.
    const QString first = products.isEmpty() ? QStringLiteral("Basmati Rice") : products.first().name;
    // The first row is the header. The data rows vary on purpose: a repeated name and SKU under
    // two categories, a category in lower case with price 0 and stock -2, and a row without
    // category with the fractional stock 18.5.
    const QList<QStringList> rows{
        {"Product Name", "Category", "Barcode", "SKU", "Sale Price", "Opening Stock"},
        {first, "Grocery", "", "", "72", "30"},
        {"Kissan Jam 500g", "Snacks", "8901030", "JAM-500", "145", "12"},
        {"Kissan Jam 500g", "Food & Beverage", "", "JAM-500", "145", "4"},
        {"Patanjali Ghee 1L", "grocery", "", "", "0", "-2"},
        {"Red Label Tea 500g", "", "8901031", "TEA-500", "260", "18.5"},
    };
    const InventoryImportPlan plan = InventoryImportExportService().planImportRows(
        product_form::categories(), products, rows, QStringLiteral("inventory.csv"));
    dialog_ = new ImportPreviewDialog(plan, product_form::categories(), this);
    dialog_->setWindowFlags(Qt::Widget);
    dialog_->setAutoFillBackground(true);
    // Leaves at least 8 pixels on each side: on a 400 by 600 stage a 640 by 500 dialog becomes 384
    // by 500 at (8, 50).
    const QSize size = dialog_->size().boundedTo(this->size() - QSize(16, 16));
    dialog_->resize(size);
    dialog_->move((width() - size.width()) / 2, (height() - size.height()) / 2);
    dialog_->show();
  }

 private:
  QDialog* dialog_ = nullptr;
};

}  // namespace

QList<ScreenEntry> inventoryFilesScreens() {
  return {
      {QStringLiteral("stock-import-preview"),
       [](const QString& language, const ScreenTranslate&) -> QWidget* {
         return new PreviewStage(language);
       }},
  };
}
