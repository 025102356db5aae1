#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

// The host's top-level window: titled "Storvella", 1280x720 logical pixels at (10, 10).
class HostWindow : public QMainWindow {
 public:
  explicit HostWindow(QWidget* parent = nullptr);
};

// Loads the application library from `dataDir` and calls its entry point with the
// window and the arguments. Returns false (with the reason in `error`) when the
// library or its entry point cannot be loaded or the entry point refuses.
bool startApplication(HostWindow& window, const QString& dataDir, const QStringList& arguments,
                      void* messenger, QString* error);

// The folder the application library is loaded from: "data" beside the program.
QString hostDataDirectory();
