#include "line_scan_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Highway compiles the part between HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE once for each
// target, by including this file again; the rest is compiled once (HWY_ONCE).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "line_scan_kernels.cpp"
#include <hwy/cache_control.h>
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include "line_parts-inl.h"
#include "simd_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace sorvelin {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// At most 64 byte lanes, so that the mask bits of a vector fit in one word.
using ByteTag = hn::CappedTag<std::uint8_t, 64>;

// The bits of `mask` as the lowest Lanes(d) bits of a word, lane 0 lowest.
template <class Mask>
HWY_INLINE std::uint64_t maskBits(ByteTag d, Mask mask) {
  std::uint8_t bytes[8] = {};  // StoreMaskBits writes lane i as bit i % 8 of byte i / 8
  hn::StoreMaskBits(d, mask, bytes);
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The bytes the masks mark, one per lane.
struct Marks {
  explicit Marks(ByteTag d)
      : lineEnd(hn::Set(d, '\r')),
        bar(hn::Set(d, '|')),
        colon(hn::Set(d, ':')),
        backslash(hn::Set(d, '\\')) {}
  hn::Vec<ByteTag> lineEnd, bar, colon, backslash;
};

// The bits of one word of each mask.
struct MaskWords {
  std::uint64_t lineEnds = 0;
  std::uint64_t bars = 0;
  std::uint64_t driveMarkers = 0;
};

// Adds the lanes of the vector at `at`, the byte after it at at[Lanes], as the bits from
// `shift` on; with kPartial only the first `valid` lanes.
template <bool kPartial>
HWY_INLINE void markLanes(ByteTag d, const Marks& marks, const std::uint8_t* at, std::size_t valid,
                          unsigned shift, MaskWords& words) {
  const auto bytes = hn::LoadU(d, at);
  auto lineEnds = hn::Eq(bytes, marks.lineEnd);
  auto bars = hn::Eq(bytes, marks.bar);
  auto driveMarkers =
      hn::And(hn::Eq(bytes, marks.colon), hn::Eq(hn::LoadU(d, at + 1), marks.backslash));
  if constexpr (kPartial) {
    const auto first = hn::FirstN(d, valid);
    lineEnds = hn::And(first, lineEnds);
    bars = hn::And(first, bars);
    driveMarkers = hn::And(first, driveMarkers);
  }
  words.lineEnds |= maskBits(d, lineEnds) << shift;
  words.bars |= maskBits(d, bars) << shift;
  words.driveMarkers |= maskBits(d, driveMarkers) << shift;
}

void storeWords(const MaskWords& words, std::size_t k, const StructureMasks& masks) {
  masks.lineEnds[k] = words.lineEnds;
  masks.bars[k] = words.bars;
  masks.driveMarkers[k] = words.driveMarkers;
}

void MarkStructure(const char* text, std::size_t count, std::size_t readable,
                   const StructureMasks& masks) {
  const ByteTag d;
  const Marks marks(d);
  const std::size_t lanes = hn::Lanes(d);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  std::size_t block = 0;
  // Whole blocks of 64 bytes whose next byte can be read as well.
  for (; block + 64 <= count && block + 64 < readable; block += 64) {
    MaskWords words;
    for (std::size_t i = 0; i < 64; i += lanes) {
      markLanes<false>(d, marks, bytes + block + i, lanes, static_cast<unsigned>(i), words);
    }
    storeWords(words, block / 64, masks);
  }
  if (block == count) return;
  // The last block, its last vector read from a copy padded with zeros, so that no load
  // reaches past what may be read.
  MaskWords words;
  for (std::size_t i = block; i < count; i += lanes) {
    const unsigned shift = static_cast<unsigned>(i - block);
    if (i + lanes <= count && i + lanes < readable) {
      markLanes<false>(d, marks, bytes + i, lanes, shift, words);
    } else {
      HWY_ALIGN std::uint8_t rest[2 * 64] = {};
      std::memcpy(rest, bytes + i, std::min(readable - i, count - i + 1));
      markLanes<true>(d, marks, rest, count - i, shift, words);
    }
  }
  storeWords(words, block / 64, masks);
}

// The number of bits set, without the popcnt instruction, which not every target has.
HWY_INLINE std::size_t bitCount(std::uint64_t word) {
  word -= (word >> 1) & 0x5555555555555555;
  word = (word & 0x3333333333333333) + ((word >> 2) & 0x3333333333333333);
  word = (word + (word >> 4)) & 0x0f0f0f0f0f0f0f0f;
  return static_cast<std::size_t>((word * 0x0101010101010101) >> 56);
}

HWY_INLINE std::size_t lowestSet(std::uint64_t bits) {
  return static_cast<std::size_t>(std::countr_zero(bits));  // 64 when none is
}

std::size_t ListLines(const StructureMasks& masks, std::size_t count, StretchLine* lines) {
  // Most words hold one or two line ends: listing four of each, real or not, and counting the
  // real ones takes no branch that depends on the bytes.
  std::size_t found = 0;
  for (std::size_t k = 0; k < (count + 63) / 64; ++k) {
    std::uint64_t word = masks.lineEnds[k];
    const std::size_t inWord = bitCount(word);
    for (std::size_t i = 0; i < 4; ++i) {
      lines[found + i].end = static_cast<std::uint32_t>(k * 64 + lowestSet(word));
      word &= word - 1;
    }
    for (std::size_t i = 4; i < inWord; ++i) {
      lines[found + i].end = static_cast<std::uint32_t>(k * 64 + lowestSet(word));
      word &= word - 1;
    }
    found += inWord;
  }
  // Every line's parts depend only on where its CR and the one before lie, so that the
  // processor works on several lines at once.
  std::size_t from = 0;
  for (std::size_t i = 0; i < found; ++i) {
    StretchLine& line = lines[i];
    const NearParts parts = partsNear<true>(masks, from);
    line.begin = static_cast<std::uint32_t>(from);
    line.firstBar = static_cast<std::uint8_t>(parts.firstBar);
    line.secondBar = static_cast<std::uint8_t>(parts.secondBar);
    line.driveMarker = static_cast<std::uint8_t>(parts.driveMarker);
    line.pathEnd = static_cast<std::uint8_t>(parts.pathEnd);
    // Parts not among the bits read are settled only when those bits reach the line's end.
    line.settled = line.end - from <= 128 || (parts.secondBar < 128 && parts.pathEnd < 128);
    from = line.end + 1;
  }
  return found;
}

// Whether the text starts at `at`, its first and last byte known to match there.
HWY_INLINE bool middleMatches(const std::uint8_t* at, const char* text, std::size_t length) {
  if (length <= 2) return true;
  if (length > 16) return std::memcmp(at + 1, text + 1, length - 2) == 0;
  // Short texts, as most searches are, compared in place rather than through a call.
  for (std::size_t k = 1; k + 1 < length; ++k) {
    if (at[k] != static_cast<std::uint8_t>(text[k])) return false;
  }
  return true;
}

// The places among the vector's at `at` where the text's first byte stands and, `length` - 1
// bytes on, its last; with kOneByte the two are the same byte.
template <bool kOneByte, class Vec>
HWY_INLINE auto candidates(ByteTag d, const std::uint8_t* at, std::size_t length, Vec first,
                           Vec last) {
  const auto starts = hn::Eq(hn::LoadU(d, at), first);
  if constexpr (kOneByte) {
    return starts;
  } else {
    return hn::And(starts, hn::Eq(hn::LoadU(d, at + length - 1), last));
  }
}

// Per lane of the vector at `at`: 0 where the text's first byte stands and, `length` - 1 bytes
// on, its last; not 0 elsewhere.
template <bool kOneByte, class Vec>
HWY_INLINE Vec mismatches(ByteTag d, const std::uint8_t* at, std::size_t length, Vec first,
                          Vec last) {
  const auto starts = hn::Xor(hn::LoadU(d, at), first);
  if constexpr (kOneByte) {
    return starts;
  } else {
    return hn::Or(starts, hn::Xor(hn::LoadU(d, at + length - 1), last));
  }
}

// How many places one step of the search tests: two words of 64 bits, as two vectors of 64
// lanes or as more on targets with narrower vectors. Testing them together halves the tests
// and branches a step takes.
constexpr std::size_t kStepPlaces = 128;

// The CRs in [begin, end), one by one: for the few bytes no vector covers.
HWY_INLINE std::size_t lineEndsIn(const std::uint8_t* begin, const std::uint8_t* end) {
  std::size_t count = 0;
  for (; begin < end; ++begin) count += *begin == '\r';
  return count;
}

// With kCount, `*lineEnds` is set to the number of CRs in [begin, hit), or in [begin, end) when
// there is no hit, counted in the same pass: each byte lane counts the CRs of its vectors, up to
// 255, and the lanes are summed into 64 bits before they could overflow.
template <bool kOneByte, bool kCount>
const char* FindTextOf(const char* begin, const char* end, const char* text, std::size_t length,
                       std::size_t* lineEnds) {
  const ByteTag d;
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t size = static_cast<std::size_t>(end - begin);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(begin);
  if (length > size) {
    if constexpr (kCount) *lineEnds = lineEndsIn(bytes, bytes + size);
    return nullptr;
  }
  const std::size_t starts = size - length + 1;  // the places where a hit may start
  // Only places where the first and the last byte of the text both match are compared whole.
  const auto first = hn::Set(d, static_cast<std::uint8_t>(text[0]));
  const auto last = hn::Set(d, static_cast<std::uint8_t>(text[length - 1]));
  const auto lineEnd = hn::Set(d, '\r');
  const hn::Repartition<std::uint64_t, ByteTag> d64;
  auto laneCounts = hn::Zero(d);  // CRs per byte lane, of the steps since the last flush
  auto sums = hn::Zero(d64);
  std::size_t stepsCounted = 0;
  // A lane gains at most kStepPlaces / lanes a step.
  const std::size_t flushEvery = 255 / std::max<std::size_t>(kStepPlaces / lanes, 1);
  // The CRs of [0, upTo), those of the steps before `from` being in the lanes.
  const auto countedUpTo = [&](std::size_t from, std::size_t upTo) {
    sums = hn::Add(sums, hn::SumsOf8(laneCounts));
    return static_cast<std::size_t>(hn::GetLane(hn::SumOfLanes(d64, sums))) +
           lineEndsIn(bytes + from, bytes + upTo);
  };
  const auto hitAmong = [&](std::size_t from, std::uint64_t bits) -> const char* {
    for (; bits != 0; bits &= bits - 1) {
      const std::size_t at = from + static_cast<std::size_t>(std::countr_zero(bits));
      if (middleMatches(bytes + at, text, length)) return begin + at;
    }
    return nullptr;
  };
  const auto found = [&](std::size_t from, const char* hit) {
    if constexpr (kCount) *lineEnds = countedUpTo(from, static_cast<std::size_t>(hit - begin));
    return hit;
  };
  std::size_t i = 0;
  // The vectors of a step are tested together, and only a step with a candidate is looked
  // into, word by word.
  for (; i + kStepPlaces <= starts; i += kStepPlaces) {
    // A byte of `misses` is 0 where the first and the last byte both match: plain vector
    // operations, which are cheaper than mask operations on some targets.
    auto misses = mismatches<kOneByte>(d, bytes + i, length, first, last);
    for (std::size_t v = lanes; v < kStepPlaces; v += lanes)
      misses = hn::Min(misses, mismatches<kOneByte>(d, bytes + i + v, length, first, last));
    if (!hn::AllFalse(d, hn::Eq(misses, hn::Zero(d)))) {
      for (std::size_t word = i; word < i + kStepPlaces; word += 64) {
        std::uint64_t bits = 0;
        for (std::size_t v = 0; v < 64; v += lanes)
          bits |= maskBits(d, candidates<kOneByte>(d, bytes + word + v, length, first, last)) << v;
        if (const char* hit = hitAmong(word, bits)) return found(i, hit);
      }
    }
    if constexpr (kCount) {
      for (std::size_t v = 0; v < kStepPlaces; v += lanes)
        laneCounts =
            hn::Sub(laneCounts, hn::VecFromMask(d, hn::Eq(hn::LoadU(d, bytes + i + v), lineEnd)));
      if (++stepsCounted == flushEvery) {
        sums = hn::Add(sums, hn::SumsOf8(laneCounts));
        laneCounts = hn::Zero(d);
        stepsCounted = 0;
      }
    }
  }
  // The places left, fewer than a step: whole vectors, then one by one.
  const std::size_t stepsEnd = i;
  for (; i + lanes <= starts; i += lanes) {
    const auto candidate = candidates<kOneByte>(d, bytes + i, length, first, last);
    if (hn::AllFalse(d, candidate)) continue;
    if (const char* hit = hitAmong(i, maskBits(d, candidate))) return found(stepsEnd, hit);
  }
  for (; i < starts; ++i) {
    if (bytes[i] == static_cast<std::uint8_t>(text[0]) &&
        bytes[i + length - 1] == static_cast<std::uint8_t>(text[length - 1]) &&
        middleMatches(bytes + i, text, length))
      return found(stepsEnd, begin + i);
  }
  if constexpr (kCount) *lineEnds = countedUpTo(stepsEnd, size);
  return nullptr;
}

const char* FindText(const char* begin, const char* end, const char* text, std::size_t length) {
  return length == 1 ? FindTextOf<true, false>(begin, end, text, length, nullptr)
                     : FindTextOf<false, false>(begin, end, text, length, nullptr);
}

const char* FindTextCounting(const char* begin, const char* end, const char* text,
                             std::size_t length, std::size_t* lineEnds) {
  return length == 1 ? FindTextOf<true, true>(begin, end, text, length, lineEnds)
                     : FindTextOf<false, true>(begin, end, text, length, lineEnds);
}

std::size_t CountLineEnds(const char* begin, const char* end) {
  const ByteTag d;
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t size = static_cast<std::size_t>(end - begin);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(begin);
  const auto lineEnd = hn::Set(d, '\r');
  const hn::Repartition<std::uint64_t, ByteTag> d64;
  // Each byte lane counts its CRs up to 255 vectors at a time (a match is 0xFF, so
  // subtracting it adds one), two vectors a step; then the lanes are summed into 64 bits.
  auto sums = hn::Zero(d64);
  std::size_t i = 0;
  while (i + 2 * lanes <= size) {
    const std::size_t steps = std::min<std::size_t>((size - i) / (2 * lanes), 255);
    auto even = hn::Zero(d);
    auto odd = hn::Zero(d);
    for (std::size_t step = 0; step < steps; ++step, i += 2 * lanes) {
      even = hn::Sub(even, hn::VecFromMask(d, hn::Eq(hn::LoadU(d, bytes + i), lineEnd)));
      odd = hn::Sub(odd, hn::VecFromMask(d, hn::Eq(hn::LoadU(d, bytes + i + lanes), lineEnd)));
    }
    sums = hn::Add(sums, hn::Add(hn::SumsOf8(even), hn::SumsOf8(odd)));
  }
  std::size_t count = static_cast<std::size_t>(hn::GetLane(hn::SumOfLanes(d64, sums)));
  for (; i < size; ++i) count += bytes[i] == '\r';
  return count;
}

std::int64_t Target() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace sorvelin
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace sorvelin {

SORVELIN_SIMD_EXPORT(MarkStructure);
SORVELIN_SIMD_EXPORT(ListLines);
SORVELIN_SIMD_EXPORT(FindText);
SORVELIN_SIMD_EXPORT(FindTextCounting);
SORVELIN_SIMD_EXPORT(CountLineEnds);
SORVELIN_SIMD_EXPORT(Target);

void markStructure(const char* bytes, std::size_t count, std::size_t readable,
                   const StructureMasks& masks) {
  SORVELIN_SIMD_DISPATCH(MarkStructure)(bytes, count, readable, masks);
}

std::size_t listLines(const StructureMasks& masks, std::size_t count, StretchLine* lines) {
  return SORVELIN_SIMD_DISPATCH(ListLines)(masks, count, lines);
}

void prefetch(const char* begin, const char* end) {
  for (const char* p = begin; p < end; p += 64) hwy::Prefetch(p);
}

const char* findText(const char* begin, const char* end, std::string_view text) {
  return SORVELIN_SIMD_DISPATCH(FindText)(begin, end, text.data(), text.size());
}

const char* findTextCounting(const char* begin, const char* end, std::string_view text,
                             std::size_t& lineEnds) {
  return SORVELIN_SIMD_DISPATCH(FindTextCounting)(begin, end, text.data(), text.size(), &lineEnds);
}

std::size_t countLineEnds(const char* begin, const char* end) {
  return SORVELIN_SIMD_DISPATCH(CountLineEnds)(begin, end);
}

std::vector<std::int64_t> kernelTargets() { return simd::usableTargets(HWY_TARGETS); }

void forceKernelTarget(std::int64_t target) { simd::forceTarget(target); }

const char* kernelTargetName() { return hwy::TargetName(SORVELIN_SIMD_DISPATCH(Target)()); }

}  // namespace sorvelin
#endif  // HWY_ONCE
