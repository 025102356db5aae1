#pragma once

#include <QPointer>
#include <QString>

#include "app/toolkit/bottom_sheet.h"

class FlowLayout;
class InvoicePreviewState;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class SVButton;
struct WorkspaceContext;

// The sheet a saved invoice opens in: the tax invoice with its CGST and SGST split, a
// banner for an unpaid credit invoice, the thermal receipt text and the invoice's print
// jobs, with the actions to queue a print, send pending prints, export the PDF and copy
// a share text. It reads and writes through the facade only.
class InvoicePreviewSheet : public BottomSheet {
  Q_OBJECT

 public:
  static constexpr double kHeightFraction = 0.92;

  // `documentsFolder` is where the PDF goes (its `invoice_exports` folder); the user's
  // documents folder when empty.
  InvoicePreviewSheet(QWidget* context, const WorkspaceContext& workspace, const QString& invoiceLocalId,
                      const QString& documentsFolder = {});

  InvoicePreviewState& state() const { return *state_; }

 private:
  void showPreview();
  void showBusy();
  QWidget* buildContent();
  QWidget* buildTaxInvoiceCard(QWidget* parent);
  QWidget* buildReceiptCard(QWidget* parent);
  QWidget* buildPrintJobsCard(QWidget* parent);
  void copyShareText();

  InvoicePreviewState* state_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QStackedLayout* pages_ = nullptr;
  QWidget* loadingPage_ = nullptr;
  QWidget* notReadyPage_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* actions_ = nullptr;
  SVButton* queueButton_ = nullptr;
  SVButton* sendButton_ = nullptr;
  SVButton* exportButton_ = nullptr;
  SVButton* shareButton_ = nullptr;
};
