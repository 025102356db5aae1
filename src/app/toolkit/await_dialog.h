#pragma once

#include <QCoroTask>

class QDialog;

// Opens `dialog` (window-modal, with open(), never exec()) and resumes with its result
// code once it has finished. A dialog destroyed before it finished, or no dialog at
// all, counts as rejected, so the awaiting step always resumes. The caller still owns
// the dialog and checks its own widgets after the await.
QCoro::Task<int> awaitDialog(QDialog* dialog);
