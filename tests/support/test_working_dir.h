#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <string>
#include <string_view>

#include "scratch_dir.h"

namespace sorvelin::testing {

// A scratch working directory for Qt Test tests: a directory that cannot be made or entered
// fails the test.
class TestWorkingDir {
 public:
  TestWorkingDir() { QVERIFY2(dir_.error().empty(), dir_.error().c_str()); }

  QString path() const { return QFile::decodeName(dir_.path().c_str()); }

 private:
  ScratchWorkingDir dir_;
};

// Writes `bytes` to the file `name`, given as the bytes of the name (which need not decode),
// relative to the working directory.
inline bool writeFile(const std::string& name, std::string_view bytes) {
  return writeFileBytes(name, bytes);
}

// The whole content of `name`, or a null array when it cannot be read.
inline QByteArray readFile(const QString& name) {
  const std::optional<std::string> bytes = readFileBytes(QFile::encodeName(name).toStdString());
  return bytes ? QByteArray(bytes->data(), qsizetype(bytes->size())) : QByteArray();
}

}  // namespace sorvelin::testing
