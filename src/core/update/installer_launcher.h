#pragma once

#include <QString>

// Starts a downloaded installer as a process of its own, without a shell and without
// arguments; the program does not wait for it.
class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  // False when the process could not be started.
  virtual bool start(const QString& installerPath) = 0;

  // QProcess::startDetached on the file itself.
  static InstallerLauncher& system();
};
