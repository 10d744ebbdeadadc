#include "widgets/Text.h"

#include <QFile>

#include "platform/Sjis.h"

namespace velm {

QString SjisToQ(const std::string& sjis) { return ToQ(SjisToUtf8(sjis)); }

std::string QToSjis(const QString& text, size_t maxBytes) {
    return CutSjis(Utf8ToSjis(FromQ(text)), maxBytes);
}

std::string CutSjis(const std::string& sjis, size_t maxBytes) {
    if (sjis.size() <= maxBytes) return sjis;
    // Walk whole characters so a lead byte is never kept without its trail byte.
    size_t end = 0;
    while (end < sjis.size()) {
        const auto b = static_cast<unsigned char>(sjis[end]);
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        const size_t len = lead ? 2 : 1;
        if (end + len > maxBytes) break;
        end += len;
    }
    return sjis.substr(0, end);
}

std::string LocalFilePath(const std::string& utf8) {
    return QFile::encodeName(QString::fromStdString(utf8)).toStdString();
}

}  // namespace velm
