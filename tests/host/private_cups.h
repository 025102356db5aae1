/*
 * Gives a test a real print path from libcups to a socket without touching the system's printing
 * setup. Order matters: the SocketPrinter comes first because its port goes into the queue's
 * device address, then PrivateCupsd::start picks the scheduler's port, and only then does server()
 * give CupsServerOverride a usable address. Received bytes arrive through Qt signals, so the test
 * has to keep the event loop running, as waitForJob does.
 */
#pragma once

// A private CUPS scheduler for tests: its own configuration and spool in a temporary
// folder, listening on 127.0.0.1 only, with one raw queue whose device is a socket the
// test listens on as the printer.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cups/cups.h>

namespace private_cups {

inline const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");
inline const QString kQueue = QStringLiteral("StorvellaReceipt");
// Counted in 20 ms steps, not measured: 1000 rounds. In start() a round may also spend up to 200
// ms connecting, so the real wait can be longer.
constexpr int kWaitMs = 20000;

// Port 0 lets the system choose. The probe closes on return, which frees the number for cupsd to
// listen on.
inline quint16 freeLoopbackPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

inline bool writeFile(const QString& path, const QString& text) {
  QFile file(path);
  // The count compared is UTF-8 bytes, not characters, since write() reports bytes; a short write
  // or -1 gives false.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(text.toUtf8()) == text.toUtf8().size();
}

// A cupsd of our own that knows one raw queue; stopped again when this goes away.
class PrivateCupsd {
 public:
  // The polite stop comes first and the kill only after five seconds. This body runs before the
  // members are destroyed, so the folder still exists while cupsd shuts down.
  ~PrivateCupsd() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }

  // True means the port accepted a connection; each false return has filled `why`.
  bool start(quint16 printerPort, QString& why) {
    const QString root = dir_.path();
    // The backend runs as the unprivileged print user and must reach the spool.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    // mkpath also creates missing parents, so "spool/tmp" provides both the spool and its
    // temporary folder.
    for (const char* sub : {"conf", "spool/tmp", "cache", "state", "log"})
      QDir(root).mkpath(QString::fromLatin1(sub));
    port_ = freeLoopbackPort();
    const bool written =
        writeFile(
            root + "/conf/cupsd.conf",
            QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nBrowsing No\nDefaultAuthType None\n"
                           "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                .arg(port_)) &&
        writeFile(root + "/conf/cups-files.conf",
                  QStringLiteral(
                      "ServerRoot %1/conf\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                      "CacheDir %1/cache\nStateDir %1/state\nPrintcap %1/state/printcap\n"
                      "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n")
                      .arg(root)) &&
        writeFile(root + "/conf/printers.conf",
                  QStringLiteral("<Printer %1>\nState Idle\nAccepting Yes\nDeviceURI socket://127.0.0.1:%2\n"
                                 "</Printer>\n")
                      .arg(kQueue)
                      .arg(printerPort));
    // The comma expression stores the reason and then yields false.
    if (!written) return (why = "could not write the cupsd configuration", false);

    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    // With -f cupsd stays in the foreground, so QProcess keeps hold of the real process and the
    // destructor can stop it. -c and -s replace the system's configuration files.
    process_.start(kCupsd, {"-f", "-c", root + "/conf/cupsd.conf", "-s", root + "/conf/cups-files.conf"});
    if (!process_.waitForStarted(5000)) return (why = "cupsd did not start", false);
    // A started process is not yet a listening one, so the port is tried until it answers.
    for (int waited = 0; waited < kWaitMs; waited += 20) {
      QTcpSocket probe;
      probe.connectToHost(QHostAddress::LocalHost, port_);
      if (probe.waitForConnected(200)) return true;
      // A cupsd that has already exited will not answer, so the remaining rounds are skipped.
      if (process_.state() == QProcess::NotRunning) break;
      QTest::qWait(20);
    }
    why = "cupsd did not answer: " + errorLog();
    return false;
  }

  QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  QString errorLog() const {
    QFile log(dir_.path() + "/log/error_log");
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  }

 private:
  // Declared before the process, so the folder is removed after the process object is gone.
  QTemporaryDir dir_;
  QProcess process_;
  quint16 port_ = 0;
};

// Points libcups at the private server for the test's duration.
class CupsServerOverride {
 public:
  explicit CupsServerOverride(const QString& server) : previous_(qgetenv("CUPS_SERVER")) {
    qputenv("CUPS_SERVER", server.toUtf8());
    cupsSetServer(nullptr);  // drops the cached server and connection
  }
  ~CupsServerOverride() {
    // A null array means the variable was unset, while an empty one means it was set to nothing;
    // each is restored as it was.
    if (previous_.isNull()) {
      qunsetenv("CUPS_SERVER");
    } else {
      qputenv("CUPS_SERVER", previous_);
    }
    // Comes after the variable is restored, so that the next lookup sees the old value.
    cupsSetServer(nullptr);
  }

 private:
  QByteArray previous_;
};

// The printer: collects what one connection sends until the sender closes it.
class SocketPrinter {
 public:
  SocketPrinter() {
    // Listening begins on construction, so port() is usable before cupsd is configured.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { received_ += socket->readAll(); });
      QObject::connect(socket, &QTcpSocket::disconnected, [this, socket] {
        // Bytes may still be buffered when the sender closes. They are taken before the job is
        // counted, so a finished job has its data complete.
        received_ += socket->readAll();
        ++finishedJobs_;
        // The socket is still emitting this signal, so its deletion is left to the event loop.
        socket->deleteLater();
      });
    });
  }

  quint16 port() const { return server_.serverPort(); }
  // The count is not reset: after one finished job this returns true at once, and later jobs
  // append to the same bytes.
  bool waitForJob() {
    for (int waited = 0; waited < kWaitMs && finishedJobs_ == 0; waited += 20) QTest::qWait(20);
    return finishedJobs_ > 0;
  }
  const QByteArray& received() const { return received_; }

 private:
  QTcpServer server_;
  QByteArray received_;
  int finishedJobs_ = 0;
};

}  // namespace private_cups
