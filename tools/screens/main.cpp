// Draws every screen of the registry to PNG files, on the offscreen platform, so a
// person can look at what a cashier sees:
//   storvella_screens [--size=WxH ...] <output folder> [screen name ...]
// Files are named <name>-<language>-<width>x<height>.png. Without --size the desktop
// 1280x720 and the narrow 400x800 are drawn.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <optional>

#include "app/kit/pos_theme.h"
#include "app/screens/screen_registry.h"
#include "core/i18n/translations.h"

namespace {

struct ScreenSize {
  int width;
  int height;
};

const QList<ScreenSize> kDefaultSizes = {{1280, 720}, {400, 800}};

// The offscreen platform says it cannot pass size hints on for every window it shows;
// drawing to files needs none, so that one notice is dropped and every other message
// goes on to Qt's own handler.
QtMessageHandler qtHandler = nullptr;

void dropOffscreenSizeHintNotice(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
  qtHandler(type, context, message);
}

std::optional<ScreenSize> parseSize(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('x'));
  if (parts.size() != 2) return std::nullopt;
  bool widthOk = false;
  bool heightOk = false;
  const int width = parts[0].toInt(&widthOk);
  const int height = parts[1].toInt(&heightOk);
  if (!widthOk || !heightOk || width < 1 || height < 1 || width > 8000 || height > 8000) return std::nullopt;
  return ScreenSize{width, height};
}
const QStringList kLanguages = {QStringLiteral("en"), QStringLiteral("hi")};

ScreenTranslate translatorFor(const QString& languageCode) {
  return [languageCode](const QString& text) { return translateStorvella(text, languageCode); };
}

bool draw(const ScreenEntry& entry, const QString& languageCode, ScreenSize size, const QDir& folder) {
  std::unique_ptr<QWidget> screen(entry.build(languageCode, translatorFor(languageCode)));
  if (!screen) return false;
  screen->setAttribute(Qt::WA_DontShowOnScreen);
  screen->resize(size.width, size.height);
  screen->show();
  // Let layouts settle: a height-for-width pass may need a second round.
  for (int round = 0; round < 8; ++round) QApplication::processEvents();
  const QString file = folder.filePath(
      QStringLiteral("%1-%2-%3x%4.png").arg(entry.name, languageCode).arg(size.width).arg(size.height));
  QImage image = screen->grab().toImage();
  if (image.size() != QSize(size.width, size.height)) {
    image = image.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image.save(file, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  qtHandler = qInstallMessageHandler(dropOffscreenSizeHintNotice);
  QApplication application(argc, argv);
  QTextStream err(stderr);
  QStringList args;
  QList<ScreenSize> sizes;
  for (const QString& arg : QApplication::arguments().mid(1)) {
    if (!arg.startsWith(QStringLiteral("--size="))) {
      args.append(arg);
      continue;
    }
    const std::optional<ScreenSize> size = parseSize(arg.mid(7));
    if (!size) {
      err << "storvella_screens: not a size: " << arg << "\n";
      return 2;
    }
    sizes.append(*size);
  }
  if (sizes.isEmpty()) sizes = kDefaultSizes;
  if (args.isEmpty()) {
    err << "usage: storvella_screens [--size=WxH ...] <output folder> [screen name ...]\n";
    return 2;
  }
  const QDir folder(args.first());
  if (!folder.mkpath(QStringLiteral("."))) {
    err << "storvella_screens: cannot create " << folder.path() << "\n";
    return 1;
  }
  const QStringList wanted = args.mid(1);
  installPosTheme(application);

  int drawn = 0;
  int failed = 0;
  for (const ScreenEntry& entry : screenRegistry()) {
    if (!wanted.isEmpty() && !wanted.contains(entry.name)) continue;
    for (const QString& language : kLanguages) {
      for (const ScreenSize size : sizes) {
        if (draw(entry, language, size, folder)) {
          ++drawn;
        } else {
          ++failed;
          err << "storvella_screens: could not draw " << entry.name << " (" << language << ")\n";
        }
      }
    }
  }
  QTextStream(stdout) << "storvella_screens: " << drawn << " PNG files in " << folder.absolutePath() << "\n";
  if (drawn == 0 && failed == 0) {
    err << "storvella_screens: no screen matched\n";
    return 1;
  }
  return failed == 0 ? 0 : 1;
}
