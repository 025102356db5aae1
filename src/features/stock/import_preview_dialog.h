#pragma once

#include <QDialog>
#include <QStringList>

#include "core/stock/stock_records.h"

class QVBoxLayout;
class SVButton;
class SVSelectInput;

// The status text of one planned row: its duplicate matches, else the note that its
// category was mapped, else nothing.
QString importStatusText(const InventoryImportItem& item);

// Shows an import plan before it is saved: the metric chips, the first rows with a
// category and an action choice each, and "Save import" while the plan can be applied.
// Each choice replaces the plan with an edited copy; accepting hands the last one back.
class ImportPreviewDialog final : public QDialog {
  Q_OBJECT

 public:
  ImportPreviewDialog(InventoryImportPlan plan, QStringList categories, QWidget* parent = nullptr);

  const InventoryImportPlan& plan() const { return plan_; }
  // Replaces one previewed row (by position) and redraws.
  void replaceItem(qsizetype index, const InventoryImportItem& item);

 private:
  void rebuild();
  QWidget* metricChip(const QString& label, qsizetype value, QWidget* parent);
  QWidget* previewRow(qsizetype index, QWidget* parent);
  QWidget* previewCard(qsizetype index, QWidget* parent);
  SVSelectInput* categorySelect(qsizetype index, QWidget* parent);
  SVSelectInput* actionSelect(qsizetype index, QWidget* parent);

  InventoryImportPlan plan_;
  QStringList categories_;
  QWidget* body_ = nullptr;
  SVButton* save_ = nullptr;
};
