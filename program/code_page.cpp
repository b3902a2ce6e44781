#include "code_page.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>

namespace sorvelin {
namespace {

// The bytes the line rules look for: each must be that one ASCII byte, and nothing else.
constexpr std::string_view kLineRuleBytes =
    "\r\n|:\\ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Characters of many scripts: a code page that can write one of them with an ASCII byte
// (a stateful one switching by escapes, shifts or base64) hides line rule bytes inside text.
constexpr char16_t kProbeCharacters[] = u"\u00e9\u20ac\u0416\u03b1\u65e5\u30a2\ud55c\u05e7\u00fc";

QStringDecoder decoderFor(const QByteArray& name, QStringConverter::Flags flags) {
  return name.isEmpty() ? QStringDecoder(QStringConverter::System, flags)
                        : QStringDecoder(name.constData(), flags);
}

bool holdsAsciiByte(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether the line rules work on text in `page`: their bytes are themselves, alone and after
// any byte beyond ASCII, and no other character is written with ASCII bytes.
bool isAsciiCompatible(const CodePage& page) {
  const QString ruleText = QString::fromLatin1(kLineRuleBytes.data(), kLineRuleBytes.size());
  if (page.encode(ruleText) != std::string(kLineRuleBytes)) return false;

  // A byte that a lead byte takes as its trail would be half a character, not a rule byte.
  std::string afterLeads;
  for (const char rule : kLineRuleBytes) {
    for (int lead = 0x80; lead <= 0xff; ++lead) {
      afterLeads += static_cast<char>(lead);
      afterLeads += rule;
    }
  }
  // Counted in one pass over the text, which every command line pays for.
  std::array<int, 0x80> asciiCounts{};
  for (const QChar c : page.decode(afterLeads))
    if (c.unicode() < 0x80) ++asciiCounts[c.unicode()];
  for (const char rule : kLineRuleBytes) {
    if (asciiCounts[static_cast<unsigned char>(rule)] != 0x80) return false;
  }

  for (const char16_t probe : std::u16string_view(kProbeCharacters)) {
    const std::optional<std::string> bytes = page.encode(QString(QChar(probe)));
    if (bytes && holdsAsciiByte(*bytes)) return false;
  }
  return true;
}

}  // namespace

CodePage CodePage::system() { return CodePage(QByteArray()); }

std::optional<CodePage> CodePage::named(const QString& name, Refusal& refusal) {
  refusal = Refusal::kUnknown;
  const QByteArray ascii = name.toLatin1();
  if (name.isEmpty() || QString::fromLatin1(ascii) != name) return std::nullopt;
  const QStringDecoder decoder(ascii.constData());
  const QStringEncoder encoder(ascii.constData());
  if (!decoder.isValid() || !encoder.isValid()) return std::nullopt;
  CodePage page(QByteArray(decoder.name()));
  if (!isAsciiCompatible(page)) {
    refusal = Refusal::kNotAsciiCompatible;
    return std::nullopt;
  }
  return page;
}

std::optional<CodePage> CodePage::named(const QString& name) {
  Refusal refusal;
  return named(name, refusal);
}

QStringList CodePage::commonNames() {
  QStringList names = {QStringLiteral("windows-1252"), QStringLiteral("iso-8859-1"),
                       QStringLiteral("iso-8859-15"),  QStringLiteral("cp850"),
                       QStringLiteral("cp437"),        QStringLiteral("windows-1250"),
                       QStringLiteral("iso-8859-2"),   QStringLiteral("utf-8")};
  names.removeIf([](const QString& name) { return !named(name); });
  return names;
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
  std::string encoded(bytes.constData(), std::size_t(bytes.size()));
  // Some converters put "?" in place of a character they lack and report no error; the text
  // would then match lines it is not in. Decoding back tells.
  if (decode(encoded) != text) return std::nullopt;
  return encoded;
}

std::optional<char32_t> CodePage::firstMissingCharacter(const QString& text) const {
  if (encode(text)) return std::nullopt;
  // Every prefix up to the first missing character encodes: find the longest, never cutting a
  // surrogate pair, in a few encodes however long the text is.
  qsizetype good = 0;           // a prefix this long encodes
  qsizetype bad = text.size();  // one this long does not
  while (bad - good >= 2) {
    qsizetype middle = good + (bad - good) / 2;
    if (text.at(middle).isLowSurrogate() && text.at(middle - 1).isHighSurrogate()) ++middle;
    if (middle >= bad) break;
    if (encode(text.first(middle))) {
      good = middle;
    } else {
      bad = middle;
    }
  }
  // The character that starts at `good` is the one missing.
  const QChar first = text.at(good);
  if (first.isHighSurrogate() && good + 1 < text.size() && text.at(good + 1).isLowSurrogate())
    return QChar::surrogateToUcs4(first, text.at(good + 1));
  return first.unicode();
}

}  // namespace sorvelin
