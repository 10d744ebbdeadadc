#include "widgets/Cursor.h"

#include <QApplication>
#include <QCursor>

namespace velm {

HourglassCursor::HourglassCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
HourglassCursor::~HourglassCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace velm
