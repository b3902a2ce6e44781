#include <QString>
#include <QTest>
#include <string>

#include "catalogue_name_key.h"

namespace {

// The key as Qt's case folding gives it: each UTF-16 unit of the folded name, high byte first.
std::string foldedByQt(const std::string& name) {
  const QString folded = QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded();
  std::string key;
  for (const QChar c : folded) {
    key += char(c.unicode() >> 8);
    key += char(c.unicode() & 0xff);
  }
  return key;
}

QByteArray bytesOf(const std::string& text) {
  return QByteArray(text.data(), qsizetype(text.size()));
}

}  // namespace

class CatalogueNameKeyTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void everyAsciiByteFoldsAsQtFoldsIt();
  void namesBeyondAsciiFoldAsQtFoldsThem_data();
  void namesBeyondAsciiFoldAsQtFoldsThem();
};

// The short way for ASCII names gives the very key of the long way, so that names sort alike
// whichever way each took.
void CatalogueNameKeyTest::everyAsciiByteFoldsAsQtFoldsIt() {
  for (int byte = 1; byte < 0x80; ++byte) {
    const std::string name = std::string("Ab") + char(byte) + "Z.SORV";
    QCOMPARE(bytesOf(sorvelin::caseFoldedNameKey(name)), bytesOf(foldedByQt(name)));
  }
}

void CatalogueNameKeyTest::namesBeyondAsciiFoldAsQtFoldsThem_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::newRow("umlaut first") << QByteArray("\xc3\x84pfel.sorv");
  QTest::newRow("umlaut last") << QByteArray("Musik \xc3\x96.SORV");
  QTest::newRow("sharp s") << QByteArray(
      "Stra\xc3\x9f"
      "e.sorv");
  QTest::newRow("greek") << QByteArray("\xce\xa3\xce\x91.sorv");
}

void CatalogueNameKeyTest::namesBeyondAsciiFoldAsQtFoldsThem() {
  QFETCH(QByteArray, name);
  const std::string text(name.constData(), std::size_t(name.size()));
  QCOMPARE(bytesOf(sorvelin::caseFoldedNameKey(text)), bytesOf(foldedByQt(text)));
}

QTEST_GUILESS_MAIN(CatalogueNameKeyTest)
#include "catalogue_name_key_test.moc"
