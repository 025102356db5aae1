/*
 * Turns the command line into UTF-8 strings, through the wide-text collector on Windows and by
 * checked decoding of `argv` elsewhere.
 */
#include "host_arguments.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "win/win_host_platform.h"
#else
#include <QStringDecoder>
#endif

std::vector<std::string> hostEntrypointArguments(int argc, const char* const* argv) {
#ifdef Q_OS_WIN
  return collectEntrypointArguments();
#else
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    // A fresh decoder per argument, so an error in one does not mark the next.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArrayView(argv[i]));
    arguments.push_back(decoder.hasError() ? std::string() : text.toStdString());
  }
  return arguments;
#endif
}
