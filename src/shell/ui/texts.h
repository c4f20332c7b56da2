#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace qav::ui {

// The one place where the core's texts (UTF-8 bytes) become Qt's and back.
inline QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQt(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace qav::ui

#include <QFile>

namespace qav::ui {

// File paths are the file system's bytes.
inline QString PathToQt(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
inline std::string PathFromQt(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace qav::ui
