#include "app/screens/screen_registry.h"

#include <QAbstractButton>
#include <QDialog>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"

#include "app/kit/kit_gallery.h"
#include "app/root/app_loading_screen.h"
#include "app/root/load_failed_screen.h"
#include "app/screens/sample_shop.h"
#include "features/expenses/expense_form_dialog.h"
#include "features/expenses/expenses_workspace.h"
#include "features/reports/reports_workspace.h"

namespace {

// A root in the language, holding the screen that `make` builds inside it (so the screen
// finds its language while it is built).
QWidget* inLanguage(const QString& languageCode, const std::function<QWidget*(QWidget* root)>& make) {
  auto* root = new QWidget;
  new AppLanguageScope(root, languageCode);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(make(root));
  return root;
}

// A dialog drawn in place over a dimmed backdrop, as it shows over its screen.
QWidget* dialogOver(const QString& languageCode, const std::function<QDialog*(QWidget* root)>& make) {
  auto* root = new QWidget;
  new AppLanguageScope(root, languageCode);
  root->setAutoFillBackground(true);
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, QColor(0x47, 0x55, 0x69));
  root->setPalette(palette);
  root->resize(1280, 720);
  QDialog* dialog = make(root);
  dialog->setWindowFlags(Qt::Widget);
  dialog->setAutoFillBackground(true);
  dialog->setStyleSheet(QStringLiteral("QDialog { background: white; border-radius: 12px; }"));
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(12, 16, 12, 16);
  layout->addWidget(dialog, 0, Qt::AlignCenter);
  return root;
}

void press(QWidget* screen, const char* name) {
  if (auto* button = screen->findChild<QAbstractButton*>(QLatin1String(name))) button->click();
}

ExpenseRow sampleExpense() {
  return {QStringLiteral("exp-3"),
          QStringLiteral("electricity"),
          99.5,
          QStringLiteral("State Power Board"),
          QStringLiteral("Meter reading 4512"),
          LocalPaymentMethod::upi,
          DateTime::local(2025, 4, 5)};
}

}  // namespace

QList<ScreenEntry> screenRegistry() {
  return {
      {QStringLiteral("kit-gallery"),
       [](const QString&, const ScreenTranslate& translate) { return buildKitGallery(translate); }},
      // The start-up screens are always in English: no language scope is placed there.
      {QStringLiteral("app-loading"),
       [](const QString&, const ScreenTranslate&) {
         auto* screen = new AppLoadingScreen();
         screen->finishFadeIn();
         return screen;
       }},
      {QStringLiteral("load-failed"),
       [](const QString&, const ScreenTranslate&) {
         return new LoadFailedScreen(QStringLiteral("Offline state could not be read."), [] {});
       }},
      {QStringLiteral("expenses"),
       [](const QString& code, const ScreenTranslate&) {
         return inLanguage(code, [code](QWidget* root) {
           return new ExpensesWorkspace(SampleShop::instance().context(code), root);
         });
       }},
      {QStringLiteral("expenses-range"),
       [](const QString& code, const ScreenTranslate&) {
         QWidget* screen = inLanguage(code, [code](QWidget* root) {
           return new ExpensesWorkspace(SampleShop::instance().context(code), root);
         });
         press(screen, "rangeToggle");
         return screen;
       }},
      {QStringLiteral("expense-add"),
       [](const QString& code, const ScreenTranslate&) {
         return dialogOver(code, [](QWidget* root) -> QDialog* {
           return new ExpenseFormDialog(std::nullopt, SampleShop::instance().clock(),
                                        SampleShop::instance().crashLog(), root);
         });
       }},
      {QStringLiteral("expense-edit"),
       [](const QString& code, const ScreenTranslate&) {
         return dialogOver(code, [](QWidget* root) -> QDialog* {
           return new ExpenseFormDialog(sampleExpense(), SampleShop::instance().clock(),
                                        SampleShop::instance().crashLog(), root);
         });
       }},
      {QStringLiteral("expense-delete"),
       [](const QString& code, const ScreenTranslate&) {
         return dialogOver(code,
                           [](QWidget* root) { return makeDeleteExpenseDialog(sampleExpense(), root); });
       }},
      {QStringLiteral("reports"),
       [](const QString& code, const ScreenTranslate&) {
         return inLanguage(code, [code](QWidget* root) {
           return new ReportsWorkspace(SampleShop::instance().context(code), root);
         });
       }},
      {QStringLiteral("reports-period"),
       [](const QString& code, const ScreenTranslate&) {
         QWidget* screen = inLanguage(code, [code](QWidget* root) {
           return new ReportsWorkspace(SampleShop::instance().context(code), root);
         });
         press(screen, "periodToggle");
         press(screen, "reportPreset-4");
         return screen;
       }},
  };
}
