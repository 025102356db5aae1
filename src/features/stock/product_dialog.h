#pragma once

#include <QDialog>
#include <QMap>

#include <functional>

#include <QCoroTask>

#include "features/stock/product_form_rules.h"

class Clock;
class FileDialogs;
class QLabel;
class SVIconButton;
class SVInput;

// What the product dialog needs besides the product: the file chooser, where picked
// images are copied, and the clock that names the copies and the generated SKUs.
struct ProductDialogServices {
  FileDialogs& fileDialogs;
  QString imagesFolder;
  const Clock& clock;
};

// Adds a product (no product given) or edits one. It writes nothing to the business
// data: accepted, it holds the input the workspace hands to the facade.
class ProductDialog final : public QDialog {
  Q_OBJECT

 public:
  ProductDialog(BusinessTemplate businessTemplate, std::optional<StockListItem> product,
                ProductDialogServices services, QWidget* parent);

  const ProductFormState& form() const { return form_; }
  // Runs the image chooser and copies the pick (the "Choose image" button's action).
  QCoro::Task<void> pickImage();

 private:
  QWidget* buildBasicSection();
  QWidget* buildTemplateSection();
  QWidget* buildPricingSection();
  QWidget* buildDescriptionSection();
  SVInput* textField(const QString& objectName, const QString& label, QString* target, int lines = 1,
                     const QString& helper = {});
  SVInput* numberField(const QString& objectName, const QString& label, QString* target,
                       const QString& helper = {});
  void showMargin();
  void showImage();
  void showError();
  void save();

  ProductFormState form_;
  ProductDialogServices services_;
  SVInput* sku_ = nullptr;
  QLabel* margin_ = nullptr;
  QLabel* marginIcon_ = nullptr;
  QWidget* marginBox_ = nullptr;
  QLabel* thumbnail_ = nullptr;
  QLabel* imageName_ = nullptr;
  SVIconButton* removeImage_ = nullptr;
  QLabel* error_ = nullptr;
};
