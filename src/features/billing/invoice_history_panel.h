#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "features/billing/invoice_history_model.h"

class OfflineRepository;
class QComboBox;
class QLabel;
class QBoxLayout;
class QVBoxLayout;
class SVIconButton;
class SVInput;

// The billing screen's invoice history: the newest invoices with a search, a date and a
// status filter, 50 to a page, as a table from 820 px of width and as a list below.
// Tapping an invoice hands its id to `openInvoice`. It reads once when built and again
// only on Refresh; it writes nothing.
class InvoiceHistoryPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTableWidth = 820;
  static constexpr int kOneRowFilterWidth = 430;

  struct Inputs {
    OfflineRepository& repository;
    // The workspace's query text, kept across view switches.
    QString* query = nullptr;
    InvoiceDateFilter dateFilter = InvoiceDateFilter::month;
    std::function<void(const QString& invoiceLocalId)> openInvoice;
    // The current local time (the filters' "today").
    std::function<DateTime()> now;
    // The newest invoices; the facade's history read when left empty.
    std::function<QList<InvoiceHistoryEntry>()> load;
  };

  explicit InvoiceHistoryPanel(Inputs inputs, QWidget* parent = nullptr);

  // The shell asked for another date filter: taken, back to page 1; the rest stays.
  void setInitialDateFilter(InvoiceDateFilter filter);
  void refresh();
  const InvoiceHistoryModel& model() const { return model_; }
  bool showsTable() const { return table_; }
  void pickCustomDate(bool fromEnd);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildFilterBar();
  void arrangeFilterBar();
  void rebuild();
  void rebuildCustomBar();
  QWidget* tableOf(const QList<InvoiceHistoryEntry>& rows);
  QWidget* listOf(const QList<InvoiceHistoryEntry>& rows);

  Inputs inputs_;
  InvoiceHistoryModel model_;
  InvoiceDateFilter initialFilter_;
  bool loading_ = true;
  bool table_ = false;
  bool oneRowFilters_ = true;
  QLabel* summary_;
  SVInput* search_;
  QComboBox* dateBox_;
  QComboBox* statusBox_;
  QWidget* filterBar_;
  QWidget* customBar_;
  QVBoxLayout* rowsHost_;
  QPointer<QWidget> rows_;
  QLabel* pagerText_;
  QLabel* pageText_;
  SVIconButton* previous_;
  SVIconButton* next_;
  QWidget* pager_;
};

// The pill of a payment status: green for paid, amber for partial, red for the rest.
QWidget* invoiceStatusPill(const QString& status, QWidget* parent = nullptr);
