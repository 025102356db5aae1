#pragma once

#include <QMainWindow>
#include <QString>

#include <string>
#include <vector>

// The host's top-level window: titled "Storvella", 1280x720 logical pixels at (10, 10).
class HostWindow : public QMainWindow {
 public:
  explicit HostWindow(QWidget* parent = nullptr);

 protected:
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
};

// Loads the application library from `dataDir` and calls its entry point with the
// window, the channel messenger (a ChannelMessenger*, may be null) and the UTF-8
// arguments. Returns false (with the reason in `error`) when the
// library or its entry point cannot be loaded or the entry point refuses.
bool startApplication(HostWindow& window, const QString& dataDir, const std::vector<std::string>& arguments,
                      void* messenger, QString* error);

// The folder the application library is loaded from: "data" beside the program.
QString hostDataDirectory();
