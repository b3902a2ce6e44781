#include "code_page.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace sorvelin {
namespace {

QStringDecoder decoderFor(const QByteArray& name, QStringConverter::Flags flags) {
  return name.isEmpty() ? QStringDecoder(QStringConverter::System, flags)
                        : QStringDecoder(name.constData(), flags);
}

}  // namespace

CodePage CodePage::system() { return CodePage(QByteArray()); }

std::optional<CodePage> CodePage::named(const QString& name) {
  const QByteArray ascii = name.toLatin1();
  if (name.isEmpty() || QString::fromLatin1(ascii) != name) return std::nullopt;
  const QStringDecoder decoder(ascii.constData());
  const QStringEncoder encoder(ascii.constData());
  if (!decoder.isValid() || !encoder.isValid()) return std::nullopt;
  return CodePage(QByteArray(decoder.name()));
}

QStringList CodePage::commonNames() {
  return {QStringLiteral("windows-1252"), QStringLiteral("iso-8859-1"),
          QStringLiteral("iso-8859-15"),  QStringLiteral("cp850"),
          QStringLiteral("cp437"),        QStringLiteral("windows-1250"),
          QStringLiteral("iso-8859-2"),   QStringLiteral("utf-8")};
}

QString CodePage::name() const { return QString::fromLatin1(name_); }

QString CodePage::decode(std::string_view bytes) const {
  // Stateless, and a leading byte order mark stays a character, as the bytes hold it.
  QStringDecoder decoder = decoderFor(
      name_, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

QString CodePage::decodePrefix(std::string_view bytes, std::size_t length) const {
  // A stateful decoder holds back a character that the cut splits; the held bytes are dropped
  // with the decoder.
  QStringDecoder decoder = decoderFor(name_, QStringConverter::Flag::ConvertInitialBom);
  const std::size_t shown = std::min(length, bytes.size());
  return decoder.decode(QByteArrayView(bytes.data(), qsizetype(shown)));
}

std::optional<std::string> CodePage::encode(const QString& text) const {
  // Stateless: a high surrogate at the very end is an error, not a pair left to be finished.
  QStringEncoder encoder =
      name_.isEmpty() ? QStringEncoder(QStringConverter::System, QStringConverter::Flag::Stateless)
                      : QStringEncoder(name_.constData(), QStringConverter::Flag::Stateless);
  const QByteArray bytes = encoder.encode(text);
  if (encoder.hasError()) return std::nullopt;
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace sorvelin
