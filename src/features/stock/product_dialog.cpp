/*
 * Builds the form for adding or editing one product and keeps its inputs in step with form_. The
 * constructor lays out the sections, then calls showMargin, showImage and showError, which fill
 * labels that must exist by then. After that the inputs write straight into form_ through
 * callbacks, and the show methods redraw from it. Picking an image is a coroutine that may outlive
 * the dialog, so it works on locals until it has checked that the dialog still exists. Saving
 * validates form_ and accepts the dialog when no rule fails.
 */
#include "features/stock/product_dialog.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"
#include "app/kit/material_icon.h"
#include "app/kit/pos_theme.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_form_grid.h"
#include "app/kit/sv_form_section.h"
#include "app/kit/sv_icon_button.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_select_input.h"
#include "app/toolkit/file_dialogs.h"
#include "core/storage/image_asset_files.h"
#include "core/values/clock.h"
#include "features/stock/stock_rules.h"

namespace {

constexpr QRgb kGreen = 0xFF047857;
constexpr QRgb kGreenTint = 0xFFECFDF5;
constexpr QRgb kRedTint = 0xFFFEF2F2;

// Derives a fixed width from the window around the parent, or from 1280 without a parent. A window
// of 500 gives 476, one of 290 stops at the lower bound of 280, one of 1000 gives 952, and no
// parent gives 1120.
int dialogWidth(const QWidget* parent) {
  const int window = parent != nullptr ? parent->window()->width() : 1280;
  if (window < 520) return std::max(280, window - 24);
  if (window < 1060) return window - 48;
  return 1120;
}

}  // namespace

// The product is moved into form_ here, so the body has to ask form_.isEdit() and must not read
// the parameter.
ProductDialog::ProductDialog(BusinessTemplate businessTemplate, std::optional<StockListItem> product,
                             ProductDialogServices services, QWidget* parent)
    : QDialog(parent), form_(businessTemplate, std::move(product)), services_(std::move(services)) {
  setObjectName(QStringLiteral("productDialog"));
  setWindowTitle(
      svT(parent, form_.isEdit() ? QStringLiteral("Edit product") : QStringLiteral("Add product")));
  const int width = dialogWidth(parent);
  setFixedWidth(width);
  const int windowHeight = parent != nullptr ? parent->window()->height() : 720;

  auto* layout = new QVBoxLayout(this);
  auto* header = new QHBoxLayout();
  header->addWidget(
      MaterialIcon::label(QStringLiteral("inventory_2"), 28, PosColors::color(PosColors::primary), this));
  auto* titles = new QVBoxLayout();
  auto* title = new QLabel(windowTitle(), this);
  title->setObjectName(QStringLiteral("productDialogTitle"));
  title->setFont(posFont(PosTextStyle::titleLarge));
  auto* subtitle = new QLabel(svT(parent, QStringLiteral("Product, price, tax, and stock details")), this);
  subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(PosColors::color(PosColors::mutedText).name()));
  titles->addWidget(title);
  titles->addWidget(subtitle);
  header->addLayout(titles, 1);
  layout->addLayout(header);

  auto* content = new QWidget(this);
  error_ = new QLabel(content);
  error_->setObjectName(QStringLiteral("productError"));
  error_->setWordWrap(true);
  error_->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 10px; }")
          .arg(PosColors::color(PosColors::error).name(), QColor::fromRgba(kRedTint).name()));
  QWidget* basic = buildBasicSection();
  QWidget* templ = buildTemplateSection();
  QWidget* pricing = buildPricingSection();
  QWidget* description = buildDescriptionSection();
  // Two columns need a dialog at least 868 wide, which a window of 916 gives (916 - 48); below
  // that the sections are stacked.
  if (width - 48 >= 820) {
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);
    auto* left = new QVBoxLayout();
    left->addWidget(basic);
    if (templ != nullptr) left->addWidget(templ);
    left->addStretch();
    auto* right = new QVBoxLayout();
    right->addWidget(pricing);
    right->addWidget(description);
    right->addWidget(error_);
    right->addStretch();
    columns->addLayout(left, 11);
    columns->addLayout(right, 9);
  } else {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(basic);
    if (templ != nullptr) column->addWidget(templ);
    column->addWidget(pricing);
    column->addWidget(description);
    column->addWidget(error_);
  }
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Hands content over to the scroll area. Its layout is already set at this point, as Qt
  // requires: a layout added after setWidget would leave the content invisible.
  scroll->setWidget(content);
  // Caps the form at 82% of the window height, 590 for the fallback height of 720. The header and
  // the buttons lie outside the scrolling part and stay in view.
  scroll->setMaximumHeight(static_cast<int>(windowHeight * 0.82));
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(scroll, 1);

  auto* actions = new QHBoxLayout();
  actions->addStretch();
  auto* cancel = new SVButton(
      svT(parent, QStringLiteral("Cancel")), [this] { reject(); }, {.variant = SVButtonVariant::ghost}, this);
  cancel->setObjectName(QStringLiteral("productCancel"));
  auto* save = new SVButton(
      svT(parent, form_.isEdit() ? QStringLiteral("Update") : QStringLiteral("Save")),
      [this] { this->save(); }, {.icon = QStringLiteral("save")}, this);
  save->setObjectName(QStringLiteral("productSave"));
  actions->addWidget(cancel);
  actions->addWidget(save);
  layout->addLayout(actions);
  // First fill from the starting form. It has to follow the section builders, because showImage
  // and showError use their widgets without a null check.
  showMargin();
  showImage();
  showError();
}

// Starts the input with *target and writes changes back to it. The callback keeps the bare
// pointer, so the target must live as long as the input can report changes; the callers here pass
// fields of form_.
SVInput* ProductDialog::textField(const QString& objectName, const QString& label, QString* target, int lines,
                                  const QString& helper) {
  auto* input = new SVInput({.text = *target,
                             .label = label,
                             .help = helper,
                             .maxLines = lines,
                             .minLines = lines,
                             .onChanged = [target](const QString& text) { *target = text; }});
  input->setObjectName(objectName);
  return input;
}

// Like textField, but typing is limited to digits and dots, and a change also refreshes the margin
// banner. The pattern keeps out minus signs and commas, yet text such as "1.2." passes and
// readNumber later takes it as 0. *target is written before showMargin, which reads the prices
// from form_.
SVInput* ProductDialog::numberField(const QString& objectName, const QString& label, QString* target,
                                    const QString& helper) {
  auto* input = new SVInput(
      {.text = *target,
       .label = label,
       .help = helper,
       .validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this),
       .onChanged = [this, target](const QString& text) {
         *target = text;
         showMargin();
       }});
  input->setObjectName(objectName);
  return input;
}

QWidget* ProductDialog::buildBasicSection() {
  auto* name = textField(QStringLiteral("productName"), QStringLiteral("Product name"), &form_.name);
  QList<QVariant> categories;
  for (const QString& category : form_.categoryChoices()) categories << category;
  auto* category = new SVSelectInput(
      categories, form_.category, QStringLiteral("Category"),
      [](const QVariant& value) { return value.toString(); },
      [this](const QVariant& value) { form_.category = value.toString(); });
  category->setObjectName(QStringLiteral("productCategory"));
  sku_ = textField(QStringLiteral("productSku"), QStringLiteral("SKU"), &form_.sku);
  auto* skuRow = new QWidget();
  auto* skuLayout = new QHBoxLayout(skuRow);
  skuLayout->setContentsMargins(0, 0, 0, 0);
  skuLayout->addWidget(sku_, 1);
  auto* generate = new SVIconButton(
      QStringLiteral("auto_fix_high"),
      [this] {
        // Takes the name as it stands at the click. The text goes to the input and not to
        // form_.sku, so the form depends on the input reporting the change through textField's
        // callback.
        sku_->setText(product_form::generateSku(form_.name, services_.clock.now().millisecondsSinceEpoch()));
      },
      svT(parentWidget(), QStringLiteral("Generate SKU")));
  generate->setObjectName(QStringLiteral("generateSku"));
  skuLayout->addWidget(generate, 0, Qt::AlignTop);
  auto* barcode = textField(QStringLiteral("productBarcode"), QStringLiteral("Barcode"), &form_.barcode);
  auto* hsn = textField(QStringLiteral("productHsn"), QStringLiteral("HSN code"), &form_.hsnCode, 1,
                        svT(parentWidget(), QStringLiteral("Optional. Used on GST invoices.")));
  QList<QVariant> units;
  for (const QString& unit : form_.unitChoices()) units << unit;
  auto* unit = new SVSelectInput(
      units, form_.unit, QStringLiteral("Unit"), [](const QVariant& value) { return value.toString(); },
      [this](const QVariant& value) { form_.unit = value.toString(); });
  unit->setObjectName(QStringLiteral("productUnit"));
  auto* grid = new SVFormGrid({name, category, skuRow, barcode, hsn, unit});
  return new SVFormSection(svT(parentWidget(), QStringLiteral("Basic details")), {grid});
}

// Returns null when the business template has no extra fields, and the constructor then leaves the
// section out of either layout.
QWidget* ProductDialog::buildTemplateSection() {
  if (form_.templateFields().isEmpty()) return nullptr;
  QList<QWidget*> fields;
  for (const ProductTemplateField& field : form_.templateFields()) {
    // The constructor of form_ has already made an entry for this key, so nothing is added here.
    // The input keeps the entry's address: entries must not be removed while the dialog is open.
    QString* target = &form_.templateValues[field.key];
    const QString objectName = QStringLiteral("template_") + field.key;
    fields << (field.numeric ? numberField(objectName, field.label, target, field.helper)
                             : textField(objectName, field.label, target, field.lines, field.helper));
  }
  return new SVFormSection(svT(parentWidget(), product_form::templateSectionTitle(form_.businessTemplate())),
                           {new SVFormGrid(fields)});
}

QWidget* ProductDialog::buildPricingSection() {
  QList<QWidget*> fields;
  fields << numberField(QStringLiteral("purchasePrice"), QStringLiteral("Purchase price"),
                        &form_.purchasePrice);
  fields << numberField(QStringLiteral("salePrice"), QStringLiteral("Selling price"), &form_.salePrice);
  // For an edit the stock is read-only text that never reaches form_, matching updateInput, which
  // carries no stock quantity besides the minimum. A new product takes an opening stock instead.
  if (form_.isEdit()) {
    const StockListItem& item = *form_.product();
    auto* current = new SVInput({.text = quantityText(item.currentStock) + QLatin1Char(' ') + item.unit,
                                 .label = QStringLiteral("Current stock")});
    current->setObjectName(QStringLiteral("currentStock"));
    if (current->lineEdit() != nullptr) current->lineEdit()->setReadOnly(true);
    fields << current;
  } else {
    fields << numberField(QStringLiteral("openingStock"), QStringLiteral("Opening stock"),
                          &form_.openingStock);
  }
  fields << numberField(QStringLiteral("minimumStock"), QStringLiteral("Minimum stock"), &form_.minimumStock,
                        svT(parentWidget(), QStringLiteral("Alert when stock reaches this value.")));
  auto* grid = new SVFormGrid(fields);

  // showMargin styles this widget through the selector QWidget#marginBanner, so the two names must
  // change together. Selecting by name keeps the border off the labels inside.
  marginBox_ = new QWidget();
  marginBox_->setObjectName(QStringLiteral("marginBanner"));
  auto* marginLayout = new QHBoxLayout(marginBox_);
  marginIcon_ = new QLabel(marginBox_);
  margin_ = new QLabel(marginBox_);
  margin_->setObjectName(QStringLiteral("marginText"));
  margin_->setWordWrap(true);
  marginLayout->addWidget(marginIcon_);
  marginLayout->addWidget(margin_, 1);

  auto* gstLabel = new QLabel(svT(parentWidget(), QStringLiteral("GST rate")));
  auto* chips = new QWidget();
  auto* chipLayout = new QHBoxLayout(chips);
  chipLayout->setContentsMargins(0, 0, 0, 0);
  // A button group is exclusive by default, so checking one chip unchecks the one before it.
  auto* group = new QButtonGroup(chips);
  // A stored rate outside the fixed list arrives as an extra last choice: 3 adds a "3%" chip after
  // "28%", and that chip starts checked.
  for (const double rate : form_.gstRateChoices()) {
    auto* chip = new QPushButton(svT(parentWidget(), product_form::gstRateLabel(rate)), chips);
    chip->setObjectName(QStringLiteral("gstChip_") + product_form::numberText(rate));
    chip->setCheckable(true);
    chip->setChecked(rate == form_.gstRate);
    chip->setStyleSheet(
        QStringLiteral(
            "QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 8px; background: white; }"
            "QPushButton:checked { background: %2; border-color: %3; color: %3; font-weight: 600; }")
            .arg(PosColors::color(PosColors::outlinedBorder).name(),
                 PosColors::color(PosColors::primaryContainer).name(),
                 PosColors::color(PosColors::primary).name()));
    group->addButton(chip);
    // setChecked does not emit clicked, so setting up the chips leaves form_.gstRate as it was
    // loaded.
    connect(chip, &QPushButton::clicked, this, [this, rate] { form_.gstRate = rate; });
    chipLayout->addWidget(chip);
  }
  chipLayout->addStretch();
  return new SVFormSection(svT(parentWidget(), QStringLiteral("Pricing and stock")),
                           {grid, marginBox_, gstLabel, chips});
}

QWidget* ProductDialog::buildDescriptionSection() {
  auto* description =
      textField(QStringLiteral("productDescription"), QStringLiteral("Description"), &form_.description, 2);
  auto* row = new QWidget();
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  thumbnail_ = new QLabel(row);
  thumbnail_->setObjectName(QStringLiteral("productThumbnail"));
  thumbnail_->setFixedSize(64, 64);
  thumbnail_->setAlignment(Qt::AlignCenter);
  thumbnail_->setStyleSheet(
      QStringLiteral("QLabel { border: 1px solid %1; border-radius: 8px; background: %2; }")
          .arg(PosColors::color(PosColors::border).name(),
               PosColors::color(PosColors::pageBackground).name()));
  rowLayout->addWidget(thumbnail_);
  auto* texts = new QVBoxLayout();
  imageName_ = new QLabel(row);
  imageName_->setObjectName(QStringLiteral("productImageName"));
  imageName_->setWordWrap(true);
  auto* hint = new QLabel(svT(parentWidget(), QStringLiteral("JPG, PNG, or WebP up to 5MB")), row);
  hint->setStyleSheet(QStringLiteral("color: %1;").arg(PosColors::color(PosColors::mutedText).name()));
  hint->setWordWrap(true);
  texts->addWidget(imageName_);
  texts->addWidget(hint);
  rowLayout->addLayout(texts, 1);
  // The task object is gone when the lambda returns, while the coroutine runs on after its
  // suspension. Nobody awaits the result, so pickImage has to report its failures in the dialog
  // itself.
  auto* choose = new SVIconButton(
      QStringLiteral("upload_file"), [this] { QCoro::Task<void> running = pickImage(); },
      svT(parentWidget(), QStringLiteral("Choose image")), row);
  choose->setObjectName(QStringLiteral("chooseImage"));
  removeImage_ = new SVIconButton(
      QStringLiteral("delete_outline"),
      [this] {
        form_.imagePath.reset();
        showImage();
      },
      svT(parentWidget(), QStringLiteral("Remove image")), row);
  removeImage_->setObjectName(QStringLiteral("removeImage"));
  rowLayout->addWidget(choose);
  rowLayout->addWidget(removeImage_);
  return new SVFormSection(svT(parentWidget(), QStringLiteral("Description and image")), {description, row});
}

// Recomputes the banner from the two price texts and recolours icon, text, border and background
// together. Missing prices give the hint text in green, since they do not count as a warning.
void ProductDialog::showMargin() {
  // Null until buildPricingSection has run; the template's number fields are created earlier and
  // share the callback that leads here.
  if (margin_ == nullptr) return;
  const MarginBanner banner = product_form::marginBanner(form_.purchasePrice, form_.salePrice);
  margin_->setText(banner.text);
  const QColor colour = banner.warning ? PosColors::color(PosColors::error) : QColor::fromRgba(kGreen);
  marginBox_->setProperty("warning", banner.warning);
  marginIcon_->setPixmap(
      MaterialIcon::icon(banner.warning ? QStringLiteral("warning_amber") : QStringLiteral("trending_up"), 20,
                         colour)
          .pixmap(20, 20));
  margin_->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  marginBox_->setStyleSheet(
      QStringLiteral("QWidget#marginBanner { border: 1px solid %1; border-radius: 8px; background: %2; }")
          .arg(colour.name(), QColor::fromRgba(banner.warning ? kRedTint : kGreenTint).name()));
}

// Shows the picture, a broken-image icon when a path is set but does not load, or a placeholder
// when there is no path or an empty one. A path that does not load stays in the form and can still
// be removed.
void ProductDialog::showImage() {
  const bool has = form_.imagePath.has_value() && !form_.imagePath->isEmpty();
  removeImage_->setEnabled(has);
  imageName_->setText(has ? QFileInfo(*form_.imagePath).fileName()
                          : QStringLiteral("Drag product image here or browse"));
  QPixmap image;
  if (has && image.load(*form_.imagePath)) {
    // Scaling makes the shorter side 64, and copy() keeps the top left square. An image of 200 x
    // 100 becomes 128 x 64 and loses its right half; 100 x 200 becomes 64 x 128 and loses its
    // lower half.
    thumbnail_->setPixmap(
        image.scaled(64, 64, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 64, 64));
  } else {
    thumbnail_->setPixmap(MaterialIcon::icon(has ? QStringLiteral("broken_image") : QStringLiteral("image"),
                                             28, PosColors::color(PosColors::icon))
                              .pixmap(28, 28));
  }
}

void ProductDialog::showError() {
  error_->setVisible(form_.errorText.has_value());
  error_->setText(form_.errorText.value_or(QString()));
}

// Validation replaces errorText, so a message left by a failed image pick does not block saving.
// When a rule fails the dialog stays open with the input intact.
void ProductDialog::save() {
  form_.errorText = form_.validate();
  showError();
  if (!form_.errorText) accept();
}

// Puts the path of the copy, not of the picked file, into the form. Cancelling the chooser changes
// nothing; a failed copy keeps the earlier image and shows a message.
QCoro::Task<void> ProductDialog::pickImage() {
  QPointer<ProductDialog> self(this);
  // Copied before the chooser: the copy is still made when the dialog has gone meanwhile.
  FileDialogs& fileDialogs = services_.fileDialogs;
  const QString folder = services_.imagesFolder;
  const Clock& clock = services_.clock;
  // The arguments that use this dialog are evaluated before the coroutine suspends. After it
  // resumes, no member may be touched until self has been checked.
  const std::optional<QString> picked =
      co_await fileDialogs.openFile(this, svT(parentWidget(), QStringLiteral("Choose image")),
                                    image_assets::chooserFilter(QStringLiteral("Product images")));
  if (!picked) co_return;
  std::optional<QString> message;
  QString copy;
  // Failures become text here rather than escaping into a task that the button has already
  // dropped. A refusal is shown in its own words, the other two with a prefix.
  try {
    copy = image_assets::copyPickedImage(*picked, folder, QStringLiteral("product"), clock);
  } catch (const image_assets::ImagePickRefused& refused) {
    message = refused.message();
  } catch (const image_assets::ImageFileError& failed) {
    message = QStringLiteral("Unable to select image: ") + failed.message();
  } catch (const std::exception& failed) {
    message = QStringLiteral("Unable to select image: ") + QString::fromUtf8(failed.what());
  }
  // If the dialog was destroyed while the chooser was open, the work ends here; the copy already
  // made stays in the folder.
  if (!self) co_return;
  if (message) {
    form_.errorText = message;
  } else {
    form_.imagePath = copy;
    form_.errorText.reset();
  }
  showImage();
  showError();
}
