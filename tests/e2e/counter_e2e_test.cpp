// The counter from start to printed receipt, as a cashier drives it: the real program
// in a virtual X server, real key presses and clicks from xdotool, the local cloud with
// the demo account, and a private CUPS scheduler whose socket printer is this test.
// Every wait polls what the user or the shop would see (the screen, the database, the
// printer), with generous time-outs, so a slow machine only makes the run longer.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_helpers.h"
#include "core/offline/offline_store.h"
#include "core/onboarding/onboarding_profile.h"
#include "core/values/clock.h"
#include "demo_account.h"
#include "dev_cloud_server.h"
#include "host/private_cups.h"
#include "support/temp_data_dir.h"

namespace {

constexpr int kStartMs = 60000;  // a window, a screen, a sync on a loaded machine
constexpr int kPrintMs = 60000;  // the receipt through the scheduler to the printer
// Automatic sync pulls one full interval (60 s) after its first run when the counter had
// nothing to push, as a counter that just signed in has not.
constexpr int kFirstPullMs = 150000;
constexpr int kStillGapMs = 250;  // between two grabs that must agree
// A blinking text cursor changes a few dozen pixels; a new screen or step changes
// thousands, and the loading screen's sweep changes more than a hundred every grab.
constexpr int kStillPixels = 60;
constexpr int kChangedPixels = 400;

// Where a cashier points in the 1280x720 window: the sidebar's billing entry ("Invoices",
// the second below the header), the bill's column of the billing counter, and the bill's
// save button once that column is scrolled to its end (the foot of the window, wherever
// the update banner puts the rest).
constexpr QPoint kBillingEntry{120, 139};
constexpr QPoint kBillColumn{1000, 400};
constexpr QPoint kSaveButton{1000, 671};

// The three products of the demo account with their barcodes.
struct Scan {
  const char* code;
  const char* name;
};
constexpr Scan kScans[] = {{"8901234567890", "Basmati Rice 1kg"},
                           {"8901234567906", "Toor Dal 1kg"},
                           {"8901234567913", "Sunflower Oil 1L"}};

bool waitUntil(const std::function<bool()>& condition, int timeoutMs, int stepMs = 100) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    QTest::qWait(stepMs);
  }
  return true;
}

QString findTool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// The X server picks a free display itself (-displayfd) and says which once it listens.
class VirtualDisplay {
 public:
  ~VirtualDisplay() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }

  bool start(QString& why) {
    const QString numberFile = dir_.filePath(QStringLiteral("display"));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("exec Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>\"$1\""),
                    QStringLiteral("sh"), numberFile});
    if (!process_.waitForStarted(5000)) return (why = QStringLiteral("Xvfb did not start"), false);
    const bool listening = waitUntil(
        [&] {
          if (process_.state() == QProcess::NotRunning) return true;  // said below
          QFile file(numberFile);
          if (!file.open(QIODevice::ReadOnly)) return false;
          const QByteArray text = file.readAll();
          if (!text.endsWith('\n')) return false;
          display_ = QStringLiteral(":") + QString::fromLatin1(text.trimmed());
          return true;
        },
        kStartMs);
    if (!listening || display_.isEmpty()) {
      why = QStringLiteral("Xvfb did not say which display it serves");
      return false;
    }
    return true;
  }

  const QString& name() const { return display_; }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  QString display_;
};

// The program under test: the binary `make run` starts, in its own home and data folder.
class Counter {
 public:
  Counter(const QString& display, const QString& dataDir, const QString& cloudUrl,
          const QString& cupsServer) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No session bus: secrets go to the user-only file under the private home.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    for (const char* folder :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
      const QString path = home_.filePath(QString::fromLatin1(folder));
      QDir().mkpath(path);
      QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      env.insert(QString::fromLatin1(folder), path);
    }
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Kolkata"));
    env.insert(QStringLiteral("STORVELLA_POS_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("STORVELLA_CLOUD_URL"), cloudUrl);
    env.insert(QStringLiteral("STORVELLA_UPDATE_MANIFEST_URL"),
               cloudUrl + QStringLiteral("/updates/manifest.json"));
    env.insert(QStringLiteral("STORVELLA_PROBE_FALLBACK"), QUrl(cloudUrl).authority());
    env.insert(QStringLiteral("CUPS_SERVER"), cupsServer);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
  }

  ~Counter() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished(5000);
  }

  bool start() {
    process_.start(QStringLiteral(STORVELLA_E2E_PROGRAM), {});
    return process_.waitForStarted(10000);
  }
  bool running() const { return process_.state() == QProcess::Running; }
  QString output() {
    log_ += process_.readAll();
    return QString::fromUtf8(log_);
  }

 private:
  QTemporaryDir home_;
  QProcess process_;
  QByteArray log_;
};

// xdotool and xwd against the virtual display.
class Desk {
 public:
  explicit Desk(QString display) : display_(std::move(display)) {}

  QByteArray run(const QString& tool, const QStringList& arguments, bool* ok = nullptr) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(env);
    process.start(tool, arguments);
    const bool finished = process.waitForFinished(20000);
    if (ok) *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
  }

  bool xdotool(const QStringList& arguments) const {
    bool ok = false;
    run(QStringLiteral("xdotool"), arguments, &ok);
    return ok;
  }

  // The program's window once it is mapped.
  std::optional<QString> waitForWindow(const QString& title) const {
    QString id;
    const bool found = waitUntil(
        [&] {
          bool ok = false;
          const QByteArray ids = run(QStringLiteral("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)},
                                     &ok);
          id = QString::fromLatin1(ids).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
          return ok && !id.isEmpty();
        },
        kStartMs, 200);
    if (!found) return std::nullopt;
    return id;
  }

  // Keys as a person types them, a few milliseconds apart.
  bool type(const QString& text, int delayMs = 30) const {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
  }
  bool key(const QString& name) const { return xdotool({QStringLiteral("key"), name}); }
  // A point of the window (the host opens it at 1280x720).
  bool pointAt(const QString& window, QPoint point) const {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                    QString::number(point.x()), QString::number(point.y())});
  }
  bool click(const QString& window, QPoint point) const {
    return pointAt(window, point) && xdotool({QStringLiteral("click"), QStringLiteral("1")});
  }
  bool scrollDown(const QString& window, QPoint point, int notches) const {
    return pointAt(window, point) &&
           xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(notches),
                    QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("5")});
  }

  QByteArray grab() const {
    return run(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
  }

  // Pixels that differ between two dumps of the same screen (xwd's header is big-endian:
  // its size, the picture's width and height, bits per pixel, bytes per line and the
  // colour map's entries, which come before the pixels).
  static int changedPixels(const QByteArray& a, const QByteArray& b) {
    if (a.size() < 100 || a.size() != b.size()) return INT_MAX;
    const auto field = [&a](int index) { return qFromBigEndian<quint32>(a.constData() + 4 * index); };
    const qsizetype start = field(0) + 12 * qsizetype(field(19));
    const qsizetype width = field(4), height = field(5), pixelBytes = field(11) / 8, lineBytes = field(12);
    if (pixelBytes == 0 || start + height * lineBytes > a.size()) return INT_MAX;
    int changed = 0;
    for (qsizetype y = 0; y < height; ++y) {
      const char* left = a.constData() + start + y * lineBytes;
      const char* right = b.constData() + start + y * lineBytes;
      for (qsizetype x = 0; x < width * pixelBytes; x += pixelBytes) {
        if (std::memcmp(left + x, right + x, pixelBytes) != 0) ++changed;
      }
    }
    return changed;
  }

  // Waits until the screen shows something else than `before` and then keeps still
  // (four grabs in a row agree but for a cursor), and gives that screen back.
  std::optional<QByteArray> waitForNewStillScreen(const QByteArray& before, int timeoutMs = kStartMs) {
    QByteArray previous = grab();
    int stillGrabs = 0;
    const bool settled = waitUntil(
        [&] {
          const QByteArray now = grab();
          const bool still = changedPixels(previous, now) < kStillPixels;
          stillGrabs = still ? stillGrabs + 1 : 0;
          previous = now;
          last_ = now;
          return stillGrabs >= 3 && changedPixels(before, now) > kChangedPixels;
        },
        timeoutMs, kStillGapMs);
    if (!settled) return std::nullopt;
    return previous;
  }

  // The last grab, kept next to the test's output when a step fails.
  void keepLastScreen(const QString& name) const {
    QFile file(QDir::current().filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write(last_);
  }

 private:
  QString display_;
  QByteArray last_;
};

// What a shop's earlier session left: the demo business onboarded on this counter and
// the receipt printer set up in the hardware settings (a USB printer whose CUPS queue is
// the private scheduler's), in the language it chose, then signed out.
void presetEarlierSession(const QString& queue, const QString& language) {
  OnboardingProfile profile;
  profile.businessType = BusinessType::retail;
  profile.categoryLabel = QStringLiteral("Kirana / Grocery");
  profile.businessTemplate = BusinessTemplate::groceryKirana;
  profile.businessName = QString::fromStdString(devcloud::DemoAccountOptions{}.businessName);
  profile.ownerName = QString::fromStdString(devcloud::DemoAccountOptions{}.ownerName);
  OfflineStore store;
  OfflineDatabaseState state =
      seedOfflineState(profile, QStringLiteral("e2e-counter"), SystemClock::instance());
  state.hardwareProfile.printerEnabled = true;
  state.hardwareProfile.printerConnection = QStringLiteral("usb");
  state.hardwareProfile.printerName = queue;
  state.hardwareProfile.autoPrintAfterInvoice = true;
  state.hardwareProfile.updatedAt = SystemClock::instance().now();
  state.businessProfile.preferredLanguage = language;
  store.save(state);
  saveOnboardingIdentity(store, profile.businessName, profile.businessTemplate);
}

qint64 countRows(const QString& dataDir, const std::string& sql) {
  const QString path = StorvellaDatabase::pathIn(dataDir);
  if (!QFileInfo::exists(path)) return -1;
  try {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(2000);
    return db.execAndGet(sql).getInt64();
  } catch (const SQLite::Exception&) {
    return -1;  // the program is still creating its tables
  }
}

// The whole run in English and again in Hindi: the same keys and clicks serve both.
class CounterEndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(CounterEndToEnd, SignInScanThreeCodesSaveAndTheReceiptPrints) {
  for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
    if (findTool(tool).isEmpty()) GTEST_SKIP() << tool << " is missing (scripts/install-deps installs it)";
  }
  if (!QFileInfo::exists(private_cups::kCupsd))
    GTEST_SKIP() << "cupsd is missing (scripts/install-deps installs it)";

  private_cups::SocketPrinter printer;
  private_cups::PrivateCupsd cupsd;
  QString why;
  ASSERT_TRUE(cupsd.start(printer.port(), why)) << why.toStdString();

  devcloud::DevCloudServer cloud;
  devcloud::DemoAccountOptions demo;
  devcloud::installDemoAccount(cloud, demo);
  ASSERT_GT(cloud.start(), 0);

  TempDataDir data;
  presetEarlierSession(private_cups::kQueue, QString::fromLatin1(GetParam()));

  VirtualDisplay display;
  ASSERT_TRUE(display.start(why)) << why.toStdString();
  Desk desk(display.name());
  const QByteArray empty = desk.grab();
  ASSERT_FALSE(empty.isEmpty()) << "xwd could not read " << display.name().toStdString();

  Counter counter(display.name(), data.path(), QString::fromStdString(cloud.baseUrl()), cupsd.server());
  ASSERT_TRUE(counter.start());
  const auto failed = [&](const char* step) {
    desk.keepLastScreen(QStringLiteral("counter_e2e_last_screen.xwd"));
    return std::string(step) + " (last screen in counter_e2e_last_screen.xwd; products " +
           std::to_string(countRows(data.path(), "SELECT COUNT(*) FROM pos_products")) + ", invoices " +
           std::to_string(countRows(data.path(), "SELECT COUNT(*) FROM pos_invoices")) + ")\n" +
           counter.output().toStdString();
  };

  const std::optional<QString> window = desk.waitForWindow(QStringLiteral("Storvella"));
  ASSERT_TRUE(window) << failed("the window never showed");
  ASSERT_TRUE(desk.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *window}));

  // The loading screen, then the sign-in gate with the cursor in its first field.
  std::optional<QByteArray> screen = desk.waitForNewStillScreen(empty);
  ASSERT_TRUE(screen) << failed("the sign-in gate never came");
  ASSERT_TRUE(desk.type(QString::fromStdString(demo.mobile)));
  screen = desk.grab();
  ASSERT_TRUE(desk.key(QStringLiteral("Return")));
  screen = desk.waitForNewStillScreen(*screen);
  ASSERT_TRUE(screen) << failed("the OTP step never came");
  ASSERT_TRUE(desk.type(QString::fromStdString(demo.otp)));
  screen = desk.grab();
  ASSERT_TRUE(desk.key(QStringLiteral("Return")));

  // Signed in: the shell opens, and automatic sync pulls the demo catalogue.
  screen = desk.waitForNewStillScreen(*screen);
  ASSERT_TRUE(screen) << failed("the shell never came after the OTP");
  ASSERT_TRUE(waitUntil(
      [&] {
        return countRows(data.path(),
                         "SELECT COUNT(*) FROM pos_products WHERE barcode IN "
                         "('8901234567890', '8901234567906', '8901234567913')") == 3;
      },
      kFirstPullMs))
      << failed("the demo catalogue was never pulled");

  // Billing from the sidebar; the scan field has the focus when the counter opens.
  ASSERT_TRUE(desk.click(*window, kBillingEntry));
  screen = desk.waitForNewStillScreen(*screen);
  ASSERT_TRUE(screen) << failed("the billing counter never opened");

  // A keyboard-wedge scanner: the code's keys in quick succession, then Enter; the
  // cashier reaches for the next item once the counter has taken the last one.
  for (const Scan& scan : kScans) {
    ASSERT_TRUE(desk.type(QString::fromLatin1(scan.code), 8));
    ASSERT_TRUE(desk.key(QStringLiteral("Return")));
    screen = desk.waitForNewStillScreen(*screen);
    ASSERT_TRUE(screen) << failed("a scan changed nothing on the counter");
  }

  // The bill scrolls on its own: to its foot, where the save button is.
  ASSERT_TRUE(desk.scrollDown(*window, kBillColumn, 40));
  screen = desk.waitForNewStillScreen(*screen);
  ASSERT_TRUE(screen) << failed("the bill did not scroll");
  ASSERT_TRUE(desk.click(*window, kSaveButton));

  ASSERT_TRUE(
      waitUntil([&] { return countRows(data.path(), "SELECT COUNT(*) FROM pos_invoices") == 1; }, kStartMs))
      << failed("the sale never reached the database");
  EXPECT_EQ(countRows(data.path(), "SELECT COUNT(*) FROM pos_invoice_items"), 3);
  EXPECT_EQ(countRows(data.path(), "SELECT CAST(total_amount AS INTEGER) FROM pos_invoices"), 430);

  ASSERT_TRUE(waitUntil([&] { return printer.received().contains("Thank you"); }, kPrintMs))
      << failed("no receipt reached the printer") << cupsd.errorLog().toStdString();
  const QByteArray receipt = printer.received();
  EXPECT_TRUE(receipt.contains(demo.businessName.c_str())) << receipt.toStdString();
  for (const Scan& scan : kScans) EXPECT_TRUE(receipt.contains(scan.name)) << receipt.toStdString();
  EXPECT_TRUE(receipt.contains("Total")) << receipt.toStdString();
  EXPECT_TRUE(receipt.contains("430")) << receipt.toStdString();

  // The invoice preview is up; Escape closes it and the scan field has the cursor again,
  // so the next customer's first scan lands in a new bill without a click.
  screen = desk.waitForNewStillScreen(*screen);
  ASSERT_TRUE(screen) << failed("the invoice preview never showed");
  ASSERT_TRUE(desk.key(QStringLiteral("Escape")));
  screen = desk.waitForNewStillScreen(*screen);
  ASSERT_TRUE(screen) << failed("Escape did not close the invoice preview");
  ASSERT_TRUE(desk.type(QString::fromLatin1(kScans[0].code), 8));
  ASSERT_TRUE(desk.key(QStringLiteral("Return")));
  screen = desk.waitForNewStillScreen(*screen);
  ASSERT_TRUE(screen) << failed("the scan after the sale changed nothing");
  ASSERT_TRUE(desk.scrollDown(*window, kBillColumn, 40));
  screen = desk.waitForNewStillScreen(*screen);
  ASSERT_TRUE(desk.click(*window, kSaveButton));
  ASSERT_TRUE(
      waitUntil([&] { return countRows(data.path(), "SELECT COUNT(*) FROM pos_invoices") == 2; }, kStartMs))
      << failed("the scan after the sale never made a second bill");
  EXPECT_EQ(countRows(data.path(), "SELECT COUNT(*) FROM pos_invoice_items"), 4);
  EXPECT_TRUE(counter.running()) << counter.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, CounterEndToEnd, ::testing::Values("en", "hi"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
