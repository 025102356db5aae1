/*
 * Supplies the stock pictures: the workspace with its data loaded, and dialogs opened over a plain
 * stage. A factory runs only when its entry is built, and a dialog is made later still, in the
 * first show event of its stage. They all take their data from SampleShop::instance().
 */
#include "app/screens/stock_screens.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/root/root_services.h"
#include "app/screens/sample_shop.h"
#include "features/stock/adjust_stock_dialog.h"
#include "features/stock/product_dialog.h"
#include "features/stock/stock_history_sheet.h"
#include "features/stock/stock_workspace.h"

namespace {

// There is no time limit, so the condition must be one that running the event loop brings about.
void spinUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A window that opens its dialog once it has its drawn size, laid in it as a
// child so that the picture holds both.
class DialogStage final : public QWidget {
 public:
  // With embed the dialog becomes a child inside the stage; without it the dialog opens as a
  // window of its own.
  DialogStage(const QString& languageCode, std::function<QDialog*(QWidget* stage)> make, bool embed = true)
      : make_(std::move(make)), embed_(embed) {
    new AppLanguageScope(this, languageCode);
    setStyleSheet(QStringLiteral("DialogStage { background: #94A3B8; }"));
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(0x94, 0xA3, 0xB8));
    setPalette(shade);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; the dialog is made for the first one
    // only.
    if (dialog_ != nullptr) return;
    dialog_ = make_(this);
    if (embed_) {
      // Dropping the dialog flag turns it into an ordinary child widget. Changing the flags also
      // hides it, which is why show() has to follow.
      dialog_->setWindowFlags(Qt::Widget);
      dialog_->setAutoFillBackground(true);
      dialog_->adjustSize();
      // Leaves at least 16 pixels of height free. On a stage 600 high, a dialog that wants 700
      // gets 584 and sits 8 pixels from the top.
      const QSize size = dialog_->size().boundedTo(this->size() - QSize(0, 16));
      dialog_->resize(size);
      dialog_->move((width() - size.width()) / 2, std::max(0, (height() - size.height()) / 2));
      dialog_->show();
    } else {
      // open() returns at once, where exec() would hold up this show event until the dialog
      // closed.
      dialog_->open();
    }
  }

 private:
  std::function<QDialog*(QWidget*)> make_;
  bool embed_;
  // Null until the first show; the factories below pass the stage as parent, which then deletes
  // the dialog.
  QDialog* dialog_ = nullptr;
};

QWidget* workspaceScreen(const QString& languageCode) {
  auto* root = new QWidget();
  new AppLanguageScope(root, languageCode);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(16, 16, 16, 16);
  auto* workspace = new StockWorkspace(SampleShop::instance().context(languageCode), root);
  layout->addWidget(workspace);
  // Returning earlier would give a picture of the loading state instead of the stock.
  spinUntil([&] { return !workspace->state().loading; });
  return root;
}

}  // namespace

QList<ScreenEntry> stockScreens() {
  return {
      {QStringLiteral("stock-workspace"),
       [](const QString& language, const ScreenTranslate&) { return workspaceScreen(language); }},
      {QStringLiteral("stock-product-add"),
       [](const QString& language, const ScreenTranslate&) -> QWidget* {
         return new DialogStage(language, [](QWidget* stage) {
           SampleShop& shop = SampleShop::instance();
           return new ProductDialog(BusinessTemplate::medicalExpiry, std::nullopt,
                                    {shop.fileDialogs(), QString(), shop.clock()}, stage);
         });
       }},
      {QStringLiteral("stock-product-edit"),
       [](const QString& language, const ScreenTranslate&) -> QWidget* {
         return new DialogStage(language, [](QWidget* stage) {
           SampleShop& shop = SampleShop::instance();
           // An existing item opens the dialog for editing, where std::nullopt above opens it for
           // a new product.
           return new ProductDialog(BusinessTemplate::generalRetail, shop.firstStockItem(),
                                    {shop.fileDialogs(), QString(), shop.clock()}, stage);
         });
       }},
      {QStringLiteral("stock-adjust"),
       [](const QString& language, const ScreenTranslate&) -> QWidget* {
         return new DialogStage(language, [](QWidget* stage) {
           return new AdjustStockDialog(SampleShop::instance().firstStockItem(), true, stage);
         });
       }},
      {QStringLiteral("stock-history"),
       [](const QString& language, const ScreenTranslate&) -> QWidget* {
         return new DialogStage(
             language,
             [](QWidget* stage) {
               SampleShop& shop = SampleShop::instance();
               const StockListItem first = shop.firstStockItem();
               // The ledger is loaded by the id of the same item the sheet is given, so heading
               // and history belong together.
               return new StockHistorySheet(first, shop.services().repository.loadStockLedger(first.id),
                                            stage);
             },
             false);
       }},
  };
}
