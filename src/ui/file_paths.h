#pragma once
// Paths between Qt's strings and the core's std::filesystem, in the local 8-bit file encoding.

#include <QFile>
#include <QString>
#include <filesystem>

namespace chromaline::ui {

inline std::filesystem::path ToPath(const QString& file) {
  return std::filesystem::path(QFile::encodeName(file).toStdString());
}

inline QString FromPath(const std::filesystem::path& file) {
  return QFile::decodeName(file.c_str());
}

}  // namespace chromaline::ui
