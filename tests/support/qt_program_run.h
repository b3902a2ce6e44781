#pragma once

#include <QFile>
#include <QStringList>
#include <QtGlobal>
#include <string>
#include <vector>

#include "program_process.h"

namespace sorvelin::testing {

// Runs the real sorvelin-converter as runConverterProcess() does, with `arguments` in the
// system's encoding as a shell passes them. False, with the reason given as a warning, when it
// could not be run; check it with QVERIFY.
inline bool runConverter(const QStringList& arguments, ProgramRun& run) {
  std::vector<std::string> bytes;
  for (const QString& argument : arguments)
    bytes.push_back(QFile::encodeName(argument).toStdString());
  ProgramOutcome outcome = runConverterProcess(bytes);
  if (!outcome.run) {
    qWarning("%s", outcome.error.c_str());
    return false;
  }
  run = std::move(*outcome.run);
  return true;
}

}  // namespace sorvelin::testing
