#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace sorvelin::testing {

// A new empty directory that is the working directory while the object lives; the previous
// working directory comes back and the directory goes away with it.
class TestWorkingDir {
 public:
  TestWorkingDir() : previous_(QDir::currentPath()) {
    QVERIFY2(dir_.isValid(), "cannot create a temporary directory");
    QVERIFY(QDir::setCurrent(dir_.path()));
  }
  TestWorkingDir(const TestWorkingDir&) = delete;
  TestWorkingDir& operator=(const TestWorkingDir&) = delete;
  ~TestWorkingDir() {
    QDir::setCurrent(previous_);
    // By bytes: QTemporaryDir cannot remove names that do not decode.
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(dir_.path()).toStdString(), ignored);
  }

  QString path() const { return dir_.path(); }

 private:
  QString previous_;
  QTemporaryDir dir_;
};

// Writes `bytes` to the file `name`, given as the bytes of the name (which need not decode),
// relative to the working directory.
inline bool writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

// The whole content of `name`, or a null array when it cannot be read.
inline QByteArray readFile(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace sorvelin::testing
