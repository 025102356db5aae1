#include "core/update/installer_launcher.h"

#include <QProcess>

namespace {

class ProcessInstallerLauncher final : public InstallerLauncher {
 public:
  bool start(const QString& installerPath) override {
    // The program is the file itself: no shell sees the path, so nothing in it is interpreted.
    return QProcess::startDetached(installerPath, {});
  }
};

}  // namespace

InstallerLauncher& InstallerLauncher::system() {
  static ProcessInstallerLauncher launcher;
  return launcher;
}
