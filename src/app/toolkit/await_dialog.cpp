#include "app/toolkit/await_dialog.h"

#include <QDialog>
#include <QObject>
#include <QTimer>

#include <QCoroSignal>

#include <memory>

namespace {

// Ends once with the dialog's result, or with Rejected when the dialog is destroyed
// first: awaiting `finished` alone would never resume for a dialog deleted with its
// window. That end comes from the event loop, not from inside the destruction: the
// dialog may be going with the very widget whose step awaits it, and that widget must
// be gone (its QPointer null) when the step resumes.
class DialogEnd final : public QObject {
  Q_OBJECT

 public:
  explicit DialogEnd(QDialog* dialog) {
    connect(dialog, &QDialog::finished, this, &DialogEnd::end);
    connect(dialog, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, [this] { end(QDialog::Rejected); }); });
  }

 signals:
  void ended(int result);

 private:
  // A dialog closed twice (accepted, then rejected by whoever closes open sheets) must
  // not resume its waiting step a second time.
  void end(int result) {
    if (done_) return;
    done_ = true;
    emit ended(result);
  }

  bool done_ = false;
};

}  // namespace

QCoro::Task<int> awaitDialog(QDialog* dialog) {
  if (dialog == nullptr) co_return QDialog::Rejected;
  // Deleted later: it may be the sender that resumed this step.
  const std::unique_ptr<DialogEnd, void (*)(DialogEnd*)> end(new DialogEnd(dialog),
                                                             [](DialogEnd* e) { e->deleteLater(); });
  QCoro::Task<int> ending = qCoro(end.get(), &DialogEnd::ended);
  dialog->open();
  const int result = co_await ending;
  co_return result;
}

#include "await_dialog.moc"
