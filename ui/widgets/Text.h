#pragma once
#include <QString>
#include <string>

namespace velm {

// Text at the screen boundary. Windows work in UTF-8 std::string or QString;
// the model keeps Shift-JIS bytes.
inline QString ToQ(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string FromQ(const QString& text) { return text.toStdString(); }

// Shift-JIS model text shown on screen, and screen text stored in the model
// (cut to `maxBytes` bytes without splitting a double-byte character).
QString SjisToQ(const std::string& sjis);
std::string QToSjis(const QString& text, size_t maxBytes = 255);
std::string CutSjis(const std::string& sjis, size_t maxBytes = 255);

// A path chosen in a file dialog (UTF-8) in the file system's local 8-bit encoding.
std::string LocalFilePath(const std::string& utf8);

}  // namespace velm
