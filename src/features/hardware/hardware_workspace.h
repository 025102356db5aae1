#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

#include "app/toolkit/guarded_task.h"
#include "app/workspace_context.h"
#include "features/hardware/hardware_workspace_state.h"

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;
class SVButton;
class SVInput;

// The hardware module: the receipt printer and scanner setup, and the print queue with
// its two dispatch buttons. Reads and writes through the facade only; every save and
// dispatch ends with the shell's data-changed callback.
class HardwareWorkspace : public QWidget {
  Q_OBJECT

 public:
  HardwareWorkspace(const WorkspaceContext& context, QWidget* parent = nullptr);

  const HardwareWorkspaceState& state() const { return state_; }

  // For the screens tool: a summary shown as if loaded, with a status line.
  void showSample(const HardwareSummary& summary,
                  const std::optional<HardwareWorkspaceState::StatusLine>& status);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildSetupCard(QVBoxLayout* column);
  void buildQueueCard(QVBoxLayout* column);
  void load();
  void save();
  void runDispatch(bool retry);
  void refresh();
  void refillFields();
  void rebuildQueueRows();

  WorkspaceContext context_;
  HardwareWorkspaceState state_;

  QWidget* loadingCard_ = nullptr;
  QWidget* setupCard_ = nullptr;
  QCheckBox* enabledSwitch_ = nullptr;
  QList<QPushButton*> connectionChips_;
  SVInput* nameField_ = nullptr;
  SVInput* addressField_ = nullptr;
  QSlider* widthSlider_ = nullptr;
  QLabel* widthLabel_ = nullptr;
  QList<QPushButton*> scannerChips_;
  QCheckBox* autoPrintSwitch_ = nullptr;
  SVButton* saveButton_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QWidget* queueCard_ = nullptr;
  QLabel* pendingChip_ = nullptr;
  QLabel* failedChip_ = nullptr;
  QLabel* sentChip_ = nullptr;
  SVButton* sendButton_ = nullptr;
  SVButton* retryButton_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QLabel* emptyRows_ = nullptr;
  QBoxLayout* queueButtons_ = nullptr;
  // Labels and switches with their English text, looked up at each refresh.
  QList<std::pair<QWidget*, QString>> translated_;
  bool filling_ = false;
};
